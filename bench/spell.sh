#!/bin/sh
# Ctrl+T's spelling check on a full document: from Ctrl+T to the first
# unknown word on the screen (the helper started and the dictionary loaded
# on the way, as at the first Ctrl+T of a run), and from N to the next.
# Beside them, in the same runs: Ctrl+F finding the same word (the same
# page drawn, no dictionary), and quilpen-spell alone loading en_US and
# answering one word.
#
#   sh bench/spell.sh [runs]            (default 5)
#
# The program runs in a pseudo-terminal of 80x25 with TERM=xterm-256color on
# a 392-line document of known words with an unknown one on line 196 and
# another on line 392. Goals: the first within 200 ms, the next within 50 ms.
# Needs the en_US dictionary (hunspell-en-us). The measuring is bench/spell.py.
set -e
cd "$(dirname "$0")/.."
BIN=$(realpath "${QUILPEN:-build/quilpen}")
[ -x "$BIN" ] || { echo "spell.sh: build $BIN first (make)" >&2; exit 1; }
[ -x "$(dirname "$BIN")/quilpen-spell" ] || { echo "spell.sh: no quilpen-spell beside $BIN" >&2; exit 1; }
[ -r /usr/share/hunspell/en_US.dic ] || sh tools/deps.sh hunspell-en-us
exec python3 bench/spell.py "$BIN" "${1:-5}"
