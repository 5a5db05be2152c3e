// The engine's sending: one row, one request with its retries, one batch and its answer.
#include "nucleo/execucao/envio.h"

#include <algorithm>
#include <cmath>

#include <simdjson.h>

#include "nucleo/banco/linhas_job.h"
#include "nucleo/comum/texto.h"
#include "nucleo/execucao/motor_importacao.h"
#include "nucleo/validacao/comparacao.h"

namespace quarvo::execucao {

using Json = nlohmann::ordered_json;

std::optional<std::string> extrairId(const Json& dados) {
  if (!dados.is_object()) return std::nullopt;
  auto membro = [](const Json& o, const char* nome) -> const Json* {
    if (!o.is_object()) return nullptr;
    const auto it = o.find(nome);
    if (it == o.end() || it->is_null()) return nullptr;
    return &*it;
  };
  const Json* achado = membro(dados, "id");
  if (!achado) achado = membro(dados, "Id");
  if (!achado)
    if (const Json* d = membro(dados, "data")) achado = membro(*d, "id");
  if (!achado)
    if (const Json* d = membro(dados, "dados")) achado = membro(*d, "id");
  if (!achado) achado = membro(dados, "insertId");
  if (!achado) achado = membro(dados, "registro_id");
  if (!achado) return std::nullopt;
  return textoDeId(*achado).value_or(achado->dump());
}

LeituraLote lerResultadosLote(const Json& resultados, std::size_t linhas) {
  LeituraLote r;
  r.entradas.assign(linhas, nullptr);
  r.indeterminadas.assign(linhas, 0);
  if (!resultados.is_array()) return r;
  std::vector<int> vezes(linhas, 0);
  for (std::size_t q = 0; q < resultados.size(); ++q) {
    const Json& e = resultados[q];
    std::optional<std::size_t> linha;
    const auto indice = e.is_object() ? e.find("indice") : e.end();
    if (e.is_object() && indice != e.end() && !indice->is_null()) {
      if (indice->is_number_unsigned() || (indice->is_number_integer() && indice->get<std::int64_t>() >= 0))
        linha = indice->get<std::uint64_t>();
      else if (indice->is_number_float() && indice->get<double>() >= 0 &&
               indice->get<double>() == std::floor(indice->get<double>()) && indice->get<double>() < 1e15)
        linha = static_cast<std::size_t>(indice->get<double>());
    } else {
      linha = q;
    }
    if (!linha || *linha >= linhas) {
      r.ambigua = true;
      continue;
    }
    if (++vezes[*linha] > 1) r.ambigua = true;
    r.entradas[*linha] = &e;
  }
  for (std::size_t p = 0; p < linhas; ++p)
    if (vezes[p] > 1 || (r.ambigua && vezes[p] == 0)) {
      r.indeterminadas[p] = 1;
      r.entradas[p] = nullptr;
    }
  return r;
}

bool textoIndicaDuplicado(const std::string& erro) {
  const std::string t = comum::minusculas(erro);
  return t.find("duplicad") != std::string::npos || t.find("já existe") != std::string::npos ||
         t.find("ja existe") != std::string::npos;
}

namespace {

// textoDeId, with the integer ids of a batch answer written directly (the same digits as the
// JSON dump, without setting up a serializer for every row).
std::optional<std::string> idDaEntrada(const Json& valor) {
  if (valor.is_number_integer())
    return valor.is_number_unsigned() ? std::to_string(valor.get<std::uint64_t>())
                                      : std::to_string(valor.get<std::int64_t>());
  return textoDeId(valor);
}

std::string cortar(const std::string& texto) {
  return comum::comprimentoUtf16(texto) > kMaximoErro
             ? comum::fatiaUtf16(texto, 0, static_cast<long long>(kMaximoErro))
             : texto;
}

Json lerPayload(const banco::JobLinha& l) {
  if (!l.payloadJson) return Json::object();
  return Json::parse(*l.payloadJson);  // unreadable stored data fails the task
}

// Appends the row's stored payload to a request body as JSON text. The text was written by the
// store's JSON dump, so a batch is assembled from the texts themselves instead of parsing every
// payload and dumping the batch again; simdjson only checks it. A text simdjson refuses (one it
// cannot hold, such as an integer beyond 64 bits) goes through the full parser and its dump, which
// also throws for unreadable data and so fails the task as before.
void anexarPayload(std::string& corpo, const banco::JobLinha& l) {
  if (!l.payloadJson) {
    corpo += "{}";
    return;
  }
  thread_local simdjson::dom::parser verificador;
  if (!verificador.parse(*l.payloadJson).error()) {
    corpo += *l.payloadJson;
    return;
  }
  corpo += Json::parse(*l.payloadJson).dump();
}

// What an "ok" row did. A record created while one of the same natural key existed before the
// run, whose answer named no id, may not be a new record at all (the platform may have kept the
// old one): its kind stays unknown, so neither the lookup by key nor undo ever touches it.
std::optional<std::string> operacaoCriacao(bool atualizacao, bool semId, bool chaveExistia) {
  if (atualizacao) return "atualizado";
  if (semId && chaveExistia) return std::nullopt;
  return "criado";
}

bool retentavel(int status) {
  return status == 0 || status >= 500;
}

std::string textoErro(const api::ResultadoApi& r) {
  return r.erro.value_or("Erro " + std::to_string(r.status));
}

std::chrono::milliseconds esperaDaTentativa(int tentativa) {
  return kEsperaBase * (1 << (tentativa - 1));
}

std::chrono::milliseconds esperaDoFreio(const api::ResultadoApi& r) {
  if (r.aguardar && *r.aguardar > 0)
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(*r.aguardar * 1000)));
  return kFreioPadrao;
}

