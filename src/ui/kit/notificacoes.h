#pragma once
// The notification service: a stack of toasts at the bottom right of a window. Each toast shows
// an icon by kind and the text, and goes away after 4,200 ms or when clicked. UI thread only.
#include <QList>
#include <QString>
#include <QWidget>

namespace quarvo::ui::kit {

enum class TipoNotificacao { Info, Sucesso, Erro };

class Notificacoes : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDuracaoMs = 4200;

  // Lives over `janela` (a top-level widget), above its other children.
  explicit Notificacoes(QWidget* janela);

  // Adds a toast at the end of the stack. Returns its id (increasing).
  int notificar(const QString& mensagem, TipoNotificacao tipo = TipoNotificacao::Info);

  struct Item {
    int id;
    TipoNotificacao tipo;
    QString mensagem;
  };
  // The toasts on screen, oldest first.
  QList<Item> itens() const;

  // The service for a window: the one created over its top-level, or nullptr.
  static Notificacoes* de(QWidget* qualquer);

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void remover(int id);
  void reposicionar();

  QWidget* m_janela;
  int m_proximoId = 1;
  QList<QPair<Item, QWidget*>> m_itens;
};

}  // namespace quarvo::ui::kit
