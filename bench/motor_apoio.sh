# Shared by motor.sh and falhas_motor.sh (sourced, not run): a private network namespace (the
# command-line program talks to the build's address, 127.0.0.1:6206, which must not be another
# developer's stand-in), the stand-in started on a fresh data folder, a signed-in environment and
# a formandos CSV with 15 columns and a unique CPF and e-mail per row.

# Re-runs the calling script inside its own user+network namespace with loopback up.
entrar_no_namespace() {
  if [ -z "${QUARVO_NS:-}" ]; then
    exec unshare -rn env QUARVO_NS=1 bash "$0" "$@"
  fi
  ip link set lo up
}

# iniciar_plataforma BUILD PASTA [opções...]: starts the stand-in on 6206 and waits for it;
# sets PID_PLATAFORMA.
iniciar_plataforma() {
  local build=$1 pasta=$2
  shift 2
  mkdir -p "$pasta"
  cat >"$pasta/semente.json" <<'JSON'
{"tenants": [{"id": 1, "name": "Demo", "code": "demo"}],
 "users": [{"id": 1, "tenant_id": 1, "email": "ana@exemplo.com.br", "password": "senha-ana", "name": "Ana Souza",
            "username": "ana", "channels": ["email"]}],
 "turmas": [{"id": 42, "tenant_id": 1, "nome_turma": "Medicina 2026", "ano_formatura": 2026}],
 "lookups": {}, "unavailable": []}
JSON
  "$build/plataforma" --porta 6206 --dados "$pasta/dados" --semente "$pasta/semente.json" --testes "$@" \
    >"$pasta/plataforma.log" 2>&1 &
  PID_PLATAFORMA=$!
  for _ in $(seq 1 200); do
    curl -sf http://127.0.0.1:6206/__teste/saude >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "a plataforma não respondeu" >&2
  return 1
}

parar_plataforma() {
  kill "$PID_PLATAFORMA" 2>/dev/null || true
  wait "$PID_PLATAFORMA" 2>/dev/null || true
}

# Signs in and exports QUARVO_TOKEN / QUARVO_TENANT; HOME and the data folder go to PASTA so no
# saved session or store of the user is touched.
entrar_plataforma() {
  local pasta=$1
  export HOME="$pasta/home" XDG_CONFIG_HOME="$pasta/home/.config" XDG_DATA_HOME="$pasta/home/.local/share"
  export XDG_STATE_HOME="$pasta/home/.local/state" QUARVO_PASTA_DADOS="$pasta/importador"
  mkdir -p "$HOME" "$QUARVO_PASTA_DADOS"
  QUARVO_TOKEN=$(curl -sf -X POST -H 'Content-Type: application/json' \
    -d '{"username": "ana@exemplo.com.br", "password": "senha-ana"}' \
    http://127.0.0.1:6206/api/membership/auth/login | python3 -c 'import json,sys; print(json.load(sys.stdin)["data"]["access_token"])')
  export QUARVO_TOKEN QUARVO_TENANT=1
}

# gerar_csv N ARQUIVO [PREFIXO]
gerar_csv() {
  python3 - "$1" "$2" "${3:-}" <<'PY'
import sys
n, caminho, prefixo = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def cpf(i):
    d = [int(c) for c in str(100000000 + i)[-9:]]
    for j in (9, 10):
        r = sum(d[k] * (j + 1 - k) for k in range(j)) * 10 % 11
        d.append(0 if r == 10 else r)
    s = ''.join(map(str, d))
    return f"{s[:3]}.{s[3:6]}.{s[6:9]}-{s[9:]}"
nomes = ["maria da silva", "JOÃO PEREIRA DOS SANTOS", "ana  lima", "Pedro de Souza"]
with open(caminho, "w", encoding="utf-8") as f:
    f.write("Nome completo;CPF;Email pessoal;Data nascimento;Telefone celular;Estado;CEP;Beca manga cm;Curso;"
            "Endereço;Cidade;Matricula;Nome mae;RG;Sexo\n")
    for i in range(n):
        f.write(f"{prefixo}{nomes[i % 4]};{cpf(i)};aluno{prefixo}{i}@escola.com.br;15/08/2001;(11) 98765-4321;SP;"
                f"01310-100;1.234,56;Direito;Rua das Flores, {i};Campinas;RA{100000 + i};Joana Silva;"
                f"12.345.678-9;F\n")
PY
}

# CPU seconds (user + system) a process has used so far.
cpu_de() {
  awk -v t="$(getconf CLK_TCK)" '{print ($14 + $15) / t}' "/proc/$1/stat"
}
