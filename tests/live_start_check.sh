#!/usr/bin/env bash
# Checks that CONVERTER --watch starts the live preview: CONVERTER itself has no server and
# runs its live program for it, found from its own folder. With an input that is not there the
# preview still says where it serves; it is then stopped with SIGTERM and must end with 0.
#   bash tests/live_start_check.sh CONVERTER
set -uo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$1" --watch --port=0 "$dir/none.ico" > "$dir/out" 2> "$dir/err" &
pid=$!
for _ in $(seq 200); do  # up to 20 s, for a loaded machine
  grep -q '^Live preview at http://127\.0\.0\.1:[0-9]*/' "$dir/out" && break
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
started=$(grep -c '^Live preview at http://127\.0\.0\.1:[0-9]*/' "$dir/out")
kill -TERM "$pid" 2> /dev/null
wait "$pid"
status=$?
if [ "$started" != 1 ] || [ "$status" != 0 ]; then
  echo "live_start_check: $1 --watch printed '$(cat "$dir/out")', said '$(cat "$dir/err")'" \
       "and ended with status $status" >&2
  exit 1
fi
