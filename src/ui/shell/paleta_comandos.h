#pragma once
// The command palette: a search box over the window listing actions in groups ("Ações",
// "Ir para", "Importar para"), filtered as the user types (accents and case ignored), run with
// Enter or a click. UI thread.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/kit/icones.h"
#include "ui/kit/sobreposicao.h"

class QLineEdit;
class QLabel;
class QScrollArea;
class QFrame;

namespace quarvo::ui {

struct AcaoPaleta {
  QString id;
  QString grupo;
  QString rotulo;
  QString descricao;
  kit::Icone icone = kit::Icone::Seta;
  std::function<void()> executar;
};

// The actions whose label, group or description contains the query once accents are removed
// and case is ignored, at most 40; with an empty (or blank) query the first 40. Pure.
std::vector<AcaoPaleta> filtrarAcoes(const std::vector<AcaoPaleta>& acoes, const QString& consulta);

class ListaAcoesPaleta;

class PaletaComandos : public kit::Sobreposicao {
  Q_OBJECT
 public:
  // `fonte` builds every action for a query (the destination actions depend on it).
  using FonteAcoes = std::function<std::vector<AcaoPaleta>(const QString& consulta)>;
  PaletaComandos(FonteAcoes fonte, QWidget* janela);

  // Opens with an empty query and the first item selected; does nothing when already open.
  void abrir();
  void fechar();
  bool aberta() const { return isVisible(); }

  QLineEdit* campo() const { return m_campo; }
  const std::vector<AcaoPaleta>& visiveis() const { return m_visiveis; }
  int selecionada() const { return m_selecionada; }
  QString textoRodape() const;
  bool mostrandoNadaEncontrado() const;

 protected:
  void posicionarCartao() override;
  void pressionadoFora() override;
  bool eventFilter(QObject* alvo, QEvent* e) override;

 private:
  void atualizar();
  void selecionar(int i);
  void executar(int i);

  FonteAcoes m_fonte;
  QLineEdit* m_campo;
  QScrollArea* m_rolagem;
  ListaAcoesPaleta* m_lista;
  QWidget* m_vazio;
  QLabel* m_contagem;
  std::vector<AcaoPaleta> m_visiveis;
  int m_selecionada = 0;
};

}  // namespace quarvo::ui
