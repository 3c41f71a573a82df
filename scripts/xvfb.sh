# Sourced by the scripts that need an X display of their own:
#   . "$(dirname "$0")/xvfb.sh"; start_xvfb 1280x800x24
# Starts Xvfb on a display number it picks itself (-displayfd: it names the number once it accepts
# clients, so there is nothing to probe or wait for), exports DISPLAY and sets xvfb_pid; the caller
# kills xvfb_pid when done.
start_xvfb() {
  local screen=$1 fifo n=""
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 10 n <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
}
