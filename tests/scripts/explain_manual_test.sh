#!/usr/bin/env bash
# The man page's DIAGNOSTICS and the README's failure table say what `molven --explain N` says:
# for every failure N, its meaning and each of its usual causes with their fixes, word for word.
#   explain_manual_test.sh SOURCE_DIR MOLVEN
set -euo pipefail
source_dir=$1 molven=$2
source "$(dirname "$0")/../support/script_test.sh"

roff() { sed 's/\\/\\e/g; s/-/\\-/g'; }
explained=0
for number in $(seq 1 255); do
  said=$("$molven" --explain "$number" 2>/dev/null) || continue
  explained=$((explained + 1))
  meaning=$(sed -n '1s/^Failure [0-9]*, "[^"]*": //p' <<<"$said")
  grep -qF -- "$(roff <<<"$meaning")" "$source_dir/docs/molven.1" ||
    fail "molven.1 lacks the meaning of $number: $meaning"
  grep -qF -- "$meaning" "$source_dir/README.md" || fail "README.md lacks the meaning of $number"
  while IFS= read -r cause; do
    grep -qF -- "\\(bu $(roff <<<"$cause")" "$source_dir/docs/molven.1" ||
      fail "molven.1 lacks a cause of $number: $cause"
    grep -qF -- "• $cause" "$source_dir/README.md" || fail "README.md lacks a cause of $number: $cause"
  done < <(sed -n 's/^  - //p' <<<"$said")
done
[ "$explained" -eq 27 ] || fail "--explain knows $explained failures, not the 27 of the failure table"

exit_with_failures
echo "explain and manual: the $explained failures say the same in both"
