#!/usr/bin/env bash
# orvanta-run as a whole process: a CSV export of 10,000 rows beside `sqlite3 -csv` on the
# same table in the same run, --show of a small set, and the time and peak memory of --show
# on a set of 32,767 items, and how soon a pipe, a device or an oversized file is refused.
# Needs hyperfine and sqlite3; prints figures, never fails.
#   bench_runner.sh BIN_DIR [OTHER_BIN_DIR]   (a second build, e.g. before a change)
set -uo pipefail
bins=("$@")
[ ${#bins[@]} -ge 1 ] || { echo "usage: $0 BIN_DIR [OTHER_BIN_DIR]" >&2; exit 0; }
command -v hyperfine >/dev/null && command -v sqlite3 >/dev/null ||
  { echo "bench_runner: needs hyperfine and sqlite3" >&2; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp XDG_CONFIG_HOME=$tmp/.config
cd "$tmp"

sqlite3 rows.sqlite "create table ROWS(ID integer primary key, NAME text, CITY text, AMT real);
  with recursive c(x) as (select 1 union all select x + 1 from c where x < 10000)
  insert into ROWS select x, 'Name ' || x, 'City ' || (x % 97), x * 1.25 from c;"
cat >rows.toml <<'TOML'
[[report]]
name = "Rows"
datasource = "rows.sqlite"
master = "ROWS"
  [[report.column]]
  field = "ID"
  [[report.column]]
  field = "NAME"
  [[report.column]]
  field = "CITY"
  [[report.column]]
  field = "AMT"
TOML
item() { # number destination output
  printf -- '- - - - %s - - - -\r\nRI_REPORT::Rows\r\nRI_LIBRARY::%s/rows.toml\r\nDescription::Rows\r\nRI_OUTFILE::%s\r\nRI_PRINTER::%s\r\nRI_BEGPAGE::0\r\nRI_ENDPAGE::0\r\nRI_QUERY::S\r\nRI_DISPERR::False\r\nRI_STATUS::False\r\n' \
    "$1" "$tmp" "$3" "$2"
}
set_head() { printf 'FileVersion::Version 1.1 SQL\r\nTimerDate::\r\nTimerTime::\r\nInstructions::\r\nDisplayInstructions::N\r\n'; }
{ set_head; item 1 C "$tmp/rows.csv"; printf 'SetEnd'; } >csv.ovs
{ set_head; for i in $(seq 1 9); do item "$i" T "$tmp/out$i.txt"; done; printf 'SetEnd'; } >small.ovs
{ set_head; for i in $(seq 1 32767); do item "$i" C "$tmp/out$i.csv"; done; printf 'SetEnd'; } >big.ovs

commands=()
for b in "${bins[@]}"; do commands+=("$b/orvanta-run csv.ovs"); done
commands+=("sqlite3 -csv -header rows.sqlite 'select ID, NAME, CITY, AMT from ROWS'")
echo "== CSV export of 10,000 rows"
hyperfine -N -w 3 -r 30 "${commands[@]}"
commands=()
for b in "${bins[@]}"; do commands+=("$b/orvanta-run --show small.ovs"); done
echo "== --show of a 9-item set"
hyperfine -N -w 3 -r 30 "${commands[@]}"
echo "== --show of a 32,767-item set"
for b in "${bins[@]}"; do
  /usr/bin/time -f "$b/orvanta-run: %e s, peak %M KB" "$b/orvanta-run" --show big.ovs >/dev/null
done
echo "== what is not a set: a FIFO, /dev/zero, sparse files of 300 MB and 1 GB"
mkfifo pipe.ovs
truncate -s 300M s300.ovs
truncate -s 1G s1g.ovs
for b in "${bins[@]}"; do
  for set in pipe.ovs /dev/zero s300.ovs s1g.ovs; do
    for command in --show --check run; do
      args=("$command" "$set")
      [ "$command" = run ] && args=("$set")
      /usr/bin/time -f "$b/orvanta-run $command $set: %e s, peak %M KB" \
        timeout 60 "$b/orvanta-run" "${args[@]}" >/dev/null 2>"$tmp/err.txt"
      tail -1 "$tmp/err.txt"
    done
  done
done
