# Sourced by the network share tests: file servers and client mounts of their own, on the loopback
# address only, in a scratch directory; whatever was started is stopped and unmounted at exit, also
# when a test fails or is interrupted. The share tests need `scripts/install-deps shares`.
#   start_samba DIR          serves DIR as the share "share" on 127.0.0.1 at a free port
#   mount_samba NAME VAR     a FUSE client mount of that share (smbnetfs), as another machine's
#                            view: sets VAR to the share's path in it
#   started PID              stops the process PID (a door, a loop of runs) at exit too
#   start_nfs DIR            serves DIR over NFSv4 (nfs-ganesha) on 127.0.0.1 at a free port;
#                            nfs_url FILE then names FILE of DIR for the libnfs doors
scratch=$(mktemp -d /tmp/molven-shares-XXXXXX)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mounts=()
servers=()  # each the leader of a process group of its own, with the processes it forks
others=()
started() { others+=("$1"); }
# Unmounts, stops every server's process group and what else was started, waits until they are
# gone, and removes the scratch directory.
stop_all() {
  local mount pid tries
  for mount in "${mounts[@]}"; do fusermount -u -z "$mount" 2>/dev/null || true; done
  for pid in "${others[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}" "${others[@]}"; do wait "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do
    for ((tries = 0; tries < 50; tries++)); do
      kill -0 -- "-$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
# Starts a server in a process group of its own (the script has no job control, so setsid makes
# none anew and keeps the pid), its output in the file $1.
serve() {
  local output=$1
  shift
  setsid "$@" >"$output" 2>&1 &
  servers+=($!)
}
trap stop_all EXIT
trap 'exit 130' INT TERM
failures=0
passed=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() {
  echo "ok: $*"
  passed=$((passed + 1))
}
# The closing line: how many expectations held, how many failed.
finish() {
  echo "shares: $passed passed, $failures failed"
  [ "$failures" -eq 0 ]
}

# A TCP port on 127.0.0.1 that nothing listens on now.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Runs the command after $1 until it succeeds, for up to 10 s; else says $1 on standard error and
# fails.
await() {
  local why=$1 tries
  shift
  for ((tries = 0; tries < 100; tries++)); do
    "$@" && return 0
    sleep 0.1
  done
  echo "$why" >&2
  return 1
}

# Whether the directory $1 can be listed.
readable() { ls "$1" >/dev/null 2>&1; }

# Whether something listens on 127.0.0.1:$1.
listening() { ss -Hltn "sport = :$1" | grep -q .; }

# Waits up to 10 s for something to listen on 127.0.0.1:$1.
await_port() { await "nothing listens on 127.0.0.1:$1" listening "$1"; }

samba_port=
start_samba() {
  local share=$1 root=$scratch/samba
  samba_port=$(free_port)
  mkdir -p "$root"/{private,lock,state,cache,pid,log}
  cat >"$root/smb.conf" <<EOF
[global]
  smb ports = $samba_port
  interfaces = 127.0.0.1
  bind interfaces only = yes
  disable netbios = yes
  server role = standalone server
  map to guest = Bad User
  guest account = root
  private dir = $root/private
  lock directory = $root/lock
  state directory = $root/state
  cache directory = $root/cache
  pid directory = $root/pid
  ncalrpc dir = $root/lock/ncalrpc
  log file = $root/log/%m.log
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
[share]
  path = $share
  read only = no
  guest ok = yes
  force user = root
EOF
  serve "$root/log/smbd.out" smbd --foreground --no-process-group -s "$root/smb.conf"
  await_port "$samba_port"
}

# smbnetfs reaches the server by the name "127.0.0.1:PORT" below its mount point; its client
# settings (libsmbclient's smb.conf) and its own lie in a home of its own.
mount_samba() {
  local client=$scratch/client-$1 into=$2
  mkdir -p "$client/home/.smb" "$client/state" "$client/mnt"
  cat >"$client/home/.smb/smb.conf" <<EOF
[global]
  client min protocol = SMB2
  disable netbios = yes
  name resolve order = host
  lock directory = $client/state
  state directory = $client/state
  cache directory = $client/state
  private dir = $client/state
EOF
  printf 'smb_query_browsers false\nauth "guest" ""\nlog_file "%s"\n' "$client/smbnetfs.log" \
    >"$client/home/.smb/smbnetfs.conf"
  chmod 600 "$client/home/.smb/"*
  # umask: the share's files show as their owner's alone to write, which molven's trust needs.
  HOME=$client/home serve "$client/smbnetfs.out" \
    smbnetfs "$client/mnt" -f -o smb_query_browsers=false,umask=022
  mounts+=("$client/mnt")
  local share=$client/mnt/127.0.0.1:$samba_port/share
  await "no SMB client mount at $share" readable "$share" || return 1
  printf -v "$into" '%s' "$share"
}

nfs_port=
start_nfs() {
  local export=$1 root=$scratch/nfs
  nfs_port=$(free_port)
  mkdir -p "$root/recovery"
  cat >"$root/ganesha.conf" <<EOF
NFS_CORE_PARAM {
  NFS_Protocols = 4;
  NFS_Port = $nfs_port;
  Bind_addr = 127.0.0.1;
  Enable_NLM = false;
  Enable_RQUOTA = false;
  Enable_UDP = false;
}
NFS_KRB5 { Active_krb5 = false; }
NFSV4 {
  Graceless = true;
  RecoveryBackend = fs;
  RecoveryRoot = "$root/recovery";
  Only_Numeric_Owners = true;
}
EXPORT {
  Export_Id = 1;
  Path = "$export";
  Pseudo = "/board";
  Access_Type = RW;
  Squash = No_Root_Squash;
  Protocols = 4;
  Transports = TCP;
  SecType = sys;
  FSAL { Name = VFS; }
}
EOF
  serve "$root/ganesha.out" ganesha.nfsd -F -f "$root/ganesha.conf" -L "$root/ganesha.log" \
    -p "$root/ganesha.pid" -N NIV_WARN
  await_port "$nfs_port"
}

nfs_url() { echo "nfs://127.0.0.1/board/$1?version=4&nfsport=$nfs_port"; }
