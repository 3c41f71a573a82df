#!/usr/bin/env bash
# Load test of the room server on loopback: starts tumblet-roomserver on a free port, runs
# tumblet-roomload against it (50 rooms of 4 players, each moving its copy 20 times a second, for
# 30 s by default) and reports the server's CPU over the timed run (user + system time over wall
# time, from /proc/PID/stat, joins left out) and per delivered update, its largest resident memory
# (VmHWM) and the replication delay the load program measured. In the same run, the same load
# goes to the floor relay (tumblet-relayfloor: one epoll loop, no validation, one write per
# connection per turn), and the ratio of the two CPU costs per delivered update is printed.
# Bounded: the load program stops by itself, and a time-out ends everything.
#
#   scripts/load-roomserver.sh [--rooms N] [--players N] [--rate N] [--seconds N] [--threads N]
#                              [--no-floor] [--find-rooms] [--build DIR]
# (--threads: the load program's I/O threads, 4 by default.)
#
# --find-rooms: from 100 rooms up in steps of 50 (at most 600, 10 s each unless --seconds is
# given), the server and then the floor at each step (--no-floor: the server alone), until the
# server misses p99 < 10 ms, takes a whole core, or loses an update; it names the most rooms that
# one core held with p99 under 10 ms, and what the floor held in the same steps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
rooms=50 players=4 rate=20 seconds="" threads="" floor=1 find=0
while [ $# -gt 0 ]; do
  case $1 in
    --rooms) rooms=$2; shift 2 ;;
    --players) players=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --no-floor) floor=0; shift ;;
    --find-rooms) find=1; shift ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--rooms N] [--players N] [--rate N] [--seconds N] [--threads N] [--no-floor] [--find-rooms] [--build DIR]" >&2; exit 2 ;;
  esac
done
[ -n "$seconds" ] || { [ $find = 1 ] && seconds=10 || seconds=30; }
server_bin=$build/app/roomserver/tumblet-roomserver
floor_bin=$build/bench/tumblet-relayfloor
load_bin=$build/app/roomload/tumblet-roomload
for b in "$server_bin" "$load_bin"; do
  [ -x "$b" ] || { echo "$b is not built (cmake --build $build)" >&2; exit 1; }
done
if [ $floor = 1 ] && [ $find = 0 ] && [ ! -x "$floor_bin" ]; then
  echo "$floor_bin is not built (cmake --build $build --target tumblet-relayfloor), or pass --no-floor" >&2
  exit 1
fi

log=$(mktemp)
out=$(mktemp)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -f "$log" "$out"' EXIT

# run NAME ROOMS COMMAND...: starts the relay (port 0: the system picks one, named on its first
# line), runs the load against it and prints the load's report with NAME before the server lines.
run() {
  local name=$1 n=$2
  shift 2
  "$@" 2>"$log" &
  pid=$!
  local port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/^listening on [^:]*:\([0-9]*\)$/\1/p' "$log" | head -n 1)
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "$name did not start:" >&2; cat "$log" >&2; exit 1; }
  local status=0
  timeout $((seconds + 30)) "$load_bin" --port "$port" --rooms "$n" --players "$players" --rate "$rate" --seconds "$seconds" \
    ${threads:+--threads "$threads"} --cpu-of "$pid" >"$out" || status=$?
  local rss
  rss=$(awk '/^VmHWM/ {print $2, $3}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  sed "s/^/$name: /" "$out"
  echo "$name: max RSS $rss, log lines $(wc -l <"$log")"
  return $status
}
# The figures of the last run: CPU % of a core, µs per delivered update, p99 ms, whether all arrived.
cpu_of() { sed -n 's/^server CPU \([0-9.]*\)%.*/\1/p' "$out"; }
per_update() { sed -n 's/.*, \([0-9.]*\) us per delivered update$/\1/p' "$out"; }
p99_of() { sed -n 's/.* p99 \([0-9.]*\) ms .*/\1/p' "$out"; }
all_arrived() { grep -Eq '^received ([0-9]+) of \1 expected$' "$out"; }

# Every client comes from loopback: no cap on connections, in all or from one address.
server_cmd=("$server_bin" --port 0 --max-per-address 0 --max-connections 0)
floor_cmd=("$floor_bin" --port 0 --lifetime $((seconds + 60)))

# step NAME: one line for the last run, and whether it held (p99 under 10 ms, under a core, every
# update and client there).
step() {
  local cpu p99
  cpu=$(cpu_of) p99=$(p99_of)
  echo "$1 at $n rooms: p99 ${p99:-?} ms, CPU ${cpu:-?}% of a core$(all_arrived || echo ", updates lost")"
  [ "$2" = 0 ] && all_arrived && [ -n "$p99" ] && awk -v p="$p99" -v c="$cpu" 'BEGIN { exit !(p < 10 && c < 100) }'
}

if [ $find = 1 ]; then
  # Each step runs the server and then, unless --no-floor, the floor at the same rooms: the
  # delay is the machine's as much as the relay's.
  held=0 floor_held=0
  for n in $(seq 100 50 600); do
    status=0
    run server "$n" "${server_cmd[@]}" >/dev/null || status=$?
    step server $status && ok=1 || ok=0
    if [ $floor = 1 ] && [ -x "$floor_bin" ]; then
      status=0
      run floor "$n" "${floor_cmd[@]}" >/dev/null || status=$?
      step floor $status && [ $floor_held = $((n - 50)) -o $n = 100 ] && floor_held=$n
    fi
    [ $ok = 1 ] || break
    held=$n
  done
  echo "one core holds $held rooms of $players players at $rate updates/s with p99 under 10 ms (steps of 50 rooms, $seconds s each)"
  [ $floor = 1 ] && [ -x "$floor_bin" ] && echo "the floor relay held $floor_held rooms in the same steps"
  echo "load: $(uptime)"
  exit 0
fi

status=0
run server "$rooms" "${server_cmd[@]}" || status=$?
server_per=$(per_update)
if [ $floor = 1 ]; then
  run floor "$rooms" "${floor_cmd[@]}" || status=$?
  floor_per=$(per_update)
  awk -v s="$server_per" -v f="$floor_per" 'BEGIN { if (f > 0) printf "server/floor CPU per delivered update: %.2f\n", s / f }'
fi
echo "load: $(uptime)"
exit $status
