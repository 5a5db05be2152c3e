/*
 * Turns a stored payload into editable text and the edited text back into a checked payload with a
 * fresh dedupe key. Checking is separate from storing: validarRegistroEditado never touches the
 * store, and salvarRegistroEditado writes only after it reports no error. User mistakes come back
 * in `erro`, while a missing job or row throws.
 */
#include "nucleo/execucao/editor_registro.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "nucleo/banco/andamento.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"
#include "nucleo/execucao/conciliacao.h"
#include "nucleo/validacao/montagem.h"
#include "nucleo/validacao/validadores.h"

namespace quarvo::execucao {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kProblemasMostrados = 5;

// Only absent, null and "" count as empty; 0, false and a single blank are values and go on to
// field validation.
bool semValor(const Json* v) {
  return !v || v->is_null() || (v->is_string() && v->get_ref<const std::string&>().empty());
}

}  // namespace

std::string textoParaEdicao(const std::optional<std::string>& payloadJson) {
  if (!payloadJson) return {};
  const Json j = Json::parse(*payloadJson, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return *payloadJson;
  // The replace handler keeps invalid UTF-8 in a stored payload from making dump() throw, so the
  // editor can still open.
  return j.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

RegistroEditado validarRegistroEditado(const catalogo::Catalogo& catalogo, std::string_view destinoChave,
                                       std::string_view texto) {
  RegistroEditado r;
  Json payload = Json::parse(texto, nullptr, /*allow_exceptions=*/false);
  // A failed parse gives a discarded value, which is not an object either, so broken JSON and a
  // valid `[1]` get the same message.
  if (!payload.is_object()) {
    r.erro = std::string(kMensagemNaoObjeto);
    return r;
  }
  const catalogo::Destino* destino = catalogo::destinoPorChave(catalogo, destinoChave);
  if (!destino) {
    r.erro = std::string(kMensagemDestinoIndisponivel);
    return r;
  }

  std::vector<std::string> problemas;
  std::vector<std::pair<std::string, std::string>> textos;
  for (const auto& campo : destino->campos) {
    const auto it = payload.find(campo.campo);
    const Json* valor = it == payload.end() ? nullptr : &*it;
    if (semValor(valor)) {
      // A required field with a default may stay empty; it is then left out of `textos`, and the
      // default is not written into the payload here.
      if (!campo.auxiliar && campo.obrigatorio && !campo.padrao)
        problemas.push_back(campo.rotulo + " é obrigatório");
      continue;
    }
    std::string t = textoDoValor(*valor);
    // Auxiliary fields skip validation, yet their text still joins `textos` and is available to
    // the dedupe key.
    if (!campo.auxiliar)
      for (const auto& p : validacao::validarCampo(campo, std::string_view(t)))
        if (p.ehErro()) problemas.push_back(p.mensagem);
    textos.emplace_back(campo.campo, std::move(t));
  }
  if (!problemas.empty()) {
    std::string juntos;
    // Caps the message, not the check: with 7 problems the first 5 are shown, in catalog field
    // order.
    for (std::size_t i = 0; i < problemas.size() && i < kProblemasMostrados; ++i) {
      if (i) juntos += " | ";
      juntos += problemas[i];
    }
    r.erro = std::move(juntos);
    return r;
  }
  r.chaveDedupe = validacao::calcularChaveDedupe(textos, *destino, Json::object());
  // The whole object is kept, including members the Destino does not define; those were not
  // checked above.
  r.payload = std::move(payload);
  return r;
}

RegistroEditado salvarRegistroEditado(banco::Banco& banco, const catalogo::Catalogo& catalogo,
                                      std::int64_t jobId, std::int64_t linha, std::string_view texto) {
  const auto job = banco::buscarJob(banco, jobId);
  if (!job) throw std::runtime_error("Carga " + std::to_string(jobId) + " não encontrada.");
  if (!banco::existeLinha(banco, jobId, linha))
    throw std::runtime_error("A carga não tem a linha " + std::to_string(linha) + ".");
  RegistroEditado r = validarRegistroEditado(catalogo, job->destino, texto);
  if (r.erro) return r;
  // The outer optional is engaged even when no key was computed, so the store receives an explicit
  // "no key" rather than an omitted argument. Key and payload go in the same call because the old
  // key may no longer match the edited fields.
  banco::atualizarPayload(banco, jobId, linha, r.payload, /*reabrir=*/true,
                          std::optional<std::optional<std::string>>(r.chaveDedupe));
  return r;
}

}  // namespace quarvo::execucao
