#!/usr/bin/env bash
# The engine's client cost: `importador importar` of N formandos rows (default 100,000) with the
# default rules (batches of 100, 3 workers) into the stand-in with no delay; prints the CPU
# seconds of the importer process and of the stand-in, and the importer's CPU per record
# (target: at most 20 µs, preparation included).
#   bench/motor.sh [BUILD_DIR] [N]        (a release build with `importador` and `plataforma`)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/motor_apoio.sh
entrar_no_namespace "$@"
BUILD=$(realpath "${1:-build/release}")
N=${2:-100000}
PASTA=$(mktemp -d)
trap 'parar_plataforma; rm -rf "$PASTA"' EXIT

gerar_csv "$N" "$PASTA/formandos.csv"
iniciar_plataforma "$BUILD" "$PASTA/plataforma"
entrar_plataforma "$PASTA"

antes=$(cpu_de "$PID_PLATAFORMA")
TIMEFORMAT='%R %U %S'
{ time "$BUILD/importador" importar --destino formandos --turma 42 --arquivo "$PASTA/formandos.csv" \
    >"$PASTA/saida.json" 2>"$PASTA/progresso.txt"; } 2>"$PASTA/tempo.txt"
depois=$(cpu_de "$PID_PLATAFORMA")
read -r real usuario sistema <"$PASTA/tempo.txt"
echo "contagem: $(cat "$PASTA/saida.json")"
grep -E "^Job" "$PASTA/progresso.txt" || true
python3 - "$N" "$real" "$usuario" "$sistema" "$antes" "$depois" <<'PY'
import sys
n, real, u, s, a, d = int(sys.argv[1]), *map(float, sys.argv[2:])
cliente = u + s
print(f"linhas: {n}  tempo: {real:.2f} s  ({n / real:,.0f} linhas/s)")
print(f"CPU do importador: {cliente:.2f} s (usuário {u:.2f}, sistema {s:.2f})  CPU da plataforma: {d - a:.2f} s")
print(f"CPU do importador por registro: {cliente / n * 1e6:.1f} µs")
PY
