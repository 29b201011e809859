#!/bin/sh
# Runs a command as root in a throwaway root: this machine's own root file
# system seen through an overlay whose changes are kept in memory, in a
# mount namespace of its own. What the command installs, purges or writes
# there is gone when it ends; the machine's packages, dpkg's database and
# files are never touched. Each folder named with --bind is the machine's
# own, at the same path (whatever is written there stays).
#
#   sh .ci/throwaway-root.sh [--bind DIR]... -- COMMAND [ARG]...
#
# Needs root, unshare (util-linux) and overlayfs. Services are not started
# in it (policy-rc.d), and /run is empty, so a package's maintainer scripts
# reach no daemon of the machine.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != --inside ]; then
  top=$(mktemp -d "${TMPDIR:-/tmp}/quilpen-root.XXXXXX")
  status=0
  unshare --mount --propagation private sh "$here/throwaway-root.sh" --inside "$top" "$@" || status=$?
  # The namespace is gone with its mounts; only the empty mount point is left.
  rmdir "$top"
  exit "$status"
fi

top=$2
shift 2
binds=""
while [ "${1:-}" = --bind ]; do
  binds="$binds $(cd "$2" && pwd)"
  shift 2
done
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "throwaway-root.sh: no command" >&2; exit 2; }

mount -t tmpfs -o mode=755 throwaway "$top"
mkdir "$top/upper" "$top/work" "$top/root"
root=$top/root
mount -t overlay throwaway -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" "$root" || {
  echo "throwaway-root.sh: could not lay an overlay over / (overlayfs, CAP_SYS_ADMIN)" >&2
  exit 1
}
# The overlay holds the root file system alone: the kernel's and the
# devices' file systems come in from the machine's.
for fs in proc sys dev; do
  mount --rbind "/$fs" "$root/$fs"
done
mount -t tmpfs -o mode=755 run "$root/run"
mount -t tmpfs -o mode=1777 tmp "$root/tmp"
for dir in $binds; do
  mkdir -p "$root$dir"
  mount --bind "$dir" "$root$dir"
done
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
exec chroot "$root" "$@"
