#!/usr/bin/env bash
# The class folder on the kernel's own SMB and NFS clients, which this machine
# cannot mount itself: a small Debian 12 guest under QEMU (no network device)
# serves one folder by Samba and by the kernel NFS server (v3 and v4.2) over its
# own loopback, mounts each share twice (two sessions, as two computers would),
# and runs the classroom benchmark across the two mounts with two host names,
# then the kill test. One line per share and mount options.
#
#   bench/share_vm.sh [build dir]            build the image if missing, then run
#   bench/share_vm.sh --image-only           only build the image
# Environment:
#   CACHE       where the image lives (default ~/.cache/larendo/share-vm)
#   PROGRAMS    class sizes to run (default "30 60")
#   SHARES      which shares (default "smb smb-nooplocks nfs3 nfs4.2")
#   RUN_TIMEOUT seconds after which one run counts as hung (default 900): the
#               blocked calls of its programs are written down, then they are ended
#   KILLS       programs killed in the kill test (default 40)
#   SEED        users in the folder before the class starts (default 500, as
#               in docs/benchmarks.md)
#   VM_MEMORY   guest memory in MiB (default 3072), VM_CPUS (default 2),
#   VM_ACCEL    QEMU's accelerator (default tcg; kvm where nested guests work)
#   MIRROR      a Debian mirror for debootstrap (default: debootstrap's own)
#   BEFORE      another build's classroom_bench: every row is run with it too,
#               just before this build's, so both are measured in one run
#               (rows labelled "before")
# Needs root (debootstrap), qemu-system-x86, qemu-utils and debootstrap.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CACHE="${CACHE:-$HOME/.cache/larendo/share-vm}"
IMAGE_ONLY=0
if [ "${1:-}" = "--image-only" ]; then
  IMAGE_ONLY=1
  shift
fi
BUILD="${1:-$ROOT/build-test}"
PROGRAMS="${PROGRAMS:-30 60}"
SHARES="${SHARES:-smb smb-nooplocks nfs3 nfs4.2}"
KILLS="${KILLS:-40}"
SEED="${SEED:-500}"
RUN_TIMEOUT="${RUN_TIMEOUT:-900}"
VM_MEMORY="${VM_MEMORY:-3072}"
VM_CPUS="${VM_CPUS:-2}"

need() {
  local missing=()
  for tool in "$@"; do command -v "$tool" >/dev/null || missing+=("$tool"); done
  if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q qemu-system-x86 qemu-utils debootstrap >/dev/null
    else
      echo "missing: ${missing[*]} (apt-get install qemu-system-x86 qemu-utils debootstrap)" >&2
      exit 2
    fi
  fi
}

# The guest's first process: loads the 9p modules, mounts the host's work folder
# and hands over to the run script there, so a new run needs no new image.
write_init() {
  cat >"$1" <<'EOF'
#!/bin/sh
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev 2>/dev/null
mkdir -p /dev/pts /dev/shm /run /tmp
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /tmp
modprobe 9pnet_virtio
modprobe 9p
mkdir -p /host
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 work /host
if [ -x /host/guest.sh ]; then
  /host/guest.sh >/host/guest.log 2>&1
fi
sync
echo o >/proc/sysrq-trigger
sleep 5 # if the power-off did not happen: ending the first process panics, and panic=1 restarts, which ends QEMU
EOF
  chmod +x "$1"
}

