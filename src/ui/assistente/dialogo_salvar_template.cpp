/*
 * Lets the user name the wizard's current import and store it as a template. Each opening refills
 * the fields from the shared state, and saving turns that state, the two texts and the tenant id
 * into one DadosTemplate on the UI thread before a background job writes it. Two callbacks end the
 * job: one records the new id in the state and closes, the other gives the form back for another
 * try. m_salvando links these steps: it blocks a second save, disables the button and keeps the
 * dialog from closing, so it has to be reset on both outcomes.
 */
#include "ui/assistente/dialogo_salvar_template.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "nucleo/banco/templates.h"
#include "nucleo/shell/importacao_provider.h"
#include "nucleo/shell/templates_assistente.h"
#include "ui/kit/acessibilidade.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/segundo_plano.h"
#include "ui/kit/texto.h"
#include "ui/shell/moldura.h"

namespace quarvo::ui {

namespace {

using kit::q;

// The label is tied to its field here, so campo must already exist: callers create the field first
// even though the label goes above it in the layout.
QLabel* rotuloCampo(const QString& texto, QWidget* campo, QWidget* pai) {
  auto* l = new QLabel(texto, pai);
  l->setProperty("papel", "rotuloCampo");
  kit::nomearCampo(l, campo);
  return l;
}

// Reads the tenant id whether the JSON holds it as an integer or as text. A missing id, another
// JSON type or unusable text gives nullopt, so the caller needs no error path of its own.
std::optional<std::int64_t> idTenant(const nlohmann::ordered_json& tenant) {
  if (!tenant.is_object() || !tenant.contains("id")) return std::nullopt;
  const auto& id = tenant["id"];
  if (id.is_number_integer()) return id.get<std::int64_t>();
  if (id.is_string()) {
    try {
      std::size_t fim = 0;
      const std::string s = id.get<std::string>();
      const long long v = std::stoll(s, &fim);
      // fim is where stoll stopped, so the whole text has to be a number: "42" gives 42, while
      // "42a" stops at 2 of 3 characters and gives nullopt. Empty or out-of-range text throws and
      // ends in nullopt too.
      if (fim == s.size()) return v;
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

}  // namespace

// Builds the widgets once; abrir() fills them on each opening. The Moldura is held by reference
// and must outlive the dialog, while the state is shared.
DialogoSalvarTemplate::DialogoSalvarTemplate(Moldura& moldura,
                                             std::shared_ptr<shell::ImportacaoProvider> estado,
                                             QWidget* qualquer)
    : kit::DialogoModal(QStringLiteral("Salvar como template"), qualquer, 520),
      m_moldura(moldura),
      m_estado(std::move(estado)) {
  setObjectName(QStringLiteral("DialogoSalvarTemplate"));
  QWidget* cartao = this->cartao();
  m_nome = new QLineEdit(cartao);
  m_nome->setObjectName(QStringLiteral("CampoNomeTemplate"));
  corpo()->addWidget(rotuloCampo(QStringLiteral("Nome"), m_nome, cartao));
  corpo()->addWidget(m_nome);

  m_descricao = new QPlainTextEdit(cartao);
  m_descricao->setObjectName(QStringLiteral("CampoDescricaoTemplate"));
  m_descricao->setPlaceholderText(
      QStringLiteral("Ex.: planilha mensal da secretaria, colunas na ordem padrão"));
  // Tab moves on to the next control instead of inserting a tab character, so the form can be
  // walked with the keyboard.
  m_descricao->setTabChangesFocus(true);
  {
    // Three lines of text.
    const QFontMetrics fm(m_descricao->font());
    m_descricao->setFixedHeight(fm.lineSpacing() * 3 + 26);
  }
  corpo()->addWidget(rotuloCampo(QStringLiteral("Descrição (opcional)"), m_descricao, cartao));
  corpo()->addWidget(m_descricao);

  // The box is a frame around a plain label: a label's own padding is left out of its
  // height-for-width, which cut the last line.
  auto* caixa = new QFrame(cartao);
  caixa->setProperty("papel", "caixaInfo");
  auto* lc = new QVBoxLayout(caixa);
  lc->setContentsMargins(12, 10, 12, 10);
  m_info = new QLabel(caixa);
  m_info->setObjectName(QStringLiteral("InfoTemplate"));
  m_info->setWordWrap(true);
  // The text is always parsed as HTML, so whatever abrir() inserts into it has to be escaped
  // first.
  m_info->setTextFormat(Qt::RichText);
  lc->addWidget(m_info);
  corpo()->addWidget(caixa);

  m_cancelar = adicionarBotao(QStringLiteral("Cancelar"));
  connect(m_cancelar, &QPushButton::clicked, this, [this] { pedirFechar(); });
  m_salvar = adicionarBotao(QStringLiteral("Salvar"), "primario");
  m_salvar->setObjectName(QStringLiteral("BotaoSalvar"));
  connect(m_salvar, &QPushButton::clicked, this, [this] { salvar(); });
  connect(m_nome, &QLineEdit::textChanged, this, [this] { atualizarBotao(); });
  connect(m_nome, &QLineEdit::returnPressed, this, [this] {
    // Enter also fires with a blank name or during a save, so it follows the button's state.
    if (m_salvar->isEnabled()) salvar();
  });
  // While the store is writing, the dialog stays: its outcome is shown here.
  definirPodeFechar([this] { return !m_salvando; });
}

void DialogoSalvarTemplate::abrir() {
  const shell::ImportacaoProvider& e = *m_estado;
  m_nome->setText(q(shell::nomeTemplatePadrao(e)));
  m_descricao->clear();
  // The leading space belongs to the inserted piece because the sentence has "selecionar%1" with
  // no gap. A destination named A&B is inserted as "A&amp;B" in quotes, and without a destination
  // a generic phrase takes its place.
  const QString destino = e.destino() ? QStringLiteral(" \"%1\"").arg(q(e.destino()->nome).toHtmlEscaped())
                                      : QStringLiteral(" o mesmo destino");
  m_info->setText(
      QStringLiteral(
          "<p><b>O que é um template.</b> Ele guarda esta importação inteira, menos os dados: o "
          "destino, como o arquivo é lido (formato, separador, linha do cabeçalho, aba), de qual "
          "coluna sai cada campo, as regras e os filtros.</p>"
          "<p style=\"white-space:pre-wrap\"><b>Para que serve.</b> Para a planilha que se repete  a do mês "
          "seguinte, o arquivo "
          "do banco, a exportação de outro sistema. Em vez de refazer o mapeamento, você aplica o "
          "template e vai direto escolher o arquivo.</p>"
          "<p><b>Onde encontrar depois.</b> No passo <b>Destino</b>, ao selecionar%1, os templates "
          "salvos aparecem logo abaixo, prontos para aplicar.</p>"
          "<p style=\"margin-bottom:0\">O vínculo é pelo <b>nome</b> da coluna, não pela posição: se "
          "a próxima planilha vier com as colunas em outra ordem, o template continua "
          "funcionando.</p>")
          .arg(destino));
  m_salvando = false;
  m_salvar->setText(QStringLiteral("Salvar"));
  // Setting the name refreshes the button only if the text changed, and that happened before
  // m_salvando was reset, so it is refreshed again here.
  atualizarBotao();
  kit::DialogoModal::abrir();
  m_nome->setFocus();
  m_nome->selectAll();
}

// Must run after each change to m_salvando as well as to the name, since both decide whether
// saving is possible. A name of spaces alone counts as empty.
void DialogoSalvarTemplate::atualizarBotao() {
  m_salvar->setEnabled(!m_salvando && !m_nome->text().trimmed().isEmpty());
}

void DialogoSalvarTemplate::salvar() {
  // Checked again because salvar() is public and can be called without going through the button.
  if (m_salvando || m_nome->text().trimmed().isEmpty()) return;
  kit::Notificacoes* notificacoes = m_moldura.contexto().notificacoes;
  // Reports through both channels: the notification, when there is a notifier, and the signal. It
  // is captured by copy below because the failure callback runs after this function has returned.
  auto avisarErro = [this, notificacoes](const QString& texto) {
    if (notificacoes) notificacoes->notificar(texto, kit::TipoNotificacao::Erro);
    emit falhou(texto);
  };
  banco::DadosTemplate dados;
  try {
    // The state is read here, on the UI thread, so the background job works on a finished copy. An
    // exception at this stage leaves m_salvando false and the form usable.
    dados = shell::dadosTemplateAssistente(*m_estado, m_nome->text().toStdString(),
                                           m_descricao->toPlainText().toStdString(),
                                           idTenant(m_moldura.contexto().tenant));
  } catch (const std::exception& e) {
    avisarErro(QString::fromUtf8(e.what()));
    return;
  }
  // banco is a callable that yields the store. It is tested here but invoked inside the background
  // job.
  auto banco = m_moldura.contexto().banco;
  if (!banco) {
    avisarErro(QStringLiteral("O banco local não está disponível."));
    return;
  }
  // Set before the job starts, so a second click or Enter finds the save already in progress.
  m_salvando = true;
  m_salvar->setText(QStringLiteral("Salvando…"));
  atualizarBotao();
  // Copied before dados is moved into the job, because the success callback still needs the name.
  const std::string nome = dados.nome;
  emSegundoPlano(
      this, [banco, dados = std::move(dados)] { return banco::salvarTemplate(banco(), dados); },
      [this, nome, notificacoes](std::int64_t id) {
        // Cleared before fechar(), since the closing condition set in the constructor refuses
        // while it is true.
        m_salvando = false;
        m_salvar->setText(QStringLiteral("Salvar"));
        atualizarBotao();
        // Recorded before salvo is emitted, so listeners already find the template in the state.
        m_estado->definirTemplate(id, nome);
        if (notificacoes)
          notificacoes->notificar(QStringLiteral("Template salvo"), kit::TipoNotificacao::Sucesso);
        fechar();
        emit salvo(id);
      },
      [this, avisarErro](const QString& texto) {
        // The typed name and description are left alone, so the user can simply press the button
        // again.
        m_salvando = false;
        m_salvar->setText(QStringLiteral("Salvar"));
        atualizarBotao();
        avisarErro(texto);
      });
}

}  // namespace quarvo::ui
