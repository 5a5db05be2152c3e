#include "ui/kit/caixas.h"

#include <QMessageBox>
#include <QPushButton>

namespace quarvo::ui::kit {

bool confirmar(QWidget* pai, const QString& titulo, const QString& pergunta,
               const std::function<void()>& acao) {
  QMessageBox caixa(QMessageBox::Question, titulo, pergunta, QMessageBox::NoButton, pai);
  caixa.setObjectName(QStringLiteral("CaixaConfirmar"));
  QPushButton* sim = caixa.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
  QPushButton* nao = caixa.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
  sim->setProperty("variante", "primario");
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

}  // namespace quarvo::ui::kit