build_image() {
  [ -f "$CACHE/root.img" ] && [ -f "$CACHE/vmlinuz" ] && [ -f "$CACHE/initrd.img" ] && return 0
  need debootstrap qemu-system-x86_64 mkfs.ext4
  local rootfs="$CACHE/rootfs"
  rm -rf "$rootfs"
  mkdir -p "$rootfs"
  echo "building the guest image in $CACHE (debootstrap; takes a while)" >&2
  debootstrap --variant=minbase \
    --include=linux-image-amd64,initramfs-tools,kmod,udev,util-linux,procps,iproute2,psmisc,samba,nfs-kernel-server,nfs-common,rpcbind,cifs-utils,libqt6core6,libinih1 \
    bookworm "$rootfs" ${MIRROR:+"$MIRROR"} >"$CACHE/debootstrap.log" 2>&1
  # The initrd must find a virtio disk; "most" already carries virtio, made explicit.
  printf 'virtio_pci\nvirtio_blk\n' >>"$rootfs/etc/initramfs-tools/modules"
  chroot "$rootfs" update-initramfs -u -k all >>"$CACHE/debootstrap.log" 2>&1
  echo larendo-vm >"$rootfs/etc/hostname"
  write_init "$rootfs/sbin/larendo-init"
  # Two Samba shares of one folder would be one session per client anyway;
  # one share, mounted twice with nosharesock, gives two sessions.
  cat >"$rootfs/etc/samba/smb.conf" <<'EOF'
[global]
   server role = standalone server
   map to guest = never
   interfaces = lo
   bind interfaces only = yes
   log file = /var/log/samba/log.%m
   max log size = 1000
[class]
   path = /srv/class
   read only = no
   valid users = teacher
   force user = root
EOF
  echo '/srv/class 127.0.0.1(rw,sync,no_subtree_check,no_root_squash,fsid=1)' >"$rootfs/etc/exports"
  mkdir -p "$rootfs/srv/class"
  cp "$(ls "$rootfs"/boot/vmlinuz-* | tail -1)" "$CACHE/vmlinuz.new"
  cp "$(ls "$rootfs"/boot/initrd.img-* | tail -1)" "$CACHE/initrd.img.new"
  chmod 0644 "$CACHE/vmlinuz.new" "$CACHE/initrd.img.new"
  rm -f "$CACHE/root.img.new"
  mkfs.ext4 -q -F -L larendo-root -d "$rootfs" "$CACHE/root.img.new" 4G
  mv "$CACHE/vmlinuz.new" "$CACHE/vmlinuz"
  mv "$CACHE/initrd.img.new" "$CACHE/initrd.img"
  mv "$CACHE/root.img.new" "$CACHE/root.img"
  rm -rf "$rootfs"
}

mkdir -p "$CACHE"
build_image
[ "$IMAGE_ONLY" -eq 1 ] && exit 0

CLASSROOM="$BUILD/bench/classroom_bench"
if [ ! -x "$CLASSROOM" ]; then
  echo "no $CLASSROOM: build the target classroom_bench first" >&2
  exit 2
fi
RUN="$CACHE/run"
rm -rf "$RUN"
mkdir -p "$RUN/lib"
cp "$CLASSROOM" "$RUN/classroom_bench"
if [ -n "${BEFORE:-}" ]; then
  cp "$BEFORE" "$RUN/classroom_before"
fi
# The guest is the same Debian release; the libraries go along all the same,
# so that a build against anything it lacks still runs.
ldd "$CLASSROOM" ${BEFORE:+"$BEFORE"} | awk '/=> \//{print $3}' | grep -v -E '/(libc|libm|ld-linux[^/]*)\.so' | sort -u | xargs -r cp -L -t "$RUN/lib"

cat >"$RUN/guest.sh" <<GUEST
#!/bin/sh
PROGRAMS="$PROGRAMS"
SHARES="$SHARES"
KILLS="$KILLS"
SEED="$SEED"
RUN_TIMEOUT="$RUN_TIMEOUT"
BUILDS="${BEFORE:+before }after"
GUEST
cat >>"$RUN/guest.sh" <<'GUEST'
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export LD_LIBRARY_PATH=/host/lib
set -x
ip link set lo up
hostname larendo-vm
mkdir -p /run/rpcbind /run/samba /var/lib/nfs/rpc_pipefs /var/log/samba /srv/class /mnt/a /mnt/b
modprobe nfsd
modprobe cifs
mount -t rpc_pipefs sunrpc /var/lib/nfs/rpc_pipefs
mount -t nfsd nfsd /proc/fs/nfsd
rpcbind -w
rpc.statd --no-notify
# The shortest grace and lease the server takes: a fresh server otherwise
# refuses NFSv4 opens for its first 90 seconds.
echo 10 >/proc/fs/nfsd/nfsv4leasetime
echo 10 >/proc/fs/nfsd/nfsv4gracetime
exportfs -ra
rpc.mountd
rpc.nfsd 8
id teacher >/dev/null 2>&1 || useradd -M teacher
printf 'pw\npw\n' | smbpasswd -s -a teacher
grep -q class-nooplocks /etc/samba/smb.conf || printf '[class-nooplocks]\n   path = /srv/class\n   read only = no\n   valid users = teacher\n   force user = root\n   oplocks = no\n   level2 oplocks = no\n' >>/etc/samba/smb.conf
smbd -D
sleep 12 # the NFSv4 grace time
set +x

# One kind of share mounted twice, as two computers of the class would.
# smb: the server's defaults (oplocks and leases on); smb-nooplocks: the same
# folder shared with "oplocks = no" (no oplocks, no leases).
mount_share() { # share mountpoint
  case "$1" in
    smb) mount -t cifs //127.0.0.1/class "$2" -o username=teacher,password=pw,nosharesock ;;
    smb-nooplocks) mount -t cifs //127.0.0.1/class-nooplocks "$2" -o username=teacher,password=pw,nosharesock ;;
    nfs3) mount -t nfs -o vers=3,nosharecache 127.0.0.1:/srv/class "$2" ;;
    nfs4.2) mount -t nfs -o vers=4.2,nosharecache 127.0.0.1:/srv/class "$2" ;;
  esac
}

