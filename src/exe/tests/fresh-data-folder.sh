# Sourced by the program's Xvfb test scripts: a fresh data folder in $data, removed at exit with the local server
# the program started for it (by its own id, given time to close its files; a folder that cannot go whole is no
# failure of the program), and fail() for a failed check.
data=$(mktemp -d)
cleanup() {
  local pidfile="$data/zuv/firebird/firebird.pid"
  if [[ -f "$pidfile" ]]; then
    local server
    server=$(cat "$pidfile")
    kill "$server" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$data" 2>/dev/null || { sleep 1; rm -rf "$data" 2>/dev/null; } || true
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
