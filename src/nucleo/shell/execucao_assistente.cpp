/*
 * Freezes the wizard state into a Retrato, then simulates or executes from that copy. The file's
 * mark links the two: retratoImportacao takes it, simularRetrato hands it on in the result, and
 * prepararExecucao compares it with the disk before the job is prepared. prepararEnvio comes after
 * that, with the id of the job, and works from the stored job instead of the snapshot.
 */
#include "nucleo/shell/execucao_assistente.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/execucao/job_servidor.h"

namespace quarvo::shell {

using Json = nlohmann::ordered_json;

std::optional<MarcaArquivo> marcaArquivo(const leitura::ConfigOrigem& config) {
  if (!config.caminho || config.caminho->empty()) return std::nullopt;
  std::error_code erro;
  const std::filesystem::path caminho(*config.caminho);
  // The error_code overloads turn a missing or unreadable file into nullopt instead of an
  // exception. Both facts are needed: a size without a time gives no mark.
  const auto tamanho = std::filesystem::file_size(caminho, erro);
  if (erro) return std::nullopt;
  const auto quando = std::filesystem::last_write_time(caminho, erro);
  if (erro) return std::nullopt;
  MarcaArquivo m;
  m.tamanho = static_cast<std::uint64_t>(tamanho);
  // Counted from the file clock's own epoch, which need not be 1970, so the number serves to
  // compare marks and not to show a date.
  m.modificadoNs = std::chrono::duration_cast<std::chrono::nanoseconds>(quando.time_since_epoch()).count();
  return m;
}

std::shared_ptr<const Retrato> retratoImportacao(const ImportacaoProvider& estado) {
  if (!estado.destino() || !estado.origem()) return nullptr;
  auto r = std::make_shared<Retrato>();
  r->catalogo = &estado.catalogo();
  r->montagem = contextoMontagem(estado);
  r->origem = estado.origem();
  r->configOrigem = estado.configOrigem();
  r->regras = estado.regras();
  r->dados = dadosJob(estado, AutorJob{});
  if (r->configOrigem) r->marca = marcaArquivo(*r->configOrigem);
  return r;
}

validacao::ResultadoSimulacao simularRetrato(const Retrato& retrato,
                                             const validacao::OpcoesSimulacao& opcoes) {
  validacao::ResultadoSimulacao r = validacao::simularImportacao(*retrato.origem, retrato.contexto(), opcoes);
  r.arquivo = retrato.marca;
  return r;
}

AutorJob autorDaSessao(const Json& tenant, const Json& user) {
  AutorJob u;
  auto texto = [](const Json& o, const char* chave) -> std::optional<std::string> {
    if (!o.is_object()) return std::nullopt;
    const auto it = o.find(chave);
    // Empty text counts as absent, which is what lets the user's name fall back: name "" with
    // username "ana" gives "ana".
    if (it == o.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
  };
  if (tenant.is_object()) {
    if (const auto it = tenant.find("id"); it != tenant.end()) {
      if (it->is_number_integer())
        u.tenantId = it->get<std::int64_t>();
      else if (it->is_string())
        try {
          // Text that does not start with a number, or one too large for the type, throws; the
          // catch then leaves tenantId at its default 0.
          u.tenantId = std::stoll(it->get<std::string>());
        } catch (const std::exception&) {
        }
    }
  }
  u.tenantNome = texto(tenant, "name");
  u.usuarioNome = texto(user, "name");
  if (!u.usuarioNome) u.usuarioNome = texto(user, "username");
  return u;
}

execucao::DadosJob dadosJob(const Retrato& retrato, const AutorJob& autor) {
  // Works on a copy, as the snapshot is const and shared, so one Retrato can serve several runs
  // with different authors.
  execucao::DadosJob d = retrato.dados;
  d.tenantId = autor.tenantId;
  d.tenantNome = autor.tenantNome;
  d.usuarioNome = autor.usuarioNome;
  return d;
}

std::string mensagemArquivoAlterado(const std::string& nome) {
  return "O arquivo \"" + nome +
         "\" foi alterado ou removido depois da simulação. Escolha o arquivo de novo e simule antes de "
         "executar.";
}

void exigirArquivoInalterado(const Retrato& retrato, const std::optional<MarcaArquivo>& simulado) {
  if (!simulado || !retrato.configOrigem || !retrato.configOrigem->caminho) return;
  const auto agora = marcaArquivo(*retrato.configOrigem);
  // A file that is gone gives no mark and so falls through to the throw, just like one whose size
  // or time differs.
  if (agora && *agora == *simulado) return;
  const auto& c = *retrato.configOrigem;
  throw std::runtime_error(
      mensagemArquivoAlterado(c.nome ? *c.nome : std::filesystem::path(*c.caminho).filename().string()));
}

execucao::ResultadoPreparacao prepararExecucao(banco::Banco& banco, const Retrato& retrato,
                                               const std::optional<MarcaArquivo>& simulado,
                                               const AutorJob& autor,
                                               const execucao::OpcoesPreparacao& opcoes) {
  // Must come first: prepararJob writes to the store, and a changed file has to be refused before
  // any row of it is there.
  exigirArquivoInalterado(retrato, simulado);
  return execucao::prepararJob(banco, *retrato.origem, retrato.contexto(), dadosJob(retrato, autor), opcoes);
}

EnvioPronto prepararEnvio(banco::Banco& banco, const api::ClienteApi& cliente,
                          const catalogo::Catalogo& catalogo, std::int64_t jobId,
                          execucao::CallbacksMotor callbacks) {
  const auto job = banco::buscarJob(banco, jobId);
  if (!job) throw std::runtime_error("Importação #" + std::to_string(jobId) + " não encontrada.");
  execucao::OpcoesMotorJob opcoes;
  // The options are moved into motorParaJob below, so the keys and callbacks have to be set before
  // that call.
  opcoes.chavesPendentes = banco::listarChavesPendentes(banco, jobId);
  opcoes.callbacks = std::move(callbacks);
  EnvioPronto r;
  r.motor = execucao::motorParaJob(*job, catalogo, banco, cliente, std::move(opcoes));
  // Tells silence apart from an answer without an id: with respondeu true and idServidor empty the
  // run goes ahead. The engine is built first, so if that throws, no job record has been requested
  // from the platform.
  bool respondeu = false;
  r.idServidor = execucao::registrarJobServidor(cliente, *job, respondeu);
  // Nothing answered (not even a refusal): every row would only fail on the way. The job
  // stays "pronto" with its rows, for the history.
  if (!respondeu) throw std::runtime_error(std::string(api::kMensagemFalhaConexao));
  return r;
}

}  // namespace quarvo::shell
