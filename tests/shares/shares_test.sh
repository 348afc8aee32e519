#!/usr/bin/env bash
# A board on network file systems, served and mounted here on the loopback address: Samba with
# smbnetfs client mounts (each mount stands for one machine), and nfs-ganesha with doors that
# write through libnfs (this machine needs no kernel NFS or CIFS client). Every load is measured
# first with no molven running, so that what the file system loses by itself is told apart from
# what molven would lose.
#   shares_test.sh MOLVEN
set -euo pipefail
molven=$1
source "$(dirname "$0")/servers.sh"

# A board in $1 whose doors are the counter files named after it, every one empty; its
# bulletins go to $2 (another directory, or the board's own).
make_board() {
  local board=$1 bulletins=$2 door
  shift 2
  mkdir -p "$board/counters" "$bulletins"
  {
    printf '"Share Test"\r\n%s/doors.avt\r\n%s/doors.txt\r\n%d\r\n' "$bulletins" "$bulletins" $#
    for door; do printf '%s,counters/%s.cnt\r\n' "$door" "$door"; done
  } >"$board/molven.cfg"
  for door; do : >"$board/counters/$door.cnt"; done
}

# The sum of the counts that --check shows for the board in $1 (a look, no write).
counted() {
  timeout 60 "$molven" -C "$1" --check | awk '/^ +[0-9]+  / { sum += $NF } END { print sum + 0 }'
}

# Runs molven on the board at $1 again and again while any of the processes $2... lives; prints
# how many runs ended with what, and the longest run in milliseconds; each failed run's report
# goes to standard error.
runs_while() {
  local board=$1 start end longest=0 status out=$scratch/run-$BASHPID.out
  shift
  declare -A ended=()
  while kill -0 "$@" 2>/dev/null; do
    start=$(date +%s%N)
    status=0
    timeout 30 "$molven" -C "$board" >"$out" 2>>"$scratch/runs.err" || status=$?
    end=$(date +%s%N)
    # A failed run's report, for the log.
    if ((status != 0)); then
      sed -n "/in module/s/^/  ended $status: /p" "$out" >&2
    fi
    ended[$status]=$((${ended[$status]:-0} + 1))
    (((end - start) / 1000000 > longest)) && longest=$(((end - start) / 1000000))
  done
  local summary=""
  for status in "${!ended[@]}"; do summary+="${ended[$status]} ended $status, "; done
  echo "${summary}longest ${longest} ms"
}

door() { python3 "$here/door.py" "$@"; }

lines=1500
pause=0.002
# The server's disk, which Samba serves; m1 and m2 are two machines' client mounts of it.
served=$scratch/served
mkdir -p "$served"
start_samba "$served"
mount_samba m1 m1
mount_samba m2 m2

# Starts two doors in the background, each appending $lines uses: a door of the kind $1 to the
# file $2, and one of the kind $3 to the file $4; their process ids go to a and b.
two_doors() {
  door "$1" "$2" $lines $pause &
  a=$!
  started $a
  door "$3" "$4" $lines $pause &
  b=$!
  started $b
}

# Row 8: molven through one client mount while a door on the server and a door on another
# machine (the second mount) each append to a counter of their own.
row8() {
  local board=$served/board8 lost lost8 ran a b
  make_board "$board" "$scratch/bulletins8" server node
  two_doors local "$board/counters/server.cnt" mount "$m2/board8/counters/node.cnt"
  wait $a $b
  lost=$((2 * lines - $(counted "$board")))
  echo "row 8 baseline, one machine per counter, no molven: $lost of $((2 * lines)) lost"
  make_board "$board" "$scratch/bulletins8" server node
  two_doors local "$board/counters/server.cnt" mount "$m2/board8/counters/node.cnt"
  ran=$(runs_while "$m1/board8" $a $b)
  wait $a $b
  lost8=$((2 * lines - $(counted "$board")))
  echo "row 8 with molven through the mount ($ran): $lost8 of $((2 * lines)) lost"
  if ((lost8 <= lost)); then
    pass "row 8: molven through an SMB mount loses no use"
  else
    fail "row 8: $lost8 uses lost with molven, $lost without"
  fi
  # Two machines appending to one file: what the file system loses with no molven at all.
  make_board "$board" "$scratch/bulletins8" both
  two_doors local "$board/counters/both.cnt" mount "$m2/board8/counters/both.cnt"
  wait $a $b
  lost=$((2 * lines - $(counted "$board")))
  echo "baseline, two machines appending to one file over SMB, no molven: $lost of" \
    "$((2 * lines)) lost"
}

# Whether an open file description lock on the file $1 taken through the mount m1 holds back one
# through the mount m2: whether the lock reaches the server.
lock_reaches_server() {
  python3 - "$m1/$1" "$m2/$1" <<'EOF'
import fcntl, os, struct, sys
F_OFD_SETLK = 37
lock = struct.pack("hhqqi", fcntl.F_WRLCK, 0, 0, 0, 0)
held = os.open(sys.argv[1], os.O_RDWR)
fcntl.fcntl(held, F_OFD_SETLK, lock)
other = os.open(sys.argv[2], os.O_RDWR)
try:
    fcntl.fcntl(other, F_OFD_SETLK, lock)
    sys.exit(1)
except OSError:
    sys.exit(0)
EOF
}

