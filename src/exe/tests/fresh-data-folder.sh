# Sourced by the program's Xvfb test scripts: a fresh data folder in $data, removed at exit with the local server
# the program started for it (remove_data_folder: by its own id, given time to close its files; a folder that
# cannot go whole is no failure of the program), and fail() for a failed check.
remove_data_folder() {
  local pidfile="$1/zuv/firebird/firebird.pid"
  if [[ -f "$pidfile" ]]; then
    local server
    server=$(cat "$pidfile")
    kill "$server" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$1" 2>/dev/null || { sleep 1; rm -rf "$1" 2>/dev/null; } || true
}
data=$(mktemp -d)
cleanup() { remove_data_folder "$data"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
