#!/usr/bin/env bash
# Runs the suite's server with the tenant "demo" on a PostgreSQL cluster of its own (never the tests' cluster).
#
# Everything lives under $XDG_DATA_HOME/zuv-server (for root, whose home the postgres account cannot enter,
# /var/lib/zuv-server unless XDG_DATA_HOME is set). The first run creates the cluster, the server's and the
# tenant's login roles, the four databases (access, central log, global public accounting, tenant "demo"), a
# self-signed certificate for localhost and "server.ini" (mode 0600, with generated secrets and passwords),
# and registers the tenant; later runs reuse all of it. The server then runs in the foreground, TLS on port
# 8443 (443 needs privileges) and plain HTTP on 2001; SIGTERM or Ctrl-C stops it cleanly. The cluster keeps
# running for the next run.
#
# Settings from the environment: ZUV_SERVER_PG_PORT (55442), ZUV_SERVER_TLS_PORT (8443),
# ZUV_SERVER_HTTP_PORT (2001), ZUV_SERVER_BIN (build/src/server/zuv-server, built when missing).
#
# The operator's commands, each run while the server is stopped or running (a new tenant is served from the
# server's next start); each makes the folder first when it is missing, and passwords come from standard input
# (asked without echo on a terminal), never from the command line:
#   run-server.sh --add-tenant <slug> --cnpj <cnpj> --name <razão social>
#       makes the tenant's login role and database (with a generated password), registers the tenant and adds
#       its section to "server.ini";
#   run-server.sh --add-support-user <usuário> --name <nome> --email <e-mail>
#   run-server.sh --add-administrator <usuário> --tenant <slug> [--name <nome> --email <e-mail>]
#       make a support user, or a tenant's administrator (a new user, or an existing one credentialed).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${XDG_DATA_HOME:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then XDG_DATA_HOME=/var/lib; else XDG_DATA_HOME=$HOME/.local/share; fi
fi
# Absolute, since the database commands run from "/".
root=$(realpath -m "$XDG_DATA_HOME/zuv-server")
pg_port=${ZUV_SERVER_PG_PORT:-55442}
tls_port=${ZUV_SERVER_TLS_PORT:-8443}
http_port=${ZUV_SERVER_HTTP_PORT:-2001}
server=${ZUV_SERVER_BIN:-${BUILD_DIR:-build}/src/server/zuv-server}
bin=/usr/lib/postgresql/15/bin
pgdata=$root/postgres
settings=$root/server.ini

if [ ! -x "$server" ]; then
  cmake -S . -B "${BUILD_DIR:-build}" -G Ninja >/dev/null
  cmake --build "${BUILD_DIR:-build}" --target zuv-server
fi

# The database server refuses to run as root: under root it runs as the postgres account, from "/", since the
# folder of this clone may be one that account cannot enter (a root operator's home is often 0700) and its
# commands would complain at every start.
run_as_server() {
  if [ "$(id -u)" -eq 0 ]; then (cd / && exec runuser -u postgres -- "$@"); else "$@"; fi
}

