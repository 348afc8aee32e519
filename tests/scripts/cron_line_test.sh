#!/usr/bin/env bash
# The README's crontab lines as cron runs them (/bin/sh, an environment of PATH=/usr/bin:/bin
# alone), with the molven under test and a scratch board in place of /usr/bin/molven and
# /srv/bbs: after a failed run each gives the exit status, the trace and report, and the check's
# cause and fix (printed for cron to mail, or appended to the log the line names); after a good run
# it prints nothing, and the line with a door history has appended the run's block to it. The
# README's way to try a crontab's line at once runs it the same way.
#   cron_line_test.sh SOURCE_DIR MOLVEN
set -euo pipefail
source_dir=$1 molven=$2
source "$(dirname "$0")/../support/script_test.sh"

board=$scratch/srv/bbs
# A README line with the molven under test and the scratch board in it.
local_paths() {
  local line=${1//\/usr\/bin\/molven/$molven}
  printf '%s\n' "${line//\/srv\/bbs/$board}"
}
mapfile -t entries < <(grep '^    15 4 \* \* \*  /usr/bin/molven' "$source_dir/README.md")
((${#entries[@]} >= 3)) || { echo "FAIL: README.md has ${#entries[@]} crontab lines" >&2; exit 1; }
grep -q -- '--history door-history.csv <' <<<"${entries[*]}" ||
  fail "no crontab line with a door history"
try=$(grep -m1 '^    crontab -l | ' "$source_dir/README.md") ||
  { echo "FAIL: no way to try the line in README.md" >&2; exit 1; }
try=${try#    crontab -l}

# What the command `command` says, as cron would mail it, and what it appends to the board's log;
# `how` is "direct" (the command alone) or "tried" (the README's try, on a crontab of the line).
said() {
  local command=$1 how=$2
  rm -f "$board/molven-failures.log"
  if [ "$how" = direct ]; then
    env -i PATH=/usr/bin:/bin /bin/sh -c "$command" 2>&1 || true
  else
    printf '%s\n' 'MAILTO=""' "# 0 0 * * *  /usr/bin/molven -C /nowhere" "15 4 * * *  $command" \
      >"$scratch/crontab"
    /bin/sh -c "cat \"\$1\"$try" - "$scratch/crontab" 2>&1 || true
  fi
  cat "$board/molven-failures.log" 2>/dev/null || true
}

for entry in "${entries[@]}"; do
  # The command: what follows the five time fields.
  command=$(local_paths "$(sed -E 's/^ *([^ ]+ +){5}//' <<<"$entry")")
  for how in direct tried; do
    case=$(printf '%s: %.60s...' "$how" "${entry#    15 4 \* \* \*  }")
    rm -rf "$board" && mkdir -p "$board"
    printf '1\r\n' >"$board/one.cnt"
    printf '"Q"\ndoors.avt\ndoors.txt\n1\nDoor,one.cnt\n' >"$board/molven.cfg"  # Unix line ends
    output=$(said "$command" "$how")
    grep -qx 'molven failed: exit status 62' <<<"$output" || fail "$case: no exit status: $output"
    grep -q 'Input past end of file in module QX7' <<<"$output" || fail "$case: no report: $output"
    grep -qF "Why: Lines of molven.cfg end in LF alone" <<<"$output" || fail "$case: no cause: $output"
    grep -qF "Fix: sed -i 's/\r*\$/\r/' molven.cfg" <<<"$output" || fail "$case: no fix: $output"

    sed -i 's/$/\r/' "$board/molven.cfg"
    output=$(said "$command" "$how")
    [ -z "$output" ] || fail "$case: a good run prints: $output"
    [ "$(cat "$board/one.cnt")" = $'1\r' ] || fail "$case: the good run did not run"
    if [[ "$command" == *--history* ]]; then
      grep -q ',1,1,Door,one.cnt,1'$'\r''$' "$board/door-history.csv" ||
        fail "$case: no block in the history: $(cat -v "$board/door-history.csv")"
    fi
  done
done

exit_with_failures
echo "cron lines (${#entries[@]}): a failed run mails or logs its status, report and cause;" \
     "a good one nothing, its history kept; tried at once as cron runs them"
