#!/usr/bin/env bash
# Download benchmark. Serves a generated client manifest from nginx on
# 127.0.0.1 (a port the system picks) and measures, side by side: our cold
# install against curl --parallel --parallel-max 8 + sha256sum -c, and our warm
# check (every file present) against sha256sum of the same files from the page
# cache. curl's side (and the floor) hash with the fastest SHA-256 tool on the
# machine (openssl dgst or sha256sum, timed here on 64 MiB), checked by digest.
# Each side is timed as whole processes, from start to exit, the same way; 5
# interleaved runs of each, medians, and the peak resident memory of each side
# (the largest process). Each case prints its own target: on 2 cores small
# <= 1.1 (curl writes in place, we rename every file, as we must), large and
# mixed <= 0.8; on more cores every case <= 1.0.
#
#   bash bench/download/run.sh [options] [build-folder]     (default build/ci)
#     --case small|large|mixed|all   default all
#     --count N      files in the small case (default 20000 x 1 KiB)
#     --size-mib M   size of each of the two files in the large case (default 1024)
#     --tls          serve over https with a throw-away certificate (the way the
#                    launcher backend serves files) instead of plain http
#     --cores LIST   run everything (nginx, ours, curl) on these CPUs only, as
#                    taskset -c LIST does; e.g. --cores 0,1 for a 2-core machine
#     --proxy-step-ms N  the proxy case's proxy waits N ms before each
#                    answer of a handshake, as a distant one does (default 0)
#     --runs N       interleaved runs of each side (default 5)
#
# small: many tiny files (per-file cost); large: two big files (throughput);
# mixed: 400 x 256 KiB + 4 x 64 MiB; proxy (with --tls only): 400 x 256 KiB
# through a proxy that asks for credentials, ours through SOCKS5 against ours
# through an HTTP proxy (target <= 1.2), with the connections each side opened.
set -euo pipefail
cd "$(dirname "$0")/../.."
cases=all count=20000 size_mib=1024 build=build/ci tls=0 cores= runs=5 proxy_step_ms=0
args=("$@")
while [ $# -gt 0 ]; do
    case "$1" in
    --cores) cores=$2; shift 2 ;;
    --case) cases=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --size-mib) size_mib=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --tls) tls=1; shift ;;
    --proxy-step-ms) proxy_step_ms=$2; shift 2 ;;
    -h | --help) sed -n '2,27p' "$0"; exit 0 ;;
    *) build=$1; shift ;;
    esac
done
if [ -n "$cores" ] && [ -z "${VELMORO_BENCH_CORES:-}" ]; then
    command -v taskset > /dev/null || { echo "missing taskset (util-linux)"; exit 2; }
    VELMORO_BENCH_CORES=$cores exec taskset -c "$cores" bash "$0" "${args[@]}"
fi
[ "$cases" = all ] && cases="small large mixed proxy"
bench="$build/bin/velmoro_download_bench"
[ -x "$bench" ] || { echo "build the velmoro_download_bench target first ($bench)"; exit 2; }
for tool in nginx curl sha256sum python3 openssl; do
    command -v "$tool" > /dev/null || { echo "missing $tool (scripts/install-deps.sh)"; exit 2; }
done
work=$(mktemp -d /tmp/velmoro-download-bench.XXXXXX)
proxy_pid=
trap '[ -n "$proxy_pid" ] && kill "$proxy_pid" 2>/dev/null; nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -s stop 2>/dev/null || true; rm -rf "$work"' EXIT

# Runs a shell command as a process of its own and prints the wall time from
# its start to its exit and the peak resident memory of its largest process
# (wait4 counts the waited-for children too): "wall=S process_rss_kb=K", then the
# command's own output. Args: output file, command.
cat > "$work/timed.py" <<'PY'
import os, subprocess, sys, time
out, command = sys.argv[1], sys.argv[2]
with open(out, "w") as sink:
    start = time.perf_counter()
    child = subprocess.Popen(["bash", "-c", command], stdout=subprocess.PIPE, text=True)
    text = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    sink.write(f"wall={wall:.6f} process_rss_kb={usage.ru_maxrss} {text.strip()}\n")