# Whether the text is a CNPJ: once ".", "-", "/" and blanks are dropped, 14 characters, digits or (in the
# alphanumeric form) upper-case letters in the first twelve places and digits in the last two, not all zeros,
# with both check digits right (each character counts its code minus 48, weights 2 to 9 from the right).
cnpj_valido() {
  local c=${1//[[:blank:].\/-]/} n i d sum weight
  c=${c^^}
  [[ "$c" =~ ^[0-9A-Z]{12}[0-9]{2}$ && "$c" != 00000000000000 ]] || return 1
  for n in 12 13; do
    sum=0 weight=2
    for ((i = n - 1; i >= 0; i--)); do
      printf -v d '%d' "'${c:i:1}"
      sum=$((sum + (d - 48) * weight))
      weight=$((weight == 9 ? 2 : weight + 1))
    done
    d=$((sum % 11 < 2 ? 0 : 11 - sum % 11))
    [ "${c:n:1}" = "$d" ] || return 1
  done
}
psql_admin() {
  run_as_server env "$@" "$bin/psql" -q -X -v ON_ERROR_STOP=1 -h "$pgdata" -p "$pg_port" -d postgres >/dev/null
}

mkdir -p "$root"
chmod 711 "$root"
if [ ! -s "$pgdata/PG_VERSION" ]; then
  mkdir -p "$pgdata"
  if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$pgdata"; fi
  chmod 700 "$pgdata"
  run_as_server "$bin/initdb" -D "$pgdata" -E UTF8 --locale=C.UTF-8 --auth-local=peer --auth-host=scram-sha-256 \
    >"$root/initdb.log"
fi
if ! run_as_server "$bin/pg_ctl" -D "$pgdata" status >/dev/null 2>&1; then
  run_as_server "$bin/pg_ctl" -D "$pgdata" -l "$pgdata/server.log" -w -t 60 start \
    -o "-c listen_addresses=127.0.0.1 -c port=$pg_port -c unix_socket_directories=$pgdata" >/dev/null
fi

if [ ! -s "$settings" ]; then
  umask 077
  # cut reads all of its input, so no part of the pipe ends early (head would, and pipefail would stop the script).
  random_text() { openssl rand -base64 64 | tr -dc 'A-Za-z0-9' | cut -c "1-$1"; }
  server_password=$(random_text 32)
  demo_password=$(random_text 32)
  # Names and passwords reach psql through the environment (\getenv), never a command line.
  psql_admin SERVER_PASSWORD="$server_password" DEMO_PASSWORD="$demo_password" <<'SQL'
\getenv server_password SERVER_PASSWORD
\getenv demo_password DEMO_PASSWORD
SELECT 'CREATE ROLE zuv_server' WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zuv_server') \gexec
SELECT format('ALTER ROLE zuv_server WITH LOGIN PASSWORD %L', :'server_password') \gexec
SELECT 'CREATE ROLE zuv_demo' WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zuv_demo') \gexec
SELECT format('ALTER ROLE zuv_demo WITH LOGIN PASSWORD %L', :'demo_password') \gexec
SELECT format('CREATE DATABASE %I OWNER %I ENCODING %L', d, o, 'UTF8')
  FROM (VALUES ('zuv_acesso', 'zuv_server'), ('zuv_log', 'zuv_server'), ('zuv_contabilidade', 'zuv_server'),
               ('zuv_demo', 'zuv_demo')) AS t(d, o)
 WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = d) \gexec
SQL
  mkdir -p "$root/certificado" "$root/dados"
  openssl req -x509 -newkey rsa:2048 -nodes -days 825 -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$root/certificado/chave.pem" -out "$root/certificado/certificado.pem" 2>/dev/null
  cat >"$settings.tmp" <<INI
# The suite's server, made by scripts/run-server.sh. It holds secrets: keep it readable by its owner only.
[servidor]
endereco = +
porta_tls = $tls_port
porta_http = $http_port
certificado = certificado/certificado.pem
chave_privada = certificado/chave.pem
pasta_dados = dados
segredo_token = $(random_text 23)
chave_dados = $(openssl rand -hex 32)
# The connections of the tenants' databases, all tenants together: at most conexoes_empresas open, each closed
# after conexao_ociosa seconds unused; at the limit a request waits up to espera_conexao seconds for one.
conexoes_empresas = 32
conexao_ociosa = 60
espera_conexao = 10
# A command waits at most espera_bloqueio seconds for a row another session holds locked and runs at most
# limite_comando seconds (then 503); one tenant runs at most threads_empresa requests at once, the rest wait
# in its own queue, each at most espera_bloqueio seconds (then 503).
espera_bloqueio = 5
limite_comando = 60
threads_empresa = 8
# One caller's address holds at most conexoes_por_endereco connections. Behind a balancer or reverse proxy,
# name it in proxies_confiaveis (addresses or networks, separated by commas): the callers' addresses are then
# taken from its X-Forwarded-For, and its connections are bound by no share.
conexoes_por_endereco = 256
# proxies_confiaveis = 10.0.0.5

[banco acesso]
servidor = 127.0.0.1
porta = $pg_port
banco = zuv_acesso
usuario = zuv_server
senha = $server_password

[banco log]
servidor = 127.0.0.1
porta = $pg_port
banco = zuv_log
usuario = zuv_server
senha = $server_password

[banco contabilidade]
servidor = 127.0.0.1
porta = $pg_port
banco = zuv_contabilidade
usuario = zuv_server
senha = $server_password

[empresa demo]
servidor = 127.0.0.1
porta = $pg_port
INI
  cat >>"$settings.tmp" <<'INI'

# What the server writes of its own messages: the least level (depuracao, info, aviso, erro), the request log
# (linha: one line a request; completo: every request and response in full, secrets masked; nenhum) and the
# file they are appended to (empty: the standard error).
[log]
nivel = info
requisicoes = linha
destino =

