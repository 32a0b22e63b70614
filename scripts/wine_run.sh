#!/usr/bin/env bash
# Runs a program of the Windows build under Wine: the 64-bit loader, a Wine
# prefix of its own in build/windows/wine, Wine's diagnostics off, and the
# MinGW Qt's and the compiler's DLLs on the search path, where the zip has
# them beside the .exe. The windows preset's tests start through it.
#   usage: scripts/wine_run.sh PROGRAM.exe [arguments...]
# WRIGHT_WINE_ALONE=1 leaves the build's DLL folders out of the search path.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

export WINEPREFIX="${WINEPREFIX:-$root/build/windows/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# A new prefix would offer to download Mono and Gecko, which nothing here uses.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Folders as Windows sees them: Wine shows the Linux root as drive Z:.
windows_path() { local path=${1//\//\\}; printf 'Z:%s' "$path"; }
if [ -n "${WRIGHT_WINE_ALONE:-}" ]; then
  # A program from the zip: only what lies beside it.
  unset WINEPATH
else
  gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
  WINEPATH="$(windows_path "$root/build/windows/qt/qtbase/bin");$(windows_path "$gcc_runtime")"
  WINEPATH+=";$(windows_path /usr/x86_64-w64-mingw32/lib)"
  export WINEPATH
fi

# Debian's wine64 package keeps its loader out of PATH.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

# Root may write through any file's permission bits, which no Windows account
# may do through a read-only attribute: as the Linux test programs do, drop
# the overrides, here from Wine and everything it starts.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  exec setpriv --bounding-set -dac_override,-dac_read_search,-fowner -- "$wine" "$@"
fi
exec "$wine" "$@"
