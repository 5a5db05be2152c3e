/*
 * Redraws the dialog from the update service each time the service signals a change. One function,
 * sincronizar(), reads the state, fills the labels and the progress bar, rebuilds the buttons when
 * the state differs from the last one drawn, and opens or closes the dialog. The buttons only call
 * the service or ask to close, and the view follows with the next signal.
 */
#include "ui/shell/dialogo_atualizacao.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/kit/acessibilidade.h"
#include "ui/kit/barra_progresso.h"
#include "ui/kit/estilo.h"
#include "ui/shell/servico_atualizacao.h"

namespace quarvo::ui {

using Estado = ServicoAtualizacao::Estado;

// The service is kept by reference and must outlive the dialog.
DialogoAtualizacao::DialogoAtualizacao(ServicoAtualizacao& servico, QWidget* janela)
    : kit::DialogoModal(QStringLiteral("Atualização disponível"), janela, 480), m_servico(servico) {
  setObjectName(QStringLiteral("DialogoAtualizacao"));
  m_versao = new QLabel(cartao());
  m_versao->setTextFormat(Qt::RichText);
  m_versao->setWordWrap(true);
  corpo()->addWidget(m_versao);
  m_novidadesRotulo = new QLabel(QStringLiteral("Novidades"), cartao());
  m_novidadesRotulo->setProperty("papel", "secao");
  corpo()->addWidget(m_novidadesRotulo);
  m_novidades = new QPlainTextEdit(cartao());
  m_novidades->setReadOnly(true);
  m_novidades->setMaximumHeight(160);
  m_novidades->setFont(QFont(QStringLiteral("monospace")));
  kit::nomearCampo(m_novidadesRotulo, m_novidades);
  corpo()->addWidget(m_novidades);
  m_barra = new kit::BarraProgresso(cartao());
  corpo()->addWidget(m_barra);
  m_estadoTexto = new QLabel(cartao());
  m_estadoTexto->setWordWrap(true);
  corpo()->addWidget(m_estadoTexto);

  // Outside clicks, Escape and the close button all go through dispensar(), which refuses
  // while downloading or when ready.
  definirPodeFechar([this] { return m_servico.dispensar(); });
  connect(&m_servico, &ServicoAtualizacao::mudou, this, [this] { sincronizar(); });
  // Draws the present state at once, since an update found before the dialog existed may send no
  // further signal. This call can already open the dialog.
  sincronizar();
}

void DialogoAtualizacao::sincronizar() {
  const auto& a = m_servico.atualizacao();
  const Estado e = m_servico.estado();
  // With no update held, the last state drawn is forgotten too, so the next update builds its
  // buttons again even if it arrives in the same state as the previous one.
  if (e == Estado::Ocioso || !a) {
    fechar();
    m_ultimoEstado = -1;
    return;
  }
  // The label is rich text, so both versions are escaped to keep characters such as "<" from being
  // read as markup. Passing both to one arg() call also keeps a "%2" inside the first version from
  // being replaced.
  m_versao->setText(QStringLiteral("Nova versão <b>%1</b> · você tem %2")
                        .arg(QString::fromStdString(a->version).toHtmlEscaped(),
                             QString::fromStdString(a->currentVersion).toHtmlEscaped()));
  const bool temNotas = a->notes.has_value();
  m_novidadesRotulo->setVisible(temNotas);
  m_novidades->setVisible(temNotas);
  // Set only when the text differs: setPlainText() would send the reader back to the top on each
  // change the service signals.
  if (temNotas && m_novidades->toPlainText() != QString::fromStdString(*a->notes))
    m_novidades->setPlainText(QString::fromStdString(*a->notes));

  const bool podeFechar = e == Estado::Disponivel || e == Estado::Erro;
  definirBotaoFecharVisivel(podeFechar);
  m_barra->setVisible(e == Estado::Baixando);
  switch (e) {
    case Estado::Baixando:
      // A total of 0 means the size is unknown, so no percentage can be given. Otherwise a
      // fraction of 0.426 becomes 42.6 and shows as 43%.
      if (m_servico.total() == 0) {
        m_barra->definirIndeterminado(true);
        m_estadoTexto->setText(QStringLiteral("Baixando atualização…"));
      } else {
        m_barra->definirFracao(m_servico.fracao());
        m_estadoTexto->setText(
            QStringLiteral("Baixando… %1%").arg(static_cast<int>(std::lround(100 * m_servico.fracao()))));
      }
      kit::definirPropriedadeEstilo(m_estadoTexto, "papel", QStringLiteral("suave"));
      m_estadoTexto->show();
      break;
    case Estado::Pronto:
      m_estadoTexto->setText(QStringLiteral("Atualização instalada. Reinicie para concluir."));
      kit::definirPropriedadeEstilo(m_estadoTexto, "papel", QStringLiteral("marca"));
      m_estadoTexto->show();
      break;
    case Estado::Erro:
      m_estadoTexto->setText(
          QStringLiteral("Não foi possível baixar a atualização. Tente novamente mais tarde."));
      kit::definirPropriedadeEstilo(m_estadoTexto, "papel", QStringLiteral("caixaErro"));
      m_estadoTexto->show();
      break;
    default:
      m_estadoTexto->hide();
      break;
  }

  // Signals that stay in one state, such as progress while downloading, leave the buttons alone,
  // so they keep their focus and a press in progress. The value -1 means that nothing has been
  // drawn yet.
  if (static_cast<int>(e) != m_ultimoEstado) {
    m_ultimoEstado = static_cast<int>(e);
    limparBotoes();
    switch (e) {
      case Estado::Disponivel: {
        connect(adicionarBotao(QStringLiteral("Depois")), &QPushButton::clicked, this,
                [this] { pedirFechar(); });
        auto* b = adicionarBotao(QStringLiteral("Atualizar agora"), "primario");
        connect(b, &QPushButton::clicked, this, [this] { m_servico.instalar(); });
        break;
      }
      case Estado::Baixando: {
        auto* b = adicionarBotao(QStringLiteral("Baixando…"), "primario");
        // Nothing can be chosen during the download; the button only shows that it is running.
        b->setEnabled(false);
        break;
      }
      case Estado::Pronto: {
        auto* b = adicionarBotao(QStringLiteral("Reiniciar agora"), "primario");
        connect(b, &QPushButton::clicked, this, [this] { m_servico.reiniciar(); });
        break;
      }
      case Estado::Erro: {
        connect(adicionarBotao(QStringLiteral("Fechar")), &QPushButton::clicked, this,
                [this] { pedirFechar(); });
        auto* b = adicionarBotao(QStringLiteral("Tentar novamente"), "primario");
        connect(b, &QPushButton::clicked, this, [this] { m_servico.instalar(); });
        break;
      }
      default:
        break;
    }
  }
  // Done last, so the dialog first appears with its text and buttons in place.
  if (!isVisible()) abrir();
}

}  // namespace quarvo::ui