std::string substituirId(const std::string& caminho, const std::string& id) {
  std::string r = caminho;
  const auto p = r.find(":id");
  if (p != std::string::npos) r.replace(p, 3, api::codificarUrl(id));
  return r;
}

}  // namespace

int MotorImportacao::falhar(std::int64_t linha, const std::string& mensagem) {
  gravar(linha, banco::ResultadoLinha{banco::StatusLinha::Erro, std::nullopt, cortar(mensagem), "gravacao",
                                      true, std::nullopt});
  avisarErro(linha, mensagem);
  ++m_feitasNaSessao;
  return 1;
}

int MotorImportacao::enviarUma(const banco::JobLinha& l) {
  if (m_cancelar.load()) return 0;
  Json payload = lerPayload(l);
  const std::string* existente = nullptr;
  if (l.chaveDedupe) {
    const auto it = m_config.existentes.find(*l.chaveDedupe);
    if (it != m_config.existentes.end()) existente = &it->second;
  }
  const Regras& regras = m_config.regras;
  const AoDuplicar acao = regras.modo == ModoEscrita::Criar ? regras.aoDuplicar : AoDuplicar::Atualizar;
  if (existente) {
    if (acao == AoDuplicar::Ignorar) {
      gravar(l.linha, banco::ResultadoLinha{banco::StatusLinha::Duplicado, *existente, std::nullopt,
                                            "gravacao", false, std::nullopt});
      ++m_feitasNaSessao;
      return 0;
    }
    if (acao == AoDuplicar::Atualizar) {
      if (!m_config.destino.endpoints.atualizar) return falhar(l.linha, kErroSemAtualizacao);
      Json restrito = validacao::filtrarPayloadAtualizacao(
          payload, validacao::OpcoesAtualizacao{regras.camposAtualizaveis, regras.naoSobrescreverComVazio});
      if (restrito.empty()) {
        gravar(l.linha, banco::ResultadoLinha{banco::StatusLinha::Ignorado, *existente, kErroNadaAtualizar,
                                              "gravacao", false, std::nullopt});
        ++m_feitasNaSessao;
        return 0;
      }
      return enviarRequisicao(l.linha, "PUT", substituirId(*m_config.destino.endpoints.atualizar, *existente),
                              restrito, *existente);
    }
    // "criar_assim_mesmo": created like a new record.
  }
  if (regras.modo == ModoEscrita::Atualizar) return falhar(l.linha, kErroSomenteAtualizar);
  return enviarRequisicao(l.linha, "POST", m_config.destino.endpoints.criar, payload, std::nullopt,
                          existente != nullptr);
}

