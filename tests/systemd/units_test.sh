#!/usr/bin/env bash
# The systemd units as `cmake --install` puts them under a scratch prefix: systemd-analyze finds
# nothing to say about a board's service and timer, the service starts the molven installed beside
# it, and its hardening keeps the exposure systemd-analyze rates it with at 2.0 or below. The
# service's command lines run as systemd runs them (systemd is not the init here): in the board's
# directory, with the environment systemd gives ExecStopPost=, on a failing and a good board; a
# failed run is followed by the check's cause and fix, a good one by nothing.
#   units_test.sh BUILD_DIR
# Exits 77 (skipped) where systemd-analyze is not installed.
set -euo pipefail
build=$1
command -v systemd-analyze >/dev/null || { echo "systemd-analyze is not installed: skipped"; exit 77; }
source "$(dirname "$0")/../support/script_test.sh"

prefix=$scratch/usr
cmake --install "$build" --prefix "$prefix" >/dev/null
units=$prefix/lib/systemd/system
instance=$(systemd-escape --path /srv/bbs)
service=$units/molven@$instance.service
timer=$units/molven@$instance.timer

# Its man page is found where the install put it: the units' Documentation= is checked too.
if ! said=$(MANPATH=$prefix/share/man systemd-analyze verify "$service" "$timer" 2>&1) || [ -n "$said" ]; then
  fail "systemd-analyze verify: $said"
fi
grep -qx "ExecStart=$prefix/bin/molven" "$units/molven@.service" ||
  fail "the service does not start $prefix/bin/molven: $(grep ExecStart "$units/molven@.service")"
systemd-analyze security --offline=yes --threshold=20 "$service" >"$scratch/security" 2>&1 ||
  fail "the service's exposure is above 2.0: $(tail -1 "$scratch/security")"

# A command line of the unit as systemd runs it: the prefix "-" (its status ignored) dropped, "$$"
# made "$", and the words split by the quotes, which for these lines a shell does alike.
run_exec_line() {  # run_exec_line KEY DIRECTORY ENVIRONMENT...
  local key=$1 directory=$2 line
  shift 2
  line=$(sed -n "s/^$key=//p" "$units/molven@.service")
  line=${line#-}
  line=${line//\$\$/\$}
  (cd "$directory" && env -i PATH=/usr/bin:/bin "$@" bash -c "$line") 2>&1
}
for board in failing good; do
  mkdir -p "$scratch/$board"
  printf '%s\r\n' '"Q"' doors.avt doors.txt 1 'Door,one.cnt' >"$scratch/$board/molven.cfg"
  printf '1\r\n' >"$scratch/$board/one.cnt"
done
printf '"Q"\ndoors.avt\ndoors.txt\n1\nDoor,one.cnt\n' >"$scratch/failing/molven.cfg"  # Unix line ends
status=0
run_exec_line ExecStart "$scratch/failing" >"$scratch/run" || status=$?
[ "$status" -eq 62 ] || fail "ExecStart on a failing board: status $status: $(cat "$scratch/run")"
said=$(run_exec_line ExecStopPost "$scratch/failing" SERVICE_RESULT=exit-code EXIT_CODE=exited \
  EXIT_STATUS=62 || true)
grep -q '^A run would end with failure 62, "Input past end of file"' <<<"$said" ||
  fail "ExecStopPost after a failed run does not check the board: $said"
grep -qF "Fix: sed -i 's/\r*\$/\r/' molven.cfg" <<<"$said" ||
  fail "ExecStopPost after a failed run does not say why: $said"
run_exec_line ExecStart "$scratch/good" >"$scratch/run" || fail "ExecStart on a good board failed"
said=$(run_exec_line ExecStopPost "$scratch/good" SERVICE_RESULT=success EXIT_CODE=exited EXIT_STATUS=0)
[ -z "$said" ] || fail "ExecStopPost after a good run says: $said"

exit_with_failures
echo "units: verified; the service starts $prefix/bin/molven; $(tail -1 "$scratch/security")"
