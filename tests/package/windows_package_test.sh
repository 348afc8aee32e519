#!/usr/bin/env bash
# The Windows packages under Wine: the zip holds molven-view.exe and its documents; the MSI
# installs them under Program Files\molven with that folder on the system's PATH, where a new
# command line finds molven-view, and its removal takes both away again. WINEPREFIX names the
# prefix it installs in (make package-windows gives it one of its own).
#   windows_package_test.sh WINE ZIP MSI VERSION
set -euo pipefail
wine=$1
zip=$2
msi=$3
version=$4
. "$(dirname "$0")/../support/script_test.sh"

listed=$(unzip -Z1 "$zip")
for file in molven-view.exe README.md molven-view.1 LICENSE.txt; do
  grep -q "/$file\$" <<< "$listed" || fail "the zip has no $file"
done

folder="$WINEPREFIX/drive_c/Program Files/molven"
system_path() {
  "$wine" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH \
    < /dev/null 2> /dev/null | tr -d '\r' | grep PATH
}
"$wine" msiexec /i "$msi" /qn < /dev/null > "$scratch/install.log" 2>&1 ||
  fail "msiexec /i ended with $?: $(head -c 300 "$scratch/install.log")"
for file in molven-view.exe README.md molven-view.1 LICENSE.txt; do
  [ -f "$folder/$file" ] || fail "no $file installed"
done
system_path | grep -qF 'C:\Program Files\molven' || fail "not on the PATH: $(system_path)"
shown=$("$wine" cmd /c "molven-view --version" < /dev/null 2>&1 | tr -d '\r') || true
[ "$shown" = "molven-view $version" ] || fail "molven-view from the PATH said '$shown'"

"$wine" msiexec /x "$msi" /qn < /dev/null > "$scratch/remove.log" 2>&1 ||
  fail "msiexec /x ended with $?: $(head -c 300 "$scratch/remove.log")"
[ ! -e "$folder/molven-view.exe" ] || fail "molven-view.exe is still installed"
if system_path | grep -qF 'C:\Program Files\molven'; then
  fail "still on the PATH: $(system_path)"
fi
exit_with_failures
