#pragma once
// The fixed-width layout editor of the source step: the title "Layout posicional ({n}
// campos)", the button "Adicionar campo", the ruler over the file's first raw lines, and one
// row per field with its name, start, length, implied decimals and "Remover". Every change
// hands the whole new layout to `aoMudar` (typed texts after a short pause, numbers when
// committed); the step then stores it and reads the source again. UI thread.
#include <QTimer>
#include <functional>
#include <vector>

#include "nucleo/leitura/origem.h"
#include "ui/kit/painel.h"

class QGridLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QLabel;
class QScrollArea;

namespace quarvo::ui {

class ReguaPosicional;

class EditorLayoutPosicional : public kit::Painel {
  Q_OBJECT
 public:
  // How long a typed name or decimal count waits for the next key before it counts.
  static constexpr int kPausaDigitacaoMs = 300;

  explicit EditorLayoutPosicional(QWidget* pai = nullptr);

  // The layout and the raw lines to show. A layout equal to the one shown changes nothing (the
  // echo of this editor's own change keeps the focus and the cursor where they are).
  void definir(const std::vector<leitura::ColunaPosicional>& layout,
               const std::vector<std::string>& linhasBrutas);
  const std::vector<leitura::ColunaPosicional>& layout() const { return m_layout; }

  std::function<void(const std::vector<leitura::ColunaPosicional>&)> aoMudar;

  ReguaPosicional* regua() const { return m_regua; }
  QPushButton* botaoAdicionar() const { return m_adicionar; }
  struct LinhaCampo {
    QLineEdit* nome;
    QSpinBox* inicio;
    QSpinBox* tamanho;
    QLineEdit* decimais;
    QPushButton* remover;
  };
  const std::vector<LinhaCampo>& linhas() const { return m_linhas; }

 private:
  void reconstruir();
  void preencher();
  void atualizarTitulo();
  void emitir();

  std::vector<leitura::ColunaPosicional> m_layout;
  ReguaPosicional* m_regua;
  QWidget* m_reguaRolagem;
  QPushButton* m_adicionar;
  QWidget* m_tabela;
  QGridLayout* m_grade;
  std::vector<LinhaCampo> m_linhas;
  QTimer m_pausa;
};

}  // namespace quarvo::ui
