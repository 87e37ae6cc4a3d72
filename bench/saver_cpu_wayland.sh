#!/usr/bin/env bash
# CPU cost of the running saver on Wayland: the native layer-shell surfaces under a private
# headless sway (pixman renderer) of the given size, measured from /proc/PID/stat (user +
# system ticks) before and after, for the saver and for sway over the same interval. A second,
# shorter run with libwayland's debug log counts the commits a second (the frame rate); it is
# kept apart because writing that log costs CPU of its own.
# Usage: bench/saver_cpu_wayland.sh [BUILD_DIR] [WxH ...]   (SECONDS_TO_MEASURE=20 by default)
# sway refuses to run as root: under root it runs as nobody.
set -euo pipefail
build=$(realpath "${1:-build}")
shift || true
if [ $# -gt 0 ]; then sizes=("$@"); else sizes=(1280x720 1920x1080 3840x2160); fi
seconds=${SECONDS_TO_MEASURE:-20}
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups --)
fi

for size in "${sizes[@]}"; do
    dir=$(mktemp -d)
    chmod 755 "$dir"
    mkdir -m 700 "$dir/run"
    [ ${#as_user[@]} -eq 0 ] || chown nobody: "$dir/run"
    printf 'output HEADLESS-1 mode %s position 0 0\nxwayland disable\n' "$size" >"$dir/config"
    chmod 644 "$dir/config"
    "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$dir/run" XDG_RUNTIME_DIR="$dir/run" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$dir/config" >"$dir/sway.log" 2>&1 &
    wpid=$!
    for _ in $(seq 200); do [ -S "$dir/run/wayland-1" ] && break; sleep 0.05; done
    export XDG_RUNTIME_DIR="$dir/run" WAYLAND_DISPLAY=wayland-1
    unset DISPLAY SDL_VIDEODRIVER

    "$build/morrowfen" &
    spid=$!
    sleep 3  # the painting is read and the first frames are shown
    s0=$(ticks "$spid"); w0=$(ticks "$wpid"); t0=$(date +%s.%N)
    sleep "$seconds"
    s1=$(ticks "$spid"); w1=$(ticks "$wpid"); t1=$(date +%s.%N)
    kill -TERM "$spid"; wait "$spid" || true

    # The frame rate: commits of the one surface from 2 s after start to the end.
    WAYLAND_DEBUG=client "$build/morrowfen" 2>"$dir/debug.log" &
    dpid=$!
    sleep 7
    kill -TERM "$dpid"; wait "$dpid" || true
    fps=$(awk -F'[][]' '/-> wl_surface@[0-9]+\.commit\(\)/ { t = $2 / 1000; if (!first) first = t; if (t > first + 2) { n++; last = t } }
        END { if (last > first + 2) printf "%.1f", n / (last - first - 2); else print "?" }' "$dir/debug.log")

    kill "$wpid"; wait "$wpid" 2>/dev/null || true
    rm -rf "$dir"
    awk -v s=$((s1 - s0)) -v w=$((w1 - w0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" -v size="$size" -v fps="$fps" \
        'BEGIN { wall = t1 - t0; printf "%s: saver %.1f%% of a core, sway %.1f%% over %.1f s, %s frames a second\n", size, 100 * s / hz / wall, 100 * w / hz / wall, wall, fps }'
done
