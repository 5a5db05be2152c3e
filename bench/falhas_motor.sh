#!/usr/bin/env bash
# Crash and resume sweep (outside CI): `importador importar` of a 20,000-row formandos file is
# killed with SIGKILL at PONTOS random moments (default 20), then `importador continuar JOB`
# finishes it (a kill before the job was prepared imports again). After each point: the
# stand-in holds each record exactly once, every row of the job is "ok", and the local store
# passes PRAGMA integrity_check. Each point uses a fresh stand-in and store.
#   bench/falhas_motor.sh [BUILD_DIR] [PONTOS] [N]
# PLATAFORMA_OPCOES adds stand-in options to every run (injected faults, answer shapes), e.g.
#   PLATAFORMA_OPCOES="--taxa-500 0.05 --taxa-queda 0.05 --forma-resposta semIdLista"
# DESFAZER=1 then undoes each job (`importador desfazer`, faults off) and checks that the
# stand-in holds no record and that every record was removable. With answers that name no id, a
# point killed while batches were in flight fails it: on `continuar` those rows' records are
# already there, so the rows cannot be told from records that existed before the job, and undo
# counts them (semId) instead of deleting them.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/motor_apoio.sh
entrar_no_namespace "$@"
BUILD=$(realpath "${1:-build/release}")
PONTOS=${2:-20}
N=${3:-20000}
read -r -a OPCOES <<<"${PLATAFORMA_OPCOES:-}"
RAIZ=$(mktemp -d)
trap 'parar_plataforma 2>/dev/null; rm -rf "$RAIZ"' EXIT
gerar_csv "$N" "$RAIZ/formandos.csv"

importar() {
  "$BUILD/importador" importar --destino formandos --turma 42 --arquivo "$RAIZ/formandos.csv" "$@"
}

# One whole run gives the span the kill moments are drawn from.
iniciar_plataforma "$BUILD" "$RAIZ/base/plataforma" "${OPCOES[@]}"
entrar_plataforma "$RAIZ/base"
inicio=$(date +%s.%N)
importar >/dev/null 2>&1 || true
DURACAO=$(python3 -c "import time; print(time.time() - $inicio)")
parar_plataforma
echo "execução inteira: ${DURACAO}s"

falhas=0
for ponto in $(seq 1 "$PONTOS"); do
  P="$RAIZ/p$ponto"
  iniciar_plataforma "$BUILD" "$P/plataforma" "${OPCOES[@]}"
  entrar_plataforma "$P"
  espera=$(python3 -c "import random; print(round(random.uniform(0.05, $DURACAO), 3))")
  # The program itself in the background (not a shell function), so the kill reaches it.
  "$BUILD/importador" importar --destino formandos --turma 42 --arquivo "$RAIZ/formandos.csv" \
    >"$P/saida1.json" 2>"$P/erro1.txt" &
  pid=$!
  sleep "$espera"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  job=$(sed -n 's/^Job \([0-9]*\) preparado.*/\1/p' "$P/erro1.txt" | head -1)
  if [ -z "$job" ]; then
    fase="preparação"
    importar >"$P/saida2.json" 2>"$P/erro2.txt" || true
    job=$(sed -n 's/^Job \([0-9]*\) preparado.*/\1/p' "$P/erro2.txt" | head -1)
  else
    fase="envio"
    "$BUILD/importador" continuar "$job" >"$P/saida2.json" 2>"$P/erro2.txt" || true
  fi
  integridade=$(sqlite3 "$QUARVO_PASTA_DADOS/importador.db" "PRAGMA integrity_check")
  status=$(sqlite3 "$QUARVO_PASTA_DADOS/importador.db" \
    "SELECT group_concat(status || '=' || n) FROM (SELECT status, COUNT(*) n FROM job_linhas WHERE job_id = $job GROUP BY status)")
  registros=$(curl -sf "http://127.0.0.1:6206/__teste/registros/formandos?tenant=1" | python3 -c '
import json, sys
r = json.load(sys.stdin)["registros"]
cpfs = [x["dados"].get("cpf") for x in r]
print(len(r), len(set(cpfs)))')
  read -r total distintos <<<"$registros"
  desfeito=""
  restantes=0
  if [ -n "${DESFAZER:-}" ]; then
    curl -sf -X DELETE http://127.0.0.1:6206/__teste/falhas >/dev/null
    desfeito=$("$BUILD/importador" desfazer "$job" 2>"$P/erro3.txt" || true)
    restantes=$(curl -sf "http://127.0.0.1:6206/__teste/registros/formandos?tenant=1" |
      python3 -c 'import json, sys; print(len(json.load(sys.stdin)["registros"]))')
  fi
  ok="sim"
  if [ "$integridade" != "ok" ] || [ "$status" != "ok=$N" ] || [ "$total" != "$N" ] || [ "$distintos" != "$N" ] ||
    { [ -n "${DESFAZER:-}" ] && { [ "$restantes" != 0 ] || [ "$desfeito" != "{\"removidos\":$N,\"falhas\":[],\"semId\":0}" ]; }; }; then
    ok="NÃO"
    falhas=$((falhas + 1))
  fi
  printf 'ponto %2d: morto após %6ss (%s), job %s: %s; plataforma: %s registros, %s distintos; integridade: %s%s; ok: %s\n' \
    "$ponto" "$espera" "$fase" "$job" "$status" "$total" "$distintos" "$integridade" \
    "${DESFAZER:+; desfazer: $desfeito, restam $restantes}" "$ok"
  parar_plataforma
done
echo "pontos com falha: $falhas de $PONTOS"
[ "$falhas" -eq 0 ]
