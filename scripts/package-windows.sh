#!/usr/bin/env bash
# The Windows installer and portable zip, cross-built here:
#   build-windows/larendo-<version>-win64-setup.exe  (NSIS: Start menu entry, uninstaller)
#   build-windows/larendo-<version>-win64.zip        (unpack anywhere and run larendo.exe)
# Installs what is missing; the Qt for Windows comes from scripts/windows-toolchain.sh.
source "$(dirname "$0")/common.sh"

configure_windows
DIR="$WINDOWS_BUILD"
cmake --build "$DIR" -j"$JOBS" --target larendo
rm -f "$DIR"/larendo-*-win64*.exe "$DIR"/larendo-*-win64.zip
(cd "$DIR" && cpack -G "NSIS;ZIP")
for f in "$DIR"/larendo-*-win64.exe; do mv "$f" "${f%.exe}-setup.exe"; done
limit=$((40 * 1024 * 1024))
for f in "$DIR"/larendo-*-win64-setup.exe "$DIR"/larendo-*-win64.zip; do
  size=$(stat -c %s "$f")
  echo "$(basename "$f"): $((size / 1024)) KiB"
  if [ "$size" -ge "$limit" ]; then
    echo "$(basename "$f") is not below 40 MB" >&2
    exit 1
  fi
done

# The installer runs silently under Wine, in a Wine prefix of its own, and the
# installed program starts (offscreen) and keeps running until it is ended.
# The installer's licence page shows the project's licence; Russian is its
# only language, whatever the language of Windows.
nsi="$DIR/_CPack_Packages/win64/NSIS/project.nsi"
grep -q "MUI_PAGE_LICENSE \"$ROOT/LICENSE\"" "$nsi" || { echo "the installer's licence page does not show LICENSE" >&2; exit 1; }
languages="$(grep -o '^ *!insertmacro MUI_LANGUAGE .*' "$nsi" | sed 's/^ *//')"
[ "$languages" = '!insertmacro MUI_LANGUAGE "Russian"' ] || { echo "the installer's languages: $languages" >&2; exit 1; }
WINE=/usr/lib/wine/wine64
prefix="$(mktemp -d)"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
setup="$(ls "$DIR"/larendo-*-win64-setup.exe)"
"$WINE" "$setup" /S
# Once more over the first: the former installation is removed, then installed anew.
"$WINE" "$setup" /S
installed="$prefix/drive_c/Program Files/Larendo"
shipped=(larendo.exe Uninstall.exe Qt6Widgets.dll Qt6Network.dll plugins/platforms/qwindows.dll plugins/tls/qschannelbackend.dll
  course/data/info/tumb.db)
# The database library of the technician's commands, when the build has them.
grep -q '^LARENDO_LIBPQ_DLL:FILEPATH=.*libpq.dll$' "$DIR/CMakeCache.txt" && shipped+=(libpq.dll)
for f in "${shipped[@]}"; do
  [ -f "$installed/$f" ] || { echo "the installer did not install $f" >&2; exit 1; }
done
# Every Start menu entry in Russian, and the desktop shortcut a silent install makes.
menu="$(find "$prefix/drive_c" -path '*Start Menu/Programs*' -name '*.lnk' -printf '%f\n' | sort | tr '\n' ' ')"
[ "$menu" = "Ларендо.lnk Удалить Ларендо.lnk " ] || { echo "Start menu entries: $menu" >&2; exit 1; }
find "$prefix/drive_c" -path '*Desktop*' -name 'Ларендо.lnk' | grep -q . || { echo "no desktop shortcut" >&2; exit 1; }
# Wine shows the read-only attribute as a file without write permission.
[ "$(stat -c %A "$installed/course/data/info/tumb.db")" = "-r--r--r--" ] || { echo "the installed course is not read-only" >&2; exit 1; }
# Started from a folder without a course, it makes the user's own copy of the
# installed course and stays open: wait for the copy, then see it still runs.
# It has only Windows' own platform plugin, as installed; without a display
# Wine's windows are drawn nowhere.
user_course="$prefix/drive_c/users/$(id -un)/AppData/Local/Larendo/course"
(cd "$prefix" && DISPLAY= "$WINE" "C:\\Program Files\\Larendo\\larendo.exe") &
program=$!
for _ in $(seq 600); do
  [ -d "$user_course/data" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
if [ ! -d "$user_course/data" ] || ! kill -0 "$program" 2>/dev/null; then
  echo "the installed program did not start in a copy of the installed course" >&2
  exit 1
fi
kill "$program"
# The uninstaller leaves no program and no shortcut. The program ends first,
# with all of this prefix's processes (Windows deletes no program that runs);
# the uninstaller runs from a copy of itself, waited for with the prefix.
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w
"$WINE" "C:\\Program Files\\Larendo\\Uninstall.exe" /S
/usr/lib/wine/wineserver -w
[ ! -e "$installed" ] || { echo "the uninstaller left $(ls -R "$installed" | head -5)" >&2; exit 1; }
left="$(find "$prefix/drive_c" -name '*.lnk' \( -path '*Start Menu/Programs*' -o -path '*Desktop*' \) -printf '%f\n')"
[ -z "$left" ] || { echo "the uninstaller left shortcuts: $left" >&2; exit 1; }
/usr/lib/wine/wineserver -k 2>/dev/null || true
rm -rf "$prefix"
echo "installed under Wine, started and uninstalled"
