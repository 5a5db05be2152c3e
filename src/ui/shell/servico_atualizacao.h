#pragma once
// The update provider: checks for an update once, silently, when the program starts (before
// sign-in) and again on request; holds the update on offer; downloads and installs it with
// progress; restarts the program. The network work runs on the thread pool; every state
// change is made and signalled on the UI thread.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "host/atualizador.h"

namespace quarvo::ui {

namespace kit {
class Notificacoes;
}

// What the provider needs from the updater facility (replaced in tests).
class FacilidadeAtualizacao {
 public:
  virtual ~FacilidadeAtualizacao() = default;
  // Blocks; throws on failure.
  virtual std::optional<host::Atualizacao> verificar() = 0;
  // Blocks; reports progress from the calling thread; throws on failure.
  virtual void baixarEInstalar(const host::Atualizacao& a,
                               const std::function<void(const host::EventoDownload&)>& progresso) = 0;
};

// The program's facility over host::Atualizador with the build's updater section; nullptr when
// the build leaves that section out (then nothing is ever checked).
std::unique_ptr<FacilidadeAtualizacao> facilidadeDoPrograma();

class ServicoAtualizacao : public QObject {
  Q_OBJECT
 public:
  enum class Estado { Ocioso, Disponivel, Baixando, Pronto, Erro };

  // `facilidade` may be null (no updater section). `notificacoes` receives the notices of a
  // check the user asked for; it may be set later.
  explicit ServicoAtualizacao(std::unique_ptr<FacilidadeAtualizacao> facilidade, QObject* pai = nullptr);
  ~ServicoAtualizacao() override;

  void definirNotificacoes(kit::Notificacoes* n) { m_notificacoes = n; }

  // Checks (ignored while a check runs or while downloading). `silencioso`: no notice for "no
  // update" or for a failure.
  void checkNow(bool silencioso);
  // The start-up check: once per run, silent.
  void verificarNoInicio();

  // "Atualizar agora" / "Tentar novamente".
  void instalar();
  // "Depois", "Fechar", the close button or a click outside: only in Disponivel and Erro.
  bool dispensar();
  // "Reiniciar agora".
  void reiniciar();
  // How the program restarts (default: start this executable again and leave with code 0).
  void definirReinicio(std::function<void()> f) { m_reinicio = std::move(f); }

  Estado estado() const { return m_estado; }
  bool checking() const { return m_checking; }
  const std::optional<host::Atualizacao>& atualizacao() const { return m_atualizacao; }
  quint64 baixado() const { return m_baixado; }
  quint64 total() const { return m_total; }
  // downloaded ÷ total capped at 1; 0 when the total is unknown.
  double fracao() const;
  bool temFacilidade() const { return m_facilidade != nullptr; }

 signals:
  void mudou();

 private:
  void definirEstado(Estado e);

  std::shared_ptr<FacilidadeAtualizacao> m_facilidade;
  kit::Notificacoes* m_notificacoes = nullptr;
  std::function<void()> m_reinicio;
  Estado m_estado = Estado::Ocioso;
  bool m_checking = false;
  bool m_verificouNoInicio = false;
  std::optional<host::Atualizacao> m_atualizacao;
  quint64 m_baixado = 0;
  quint64 m_total = 0;
  std::shared_ptr<std::atomic<bool>> m_vivo;
};

}  // namespace quarvo::ui
