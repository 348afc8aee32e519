#!/usr/bin/env bash
# Renders docs/avatar-bulletin.png: the AVATAR bulletin of a real run of molven on a scratch copy
# of examples/board, as a caller's 80-column screen shows it. molven-view turns the bulletin into
# ANSI colour (--color=always, as its output is a pipe), iconv takes its text back to code page
# 437, and ansilove draws that with the PC's screen font. Needs a build (make build) and
# Debian's ansilove.
#   docs/render-picture.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
if ! command -v ansilove >/dev/null; then
  echo "render-picture.sh needs ansilove: apt-get install ansilove" >&2
  exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r examples/board/. "$scratch"
(cd "$scratch" && "$build/molven" </dev/null >/dev/null)
"$build/view/molven-view" --color=always "$scratch/doors.avt" | iconv -f UTF-8 -t CP437 \
  >"$scratch/doors.ans"
ansilove -q -c 80 -o docs/avatar-bulletin.png "$scratch/doors.ans"
echo "wrote docs/avatar-bulletin.png"
