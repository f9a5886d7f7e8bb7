#!/usr/bin/env bash
# Installs and starts the Firebird 3 server that holds a practice's database for
# several workstations (Debian 12, as root or through sudo). Safe to run again:
# it installs only what is missing and restarts the server with the settings.
#
#   scripts/firebird-server.sh [--bind ADDRESS] [--port PORT] [--workstation-user NAME]
#
# Passwords never go on the command line (every user of the machine can read
# it): the first line of standard input is the new password of the server's
# administrator SYSDBA, the second one that of the workstations' database user
# (with --workstation-user). On a terminal they are asked for without echo. An
# empty SYSDBA password keeps the one the server has.
#
#   --bind ADDRESS   the address the server listens on (default: every address
#                    of the machine, so that the workstations reach it)
#   --port PORT      its TCP port (default 3050)
#   --workstation-user NAME
#                    a database user of the workstations (not the administrator);
#                    the practice's database is created by this user, who then
#                    owns it
set -euo pipefail

BIND=""
PORT=3050
WS_USER=""
while [ $# -gt 0 ]; do
  case "$1" in
    --bind) BIND="${2:?--bind needs an address}"; shift 2 ;;
    --port) PORT="${2:?--port needs a number}"; shift 2 ;;
    --workstation-user) WS_USER="${2:?--workstation-user needs a name}"; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "Unknown option $1 (see --help)." >&2; exit 2 ;;
  esac
done
case "$PORT" in ''|*[!0-9]*) echo "--port needs a number." >&2; exit 2 ;; esac
if [ -n "$WS_USER" ] && ! [[ "$WS_USER" =~ ^[A-Za-z][A-Za-z0-9_]{0,30}$ ]]; then
  echo "--workstation-user: letters, digits and _ only, starting with a letter." >&2
  exit 2
fi
if [ -n "$BIND" ] && ! [[ "$BIND" =~ ^[A-Za-z0-9.:-]+$ ]]; then
  echo "--bind: an address or a host name." >&2
  exit 2
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

read_secret() { # prompt -> the line read (no echo on a terminal)
  local line=""
  if [ -t 0 ]; then read -rsp "$1" line; echo >&2; else read -r line || true; fi
  printf '%s' "$line"
}
SYSDBA_PASSWORD="$(read_secret 'New password of SYSDBA (empty: keep it): ')"
WS_PASSWORD=""
if [ -n "$WS_USER" ]; then
  WS_PASSWORD="$(read_secret "Password of the database user $WS_USER: ")"
  if [ -z "$WS_PASSWORD" ]; then
    echo "The workstations' database user needs a password." >&2
    exit 2
  fi
fi

# 1. The packages, without questions (the server's own installation sets a
#    random SYSDBA password, kept in /etc/firebird/3.0/SYSDBA.password).
PACKAGES=(firebird3.0-server firebird3.0-utils)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

CONF=/etc/firebird/3.0/firebird.conf
SECDB=/var/lib/firebird/3.0/system/security3.fdb

running_under_systemd() { [ -d /run/systemd/system ]; }
stop_server() {
  if running_under_systemd; then $SUDO systemctl stop firebird3.0 || true
  else $SUDO /etc/init.d/firebird3.0 stop || true; fi
}
start_server() {
  if running_under_systemd; then $SUDO systemctl enable --now firebird3.0
  else $SUDO /etc/init.d/firebird3.0 start; fi
}

# 2. Where it listens: one setting line each, replaced on every run.
set_conf() { # name value
  if $SUDO grep -q "^[[:space:]]*$1[[:space:]]*=" "$CONF"; then
    $SUDO sed -i "s|^[[:space:]]*$1[[:space:]]*=.*|$1 = $2|" "$CONF"
  else
    echo "$1 = $2" | $SUDO tee -a "$CONF" >/dev/null
  fi
}
stop_server
set_conf RemoteBindAddress "$BIND"
set_conf RemoteServicePort "$PORT"

# The engine's lock folder: the server runs as user firebird. A folder made by
# a program run in-process as another user is given the firebird group.
if [ -d /tmp/firebird ]; then
  $SUDO chgrp -R firebird /tmp/firebird
  $SUDO chmod -R g+rwX /tmp/firebird
else
  $SUDO install -d -o firebird -g firebird -m 0770 /tmp/firebird
fi

# 3. The users, written into the security database while the server is down;
#    the passwords go to isql on its standard input, quotes doubled.
sql_text() { printf '%s' "$1" | sed "s/'/''/g"; }
users_sql=""
if [ -n "$SYSDBA_PASSWORD" ]; then
  users_sql+="create or alter user SYSDBA password '$(sql_text "$SYSDBA_PASSWORD")' using plugin Srp;"$'\n'
fi
if [ -n "$WS_USER" ]; then
  users_sql+="create or alter user $WS_USER password '$(sql_text "$WS_PASSWORD")' using plugin Srp;"$'\n'
  # It may create the practice's database (and so owns it), nothing else.
  users_sql+="grant create database to user $WS_USER;"$'\n'
fi
if [ -n "$users_sql" ]; then
  printf '%scommit;\n' "$users_sql" | $SUDO isql-fb -q -b -user SYSDBA "$SECDB" >/dev/null
  # Files the engine touched as root belong to the server again.
  $SUDO chown firebird:firebird "$SECDB"
  if [ -n "$SYSDBA_PASSWORD" ]; then
    # Debian's maintenance scripts read the administrator's password here.
    $SUDO sh -c 'umask 077; f=/etc/firebird/3.0/SYSDBA.password;
      if grep -q "^ISC_PASSWORD=" "$f" 2>/dev/null; then
        sed -i "/^ISC_PASSWORD=/d" "$f"; fi; cat >> "$f"' \
      <<< "ISC_PASSWORD=\"$(printf '%s' "$SYSDBA_PASSWORD" | sed 's/["\\$`]/\\&/g')\""
  fi
fi

# 4. Start, and wait until it answers.
start_server
check_host="${BIND:-127.0.0.1}"
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/$check_host/$PORT") 2>/dev/null; then
    echo "Firebird 3 server listens on ${BIND:-every address}, port $PORT."
    echo "Workstations' vitrant.ini, section [SETUP]:"
    echo "  FBDBPath=$(hostname)/$PORT:/var/lib/firebird/3.0/data/ordinace.fdb"
    echo "  FBUser=${WS_USER:-SYSDBA}"
    echo "  FBPassword=<output of: vitrant --encrypt-password>"
    exit 0
  fi
  sleep 0.1
done
echo "The Firebird server did not answer on $check_host:$PORT; see /var/log/firebird/firebird3.0.log." >&2
exit 1
