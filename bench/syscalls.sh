#!/usr/bin/env bash
# The system calls of one normal run of molven on a scratch copy of examples/board: the total
# (strace -f -c), the walks from "/" (calls that name an absolute path, and opens of "/" itself,
# from which a safe resolution starts; the C library's own, of /etc/localtime and
# /proc/self/exe, among them), the lookups of molven.cfg and of each counter file (calls
# of the file class that name it), and the reads of the current directory (getcwd).
#
#   bench/syscalls.sh [MOLVEN_BINARY]        default: build/molven
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
molven=$(realpath "${1:-$here/../build/molven}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs molven under strace with the options given, on a fresh copy of the board.
traced() {
  rm -rf "$scratch/board"
  cp -r "$here/../examples/board" "$scratch/board"
  (cd "$scratch/board" && strace -f "$@" "$molven" >/dev/null)
}

traced -c -o "$scratch/summary"
traced -e trace=%file -o "$scratch/files"
files=$(grep -vE 'execve\(|getcwd\(' "$scratch/files")
printf 'system calls          %s\n' "$(awk '$NF == "total" {print $4}' "$scratch/summary")"
printf 'walks from /          %s\n' "$(grep -cE '\((AT_FDCWD, )?"/' <<<"$files" || true)"
printf '  of them, safe walks  %s\n' "$(grep -c 'openat(AT_FDCWD, "/",' <<<"$files" || true)"
printf 'getcwd                %s\n' "$(awk '$NF == "getcwd" {print $4}' "$scratch/summary")"
printf 'lookups of molven.cfg %s\n' "$(grep -cE '[/"]molven\.cfg"' <<<"$files" || true)"
for counter in "$here"/../examples/board/counters/*; do
  name=$(basename "$counter")
  printf 'lookups of %-11s %s\n' "$name" "$(grep -cE "[/\"]${name//./\\.}\"" <<<"$files" || true)"
done
