#!/usr/bin/env bash
# arquivo_info against `wc -l` on a 1 GiB text file (same run, warm cache), the last 1,000
# lines read with arquivo_ler_linhas, and peak memory of both commands.
# Usage: bench/arquivos.sh [build dir, default build/release]
# Targets: arquivo_info >= 80 % of wc -l throughput; peak memory < 32 MiB;
#          last 1,000 lines <= 1.5 x arquivo_info.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/release}/importador"
arquivo="${QUARVO_BENCH_ARQUIVO:-/tmp/quarvo_bench_1g.csv}"
[ -x "$bin" ] || { echo "não encontrado: $bin (construa em release)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine não instalado (scripts/instalar-dependencias)" >&2; exit 1; }

gib=$((1024 * 1024 * 1024))
if [ ! -f "$arquivo" ] || [ "$(stat -c %s "$arquivo")" -ne "$gib" ]; then
  echo "Gerando $arquivo (1 GiB)..."
  bloco=$(mktemp)
  # 1 MiB of CSV lines of varied length, repeated; the last block is cut at a line end.
  awk 'BEGIN { n = 0; while (n < 1048576) { l = sprintf("%d;Nome %d;São Paulo;%s;2024-01-01", i, (i * 7919) % 10007, substr("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 1, i % 61)); print l; n += length(l) + 1; i++ } }' >"$bloco"
  : >"$arquivo"
  while [ "$(stat -c %s "$arquivo")" -lt "$gib" ]; do cat "$bloco" >>"$arquivo"; done
  truncate -s "$gib" "$arquivo"
  # End on a line feed so that both counts agree.
  printf '\n' | dd of="$arquivo" bs=1 seek=$((gib - 1)) conv=notrunc status=none
  rm -f "$bloco"
fi

linhas=$(wc -l <"$arquivo")
inicio=$((linhas - 1000))
info="$bin comando arquivo_info '{\"caminho\":\"$arquivo\",\"opcoes\":{}}'"
ultimas="$bin comando arquivo_ler_linhas '{\"caminho\":\"$arquivo\",\"inicio\":$inicio,\"quantidade\":1000,\"opcoes\":{}}'"
echo "Arquivo: $arquivo, $linhas linhas"
echo "arquivo_info: $(eval "$info")"

json=$(mktemp)
hyperfine --warmup 3 --runs 15 --export-json "$json" -N \
  -n "wc -l" "wc -l $arquivo" \
  -n "arquivo_info" "$info" \
  -n "arquivo_ler_linhas (últimas 1.000)" "$ultimas"

python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
wc, info, ult = r["wc -l"], r["arquivo_info"], r["arquivo_ler_linhas (últimas 1.000)"]
print(f"wc -l {wc*1000:.1f} ms; arquivo_info {info*1000:.1f} ms; últimas 1.000 linhas {ult*1000:.1f} ms")
print(f"vazão de arquivo_info / wc -l: {100*wc/info:.0f} % (meta >= 80 %)")
print(f"últimas 1.000 linhas / arquivo_info: {ult/info:.2f} x (meta <= 1.5)")
PY
rm -f "$json"

for nome in info ultimas; do
  kb=$( { eval "/usr/bin/time -v ${!nome}" >/dev/null; } 2>&1 | awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }')
  echo "pico de memória ($nome): $((kb / 1024)) MiB (meta < 32 MiB)"
done
