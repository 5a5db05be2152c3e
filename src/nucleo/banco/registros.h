#pragma once
// Typed records of the local store's tables, as the store operations write and read them.
// Members are the columns in camelCase (`tenant_id` -> tenantId); a nullable column is an
// optional. Timestamps are ISO-8601 UTC text with milliseconds and a final Z; columns ending
// in `_json` hold JSON text as the application wrote it (the store does not parse them).
// Plain values, any thread.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "nucleo/banco/status.h"

namespace quarvo::banco {

// ---- templates ----

struct Template {
  std::int64_t id = 0;
  std::string nome;
  std::string destino;  // `chave` of the Destino
  std::optional<std::int64_t> tenantId;
  std::optional<std::string> descricao;
  std::optional<std::string> versaoCatalogo;
  std::string configJson;  // the ConfigImportacao
  bool favorito = false;
  std::int64_t usos = 0;
  std::optional<std::string> usadoEm;  // nullopt: never applied
  std::string criadoEm;
  std::string atualizadoEm;
};

// Arguments of salvarTemplate. `config` is stored as its JSON text.
struct DadosTemplate {
  std::optional<std::int64_t> id;  // present: update that template; absent: a new one
  std::string nome;
  std::string destino;
  std::optional<std::int64_t> tenantId;
  std::optional<std::string> descricao;
  std::optional<std::string> versaoCatalogo;
  nlohmann::ordered_json config = nlohmann::ordered_json::object();
};

// ---- jobs ----

struct Job {
  std::int64_t id = 0;
  std::optional<std::int64_t> templateId;
  std::optional<std::string> templateNome;
  std::string destino;
  std::optional<std::string> destinoNome;
  std::int64_t tenantId = 0;
  std::optional<std::string> tenantNome;
  std::optional<std::int64_t> turmaId;
  std::optional<std::string> turmaNome;
  std::string ambiente = "producao";
  std::optional<std::string> arquivoNome;
  std::optional<std::string> arquivoCaminho;
  std::optional<std::string> arquivoHash;
  std::optional<std::int64_t> arquivoTamanho;
  std::int64_t totalLinhas = 0;
  std::string modo = "criar";  // "criar", "upsert" or "atualizar"
  StatusJob status = StatusJob::Rascunho;
  std::optional<std::string> configJson;
  std::optional<std::string> resumoJson;  // ContagemLinhas as JSON, when the job concluded
  std::optional<std::string> usuarioNome;
  std::string criadoEm;
  std::optional<std::string> iniciadoEm;
  std::optional<std::string> finalizadoEm;
};

// Arguments of inserirJob: the columns of `jobs` but `id`, `resumo_json`, `iniciado_em`,
// `finalizado_em` and `criado_em` (which is now). The defaults are the ones an absent value
// takes.
struct NovoJob {
  std::optional<std::int64_t> templateId;
  std::optional<std::string> templateNome;
  std::string destino;
  std::optional<std::string> destinoNome;
  std::int64_t tenantId = 0;
  std::optional<std::string> tenantNome;
  std::optional<std::int64_t> turmaId;
  std::optional<std::string> turmaNome;
  std::string ambiente = "producao";
  std::optional<std::string> arquivoNome;
  std::optional<std::string> arquivoCaminho;
  std::optional<std::string> arquivoHash;
  std::optional<std::int64_t> arquivoTamanho;
  std::int64_t totalLinhas = 0;
  std::string modo = "criar";
  StatusJob status = StatusJob::Rascunho;
  std::optional<std::string> configJson;
  std::optional<std::string> usuarioNome;
};

// ---- job rows ----

struct JobLinha {
  std::int64_t jobId = 0;
  std::int64_t linha = 0;  // source line number (first data row = 2)
  std::optional<std::string> chaveDedupe;
  std::optional<std::string> payloadJson;
  StatusLinha status = StatusLinha::Pendente;
  std::optional<std::string> registroId;
  std::int64_t tentativas = 0;
  std::optional<std::string>
      estagio;  // "filtro", "mapeamento", "lookup", "validacao", "gravacao", "rollback"
  std::optional<std::string> erro;
  std::optional<std::string> atualizadoEm;
  // What an "ok" row did on the platform: "criado" or "atualizado" (absent otherwise).
  std::optional<std::string> operacao;
};

// One row given to inserirLinhas. `payload` is stored as its JSON text (NULL when absent);
// `payloadTexto`, when set, is that text already written (textoJson) and is stored instead.
struct NovaLinha {
  std::int64_t linha = 0;
  std::optional<std::string> chaveDedupe;
  std::optional<nlohmann::ordered_json> payload;
  std::optional<std::string> payloadTexto;
  StatusLinha status = StatusLinha::Pendente;
  std::optional<std::string> erro;
  std::optional<std::string> estagio;
};

// The outcome of one row written by atualizarLinha. Absent values are written as NULL.
struct ResultadoLinha {
  StatusLinha status = StatusLinha::Pendente;
  std::optional<std::string> registroId;
  std::optional<std::string> erro;
  std::optional<std::string> estagio;
  bool incrementaTentativa = false;
  std::optional<std::string> operacao;  // "criado" or "atualizado" for an "ok" row
};

// Rows of a job per status; `total` is the sum of every status.
struct ContagemLinhas {
  std::int64_t total = 0;
  std::int64_t pendente = 0;
  std::int64_t ok = 0;
  std::int64_t duplicado = 0;
  std::int64_t erro = 0;
  std::int64_t ignorado = 0;
  bool operator==(const ContagemLinhas&) const = default;
};

// The JSON form stored as `resumo_json`: {"total":..,"pendente":..,"ok":..,"duplicado":..,
// "erro":..,"ignorado":..}.
std::string contagemParaJson(const ContagemLinhas& c);

// ---- job log ----

struct EntradaLog {
  std::int64_t id = 0;  // order of writing
  std::int64_t jobId = 0;
  std::string nivel;  // "info", "aviso" or "erro"
  std::string mensagem;
  std::optional<std::string> detalheJson;
  std::string criadoEm;
};

// ---- reconciliation ----

struct Conciliacao {
  std::int64_t id = 0;
  std::string nome;
  std::optional<std::string> descricao;
  std::int64_t tenantId = 0;
  std::optional<std::string> tenantNome;
  std::string ambiente = "producao";
  StatusConciliacao status = StatusConciliacao::Rascunho;
  std::string criadoEm;
  std::string atualizadoEm;
  std::optional<std::string> finalizadoEm;
};

// Arguments of criarConciliacao.
struct NovaConciliacao {
  std::string nome;
  std::optional<std::string> descricao;
  std::int64_t tenantId = 0;
  std::optional<std::string> tenantNome;
  std::string ambiente = "producao";
};

// A load of an area: the member job with its place in the area.
struct Carga {
  Job job;
  std::int64_t conciliacaoId = 0;
  std::int64_t ordem = 0;
};

struct Vinculo {
  std::int64_t id = 0;
  std::int64_t conciliacaoId = 0;
  std::string nome;
  std::int64_t jobDependenteId = 0;
  std::string campoOrigem;
  std::int64_t jobReferenciaId = 0;
  std::string campoReferencia;
  std::string campoDestino;
  bool obrigatorio = true;
  std::string criadoEm;
};

// Arguments of criarVinculo. `obrigatorio` is false only when given false.
struct NovoVinculo {
  std::int64_t conciliacaoId = 0;
  std::string nome;
  std::int64_t jobDependenteId = 0;
  std::string campoOrigem;
  std::int64_t jobReferenciaId = 0;
  std::string campoReferencia;
  std::string campoDestino;
  std::optional<bool> obrigatorio;
};

}  // namespace quarvo::banco
