#!/usr/bin/env bash
# Writes a shortcut with the installer's writer under Wine (write_link.exe) and
# reads it back with lnkinfo from liblnk-utils, a reader that shares no code with
# ours. Usage: lnkinfo_check.sh WINE_RUN PREFIX WRITE_LINK_EXE
set -euo pipefail
export LC_ALL=C.UTF-8 LANG=C.UTF-8  # the non-ASCII folder name, in and out
wine_run=$1 prefix=$2 tool=$3

command -v lnkinfo >/dev/null || { echo "lnkinfo not found (scripts/deps installs liblnk-utils)"; exit 1; }
"$(dirname "$wine_run")/wine-prefix" ensure "$prefix"

# C:\velmo-lnkinfo\Vélmo\kovrun.exe, a 5000-byte target; the link goes into a
# folder that doesn't exist yet.
root=$prefix/drive_c/velmo-lnkinfo
trap 'rm -rf "$root"' EXIT
rm -rf "$root"
mkdir -p "$root/Vélmo"
head -c 5000 /dev/zero >"$root/Vélmo/kovrun.exe"

"$wine_run" "$prefix" "$tool" 'C:\velmo-lnkinfo\Start Menu\Velmo.lnk' \
  'C:\velmo-lnkinfo\Vélmo\kovrun.exe' 'C:\velmo-lnkinfo\Vélmo'

out=$(lnkinfo "$root/Start Menu/Velmo.lnk")
# This lnkinfo shows the FileSize field again as "Show Window value" and
# "Hot Key value": those lines are left out.
got=$(sed -nE 's/^\s*(File size|Description|Relative path|Working directory|Icon location|Number of items|Class type indicator|Shell folder identifier|Volume name|Name)\s*: /\1: /p' <<<"$out")
expected='File size: 5000 bytes
Description: Velmo
Relative path: ./kovrun.exe
Working directory: C:\velmo-lnkinfo\Vélmo
Icon location: C:\velmo-lnkinfo\Vélmo\kovrun.exe
Number of items: 5
Class type indicator: 0x1f (Root folder)
Shell folder identifier: 20d04fe0-3aea-1069-a2d8-08002b30309d
Class type indicator: 0x2f (Volume)
Volume name: C:\
Class type indicator: 0x31 (File entry: Directory)
Name: velmo-lnkinfo
Class type indicator: 0x35 (File entry: Directory)
Name: Vélmo
Class type indicator: 0x32 (File entry: File)
Name: kovrun.exe'
if [[ "$got" != "$expected" ]]; then
  echo "lnkinfo reads the link differently:"
  diff <(echo "$expected") <(echo "$got") || true
  echo "--- full lnkinfo output:"
  echo "$out"
  exit 1
fi
echo "lnkinfo reads the link as written"
