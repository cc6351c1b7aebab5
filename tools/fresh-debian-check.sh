#!/usr/bin/env bash
# A maintainer's check, not part of the test suite: tries the README's two quick-start commands
# as a newcomer would, on a fresh Debian 12 that has only what such a machine has for C++ (g++,
# CMake, GoogleTest, git and make). It makes that system with debootstrap in a folder, clones
# BRANCH of REPOSITORY (a path or a URL) into it, and runs there, as root, with no standard
# input, the first and then the second indented `bash` command of the README's "Quick start" (the
# other indented lines there show what the first one runs, or how to go on), printing
# how long each took, and checks that the first one wrote the files its last lines name. The
# status is that of the first command that failed.
#   bash tools/fresh-debian-check.sh REPOSITORY [BRANCH]
# Needs root, debootstrap and Debian's mirror (VORN_DEBIAN_MIRROR, default deb.debian.org).
# The system is made in a new folder under /var/tmp and removed afterwards; set
# VORN_KEEP_ROOT=1 to keep it. /proc, /dev and /sys are mounted inside it only within a mount
# namespace of its own (unshare -m), so the mounts end with it.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bash tools/fresh-debian-check.sh REPOSITORY [BRANCH]" >&2
  exit 2
fi
repository=$1
branch=${2:-}
mirror=${VORN_DEBIAN_MIRROR:-http://deb.debian.org/debian}
root=$(mktemp -d /var/tmp/fresh-debian.XXXXXX)
chmod 755 "$root"  # apt downloads as its own user, who must reach the lists below
say() { echo "fresh-debian-check: $*"; }

cleanup() {
  if [ "${VORN_KEEP_ROOT:-0}" = 1 ]; then
    say "the system stays in $root"
  elif grep -q " $root/" /proc/mounts; then
    # Never remove a folder with a mount below it: that would empty the mounted file system.
    say "something is still mounted below $root; not removing it"
  else
    rm -rf "$root"
  fi
  rm -f "$root.command.log"
}
trap cleanup EXIT

started=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$root.debootstrap.log" 2>&1 || {
  cat "$root.debootstrap.log"
  exit 1
}
rm -f "$root.debootstrap.log"
# A fresh install's sources: the release, its updates and the security updates.
cat > "$root/etc/apt/sources.list" << EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Certificate authorities that this machine's own network needs (a proxy that inspects TLS, say)
# go in too, as they would on any machine of that network; the system's store takes them in when
# ca-certificates is installed, and Node.js is pointed at that store.
if compgen -G "/usr/local/share/ca-certificates/*.crt" > /dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi
say "Debian 12 made with debootstrap in $((SECONDS - started)) s"

# The clone inside the system is made from a bare copy, so that a local repository works too.
git clone --quiet --bare ${branch:+--branch "$branch"} "$repository" "$root/root/repository.git"

# Runs SCRIPT with bash inside the system, as root, with a login's PATH and no standard input.
in_system() {
  unshare --mount --propagation private bash -c '
    set -e
    mount -t proc proc "$1/proc"
    mount --rbind /dev "$1/dev"
    mount --rbind /sys "$1/sys"
    exec env -i HOME=/root LANG=C.UTF-8 TERM=dumb NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      chroot "$1" /bin/bash -c "$2"' in_system "$root" "$1" < /dev/null
}

started=$SECONDS
in_system '
  set -e
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    g++ cmake libgtest-dev git make > /dev/null
  git clone --quiet /root/repository.git /root/vorn-terrain'
say "g++, cmake, libgtest-dev, git and make installed, repository cloned, in $((SECONDS - started)) s"

# The quick start's two commands: its indented lines that run a script with bash, in order.
commands=$(awk '/^## / { inside = ($0 == "## Quick start") } inside && /^    bash / { print substr($0, 5) }' \
  "$root/root/vorn-terrain/README.md")
[ "$(wc -l <<< "$commands")" -ge 2 ] || {
  say "the README's quick start has fewer than two commands"
  exit 1
}
number=0
while IFS= read -r command; do
  number=$((number + 1))
  say "command $number: $command"
  started=$SECONDS
  status=0
  in_system "cd /root/vorn-terrain && $command" | tee "$root.command.log" || status=$?
  echo  # the tool's last message ends without a newline
  say "command $number ended with status $status after $((SECONDS - started)) s"
  [ "$status" -eq 0 ] || exit "$status"
  if [ "$number" -eq 1 ]; then
    # The first command ends by naming the files it wrote; each must be there, and not empty.
    written=$(sed -n 's/^quick-start: wrote //p' "$root.command.log" |
      grep -oE 'examples/[A-Za-z0-9_]+\.[a-z]+' || true)
    [ -n "$written" ] || { say "command 1 names no file it wrote"; exit 1; }
    while IFS= read -r name; do
      [ -s "$root/root/vorn-terrain/$name" ] || { say "command 1 did not write $name"; exit 1; }
    done <<< "$written"
    say "command 1 wrote $(tr "\n" " " <<< "$written")"
  fi
  [ "$number" -lt 2 ] || break
done <<< "$commands"
say "both commands passed"
