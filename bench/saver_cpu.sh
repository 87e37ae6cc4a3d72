#!/usr/bin/env bash
# CPU cost of the running saver: fullscreen in a private Xvfb of the given size for a given
# time, measured from /proc/PID/stat (user + system ticks) before and after, for the saver
# and for the X server over the same interval.
# Usage: bench/saver_cpu.sh [BUILD_DIR] [WxH ...]   (SECONDS=20 by default)
set -euo pipefail
build=${1:-build}
shift || true
sizes=("${@:-1920x1080}")
seconds=${SECONDS_TO_MEASURE:-20}
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

for size in "${sizes[@]}"; do
    exec 3< <(Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp 2>/dev/null & echo "pid $!")
    read -r _ xpid <&3
    read -r display <&3
    DISPLAY=":$display" "$build/morrowfen" &
    spid=$!
    sleep 3  # the painting is read and the first frames are shown
    s0=$(ticks "$spid"); x0=$(ticks "$xpid"); t0=$(date +%s.%N)
    sleep "$seconds"
    s1=$(ticks "$spid"); x1=$(ticks "$xpid"); t1=$(date +%s.%N)
    kill -TERM "$spid"; wait "$spid" || true
    kill "$xpid"; wait "$xpid" 2>/dev/null || true
    awk -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" -v size="$size" \
        'BEGIN { wall = t1 - t0; printf "%s: saver %.1f%% of a core, X server %.1f%% over %.1f s\n", size, 100 * s / hz / wall, 100 * x / hz / wall, wall }'
done
