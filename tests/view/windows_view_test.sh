#!/usr/bin/env bash
# molven-view.exe under Wine against the build machine's molven-view: on the same files and
# arguments both must write the same bytes to standard output and end with the same status. The
# files hold what a Windows text mode would change (CR LF, a 0x1A with bytes after it), and are
# named as Windows would misread without the "\\?\" form (nul.avt, which is the NUL device by its
# plain name) or without the wide entry (characters of no ANSI code page).
#   windows_view_test.sh WINE MOLVEN_VIEW_EXE MOLVEN_VIEW
set -euo pipefail
wine=$1
windows_view=$2
view=$3
. "$(dirname "$0")/../support/script_test.sh"
[ -x "$view" ] || { echo "no build machine's molven-view to compare with: '$view'" >&2; exit 1; }

cd "$scratch"
# Wine takes the arguments and names from the UTF-8 of the locale.
export LC_ALL=C.UTF-8
bulletin=$'\x0C\x16\x01\x10\x8F\x19\xCD\x10\r\n  \x16\x01\x10\x8EMOLVEN\x16\x01\x10\x86\xE1\r\n'
printf '%s' "$bulletin" > doors.avt
printf '%s\x1A after the end byte\r\n\r\n' "$bulletin" > ended.avt
cp doors.avt nul.avt
cp doors.avt 'Türen-Ω-😀.avt'
printf 'run,doors,door,name,counter_file,count\r\n' > usage.csv
printf '2026-12-24T03:00:00+00:00,2,1,"Say hi, then go",c1.cnt,10\r\n' >> usage.csv
printf '2026-12-24T03:00:00+00:00,2,2,The Den,c2.cnt,5\r\n' >> usage.csv
printf '2026-12-25T03:00:00+00:00,2,1,"Say hi, then go",c1.cnt,13\r\n' >> usage.csv
printf '2026-12-25T03:00:00+00:00,2,2,The Den,c2.cnt,6\r\n' >> usage.csv
windows_dir="Z:$(printf '%s' "$scratch" | tr / '\\')"

# run_both NAME STDIN LINUX_ARGUMENTS -- WINDOWS_ARGUMENTS: the same output and status from both.
run_both() {
  local name=$1 input=$2
  shift 2
  local linux=() status=0 windows_status=0
  while [ "$1" != -- ]; do linux+=("$1"); shift; done
  shift
  "$view" "${linux[@]}" < "$input" > linux.out 2> /dev/null || status=$?
  "$wine" "$windows_view" "$@" < "$input" > windows.out 2> windows.err || windows_status=$?
  [ "$windows_status" -eq "$status" ] ||
    fail "$name: status $windows_status on Windows, $status on Linux ($(head -c 300 windows.err))"
  cmp -s linux.out windows.out ||
    fail "$name: the output differs ($(cmp linux.out windows.out 2>&1 | head -n 1))"
}

# compare NAME STDIN ARGUMENTS...: run_both with the same arguments.
compare() {
  local name=$1 input=$2
  shift 2
  run_both "$name" "$input" "$@" -- "$@"
}

compare "a bulletin" /dev/null doors.avt
compare "a bulletin in colour" /dev/null --color=always doors.avt
compare "the bytes up to and after 0x1A" /dev/null --color=always ended.avt
compare "the page" /dev/null --html doors.avt
compare "standard input" doors.avt -
compare "standard input, the page" ended.avt --html -
compare "a file named as a device" /dev/null nul.avt
compare "a name of no code page" /dev/null --html 'Türen-Ω-😀.avt'
run_both "a drive and backslashes" /dev/null --html "$scratch/doors.avt" \
  -- --html "$windows_dir\\doors.avt"
run_both "forward slashes and dots" /dev/null "$scratch/ended.avt" \
  -- "$(printf '%s' "$windows_dir" | tr '\\' /)/./sub/../ended.avt"
compare "the history" /dev/null --history usage.csv --days=7
compare "the page with the history" /dev/null --html --history usage.csv --days=7 doors.avt
compare "the help" /dev/null --help
compare "the version" /dev/null --version
compare "a missing file" /dev/null missing.avt
compare "a usage error" /dev/null --html=yes doors.avt
compare "a bad history" /dev/null --history doors.avt
exit_with_failures
