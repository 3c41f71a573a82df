#!/usr/bin/env bash
# Load test of the room server on loopback: starts tumblet-roomserver on a free port, runs
# tumblet-roomload against it (50 rooms of 4 players, each moving its copy 20 times a second, for
# 30 s by default) and reports the server's CPU (user + system time over wall time, from
# /proc/PID/stat), its largest resident memory (VmHWM) and the replication delay the load program
# measured. Bounded: the load program stops by itself, and a time-out ends everything.
#
#   scripts/load-roomserver.sh [--rooms N] [--players N] [--rate N] [--seconds N] [--threads N]
#                              [--build DIR]
# (--threads: the load program's I/O threads, 4 by default.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
rooms=50 players=4 rate=20 seconds=30 threads=""
while [ $# -gt 0 ]; do
  case $1 in
    --rooms) rooms=$2; shift 2 ;;
    --players) players=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--rooms N] [--players N] [--rate N] [--seconds N] [--threads N] [--build DIR]" >&2; exit 2 ;;
  esac
done
server_bin=$build/app/roomserver/tumblet-roomserver
load_bin=$build/app/roomload/tumblet-roomload
for b in "$server_bin" "$load_bin"; do
  [ -x "$b" ] || { echo "$b is not built (cmake --build $build)" >&2; exit 1; }
done

log=$(mktemp)
trap 'kill "$server" 2>/dev/null || true; rm -f "$log"' EXIT
# --port 0: the system picks the port; the server names it on its first line. Every client comes
# from loopback: no cap on connections from one address.
"$server_bin" --port 0 --max-per-address 0 2>"$log" &
server=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^listening on [^:]*:\([0-9]*\)$/\1/p' "$log" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "the room server did not start:" >&2; cat "$log" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$server/stat"; }
before=$(cpu_ticks)
start=$(date +%s.%N)
status=0
timeout $((seconds + 30)) "$load_bin" --port "$port" --rooms "$rooms" --players "$players" --rate "$rate" --seconds "$seconds" ${threads:+--threads "$threads"} || status=$?
end=$(date +%s.%N)
after=$(cpu_ticks)
rss=$(awk '/^VmHWM/ {print $2, $3}' "/proc/$server/status")
kill "$server"
wait "$server" 2>/dev/null || true
awk -v b="$before" -v a="$after" -v t="$ticks" -v s="$start" -v e="$end" \
  'BEGIN { printf "server CPU %.1f%% of one core (%.2f s of %.1f s)\n", 100 * (a - b) / t / (e - s), (a - b) / t, e - s }'
echo "server max RSS $rss"
echo "server log lines $(wc -l <"$log")"
echo "load: $(uptime)"
exit $status
