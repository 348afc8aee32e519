#!/usr/bin/env bash
# The systemd units as `cmake --install` puts them under a scratch prefix: systemd-analyze finds
# nothing to say about a board's service and timer, the service starts the molven installed beside
# it, and its hardening keeps the exposure systemd-analyze rates it with at 2.0 or below.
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

exit_with_failures
echo "units: verified; the service starts $prefix/bin/molven; $(tail -1 "$scratch/security")"