sys.exit(child.returncode)
PY
timed() { python3 "$work/timed.py" "$@"; }

# The faster hasher of the two on this machine; both check every file by its
# digest against SHA256SUMS ("<hex>  <path>" lines), from the current folder.
head -c $((64 << 20)) /dev/urandom > "$work/probe.bin"
timed "$work/probe-openssl" "openssl dgst -sha256 -r '$work/probe.bin' > /dev/null"
timed "$work/probe-sha256sum" "sha256sum '$work/probe.bin' > /dev/null"
rm -f "$work/probe.bin"
wall_of() { sed -n 's/^wall=\([0-9.]*\).*/\1/p' "$1"; }
if python3 -c "import sys; sys.exit(0 if float('$(wall_of "$work/probe-openssl")') < float('$(wall_of "$work/probe-sha256sum")') else 1)"; then
    hasher="openssl dgst -sha256"
    verify="cut -c67- '$work/SHA256SUMS' | xargs -d '\\n' openssl dgst -sha256 -r | sed 's/ \\*/  /' | cmp -s - '$work/SHA256SUMS'"
else
    hasher="sha256sum"
    verify="sha256sum -c --quiet '$work/SHA256SUMS'"
fi
echo "curl's side and the floor hash with $hasher"
# A free port from the system: bind port 0 and read which one it gave.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

site="$work/site"
# The proxy case's address: a name only its proxy resolves (to 127.0.0.1), so
# nothing reaches the files around it.
proxied_host=origin.velmoro.invalid
mkdir -p "$site/v1/game" "$site/v1/manifest/game" "$work/nginx/logs"
curl_tls=()
if [ "$tls" = 1 ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:$proxied_host \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2> /dev/null
  curl_tls=(--cacert "$work/cert.pem")
  export VELMORO_BENCH_CA="$work/cert.pem"
fi
# Another program may take the probed port before nginx binds it: try again with a new one.
for attempt in 1 2 3 4 5; do
port=$(free_port)
if [ "$tls" = 1 ]; then
  listen="listen 127.0.0.1:$port ssl; ssl_certificate $work/cert.pem; ssl_certificate_key $work/key.pem;"
  base="https://127.0.0.1:$port"
else
  listen="listen 127.0.0.1:$port;"
  base="http://127.0.0.1:$port"
fi
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 4;
error_log $work/nginx/logs/error.log;
pid $work/nginx/nginx.pid;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  keepalive_requests 1000000;
  default_type application/octet-stream;
  types { application/json json; }
  client_body_temp_path $work/nginx; proxy_temp_path $work/nginx; fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
  server { $listen root $site; location /v1/ { default_type application/json; } }
}
CONF
chmod -R a+rX "$work"
if nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2> "$work/nginx-start.log"; then
    started=1
    break
fi
started=0
done
[ "$started" = 1 ] || { cat "$work/nginx-start.log"; echo "nginx did not start"; exit 2; }
echo "nginx on $base"

