#!/bin/sh
# Stores one POST for the test to read back: <posts>/<time>.body holds the body and
# <time>.uri the request line's target, written last so a reader never sees half a post.
# Answers with the file at the posted path when the document root has one, else "OK".
set -eu
stamp=$(date +%s%N)
tmp=$RIG_POSTS/.$stamp.$$
cat >"$tmp.body"
mv "$tmp.body" "$RIG_POSTS/$stamp.body"
printf '%s\n' "$REQUEST_URI" >"$tmp.uri"
mv "$tmp.uri" "$RIG_POSTS/$stamp.uri"
path=${REQUEST_URI%%\?*}
printf 'Status: 200 OK\r\nContent-Type: text/plain\r\n\r\n'
case $path in
  *..*) ;;
  *) if [ -f "$RIG_DOCROOT$path" ]; then cat "$RIG_DOCROOT$path"; exit 0; fi ;;
esac
printf 'OK\n'
