#!/usr/bin/env bash
# Installs what is needed, builds, creates the local database on the embedded
# default when there is none, and starts the program.
#
#   VITRANT_LOCAL_USER   login of the first local user of a new database (default: admin)
#   The password of that user is asked for (or read from standard input).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh

exe=build/src/vitrant
ini=build/src/vitrant.ini
# The embedded default: the database file is opened in-process, no server.
if [ ! -f "$ini" ]; then
  printf '[SETUP]\nLocalFB=1\n' > "$ini"
fi

data_dir="${APPDATA:-${XDG_DATA_HOME:-$HOME/.local/share}}/VITRANTDUO"
db_file="$data_dir/db/OFF.fbd"
if [ ! -f "$db_file" ]; then
  echo "Creating the local database $db_file"
  "$exe" --create-database "$db_file" --local-user "${VITRANT_LOCAL_USER:-admin}"
fi

exec "$exe" "$@"
