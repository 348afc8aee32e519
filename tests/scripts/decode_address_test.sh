#!/usr/bin/env bash
# scripts/decode-address on the reports of real runs: each address names the source line of the
# call that failed.
#   decode_address_test.sh MOLVEN SOURCE_DIR
set -eu
molven=$(realpath "$1") source=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
expect() {  # expect WHAT PATTERN TEXT
  if [[ "$3" != $2 ]]; then
    echo "FAIL: $1: got '$3'" >&2
    failures=$((failures + 1))
  fi
}

cd "$scratch"
# No configuration: its open fails.
decoded=$("$molven" </dev/null | "$source/scripts/decode-address")
expect "no configuration" 'app/molven.cpp:*: *openConfiguration(run, kConfigurationFile*' "$decoded"

# A door whose counter file is missing: the open of that file fails.
printf 'Board\r\navatar.bbs\r\nplain.bbs\r\n1\r\nDoor\r\nmissing.cnt\r\n' >molven.cfg
decoded=$("$molven" </dev/null | "$source/scripts/decode-address")
expect "missing counter file" 'counters/consolidate.cpp:*: *CounterFile counter(*' "$decoded"

# An address given as an argument, in either case, and one no file of a tree has.
address=$("$molven" </dev/null | grep -oE '[0-9A-F]{4}:[0-9A-F]{4}')
expect "argument" "$decoded" "$("$source/scripts/decode-address" "${address,,}")"
mkdir empty
expect "no source" "$address: no source file" \
  "$("$source/scripts/decode-address" --tree empty "$address")"

((failures == 0))
