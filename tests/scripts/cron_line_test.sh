#!/usr/bin/env bash
# The README's crontab line as cron runs it (/bin/sh, an environment of PATH=/usr/bin:/bin alone),
# with the molven under test and a scratch board in place of /usr/bin/molven and /srv/bbs: after
# a failed run it prints the exit status, the trace and report, and the check's cause and fix;
# after a good run it prints nothing.
#   cron_line_test.sh SOURCE_DIR MOLVEN
set -euo pipefail
source_dir=$1 molven=$2
source "$(dirname "$0")/../support/script_test.sh"

entry=$(grep -m1 '^    15 4 \* \* \*  /usr/bin/molven' "$source_dir/README.md") ||
  { echo "FAIL: no crontab line in README.md" >&2; exit 1; }
# The command: what follows the five time fields.
command=$(sed -E 's/^ *([^ ]+ +){5}//' <<<"$entry")
board=$scratch/srv/bbs
command=${command//\/usr\/bin\/molven/$molven}
command=${command//\/srv\/bbs/$board}

mkdir -p "$board"
printf '1\r\n' >"$board/one.cnt"
printf '"Q"\ndoors.avt\ndoors.txt\n1\nDoor,one.cnt\n' >"$board/molven.cfg"  # Unix line ends
said=$(env -i PATH=/usr/bin:/bin /bin/sh -c "$command" 2>&1 || true)
grep -qx 'molven failed: exit status 62' <<<"$said" || fail "no exit status: $said"
grep -q 'Input past end of file in module QX7' <<<"$said" || fail "no report: $said"
grep -qF "Why: Lines of molven.cfg end in LF alone" <<<"$said" || fail "no cause: $said"
grep -qF "Fix: sed -i 's/\r*\$/\r/' molven.cfg" <<<"$said" || fail "no fix: $said"

sed -i 's/$/\r/' "$board/molven.cfg"
said=$(env -i PATH=/usr/bin:/bin /bin/sh -c "$command" 2>&1)
[ -z "$said" ] || fail "a good run prints: $said"
[ "$(cat "$board/one.cnt")" = $'1\r' ] || fail "the good run did not run"

exit_with_failures
echo "cron line: a failed run mails its status, report and cause; a good one nothing"
