#!/usr/bin/env bash
# Installs what is needed, builds, creates the local database on the embedded
# default when there is none, and starts the program.
#
# Without a distributor's server named, a demo distributor (the server simulator
# with demo data, on a free port of 127.0.0.1) runs while the program runs: the
# new database's default account is wired to it, and later runs start it again
# on the same port. Naming a server skips it.
#
#   VITRANT_LOCAL_USER   login of the first local user of a new database (default: admin)
#   VITRANT_SERVER       the distributor's server of a new database's default account
#   VITRANT_PORT         its port
#   The password of the local user is asked for (or read from standard input).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
source scripts/demo-distributor.sh

exe=build/src/vitrant
distributor=build/tools/distributor/vitrant-distributor
ini=build/src/vitrant.ini
# The embedded default: the database file is opened in-process.
if [ ! -f "$ini" ]; then
  printf '[SETUP]\nLocalFB=1\n' > "$ini"
fi

setting() { sed -n "s/^$1=//p" "$ini" | tail -n1; }
server_named() { [ -n "${VITRANT_SERVER:-}" ] || [ -n "$(setting RemoteServer)" ]; }
client_id="$(setting ClientId)"
client_id="${client_id:-VITRANT-DESK-09}"

data_dir="${APPDATA:-${XDG_DATA_HOME:-$HOME/.local/share}}/VITRANTDUO"
db_file="$data_dir/db/OFF.fbd"
demo_state="$data_dir/db"
local_user="${VITRANT_LOCAL_USER:-admin}"

trap demo_stop EXIT
trap 'exit 130' INT TERM

if [ ! -f "$db_file" ]; then
  echo "Creating the local database $db_file"
  if [ -t 0 ]; then
    read -rsp "Password of the local user $local_user: " password
    echo >&2
  else
    IFS= read -r password || true
  fi
  if server_named; then
    server_args=()
    if [ -n "${VITRANT_SERVER:-}" ]; then
      server_args=(--server "$VITRANT_SERVER")
      [ -n "${VITRANT_PORT:-}" ] && server_args+=(--port "$VITRANT_PORT")
    fi
    printf '%s\n' "$password" |
      "$exe" --create-database "$db_file" --local-user "$local_user" "${server_args[@]}"
  else
    demo_start "$distributor" "$demo_state" "$client_id"
    if ! printf '%s\n' "$password" | demo_create_database "$exe" "$db_file" "$local_user"; then
      rm -f "$demo_state/demo-distributor.port"
      exit 1
    fi
    cat <<EOF

A demo distributor runs on 127.0.0.1:$DEMO_PORT while the program runs; the
default account logs in to it as "$DEMO_LOGIN" (its password is stored in the
database). Log in to the program as "$local_user" with the password just given.
The demo distributor's state and log are in $demo_state/demo-distributor.*

EOF
  fi
elif ! server_named && [ -f "$demo_state/demo-distributor.port" ]; then
  demo_start "$distributor" "$demo_state" "$client_id" ||
    echo "The program starts without its demo distributor." >&2
fi
unset password

status=0
"$exe" "$@" || status=$?
exit "$status"
