#pragma once
// The import runs going on in this window (the execution step's engine, a preparation), so
// that closing the window can ask first and pause them cleanly: each run registers how to
// pause it and says when it ended. UI thread only.
#include <QObject>
#include <QString>
#include <functional>
#include <map>

namespace quarvo::ui {

class ExecucoesAtivas : public QObject {
  Q_OBJECT
 public:
  static ExecucoesAtivas& instancia();

  // Answers the run's id; `pausar` asks it to stop where it can be continued later.
  int registrar(std::function<void()> pausar);
  // The run ended (concluded, paused, cancelled or failed).
  void encerrar(int id);
  bool emAndamento() const { return !m_execucoes.empty(); }
  // Asks every run to pause; nenhumaEmAndamento follows once the last one ended.
  void pausarTodas();

 signals:
  void nenhumaEmAndamento();

 private:
  ExecucoesAtivas() = default;
  std::map<int, std::function<void()>> m_execucoes;
  int m_proximo = 1;
};

}  // namespace quarvo::ui
