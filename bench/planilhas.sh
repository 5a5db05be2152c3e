#!/usr/bin/env bash
# Side by side: our workbook reader against node with the npm package "xlsx" on the same
# 100,000-row × 20-column file, peak memory against the sheet XML size, and the same data as
# xlsb and ods. Not part of the tests; node, the npm package and LibreOffice are needed only
# here (NODE_PATH must reach the package; soffice makes the ods copy; the xlsb copy comes from
# the npm package).
#   bash bench/planilhas.sh            (build dir: build/planilhas-rel, or $BUILD)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/planilhas-rel}
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DIMPORTADOR_BENCH=ON -DIMPORTADOR_UI=OFF >/dev/null
fi
cmake --build "$BUILD" --target bench_planilhas -j2 >/dev/null
BIN="$BUILD/bench/bench_planilhas"
DIR=$(realpath -m "$BUILD/bench/planilhas")
mkdir -p "$DIR"
export QUARVO_BENCH_PLANILHAS="$DIR"
[ -f "$DIR/grande.xlsx" ] || "$BIN" --gerar "$DIR/grande.xlsx"

tem_node=0
if command -v node >/dev/null && node -e 'require("xlsx")' 2>/dev/null; then tem_node=1; fi
if [ $tem_node = 1 ] && [ ! -f "$DIR/grande.xlsb" ]; then
  node -e 'const X=require("xlsx");X.writeFile(X.readFile(process.argv[1],{cellNF:true}),process.argv[2],{bookType:"xlsb"})' \
    "$DIR/grande.xlsx" "$DIR/grande.xlsb"
fi
if command -v soffice >/dev/null && [ ! -f "$DIR/grande.ods" ]; then
  (cd "$DIR" && soffice --headless --convert-to ods grande.xlsx >/dev/null 2>&1) || true
fi

xml=$(unzip -l "$DIR/grande.xlsx" xl/worksheets/sheet1.xml | awk 'NR==4{print $1}')
echo "grande.xlsx: $(stat -c %s "$DIR/grande.xlsx") bytes; sheet XML $xml bytes"

# Best of 3 runs: wall time, CPU time (user + system: the fair figure on a shared machine) and
# peak resident memory, as "wall_ms cpu_ms pico_kb".
medir() {
  local bw="" bc="" pk=0
  for _ in 1 2 3; do
    local saida w c k
    saida=$(/usr/bin/time -f "%e %U %S %M" "$@" 2>&1 >/dev/null | tail -1)
    w=$(awk '{printf "%d", $1*1000}' <<<"$saida")
    c=$(awk '{printf "%d", ($2+$3)*1000}' <<<"$saida")
    k=$(awk '{print $4}' <<<"$saida")
    if [ -z "$bw" ] || [ "$w" -lt "$bw" ]; then bw=$w; fi
    if [ -z "$bc" ] || [ "$c" -lt "$bc" ]; then bc=$c; fi
    if [ "$k" -gt "$pk" ]; then pk=$k; fi
  done
  echo "$bw $bc $pk"
}

declare -A cpu
for ext in xlsx xlsb ods; do
  f="$DIR/grande.$ext"
  [ -f "$f" ] || { echo "$ext: ausente"; continue; }
  read -r w c k < <(medir "$BIN" --ler "$f")
  cpu[$ext]=$c
  echo "nosso $ext: ${w} ms de relógio, ${c} ms de CPU, pico ${k} KB"
  if [ "$ext" = xlsx ]; then
    echo "pico de memória / XML da aba: $(awk -v kb="$k" -v x="$xml" 'BEGIN{printf "%.2f", kb*1024/x}') (meta < 4)"
  fi
done
for ext in xlsb ods; do
  [ -n "${cpu[$ext]:-}" ] && echo "$ext / xlsx (CPU): $(awk -v a="${cpu[$ext]}" -v b="${cpu[xlsx]}" 'BEGIN{printf "%.2f", a/b}') (meta ≤ 1.5)"
done

if [ $tem_node = 1 ]; then
  read -r w c k < <(medir node -e '
    const X=require("xlsx");
    const wb=X.readFile(process.argv[1]);
    const ws=wb.Sheets[wb.SheetNames[0]];
    const rows=X.utils.sheet_to_json(ws,{header:1,raw:false,defval:""});
    if(rows.length<2) process.exit(1);' "$DIR/grande.xlsx")
  echo "node xlsx: ${w} ms de relógio, ${c} ms de CPU, pico ${k} KB"
  echo "node / nosso (CPU): $(awk -v a="$c" -v b="${cpu[xlsx]}" 'BEGIN{printf "%.2f", a/b}') (meta ≥ 2)"
fi
"$BIN" --benchmark_filter='BM_GerarPlanilha' 2>/dev/null | grep BM_
