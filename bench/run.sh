#!/usr/bin/env bash
# Whole-run benchmarks of molven, measured side by side in one run: each case's contestants run
# in turn, round after round (the order rotating), and each gets the median of its wall times;
# a ratio is the median of the ratios within each round, which a machine whose speed drifts from
# one round to the next moves least.
#
#   bench/run.sh [MOLVEN_BINARY [ROUNDS]]        defaults: build/molven, 9 rounds
#
# Cases, on boards generated in a temporary directory:
#   - 30 MB counter files of four tuned shapes: '1' CR LF (what a DOS door's `ECHO 1>>` writes),
#     '1' LF (what `echo 1 >> file` writes), whole numbers of 1 to 3 digits that change from line
#     to line (CR LF), and a mix of fractions and negatives ('1.5', '-1', '0.25', '-2.5', CR LF);
#     and of three general shapes: changing numbers ended by commas, changing numbers with a blank
#     before each (CR LF), and a mix of every shape the rules read (LF and CR LF, commas, blanks,
#     exponents, &H and &O numbers, type characters, long lines). Each is measured against two
#     floors: `dd bs=512` (reads of 512 bytes) and `dd bs=1M` (the cost of reading the file at
#     all), each plus the `truncate` that cuts a fresh, synced copy of the file to a count's length
#     (the rewrite's part that dd does not do, where the file system frees the file's blocks), and
#     against `mawk '{s+=$1} END {print s}'`;
#   - where it can (root, a loop device), the same on a default-mounted ext4 image, so that the
#     figures do not hang on how one machine mounts its disk;
#   - a typical board (20 doors, small counter files, both bulletins), against bench/baseline.sh;
#   - 255 doors of 4 KB each, against bench/baseline.sh;
#   - the same 255 doors keeping a door history of ten years of nightly runs (3650 blocks,
#     930,750 records), against the same run without one;
#   - molven's peak resident memory on 30 MB and 300 MB counter files.
# Before each run of molven, of the cut or of the baseline its board is restored and synced, so
# that no run pays for writing back what the previous one left.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
molven=$(realpath "${1:-$here/../build/molven}")
rounds=${2:-9}
baseline=$here/baseline.sh
for tool in mawk dd truncate /usr/bin/time; do
  command -v "$tool" >/dev/null && continue
  echo "bench/run.sh needs $tool (scripts/install-deps installs it)" >&2
  exit 1
done
[ -x "$molven" ] || { echo "no molven binary at $molven" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/molven-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- boards ---------------------------------------------------------------------------------

# Writes molven.cfg in $1 for doors 1..$2, with counter files d1.cnt, d2.cnt, ...
writeConfiguration() {
  { printf 'Bench Board\r\ndoors.avt\r\ndoors.txt\r\n%d\r\n' "$2"
    for ((door = 1; door <= $2; door++)); do printf 'Door %d,d%d.cnt\r\n' "$door" "$door"; done
  } > "$1/molven.cfg"
}

# $1 lines '1' CR LF.
ones() { head -n "$1" < <(yes $'1\r'); }

# $1 bytes of counter lines of shape $2: ones-lf ('1' LF), changing (1 to 3 digits, CR LF), mix
# (fractions and negatives, CR LF), commas (1 to 3 digits, each ended by a comma), blanks (a blank,
# 1 to 3 digits, CR LF) or general (every shape the rules read), in a fixed pseudo-random order.
shape() {
  case $2 in
    ones-lf) head -c "$1" < <(yes 1) ;;
    changing | mix | general | commas | blanks)
      awk -v bytes="$1" -v shape="$2" 'BEGIN {
        split("1.5 -1 0.25 -2.5", mix, " ")
        split("1\r\n|7\n|1,| 7\r\n|1E3\r\n|&H1F\r\n|&O17\n|5%\r\n|2!\r\n|3#\n|" \
              "12345678901234567890123\r\n|  42 \r\n|-1.5e-2,|1.25\r\n", general, "|")
        srand(13)
        for (n = 0; n < bytes; n += length(line)) {
          if (shape == "mix") line = mix[1 + int(rand() * 4)] "\r\n"
          else if (shape == "general") line = general[1 + int(rand() * 14)]
          else if (shape == "commas") line = int(rand() * 10 ^ (1 + int(rand() * 3))) ","
          else if (shape == "blanks") line = " " int(rand() * 10 ^ (1 + int(rand() * 3))) "\r\n"
          else line = int(rand() * 10 ^ (1 + int(rand() * 3))) "\r\n"
          printf "%s", line
        }
        if (shape == "general") printf "\r\n"
      }' ;;
  esac
}