# What every program of the class and every blocked process waits in, while
# they still wait: the kernel's stack, the system call and its arguments.
blocked_calls() {
  for pid in $( (pgrep -f /host/classroom_; ps -eo pid=,stat= | awk '$2 ~ /D/ {print $1}') | sort -un); do
    [ -d "/proc/$pid" ] || continue
    echo "== $pid $(tr '\0' ' ' <"/proc/$pid/cmdline") state $(awk '{print $3}' "/proc/$pid/stat") wchan $(cat "/proc/$pid/wchan")"
    for task in /proc/$pid/task/*; do
      echo "-- thread ${task##*/}: syscall $(cat "$task/syscall" 2>/dev/null)"
      cat "$task/stack" 2>/dev/null
    done
    ls -l "/proc/$pid/fd" 2>/dev/null | awk '$NF ~ /^\/mnt\// {print "   open: " $NF}'
  done
}

# Unmounts a share; a server that no longer answers cannot hold the script:
# a forced unmount gets some seconds, then the mount is detached.
unmount_shares() {
  for m in /mnt/a /mnt/b; do
    timeout -k 5 20 umount -f "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done
}

# A run that hangs is reported with what its programs wait in, taken before
# they are ended.
run() { # build share label bench-arguments...
  build=$1 share=$2 label=$3
  shift 3
  bench_program=/host/classroom_bench
  if [ "$build" = before ]; then
    bench_program=/host/classroom_before
    label="$label, before"
  fi
  mount_share "$share" /mnt/a && mount_share "$share" /mnt/b || { echo "RESULT $share $label: cannot mount"; unmount_shares; return; }
  options=$(awk '$2 == "/mnt/a" {print $3 " " $4}' /proc/mounts)
  dir="$share-$label-$$"
  dir=$(echo "$dir" | tr ' ' '_')
  mkdir -p "/srv/class/$dir"
  start=$(date +%s)
  "$bench_program" --seed "$SEED" --folder "/mnt/a/$dir" --folder2 "/mnt/b/$dir" --host2 other-pc "$@" \
    >"/host/$dir.out" 2>"/host/$dir.err" &
  bench=$!
  hung=0
  while kill -0 "$bench" 2>/dev/null; do
    if [ $(( $(date +%s) - start )) -ge "$RUN_TIMEOUT" ]; then
      hung=1
      blocked_calls >"/host/$dir.stacks" 2>&1
      dmesg | tail -50 >"/host/$dir.dmesg"
      pkill -9 -f /host/classroom_
      break
    fi
    sleep 1
  done
  wait "$bench" 2>/dev/null || true
  line=$(tail -1 "/host/$dir.out")
  [ "$hung" -eq 1 ] && line="hung: ended after $RUN_TIMEOUT s, blocked calls in $dir.stacks"
  echo "RESULT $share $label ($options): $line [$(( $(date +%s) - start )) s]"
  unmount_shares
}

for n in $PROGRAMS; do
  for share in $SHARES; do
    for build in $BUILDS; do
      run "$build" "$share" "$n programs" --processes "$n"
    done
  done
done
if [ "$KILLS" -gt 0 ]; then
  for share in $SHARES; do
    for build in $BUILDS; do
      run "$build" "$share" "kill test" --processes 10 --kills "$KILLS"
    done
  done
fi
echo "guest done"
GUEST
chmod +x "$RUN/guest.sh"

echo "booting the guest (log: $RUN/console.log, $RUN/guest.log)" >&2
# Emulated by default (VM_ACCEL=kvm where nested virtualisation works: the
# guest did not boot under it here). A loaded host can make an emulated
# guest's timer check fail at boot: it is skipped.
timeout "${VM_TIMEOUT:-10800}" qemu-system-x86_64 -machine "q35,accel=${VM_ACCEL:-tcg}" -m "$VM_MEMORY" -smp "$VM_CPUS" \
  -nographic -no-reboot -nic none \
  -kernel "$CACHE/vmlinuz" -initrd "$CACHE/initrd.img" \
  -append "root=/dev/vda rw console=ttyS0 init=/sbin/larendo-init panic=1 quiet no_timer_check" \
  -drive "file=$CACHE/root.img,format=raw,if=virtio,snapshot=on" \
  -virtfs "local,path=$RUN,mount_tag=work,security_model=none" \
  </dev/null >"$RUN/console.log" 2>&1 || true
grep '^RESULT' "$RUN/guest.log" | sed 's/^RESULT //' || { echo "no results: see $RUN/guest.log and $RUN/console.log" >&2; exit 1; }
