#!/usr/bin/env bash
# An operator's first day on an empty data folder, through scripts/run-server.sh as the README gives it: the
# first start (whose output holds no warning or error line), a second tenant, the first support user and the
# tenant's first administrator (passwords on standard input), the mail account set to a local SMTP server
# that speaks STARTTLS, then a start that serves the new tenant: each user logs in, the administrator reads
# the code tables and the shipped cities, and a sign-up is confirmed from the link of the mail the server
# sent, after which the new user logs in. The script runs from a clone in a folder of mode 0700, as under a
# root operator's home, which the database's system account cannot enter. The test's database cluster is
# stopped and its folder removed.
set -euo pipefail
server_bin=$1
tests=$(cd "$(dirname "$0")" && pwd)
bin=/usr/lib/postgresql/15/bin

home=$(mktemp -d /tmp/zuv-server-operator.XXXXXX)
chmod 755 "$home"
# The clone: the script alone is enough, since the server program is given.
here=$home/operador/clone
mkdir -p "$here/scripts"
cp "$tests/../../../scripts/run-server.sh" "$here/scripts/"
chmod 700 "$home/operador"
# Three distinct free ports, outside the range of outgoing connections (free_ports.py says why).
read -r pg_port tls_port http_port < <(python3 "$tests/free_ports.py" 3)
export XDG_DATA_HOME=$home ZUV_SERVER_BIN=$server_bin
export ZUV_SERVER_PG_PORT=$pg_port ZUV_SERVER_TLS_PORT=$tls_port ZUV_SERVER_HTTP_PORT=$http_port
root=$home/zuv-server
settings=$root/server.ini
server_pid=
smtp_pid=

cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then kill -TERM "$server_pid"; wait "$server_pid" || true; fi
  if [ -n "$smtp_pid" ] && kill -0 "$smtp_pid" 2>/dev/null; then kill "$smtp_pid"; wait "$smtp_pid" 2>/dev/null || true; fi
  if [ -s "$root/postgres/PG_VERSION" ]; then
    if [ "$(id -u)" -eq 0 ]; then
      runuser -u postgres -- "$bin/pg_ctl" -D "$root/postgres" -m fast -w stop >/dev/null 2>&1 || true
    else
      "$bin/pg_ctl" -D "$root/postgres" -m fast -w stop >/dev/null 2>&1 || true
    fi
  fi
  rm -rf "$home" 2>/dev/null || { sleep 1; rm -rf "$home" 2>/dev/null; } || true
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$home"/*.log; do [ -f "$log" ] && { echo "--- $log" >&2; tail -n 60 "$log" >&2; }; done
  [ -f "$home/body" ] && { echo "--- last body" >&2; head -c 2000 "$home/body" >&2; echo >&2; }
  exit 1
}

