/*
 * Takes an update from check to restart as a small state machine: a check that finds a release
 * enters Disponivel, instalar moves to Baixando and then to Pronto or Erro, and Erro allows
 * another try or a dismissal. Whether a check is running is a separate flag, so it can overlap a
 * state. The blocking facility calls go through emSegundoPlano with their own shared pointer to
 * the facility, which keeps it alive if the service is destroyed meanwhile. Their callbacks store
 * the outcome and then emit mudou for the screens to read again.
 */
#include "ui/shell/servico_atualizacao.h"

#include "ui/kit/segundo_plano.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <iostream>

#include "host/config.h"
#include "ui/kit/notificacoes.h"

namespace quarvo::ui {

namespace {

class FacilidadePrograma : public FacilidadeAtualizacao {
 public:
  explicit FacilidadePrograma(host::ConfigAtualizador c)
      : m_atualizador([&] {
          // Built in a lambda because the updater member needs its finished configuration in the
          // initializer list. The address policy captures nothing, so it stays valid after `c` is
          // gone.
          host::ConfigAtualizadorExec e;
          e.endpoint = c.endpoint;
          e.chavePublica = c.chavePublica;
          e.versaoAtual = host::identidade().versao;
          e.politica = [](std::string_view url) { return host::enderecoPermitido(url); };
          return e;
        }()) {}
  std::optional<host::Atualizacao> verificar() override { return m_atualizador.verificar(); }
  void baixarEInstalar(const host::Atualizacao& a,
                       const std::function<void(const host::EventoDownload&)>& progresso) override {
    m_atualizador.baixarEInstalar(a, progresso);
  }

 private:
  host::Atualizador m_atualizador;
};

}  // namespace

std::unique_ptr<FacilidadeAtualizacao> facilidadeDoPrograma() {
  auto c = host::configAtualizador();
  if (!c) return nullptr;
  return std::make_unique<FacilidadePrograma>(*c);
}

ServicoAtualizacao::ServicoAtualizacao(std::unique_ptr<FacilidadeAtualizacao> facilidade, QObject* pai)
    : QObject(pai), m_facilidade(std::move(facilidade)), m_vivo(std::make_shared<std::atomic<bool>>(true)) {
  m_reinicio = [] {
    // The first argument is the program's own path, so mid(1) passes on the rest. exit(0) just
    // asks the event loop to end: the new process may start before this one has left.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    QCoreApplication::exit(0);
  };
}

ServicoAtualizacao::~ServicoAtualizacao() {
  m_vivo->store(false);
}

double ServicoAtualizacao::fracao() const {
  // Guards the division while the size is unknown. With a total of 200, 50 downloaded gives 0.25
  // and 250 is capped at 1.
  if (m_total == 0) return 0;
  return std::min(1.0, static_cast<double>(m_baixado) / static_cast<double>(m_total));
}

void ServicoAtualizacao::definirEstado(Estado e) {
  m_estado = e;
  emit mudou();
}

void ServicoAtualizacao::verificarNoInicio() {
  if (m_verificouNoInicio) return;
  // Set before the check, so a failed start-up check is not repeated from here; checkNow remains
  // available.
  m_verificouNoInicio = true;
  checkNow(true);
}

void ServicoAtualizacao::checkNow(bool silencioso) {
  if (m_checking || m_estado == Estado::Baixando) return;
  if (!m_facilidade) {
    // Without the updater section there is nothing to check; a check the user asked for
    // finds nothing new.
    if (!silencioso && m_notificacoes)
      m_notificacoes->notificar(QStringLiteral("Você já está na versão mais recente."),
                                kit::TipoNotificacao::Sucesso);
    return;
  }
  // Raised before the work is handed over, so a second call made meanwhile stops at the guard
  // above.
  m_checking = true;
  emit mudou();
  auto facilidade = m_facilidade;
  emSegundoPlano(
      this, [facilidade] { return facilidade->verificar(); },
      [this, silencioso](std::optional<host::Atualizacao> atualizacao) {
        if (atualizacao) {
          m_atualizacao = std::move(atualizacao);
          m_baixado = m_total = 0;
          m_estado = Estado::Disponivel;
        } else if (!silencioso && m_notificacoes) {
          m_notificacoes->notificar(QStringLiteral("Você já está na versão mais recente."),
                                    kit::TipoNotificacao::Sucesso);
        }
        // Lowered after the result is stored, so listeners to mudou see the offer and the end of
        // the check together.
        m_checking = false;
        emit mudou();
      },
      [this, silencioso](const QString& erro) {
        std::cerr << "[updater] falha ao verificar atualizações: " << erro.toStdString() << std::endl;
        if (!silencioso && m_notificacoes)
          m_notificacoes->notificar(QStringLiteral("Não foi possível verificar atualizações."),
                                    kit::TipoNotificacao::Erro);
        m_checking = false;
        emit mudou();
      });
}

void ServicoAtualizacao::instalar() {
  if (!m_atualizacao || !m_facilidade) return;
  if (m_estado != Estado::Disponivel && m_estado != Estado::Erro) return;
  m_baixado = 0;
  m_total = 0;
  definirEstado(Estado::Baixando);
  auto facilidade = m_facilidade;
  const host::Atualizacao a = *m_atualizacao;
  QPointer<ServicoAtualizacao> eu(this);
  // Progress events come from the worker thread; each is applied on the UI thread in order.
  auto progresso = [eu](const host::EventoDownload& ev) {
    // Posted to the application object, which does not depend on this service; the pointer is
    // tested when the event runs, since the service may be gone by then.
    QMetaObject::invokeMethod(
        qApp,
        [eu, ev] {
          if (!eu) return;
          switch (ev.tipo) {
            case host::EventoDownload::Tipo::Started:
              eu->m_total = ev.contentLength.value_or(0);
              break;
            case host::EventoDownload::Tipo::Progress:
              eu->m_baixado += ev.chunkLength;
              break;
            case host::EventoDownload::Tipo::Finished:
              // Without a content length the total stays 0 and so does the fraction. Taking the
              // bytes received as the total, for example 300 of 300, makes the finished bar full.
              if (eu->m_total == 0) eu->m_total = eu->m_baixado;
              break;
          }
          emit eu->mudou();
        },
        Qt::QueuedConnection);
  };
  // The end is queued after the progress events sent before it, so the bar ends at its last value.
  emSegundoPlano(
      qApp, [facilidade, a, progresso] { facilidade->baixarEInstalar(a, progresso); },
      [eu] {
        if (eu) eu->definirEstado(Estado::Pronto);
      },
      [eu](const QString& erro) {
        if (!eu) return;
        std::cerr << "[updater] falha ao instalar: " << erro.toStdString() << std::endl;
        eu->definirEstado(Estado::Erro);
      });
}

bool ServicoAtualizacao::dispensar() {
  // Refused while downloading, so the running install keeps its offer and counters, and in Pronto,
  // so the restart stays available.
  if (m_estado != Estado::Disponivel && m_estado != Estado::Erro) return false;
  m_atualizacao.reset();
  m_baixado = m_total = 0;
  definirEstado(Estado::Ocioso);
  return true;
}

void ServicoAtualizacao::reiniciar() {
  if (m_estado == Estado::Pronto && m_reinicio) m_reinicio();
}

}  // namespace quarvo::ui
