#!/usr/bin/env bash
# Download benchmark. Serves a generated client manifest (400 files of
# 256 KiB and 4 of 64 MiB) from nginx on 127.0.0.1 and measures, side by side:
# our cold install, our warm check, aria2c (8 connections) + sha256sum -c,
# and the floor: sha256sum of the same files from the page cache.
#   bash bench/download/run.sh [build-folder]     (default build/ci)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/ci}
bench="$build/bin/velmoro_download_bench"
[ -x "$bench" ] || { echo "build the velmoro_download_bench target first ($bench)"; exit 2; }
work=$(mktemp -d /tmp/velmoro-download-bench.XXXXXX)
port=18931
trap 'nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -s stop 2>/dev/null || true; rm -rf "$work"' EXIT

site="$work/site"
mkdir -p "$site/files" "$site/v1/game" "$site/v1/manifest/game" "$work/nginx/logs"
for i in $(seq 1 400); do head -c 262144 /dev/urandom > "$site/files/small-$i.bin"; done
for i in 1 2 3 4; do head -c 67108864 /dev/urandom > "$site/files/large-$i.bin"; done
(cd "$site/files" && sha256sum ./*.bin > "$work/SHA256SUMS")
python3 - "$site" "$work/SHA256SUMS" <<'PY'
import json, os, sys
site, sums = sys.argv[1], sys.argv[2]
files, total = [], 0
for line in open(sums):
    digest, name = line.split()
    name = name[2:]
    size = os.path.getsize(os.path.join(site, "files", name))
    total += size
    files.append({"path": "files/" + name, "size": size, "sha256": digest, "download_url": "/files/" + name})
manifest = {"target": "game/bench", "metadata": {"version": "bench", "entrypoint": {"jar": files[0]["path"]}},
            "total_size": total, "files": files}
json.dump(manifest, open(os.path.join(site, "v1/manifest/game/bench"), "w"))
json.dump({"current_version": "bench"}, open(os.path.join(site, "v1/game/current"), "w"))
PY
total_bytes=$(du -cb "$site"/files/*.bin | tail -1 | cut -f1)
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 4;
error_log $work/nginx/logs/error.log;
pid $work/nginx/nginx.pid;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  keepalive_requests 100000;
  default_type application/octet-stream;
  types { application/json json; }
  client_body_temp_path $work/nginx; proxy_temp_path $work/nginx; fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
  server { listen 127.0.0.1:$port; root $site; location /v1/ { default_type application/json; } }
}
CONF
chmod -R a+rX "$work"
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf"
base="http://127.0.0.1:$port"

now() { date +%s.%N; }
mbps() { python3 -c "print(f'{$total_bytes/1048576/($2-$1):.0f}')"; }

# Ours, cold: everything missing.
cold=$("$bench" "$base" "$work/ours")
cold_s=$(sed -E 's/.*seconds=([0-9.]+).*/\1/' <<<"$cold")
cold_rss=$(sed -E 's/.*peak_rss_kb=([0-9]+).*/\1/' <<<"$cold")
# Ours, warm: everything present (check pass and verify pass).
warm=$("$bench" "$base" "$work/ours")
warm_s=$(sed -E 's/.*seconds=([0-9.]+).*/\1/' <<<"$warm")
warm_rss=$(sed -E 's/.*peak_rss_kb=([0-9]+).*/\1/' <<<"$warm")

# aria2c with 8 parallel connections, then sha256sum -c.
sed -e "s|^|$base/files/|" <(ls "$site/files") > "$work/urls.txt"
mkdir -p "$work/aria/files"
t0=$(now)
aria2c -q -j 8 -x 1 --max-connection-per-server=8 --file-allocation=none --allow-overwrite=true \
  -d "$work/aria/files" -i "$work/urls.txt"
(cd "$work/aria/files" && sha256sum -c --quiet "$work/SHA256SUMS")
t1=$(now)
aria_s=$(python3 -c "print($t1-$t0)")

# Floor: sha256sum from the page cache.
cat "$work/ours/clients/velmoro/files/"*.bin > /dev/null
t0=$(now)
(cd "$work/ours/clients/velmoro/files" && sha256sum ./*.bin > /dev/null)
t1=$(now)
floor_s=$(python3 -c "print($t1-$t0)")

python3 - <<PY
mb = $total_bytes / 1048576
cold, warm, aria, floor = $cold_s, $warm_s, $aria_s, $floor_s
print(f"files: 400 x 256 KiB + 4 x 64 MiB = {mb:.0f} MiB")
print(f"ours cold install     {mb/cold:8.0f} MB/s  ({cold:.2f} s, peak RSS {$cold_rss/1024:.0f} MB)")
print(f"ours warm check       {mb/warm:8.0f} MB/s  ({warm:.2f} s, peak RSS {$warm_rss/1024:.0f} MB)")
print(f"aria2c -j8 + sha256sum{mb/aria:8.0f} MB/s  ({aria:.2f} s)")
print(f"sha256sum floor       {mb/floor:8.0f} MB/s  ({floor:.2f} s)")
print(f"ratio ours cold / aria2c+sha256sum (speed): {aria/cold:.2f}  (target >= 1.0)")
print(f"ratio ours warm / sha256sum floor (time):   {warm/floor:.2f}  (target <= 1.3)")
PY
