#pragma once
// The ruler of the fixed-width layout editor: the file's first raw lines in a monospaced font
// under a ruler of character positions, with each field of the layout as a band and its
// boundaries as lines. A click between two characters adds a boundary there (splitting the
// field under it, or opening a field in a gap); dragging a boundary moves it; a double click
// on a boundary between two touching fields joins them. Each finished edit hands the whole new
// layout to `aoMudar`. UI thread.
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "nucleo/leitura/origem.h"

namespace quarvo::ui {

class ReguaPosicional : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLinhasMostradas = 12;

  explicit ReguaPosicional(QWidget* pai = nullptr);

  void definirLinhas(const std::vector<std::string>& linhas);
  void definirLayout(const std::vector<leitura::ColunaPosicional>& layout);
  const std::vector<leitura::ColunaPosicional>& layout() const { return m_layout; }

  std::function<void(const std::vector<leitura::ColunaPosicional>&)> aoMudar;

  // The x of the boundary before character column `coluna` (0-based), in this widget.
  int xDaColuna(int coluna) const;
  // The y of the ruler band (where tests click).
  int yRegua() const { return kAlturaRegua / 2; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  static constexpr int kMargem = 10;
  static constexpr int kAlturaRegua = 24;
  static constexpr int kAlturaFaixa = 22;

  QFont fonte() const;
  double larguraCaractere() const;
  int alturaLinha() const;
  int colunaMaisProxima(double x) const;
  // The boundary within a few pixels of x, if any.
  std::optional<std::int64_t> fronteiraEm(double x) const;
  std::int64_t largura() const;  // the longest line, in characters
  void mudou();

  QStringList m_linhas;
  std::int64_t m_larguraLinhas = 0;
  std::vector<leitura::ColunaPosicional> m_layout;
  // While dragging: the boundary's current column and the layout as it moves.
  std::optional<std::int64_t> m_arrasto;
  bool m_moveu = false;
  bool m_duploClique = false;
  std::vector<leitura::ColunaPosicional> m_rascunho;
};

}  // namespace quarvo::ui
