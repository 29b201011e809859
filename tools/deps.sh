#!/bin/sh
# Makes sure the Debian packages the build and the tests need are present,
# and those named as arguments (make deb names the packaging tools).
# As root they are installed with apt-get; otherwise the exact command is
# printed and we stop, so that nothing half-builds.
set -e
PKGS="cmake make g++ pkg-config libncurses-dev libgtest-dev libvterm-dev libutf8proc-dev libcairo2-dev libpango1.0-dev fonts-dejavu-core poppler-utils libcups2-dev libpaper-dev cups cups-client libxml2-dev libminizip-dev pandoc libxml2-utils unzip libreoffice-writer-nogui libhunspell-dev hunspell-en-us tmux groff-base $*"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends $missing || { apt-get update && apt-get install -y --no-install-recommends $missing; }
else
  echo "Quilpen needs these Debian packages:$missing" >&2
  echo "Install them with:  sudo apt-get install -y$missing" >&2
  exit 1
fi