# Row 9: a sysop's cron on two machines: two runs at once through the two client mounts while the
# server's doors append.
row9() {
  local board=$served/board9 lost a b first second said
  make_board "$board" "$scratch/bulletins9" one two
  two_doors local "$board/counters/one.cnt" local "$board/counters/two.cnt"
  runs_while "$m1/board9" $a $b >"$scratch/first" &
  first=$!
  started $first
  runs_while "$m2/board9" $a $b >"$scratch/second" &
  second=$!
  started $second
  wait $a $b $first $second
  lost=$((2 * lines - $(counted "$board")))
  echo "row 9, runs at once on two machines ($(<"$scratch/first"); $(<"$scratch/second")):" \
    "$lost of $((2 * lines)) lost"
  if lock_reaches_server board9/molven.cfg; then
    ((lost == 0)) && pass "row 9: runs through two SMB mounts never overlap" ||
      fail "row 9: the lock reaches the server, and still $lost uses lost"
    return
  fi
  echo "row 9: a lock through the client mount binds that machine only"
  said=$("$molven" -C "$m1/board9" --check || true)
  if grep -qi "^Note: .*fuse.*run lock" <<<"$said"; then
    pass "row 9: --check says that the run lock may not reach the server"
  else
    fail "row 9: --check does not say where the run lock reaches: $said"
  fi
}

# The replacement files of the board $1's bulletins.
leftovers() { find "$1" -maxdepth 1 -name '.doors.*.molven-*' | wc -l; }

# Row 10: runs that replace the bulletins through the mount, which may refuse to rename or remove
# a file just closed (smbnetfs hands the close on to the server later, and Samba keeps the name of
# a file still open: EBUSY) and answers EIO to other calls. A failed removal is reported on
# standard error, and leftovers never build up: at most one replacement of each bulletin is left,
# however many runs fail. (tests/e2e/failed_removal_test.cpp makes the refusals every time.)
row10() {
  local board=$served/board10 run status most=0 errors=$scratch/row10.err
  make_board "$board" "$board" one
  printf '1\r\n' >"$board/counters/one.cnt"
  for ((run = 0; run < 4; run++)); do
    status=0
    "$molven" -C "$m1/board10" >/dev/null 2>>"$errors" || status=$?
    (($(leftovers "$board") > most)) && most=$(leftovers "$board")
    echo "row 10 run $run ended $status, $(leftovers "$board") replacement files left"
  done
  if grep -q "^molven: cannot remove '.*/\.doors\.\(txt\|avt\)\.molven-[A-Za-z0-9]\{6\}': " "$errors"; then
    pass "row 10: a failed removal is reported on standard error"
  elif [ "$(leftovers "$board")" -eq 0 ] && [ ! -s "$errors" ]; then
    pass "row 10: every replacement file was removed"
  else
    fail "row 10: replacement files left unreported: $(cat "$errors")"
  fi
  if ((most <= 2)); then
    pass "row 10: leftover replacement files never build up (at most $most)"
  else
    fail "row 10: $most replacement files built up"
  fi
}

# Row 11: molven on the NFS server's own disk while three doors keep their counters open through
# NFS and append. nfs-ganesha keeps each file open for its client, which keeps the lease away: the
# run goes on at once without one.
row11() {
  local exported=$scratch/exported ran lost longest door_lines=300 doors=() pid
  mkdir -p "$exported"
  start_nfs "$exported"
  make_board "$exported" "$exported" alpha beta gamma
  for name in alpha beta gamma; do
    door nfs "$(nfs_url "counters/$name.cnt")" $door_lines 0.02 &
    doors+=($!)
    started $!
  done
  sleep 1  # every door has its counter open
  ran=$(runs_while "$exported" "${doors[@]}")
  wait "${doors[@]}"
  lost=$((3 * door_lines - $(counted "$exported")))
  echo "row 11, molven on the NFS server's disk ($ran): $lost of $((3 * door_lines)) lost"
  ((lost == 0)) && pass "row 11: no use lost" || fail "row 11: $lost uses lost"
  # Two NFS clients and the server appending to one file: what the file system loses with no
  # molven at all.
  make_board "$exported" "$exported" shared
  local writers=()
  door nfs "$(nfs_url counters/shared.cnt)" $door_lines 0.002 &
  writers+=($!)
  door nfs "$(nfs_url counters/shared.cnt)" $door_lines 0.002 &
  writers+=($!)
  door local "$exported/counters/shared.cnt" $door_lines 0.002 &
  writers+=($!)
  for pid in "${writers[@]}"; do started "$pid"; done
  wait "${writers[@]}"
  echo "baseline, three machines appending to one file over NFS, no molven:" \
    "$((3 * door_lines - $(counted "$exported"))) of $((3 * door_lines)) lost"
  longest=${ran##*longest }
  longest=${longest% ms}
  if ((longest < 1000)); then
    pass "row 11: a run takes under a second (${longest} ms)"
  else
    fail "row 11: a run takes ${longest} ms for 3 doors the server holds open"
  fi
}

row8
row9
row10
row11
finish
