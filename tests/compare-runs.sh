#!/usr/bin/env bash
# Compares the recorded runs of two builds (see VORN_TERRAIN_RECORD in tests/support/tool_run.h):
#   bash tests/compare-runs.sh POSIX_RECORD WINDOWS_RECORD
# For every test recorded on both sides, both must hold the same entries (names, kinds, link
# targets) and the same bytes, with one allowance: a geometry file of the Windows build, opened
# in text mode, ends every line with CR LF and is compared after turning each CR LF into LF.
# (Source files, the other text-mode files, are always empty.) Everything else, standard output
# and error included, must match byte for byte. A test recorded on one side only was skipped on
# the other; it is named, not compared.
set -euo pipefail
posix=$1
windows=$2

tests() { (cd "$1" && find . -mindepth 1 -maxdepth 1 -type d -printf '%P\n' | LC_ALL=C sort); }
entries() { (cd "$1" && find . -mindepth 1 -printf '%P %y %l\n' | LC_ALL=C sort); }
while IFS= read -r test; do
  echo "compare-runs: $test was skipped on one side; not compared"
done < <(LC_ALL=C comm -3 <(tests "$posix") <(tests "$windows") | sed 's/^\t//')

failures=0
fail() {
  local run=${1%/files/*}
  echo "compare-runs: $1 $2 (arguments: $(tr '\n' ' ' < "$posix/$run/arguments"))" >&2
  failures=$((failures + 1))
}
compared=0
while IFS= read -r test; do
  if ! diff <(entries "$posix/$test") <(entries "$windows/$test") >&2; then
    echo "compare-runs: the runs of $test left different files" >&2
    failures=$((failures + 1))
    continue
  fi
  compared=$((compared + $(find "$posix/$test" -mindepth 1 -maxdepth 1 -type d | wc -l)))
  while IFS= read -r -d '' name; do
    expected=$posix/$test/$name
    actual=$windows/$test/$name
    if [[ $name == */files/* ]] && head -c 11 "$expected" | cmp -s - <(printf '# Sorvakel\n'); then
      lines=$(wc -l < "$actual")
      crlf=$(grep -c $'\r$' "$actual" || true)
      if [ "$lines" != "$crlf" ] || [ "$(tail -c 1 "$actual" | od -An -tx1)" != " 0a" ]; then
        fail "$test/$name" "has a line that does not end with CR LF"
      elif ! sed 's/\r$//' "$actual" | cmp -s - "$expected"; then
        fail "$test/$name" "differs after CR LF is turned into LF"
      fi
    elif ! cmp -s "$expected" "$actual"; then
      fail "$test/$name" "differs"
    fi
  done < <(cd "$windows/$test" && find . -mindepth 1 -type f -printf '%P\0')
done < <(LC_ALL=C comm -12 <(tests "$posix") <(tests "$windows"))

if [ "$failures" -gt 0 ]; then
  echo "compare-runs: $failures differences" >&2
  exit 1
fi
echo "compare-runs: $compared runs compared, every output the same bytes (geometry after CR LF to LF)"
