#pragma once
// What the wizard's screen tests run against: the stand-in platform on a loopback port (signed
// in as ana@exemplo.com.br of tenant 1), a real store in a temporary folder, the wizard state,
// the notifications and the signed-in frame, shown at the app window's size. The platform is
// started once per test program (it is slow to start under the sanitizers) and its log and
// faults are cleared for each environment. UI thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <memory>

#include "apoio/plataforma_teste.h"
#include "apoio_ui.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/banco.h"
#include "nucleo/shell/importacao_provider.h"
#include "ui/assistente/passos_assistente.h"
#include "ui/assistente/tela_assistente.h"
#include "ui/assistente/tela_origem.h"
#include "ui/catalogo/lista_destinos.h"
#include "ui/catalogo/tela_destino.h"
#include "ui/kit/notificacoes.h"
#include "ui/shell/assistente_provider.h"
#include "ui/shell/moldura.h"
#include "ui/telas.h"

namespace quarvo::teste {

// The visible button of `dono` whose accessible name is `nome`, else the one whose label is;
// nullptr when none is shown.
inline QPushButton* botaoVisivel(QWidget* dono, const QString& nome) {
  for (auto* b : dono->findChildren<QPushButton*>())
    if (b->isVisible() && b->accessibleName() == nome) return b;
  for (auto* b : dono->findChildren<QPushButton*>())
    if (b->isVisible() && b->text().trimmed() == nome) return b;
  return nullptr;
}

// The stand-in shared by every test of the program; `semente` only counts on the first call.
inline PlataformaTeste& plataformaAssistente(std::optional<Json> semente = std::nullopt) {
  static PlataformaTeste p([&] {
    OpcoesPlataformaTeste o;
    o.semente = std::move(semente);
    return o;
  }());
  return p;
}

class AmbienteAssistente {
 private:
  // Declared first so they outlive the screens (members go in reverse order).
  PlataformaTeste& m_plataforma;
  api::ClienteApi m_cliente;
  QTemporaryDir m_pasta;
  std::unique_ptr<banco::Banco> m_banco;

 public:
  explicit AmbienteAssistente(PlataformaTeste& plataforma = plataformaAssistente())
      : m_plataforma(plataforma), m_cliente(plataforma.url(), plataforma.politica()) {
    iniciarTemaTeste();
    ui::registrarTelas();
    plataforma.limparFalhas();
    plataforma.limparLog();
    const Json sessao = plataforma.entrar("ana@exemplo.com.br", "senha-ana");
    m_cliente.definirCredenciais(
        api::Credenciais{sessao["access_token"].get<std::string>(), sessao["tenant"]["id"]});
    m_banco = banco::Banco::abrir(std::filesystem::path(m_pasta.path().toStdString()) / "importador.db");
    estado = std::make_shared<shell::ImportacaoProvider>();
    assistente =
        std::make_shared<ui::AssistenteProvider>(estado, [this]() -> banco::Banco& { return *m_banco; });

    janela = std::make_unique<QWidget>();
    janela->setObjectName(QStringLiteral("Raiz"));
    auto* layout = new QVBoxLayout(janela.get());
    layout->setContentsMargins(0, 0, 0, 0);
    notificacoes = new ui::kit::Notificacoes(janela.get());

    ui::Moldura::Contexto c;
    c.user = sessao["user"];
    c.tenant = sessao["tenant"];
    c.assistente = assistente;
    c.estado = estado;
    c.cliente = &m_cliente;
    c.banco = [this]() -> banco::Banco& { return *m_banco; };
    c.notificacoes = notificacoes;
    moldura = new ui::Moldura(std::move(c), janela.get());
    layout->addWidget(moldura);
    janela->resize(1280, 840);
    janela->show();
    notificacoes->raise();
    QApplication::setActiveWindow(janela.get());
  }

  ~AmbienteAssistente() {
    janela.reset();
    // Work still running on the pool may reach the store and the client.
    QThreadPool::globalInstance()->waitForDone();
  }

