#!/usr/bin/env bash
# The door history from molven's side to the viewer's: runs of molven --history on simulated
# days, then molven-view --history on the file they wrote, which must show each day's uses, a
# name that needs quoting as the board gives it, and a counter reset by hand.
#   history_roundtrip_test.sh MOLVEN MOLVEN_VIEW
set -euo pipefail
molven=$1
view=$2
. "$(dirname "$0")/../support/script_test.sh"

cd "$scratch"
printf 'Main Board\r\ndoors.avt\r\ndoors.txt\r\n2\r\n"Say hi, then go",c1.cnt\r\nThe "Den",c2.cnt\r\n' \
  > molven.cfg
printf '10\r\n' > c1.cnt
printf '5\r\n' > c2.cnt
day=86400
start=1798070400  # 2026-12-24 00:00 UTC
run_on() {  # run_on DAY: one nightly run at 03:00 UTC of day DAY after the start
  TZ=UTC MOLVEN_RUN_TIME=$((start + $1 * day + 3 * 3600)) "$molven" --history usage.csv \
    > /dev/null || fail "the run of day $1 ended with $?"
}
run_on 0
printf '1\r\n1\r\n1\r\n' >> c1.cnt  # three uses of door 1, one of door 2
printf '1\r\n' >> c2.cnt
run_on 1
printf '1\r\n' >> c1.cnt  # one use of door 1; door 2 reset by hand
printf '0\r\n' > c2.cnt
run_on 2

[ "$(head -c 40 usage.csv | head -n 1)" = $'run,doors,door,name,counter_file,count\r' ] ||
  fail "the history does not start with its header"
grep -q $'^2026-12-25T03:00:00+00:00,2,1,"Say hi, then go",c1.cnt,13\r$' usage.csv ||
  fail "the second run's record of door 1 is not as written: $(sed -n 4p usage.csv)"
grep -q $'^2026-12-25T03:00:00+00:00,2,2,"The ""Den""",c2.cnt,6\r$' usage.csv ||
  fail "the second run's record of door 2 is not as written: $(sed -n 5p usage.csv)"

shown=$("$view" --history usage.csv) || fail "molven-view --history ended with $?"
row() { printf '%s\n' "$shown" | grep -E "^$1 " | head -n 1 | tr -s ' '; }
[ "$(row 'Say hi, then go')" = 'Say hi, then go 0 3 1' ] ||
  fail "door 1's uses per day: '$(row 'Say hi, then go')'"
[ "$(row 'The "Den"')" = 'The "Den" 0 1 0' ] || fail "door 2's uses per day: '$(row 'The "Den"')'"
[ "$(row Total)" = 'Total 0 4 1' ] || fail "the total per day: '$(row Total)'"
printf '%s\n' "$shown" | grep -qx 'The "Den": counter reset on 2026-12-26' ||
  fail "the reset of door 2 is not said: $shown"
exit_with_failures
