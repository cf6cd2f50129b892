#!/bin/sh
# install_modes.sh CMAKE BUILD_DIR WORK_DIR: installs the build into a staging directory under
# umask 077, as a packager's cmake --install with DESTDIR does, and checks the modes: every
# directory 0755, the programs 0755, every other file 0644.
set -eu
cmake=$1
build=$2
stage=$3/stage
rm -rf "$stage"
# The other tests that install the build tree take the same lock (its install_manifest.txt).
(umask 077 && DESTDIR=$stage flock "$build/test-install.lock" \
  "$cmake" --install "$build" --prefix /usr >/dev/null)
wrong=$(
  find "$stage" -type d ! -perm 755
  find "$stage/usr/bin" -type f ! -perm 755
  find "$stage" -type f ! -path "$stage/usr/bin/*" ! -perm 644
)
count=$(find "$stage" -type f | wc -l)
if [ -n "$wrong" ] || [ "$count" -lt 5 ]; then
  echo "install_modes.sh: $count files installed; with wrong modes:" >&2
  ls -ld $wrong >&2 || true
  exit 1
fi
echo "$count files, every mode right"
