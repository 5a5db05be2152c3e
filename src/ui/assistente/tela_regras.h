/*
 * Declares a widget whose controls are created elsewhere and handed out as raw pointers through
 * const getters, so calling code works on the real controls and does not own them. Ownership of
 * the wizard state is shared, which keeps the state alive for as long as the screen exists.
 */
#pragma once
// Wizard step "regras" ("Regras da importação"): write mode, duplicates, error policy, safe
// corrections, performance and row filters. Each control writes the wizard state's rules or
// filters at once (numbers clamped by the core); the screen holds no copy. UI thread.
#include <QList>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace quarvo::shell {
// A forward declaration is enough here because a shared_ptr member accepts an incomplete type;
// code that calls into the state needs the full definition.
class ImportacaoProvider;
}

namespace quarvo::ui {

class Moldura;

class TelaRegras : public QWidget {
  Q_OBJECT
 public:
  TelaRegras(Moldura& moldura, QWidget* pai = nullptr);
  ~TelaRegras() override;

  QComboBox* modo() const { return m_modo; }
  QComboBox* aoDuplicar() const { return m_aoDuplicar; }
  QComboBox* verificarExistentes() const { return m_verificar; }
  QComboBox* politicaErro() const { return m_politica; }
  QSpinBox* limiteErros() const { return m_limite; }
  QComboBox* aplicarCorrecoes() const { return m_correcoes; }
  QComboBox* naoSobrescrever() const { return m_sobrescrever; }
  QSpinBox* paralelismo() const { return m_paralelismo; }
  QComboBox* usarLote() const { return m_usarLote; }
  QSpinBox* tamanhoLote() const { return m_tamanhoLote; }
  QLabel* caixaChaves() const { return m_chaves; }
  QLabel* caixaSobrescrita() const { return m_sobrescrita; }
  QLabel* ajudaModo() const { return m_ajudaModo; }
  QLabel* ajudaDuplicar() const { return m_ajudaDuplicar; }
  QLabel* tituloFiltros() const { return m_tituloFiltros; }
  QLabel* semFiltros() const { return m_semFiltros; }
  QPushButton* adicionarFiltro() const { return m_adicionarFiltro; }
  QWidget* listaFiltros() const { return m_filtros; }

 private:
  void atualizar();
  void montarFiltros();
  // Has no body here, so a source file that calls it with its own lambda must also see the
  // definition.
  template <typename F>
  void mudarRegras(F&& f);

  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  int m_assinatura = 0;
  bool m_atualizando = false;
  // The control pointers from here on have no initial value; the constructor has to set each one
  // before a getter or a refresh reads it.
  QComboBox* m_modo;
  QLabel* m_ajudaModo;
  QComboBox* m_aoDuplicar;
  QLabel* m_ajudaDuplicar;
  QComboBox* m_verificar;
  QLabel* m_chaves;
  QComboBox* m_politica;
  QWidget* m_linhaLimite;
  QSpinBox* m_limite;
  QComboBox* m_correcoes;
  QWidget* m_linhaSobrescrever;
  QComboBox* m_sobrescrever;
  QLabel* m_sobrescrita;
  QSpinBox* m_paralelismo;
  QComboBox* m_usarLote;
  QWidget* m_linhaLote;
  QSpinBox* m_tamanhoLote;
  QLabel* m_tituloFiltros;
  QLabel* m_semFiltros;
  QPushButton* m_adicionarFiltro;
  QWidget* m_filtros;
  // Starts at the largest std::size_t, which differs from 0 and from any size a real list could
  // have.
  std::size_t m_filtrosDesenhados = static_cast<std::size_t>(-1);
};

}  // namespace quarvo::ui
