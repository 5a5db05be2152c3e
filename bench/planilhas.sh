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

# Wall time of one read (best of 3) and peak memory, for our reader.
melhor() {
  local best=""
  for _ in 1 2 3; do
    local t0 t1 d
    t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
    d=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$d" -lt "$best" ]; then best=$d; fi
  done
  echo "$best"
}
pico_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

for ext in xlsx xlsb ods; do
  f="$DIR/grande.$ext"
  [ -f "$f" ] || { echo "$ext: ausente"; continue; }
  ms=$(melhor "$BIN" --ler "$f")
  kb=$(pico_kb "$BIN" --ler "$f")
  echo "nosso $ext: ${ms} ms, pico ${kb} KB"
done
ratio_mem=$(awk -v kb="$(pico_kb "$BIN" --ler "$DIR/grande.xlsx")" -v x="$xml" 'BEGIN{printf "%.2f", kb*1024/x}')
echo "pico de memória / XML da aba (xlsx): ${ratio_mem} (meta < 4)"

if [ $tem_node = 1 ]; then
  ms_node=$(melhor node -e '
    const X=require("xlsx");
    const wb=X.readFile(process.argv[1]);
    const ws=wb.Sheets[wb.SheetNames[0]];
    const rows=X.utils.sheet_to_json(ws,{header:1,raw:false,defval:""});
    if(rows.length<2) process.exit(1);' "$DIR/grande.xlsx")
  ms_nosso=$(melhor "$BIN" --ler "$DIR/grande.xlsx")
  echo "node xlsx: ${ms_node} ms; nosso: ${ms_nosso} ms; razão $(awk -v a="$ms_node" -v b="$ms_nosso" 'BEGIN{printf "%.2f", a/b}') (meta ≥ 2)"
fi
"$BIN" --benchmark_filter='BM_GerarPlanilha' 2>/dev/null | grep BM_
