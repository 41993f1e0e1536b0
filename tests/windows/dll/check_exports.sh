#!/usr/bin/env bash
# TS770Lib.dll's PE export table holds exactly the library's functions by their plain
# names: every TS770_ function that the library core defines, each one declared in the
# public header, and nothing else (no back-end, runtime or C++ symbol).
# Usage: check_exports.sh OBJDUMP NM DLL CORE_ARCHIVE HEADER
set -euo pipefail
objdump=$1 nm=$2 dll=$3 core=$4 header=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The export name table: lines "[ n] Name" after "[Ordinal/Name Pointer] Table".
"$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next}
    on && /^[ \t]*\[ *[0-9]+\]/ {print $NF; next} on && NF == 0 {on=0}' | sort -u > "$tmp/exported"
grep -oE 'TS770_API[^(]*\b(TS770_[A-Za-z0-9_]+)\s*\(' "$header" |
    grep -oE 'TS770_[A-Za-z0-9_]+\s*\($' | tr -d ' (' | sort -u > "$tmp/declared"
"$nm" --defined-only "$core" 2>/dev/null | awk '$2 == "T" && $3 ~ /^TS770_/ {print $3}' |
    sort -u > "$tmp/defined"

status=0
if [ "$(wc -l < "$tmp/declared")" -lt 50 ]; then
  echo "FAIL: the header parse found only $(wc -l < "$tmp/declared") functions"; status=1
fi
if [ ! -s "$tmp/exported" ]; then echo "FAIL: no export table read from $dll"; status=1; fi
extra=$(comm -23 "$tmp/exported" "$tmp/declared")
if [ -n "$extra" ]; then echo "FAIL: exported but not library functions:"; echo "$extra"; status=1; fi
undeclared=$(comm -23 "$tmp/defined" "$tmp/declared")
if [ -n "$undeclared" ]; then echo "FAIL: defined but not in the header:"; echo "$undeclared"; status=1; fi
missing=$(comm -23 "$tmp/defined" "$tmp/exported")
if [ -n "$missing" ]; then echo "FAIL: defined but not exported:"; echo "$missing"; status=1; fi
echo "exported $(wc -l < "$tmp/exported"), declared $(wc -l < "$tmp/declared"), defined $(wc -l < "$tmp/defined")"
not_yet=$(comm -23 "$tmp/declared" "$tmp/exported")
if [ -n "$not_yet" ]; then echo "declared, not yet in the library:"; echo "$not_yet"; fi
exit $status