# The mail account of sign-up, invitation and password recovery (uncomment and fill in; read when the server
# starts, so restart it after a change). Until it is set, those three are refused. seguranca_smtp is "ssl" (TLS
# from the first byte, port 465) or "starttls" (plain SMTP turned to TLS, port 587); certificado_smtp names the
# certificates the mail server's is verified against (default: the system's); endereco_web is the suite's web
# client, which the mails' links point to (it serves /login/ and /login/#/reset?token=...); nome_remetente is
# the sender's name the mails show. After falhas_login failed logins of one login from one address (or on one
# computer that logged in before, which shows its X-Cliente-Conhecido value) within janela_falhas seconds, its
# next logins are refused (429) until the oldest of those failures is older than that; the login's other new
# computers then wait a delay that grows from 1 s to 60 s between attempts.
# [contas]
# servidor_smtp = smtp.example.org
# porta_smtp = 587
# seguranca_smtp = starttls
# usuario_smtp = nao-responda@example.org
# senha_smtp =
# endereco_web = https://central.example.org
# nome_remetente = Vantrel Informática
# falhas_login = 5
# janela_falhas = 900
INI
  chmod 600 "$settings.tmp"
  printf '%s\n' "$demo_password" | "$server" --settings "$settings.tmp" --register-tenant demo \
    --cnpj 00000000000191 --name "Prefeitura de Demonstração" --database zuv_demo --database-user zuv_demo
  # Only a complete first run leaves the settings file, so an interrupted one starts over.
  mv "$settings.tmp" "$settings"
  umask 022
fi

case "${1:-}" in
  "") exec "$server" --settings "$settings" ;;
  --add-support-user | --add-administrator) exec "$server" --settings "$settings" "$@" ;;
  --add-tenant) ;;
  *)
    echo "Uso: $0 [--add-tenant <slug> --cnpj <cnpj> --name <razão social> |" >&2
    echo "       --add-support-user <usuário> --name <nome> --email <e-mail> |" >&2
    echo "       --add-administrator <usuário> --tenant <slug> [--name <nome> --email <e-mail>]]" >&2
    exit 2 ;;
esac

slug=${2:-}
shift 2 || true
cnpj= name=
while [ $# -gt 0 ]; do
  case "$1" in
    --cnpj) cnpj=${2:-}; shift 2 || { echo "Falta o valor de --cnpj" >&2; exit 2; } ;;
    --name) name=${2:-}; shift 2 || { echo "Falta o valor de --name" >&2; exit 2; } ;;
    *) echo "Opção desconhecida $1" >&2; exit 2 ;;
  esac
done
if ! [[ "$slug" =~ ^[a-z0-9-]{1,30}$ ]]; then
  echo "Empresa inválida \"$slug\": use de 1 a 30 de a-z, 0-9 e \"-\"." >&2
  exit 2
fi
[ -n "$cnpj" ] && [ -n "$name" ] || { echo "Informe --cnpj e --name da empresa." >&2; exit 2; }
# Checked here too, so that a refused tenant leaves no login role or database behind.
if ! cnpj_valido "$cnpj"; then
  echo "CNPJ inválido \"$cnpj\": informe os 14 caracteres do CNPJ (dígitos, ou letras e dígitos na forma" \
    "alfanumérica), com os dois dígitos verificadores corretos." >&2
  exit 2
fi
if grep -q "^\[empresa $slug\]" "$settings"; then
  echo "A empresa $slug já está em $settings." >&2
  exit 1
fi
role=zuv_${slug//-/_}
password=$(openssl rand -base64 64 | tr -dc 'A-Za-z0-9' | cut -c 1-32)
psql_admin TENANT_ROLE="$role" TENANT_PASSWORD="$password" <<'SQL'
\getenv tenant_role TENANT_ROLE
\getenv tenant_password TENANT_PASSWORD
SELECT format('CREATE ROLE %I', :'tenant_role') WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'tenant_role') \gexec
SELECT format('ALTER ROLE %I WITH LOGIN PASSWORD %L', :'tenant_role', :'tenant_password') \gexec
SELECT format('CREATE DATABASE %I OWNER %I ENCODING %L', :'tenant_role', :'tenant_role', 'UTF8')
 WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = :'tenant_role') \gexec
SQL
printf '%s\n' "$password" | "$server" --settings "$settings" --register-tenant "$slug" --cnpj "$cnpj" --name "$name" \
  --database "$role" --database-user "$role"
printf '\n[empresa %s]\nservidor = 127.0.0.1\nporta = %s\n' "$slug" "$pg_port" >>"$settings"
echo "A empresa $slug é servida a partir do próximo início do servidor." >&2
