#!/bin/sh
# The determinism hash of the bundled reservoir's year: runs the year with the
# given program in a scratch copy of examples/reservoir and hashes every file
# the run writes (the clock stamps of the run and its processor time taken out).
#   tools/year_hash.sh BUILD/hydrostrat            prints the hash, compares it
#                                                  with tools/year_hash.expected
#   tools/year_hash.sh BUILD/hydrostrat --update   takes it again after a
#                                                  deliberate change of results
# Exit status 0 when the hash equals the expected one (or was updated), 77 when
# the hash was taken on a processor of the other kind (see below).
#
# The model's own elementary functions give the same values on every x86-64
# processor, but the C library's exp, pow and log, which the hydrodynamics and
# the heat budget still call, take one path on processors with fused
# multiply-add and another without, and the year follows them in its last
# bits.  So the expected hash is kept with the kind of processor it was taken
# on, and a processor of the other kind has nothing to compare with.
set -eu
kind=$(grep -qw fma /proc/cpuinfo 2>/dev/null && echo fma || echo no-fma)
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
expected_file="$root/tools/year_hash.expected"
work=$(mktemp -d "${TMPDIR:-/tmp}/hs_year_hash.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/reservoir/*.npt "$work"/
(cd "$work" && "$program" . > run.log 2>&1) || { cat "$work/run.log"; exit 1; }
hash=$(cd "$work" && for f in $(ls | grep -v -e '\.npt$' -e '^run\.log$' | LC_ALL=C sort); do
           printf '%s ' "$f"
           LC_ALL=C sed -e '/Model run at [0-9]/d' -e '/Normal termination at [0-9]/d' -e '/Total cpu runtime/d' "$f" | sha256sum
       done | sha256sum | cut -c1-64)
echo "$hash"
if [ "${2:-}" = "--update" ]; then
    echo "$hash $kind" > "$expected_file"
    exit 0
fi
expected_kind=$(cut -d' ' -f2 "$expected_file" 2>/dev/null || true)
if [ "$kind" != "$expected_kind" ]; then
    echo "the expected hash was taken on a processor of kind '$expected_kind', this one is '$kind': nothing to compare" >&2
    exit 77
fi
expected=$(cut -d' ' -f1 "$expected_file")
if [ "$hash" != "$expected" ]; then
    echo "the year differs from the expected hash $expected" >&2
    exit 1
fi