# call METHOD PATH [BODY [TOKEN]]: the status over TLS trusting the server's certificate; the body in $home/body.
call() {
  python3 - "https://127.0.0.1:$ZUV_SERVER_TLS_PORT/$2" "$1" "${3:-}" "${4:-}" "$root/certificado/certificado.pem" \
    "$home/body" <<'PY'
import ssl, sys, urllib.request, urllib.error
url, method, body, token, ca, out = sys.argv[1:7]
request = urllib.request.Request(url, method=method, data=body.encode() if body else None)
if body:
    request.add_header("Content-Type", "application/json")
if token:
    request.add_header("Authorization", "Bearer " + token)
try:
    answer = urllib.request.urlopen(request, context=ssl.create_default_context(cafile=ca), timeout=30)
    status, data = answer.status, answer.read()
except urllib.error.HTTPError as e:
    status, data = e.code, e.read()
except Exception:
    status, data = 0, b""
open(out, "wb").write(data)
print("%03d" % status)
PY
}
# json EXPRESSION: evaluates a Python expression over the last body, parsed as "v".
json() { python3 -c 'import json,sys; v=json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$home/body" "$1"; }

start() {
  local log=$home/$1.log
  bash "$here/scripts/run-server.sh" >"$log" 2>&1 &
  server_pid=$!
  local status=000
  for _ in $(seq 1 900); do
    kill -0 "$server_pid" 2>/dev/null || fail "$1: the server ended before it listened"
    if [ -s "$root/certificado/certificado.pem" ]; then
      status=$(call GET acesso/Usuario/List)
      [ "$status" != 000 ] && break
    fi
    sleep 0.2
  done
  [ "$status" = 401 ] || fail "$1: expected 401 without a token, got $status"
}

stop() {
  kill -TERM "$server_pid"
  local code=0
  wait "$server_pid" || code=$?
  server_pid=
  [ "$code" = 0 ] || fail "$1: the server ended with $code after SIGTERM"
  grep -q "Servidor parado." "$home/$1.log" || fail "$1: no clean stop in the log"
  grep -q "Sinal de término recebido: parando o servidor." "$home/$1.log" || fail "$1: the signal is not named"
  # The server's own lines are Portuguese.
  if grep -E 'GlobalServer|TenantServer|Terminated' "$home/$1.log"; then fail "$1: an English line"; fi
  grep -q "Servidor global iniciado." "$home/$1.log" || fail "$1: the global server's start is not told"
}

# The first start: what it prints is information only, and the shipped files are in the data folder.
start first
stop first
# (The test's own probes without a token are request lines answered 401, not the server's messages.)
if grep -vE '\] GET /acesso/Usuario/List 401 [0-9.]+ ms$' "$home/first.log" |
  grep -E '\[(WARN |ERROR|FATAL)\]|could not|not found|não pôde|não encontrad'; then
  fail "the first start printed a warning or an error"
fi
grep -q '^.*\[INFO \] Tabelas sem carga inicial' "$home/first.log" || fail "the tables without initial rows are not named"
[ "$(grep -c 'Tabelas sem carga inicial' "$home/first.log")" = 1 ] || fail "the tables without rows are named more than once"
for f in email/usuario_solicitacao_cadastro.html email/usuario_confirmacao_cadastro.html \
         email/usuario_solicitacao_recuperacao_senha.html; do
  [ -s "$root/dados/$f" ] || fail "$f is not in the data folder"
done
grep -q '{{LINK_ATIVACAO}}' "$root/dados/email/usuario_solicitacao_cadastro.html" || fail "the sign-up template has no link"
# One line a request by default: the probe is one line with method, path, status and time.
grep -qE '\[WARN \] GET /acesso/Usuario/List 401 [0-9.]+ ms$' "$home/first.log" || fail "no one-line request log"

# The operator's steps, passwords on standard input.
printf 'suporte-123\n' | bash "$here/scripts/run-server.sh" --add-support-user suporte --name "Equipe de Suporte" \
  --email suporte@prefeitura.example >"$home/steps.log" 2>&1 || fail "adding the support user"
# A CNPJ without its check digits is refused before anything is made; the alphanumeric form is taken.
for cnpj in 1 11222333000182 00000000000000; do
  if bash "$here/scripts/run-server.sh" --add-tenant errada --cnpj "$cnpj" --name "Prefeitura Errada" \
    >>"$home/steps.log" 2>&1; then
    fail "the CNPJ $cnpj was accepted"
  fi
  grep -qF "CNPJ inválido \"$cnpj\": informe os 14 caracteres do CNPJ" "$home/steps.log" || fail "no reason for the CNPJ $cnpj"
done
grep -q '^\[empresa errada\]' "$settings" && fail "a refused tenant is in server.ini"
# The program refuses it too, before it asks for the database's password.
if "$server_bin" --settings "$settings" --register-tenant errada --cnpj 11.222.333/0001-80 --name "Prefeitura Errada" \
  --database zuv_errada --database-user zuv_errada </dev/null >>"$home/steps.log" 2>&1; then
  fail "the program registered a tenant with a wrong CNPJ"
fi
grep -qF 'CNPJ inválido "11.222.333/0001-80"' "$home/steps.log" || fail "the program gives no reason for the CNPJ"
roles=$( (cd / && if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$bin/psql" -X -tA -h "$root/postgres" \
  -p "$ZUV_SERVER_PG_PORT" -d postgres -c "SELECT count(*) FROM pg_roles WHERE rolname = 'zuv_errada'"; else
  "$bin/psql" -X -tA -h "$root/postgres" -p "$ZUV_SERVER_PG_PORT" -d postgres \
    -c "SELECT count(*) FROM pg_roles WHERE rolname = 'zuv_errada'"; fi) )
[ "$roles" = 0 ] || fail "a refused tenant left its login role"
bash "$here/scripts/run-server.sh" --add-tenant outra --cnpj 12.abc.345/01de-35 --name "Prefeitura de Outra" \
  >>"$home/steps.log" 2>&1 || fail "adding the tenant"
grep -q '^\[empresa outra\]' "$settings" || fail "the tenant's section is not in server.ini"
if printf 'admin-123\n' | bash "$here/scripts/run-server.sh" --add-administrator adm-nenhuma --tenant nenhuma \
  --name "Ninguém" --email nenhuma@outra.example >>"$home/steps.log" 2>&1; then
  fail "an administrator of an unregistered tenant was added"
fi
grep -qF "A empresa nenhuma não está registrada (registre-a antes com run-server.sh --add-tenant)." "$home/steps.log" ||
  fail "the unregistered tenant's message does not name the script's command"
printf 'admin-123\n' | bash "$here/scripts/run-server.sh" --add-administrator adm-outra --tenant outra \
  --name "Administradora de Outra" --email adm@outra.example >>"$home/steps.log" 2>&1 || fail "adding the administrator"
if printf 'curta\n' | bash "$here/scripts/run-server.sh" --add-support-user outro-suporte --name Outro \
  --email outro@prefeitura.example >>"$home/steps.log" 2>&1; then
  fail "a password of five characters was accepted"
fi
grep -q 'A nova senha deve conter entre 6 e 32 caracteres.' "$home/steps.log" || fail "no reason for the short password"
if grep -qE 'suporte-123|admin-123' "$home/steps.log" "$settings"; then fail "a password was written out"; fi
if grep -E 'could not|Permission denied|não pôde' "$home/steps.log"; then fail "an operator's step printed an error"; fi

# The mail account: a local SMTP server that turns to TLS before the account logs in.
mkdir -p "$home/mail"
python3 "$tests/smtp_double.py" "$home/smtp.port" "$root/certificado/certificado.pem" "$root/certificado/chave.pem" \
  "$home/mail" 2>"$home/smtp.log" &
smtp_pid=$!
for _ in $(seq 1 100); do [ -s "$home/smtp.port" ] && break; sleep 0.1; done
[ -s "$home/smtp.port" ] || fail "the SMTP double did not start"
cat >>"$settings" <<INI

[contas]
servidor_smtp = 127.0.0.1
porta_smtp = $(cat "$home/smtp.port")
seguranca_smtp = starttls
certificado_smtp = certificado/certificado.pem
usuario_smtp = nao-responda@prefeitura.example
senha_smtp = conta-de-correio-1
endereco_web = https://central.prefeitura.example
INI

start second
# The support user and the administrator log in; each reads what its role allows.
[ "$(call POST login/Login/Login '{"Login":"suporte","Senha":"suporte-123","Sistema":"web"}')" = 200 ] ||
  fail "the support user cannot log in"
suporte=$(json v)
[ "$(call GET acesso/Usuario/List '' "$suporte")" = 200 ] || fail "the support user cannot list the users"
[ "$(call GET acesso/EmpresaLicenciada/List '' "$suporte")" = 200 ] || fail "the support user cannot list the tenants"
[ "$(json '[e["Cnpj"] for e in v["value"] if e["Slug"] == "outra"]')" = "['12ABC34501DE35']" ] ||
  fail "the alphanumeric CNPJ is not kept in its 14 characters"
[ "$(json 'sorted(e["Slug"] for e in v["value"])')" = "['demo', 'outra']" ] || fail "a refused tenant was registered"
[ "$(call POST login/Login/Login '{"Login":"adm-outra","Senha":"admin-123","Sistema":"web"}')" = 200 ] ||
  fail "the administrator cannot log in"
adm=$(json v)
[ "$(call GET outra/wox/FuncaoGoverno '' "$adm")" = 200 ] || fail "the administrator cannot read a code table"
[ "$(json 'len(v["value"]) > 0')" = True ] || fail "the code table is empty"
[ "$(call GET "outra/wox/DespesaCategoriaEconomica" '' "$adm")" = 200 ] || fail "a second code table"
[ "$(call GET 'outra/comum/Cidade?$top=1' '' "$adm")" = 200 ] || fail "the administrator cannot read the cities"
[ "$(json 'len(v["value"])')" = 1 ] || fail "the shipped cities are not loaded"
[ "$(call GET demo/comum/Cidade '' "$adm")" = 403 ] || fail "the administrator of outra reads demo"

# A sign-up through the mail: the link of the message confirms it, and the new user logs in.
[ "$(call POST login/Login/SolicitarCadastro \
  '{"Solicitacao":{"Usuario":"joanalima","Nome":"Joana Lima","Email":"joana@outra.example"}}')" = 204 ] ||
  fail "the sign-up was refused"
for _ in $(seq 1 150); do [ -s "$home/mail/1.eml" ] && break; sleep 0.2; done
[ -s "$home/mail/1.eml" ] || fail "no mail reached the SMTP double"
[ "$(cat "$home/mail/1.auth")" = "tls nao-responda@prefeitura.example" ] || fail "the account did not log in over TLS"
confirmar=$(python3 - "$home/mail/1.eml" <<'PY'
import base64, email, json, re, sys, urllib.parse
message = email.message_from_binary_file(open(sys.argv[1], "rb"))
assert "joana@outra.example" in message["To"], message["To"]
html = ""
for part in message.walk():
    if part.get_content_type() == "text/html":
        html += part.get_payload(decode=True).decode(part.get_content_charset() or "utf-8")
assert "joana@outra.example" in html
link = re.search(r'https://central\.prefeitura\.example/login/#/reset\?token=([A-Za-z0-9+/=%._~-]+)', html).group(1)
token = json.loads(base64.b64decode(urllib.parse.unquote(link)))
assert token["TipoToken"] == "SolicitacaoCadastro", token
print(json.dumps({"Id": token["Id"], "Senha": token["Senha"], "NovaSenha": "joana-123"}))
PY
) || fail "the sign-up mail has no usable link"
[ "$(call POST login/Login/ConfirmarSolicitacao "$confirmar")" = 204 ] || fail "the link did not confirm the sign-up"
[ "$(call POST login/Login/Login '{"Login":"joanalima","Senha":"joana-123","Sistema":"web"}')" = 200 ] ||
  fail "the new user cannot log in"
stop second
grep -q 'Tabelas sem carga inicial' "$home/second.log" && fail "a later start names the tables without rows again"

# The request log writes one line a request by default, and no secret.
grep -qE 'POST /login/Login/Login 200 [0-9.]+ ms$' "$home/second.log" || fail "no one-line request log"
if grep -qE 'suporte-123|admin-123|joana-123|conta-de-correio-1' "$home/second.log"; then fail "a secret was logged"; fi
echo "PASS"
