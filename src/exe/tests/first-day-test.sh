#!/usr/bin/env bash
# A clerk's first day on a fresh data folder under Xvfb: the program starts its own local server and database, and
# the walking plugin goes through the windows step by step, leaving a screenshot of each. A message box the walk
# does not expect fails it with the box's text.
# Arguments: the program, the plugin folder, the screenshot folder, how many steps to walk (all when absent) and the
# steps to leave out, comma-separated (none when absent).
set -euo pipefail
zuv_xvfb_test="$(cd "$(dirname "$0")/../../.." && pwd)/scripts/xvfb-test.sh"
exe=$1
plugins=$2
shots=$3
steps=${4:-}
skip=${5:-${ZUV_FIRST_DAY_SKIP:-}}
source "$(dirname "${BASH_SOURCE[0]}")/fresh-data-folder.sh"

# The NFS-e web API's local double (the program beside the one driven), and the installation's settings made
# beforehand, as an installer leaves them, pointing at it; its tenant is the municipality the walk sets up.
"$(dirname "$exe")/zuv-nfse-local" "$data/nfse.url" 11222333000181 >"$data/nfse-local.log" 2>&1 &
nfse=$!
trap 'kill $nfse 2>/dev/null; cleanup' EXIT
for _ in $(seq 1 100); do [[ -s "$data/nfse.url" ]] && break; sleep 0.1; done
[[ -s "$data/nfse.url" ]] || fail "the NFS-e local double did not start: $(cat "$data/nfse-local.log")"
nfse_url=$(cat "$data/nfse.url")
mkdir -p "$data/zuv"
(umask 077; printf '[Instalacao]\nNfseApiUrl=%s/api/\nNfseAuthUrl=%s/auth\nCodigoProduto=ZUV\nVersaoPrograma=1.46.5\n' \
  "$nfse_url" "$nfse_url" >"$data/zuv/instalacao.ini")

rm -rf "$shots"
mkdir -p "$shots"
log="$data/first-day.log"
set +e
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=zuvfirstday \
  ZUV_FIRST_DAY_STEPS="$steps" ZUV_FIRST_DAY_SKIP="$skip" ZUV_SCREENSHOT_DIR="$shots" \
  timeout 840 "$zuv_xvfb_test" -s "-screen 0 1366x768x24" "$exe" >"$log" 2>&1
rc=$?
set -e
cat "$log"
grep -q "^DRIVER: FAILED" "$log" && fail "$(grep "^DRIVER: FAILED" "$log" | head -1 | cut -c16-)"
[[ $rc -eq 0 ]] || fail "the program ended with code $rc"
grep -q "^DRIVER: walk ended after" "$log" || fail "the walk did not end"
passed=$(grep -c "^DRIVER: step .* passed" "$log")
[[ -z "$steps" || "$passed" -ge "$steps" ]] || fail "only $passed of $steps steps passed"
for f in $(sed -n 's/^DRIVER: screenshot \(.*\.png\)$/\1/p' "$log"); do [[ -s "$shots/$f" ]] || fail "no screenshot $f"; done
echo "first day: $passed steps passed"
