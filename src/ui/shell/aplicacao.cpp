/*
 * Resolves each service from what the caller gave or the program's own default, then builds the
 * interface around them. The constructor gathers the shared objects into one bundle that is moved
 * into the entry view, so the session and update services must exist before that view does.
 * Nothing is started there: iniciar() later starts the view and then the update check.
 */
#include "ui/shell/aplicacao.h"

#include <QVBoxLayout>

#include "host/armazenamento_local.h"
#include "nucleo/api/cliente_api.h"
#include "nucleo/api/sessao.h"
#include "nucleo/banco/banco.h"
#include "nucleo/shell/importacao_provider.h"
#include "ui/kit/notificacoes.h"
#include "ui/kit/tema.h"
#include "ui/shell/assistente_provider.h"
#include "ui/shell/dialogo_atualizacao.h"
#include "ui/shell/servico_atualizacao.h"
#include "ui/shell/vista_entrada.h"
#include "ui/telas.h"

namespace quarvo::ui {

Aplicacao::Aplicacao(Janela j) : Aplicacao(std::move(j), Servicos{}) {}

Aplicacao::Aplicacao(Janela j, Servicos servicos) : QObject(j.janela) {
  QWidget* janela = j.janela;
  host::ArmazenamentoLocal& armazenamento =
      servicos.armazenamento ? *servicos.armazenamento : host::ArmazenamentoLocal::doUsuario();
  api::ClienteApi& cliente = servicos.cliente ? *servicos.cliente : api::clientePadrao();
  // Handed on as a function and copied into the closures below, so the default Banco::local() runs
  // when one of them calls it, not on this line.
  std::function<banco::Banco&()> banco =
      servicos.banco ? servicos.banco : []() -> banco::Banco& { return banco::Banco::local(); };

  // The theme comes first so that nothing is ever drawn in the wrong one.
  kit::GerenciadorTema::instancia().iniciar(
      [&armazenamento] { return armazenamento.ler(host::kChaveTema).value_or(""); },
      [&armazenamento](const std::string& v) { armazenamento.gravar(host::kChaveTema, v); });

  m_notificacoes = new kit::Notificacoes(janela);
  m_atualizacao =
      new ServicoAtualizacao(servicos.atualizador ? servicos.atualizador() : facilidadeDoPrograma(), this);
  m_atualizacao->definirNotificacoes(m_notificacoes);
  m_sessao = std::make_unique<api::ServicoSessao>(cliente, armazenamento);
  registrarTelas();

  VistaEntrada::Servicos s;
  s.cliente = &cliente;
  s.sessao = m_sessao.get();
  s.dados = dadosInicioDoBanco(banco);
  s.atualizacao = m_atualizacao;
  s.modoJanela = j.modoJanela;
  s.banco = banco;
  s.notificacoes = m_notificacoes;
  // A fresh wizard state at every sign-in.
  s.criarAssistente = [banco] {
    return std::make_shared<AssistenteProvider>(std::make_shared<shell::ImportacaoProvider>(), banco);
  };
  m_entrada = new VistaEntrada(std::move(s), janela);
  if (j.definirConteudo) {
    j.definirConteudo(m_entrada);
  } else {
    auto* layout = new QVBoxLayout(janela);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_entrada);
  }

  // Over everything else: the update dialog, then the notifications.
  new DialogoAtualizacao(*m_atualizacao, janela);
  // The notifications were created before the entry view and the dialog because both depend on
  // them or on the service that uses them. Qt stacks later siblings higher, so without this call
  // they would be covered.
  m_notificacoes->raise();
}

// Members are destroyed after this body and the view belongs to the window, so without the
// explicit delete m_sessao would be gone while the view still held its raw pointer.
Aplicacao::~Aplicacao() {
  // The entry view talks to the session service until it goes; it goes first.
  delete m_entrada;
}

void Aplicacao::iniciar() {
  m_entrada->iniciar();
  m_atualizacao->verificarNoInicio();
}

}  // namespace quarvo::ui
