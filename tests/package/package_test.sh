#!/usr/bin/env bash
# package_test.sh BUILD_DIR: builds the Debian package of BUILD_DIR with CPack, checks it with lintian,
# unpacks it into a scratch root and runs the unpacked programs on the unpacked example.
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

(cd "$build" && cpack -B "$scratch/out" >/dev/null) || fail "cpack failed"
deb=$(ls "$scratch"/out/velmora_*.deb)
[[ $(basename "$deb") =~ ^velmora_[0-9.A-F]+_[a-z0-9]+\.deb$ ]] || fail "unexpected package name $(basename "$deb")"

# Lintian's errors fail the test; its warnings are listed.
lintian_out=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep -v "running with root privileges" || true)
[[ -n "$lintian_out" ]] && echo "$lintian_out"
grep -q "^E: " <<<"$lintian_out" && fail "lintian reports errors"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/velmora usr/bin/velmora-tool \
  usr/share/applications/velmora.desktop usr/share/mime/packages/velmora.xml \
  usr/share/icons/hicolor/scalable/apps/velmora.svg \
  usr/share/icons/hicolor/48x48/apps/velmora.png usr/share/icons/hicolor/128x128/apps/velmora.png \
  usr/share/icons/hicolor/256x256/apps/velmora.png \
  usr/share/man/man1/velmora.1.gz usr/share/man/man1/velmora-tool.1.gz \
  usr/share/velmora/examples/fractionator/fractionator.flt \
  usr/share/velmora/examples/fractionator/fractionator.plant \
  usr/share/doc/velmora/README.md usr/share/doc/velmora/copyright usr/share/doc/velmora/changelog.gz; do
  [[ -f "$root/$f" ]] || fail "the package lacks $f"
done

desktop-file-validate "$root/usr/share/applications/velmora.desktop" || fail "the desktop entry is not valid"
for page in velmora velmora-tool; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "man warns on $page.1: $warnings"
done

# The unpacked programs, on the unpacked example, in a folder of their own.
work="$scratch/work"
mkdir -p "$work"
example="$root/usr/share/velmora/examples/fractionator/fractionator.flt"
tool="$root/usr/bin/velmora-tool"
"$tool" version
"$tool" check "$example" | grep -q "Column" || fail "check on the unpacked example lists no Column"
out=$("$tool" run "$example" --fast --ticks 60 --activate --workdir "$work")
grep -q "Фракционатор/Column" <<<"$out" || fail "run on the unpacked example printed no cycle of Column"
[[ -f "$work/applog.log" ]] || fail "run wrote no audit log in its workdir"
"$root/usr/bin/velmora" --version | grep -q "^velmora " || fail "velmora --version"
echo "package_test: $(basename "$deb") holds what it should and runs"