# Writes the files of one case below $site/files/<case>/, the manifest the
# backend serves for it, SHA256SUMS and curl's config. Args: case, then
# "count:size" groups.
generate() {
    python3 - "$site" "$work" "$base" "$@" <<'PY'
import hashlib, json, os, sys
site, work, base, name = sys.argv[1:5]
root = os.path.join(site, "files", name)
files, total, sums, urls = [], 0, [], []
index = 0
for group in sys.argv[5:]:
    count, size = map(int, group.split(":"))
    for _ in range(count):
        rel = f"{name}/{index % 100:02d}/f{index}.bin" if count > 100 else f"{name}/f{index}.bin"
        path = os.path.join(site, "files", rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        digest = hashlib.sha256()
        with open(path, "wb") as out:
            left = size
            while left:
                piece = os.urandom(min(left, 16 << 20))
                digest.update(piece)
                out.write(piece)
                left -= len(piece)
        hexdigest = digest.hexdigest()
        files.append({"path": "files/" + rel, "size": size, "sha256": hexdigest, "download_url": "/files/" + rel})
        sums.append(f"{hexdigest}  {rel}\n")
        urls.append(f'url = "{base}/files/{rel}"\noutput = "{rel}"\n')
        total += size
        index += 1
manifest = {"target": "game/" + name, "metadata": {"version": name, "entrypoint": {"jar": files[0]["path"]}},
            "total_size": total, "files": files}
json.dump(manifest, open(os.path.join(site, "v1/manifest/game", name), "w"))
json.dump({"current_version": name}, open(os.path.join(site, "v1/game/current"), "w"))
open(os.path.join(work, "SHA256SUMS"), "w").writelines(sums)
open(os.path.join(work, "curl.conf"), "w").writelines(urls)
print(total)
PY
    chmod -R a+rX "$site"
}

# Runs one case: ours cold against curl + sha256sum, then ours warm against
# the sha256sum floor, $runs times each, interleaved so that drift in machine
# load hits both sides alike.
measure() {
    local name=$1 label=$2 total_bytes ours files run
    shift 2
    total_bytes=$(generate "$name" "$@")
    ours="$work/ours-$name"
    files="$ours/clients/velmoro/files"
    : > "$work/cold" && : > "$work/curl" && : > "$work/warm" && : > "$work/floor"
    for run in $(seq "$runs"); do
        rm -rf "$ours" "$work/curl-$name"
        mkdir -p "$work/curl-$name"
        timed "$work/one" "${VELMORO_BENCH_WRAP:-} '$bench' '$base' '$ours'"
        cat "$work/one" >> "$work/cold"
        timed "$work/one" "cd '$work/curl-$name' && curl ${curl_tls[*]} -s --no-progress-meter -f --parallel \
            --parallel-max 8 --create-dirs -K '$work/curl.conf' && $verify"
        cat "$work/one" >> "$work/curl"
    done
    find "$files" -type f -exec cat {} + > /dev/null
    for run in $(seq "$runs"); do
        timed "$work/one" "'$bench' '$base' '$ours'"
        cat "$work/one" >> "$work/warm"
        timed "$work/one" "cd '$files' && $verify"
        cat "$work/one" >> "$work/floor"
    done

    python3 - "$work" <<PY
import re, statistics, sys
work = sys.argv[1]
def runs(side):
    return [dict(re.findall(r"(\w+)=([0-9.]+)", line)) for line in open(f"{work}/{side}") if line.strip()]
def median(side, key):
    return statistics.median(float(r[key]) for r in runs(side))
def peak(side):
    return max(float(r["process_rss_kb"]) for r in runs(side)) / 1024
mb = $total_bytes / 1048576
cold, curl, warm, floor = (median(s, "wall") for s in ("cold", "curl", "warm", "floor"))
cores = $(nproc)
target = (1.1 if "$name" == "small" else 0.8) if cores <= 2 else 1.0
ratio = cold / curl
print(f"case $name: $label = {mb:.0f} MiB, {'https' if $tls else 'http'}, cores: $(nproc), "
      f"medians of $runs interleaved runs, whole processes")
print(f"  ours cold install          {cold:8.2f} s  {mb/cold:6.0f} MB/s  peak RSS {peak('cold'):.0f} MB")
print(f"  curl -Z 8 + hash check     {curl:8.2f} s  {mb/curl:6.0f} MB/s  peak RSS {peak('curl'):.0f} MB  ($hasher)")
print(f"  ratio ours / curl (time)   {ratio:8.2f}  (target <= {target}: {'met' if ratio <= target else 'missed'})")
print(f"  ours warm check            {warm:8.2f} s  {mb/warm:6.0f} MB/s  peak RSS {peak('warm'):.0f} MB")
print(f"  hash floor                 {floor:8.2f} s  {mb/floor:6.0f} MB/s")
print(f"  ratio warm / floor (time)  {warm/floor:8.2f}")
keys = ("seconds", "manifest", "check", "download", "verify")
phases = {k: median("cold", k) for k in keys if all(k in r for r in runs("cold"))}
print("  phases (cold, in process, medians): " + " ".join(f"{k}={v:.3f}" for k, v in phases.items()))
PY
    rm -rf "$ours" "$work/curl-$name" "$site/files/$name"
}

# The proxy case: ours cold through a SOCKS5 proxy against ours cold
# through an HTTP proxy, the same proxy program asking for the same
# credentials, $runs interleaved runs each; a new proxy per run counts the
# connections that run opened.
measure_proxy() {
    local name=proxy label="400 x 256 KiB" total_bytes ours run side address
    total_bytes=$(generate "$name" "400:262144")
    ours="$work/ours-$name"
    : > "$work/socks" && : > "$work/http"
    for run in $(seq "$runs"); do
        for side in socks http; do
            rm -rf "$ours" "$work/proxy-port" "$work/proxy-count"
            python3 bench/download/proxy.py bench 'p@ss w0rd' "$work/proxy-port" "$work/proxy-count" \
                "$proxy_step_ms" &
            proxy_pid=$!
            while [ ! -s "$work/proxy-port" ]; do
                kill -0 "$proxy_pid" 2> /dev/null || { echo "the bench proxy did not start"; exit 2; }
                sleep 0.05
            done
            address="127.0.0.1:$(cat "$work/proxy-port")"
            [ "$side" = socks ] && address="socks5://bench:p%40ss%20w0rd@$address" ||
                address="http://bench:p%40ss%20w0rd@$address"
            timed "$work/one" "env -u no_proxy -u NO_PROXY https_proxy='$address' \
                '$bench' 'https://$proxied_host:$port' '$ours'"
            kill -TERM "$proxy_pid" && wait "$proxy_pid"
            proxy_pid=
            echo "$(cat "$work/one") connections=$(cat "$work/proxy-count")" >> "$work/$side"
        done
    done
    python3 - "$work" <<PY
import re, statistics, sys
work = sys.argv[1]
def runs(side):
    return [dict(re.findall(r"(\w+)=([0-9.]+)", line)) for line in open(f"{work}/{side}") if line.strip()]
def median(side, key):
    return statistics.median(float(r[key]) for r in runs(side))
mb = $total_bytes / 1048576
socks, http = median("socks", "wall"), median("http", "wall")
ratio = socks / http
print(f"case $name: $label = {mb:.0f} MiB, https through a proxy with credentials ($proxy_step_ms ms per "
      f"handshake step), cores: $(nproc), medians of $runs interleaved runs, whole processes")
print(f"  ours through SOCKS5        {socks:8.2f} s  {mb/socks:6.0f} MB/s  proxy connections {median('socks', 'connections'):.0f}")
print(f"  ours through HTTP proxy    {http:8.2f} s  {mb/http:6.0f} MB/s  proxy connections {median('http', 'connections'):.0f}")
print(f"  ratio SOCKS5 / HTTP (time) {ratio:8.2f}  (target <= 1.2: {'met' if ratio <= 1.2 else 'missed'})")
PY
    rm -rf "$ours" "$site/files/$name"
}

for c in $cases; do
    case "$c" in
    proxy)
        if [ "$tls" = 1 ]; then measure_proxy; else echo "case proxy: runs over https only (--tls)"; fi ;;
    small) measure small "$count x 1 KiB" "$count:1024" ;;
    large) measure large "2 x $size_mib MiB" "2:$((size_mib * 1048576))" ;;
    mixed) measure mixed "400 x 256 KiB + 4 x 64 MiB" "400:262144" "4:67108864" ;;
    *) echo "unknown case $c"; exit 2 ;;
    esac
done
