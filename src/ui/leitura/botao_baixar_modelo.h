#pragma once
// "Baixar modelo (.xlsx)": builds the destination's model spreadsheet off the UI thread, asks
// where to save it (the native save dialog, "XLSX" filter, the model's own file name), writes
// it off the UI thread and notifies "Modelo salvo"; any failure is notified with its text. A
// cancelled dialog ends quietly. Busy ("Gerando…", disabled) until the end, in every case.
// Shown by the destination step and the source step. UI thread.
#include <QString>
#include <functional>
#include <optional>

#include "nucleo/catalogo/catalogo.h"
#include "ui/kit/botao.h"

namespace quarvo::ui {

class BotaoBaixarModelo : public kit::Botao {
  Q_OBJECT
 public:
  explicit BotaoBaixarModelo(QWidget* pai = nullptr);

  // The destination whose model is offered; nullopt disables the button.
  void definirDestino(std::optional<catalogo::Destino> destino);
  void baixar();

  // How the path is asked (the native save dialog by default; tests answer it themselves). An
  // empty answer is a cancelled dialog. `sugestao` is the model's file name.
  using EscolhaCaminho = std::function<QString(QWidget* pai, const QString& sugestao)>;
  static void definirEscolhaCaminho(EscolhaCaminho escolha);

 signals:
  // The attempt ended: saved (the path), cancelled (empty) or failed (the notified text).
  void terminado(const QString& caminho, const QString& erro);

 private:
  void liberar();
  std::optional<catalogo::Destino> m_destino;
};

}  // namespace quarvo::ui