# A one-door board whose counter file holds $2 lines of '1'.
makeBigBoard() {
  mkdir -p "$1"
  writeConfiguration "$1" 1
  ones "$2" > "$1/d1.cnt"
}

# A one-door board whose counter file holds 30 MB of shape $2.
makeShapeBoard() {
  mkdir -p "$1"
  writeConfiguration "$1" 1
  shape 30000000 "$2" > "$1/d1.cnt"
}

# The typical board: 20 doors whose files hold the last run's sum and a few dozen new uses.
makeTypicalBoard() {
  mkdir -p "$1"
  writeConfiguration "$1" 20
  for ((door = 1; door <= 20; door++)); do
    { printf '%d\r\n' $((door * 137)); ones $((door * 3)); } > "$1/d$door.cnt"
  done
}

# 255 doors, each counter file 4096 bytes: 1364 lines '1' and one '10'.
makeWideBoard() {
  mkdir -p "$1"
  writeConfiguration "$1" 255
  { ones 1364; printf '10\r\n'; } > "$work/wide.cnt"
  for ((door = 1; door <= 255; door++)); do cp "$work/wide.cnt" "$1/d$door.cnt"; done
}

# Puts beside the board $1 of $3 doors the door history of $2 nightly runs, history.csv.
makeHistory() {
  awk -v runs="$2" -v doors="$3" 'BEGIN {
    printf "run,doors,door,name,counter_file,count\r\n"
    for (run = 0; run < runs; run++)
      for (door = 1; door <= doors; door++)
        printf "2016-12-25T03:00:00+01:00,%d,%d,Door %d,d%d.cnt,%d\r\n", doors, door, door, door, run * 7 + door
  }' > "$1/history.csv"
}

