#!/usr/bin/env bash
# The window's figures in a release build under the offscreen platform:
#  - cold start to the first painted frame, whole process (hyperfine over
#    app_importador --sair-apos-primeira-pintura, each run with a fresh per-user folder and
#    no saved session, so the sign-in path is the one measured);
#  - theme switch and the longest UI-thread stall during sign-in, the update check and the
#    download (the "[figura]" lines the screen tests print from their event-loop probe).
#
#   bench/ui.sh [BUILD_DIR]      BUILD_DIR defaults to build/release
#
# The build needs -DCMAKE_BUILD_TYPE=Release -DIMPORTADOR_SANITIZERS=OFF -DIMPORTADOR_UI=ON and
# the targets app_importador, plataforma, importador, teste_ui_kit, teste_ui_login, teste_ui_shell,
# teste_ui_assistente.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build/release}
RUNS=${RUNS:-30}
export QT_QPA_PLATFORM=offscreen
# The machine is shared: the load average goes with the figures.
echo "carga: $(cut -d' ' -f1-3 /proc/loadavg)"
casa=$(mktemp -d /tmp/quarvo-ui-bench-XXXXXX)
trap 'rm -rf "$casa"' EXIT

# A fresh state and config folder per run: no saved session, default theme.
hyperfine --warmup 3 --runs "$RUNS" -N \
  --prepare "rm -rf $casa/estado $casa/config" \
  "env XDG_STATE_HOME=$casa/estado XDG_CONFIG_HOME=$casa/config XDG_DATA_HOME=$casa/dados QUARVO_PASTA_DADOS=$casa/dados $BUILD/app_importador --sair-apos-primeira-pintura"

for t in teste_ui_kit teste_ui_login teste_ui_shell; do
  "$BUILD/tests/$t" 2>/dev/null | grep '^\[figura\]' || true
done
# The mapping, links and rules steps (opening, filter keystroke, editor change, links loading).
QUARVO_FIGURAS=1 "$BUILD/tests/teste_ui_assistente" --gtest_filter='*Figuras' 2>/dev/null | grep '^\[figura\]' || true
echo "carga: $(cut -d' ' -f1-3 /proc/loadavg)"
