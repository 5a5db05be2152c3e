#pragma once
// The home screen: title and catalog statistics, "Nova importação", the interrupted imports
// with "Retomar", the three cards and the recent templates. Lists are read off the UI thread;
// a list that fails to load shows as empty.
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/shell/dados_inicio.h"

class QVBoxLayout;
class QGridLayout;
class QLabel;

namespace quarvo::ui {

namespace kit {
class Painel;
}

class TelaInicio : public QWidget {
  Q_OBJECT
 public:
  // `dados` may be null (lists empty). It must outlive the screen.
  TelaInicio(std::shared_ptr<DadosInicio> dados, QWidget* pai = nullptr);

  // Reads the lists again (done on creation and whenever the screen is shown).
  void recarregar();

  QString linhaEstatisticas() const;
  kit::Painel* painelInterrompidas() const { return m_interrompidas; }
  kit::Painel* painelTemplates() const { return m_templates; }

 signals:
  void novaImportacao();
  void usarTemplate(const QString& id);
  // Empty id: just the history.
  void abrirHistorico(const QString& jobId);
  void recarregado();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void aplicar(const std::vector<JobRetomavel>& jobs, const std::vector<TemplateResumo>& templates);

  std::shared_ptr<DadosInicio> m_dados;
  QLabel* m_estatisticas;
  kit::Painel* m_interrompidas;
  QGridLayout* m_gradeJobs;
  kit::Painel* m_templates;
  QGridLayout* m_gradeTemplates;
  int m_geracao = 0;
};

}  // namespace quarvo::ui
