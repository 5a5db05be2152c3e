/*
 * Keeps a fixed-width layout in m_layout and shows it twice, as a ruler and as a grid of input
 * rows. Edits go into m_layout first and then reach the owner through emitir, which hands over the
 * whole vector; typed text waits for a timer, other edits go out at once. The rows are rebuilt
 * when the number of fields changes and only refilled when a new layout has the same number, which
 * keeps the focus. The owner may answer aoMudar by calling definir with the same layout; that call
 * leaves the rows untouched.
 */
#include "ui/assistente/editor_layout_posicional.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/assistente/regua_posicional.h"
#include "ui/kit/caixa_numero.h"
#include "ui/kit/cores.h"
#include "ui/kit/icones.h"

namespace quarvo::ui {

namespace {

const QString kDicaDecimais = QStringLiteral("Casas decimais implícitas: 0000012345 com 2 vira 123,45");

// No value gives an empty box, where the placeholder 0 shows through, while a stored 0 gives the
// text "0"; the layout keeps the two apart.
QString textoDecimais(const std::optional<int>& d) {
  return d ? QString::number(*d) : QString();
}

}  // namespace

EditorLayoutPosicional::EditorLayoutPosicional(QWidget* pai) : kit::Painel(QString(), pai) {
  setObjectName(QStringLiteral("EditorLayoutPosicional"));
  titulo()->show();
  m_adicionar = new QPushButton(QStringLiteral("Adicionar campo"), this);
  m_adicionar->setAccessibleName(QStringLiteral("Adicionar campo"));
  m_adicionar->setCursor(Qt::PointingHandCursor);
  kit::iconeNoTema(m_adicionar, kit::Icone::Mais, kit::Cor::Texto, 16);
  acoes()->addWidget(m_adicionar);
  connect(m_adicionar, &QPushButton::clicked, this, [this] {
    // A new field is named after the count, starts at 1 and is 10 wide: the user moves it.
    m_layout.push_back({"Campo " + std::to_string(m_layout.size() + 1), 1, 10, true, std::nullopt});
    reconstruir();
    emitir();
  });

  auto* dica = new QLabel(
      QStringLiteral(
          "Clique na régua para dividir um campo, arraste uma divisão para movê-la e dê dois cliques "
          "numa divisão para juntar os campos vizinhos."),
      this);
  dica->setProperty("papel", "fraco");
  dica->setWordWrap(true);
  conteudo()->addWidget(dica);

  m_regua = new ReguaPosicional(this);
  m_regua->aoMudar = [this](const std::vector<leitura::ColunaPosicional>& novo) {
    // Compared before m_layout is overwritten. With the same count, as after dragging a boundary,
    // the rows can be refilled in place; after a split or a merge they no longer match the fields
    // one to one and must be rebuilt.
    const bool mesmoTamanho = novo.size() == m_layout.size();
    m_layout = novo;
    if (mesmoTamanho)
      preencher();
    else
      reconstruir();
    emitir();
  };
  auto* rolagem = new QScrollArea(this);
  rolagem->setObjectName(QStringLiteral("RolagemRegua"));
  rolagem->setWidget(m_regua);
  // The ruler sizes itself from its content, so the scroll area must not stretch it; long lines
  // scroll sideways, and definir makes the area tall enough to do without a vertical bar.
  rolagem->setWidgetResizable(false);
  rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rolagem->setFrameShape(QFrame::NoFrame);
  conteudo()->addWidget(rolagem);
  m_reguaRolagem = rolagem;

  m_tabela = new QWidget(this);
  m_grade = new QGridLayout(m_tabela);
  m_grade->setContentsMargins(0, 0, 0, 0);
  m_grade->setHorizontalSpacing(8);
  m_grade->setVerticalSpacing(6);
  m_grade->setColumnStretch(0, 3);
  m_grade->setColumnStretch(1, 1);
  m_grade->setColumnStretch(2, 1);
  m_grade->setColumnStretch(3, 1);
  int coluna = 0;
  for (const QString& t : {QStringLiteral("Nome"), QStringLiteral("Início"), QStringLiteral("Tamanho"),
                           QStringLiteral("Decimais")}) {
    auto* l = new QLabel(t, m_tabela);
    l->setProperty("papel", "secao");
    m_grade->addWidget(l, 0, coluna++);
  }
  conteudo()->addWidget(m_tabela);

  // Each key restarts this timer, so a name typed quickly leaves as one change, 300 ms after the
  // last key, instead of one per letter.
  m_pausa.setSingleShot(true);
  m_pausa.setInterval(kPausaDigitacaoMs);
  connect(&m_pausa, &QTimer::timeout, this, &EditorLayoutPosicional::emitir);
  atualizarTitulo();
}

void EditorLayoutPosicional::definir(const std::vector<leitura::ColunaPosicional>& layout,
                                     const std::vector<std::string>& linhasBrutas) {
  m_regua->definirLinhas(linhasBrutas);
  m_reguaRolagem->setFixedHeight(m_regua->sizeHint().height() + 12);
  if (m_pausa.isActive()) {
    // A typed change still waiting: it goes first; its echo brings the layout back here.
    emitir();
    return;
  }
  if (layout == m_layout && m_linhas.size() == layout.size()) return;
  const bool mesmoTamanho = layout.size() == m_layout.size() && m_linhas.size() == layout.size();
  m_layout = layout;
  if (mesmoTamanho)
    preencher();
  else
    reconstruir();
}

// Throws away the rows and makes one per field, so that the index captured by each handler matches
// its field again: removing the second of four fields turns the third and fourth into rows 2 and
// 3. Needed whenever the number of fields changes.
void EditorLayoutPosicional::reconstruir() {
  for (auto& l : m_linhas) {
    for (QWidget* w :
         {static_cast<QWidget*>(l.nome), static_cast<QWidget*>(l.inicio), static_cast<QWidget*>(l.tamanho),
          static_cast<QWidget*>(l.decimais), static_cast<QWidget*>(l.remover)}) {
      m_grade->removeWidget(w);
      // Deletion is deferred because this can run inside the clicked handler of a row's own
      // "Remover" button, which must outlive that handler.
      w->deleteLater();
    }
  }
  m_linhas.clear();
  for (std::size_t i = 0; i < m_layout.size(); ++i) {
    const int linha = static_cast<int>(i) + 1;
    const QString n = QString::number(linha);
    LinhaCampo c;
    c.nome = new QLineEdit(m_tabela);
    c.nome->setAccessibleName(QStringLiteral("Nome do campo %1").arg(n));
    c.inicio = new kit::CaixaNumero(1, m_tabela);
    c.inicio->setAccessibleName(QStringLiteral("Início do campo %1").arg(n));
    c.tamanho = new kit::CaixaNumero(1, m_tabela);
    c.tamanho->setAccessibleName(QStringLiteral("Tamanho do campo %1").arg(n));
    c.decimais = new QLineEdit(m_tabela);
    c.decimais->setAccessibleName(QStringLiteral("Decimais do campo %1").arg(n));
    c.decimais->setPlaceholderText(QStringLiteral("0"));
    c.decimais->setToolTip(kDicaDecimais);
    c.decimais->setValidator(new QIntValidator(0, 6, c.decimais));
    c.decimais->setMaximumWidth(90);
    c.remover = new QPushButton(QStringLiteral("Remover"), m_tabela);
    c.remover->setAccessibleName(QStringLiteral("Remover o campo %1").arg(n));
    c.remover->setProperty("variante", "fantasma");
    c.remover->setCursor(Qt::PointingHandCursor);
    m_grade->addWidget(c.nome, linha, 0);
    m_grade->addWidget(c.inicio, linha, 1);
    m_grade->addWidget(c.tamanho, linha, 2);
    m_grade->addWidget(c.decimais, linha, 3);
    m_grade->addWidget(c.remover, linha, 4);

    // Each control finds its field by its row at the time of the change.
    connect(c.nome, &QLineEdit::textEdited, this, [this, i](const QString& t) {
      if (i >= m_layout.size()) return;
      m_layout[i].nome = t.toStdString();
      // The name is already in m_layout while the timer runs, so if another control emits first,
      // that change carries the name along and emitir stops the timer.
      m_pausa.start();
    });
    connect(c.nome, &QLineEdit::editingFinished, this, [this] {
      if (m_pausa.isActive()) emitir();
    });
    connect(c.inicio, &QSpinBox::valueChanged, this, [this, i](int v) {
      if (i >= m_layout.size() || m_layout[i].inicio == v) return;
      m_layout[i].inicio = v;
      emitir();
    });
    connect(c.tamanho, &QSpinBox::valueChanged, this, [this, i](int v) {
      if (i >= m_layout.size() || m_layout[i].tamanho == v) return;
      m_layout[i].tamanho = v;
      emitir();
    });
    connect(c.decimais, &QLineEdit::textEdited, this, [this, i](const QString& t) {
      if (i >= m_layout.size()) return;
      bool ok = false;
      const int d = t.trimmed().toInt(&ok);
      // An emptied box does not parse and becomes no value, not 0; "2" becomes 2. The validator
      // keeps typed numbers within 0 to 6.
      m_layout[i].decimaisImplicitas = ok ? std::optional<int>(d) : std::nullopt;
      m_pausa.start();
    });
    connect(c.decimais, &QLineEdit::editingFinished, this, [this] {
      if (m_pausa.isActive()) emitir();
    });
    connect(c.remover, &QPushButton::clicked, this, [this, i] {
      if (i >= m_layout.size()) return;
      m_layout.erase(m_layout.begin() + static_cast<std::ptrdiff_t>(i));
      reconstruir();
      emitir();
    });
    m_linhas.push_back(c);
  }
  preencher();
}

void EditorLayoutPosicional::preencher() {
  for (std::size_t i = 0; i < m_linhas.size() && i < m_layout.size(); ++i) {
    const auto& campo = m_layout[i];
    auto& c = m_linhas[i];
    // setValue would fire valueChanged and send the layout out as if the user had edited it,
    // halfway through the refill; the blockers last until the end of each pass.
    const QSignalBlocker b1(c.nome), b2(c.inicio), b3(c.tamanho), b4(c.decimais);
    const QString nome = QString::fromStdString(campo.nome);
    // Setting a text moves the cursor to the end, so a box that already shows the right name is
    // left alone.
    if (c.nome->text() != nome) c.nome->setText(nome);
    c.inicio->setValue(static_cast<int>(campo.inicio));
    c.tamanho->setValue(static_cast<int>(campo.tamanho));
    const QString d = textoDecimais(campo.decimaisImplicitas);
    if (c.decimais->text() != d) c.decimais->setText(d);
  }
  m_regua->definirLayout(m_layout);
  atualizarTitulo();
}

void EditorLayoutPosicional::atualizarTitulo() {
  titulo()->setText(QStringLiteral("Layout posicional (%1 campos)").arg(m_layout.size()));
}

void EditorLayoutPosicional::emitir() {
  // Stopped before the callback: aoMudar may call definir, which on finding the timer active would
  // emit again and so recurse.
  m_pausa.stop();
  m_regua->definirLayout(m_layout);
  atualizarTitulo();
  if (aoMudar) aoMudar(m_layout);
}

}  // namespace quarvo::ui
