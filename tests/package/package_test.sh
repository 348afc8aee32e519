#!/usr/bin/env bash
# The Debian package as a sysop gets it: built by CPack from the build tree, unpacked into a
# scratch root with dpkg -x, and its programs run from there on a copy of the example board it
# ships.
#   package_test.sh BUILD_DIR VERSION SOURCE_DIR
set -euo pipefail
build=$1 version=$2 source=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  exit 1
fi
deb=$scratch/out/molven_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
  fail "no $(basename "$deb") among: $(ls "$scratch/out")"
  exit 1
fi

# The control fields; the dependencies come from dpkg-shlibdeps (molven-view links dynamically).
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = molven ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[[ "$(field Section)" =~ ^(misc|utils)$ ]] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
for library in libc6 libstdc++6; do
  [[ ", $(field Depends)" == *", $library (>= "* ]] || fail "Depends lacks $library: $(field Depends)"
done

root=$scratch/root
dpkg -x "$deb" "$root"
doc=$root/usr/share/doc/molven
for file in usr/bin/molven usr/bin/molven-view usr/share/man/man1/molven.1 \
            usr/share/man/man1/molven-view.1 usr/share/doc/molven/README.md \
            usr/share/doc/molven/docs/avatar-bulletin.png; do
  [ -f "$root/$file" ] || fail "missing /$file"
done
[ ! -e "$root/usr/bin/molven-shared" ] || fail "molven-shared installed without being asked for"
# The self-contained build is the one installed as molven.
if ldd "$root/usr/bin/molven" >/dev/null 2>&1; then fail "/usr/bin/molven is dynamically linked"; fi
diff -r "$source/examples/board" "$doc/examples/board" >&2 || fail "the example board differs"
for page in "$root"/usr/share/man/man1/*.1; do
  warnings=$(groff -man -ww -Tutf8 "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page") warns: $warnings"
done

# A run of the unpacked molven on a scratch copy of the board it ships: each counter file is
# rewritten as its sum and CR LF, and the plain bulletin's total is the sum of them all.
board=$scratch/board
cp -r "$doc/examples/board" "$board"
sumOf() { tr -s '\r\n, ' '\n\n\n\n' <"$1" | awk '{ s += $1 } END { print s + 0 }'; }
declare -A expected
total=0
for counter in "$board"/counters/*; do
  expected[$counter]=$(sumOf "$counter")
  total=$((total + expected[$counter]))
done
status=0
(cd "$board" && "$root/usr/bin/molven" </dev/null >"$scratch/console") || status=$?
[ "$status" -eq 0 ] || fail "molven exited $status: $(cat -v "$scratch/console")"
for counter in "${!expected[@]}"; do
  printf '%s\r\n' "${expected[$counter]}" | cmp -s - "$counter" ||
    fail "$(basename "$counter") holds '$(cat -v "$counter")', not ${expected[$counter]}"
done
for bulletin in doors.txt doors.avt; do
  [ -s "$board/$bulletin" ] || fail "no $bulletin written"
done
grep -q "a total of  $total times!" "$board/doors.txt" || fail "the plain bulletin's total is not $total"

# The unpacked molven-view shows the plain bulletin as its code page 437 text in UTF-8 with
# LF line ends: through a file it writes no escape sequence.
status=0
env -u NO_COLOR "$root/usr/bin/molven-view" "$board/doors.txt" >"$scratch/view" || status=$?
[ "$status" -eq 0 ] || fail "molven-view exited $status"
sed 's/\r$//' "$board/doors.txt" | iconv -f CP437 -t UTF-8 | cmp -s - "$scratch/view" ||
  fail "molven-view showed the plain bulletin as: $(cat -v "$scratch/view")"

[ "$failures" -eq 0 ] || exit 1
echo "package $(basename "$deb"): installed files, a run on the example board and the viewer are right"