# Makes $2 a fresh copy of the master board $1, with its bytes on disk.
restore() {
  rm -rf "$2"
  cp -r "$1" "$2"
  sync "$2"/* "$2"
}

# --- measuring ------------------------------------------------------------------------------

# The wall time of one command run in directory $1, output discarded, in microseconds.
wallMicros() {
  local dir=$1 start end
  shift
  start=$EPOCHREALTIME
  (cd "$dir" && "$@" >/dev/null 2>&1)
  end=$EPOCHREALTIME
  echo $((${end/./} - ${start/./}))
}

# The median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# Milliseconds, from microseconds, with one decimal.
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

# $1 / $2 with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The median of the ratios of the arrays named $1 and $2, round by round, with two decimals.
pairedRatio() {
  local -n over=$1 under=$2
  local i ratios=()
  for i in "${!over[@]}"; do ratios+=("$(ratio "${over[i]}" "${under[i]}")"); done
  median "${ratios[@]}"
}

# "meets" when `$1 $2 $3` holds (e.g. 1.31 <= 1.5), else "MISSES".
verdict() {
  awk -v a="$1" -v op="$2" -v b="$3" \
    'BEGIN { ok = op == "<=" ? a <= b : a >= b; print ok ? "meets" : "MISSES" }'
}

# Runs contestant $1 once (a function name) and appends its time to the array named $1_times.
runOnce() {
  local -n times=$1_times
  times+=("$("$1")")
}

# Runs the contestants given, $rounds times each, rotating their order from round to round.
alternate() {
  local round i n=$#
  local contestants=("$@")
  for ((round = 0; round < rounds; round++)); do
    for ((i = 0; i < n; i++)); do runOnce "${contestants[(round + i) % n]}"; done
  done
}

report() { printf '  %-34s %10s ms\n' "$1" "$2"; }
figure() { printf '  %-34s %10s\n' "$1" "$2"; }
target() {
  printf '  %-34s %10s    target %s %s: %s\n' "$1" "$2" "$3" "$4" "$(verdict "$2" "$3" "$4")"
}

board=  # the master board that boardMolven and boardBaseline run on, each on a fresh copy
boardMolven() { restore "$board" "$work/run" && wallMicros "$work/run" "$molven"; }
boardBaseline() { restore "$board" "$work/run" && wallMicros "$work/run" "$baseline"; }

# Times molven and the baseline on the master board $1, alternating, and prints their medians;
# sets baselineRatio to the baseline's time over molven's.
versusBaseline() {
  board=$1
  boardMolven_times=() boardBaseline_times=()
  alternate boardMolven boardBaseline
  local molvenMedian baselineMedian
  molvenMedian=$(median "${boardMolven_times[@]}")
  baselineMedian=$(median "${boardBaseline_times[@]}")
  report "molven" "$(ms "$molvenMedian")"
  report "bench/baseline.sh (sh + mawk)" "$(ms "$baselineMedian")"
  baselineRatio=$(pairedRatio boardBaseline_times boardMolven_times)
}

# --- the cases ------------------------------------------------------------------------------

case "$(ldd "$molven" 2>&1 || true)" in
  *"not a dynamic executable"*) linkage=statically ;;
  *) linkage=dynamically ;;
esac
echo "molven: $molven ($linkage linked)"
echo "rounds: $rounds, medians of wall time"
mount=$(findmnt -rno FSTYPE,OPTIONS -T "$work" 2>/dev/null || true)
echo "boards: $work (${mount:-file system unknown})"
case ",${mount#* }," in
  *,discard,*) echo "  mounted with discard: every cut waits for the disk to discard the blocks it frees" ;;
esac

# Times molven, the floors and mawk on the shape board $1, alternating, and reports the ratios
# against the goal $3 for molven / the 512-byte floor and 1.5 for molven / the 1 MiB floor; $2
# describes the file. A floor of a round is its dd plus its cut.
versusFloor() {
  shapeBoard=$1
  bigMolven_times=() bigDd_times=() bigDdLarge_times=() bigMawk_times=() bigCut_times=()
  alternate bigMolven bigDd bigDdLarge bigMawk bigCut
  local i m d l a c
  bigFloor_times=() bigLargeFloor_times=()
  for i in "${!bigDd_times[@]}"; do
    bigFloor_times+=($((bigDd_times[i] + bigCut_times[i])))
    bigLargeFloor_times+=($((bigDdLarge_times[i] + bigCut_times[i])))
  done
  m=$(median "${bigMolven_times[@]}")
  d=$(median "${bigDd_times[@]}")
  l=$(median "${bigDdLarge_times[@]}")
  a=$(median "${bigMawk_times[@]}")
  c=$(median "${bigCut_times[@]}")
  echo
  echo "30 MB counter file: $2"
  report "molven" "$(ms "$m")"
  report "dd if=FILE of=/dev/null bs=512" "$(ms "$d")"
  report "dd if=FILE of=/dev/null bs=1M" "$(ms "$l")"
  report "truncate -s 15 FILE (a fresh copy)" "$(ms "$c")"
  report "mawk '{s+=\$1} END {print s}'" "$(ms "$a")"
  target "molven / (dd bs=512 + truncate)" "$(pairedRatio bigMolven_times bigFloor_times)" "<=" "$3"
  target "molven / (dd bs=1M + truncate)" "$(pairedRatio bigMolven_times bigLargeFloor_times)" \
    "<=" 1.5
  figure "mawk / molven" "$(pairedRatio bigMawk_times bigMolven_times)"
}
shapeBoard=  # the master board of versusFloor's contestants
place=$work  # the directory the boards of versusFloor are on
bigMolven() { restore "$shapeBoard" "$place/run" && wallMicros "$place/run" "$molven"; }
bigDd() { wallMicros "$place" dd if="$shapeBoard/d1.cnt" of=/dev/null bs=512; }
bigDdLarge() { wallMicros "$place" dd if="$shapeBoard/d1.cnt" of=/dev/null bs=1M; }
bigMawk() { wallMicros "$place" mawk '{s+=$1} END {print s}' "$shapeBoard/d1.cnt"; }
bigCut() { restore "$shapeBoard" "$place/run" && wallMicros "$place/run" truncate -s 15 d1.cnt; }

# The 30 MB shapes on the file system of directory $1, each against the floor.
versusFloorOn() {
  place=$1
  makeBigBoard "$place/big" 10000000
  versusFloor "$place/big" "10 million lines '1' CR LF" 1.3
  rm -rf "$place/big"
  for file in "ones-lf:'1' LF" "changing:whole numbers of 1 to 3 digits that change, CR LF" \
              "mix:'1.5', '-1', '0.25', '-2.5' in turn at random, CR LF" \
              "commas:whole numbers of 1 to 3 digits that change, each ended by a comma" \
              "blanks:a blank, then whole numbers of 1 to 3 digits that change, CR LF" \
              "general:every shape the rules read, at random"; do
    makeShapeBoard "$place/shape" "${file%%:*}"
    goal=1.3
    case ${file%%:*} in mix | commas | blanks | general) goal=1.5 ;; esac
    versusFloor "$place/shape" "${file#*:}" "$goal"
    rm -rf "$place/shape"
  done
  rm -rf "$place/run"
}

versusFloorOn "$work"

# The same on a default-mounted ext4 image, where root and a loop device allow it.
if [ "$(id -u)" = 0 ] && command -v mkfs.ext4 >/dev/null && command -v losetup >/dev/null; then
  truncate -s 400M "$work/ext4.img"
  mkfs.ext4 -q -F "$work/ext4.img"
  mkdir "$work/ext4"
  if mount -o loop "$work/ext4.img" "$work/ext4" 2>/dev/null; then
    trap 'umount "$work/ext4" 2>/dev/null || true; rm -rf "$work"' EXIT
    echo
    echo "--- on a default-mounted ext4 image ($(findmnt -rno OPTIONS -T "$work/ext4")) ---"
    versusFloorOn "$work/ext4"
    umount "$work/ext4"
    trap 'rm -rf "$work"' EXIT
  else
    echo
    echo "(no loop device: the ext4 image is left out)"
  fi
  rm -f "$work/ext4.img"
fi

echo
echo "typical board (20 doors, small counter files, both bulletins; writes made durable)"
makeTypicalBoard "$work/typical"
versusBaseline "$work/typical"
target "baseline / molven" "$baselineRatio" ">=" 3

echo
echo "255 doors of 4 KB each"
makeWideBoard "$work/wide"
versusBaseline "$work/wide"
figure "baseline / molven" "$baselineRatio"

echo
echo "255 doors of 4 KB each, keeping a door history of ten years (3650 runs)"
cp -r "$work/wide" "$work/kept"
makeHistory "$work/kept" 3650 255
historyRun() { restore "$work/kept" "$work/run" && wallMicros "$work/run" "$molven" --history history.csv; }
plainRun() { restore "$work/kept" "$work/run" && wallMicros "$work/run" "$molven"; }
historyRun_times=() plainRun_times=()
alternate historyRun plainRun
report "molven --history history.csv" "$(ms "$(median "${historyRun_times[@]}")")"
report "molven" "$(ms "$(median "${plainRun_times[@]}")")"
figure "with history / without" "$(pairedRatio historyRun_times plainRun_times)"
figure "history.csv" "$(($(stat -c %s "$work/kept/history.csv") / 1048576)) MiB"
rm -rf "$work/kept"

# Peak resident memory of molven in KiB, run on the board in $1 (which it consumes).
peakKiB() {
  (cd "$1" && /usr/bin/time -f '%M' -o "$work/rss" "$molven" >/dev/null)
  cat "$work/rss"
}
rm -rf "$work/typical" "$work/wide" "$work/run"
makeBigBoard "$work/big" 10000000
small=$(peakKiB "$work/big")
rm -rf "$work/big"
makeBigBoard "$work/huge" 100000000
large=$(peakKiB "$work/huge")
echo
echo "molven's peak resident memory"
printf '  %-34s %10s KiB\n' "30 MB counter file" "$small" "300 MB counter file" "$large"
larger=$(awk -v a="$small" -v b="$large" 'BEGIN { printf "%.2f", (a > b ? a : b) / 1024 }')
target "larger of the two, MiB" "$larger" "<=" 4
figure "growth from 30 MB to 300 MB, KiB" "$((large - small))"