int MotorImportacao::enviarRequisicao(std::int64_t linha, const std::string& metodo,
                                      const std::string& caminho, const Json& corpo,
                                      const std::optional<std::string>& idConhecido, bool chaveExistia) {
  api::OpcoesRequisicao opcoes;
  opcoes.method = metodo;
  opcoes.body = corpo;
  opcoes.signal = &m_cancelar;
  opcoes.headers.emplace_back("X-Import-Key", chaveIdempotencia(linha));
  for (int tentativa = 1; tentativa <= kTentativas; ++tentativa) {
    if (!respeitarFreio()) {
      m_deixouPendente = true;
      return 0;
    }
    const api::ResultadoApi r = m_cliente.tentarApi(caminho, opcoes);
    if (r.status == 0 && m_cancelar.load()) {
      // Aborted in flight: the row stays pending and its key makes a later resend harmless.
      m_deixouPendente = true;
      return 0;
    }
    if (r.ok) {
      const std::optional<std::string> id = idConhecido ? idConhecido : extrairId(r.dados);
      const bool semId = !id || id->empty();
      gravar(linha, banco::ResultadoLinha{banco::StatusLinha::Ok, id, std::nullopt, "gravacao", true,
                                          operacaoCriacao(metodo == "PUT", semId, chaveExistia)});
      if (semId) ++m_criadasSemId;
      ++m_feitasNaSessao;
      return 0;
    }
    const std::string erro = textoErro(r);
    if (r.status == 409 || textoIndicaDuplicado(erro)) {
      gravar(linha, banco::ResultadoLinha{banco::StatusLinha::Duplicado, extrairId(r.dados), std::nullopt,
                                          "gravacao", true, std::nullopt});
      ++m_feitasNaSessao;
      return 0;
    }
    if (r.status == 429) {
      const auto espera = esperaDoFreio(r);
      moverFreio(espera);
      const auto segundos = (espera.count() + 999) / 1000;
      registrarLog("aviso", "Limite de requisições atingido: aguardando " + std::to_string(segundos) + "s");
      continue;
    }
    if (!retentavel(r.status) || tentativa == kTentativas) {
      gravar(linha, banco::ResultadoLinha{banco::StatusLinha::Erro, std::nullopt, cortar(erro), "gravacao",
                                          true, std::nullopt});
      avisarErro(linha, erro);
      ++m_feitasNaSessao;
      return 1;
    }
    if (!aguardar(esperaDaTentativa(tentativa))) {
      m_deixouPendente = true;
      return 0;
    }
  }
  // Every attempt rate-limited: the row stays pending for a later window.
  m_deixouPendente = true;
  return 1;
}

int MotorImportacao::enviarLote(std::span<const banco::JobLinha> linhas) {
  if (m_cancelar.load() || linhas.empty()) return 0;
  std::size_t tamanho = 16;
  for (const auto& l : linhas) tamanho += (l.payloadJson ? l.payloadJson->size() : 2) + 1;
  std::string corpo;
  corpo.reserve(tamanho);
  corpo += "{\"registros\":[";
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    if (i) corpo += ',';
    anexarPayload(corpo, linhas[i]);
  }
  corpo += "]}";
  api::OpcoesRequisicao opcoes;
  opcoes.method = "POST";
  opcoes.corpoJson = std::move(corpo);
  opcoes.signal = &m_cancelar;
  opcoes.headers.emplace_back("X-Import-Key", m_config.hashArquivo + ":" + std::to_string(m_config.jobId) +
                                                  ":lote:" + std::to_string(linhas.front().linha));
  // Rows already settled by an answer. An answer that leaves some rows undetermined settles the
  // others and counts as a failed attempt for the rest: the same request goes again under the
  // same key, and what is still undetermined after the last attempt is sent row by row.
  std::vector<char> decididas(linhas.size(), 0);
  int erros = 0;
  const auto restantes = [&] { return static_cast<int>(std::count(decididas.begin(), decididas.end(), 0)); };
  const auto reprocessar = [&](const std::string& erro) {
    registrarLog("aviso", "Lote de " + std::to_string(restantes()) + " recusado (" + erro +
                              "); reprocessando individualmente");
    for (std::size_t p = 0; p < linhas.size(); ++p)
      if (!decididas[p]) erros += enviarUma(linhas[p]);
    return erros;
  };
  for (int tentativa = 1; tentativa <= kTentativas; ++tentativa) {
    if (!respeitarFreio()) {
      m_deixouPendente = true;
      return erros;
    }
    const api::ResultadoApi r = m_cliente.tentarApi(*m_config.destino.endpoints.lote, opcoes);
    if (r.status == 0 && m_cancelar.load()) {
      m_deixouPendente = true;
      return erros;
    }
    std::string erro;
    if (r.ok) {
      erros += registrarResultadoLote(linhas, r.dados, decididas);
      if (restantes() == 0) return erros;
      erro = kErroLoteAmbiguo;
    } else if (r.status == 429) {
      moverFreio(esperaDoFreio(r));
      continue;
    } else {
      erro = textoErro(r);
      if (!retentavel(r.status)) return reprocessar(erro);
    }
    if (tentativa == kTentativas) return reprocessar(erro);
    if (!aguardar(esperaDaTentativa(tentativa))) {
      m_deixouPendente = true;
      return erros;
    }
  }
  // Every attempt rate-limited: the unsettled rows stay pending for a later window.
  m_deixouPendente = true;
  return erros + restantes();
}

