#!/usr/bin/env bash
# The engine's client cost: `importador importar` of N formandos rows (default 100,000) with the
# default rules (batches of 100, 3 workers) into the stand-in with no delay; prints the CPU
# seconds of the importer process and of the stand-in, and the importer's CPU per record
# (target: at most 20 µs, preparation included), split at the "preparado" line into the
# preparation (reading, assembly, store) and the sending.
#   bench/motor.sh [BUILD_DIR] [N]        (a release build with `importador` and `plataforma`)
#   MOTOR_PERF=/tmp/motor.data bench/motor.sh ...   also records a profile of the importer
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

python3 - "$N" "$BUILD" "$PASTA" "$PID_PLATAFORMA" <<'PY'
import os, subprocess, sys, time
n, build, pasta, plataforma = int(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4])
tck = os.sysconf("SC_CLK_TCK")
def cpu(pid):  # user + system seconds of a live process
    campos = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(campos[11]) + int(campos[12])) / tck
antes = cpu(plataforma)
inicio = time.monotonic()
with open(f"{pasta}/saida.json", "w") as saida, open(f"{pasta}/progresso.txt", "w") as progresso:
    # MOTOR_PERF=ARQUIVO records a profile of the importer (the CPU figures then include perf's).
    perf = ["perf", "record", "--call-graph", os.environ.get("MOTOR_PERF_PILHA", "fp"), "-o", os.environ["MOTOR_PERF"]] if os.environ.get("MOTOR_PERF") else []
    p = subprocess.Popen(perf + [f"{build}/importador", "importar", "--destino", "formandos", "--turma", "42",
                          "--arquivo", f"{pasta}/formandos.csv"], stdout=saida, stderr=progresso)
    # The CPU at the end of the preparation, seen by polling the progress file (a few ms late).
    preparo = None
    while p.poll() is None and preparo is None:
        if "preparado" in open(f"{pasta}/progresso.txt").read():
            try:
                preparo = (cpu(p.pid), cpu(plataforma), time.monotonic())
            except OSError:
                pass
        time.sleep(0.005)
    _, estado, uso = os.wait4(p.pid, 0)
real = time.monotonic() - inicio
depois = cpu(plataforma)
print("contagem:", open(f"{pasta}/saida.json").read().strip())
for linha in open(f"{pasta}/progresso.txt"):
    if linha.startswith("Job"): print(linha.rstrip())
cliente = uso.ru_utime + uso.ru_stime
print(f"linhas: {n}  tempo: {real:.2f} s  ({n / real:,.0f} linhas/s)")
print(f"CPU do importador: {cliente:.2f} s (usuário {uso.ru_utime:.2f}, sistema {uso.ru_stime:.2f})  "
      f"CPU da plataforma: {depois - antes:.2f} s")
if preparo:
    envio = cliente - preparo[0]
    print(f"  preparação: {preparo[0]:.2f} s de CPU ({preparo[0] / n * 1e6:.1f} µs/registro), "
          f"{preparo[2] - inicio:.2f} s")
    print(f"  envio: {envio:.2f} s de CPU ({envio / n * 1e6:.1f} µs/registro), {real - (preparo[2] - inicio):.2f} s; "
          f"plataforma no envio: {depois - preparo[1]:.2f} s")
print(f"CPU do importador por registro: {cliente / n * 1e6:.1f} µs")
PY
