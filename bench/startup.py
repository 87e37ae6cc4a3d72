#!/usr/bin/env python3
"""Start-up and memory of the fullscreen saver in Xvfb: exec to the screen turning black, exec
to the first painted frame, peak and steady resident memory, and the steady proportional
share (PSS), at 1920x1080 and 3840x2160.

    bench/startup.py [build/morrowfen] [runs]

Each size runs `runs` times (default 5) on a fresh Xvfb and prints the median and the range.
Xvfb's root is white here (-wr), so the screen reads as covered once every sample point is
black, and as painted once none is black or white. Needs Xvfb and libX11 only.
"""
import ctypes
import os
import statistics
import subprocess
import sys
import time

SIZES = [(1920, 1080), (3840, 2160)]
STEADY_AFTER = 6.0  # seconds after the painted frame at which steady memory is read
TIMEOUT = 20.0

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
ZPIXMAP = 2


def start_xvfb(w, h):
    r, wfd = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", f"{w}x{h}x24",
                             "-nolisten", "tcp", "-wr"], pass_fds=[wfd], stderr=subprocess.DEVNULL)
    os.close(wfd)
    number = b""
    while not number.endswith(b"\n"):
        c = os.read(r, 1)
        if not c:
            raise RuntimeError("Xvfb did not start")
        number += c
    os.close(r)
    return proc, ":" + number.decode().strip()


def sample_points(w, h):
    pts = []
    for fx in (0.1, 0.5, 0.9):
        for fy in (0.1, 0.5, 0.9):
            x, y = int(w * fx), int(h * fy)
            pts.append((x, y))
    return pts


def read_points(dpy, root, pts):
    out = []
    for x, y in pts:
        img = x11.XGetImage(dpy, root, x, y, 1, 1, 0xFFFFFFFF, ZPIXMAP)
        out.append(x11.XGetPixel(img, 0, 0) & 0xFFFFFF)
        # XDestroyImage calls the image's own destroy function; the data and struct are malloc'd.
        data = ctypes.cast(img + 16, ctypes.POINTER(ctypes.c_void_p))[0]
        x11.XFree(data)
        x11.XFree(img)
    return out


def kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def pss_kib(pid):
    """The process's proportional share: pages shared with others (libraries, the X server's
    side of shared memory) counted as a share."""
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def one_run(program, w, h):
    xvfb, display = start_xvfb(w, h)
    try:
        dpy = x11.XOpenDisplay(display.encode())
        root = x11.XDefaultRootWindow(dpy)
        pts = sample_points(w, h)
        env = dict(os.environ, DISPLAY=display)
        for k in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            env.pop(k, None)
        t0 = time.monotonic()
        saver = subprocess.Popen([program], env=env, stderr=subprocess.PIPE)
        black = painted = None
        while painted is None and time.monotonic() - t0 < TIMEOUT:
            px = read_points(dpy, root, pts)
            now = time.monotonic() - t0
            if black is None and all(p == 0 for p in px):
                black = now
            if all(p not in (0, 0xFFFFFF) for p in px):
                painted = now
            time.sleep(0.002)
        if painted is None:
            raise RuntimeError("no painted frame: " + saver.stderr.read().decode())
        time.sleep(STEADY_AFTER)
        peak, steady = kib(saver.pid, "VmHWM"), kib(saver.pid, "VmRSS")
        share = pss_kib(saver.pid)
        saver.terminate()
        saver.wait(10)
        return black, painted, peak / 1024, steady / 1024, share / 1024
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/morrowfen"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print(f"{'size':>10} {'to black ms':>14} {'to painting ms':>16} {'peak MiB':>16} "
          f"{'steady MiB':>16} {'steady PSS MiB':>16}")
    for w, h in SIZES:
        results = [one_run(program, w, h) for _ in range(runs)]
        cols = list(zip(*results))

        def fmt(values, scale, width, digits=0):
            v = [x * scale if x is not None else float("nan") for x in values]
            return (f"{statistics.median(v):.{digits}f} "
                    f"({min(v):.{digits}f}-{max(v):.{digits}f})").rjust(width)

        # Memory to a tenth of a MiB: the steady figure sits close to its bound.
        print(f"{w}x{h:<5} {fmt(cols[0], 1000, 14)} {fmt(cols[1], 1000, 16)} "
              f"{fmt(cols[2], 1, 16, 1)} {fmt(cols[3], 1, 16, 1)} {fmt(cols[4], 1, 16, 1)}")


if __name__ == "__main__":
    main()
