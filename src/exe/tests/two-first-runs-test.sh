#!/usr/bin/env bash
# Two first runs of the program started at the same moment, each on a fresh data folder of its own under Xvfb: both
# choose the same free port for their local servers, and the one whose server comes second finds the other's there.
# Each must reach its login window's first-access page on a server of its own: the port it started its server on
# is the one its server's configuration names, the process of its pid file listens there, and the two ports differ.
# Arguments: the program, the test driver's plugin folder, the screenshot folder.
set -euo pipefail
zuv_xvfb_test="$(cd "$(dirname "$0")/../../.." && pwd)/scripts/xvfb-test.sh"
exe=$1
plugins=$2
shots=$3
source "$(dirname "${BASH_SOURCE[0]}")/fresh-data-folder.sh"
folders=("$data" "$(mktemp -d)")
cleanup() {
  for folder in "${folders[@]}"; do remove_data_folder "$folder"; done
}

launch() {
  XDG_DATA_HOME="$1" QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=zuvtestdriver \
    ZUV_TEST_DRIVER=first-access ZUV_SCREENSHOT_DIR="$shots" \
    "$zuv_xvfb_test" -s "-screen 0 1280x800x24" "$exe" >"$1/first-access.log" 2>&1
}
pids=()
for data in "${folders[@]}"; do
  launch "$data" &
  pids+=($!)
done
failed=0
for i in 0 1; do
  wait "${pids[$i]}" || { echo "run $((i + 1)) ended with an error"; failed=1; }
done

# The port a listening socket of the process uses, from the kernel's table of them.
listens() {
  local pid=$1 port=$2 inode
  for inode in $(awk -v p="$(printf '%04X' "$port")" '$4 == "0A" && $2 ~ (":" p "$") {print $10}' /proc/net/tcp /proc/net/tcp6); do
    ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF "socket:[$inode]" && return 0
  done
  return 1
}
ports=()
for i in 0 1; do
  data=${folders[$i]}
  log="$data/first-access.log"
  echo "--- run $((i + 1))"
  cat "$log"
  (( failed == 0 )) || continue
  grep -q "DRIVER: first-access page" "$log" || fail "run $((i + 1)) did not reach the first-access page"
  ! grep -qi "user name and password\|Firebird login\|FAILED" "$log" || fail "run $((i + 1)) met another server"
  # The login window's check connected with the installation's password to the port its settings name: that
  # server is its own, since the other's refuses the password. It is the port the run started its server on.
  port=$(sed -n 's/.*Iniciando o servidor de banco de dados local (porta \([0-9]*\)).*/\1/p' "$log" | tail -1)
  conf=$(sed -n 's/^RemoteServicePort = //p' "$data/zuv/firebird/conf/firebird.conf" | tail -1)
  [[ -n "$port" && "$port" == "$conf" ]] || fail "run $((i + 1)): started on port '$port', its configuration names '$conf'"
  server=$(cat "$data/zuv/firebird/firebird.pid")
  listens "$server" "$port" || fail "run $((i + 1)): its server $server does not listen on port $port"
  ports+=("$port")
done
(( failed == 0 )) || fail "a first run failed"
[[ "${ports[0]}" != "${ports[1]}" ]] || fail "both installations use port ${ports[0]}"
grep -h "já é usada por outro servidor" "${folders[0]}/first-access.log" "${folders[1]}/first-access.log" || true
echo "two first runs at once reached their login windows on servers of their own (ports ${ports[*]})"
