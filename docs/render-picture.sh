#!/usr/bin/env bash
# Renders docs/avatar-bulletin.png: the AVATAR bulletin of a real run of molven on a scratch copy
# of examples/board, as a caller's 80-column screen shows it. molven-view turns the bulletin into
# ANSI colour (--color=always, as its output is a pipe), iconv takes its text back to code page
# 437, and ansilove draws that with the PC's screen font.
#
# Then docs/door-usage-chart.png: the chart molven-view puts under that bulletin's web page, of a
# door history of two weeks of nightly runs of the example board's doors (counts made up here, a
# busier weekend and one counter reset by hand), drawn by headless chromium.
# Needs a build (make build), Debian's ansilove and chromium.
#   docs/render-picture.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
for tool in ansilove chromium; do
  if ! command -v "$tool" >/dev/null; then
    echo "render-picture.sh needs $tool: apt-get install $tool" >&2
    exit 1
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r examples/board/. "$scratch"
(cd "$scratch" && "$build/molven" </dev/null >/dev/null)
"$build/view/molven-view" --color=always "$scratch/doors.avt" | iconv -f UTF-8 -t CP437 \
  >"$scratch/doors.ans"
ansilove -q -c 80 -o docs/avatar-bulletin.png "$scratch/doors.ans"
echo "wrote docs/avatar-bulletin.png"

# The history: a block for each night from 2026-12-11, a record for each door of molven.cfg (its
# fifth line on), the count as molven would write it; the chart shows the last 14 nights. Door 3's
# counter is reset by hand on 2026-12-21.
tr -d '\r' <examples/board/molven.cfg | tail -n +5 | awk -F, '
  BEGIN { printf "run,doors,door,name,counter_file,count\r\n" }
  { name[NR] = $1; file[NR] = $2; doors = NR }
  END {
    for (night = 0; night < 15; night++) {
      weekday = (night + 6) % 7   # 2026-12-11 is a Friday; 0 and 1 are Saturday and Sunday
      for (door = 1; door <= doors; door++) {
        uses = (door * 7 + night * 5) % 9 + (weekday < 2 ? 12 - door : 2)
        count[door] = (night == 10 && door == 3) ? uses : count[door] + uses
        printf "2026-12-%02dT03:00:00+01:00,%d,%d,%s,%s,%d\r\n", 11 + night, doors, door,
               name[door], file[door], count[door]
      }
    }
  }' >"$scratch/history.csv"
"$build/view/molven-view" --html --history "$scratch/history.csv" "$scratch/doors.avt" \
  >"$scratch/doors.html"
# The chart alone, at its own size, on a page of its own.
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"></head>'
  echo '<body style="margin: 0; background: #000">'
  sed -n '/^<svg class="chart"/,/^<\/svg>/p' "$scratch/doors.html" | sed '1s/margin-top: 16px; //'
  echo '</body></html>'
} >"$scratch/chart.html"
height=$(sed -n 's/^<svg class="chart"[^>]* height="\([0-9]*\)".*/\1/p' "$scratch/chart.html")
sandbox=()
if [ "$(id -u)" = 0 ]; then sandbox=(--no-sandbox); fi
HOME="$scratch" chromium --headless "${sandbox[@]}" --disable-gpu --no-first-run \
  --user-data-dir="$scratch/profile" --window-size="720,$height" --force-device-scale-factor=1 \
  --hide-scrollbars --screenshot="$PWD/docs/door-usage-chart.png" "file://$scratch/chart.html" \
  >/dev/null 2>&1
echo "wrote docs/door-usage-chart.png"
