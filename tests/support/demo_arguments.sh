#!/usr/bin/env bash
# The demo generators as a shell starts them: --help says what they do and
# makes nothing; an option they do not know is refused, and never taken for
# the name of a folder to fill.
#   usage: demo_arguments.sh DEMO...
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
for demo in "$@"; do
  name=$(basename "$demo")
  out=$("$demo" --help 2>/dev/null); status=$?
  if [ $status -ne 0 ] || [[ "$out" != "usage: $name FOLDER"* ]]; then
    echo "$name --help: status $status, said: $out"; failed=1
  fi
  err=$("$demo" --frobnicate 2>&1 >/dev/null); status=$?
  if [ $status -ne 2 ] || [[ "$err" != *"unknown option '--frobnicate'"* ]]; then
    echo "$name --frobnicate: status $status, said: $err"; failed=1
  fi
  if [ -n "$(ls -A)" ]; then
    echo "$name made: $(ls -A)"; failed=1
  fi
done
exit $failed
