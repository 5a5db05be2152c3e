#pragma once
// A person's round picture, or their initials on a brand-tinted circle when there is none.
#include <QPixmap>
#include <QWidget>

namespace quarvo::ui::kit {

class Avatar : public QWidget {
  Q_OBJECT
 public:
  explicit Avatar(int tamanho = 28, QWidget* pai = nullptr);
  void definirIniciais(const QString& iniciais);
  // A null pixmap goes back to the initials.
  void definirImagem(const QPixmap& imagem);
  QString iniciais() const { return m_iniciais; }
  bool temImagem() const { return !m_imagem.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int m_tamanho;
  QString m_iniciais;
  QPixmap m_imagem;
};

}  // namespace quarvo::ui::kit
