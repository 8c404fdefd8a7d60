# DNS (dnsmasq) and HTTP (lighttpd) behind a test peer. The same command lines and
# configuration serve the namespace peers on the host and the user-mode-linux guest.

# rig_dnsmasq_argv ADDR LOGFILE [NAME=IP...]: prints dnsmasq's arguments, one per line: it answers
# only the given names on ADDR:53, asks nobody upstream and logs every query. Without
# --keep-in-foreground it returns once it listens.
rig_dnsmasq_argv() {
  local addr=$1 log=$2 host
  printf '%s\n' --conf-file=/dev/null --no-resolv --no-hosts --no-poll \
    --bind-interfaces "--listen-address=$addr" --port=53 --user=root --pid-file= \
    --log-queries "--log-facility=$log"
  for host in "${@:3}"; do
    [[ $host == *=* ]] || rig_fail "host '$host' must be NAME=IP"
    printf -- '--host-record=%s,%s\n' "${host%%=*}" "${host#*=}"
  done
}

# rig_lighttpd_conf FILE ADDR PORT DOCROOT POSTS LOGDIR: writes an HTTP/1.1 server config that
# serves DOCROOT, runs a test's own "*.cgi" programs in it (the path after the program's name in
# PATH_INFO) and hands every POST to www/post.cgi, which stores the body below POSTS.
rig_lighttpd_conf() {
  local file=$1 addr=$2 port=$3 docroot=$4 posts=$5 logdir=$6
  cat >"$file" <<EOF
server.modules = ( "mod_alias", "mod_rewrite", "mod_setenv", "mod_cgi", "mod_accesslog" )
server.document-root = "$docroot"
server.bind = "$addr"
server.port = $port
server.errorlog = "$logdir/lighttpd-error.log"
accesslog.filename = "$logdir/lighttpd-access.log"
server.max-request-size = 65536
server.upload-dirs = ( "$logdir" )
mimetype.assign = ( ".html" => "text/html", ".htm" => "text/html", ".txt" => "text/plain",
                    ".xml" => "text/xml", ".png" => "image/png", "" => "application/octet-stream" )
\$HTTP["request-method"] == "POST" {
  url.rewrite-once = ( ".*" => "/.rig-post" )
}
alias.url = ( "/.rig-post" => "$RIG_HOME/www/post.cgi" )
\$HTTP["url"] =~ "\\.cgi(/|\$)" {
  cgi.assign = ( ".cgi" => "" )
}
\$HTTP["url"] == "/.rig-post" {
  cgi.assign = ( "" => "" )
  setenv.add-environment = ( "RIG_POSTS" => "$posts", "RIG_DOCROOT" => "$docroot" )
}
EOF
}

# rig_dns_http NAME NETNS ADDR DOCROOT [NAME=IP...]: dnsmasq and lighttpd (port 80) on ADDR in
# NETNS; uploads land in <run>/NAME/posts. Returns once both listen.
rig_dns_http() {
  rig_need_run
  rig_need dnsmasq dnsmasq
  rig_need lighttpd lighttpd
  local name=$1 ns addr=$3 docroot=$4 dir
  ns=$(rig_ns "$2")
  dir=$RIG_RUN/$name
  mkdir -p "$dir/posts"
  [[ -d $docroot ]] || rig_fail "document root $docroot does not exist"
  local argv
  mapfile -t argv < <(rig_dnsmasq_argv "$addr" "$dir/dnsmasq.log" "${@:5}")
  rig_spawn "$name-dns" "$ns" dnsmasq --keep-in-foreground "${argv[@]}"
  rig_lighttpd_conf "$dir/lighttpd.conf" "$addr" 80 "$(realpath "$docroot")" "$dir/posts" "$dir"
  rig_spawn "$name-http" "$ns" lighttpd -D -f "$dir/lighttpd.conf"
  rig_wait_port "$ns" udp 53 10 "$name-dns"
  rig_wait_port "$ns" tcp 80 10 "$name-http"
}
