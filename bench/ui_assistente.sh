#!/usr/bin/env bash
# The simulation and execution steps against the command line, in a release build under the
# offscreen platform, on formandos CSVs mapped automatically (15 fields):
#  - simulating N_SIM rows (default 1,000,000): `importador simular` and the simulation screen,
#    alternated (target: the screen at most 1.2 x the command line, progress at least 4 times a
#    second, no UI-thread stall over 50 ms);
#  - executing N_EXEC rows (default 100,000) into the stand-in: `importador importar` and the
#    execution screen, each on a fresh stand-in, alternated (target: at most 1.1 x, no stall over
#    50 ms).
#   bench/ui_assistente.sh [BUILD_DIR]     (a release build with importador, plataforma and
#                                           bench_ui_assistente)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/motor_apoio.sh
entrar_no_namespace "$@"
BUILD=$(realpath "${1:-build/release}")
N_SIM=${N_SIM:-1000000}
N_EXEC=${N_EXEC:-100000}
RODADAS=${RODADAS:-2}
PASTA=$(mktemp -d)
trap 'parar_plataforma; rm -rf "$PASTA"' EXIT
export QT_QPA_PLATFORM=offscreen
echo "carga: $(cut -d' ' -f1-3 /proc/loadavg)"

gerar_csv "$N_SIM" "$PASTA/simular.csv"
gerar_csv "$N_EXEC" "$PASTA/executar.csv"
TIMEFORMAT=%R

iniciar_plataforma "$BUILD" "$PASTA/plataforma"
entrar_plataforma "$PASTA"
for _ in $(seq 1 "$RODADAS"); do
  t=$( { time "$BUILD/importador" simular --destino formandos --turma 42 --arquivo "$PASTA/simular.csv" \
           >/dev/null 2>&1; } 2>&1 )
  echo "importador simular: $t s"
  "$BUILD/bench/bench_ui_assistente" simular "$PASTA/simular.csv" 2>/dev/null
done
parar_plataforma

# Each execution on a stand-in of its own, so that no run finds the records of another.
rodada=0
fresca() {
  rodada=$((rodada + 1))
  iniciar_plataforma "$BUILD" "$PASTA/plataforma-$rodada"
  entrar_plataforma "$PASTA/sessao-$rodada"
}
for _ in $(seq 1 "$RODADAS"); do
  fresca
  t=$( { time "$BUILD/importador" importar --destino formandos --turma 42 --arquivo "$PASTA/executar.csv" \
           >/dev/null 2>&1; } 2>&1 )
  echo "importador importar: $t s"
  parar_plataforma
  fresca
  "$BUILD/bench/bench_ui_assistente" executar "$PASTA/executar.csv" 2>/dev/null
  parar_plataforma
done
echo "carga: $(cut -d' ' -f1-3 /proc/loadavg)"
