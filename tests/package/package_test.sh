#!/usr/bin/env bash
# The Debian package as a sysop gets it: built from a clean copy of the source with
# dpkg-buildpackage, checked with lintian, unpacked into a scratch root with dpkg -x, and its
# programs run from there on a copy of the example board it ships. Given another Debian
# architecture, the package is cross-built for it (its own tests left out: the cross build's
# are make check-arch's) and its programs run in that architecture's emulator.
#   package_test.sh SOURCE_DIR VERSION [ARCH]
set -euo pipefail
source=$1 version=$2 arch=${3:-$(dpkg --print-architecture)}
emulator=()
build_options="parallel=$(nproc)"
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  emulator=("$(sed -n 's/^set(MOLVEN_CROSS_QEMU \(.*\))$/\1/p' "$source/cmake/toolchain-$arch.cmake")")
  build_options+=" nocheck"
fi
source "$(dirname "$0")/../support/script_test.sh"

# The source as a checkout holds it (no build trees), where dpkg-buildpackage may write.
tree=$scratch/molven-$version
mkdir "$tree"
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    tar -C "$source" --null --files-from=- --ignore-failed-read -cf - 2>/dev/null | tar -C "$tree" -xf -
else
  cp -r "$source/." "$tree" && rm -rf "$tree"/build*
fi

start=$SECONDS
if ! (cd "$tree" && DEB_BUILD_OPTIONS="$build_options" dpkg-buildpackage -a "$arch" -us -uc -b) \
     >"$scratch/build.log" 2>&1; then
  tail -40 "$scratch/build.log" >&2
  echo "FAIL: dpkg-buildpackage" >&2
  exit 1
fi
built=$((SECONDS - start))
deb=$scratch/molven_${version}_$arch.deb
changes=$scratch/molven_${version}_$arch.changes
[ -f "$deb" ] || { fail "no $(basename "$deb") among: $(ls "$scratch")"; exit 1; }

# Every lintian tag is shown; an error or a warning fails the test.
start=$SECONDS
lintian_status=0
lintian --allow-root --fail-on error,warning --display-info "$changes" >"$scratch/lintian" 2>&1 || lintian_status=$?
echo "lintian ($((SECONDS - start)) s), exit $lintian_status:"
if [ -s "$scratch/lintian" ]; then sed 's/^/  /' "$scratch/lintian"; else echo "  (no tags)"; fi
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = molven ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
for library in libc6 libstdc++6; do
  [[ ", $(field Depends)" == *", $library (>= "* ]] || fail "Depends lacks $library: $(field Depends)"
done

root=$scratch/root
dpkg -x "$deb" "$root"
doc=$root/usr/share/doc/molven
for file in usr/bin/molven usr/bin/molven-view usr/share/man/man1/molven.1.gz \
            usr/share/man/man1/molven-view.1.gz usr/share/doc/molven/copyright \
            usr/share/doc/molven/changelog.gz usr/share/doc/molven/README.md.gz \
            usr/share/doc/molven/docs/avatar-bulletin.png lib/systemd/system/molven@.service \
            lib/systemd/system/molven@.timer; do
  [ -f "$root/$file" ] || fail "missing /$file"
done
# Every picture the installed README shows is installed where its relative link leads.
pictures=$(zcat "$doc/README.md.gz" | grep -o '!\[[^]]*\]([^)]*)' | sed 's/.*(\(.*\))$/\1/')
[ -n "$pictures" ] || fail "the installed README shows no picture"
for picture in $pictures; do
  [ -f "$doc/$picture" ] || fail "the installed README shows $picture, which is not installed"
done
[ ! -e "$root/usr/bin/molven-shared" ] || fail "molven-shared installed beside molven"
diff -r "$source/examples/board" "$doc/examples/board" >&2 || fail "the example board differs"
grep -qx 'ExecStart=/usr/bin/molven' "$root/lib/systemd/system/molven@.service" ||
  fail "the service does not start /usr/bin/molven"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -man -ww -Tutf8 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page") warns: $warnings"
  title=$(zcat "$page" | sed -n 1p)
  [[ "$title" == *" $version\""* ]] || fail "$(basename "$page") does not carry $version: $title"
done

