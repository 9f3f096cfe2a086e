#!/bin/sh
# Runs a command on a private Xvfb screen. The server picks a free display itself (-displayfd), so tests started
# side by side never race for one number, and its cookie is written for any display before the number is known.
# Usage: xvfb-test.sh [-a] [-s "server arguments"] command [arguments...] (-a, xvfb-run's "any free number", is
# what it always does).
set -eu
args="-screen 0 1280x800x24"
if [ "${1:-}" = "-a" ]; then
    shift
fi
if [ "${1:-}" = "-s" ]; then
    args="$2"
    shift 2
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/zuv-xvfb.XXXXXX")
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || :
        wait "$pid" 2>/dev/null || :
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# Family "wild" with no address and no display number: the entry matches the display the server takes.
: >"$dir/auth"
printf 'ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 %s\n' "$(mcookie)" |
    xauth -q -f "$dir/auth" nmerge -
mkfifo "$dir/display"
# shellcheck disable=SC2086
Xvfb -displayfd 3 $args -nolisten tcp -auth "$dir/auth" 3>"$dir/display" >"$dir/log" 2>&1 &
pid=$!
if ! read -r display <"$dir/display" || [ -z "$display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
status=0
DISPLAY=":$display" XAUTHORITY="$dir/auth" "$@" || status=$?
exit "$status"
