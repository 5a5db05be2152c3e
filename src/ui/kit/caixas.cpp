/*
 * Runs modal boxes and a save dialog, blocking the caller until the user answers. The save dialog
 * can be swapped for a function held in one program-wide slot, which is consulted on each call.
 */
#include "ui/kit/caixas.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace quarvo::ui::kit {

namespace {

// Returned by reference so that the setter can write to the same slot the chooser reads.
std::function<QString(const QString&)>& dialogoSalvar() {
  static std::function<QString(const QString&)> f;
  return f;
}

}  // namespace

bool confirmar(QWidget* pai, const QString& titulo, const QString& pergunta,
               const std::function<void()>& acao) {
  QMessageBox caixa(QMessageBox::Question, titulo, pergunta, QMessageBox::NoButton, pai);
  caixa.setObjectName(QStringLiteral("CaixaConfirmar"));
  QPushButton* sim = caixa.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
  QPushButton* nao = caixa.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
  sim->setProperty("variante", "primario");
  // "Não" is both the default and the escape button, so a reflex Enter or Esc does not run the
  // action.
  caixa.setDefaultButton(nao);
  caixa.setEscapeButton(nao);
  caixa.exec();
  const bool respostaSim = caixa.clickedButton() == sim;
  if (respostaSim && acao) acao();
  return respostaSim;
}

void mensagem(QWidget* pai, const QString& titulo, const QString& texto) {
  QMessageBox caixa(QMessageBox::Information, titulo, texto, QMessageBox::NoButton, pai);
  caixa.setObjectName(QStringLiteral("CaixaMensagem"));
  caixa.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  caixa.exec();
}

QString escolherArquivoSalvar(QWidget* pai, const QString& nomeProposto, const QString& nomeFiltro,
                              const QString& extensao) {
  // The replacement receives just the proposed name; parent and filter are not passed on.
  if (dialogoSalvar()) return dialogoSalvar()(nomeProposto);
  // "Planilha" and "csv" give the filter "Planilha (*.csv)".
  return QFileDialog::getSaveFileName(pai, QString(), nomeProposto,
                                      QStringLiteral("%1 (*.%2)").arg(nomeFiltro, extensao));
}

void definirDialogoSalvar(std::function<QString(const QString& nomeProposto)> dialogo) {
  dialogoSalvar() = std::move(dialogo);
}

}  // namespace quarvo::ui::kit