bool MotorImportacao::chaveExistia(const banco::JobLinha& l) const {
  return l.chaveDedupe && m_config.existentes.contains(*l.chaveDedupe);
}

int MotorImportacao::registrarResultadoLote(std::span<const banco::JobLinha> linhas, const Json& dados,
                                            std::vector<char>& decididas) {
  const Json vazio = Json::array();
  const Json& resultados = dados.is_object() && dados.contains("resultados") && dados["resultados"].is_array()
                               ? dados["resultados"]
                               : vazio;
  std::vector<std::pair<std::int64_t, std::string>> falhas;
  std::vector<banco::StatusLinha> status;
  std::vector<char> novas;
  std::int64_t semId = 0;
  // One transaction: the outcomes an answer settles are written all or none, so a crash never
  // leaves part of them pending (which would regroup those rows under another batch key on the
  // next run).
  m_banco.emTransacao([&] {
    falhas.clear();
    status.clear();
    semId = 0;
    novas.assign(linhas.size(), 0);
    if (!resultados.empty()) {
      const LeituraLote leitura = lerResultadosLote(resultados, linhas.size());
      for (std::size_t p = 0; p < linhas.size(); ++p) {
        if (decididas[p] || leitura.indeterminadas[p]) continue;
        novas[p] = 1;
        const Json* entrada = leitura.entradas[p];
        const bool objeto = entrada && entrada->is_object();
        const bool recusada = objeto && entrada->contains("ok") && (*entrada)["ok"] == false;
        if (recusada) {
          std::string erro = "Erro no lote";
          if (entrada->contains("erro") && (*entrada)["erro"].is_string() &&
              !(*entrada)["erro"].get<std::string>().empty())
            erro = (*entrada)["erro"].get<std::string>();
          banco::atualizarLinha(m_banco, m_config.jobId, linhas[p].linha,
                                banco::ResultadoLinha{banco::StatusLinha::Erro, std::nullopt, cortar(erro),
                                                      "gravacao", true, std::nullopt});
          status.push_back(banco::StatusLinha::Erro);
          falhas.emplace_back(linhas[p].linha, std::move(erro));
          continue;
        }
        std::optional<std::string> id;
        if (objeto && entrada->contains("id")) id = idDaEntrada((*entrada)["id"]);
        const bool duplicado = objeto && entrada->contains("duplicado") && (*entrada)["duplicado"] == true;
        const bool semIdAqui = !duplicado && (!id || id->empty());
        banco::atualizarLinha(
            m_banco, m_config.jobId, linhas[p].linha,
            banco::ResultadoLinha{
                duplicado ? banco::StatusLinha::Duplicado : banco::StatusLinha::Ok, id, std::nullopt,
                "gravacao", true,
                duplicado ? std::nullopt : operacaoCriacao(false, semIdAqui, chaveExistia(linhas[p]))});
        status.push_back(duplicado ? banco::StatusLinha::Duplicado : banco::StatusLinha::Ok);
        if (semIdAqui) ++semId;
      }
    } else {
      const Json* ids =
          dados.is_object() && dados.contains("ids") && dados["ids"].is_array() ? &dados["ids"] : nullptr;
      for (std::size_t p = 0; p < linhas.size(); ++p) {
        if (decididas[p]) continue;
        novas[p] = 1;
        std::optional<std::string> id;
        if (ids && p < ids->size()) id = idDaEntrada((*ids)[p]);
        const bool semIdAqui = !id || id->empty();
        banco::atualizarLinha(
            m_banco, m_config.jobId, linhas[p].linha,
            banco::ResultadoLinha{banco::StatusLinha::Ok, id, std::nullopt, "gravacao", true,
                                  operacaoCriacao(false, semIdAqui, chaveExistia(linhas[p]))});
        status.push_back(banco::StatusLinha::Ok);
        if (semIdAqui) ++semId;
      }
    }
  });
  for (std::size_t p = 0; p < linhas.size(); ++p)
    if (novas[p]) decididas[p] = 1;
  for (const banco::StatusLinha s : status) contar(s);
  m_criadasSemId += semId;
  m_feitasNaSessao += static_cast<std::int64_t>(status.size());
  for (const auto& [linha, erro] : falhas) avisarErro(linha, erro);
  return static_cast<int>(falhas.size());
}

}  // namespace quarvo::execucao
