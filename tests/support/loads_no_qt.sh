#!/usr/bin/env bash
# Fails when one of the programs needs a Qt library, as the dynamic loader
# resolves them (ldd).  usage: loads_no_qt.sh PROGRAM...
set -u
[ $# -gt 0 ] || { echo "no program given"; exit 1; }
failed=0
for program in "$@"; do
  libraries=$(ldd "$program") || { echo "ldd cannot read $program"; failed=1; continue; }
  qt=$(grep -i 'libQt' <<<"$libraries")
  if [ -n "$qt" ]; then
    echo "$(basename "$program") loads Qt:"; echo "$qt"; failed=1
  fi
done
[ $failed -eq 0 ] && echo "$# programs, none loads a Qt library"
exit $failed
