#!/usr/bin/env bash
# The failure tables of README.md and docs/molven.1 are what scripts/render-failure-tables makes
# of the built molven's `--explain`; and a table edited by hand is found, the command that mends
# it named, and put back by that command byte for byte.
#   failure_tables_test.sh SOURCE_DIR MOLVEN
set -euo pipefail
source_dir=$1 molven=$2
source "$(dirname "$0")/../support/script_test.sh"
render=$source_dir/scripts/render-failure-tables

"$render" --check "$molven" "$source_dir" || fail "the committed failure tables are not molven's"

mkdir -p "$scratch/tree/docs"
cp "$source_dir/README.md" "$scratch/tree/README.md"
cp "$source_dir/docs/molven.1" "$scratch/tree/docs/molven.1"
cp -r "$scratch/tree" "$scratch/committed"
"$render" "$molven" "$scratch/tree" >/dev/null
sed -i 's/^| 61 | Disk full | No room,/| 61 | Disk full | No rooms,/' "$scratch/tree/README.md"
sed -i 's/^\\(bu A file on a read\\-only mount: /\\(bu A file on a mount: /' "$scratch/tree/docs/molven.1"
cmp -s "$scratch/tree/README.md" "$scratch/committed/README.md" && fail "the README's row of 61 not edited"
cmp -s "$scratch/tree/docs/molven.1" "$scratch/committed/docs/molven.1" && fail "molven.1's cause of 70 not edited"

said=$("$render" --check "$molven" "$scratch/tree" 2>&1) && fail "--check passed edited tables"
grep -qF -- '-| 61 | Disk full | No rooms,' <<<"$said" || fail "--check did not show the README's edited row"
grep -qF -- '-\(bu A file on a mount: ' <<<"$said" || fail "--check did not show molven.1's edited cause"
grep -qF 'run `make docs`' <<<"$said" || fail "--check did not name make docs: $said"

"$render" "$molven" "$scratch/tree" >/dev/null
for file in README.md docs/molven.1; do
  cmp -s "$scratch/tree/$file" "$source_dir/$file" || fail "rendering did not put $file back"
done

exit_with_failures
echo "failure tables: both are molven's --explain, and an edit by hand is found and undone"
