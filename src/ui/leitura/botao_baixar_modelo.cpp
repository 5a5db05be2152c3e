/*
 * Chains two pool tasks around one question asked on the UI thread: the bytes are built, the path
 * is chosen, then the bytes are written. The second task starts inside the first one's result
 * callback. Saved, cancelled and failed endings all pass through liberar() before terminado is
 * emitted, so a listener finds the button usable again.
 */
#include "ui/leitura/botao_baixar_modelo.h"

#include <QFileDialog>
#include <memory>

#include "host/arquivos.h"
#include "nucleo/leitura/modelo_planilha.h"
#include "ui/kit/cores.h"
#include "ui/kit/icones.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/segundo_plano.h"

namespace quarvo::ui {

namespace {

const QString kRotulo = QStringLiteral("Baixar modelo (.xlsx)");

// Built on first use and returned by reference, so definirEscolhaCaminho() replaces the chooser
// for all buttons at once.
BotaoBaixarModelo::EscolhaCaminho& escolhaCaminho() {
  static BotaoBaixarModelo::EscolhaCaminho e = [](QWidget* pai, const QString& sugestao) {
    return QFileDialog::getSaveFileName(pai, QStringLiteral("Salvar modelo"), sugestao,
                                        QStringLiteral("XLSX (*.xlsx)"));
  };
  return e;
}

}  // namespace

void BotaoBaixarModelo::definirEscolhaCaminho(EscolhaCaminho escolha) {
  escolhaCaminho() = std::move(escolha);
}

BotaoBaixarModelo::BotaoBaixarModelo(QWidget* pai) : kit::Botao(kRotulo, "secundario", pai) {
  setObjectName(QStringLiteral("BotaoBaixarModelo"));
  kit::iconeNoTema(this, kit::Icone::Baixar, kit::Cor::TextoSuave, 16);
  connect(this, &QPushButton::clicked, this, [this] { baixar(); });
  setEnabled(false);
}

void BotaoBaixarModelo::definirDestino(std::optional<catalogo::Destino> destino) {
  m_destino = std::move(destino);
  const QString dica = m_destino ? QStringLiteral("Planilha em branco com as colunas de %1")
                                       .arg(QString::fromStdString(m_destino->nome))
                                 : QString();
  setToolTip(dica);
  setAccessibleDescription(dica);
  // During a run the enabled state is left alone; liberar() works it out again from the newest
  // m_destino.
  if (!ocupado()) setEnabled(m_destino.has_value());
}

void BotaoBaixarModelo::liberar() {
  definirOcupado(false);
  setText(kRotulo);
  setEnabled(m_destino.has_value());
}

void BotaoBaixarModelo::baixar() {
  if (!m_destino || ocupado()) return;
  definirOcupado(true);
  setText(QStringLiteral("Gerando…"));
  auto falhou = [this](const QString& texto) {
    liberar();
    if (auto* n = kit::Notificacoes::de(this)) n->notificar(texto, kit::TipoNotificacao::Erro);
    emit terminado(QString(), texto);
  };
  // A copy, because definirDestino() may change m_destino while the worker reads it; the suggested
  // file name also comes from this copy and so matches the bytes.
  const catalogo::Destino destino = *m_destino;
  // The result is a shared pointer so that passing it through the watcher and into the writing
  // task never copies the spreadsheet itself.
  emSegundoPlano(
      this, [destino] { return std::make_shared<std::string>(leitura::modeloPlanilha(destino)); },
      [this, destino, falhou](std::shared_ptr<std::string> bytes) {
        const QString caminho =
            escolhaCaminho()(window(), QString::fromStdString(leitura::nomeDoModelo(destino)));
        if (caminho.isEmpty()) {
          liberar();
          emit terminado(QString(), QString());
          return;
        }
        emSegundoPlano(
            this, [caminho, bytes] { host::arquivoSalvarBytes(caminho.toStdString(), *bytes); },
            [this, caminho] {
              liberar();
              if (auto* n = kit::Notificacoes::de(this))
                n->notificar(QStringLiteral("Modelo salvo"), kit::TipoNotificacao::Sucesso);
              emit terminado(caminho, QString());
            },
            falhou);
      },
      falhou);
}

}  // namespace quarvo::ui
