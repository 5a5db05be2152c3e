#!/usr/bin/env bash
# Delimiter and header detection over generated exports with known answers: the project's
# detection (delimiter and header line both right) beside DuckDB's sniff_csv (delimiter), on
# the same corpus.
#
#   bench/deteccao.sh [BUILD_DIR] [N] [SEMENTE]   BUILD_DIR defaults to build/release; N to 480
#
# The build needs -DIMPORTADOR_BENCH=ON (any build type: this measures answers, not time).
# DuckDB comes from the npm package @duckdb/node-api, installed on first use under
# $DUCKDB_NODE_DIR (/tmp/quarvo_duckdb_node by default), outside the project and its build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
N=${2:-480}
SEMENTE=${3:-2026}
NODE_DIR=${DUCKDB_NODE_DIR:-/tmp/quarvo_duckdb_node}
DIR=$(mktemp -d /tmp/quarvo_deteccao_XXXXXX)
trap 'rm -rf "$DIR"' EXIT

"$BUILD/bench/bench_deteccao" "$DIR" "$N" "$SEMENTE" 2>"$DIR/erros_projeto.txt" >"$DIR/projeto.txt"
if [ ! -d "$NODE_DIR/node_modules/@duckdb/node-api" ]; then
  mkdir -p "$NODE_DIR"
  (cd "$NODE_DIR" && npm install --no-save --no-audit --no-fund @duckdb/node-api >/dev/null)
fi
NODE_PATH="$NODE_DIR/node_modules" node bench/deteccao_duckdb.cjs "$DIR" 2>"$DIR/erros_duckdb.txt" >"$DIR/duckdb.txt"

paste -d "|" <(sed "s/$/          /" "$DIR/projeto.txt" | cut -c1-62) <(head -8 "$DIR/duckdb.txt") | sed "s/|/  |  /"
echo
sed -n "9,\$p" "$DIR/duckdb.txt"
echo
echo "Arquivos em que o projeto errou: $(wc -l <"$DIR/erros_projeto.txt")"
head -20 "$DIR/erros_projeto.txt"
echo "Arquivos em que o DuckDB errou o delimitador: $(wc -l <"$DIR/erros_duckdb.txt")"
head -10 "$DIR/erros_duckdb.txt"
