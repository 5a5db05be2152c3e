/*
 * Builds the whole panel once, in the constructor, from the user and tenant data passed in; later
 * changes to that data do not reach an existing panel. The theme buttons are marked again from the
 * theme manager after each press, and the check button follows the update service's signal.
 * Signing out is left to the owner: the panel closes itself and emits sairPedido.
 */
#include "ui/shell/dialogo_configuracoes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "host/config.h"
#include "ui/kit/avatar.h"
#include "ui/kit/cores.h"
#include "ui/kit/icones.h"
#include "ui/kit/tema.h"
#include "ui/kit/texto.h"
#include "ui/shell/carregador_avatar.h"
#include "ui/shell/regras_exibicao.h"
#include "ui/shell/servico_atualizacao.h"

namespace quarvo::ui {

namespace {

using kit::q;

// A missing key, a value that is not a string (null included) or a document that is not an object
// gives an empty string instead of an exception. An "email" of null, for example, ends up as "-"
// in its row. The contains() test must come before the indexing, because reading an absent key of
// a const object is undefined behaviour.
std::string textoDe(const nlohmann::ordered_json& j, const char* chave) {
  if (!j.is_object() || !j.contains(chave) || !j[chave].is_string()) return {};
  return j[chave].get<std::string>();
}

}  // namespace

DialogoConfiguracoes::DialogoConfiguracoes(const nlohmann::ordered_json& user,
                                           const nlohmann::ordered_json& tenant,
                                           ServicoAtualizacao* atualizacao, QWidget* janela)
    : kit::DialogoModal(QStringLiteral("Configurações"), janela, 460), m_atualizacao(atualizacao) {
  setObjectName(QStringLiteral("DialogoConfiguracoes"));
  QWidget* c = cartao();

  // Profile.
  auto* perfil = new QHBoxLayout();
  perfil->setSpacing(14);
  const std::string nome = nomeExibicao(user);
  m_avatar = new kit::Avatar(52, c);
  // Set before the picture is asked for, because the fetch ends later and the initials are what
  // shows until then.
  m_avatar->definirIniciais(q(iniciais(nome)));
  carregarAvatar(m_avatar, enderecoAvatar(textoDe(user, "avatar_url"), enderecoPainelWeb()));
  perfil->addWidget(m_avatar);
  auto* nomes = new QVBoxLayout();
  nomes->setSpacing(2);
  m_nome = new QLabel(q(nome), c);
  m_nome->setProperty("papel", "destaque");
  nomes->addWidget(m_nome);
  m_usuario = new QLabel(QStringLiteral("@") + q(textoDe(user, "username")), c);
  m_usuario->setProperty("papel", "suave");
  nomes->addWidget(m_usuario);
  perfil->addLayout(nomes, 1);
  corpo()->addLayout(perfil);
  corpo()->addSpacing(6);

  // Appearance.
  auto* aparencia = new QLabel(QStringLiteral("Aparência"), c);
  aparencia->setProperty("papel", "secao");
  corpo()->addWidget(aparencia);
  auto* temas = new QHBoxLayout();
  temas->setSpacing(8);
  const kit::PreferenciaTema prefs[] = {kit::PreferenciaTema::Sistema, kit::PreferenciaTema::Claro,
                                        kit::PreferenciaTema::Escuro};
  const kit::Icone icones[] = {kit::Icone::Monitor, kit::Icone::Sol, kit::Icone::Lua};
  // The two arrays run in parallel, and the position i is also the button's index in m_temas, so
  // all three must keep the same order.
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(kit::rotuloPreferenciaTema(prefs[i]), c);
    b->setProperty("variante", "opcao");
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(42);
    kit::iconeNoTema(b, icones[i], kit::Cor::TextoSuave, 16);
    // Copied for the lambda, since prefs no longer exists when the button is pressed.
    const kit::PreferenciaTema p = prefs[i];
    connect(b, &QPushButton::clicked, this, [this, p] {
      kit::GerenciadorTema::instancia().escolher(p);
      // The press has already flipped the button's own mark; pressing the theme in use would leave
      // none marked, so all three are set again from the stored preference.
      sincronizarTemas();
    });
    temas->addWidget(b, 1);
    m_temas[i] = b;
  }
  corpo()->addLayout(temas);
  sincronizarTemas();
  corpo()->addSpacing(6);

