#!/usr/bin/env bash
# A clerk's first day on a fresh data folder under Xvfb, walked through the program's own windows by the
# zuvfirstdayparams plugin: the first access, the menus an administrator sees and the municipality's parameters saved
# from the screen. A message box the walk does not expect fails it with its texts.
# Arguments: the program, the plugin folder, the screenshot folder.
set -euo pipefail
zuv_xvfb_test="$(cd "$(dirname "$0")/../../.." && pwd)/scripts/xvfb-test.sh"
exe=$1
plugins=$2
shots=$3
source "$(dirname "${BASH_SOURCE[0]}")/fresh-data-folder.sh"

rm -rf "$shots/first-day-parametros"
log="$data/first-day.log"
XDG_DATA_HOME="$data" QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=zuvfirstdayparams \
  ZUV_SCREENSHOT_DIR="$shots" \
  "$zuv_xvfb_test" -s "-screen 0 1280x800x24" "$exe" >"$log" 2>&1 || { cat "$log"; fail "the walk ended with an error"; }
cat "$log"
grep -q "WALK: first-access page" "$log" || fail "no first-access page"
grep -q "WALK: main window with every menu" "$log" || fail "the administrator does not see every menu"
grep -q "WALK: parameters saved" "$log" || fail "the parameters were not saved"
for f in 01-primeiro-acesso.png 02-janela-principal.png 03-parametros.png 04-parametros-salvos.png; do
  [[ -s "$shots/first-day-parametros/$f" ]] || fail "no screenshot $f"
done
echo "first day passed"
