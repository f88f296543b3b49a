# Sourced by the scripts: keeps long, quiet steps from looking stuck.
#
#   ticking WHAT COMMAND [ARGS...]   runs COMMAND; while it runs, prints "WHAT: still working,
#                                    N s" every 15 s; returns COMMAND's status
#   ticker_start WHAT / ticker_stop  the same around several commands or a pipeline
#
# The ticker stops by itself when the script that started it ends.

ticker_start() {
  local what=$1 parent=$$ start
  start=$(date +%s)
  (
    # The sleep holds no output open, so that a pipe reading the script ends with it.
    trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
    while :; do
      sleep 15 </dev/null >/dev/null 2>&1 &
      sleeper=$!
      wait "$sleeper"
      kill -0 "$parent" 2>/dev/null || exit 0
      echo "$what: still working, $(($(date +%s) - start)) s"
    done
  ) &
  _ticker_pid=$!
}

ticker_stop() {
  [ -n "${_ticker_pid:-}" ] || return 0
  kill "$_ticker_pid" 2>/dev/null || true
  wait "$_ticker_pid" 2>/dev/null || true
  _ticker_pid=
}

ticking() {
  local what=$1 status=0
  shift
  ticker_start "$what"
  "$@" || status=$?
  ticker_stop
  return "$status"
}