  // Information rows.
  auto* grade = new QGridLayout();
  grade->setHorizontalSpacing(16);
  grade->setVerticalSpacing(12);
  auto rotulo = [c](const QString& t) {
    auto* l = new QLabel(t, c);
    l->setProperty("papel", "suave");
    return l;
  };
  const std::string email = textoDe(user, "email");
  const std::string workspace = textoDe(tenant, "name");
  grade->addWidget(rotulo(QStringLiteral("E-mail")), 0, 0);
  m_email = new QLabel(email.empty() ? QStringLiteral("-") : q(email), c);
  // Spans two columns, as only the application row uses the third one, for its button.
  grade->addWidget(m_email, 0, 1, 1, 2);
  grade->addWidget(rotulo(QStringLiteral("Workspace")), 1, 0);
  m_workspace = new QLabel(workspace.empty() ? QStringLiteral("-") : q(workspace), c);
  grade->addWidget(m_workspace, 1, 1, 1, 2);
  grade->addWidget(rotulo(QStringLiteral("Aplicativo")), 2, 0);
  QString app = QStringLiteral("Quarvo Importador");
  // A version of "2.1" would read "Quarvo Importador · v2.1"; an empty one drops the suffix, so no
  // bare "v" is left.
  if (!host::identidade().versao.empty()) app += QStringLiteral(" · v") + q(host::identidade().versao);
  m_aplicativo = new QLabel(app, c);
  grade->addWidget(m_aplicativo, 2, 1);
  m_verificar = new QPushButton(QStringLiteral("Verificar"), c);
  m_verificar->setCursor(Qt::PointingHandCursor);
  connect(m_verificar, &QPushButton::clicked, this, [this] {
    if (m_atualizacao) m_atualizacao->checkNow(false);
  });
  grade->addWidget(m_verificar, 2, 2, Qt::AlignRight);
  grade->setColumnStretch(1, 1);
  corpo()->addLayout(grade);
  // The direct call after this sets the button's first state with or without a service, and covers
  // a check already running when the panel is built.
  if (m_atualizacao)
    connect(m_atualizacao, &ServicoAtualizacao::mudou, this, [this] { sincronizarVerificar(); });
  sincronizarVerificar();

  auto* sair = adicionarBotao(QStringLiteral("Sair"), "perigo");
  kit::iconeNoTema(sair, kit::Icone::Sair, kit::Cor::Erro, 16);
  connect(sair, &QPushButton::clicked, this, [this] {
    // Closed before the signal, because the receiver's code runs inside the emit and the panel
    // should be gone by then.
    fechar();
    emit sairPedido();
  });
  connect(adicionarBotao(QStringLiteral("Fechar")), &QPushButton::clicked, this, [this] { fechar(); });
}

// Compares the preference's numeric value with the button's index, so the enumeration must number
// its values in the order of the buttons: a value of 1 marks m_temas[1] alone. setChecked() does
// not emit clicked, so this never chooses a theme again.
void DialogoConfiguracoes::sincronizarTemas() {
  const int atual = static_cast<int>(kit::GerenciadorTema::instancia().preferencia());
  for (int i = 0; i < 3; ++i) m_temas[i]->setChecked(i == atual);
}

// A null service counts as not checking. The button is disabled during a check, so a second one
// cannot be started from here.
void DialogoConfiguracoes::sincronizarVerificar() {
  const bool verificando = m_atualizacao && m_atualizacao->checking();
  m_verificar->setText(verificando ? QStringLiteral("Verificando…") : QStringLiteral("Verificar"));
  m_verificar->setEnabled(!verificando);
}

QString DialogoConfiguracoes::textoNome() const {
  return m_nome->text();
}
// Gives the text as shown, with its leading "@", which stands alone when the user has no username.
QString DialogoConfiguracoes::textoUsuario() const {
  return m_usuario->text();
}
// Gives "-" when the user has no e-mail, as the row shows it; valorWorkspace() does the same.
QString DialogoConfiguracoes::valorEmail() const {
  return m_email->text();
}
QString DialogoConfiguracoes::valorWorkspace() const {
  return m_workspace->text();
}
QString DialogoConfiguracoes::valorAplicativo() const {
  return m_aplicativo->text();
}

}  // namespace quarvo::ui