# Both programs take their run-time support from the shared libraries, built with Debian's
# hardening: position independent, read-only relocations bound at start, a stack protector.
for program in molven molven-view; do
  binary=$root/usr/bin/$program
  # Each tool's whole output is read first: grep -q may stop reading early.
  header=$(LC_ALL=C readelf -h "$binary")
  segments=$(LC_ALL=C readelf -lW "$binary") dynamic=$(LC_ALL=C readelf -dW "$binary")
  symbols=$(LC_ALL=C readelf -sW --dyn-syms "$binary")
  grep -q 'NEEDED.*libstdc++' <<<"$dynamic" || fail "$program is not the shared-runtime build"
  grep -q 'Type: *DYN' <<<"$header" || fail "$program is not position independent"
  grep -q GNU_RELRO <<<"$segments" || fail "$program has no RELRO"
  grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' <<<"$dynamic" || fail "$program is not bound at start"
  grep -q __stack_chk_fail <<<"$symbols" || fail "$program has no stack protector"
done
[ "$("${emulator[@]}" "$root/usr/bin/molven" --version)" = "molven $version" ] || fail "molven --version"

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
"${emulator[@]}" "$root/usr/bin/molven" -C "$board" </dev/null >"$scratch/console" || status=$?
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
env -u NO_COLOR "${emulator[@]}" "$root/usr/bin/molven-view" "$board/doors.txt" >"$scratch/view" || status=$?
[ "$status" -eq 0 ] || fail "molven-view exited $status"
sed 's/\r$//' "$board/doors.txt" | iconv -f CP437 -t UTF-8 | cmp -s - "$scratch/view" ||
  fail "molven-view showed the plain bulletin as: $(cat -v "$scratch/view")"

# Its removal disables every board's timer: the prerm, run as dpkg runs it on a root of its own
# (DPKG_ROOT) on a machine where systemd is not running, removes each molven@….timer link of
# timers.target.wants and leaves the other links there. It names each crontab that still runs
# molven, with how to delete the line, and changes none: a board owner's and one in
# /etc/cron.d are named; one that names molven only in a comment, or not at all, is not.
dpkg-deb --control "$deb" "$scratch/control"
removed=$scratch/removed
wants=$removed/etc/systemd/system/timers.target.wants
mkdir -p "$wants" "$removed/var/spool/cron/crontabs" "$removed/etc/cron.d"
ln -s /lib/systemd/system/molven@.timer "$wants/molven@srv-bbs.timer"
ln -s /lib/systemd/system/molven@.timer "$wants/molven@srv-bbs\x2dmain.timer"
ln -s /lib/systemd/system/fstrim.timer "$wants/fstrim.timer"
printf '%s\n' 'MAILTO=""' '15 4 * * *  /usr/bin/molven -C /srv/bbs </dev/null >/srv/bbs/molven.log' \
  >"$removed/var/spool/cron/crontabs/bbs"
printf '%s\n' '# 15 4 * * *  /usr/bin/molven -C /srv/old' '0 * * * *  /usr/bin/true' \
  >"$removed/var/spool/cron/crontabs/sysop"
printf '%s\n' '30 4 * * *  bbs /usr/bin/molven-view --html doors.avt >/srv/www/doors.html' \
  >"$removed/etc/cron.d/bbs-page"
printf '%s\n' '0 5 * * *  root /usr/bin/true' >"$removed/etc/crontab"
cp -r "$removed/var" "$scratch/crontabs-before"
status=0
DPKG_ROOT=$removed "$scratch/control/prerm" remove >"$scratch/prerm" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "prerm remove exited $status: $(cat "$scratch/prerm")"
[ "$(ls "$wants")" = fstrim.timer ] || fail "prerm remove left: $(ls "$wants")"
for tab in "/var/spool/cron/crontabs/bbs. Delete it (crontab -e -u bbs)" \
           "/etc/cron.d/bbs-page. Delete it (edit /etc/cron.d/bbs-page)"; do
  grep -qF "molven: a crontab line may still run molven: $tab: once molven is gone" "$scratch/prerm" ||
    fail "prerm remove does not name $tab: $(cat "$scratch/prerm")"
done
[ "$(wc -l <"$scratch/prerm")" -eq 2 ] || fail "prerm remove says more: $(cat "$scratch/prerm")"
diff -r "$scratch/crontabs-before" "$removed/var" >&2 || fail "prerm remove changed a crontab"

exit_with_failures
echo "package $(basename "$deb"): built in $built s; lintian clean; installed files, hardening," \
     "a run on the example board, the viewer, the removal of the timers and its word on crontab" \
     "lines are right"
