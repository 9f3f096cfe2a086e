#!/usr/bin/env bash
# The program on a fresh data folder under Xvfb: without a display it refuses to start; a first run killed while
# it migrates the database leaves it half-made; the next run says so, makes it again (its steps in the preparation
# window) and reaches the first-access page, a new administrator reaches the main window; the second run reuses
# everything and reaches the login page; SIGTERM at the login page, and with a question open over the main window,
# ends the program cleanly.
# Arguments: the program, the test driver's plugin folder, the screenshot folder.
set -euo pipefail
zuv_xvfb_test="$(cd "$(dirname "$0")/../../.." && pwd)/scripts/xvfb-test.sh"
exe=$1
plugins=$2
shots=$3
source "$(dirname "${BASH_SOURCE[0]}")/fresh-data-folder.sh"

# Without a display: a clear message, a failing exit code and nothing made.
set +e
out=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$data" "$exe" 2>&1)
rc=$?
set -e
[[ $rc -ne 0 ]] || fail "the program started without a display"
grep -qF "Nenhuma tela disponível (DISPLAY/WAYLAND_DISPLAY não definido)" <<<"$out" || fail "message: $out"
[[ -z "$(ls -A "$data")" ]] || fail "something was made without a display"

launch() {
  XDG_DATA_HOME="$data" QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=zuvtestdriver \
    ZUV_TEST_DRIVER="$1" ZUV_SCREENSHOT_DIR="$shots" \
    "$zuv_xvfb_test" -s "-screen 0 1280x800x24" "$exe" >"$data/$1.log" 2>&1
}
run() {
  launch "$1" || { cat "$data/$1.log"; fail "$1 ended with an error"; }
  cat "$data/$1.log"
}

# The first run ended at once (as a kill ends it) while the database is migrated.
set +e
launch interrupt
rc=$?
set -e
cat "$data/interrupt.log"
grep -q "DRIVER: interrupted" "$data/interrupt.log" || fail "the first run was not interrupted while migrating (rc $rc)"
[[ -f "$data/zuv/dados/zuv.fdb" ]] || fail "the interrupted run left no database"

run first-run
log="$data/first-run.log"
grep -q "A criação do banco de dados na primeira execução não terminou; o banco de dados será criado novamente" "$log" \
  || fail "the half-made database was not recognised"
grep -q "DRIVER: preparation: Atualizando o banco de dados para a versão" "$log" || fail "no preparation window"
[[ -s "$shots/first-run-preparation.png" ]] || fail "no screenshot of the preparation window"
[[ ! -e "$data/zuv/dados/zuv.fdb.incompleto" ]] || fail "the finished database is still noted as unfinished"
grep -q "DRIVER: first-access page" "$log" || fail "no first-access page"
grep -q "DRIVER: main window" "$log" || fail "no main window"
grep -q "DRIVER: backup: Backup finalizado com sucesso!" "$log" || fail "the automatic backup did not finish"
grep -q "Usuário: ADMIN (ADMIN)" "$log" || fail "status bar user"
grep -q "Versão: 1.46.5  (58)   Build 0" "$log" || fail "status bar version"
grep -q "Atualizando o banco de dados para a versão 58" "$log" || fail "no migration to 58"
for f in first-run-login.png first-run-main.png; do [[ -s "$shots/$f" ]] || fail "no screenshot $f"; done

ini="$data/zuv/instalacao.ini"
[[ "$(stat -c %a "$ini")" == 600 ]] || fail "instalacao.ini is not 0600"
[[ "$(stat -c %a "$data/zuv/config.ini")" == 600 ]] || fail "config.ini is not 0600"
for key in ChavePrivada SenhaSuporteBase SenhaPadraoBanco ChaveSegredos; do
  value=$(grep "^$key=" "$ini" | cut -d= -f2- | tr -d '\r')
  [[ -n "$value" ]] || fail "instalacao.ini lacks $key"
  ! grep -qF -- "$value" "$log" || fail "$key was printed"
done
[[ "$(grep "^ChaveSegredos=" "$ini" | cut -d= -f2- | tr -d '\r' | base64 -d | wc -c)" == 32 ]] || fail "ChaveSegredos is not 32 bytes"
ls "$data/zuv/backup/"BACKUP_ZUV_*.fbk.zip >/dev/null || fail "no backup archive"

# The local server stopped: the next start starts it again and makes nothing.
port=$(sed -n 's/^RemoteServicePort = //p' "$data/zuv/firebird/conf/firebird.conf" | tail -1)
server=$(cat "$data/zuv/firebird/firebird.pid")
# As the system stops it at shutdown: SIGTERM, and SIGKILL if it has not ended within a grace period. On two busy
# cores the server has taken more than three minutes to end after SIGTERM; the next start must find it stopped
# either way, and what it was doing is shown.
grace=${ZUV_TEST_SERVER_GRACE:-600}
kill "$server"
waited=0
while kill -0 "$server" 2>/dev/null && (( waited < grace )); do sleep 0.1; waited=$((waited + 1)); done
if kill -0 "$server" 2>/dev/null; then
  echo "the local server had not ended $((grace / 10)) s after SIGTERM: $(ps -o stat=,wchan:32= -p "$server" || true)"
  for task in /proc/"$server"/task/*; do
    echo "  thread $(basename "$task"): $(cat "$task/stat" 2>/dev/null | cut -d' ' -f3) $(cat "$task/wchan" 2>/dev/null)"
  done
  cat "$data/zuv/firebird/"*.log "$data/zuv/firebird/conf/"*.log 2>/dev/null | tail -20 || true
  kill -KILL "$server" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
  ! kill -0 "$server" 2>/dev/null || fail "the local server did not end after SIGKILL"
  echo "the local server was ended with SIGKILL"
else
  echo "the local server stopped after $((waited / 10)).$((waited % 10)) s"
fi

run second-run
log="$data/second-run.log"
grep -q "DRIVER: login page" "$log" || fail "no login page on the second run"
grep -q "Iniciando o servidor de banco de dados local (porta $port)" "$log" || fail "the stopped server was not started"
! grep -q "Criando o banco de dados\|Atualizando o banco de dados\|Configurando o servidor" "$log" || fail "the second run made something again"

# SIGTERM (logout, shutdown) at the login page and with a question open over the main window: the close sequence
# runs and the program ends with success, with no error box and the database's connection intact until then.
for script in sigterm-login sigterm-modal; do
  run "$script"
  log="$data/$script.log"
  grep -q "DRIVER: sigterm" "$log" || fail "$script: no SIGTERM sent"
  ! grep -qi "Ocorreu um erro\|connection shutdown\|FAILED" "$log" || fail "$script: the end was not clean"
done
grep -q "DRIVER: modal: .*Deseja fechar o sistema?" "$data/sigterm-modal.log" || fail "sigterm-modal: no question open"
echo "first run, second run and the ends on SIGTERM passed"
