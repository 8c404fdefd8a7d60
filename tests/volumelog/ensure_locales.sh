#!/usr/bin/env bash
# Generates the locales the page tests pin (German and US English, UTF-8) when the system
# lacks them. Debian's `locales` package ships the sources but compiles only what
# /etc/locale.gen asks for. Several test processes may start this at once: one lock.
set -euo pipefail
exec 9<"$0"
flock 9
for spec in de_DE en_US; do
  if ! locale -a 2>/dev/null | grep -qix "${spec}.utf-\?8"; then
    localedef -i "$spec" -f UTF-8 "${spec}.UTF-8"
  fi
done
