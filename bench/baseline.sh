#!/bin/sh
# COMPARISON BASELINE for bench/run.sh -- not part of molven, and not run by it in normal use.
#
# What a sysop would otherwise script with sh and mawk. Run in a board directory, it reads
# molven.cfg (board name, AVATAR bulletin path, plain bulletin path, door count, then one door
# per line as "name,path"), sums each door's counter file, rewrites the file durably as that sum
# alone (a new file, synced, renamed over the old one), and writes a plain listing of the doors,
# their counts and the total to the plain bulletin path, durably too.
set -eu

plain=$(mawk 'NR == 3 { sub(/\r$/, ""); print; exit }' molven.cfg)
mawk 'NR > 4 { sub(/\r$/, ""); print }' molven.cfg | {
  total=0
  while IFS=, read -r name path; do
    sum=$(mawk '{ s += $1 } END { print s + 0 }' "$path")
    printf '%s\r\n' "$sum" > "$path.new"
    sync "$path.new"
    mv "$path.new" "$path"
    printf '%-27s %s\r\n' "$name" "$sum"
    total=$((total + sum))
  done
  printf 'Doors have been used a total of %s times!\r\n' "$total"
} > "$plain.new"
sync "$plain.new"
mv "$plain.new" "$plain"
sync .
