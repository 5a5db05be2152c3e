#!/usr/bin/env bash
# Reading big text sources side by side (hyperfine): every row of a CSV through lerBloco
# (importador ler --contar) against arquivo_info on the same file and against Python's csv
# module; blocks of 1,000 and 2,000; a windows-1252 copy; the file doubled; and JSON Lines
# against json.loads per line. Peak memory with /usr/bin/time.
#
#   bench/leitura.sh [BUILD_DIR] [MiB]     BUILD_DIR defaults to build/release, MiB to 1024
#
# The build needs -DCMAKE_BUILD_TYPE=Release -DIMPORTADOR_BENCH=ON. Files go to /tmp and stay
# there for the next run (delete /tmp/quarvo_leitura_* to regenerate).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
MIB=${2:-1024}
JSONL_MIB=${JSONL_MIB:-200}
IMP="$BUILD/importador"
GEN="$BUILD/bench/bench_leitura"
CSV=/tmp/quarvo_leitura_${MIB}.csv
CSV2=/tmp/quarvo_leitura_$((MIB * 2)).csv
CSV1252=/tmp/quarvo_leitura_${MIB}_1252.csv
JSONL=/tmp/quarvo_leitura_${JSONL_MIB}.jsonl
RUNS=${RUNS:-3}

[ -f "$CSV" ] || "$GEN" --gerar-csv "$CSV" "$MIB"
[ -f "$CSV2" ] || "$GEN" --gerar-csv "$CSV2" $((MIB * 2))
[ -f "$CSV1252" ] || "$GEN" --gerar-csv "$CSV1252" "$MIB" windows-1252
[ -f "$JSONL" ] || "$GEN" --gerar-jsonl "$JSONL" "$JSONL_MIB"

info() { echo "$IMP comando arquivo_info '{\"caminho\":\"$1\",\"opcoes\":{\"encoding\":null}}'"; }
ler() { echo "$IMP ler --arquivo $1 --formato csv --delimitador ';' --contar --bloco ${2:-1000}"; }
PY_CSV='python3 -c '"'"'import csv,sys; sum(1 for _ in csv.reader(open(sys.argv[1], newline="", encoding="utf-8"), delimiter=";"))'"'"
PY_CSV_1252='python3 -c '"'"'import csv,sys; sum(1 for _ in csv.reader(open(sys.argv[1], newline="", encoding="cp1252"), delimiter=";"))'"'"
PY_JSONL='python3 -c '"'"'import json,sys; sum(1 for l in open(sys.argv[1], encoding="utf-8") if l.strip() and json.loads(l) is not None)'"'"

echo "== CSV ${MIB} MiB ($(wc -l < "$CSV") lines): arquivo_info, lerBloco 1000 and 2000, python csv"
hyperfine -w 1 -r "$RUNS" -N --export-markdown /tmp/quarvo_leitura_csv.md \
  -n arquivo_info "$(info "$CSV")" \
  -n "ler bloco 1000" "$(ler "$CSV" 1000)" \
  -n "ler bloco 2000" "$(ler "$CSV" 2000)" \
  -n "python csv" "$PY_CSV $CSV"

echo "== CSV twice as big (${CSV2##*/}): lerBloco 1000"
hyperfine -w 1 -r "$RUNS" -N -n "ler ${MIB} MiB" "$(ler "$CSV")" -n "ler $((MIB * 2)) MiB" "$(ler "$CSV2")"

echo "== windows-1252: arquivo_info, lerBloco 1000 and 2000, python csv"
hyperfine -w 1 -r "$RUNS" -N \
  -n arquivo_info "$(info "$CSV1252")" \
  -n "ler bloco 1000" "$(ler "$CSV1252" 1000)" \
  -n "ler bloco 2000" "$(ler "$CSV1252" 2000)" \
  -n "python csv cp1252" "$PY_CSV_1252 $CSV1252"

echo "== JSON Lines ${JSONL_MIB} MiB: importador ler vs json.loads per line"
hyperfine -w 1 -r "$RUNS" -N \
  -n "ler jsonl" "$IMP ler --arquivo $JSONL --contar" \
  -n "python json.loads" "$PY_JSONL $JSONL"

echo "== peak memory (KiB)"
for c in "$(ler "$CSV" 1000)" "$(ler "$CSV" 2000)" "$(ler "$CSV1252" 1000)" "$(ler "$CSV2" 1000)"; do
  /usr/bin/time -f "%M KiB  $c" bash -c "$c > /dev/null"
done
/usr/bin/time -f "%M KiB  jsonl" "$IMP" ler --arquivo "$JSONL" --contar > /dev/null