  banco::Banco& banco() { return *m_banco; }
  api::ClienteApi& cliente() { return m_cliente; }
  PlataformaTeste& plataforma() { return m_plataforma; }
  const QString pasta() const { return m_pasta.path(); }

  // Presses "Continuar" in the wizard's footer and checks the wizard moved to `proximo`; a
  // blocked footer fails with its reason.
  ::testing::AssertionResult continuar(ui::TelaAssistente* t, shell::ChavePasso proximo) {
    if (!t->botaoContinuar()->isEnabled())
      return ::testing::AssertionFailure() << "bloqueado: " << t->rotuloMotivo()->text().toStdString();
    QTest::mouseClick(t->botaoContinuar(), Qt::LeftButton);
    if (!esperar([&] { return estado->passo() == proximo; }))
      return ::testing::AssertionFailure() << "ficou em " << shell::textoPasso(estado->passo());
    return ::testing::AssertionSuccess();
  }

  // In the destination step, clicks the destination's card once the list enables it, checks it
  // was chosen and goes on to the file step.
  ::testing::AssertionResult escolherDestino(ui::TelaAssistente* t, const std::string& chave) {
    auto* tela = qobject_cast<ui::TelaDestino*>(t->telaAtual());
    if (!tela) return ::testing::AssertionFailure() << "fora do passo destino";
    ui::ListaDestinos* lista = tela->listaDestinos();
    auto cartao = [&] { return tela->indiceDestino(QString::fromStdString(chave)); };
    if (!esperar([&] { return lista->isVisible() && (cartao().flags() & Qt::ItemIsEnabled); }))
      return ::testing::AssertionFailure() << "cartão " << chave << " não habilitado";
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(cartao()).center());
    if (!estado->destino() || estado->destino()->chave != chave)
      return ::testing::AssertionFailure() << "o clique não escolheu " << chave;
    if (estado->passo() == shell::ChavePasso::Destino) return continuar(t, shell::ChavePasso::Arquivo);
    return ::testing::AssertionSuccess();
  }

  // In the file step, presses the choose area (the test's file dialog answers it) and waits for
  // the source to open.
  ::testing::AssertionResult escolherArquivo(ui::TelaAssistente* t) {
    auto* origem = qobject_cast<ui::TelaOrigem*>(t->telaAtual());
    if (!origem) return ::testing::AssertionFailure() << "fora do passo arquivo";
    QTest::mouseClick(origem->areaEscolha(), Qt::LeftButton);
    if (!esperar([&] { return estado->origem() != nullptr && !origem->ocupado(); }, 30000))
      return ::testing::AssertionFailure() << "a origem não abriu";
    return ::testing::AssertionSuccess();
  }

  // The texts of the notifications on screen, oldest first.
  QStringList textosNotificacoes() const {
    QStringList r;
    for (const auto& i : notificacoes->itens()) r << i.mensagem;
    return r;
  }

  std::shared_ptr<shell::ImportacaoProvider> estado;
  std::shared_ptr<ui::AssistenteProvider> assistente;
  std::unique_ptr<QWidget> janela;
  ui::Moldura* moldura = nullptr;  // child of janela
  ui::kit::Notificacoes* notificacoes = nullptr;
};

// Puts a step factory in place for one test and restores the registered one afterwards (the
// step screens of other tests in the program keep theirs).
class PassoTemporario {
 public:
  PassoTemporario(shell::ChavePasso chave, ui::FabricaPasso fabrica)
      : m_chave(chave), m_anterior(ui::fabricaPasso(chave)) {
    ui::registrarPasso(chave, std::move(fabrica));
  }
  ~PassoTemporario() { ui::registrarPasso(m_chave, m_anterior); }

 private:
  shell::ChavePasso m_chave;
  ui::FabricaPasso m_anterior;
};

}  // namespace quarvo::teste
