# Sourced by the shell tests: a scratch directory removed at exit, and `fail`, which notes a
# failed expectation and lets the test go on; the test ends with `exit_with_failures`.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
exit_with_failures() { [ "$failures" -eq 0 ] || exit 1; }
