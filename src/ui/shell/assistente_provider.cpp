/*
 * Translates the frame's text ids and keys into calls on the shared wizard state. Ids are parsed
 * strictly and destination keys are looked up in the state's own catalogue before anything is
 * passed on.
 */
#include "ui/shell/assistente_provider.h"

#include <charconv>

#include "nucleo/banco/banco.h"
#include "nucleo/banco/templates.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/shell/importacao_provider.h"
#include "nucleo/shell/templates_assistente.h"

namespace quarvo::ui {

namespace {

// The whole text must be a number that fits 64 bits: "12" gives 12, while "", "12a" and an
// overflowing value give nullopt.
std::optional<std::int64_t> lerId(const std::string& texto) {
  std::int64_t v = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
  if (erro != std::errc() || fim != texto.data() + texto.size()) return std::nullopt;
  return v;
}

}  // namespace

AssistenteProvider::AssistenteProvider(std::shared_ptr<shell::ImportacaoProvider> estado,
                                       std::function<banco::Banco&()> banco)
    : m_estado(std::move(estado)), m_banco(std::move(banco)) {}

void AssistenteProvider::reiniciar() {
  m_estado->reiniciar();
}

bool AssistenteProvider::aplicarTemplate(const std::string& id, std::string& motivo) {
  if (!lerId(id) || !m_banco) {
    motivo = "Este template não existe mais.";
    return false;
  }
  try {
    // An empty result means the template was applied; otherwise it holds the reason, which goes to
    // the caller.
    const auto naoAplicado = shell::aplicarTemplateSalvo(*m_estado, m_banco(), id);
    if (!naoAplicado) return true;
    motivo = *naoAplicado;
  } catch (const std::exception& e) {
    // The store could not be read or the use not counted: the wizard stays as it was.
    motivo = e.what();
  }
  return false;
}

void AssistenteProvider::escolherDestino(const std::string& chave) {
  // An unknown key yields null, and the current choice stays.
  const catalogo::Destino* d = catalogo::destinoPorChave(m_estado->catalogo(), chave);
  if (!d) return;
  m_estado->escolherDestino(*d);
}

void AssistenteProvider::definirConciliacao(const std::string& id, const std::string& nome) {
  // An id that does not parse is passed as nullopt, and the name still goes through.
  m_estado->definirConciliacao(lerId(id), nome);
}

}  // namespace quarvo::ui
