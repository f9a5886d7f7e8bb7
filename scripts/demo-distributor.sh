# shellcheck shell=bash
# The demo distributor: the server simulator with generated demo data on a free
# loopback port, for a database that names no distributor's server. Sourced by
# run.sh and screens.sh; needs bash.
#
# Its state lies in a folder of its own (beside the database):
#   demo-distributor.port     the port it was given the first time; later runs use it again
#   demo-distributor.account  LOGIN:PASSWORD:NAME of the demo account (readable by the user only)
#   demo-distributor.log      what the simulator printed during the last run
#
# demo_start DISTRIBUTOR STATE_DIR CLIENT_ID   starts it (port 0 the first time); sets DEMO_PORT
# demo_stop                                    ends the one demo_start started
# demo_create_database VITRANT DB LOCAL_USER   creates DB with the default account wired to
#                                              the running demo distributor; the local user's
#                                              password is the first line of standard input

DEMO_LOGIN=demo
DEMO_NAME="Zubní ordinace Demo"
DEMO_GOODS=2000
DEMO_PID=""
DEMO_PORT=""
DEMO_STATE=""

demo_start() {
  local exe="$1" state="$2" client_id="$3"
  DEMO_STATE="$state"
  mkdir -p "$state"
  local account="$state/demo-distributor.account" port_file="$state/demo-distributor.port"
  local log="$state/demo-distributor.log"
  if [ ! -f "$account" ]; then
    local password
    password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
    (umask 077; printf '%s:%s:%s\n' "$DEMO_LOGIN" "$password" "$DEMO_NAME" > "$account")
  fi
  local port=0
  if [ -f "$port_file" ]; then
    port="$(cat "$port_file")"
    case "$port" in ''|*[!0-9]*) echo "demo distributor: $port_file holds no port" >&2; return 1 ;; esac
  fi
  "$exe" --port "$port" --client-id "$client_id" --account-file "$account" \
    --demo-goods "$DEMO_GOODS" > "$log" 2>&1 &
  DEMO_PID=$!
  # The first line it prints is "listening ADDRESS:PORT".
  local line=""
  for _ in $(seq 1 300); do
    line="$(grep -m1 '^listening ' "$log" || true)"
    [ -n "$line" ] && break
    if ! kill -0 "$DEMO_PID" 2>/dev/null; then
      wait "$DEMO_PID" || true
      DEMO_PID=""
      echo "The demo distributor did not start on port $port:" >&2
      cat "$log" >&2
      return 1
    fi
    sleep 0.1
  done
  if [ -z "$line" ]; then
    demo_stop
    echo "The demo distributor did not report its port; see $log" >&2
    return 1
  fi
  DEMO_PORT="${line##*:}"
  echo "$DEMO_PORT" > "$port_file"
}

demo_stop() {
  if [ -n "$DEMO_PID" ]; then
    kill "$DEMO_PID" 2>/dev/null || true
    wait "$DEMO_PID" 2>/dev/null || true
    DEMO_PID=""
  fi
}

demo_password() {
  cut -d: -f2 "$DEMO_STATE/demo-distributor.account"
}

demo_create_database() {
  local exe="$1" db="$2" local_user="$3" local_password
  IFS= read -r local_password || true
  # printf is a shell builtin: neither password appears on a command line.
  printf '%s\n%s\n' "$local_password" "$(demo_password)" |
    "$exe" --create-database "$db" --local-user "$local_user" \
      --server 127.0.0.1 --port "$DEMO_PORT" --account-login "$DEMO_LOGIN"
}
