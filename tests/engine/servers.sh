#!/usr/bin/env bash
# Starts a PostgreSQL and a MariaDB server for the engine's server tests, each bound to
# 127.0.0.1 on a free port, with its data in a temporary folder (no init system needed), and
# loads the demo database and the engine tests' database into each. Writes an ODBCINI with one
# DSN per server and database, and prints the variables the tests read, for eval:
#   eval "$(tests/engine/servers.sh start)"     start, load, print exports
#   tests/engine/servers.sh stop "$ORVANTA_DB_DIR"
# DSNs: OrvPgTest OrvPgDemo OrvPgCTest OrvMyTest OrvMyDemo (user orvanta, password orvanta);
# PostgreSQL trusts orvanta, but asks the role orvpw for its password (scram-sha-256, over TCP
# and the socket), so that a wrong password can be tried on both servers: ORVANTA_PW_USER and
# ORVANTA_PW_PASSWORD name it (MariaDB's orvanta always needs its password).
# ORVANTA_SERVER_DSNS also names the test databases by URI, which need no ODBC.
# PostgreSQL gets the tables in lower case (an ordinary server schema), MariaDB in upper case
# as the SQLite files have them, so name resolution is tried both ways. The databases keep the
# collations users usually have: English order on PostgreSQL (en_US.UTF-8), letter case,
# accents and trailing blanks ignored on MariaDB (utf8mb4_general_ci); reports must not
# depend on them. OrvPgCTest holds the test data once more in a database created with the C
# locale, as servers often are, where the database's own letter case knows ASCII letters only.
# As root the servers run as the postgres and mysql users; otherwise as the caller.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
odbcdir=/usr/lib/x86_64-linux-gnu/odbc
[ -d "$odbcdir" ] || odbcdir=$(dirname "$(find /usr/lib -name psqlodbcw.so -print -quit 2>/dev/null)")

