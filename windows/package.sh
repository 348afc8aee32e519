#!/usr/bin/env bash
# Makes the Windows packages of molven-view from the Windows build (make package-windows): a zip
# of molven-view.exe and its documents, and an MSI (windows/molven.wxs, made by wixl) that
# installs them in Program Files\molven and puts that folder on the system's PATH.
#   windows/package.sh SOURCE_DIR WINDOWS_BUILD VERSION
set -euo pipefail
source_dir=$1
build=$(realpath "$2")
version=$3
out=$build/package
name=molven-view-$version-windows-x86_64
rm -rf "$out" && mkdir -p "$out/$name"
cd "$source_dir"

cp README.md view/molven-view.1 "$out/$name/"
x86_64-w64-mingw32-strip -o "$out/$name/molven-view.exe" "$build/view/molven-view.exe"
cp LICENSE "$out/$name/LICENSE.txt"
(cd "$out" && zip -q -r "$name.zip" "$name")

# wixl takes the files' names relative to where it runs.
wixl -a x64 -D Version="$version" -D SourceDir=. -D BuildDir="$(realpath --relative-to=. "$out/$name")" \
  -o "$out/$name.msi" windows/molven.wxs
# The PATH: the folder appended to the system's while the component Programs is installed, and
# the two standard actions that write and remove it.
msibuild "$out/$name.msi" -q \
  "CREATE TABLE \`Environment\` (\`Environment\` CHAR(72) NOT NULL, \`Name\` CHAR(255) NOT NULL LOCALIZABLE, \`Value\` CHAR(255) LOCALIZABLE, \`Component_\` CHAR(72) NOT NULL PRIMARY KEY \`Environment\`)"
msibuild "$out/$name.msi" -q \
  "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('OnThePath', '=-*PATH', '[~];[INSTALLDIR]', 'Programs')"
msibuild "$out/$name.msi" -q \
  "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)"
msibuild "$out/$name.msi" -q \
  "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)"
echo "$out/$name.zip"
echo "$out/$name.msi"
