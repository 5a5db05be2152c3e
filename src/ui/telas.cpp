/*
 * Ties each section name to a factory that builds its screen from a Moldura. A factory copies the
 * services held in the frame's context into the screen's Servicos struct or, for diagnosis, passes
 * the frame itself. History and reconciliation also keep the frame by reference in callbacks, so
 * it must outlive any use of them.
 */
#include "ui/telas.h"

#include "ui/assistente/passos_assistente.h"
#include "ui/catalogo/tela_diagnostico.h"
#include "ui/shell/moldura.h"

#include "nucleo/catalogo/catalogo.h"
#include "nucleo/shell/importacao_provider.h"
#include "ui/conciliacao/tela_conciliacao.h"
#include "ui/historico/tela_historico.h"
#include "ui/shell/moldura.h"

namespace quarvo::ui {

void registrarTelas() {
  static bool feito = false;
  if (feito) return;
  feito = true;
  registrarTelasAssistente();

  // historico
  Moldura::registrarTela(QStringLiteral("historico"), [](Moldura& m) -> QWidget* {
    const Moldura::Contexto& c = m.contexto();
    DetalheJob::Servicos s;
    s.cliente = c.cliente;
    s.banco = c.banco;
    // With no application state the screen gets the embedded catalogue, so this pointer is set
    // either way.
    s.catalogo = c.estado ? &c.estado->catalogo() : &catalogo::catalogoEmbutido();
    s.notificacoes = c.notificacoes;
    auto* tela = new TelaHistorico(s, [&m] {
      // The id is copied before the request is cleared, so one request is handed out once.
      const QString id = m.jobPedido();
      m.limparJobPedido();
      return id;
    });
    // Asked again while already on the screen (no new show): read the list for the job.
    QObject::connect(&m, &Moldura::secaoMudou, tela, [tela, &m](const QString& secao) {
      if (secao == QLatin1String("historico") && !m.jobPedido().isEmpty()) tela->recarregar();
    });
    return tela;
  });

  // conciliacao
  Moldura::registrarTela(QStringLiteral("conciliacao"), [](Moldura& m) -> QWidget* {
    const Moldura::Contexto& c = m.contexto();
    TelaConciliacao::Servicos s;
    s.cliente = c.cliente;
    s.banco = c.banco;
    s.catalogo = c.estado ? &c.estado->catalogo() : &catalogo::catalogoEmbutido();
    s.notificacoes = c.notificacoes;
    // Each check guards the next: on a const JSON object, [] with a missing key is undefined, and
    // get on another type throws. When a check fails, the field keeps its default.
    if (c.tenant.is_object() && c.tenant.contains("id") && c.tenant["id"].is_number_integer())
      s.tenantId = c.tenant["id"].get<std::int64_t>();
    if (c.tenant.is_object() && c.tenant.contains("name") && c.tenant["name"].is_string())
      s.tenantNome = c.tenant["name"].get<std::string>();
    s.adicionarCarga = [&m](std::int64_t id, const QString& nome) {
      m.adicionarCargaConciliacao(QString::number(id), nome);
    };
    return new TelaConciliacao(s);
  });

  // diagnostico
  Moldura::registrarTela(QStringLiteral("diagnostico"),
                         [](Moldura& m) -> QWidget* { return new TelaDiagnostico(m); });
}

}  // namespace quarvo::ui