need() {
  local missing=()
  [ -x "$pgbin/pg_ctl" ] || missing+=(postgresql)
  command -v mariadbd >/dev/null 2>&1 || [ -x /usr/sbin/mariadbd ] || missing+=(mariadb-server)
  [ -f "$odbcdir/psqlodbcw.so" ] || missing+=(odbc-postgresql)
  [ -f "$odbcdir/libmaodbc.so" ] || missing+=(odbc-mariadb)
  command -v sqlite3 >/dev/null 2>&1 || missing+=(sqlite3)
  [ -f /usr/share/i18n/locales/en_US ] || missing+=(locales)
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "servers.sh: missing packages: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# Runs a command as the server's user: that user when root, else the caller.
as_user() {
  local user=$1
  shift
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$user" -- "$@"; else "$@"; fi
}

# SQL for the server from a SQLite file: the same tables, columns, declared types and rows.
dump_for() {
  python3 - "$1" "$2" <<'EOF'
import sqlite3, sys
path, server = sys.argv[1], sys.argv[2]
db = sqlite3.connect(path)
pg = server == "pg"
def name(n):
    return n.lower() if pg else "`" + n + "`"
def coltype(t):
    u = (t or "").upper()
    if "INT" in u: return "BIGINT"
    if "BOOL" in u: return "BOOLEAN"
    if "CHAR" in u: return u
    if "TEXT" in u or "CLOB" in u or u == "": return "TEXT"
    if "DATETIME" in u or "TIMESTAMP" in u: return "TIMESTAMP" if pg else "DATETIME"
    if "DATE" in u: return "DATE"
    if "NUMERIC" in u or "DECIMAL" in u: return u
    if "BLOB" in u: return "BYTEA" if pg else "LONGBLOB"
    return "DOUBLE PRECISION" if pg else "DOUBLE"
def literal(v, t):
    if v is None: return "NULL"
    if isinstance(v, bytes): return ("'\\x" + v.hex() + "'") if pg else ("X'" + v.hex() + "'")
    if isinstance(v, (int, float)):
        if t == "BOOLEAN": return "TRUE" if v else "FALSE"
        return repr(v)
    s = str(v).replace("'", "''")
    if not pg: s = s.replace("\\", "\\\\")
    return "'" + s + "'"
out = ["SET NAMES utf8mb4;"] if not pg else ["SET client_encoding = 'UTF8';"]
tables = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")]
for t in tables:
    info = db.execute("PRAGMA table_info(%s)" % t).fetchall()
    cols = [(r[1], coltype(r[2])) for r in info]
    # Keys stay keys (NOT NULL where a text key would need a length on MariaDB).
    keys = {r[1]: (" PRIMARY KEY" if coltype(r[2]) == "BIGINT" else " NOT NULL")
            for r in info if r[5] == 1 and sum(1 for x in info if x[5]) == 1}
    out.append("CREATE TABLE %s (%s)%s;" % (name(t), ", ".join(name(c) + " " + ty + keys.get(c, "") for c, ty in cols),
               "" if pg else " DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci"))
    rows = db.execute("SELECT * FROM %s" % t).fetchall()
    for i in range(0, len(rows), 1000):
        chunk = rows[i:i + 1000]
        out.append("INSERT INTO %s VALUES %s;" % (name(t), ",\n".join(
            "(" + ", ".join(literal(v, cols[k][1]) for k, v in enumerate(r)) + ")" for r in chunk)))
print("\n".join(out))
EOF
}

start() {
  need
  local dir pgport myport
  dir=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-db.XXXXXX")
  chmod 755 "$dir"
  pgport=$(free_port)
  myport=$(free_port)
  for db in test demo; do
    local src=$here/tests/data/engine/test.sql
    [ "$db" = demo ] && src=$here/examples/demo.sql
    sqlite3 "$dir/$db.sqlite" <"$src"
    dump_for "$dir/$db.sqlite" pg >"$dir/$db.pg.sql"
    dump_for "$dir/$db.sqlite" my >"$dir/$db.my.sql"
  done

  # PostgreSQL. The databases sort as most do: in English order (en_US.UTF-8, generated when
  # missing and we are root), else in code point order.
  local pglocale=C.UTF-8
  if locale -a 2>/dev/null | grep -qix 'en_US\.utf-\?8' ||
    { [ "$(id -u)" -eq 0 ] && localedef -i en_US -f UTF-8 en_US.UTF-8 2>/dev/null; }; then
    pglocale=en_US.UTF-8
  fi
  mkdir -p "$dir/pg" "$dir/pgsock"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/pg" "$dir/pgsock"
  as_user postgres "$pgbin/initdb" -D "$dir/pg" -U orvanta -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
  as_user postgres "$pgbin/pg_ctl" -D "$dir/pg" -l "$dir/pg/server.log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $pgport -k $dir/pgsock -c fsync=off" start >/dev/null
  for db in test demo; do
    as_user postgres "$pgbin/createdb" -h 127.0.0.1 -p "$pgport" -U orvanta -T template0 \
      --locale="$pglocale" "orv$db"
    as_user postgres "$pgbin/psql" -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$pgport" -U orvanta \
      -d "orv$db" -f - <"$dir/$db.pg.sql" >/dev/null
  done
  # orvpw: a role that reads orvtest and must give its password. pg_hba.conf takes the first
  # line that fits, so its lines go first.
  as_user postgres "$pgbin/psql" -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$pgport" -U orvanta \
    -d orvtest -c "SET password_encryption = 'scram-sha-256';
      CREATE ROLE orvpw LOGIN PASSWORD 'orvpw-Secret1'; GRANT pg_read_all_data TO orvpw;" >/dev/null
  { printf 'local all orvpw scram-sha-256\nhost all orvpw 127.0.0.1/32 scram-sha-256\n'
    cat "$dir/pg/pg_hba.conf"; } >"$dir/pg/pg_hba.new"
  cat "$dir/pg/pg_hba.new" >"$dir/pg/pg_hba.conf"
  rm -f "$dir/pg/pg_hba.new"
  as_user postgres "$pgbin/pg_ctl" -D "$dir/pg" reload >/dev/null
  as_user postgres "$pgbin/createdb" -h 127.0.0.1 -p "$pgport" -U orvanta -T template0 -E UTF8 \
    --locale=C orvctest
  as_user postgres "$pgbin/psql" -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$pgport" -U orvanta \
    -d orvctest -f - <"$dir/test.pg.sql" >/dev/null

  # MariaDB
  mkdir -p "$dir/my"
  local myuser
  myuser=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    myuser=mysql
    chown mysql: "$dir/my"
  fi
  mariadb-install-db --no-defaults --user="$myuser" --datadir="$dir/my/data" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/my/install.log" 2>&1
  [ "$(id -u)" -eq 0 ] && chown -R mysql: "$dir/my"
  setsid /usr/sbin/mariadbd --no-defaults --user="$myuser" --datadir="$dir/my/data" \
    --bind-address=127.0.0.1 --port="$myport" --socket="$dir/my/sock" \
    --pid-file="$dir/my/mariadbd.pid" --log-error="$dir/my/server.log" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --skip-log-bin --innodb-flush-log-at-trx-commit=0 </dev/null >/dev/null 2>&1 &
  for _ in $(seq 1 100); do
    mariadb --no-defaults -S "$dir/my/sock" -uroot -e 'SELECT 1' >/dev/null 2>&1 && break
    sleep 0.2
  done
  mariadb --no-defaults -S "$dir/my/sock" -uroot -e "
    CREATE USER 'orvanta'@'127.0.0.1' IDENTIFIED BY 'orvanta';
    CREATE USER 'orvanta'@'localhost' IDENTIFIED BY 'orvanta';
    CREATE DATABASE orvtest CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
    CREATE DATABASE orvdemo CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
    GRANT ALL ON orvtest.* TO 'orvanta'@'127.0.0.1';
    GRANT ALL ON orvdemo.* TO 'orvanta'@'127.0.0.1';
    GRANT ALL ON orvtest.* TO 'orvanta'@'localhost';
    GRANT ALL ON orvdemo.* TO 'orvanta'@'localhost';"
  for db in test demo; do
    mariadb --no-defaults -S "$dir/my/sock" -uroot "orv$db" <"$dir/$db.my.sql"
  done

  # The DSNs name their drivers by file: no odbcinst.ini entry is needed. UseDeclareFetch
  # makes the PostgreSQL driver fetch 10,000 rows at a time through a cursor; without it the
  # driver holds a whole result in memory (450 MB for a million rows of six columns).
  cat >"$dir/odbc.ini" <<EOF
[OrvPgTest]
Driver=$odbcdir/psqlodbcw.so
Servername=127.0.0.1
Port=$pgport
Database=orvtest
UseDeclareFetch=1
Fetch=10000

[OrvPgDemo]
Driver=$odbcdir/psqlodbcw.so
Servername=127.0.0.1
Port=$pgport
Database=orvdemo
UseDeclareFetch=1
Fetch=10000

[OrvPgCTest]
Driver=$odbcdir/psqlodbcw.so
Servername=127.0.0.1
Port=$pgport
Database=orvctest
UseDeclareFetch=1
Fetch=10000

[OrvMyTest]
Driver=$odbcdir/libmaodbc.so
Server=127.0.0.1
Port=$myport
Database=orvtest
CharacterSet=utf8mb4

[OrvMyDemo]
Driver=$odbcdir/libmaodbc.so
Server=127.0.0.1
Port=$myport
Database=orvdemo
CharacterSet=utf8mb4
EOF
  : >"$dir/odbcinst.ini"
  cat <<EOF
export ORVANTA_DB_DIR=$dir
export ORVANTA_ODBCINI=$dir/odbc.ini
export ORVANTA_PG_PORT=$pgport
export ORVANTA_MY_PORT=$myport
export ORVANTA_SERVER_DSNS="OrvPgTest OrvPgCTest OrvMyTest postgresql://127.0.0.1:$pgport/orvtest postgresql://127.0.0.1:$pgport/orvctest mariadb://127.0.0.1:$myport/orvtest"
export ORVANTA_SERVER_USER=orvanta
export ORVANTA_SERVER_PASSWORD=orvanta
export ORVANTA_PW_USER=orvpw
export ORVANTA_PW_PASSWORD=orvpw-Secret1
EOF
}

stop() {
  local dir=${1:?the folder that start printed as ORVANTA_DB_DIR}
  [ -f "$dir/pg/postmaster.pid" ] && as_user postgres "$pgbin/pg_ctl" -D "$dir/pg" -m fast -w stop >/dev/null || true
  if [ -f "$dir/my/mariadbd.pid" ]; then
    local pid
    pid=$(cat "$dir/my/mariadbd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  *) echo "usage: $0 start | stop DIR" >&2; exit 2 ;;
esac
