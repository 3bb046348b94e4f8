#!/usr/bin/env bash
# Downloads the Debian packages listed in LIST (default: packages.txt beside this script), unpacks
# them under DEST/x/PACKAGE and lists their files by kind, one path a line, as scripts/corpus-check
# reads them: DEST/png.txt (.png), DEST/ogg.txt (.ogg .oga .opus .ogv .spx, or starting with
# "OggS"), DEST/other.txt. Nothing is installed. Run again, it downloads only what is missing.
#   scripts/corpus/gather.sh DEST [LIST]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dest=${1:?usage: scripts/corpus/gather.sh DEST [LIST]}
list=${2:-$here/packages.txt}
[ -r "$list" ] || { echo "gather: $list: cannot be read" >&2; exit 1; }
list=$(cd "$(dirname "$list")" && pwd)/$(basename "$list")
mkdir -p "$dest/debs" "$dest/x"
dest=$(cd "$dest" && pwd)
apt-get update -qq >/dev/null 2>&1 || true
while read -r pkg; do
  case $pkg in ''|\#*) continue ;; esac
  if ! ls "$dest/debs/${pkg}_"*.deb >/dev/null 2>&1; then
    (cd "$dest/debs" && apt-get download -qq "$pkg") || { echo "gather: cannot download $pkg" >&2; continue; }
  fi
  [ -d "$dest/x/$pkg" ] || dpkg-deb -x "$(ls "$dest/debs/${pkg}_"*.deb | head -n1)" "$dest/x/$pkg"
done < "$list"
ogg='\.(ogg|oga|opus|ogv|spx)$'
find "$dest/x" -type f -iname '*.png' > "$dest/png.txt"
# Ogg by name, and files of other names that start with a page.
{ find "$dest/x" -type f | grep -iE "$ogg" || true
  find "$dest/x" -type f ! -iname '*.png' -print0 | xargs -0r grep -lsm1 -e '^OggS' -- 2>/dev/null |
    grep -viE "$ogg" | while IFS= read -r f; do [ "$(head -c4 "$f")" = OggS ] && echo "$f"; done || true
} > "$dest/ogg.txt"
find "$dest/x" -type f ! -iname '*.png' | grep -viE "$ogg" | grep -vxFf "$dest/ogg.txt" > "$dest/other.txt" || true
echo "gather: $(wc -l < "$dest/png.txt") PNG, $(wc -l < "$dest/ogg.txt") Ogg, $(wc -l < "$dest/other.txt") other files under $dest/x"
