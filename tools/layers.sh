#!/bin/sh
# Fails when a folder includes one that stands above it in HACKING.md's order
# of the folders (the indented list after "each including only those
# below:", top floor first). Prints each such include as file:line.
set -eu
cd "$(dirname "$0")/.."
floors=$(awk '/each including only those below:/ { on = 1; next }
              on && /^    [a-z]+\// { sub(/^    /, ""); sub(/\/.*/, ""); print; seen = 1; next }
              on && seen { exit }' HACKING.md)
if [ -z "$floors" ]; then
  echo "layers: no order of the folders found in HACKING.md" >&2
  exit 1
fi
bad=0
above=""
for floor in $floors; do
  # Every folder listed before this one stands above it.
  if [ -n "$above" ]; then
    pattern="^#include \"($(echo "$above" | sed 's/^ //; s/ /|/g'))/"
    if hits=$(git ls-files "$floor/" | grep -E '\.(cpp|h)$' | xargs -r grep -nE "$pattern" /dev/null); then
      echo "$hits" | sed "s/\$/    <- $floor\/ includes a folder above it/"
      bad=1
    fi
  fi
  above="$above $floor"
done
[ "$bad" = 0 ] && echo "layers: no folder includes one above it ($(echo $floors | sed 's/ / > /g'))"
exit $bad
