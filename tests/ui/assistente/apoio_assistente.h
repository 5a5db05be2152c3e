#pragma once
// Shared by the wizard step tests: the stand-in platform (one per test program), a signed-in
// client, a store in a temporary folder, a wizard state filled through its own operations
// (destination, an opened CSV, mappings, rules) and a frame context for the step screens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../apoio/apoio_ui.h"
#include "apoio/plataforma_teste.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/banco/apoio_banco.h"
#include "nucleo/banco/banco.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/mapeamento/mapeamento_campo.h"
#include "nucleo/shell/importacao_provider.h"
#include "ui/assistente/passos_assistente.h"
#include "ui/kit/notificacoes.h"
#include "ui/shell/moldura.h"

namespace quarvo::teste {

namespace fs = std::filesystem;

class Assistente : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_plataforma = new PlataformaTeste(); }
  static void TearDownTestSuite() {
    delete s_plataforma;
    s_plataforma = nullptr;
  }

  void SetUp() override {
    iniciarTemaTeste();
    ui::registrarTelasAssistente();
    plataforma().limparFalhas();
    m_cliente = std::make_unique<api::ClienteApi>(plataforma().url(), plataforma().politica());
    m_sessao = plataforma().entrar("ana@exemplo.com.br", "senha-ana");
    m_cliente->definirCredenciais(
        api::Credenciais{m_sessao["access_token"].get<std::string>(), m_sessao["tenant"]["id"]});
    m_banco = banco::Banco::abrir(m_pasta / "importador.db");
    m_estado = std::make_shared<shell::ImportacaoProvider>();
    m_janela = std::make_unique<QWidget>();
    m_janela->resize(1180, 860);
    m_layout = new QVBoxLayout(m_janela.get());
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_notificacoes = new ui::kit::Notificacoes(m_janela.get());
  }

  void TearDown() override {
    m_janela.reset();
    m_moldura.reset();
  }

  static PlataformaTeste& plataforma() { return *s_plataforma; }

  // The frame's context, as the application gives it to the section screens.
  ui::Moldura& moldura(api::ClienteApi* cliente = nullptr) {
    ui::Moldura::Contexto c;
    c.user = m_sessao["user"];
    c.tenant = m_sessao["tenant"];
    c.cliente = cliente ? cliente : m_cliente.get();
    c.banco = [this]() -> banco::Banco& { return *m_banco; };
    c.notificacoes = m_notificacoes;
    c.estado = m_estado;
    m_moldura = std::make_unique<ui::Moldura>(std::move(c));
    return *m_moldura;
  }

  // The step's screen from its registered factory, shown in the test window.
  template <typename Tela>
  Tela* tela(shell::ChavePasso passo, api::ClienteApi* cliente = nullptr) {
    auto fabrica = ui::fabricaPasso(passo);
    EXPECT_TRUE(fabrica) << shell::textoPasso(passo);
    QWidget* w = fabrica(moldura(cliente), m_janela.get());
    m_layout->addWidget(w);
    m_janela->show();
    m_notificacoes->raise();
    auto* t = qobject_cast<Tela*>(w);
    EXPECT_NE(t, nullptr);
    return t;
  }

  fs::path escrever(const std::string& nome, const std::string& conteudo) {
    const fs::path p = m_pasta / nome;
    std::ofstream(p, std::ios::binary) << conteudo;
    return p;
  }

  // The wizard state of an import of `csv` into "cargos" with these mappings (JSON list) and
  // rules, as the earlier steps leave it.
  void prepararEstado(const fs::path& csv, const std::string& mapeamentos, shell::Regras regras = {}) {
    leitura::ConfigOrigem c;
    c.formato = "csv";
    c.caminho = csv.string();
    c.nome = csv.filename().string();
    c.tamanho = fs::file_size(csv);
    c.delimitador = ";";
    c.linhaCabecalho = 1;
    const catalogo::Destino* cargos = catalogo::destinoPorChave(m_estado->catalogo(), "cargos");
    ASSERT_NE(cargos, nullptr);
    m_estado->emLote([&] {
      m_estado->selecionarDestino(*cargos);
      m_estado->setConfigOrigem(c);
      m_estado->setOrigem(leitura::lerOrigem(c));
      m_estado->setMapeamentos(mapeamento::mapeamentosDeJson(nlohmann::ordered_json::parse(mapeamentos)));
      m_estado->setRegras(std::move(regras));
      m_estado->irPara(shell::ChavePasso::Simulacao);
    });
  }

  // The notifications shown, oldest first.
  QStringList avisos() const {
    QStringList r;
    for (const auto& i : m_notificacoes->itens()) r << i.mensagem;
    return r;
  }

  // Answers the next question box (kit::confirmar) with "Sim" or "Não", and keeps its text.
  void responderProximaPergunta(bool sim) {
    QTimer::singleShot(0, [this, sim] { responder(sim, 0); });
  }

  QString m_pergunta;
  banco::teste::PastaTemporaria m_pasta;
  std::unique_ptr<api::ClienteApi> m_cliente;
  nlohmann::ordered_json m_sessao;
  std::unique_ptr<banco::Banco> m_banco;
  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  std::unique_ptr<QWidget> m_janela;
  QVBoxLayout* m_layout = nullptr;
  ui::kit::Notificacoes* m_notificacoes = nullptr;
  std::unique_ptr<ui::Moldura> m_moldura;

 private:
  void responder(bool sim, int tentativa) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* caixa = qobject_cast<QMessageBox*>(w);
      if (!caixa || !caixa->isVisible()) continue;
      m_pergunta = caixa->text();
      for (QAbstractButton* b : caixa->buttons())
        if (b->text() == (sim ? QStringLiteral("Sim") : QStringLiteral("Não"))) {
          b->click();
          return;
        }
    }
    if (tentativa < 400) QTimer::singleShot(25, [this, sim, tentativa] { responder(sim, tentativa + 1); });
  }

  static inline PlataformaTeste* s_plataforma = nullptr;
};

// "Nome;Nível;Setor;Ramal" with `n` rows: "Cargo {i}", "Pleno".
inline std::string csvCargos(int n, const std::string& prefixo = "Cargo") {
  std::string s = "Nome;Nível;Setor;Ramal\n";
  for (int i = 1; i <= n; ++i)
    s += prefixo + " " + std::to_string(i) + ";Pleno;Adm;" + std::to_string(100 + i) + "\n";
  return s;
}

inline constexpr const char* kMapeamentoCargos =
    R"([{"campo": "nome", "origem": {"tipo": "coluna", "indice": 0}},
        {"campo": "nivel", "origem": {"tipo": "coluna", "indice": 1}}])";

}  // namespace quarvo::teste
