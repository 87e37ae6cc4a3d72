#!/usr/bin/env bash
# Soak: the fullscreen saver for MINUTES minutes (60 by default) in a private Xvfb of SIZE
# (1920x1080), its resident set sampled every minute, and the gaps between the frame limiter's
# sleeps traced (strace on clock_nanosleep): a frame step is at most the gap that holds it, so
# the largest gap bounds every frame's dt.
# Usage: bench/soak_saver.sh [BUILD_DIR]    MINUTES=60 SIZE=1920x1080
set -euo pipefail
build=${1:-build}
minutes=${MINUTES:-60}
size=${SIZE:-1920x1080}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

exec 3< <(Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xpid <&3
read -r display <&3
DISPLAY=":$display" "$build/morrowfen" &
spid=$!
sleep 2
strace -f -ttt -e trace=clock_nanosleep -o "$work/sleeps" -p "$spid" 2>/dev/null &
tpid=$!

page_kb=$(( $(getconf PAGESIZE) / 1024 ))
for ((m = 0; m <= minutes; m++)); do
    rss_pages=$(awk '{print $24}' "/proc/$spid/stat")
    echo "minute $m: rss $rss_pages pages ($((rss_pages * page_kb)) KiB)"
    echo "$m $rss_pages" >> "$work/rss"
    [ "$m" -lt "$minutes" ] && sleep 60
done

kill "$tpid" 2>/dev/null || true
wait "$tpid" 2>/dev/null || true
kill -TERM "$spid"; wait "$spid" || true
kill "$xpid"; wait "$xpid" 2>/dev/null || true

awk '{ if ($1 == 5 || NR == 1) r5 = $2; last = $2 }
     END { printf "rss growth from minute 5 (or the first sample) to the end: %d pages\n", last - r5 }' "$work/rss"
awk -v pid="$spid" '$1 == pid && $3 ~ /^clock_nanosleep/ { t = $2 + 0; if (prev) { g = t - prev; if (g > max) max = g; if (g > 0.05) over++; n++ } prev = t }
     END { printf "frames traced: %d, largest gap between limiter sleeps: %.4f s, gaps over 0.05 s: %d\n", n, max, over }' "$work/sleeps"
