#pragma once
// The wizard's first step, "Para onde vão os dados": the catalog searched on every keystroke
// and shown by module (a model/view list, ListaDestinos), the chosen destination highlighted,
// the destinations the platform says are not installed disabled, the class selector of
// class-scoped destinations, the destination's warning, and the panel with the model
// spreadsheet and the templates saved for it. Platform and store calls run off the UI thread:
// availability once per opening, the classes the first time a class-scoped destination is
// chosen, the templates whenever the chosen destination changes or the screen opens. Each
// result is dropped when a newer request was made; every failure reads as an empty answer.
// UI thread.
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "nucleo/api/catalogo_servidor.h"
#include "nucleo/banco/registros.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QGridLayout;
class QFrame;

namespace quarvo::shell {
class ImportacaoProvider;
}

namespace quarvo::ui {

class Moldura;
class BotaoBaixarModelo;
class ListaDestinos;
class ModeloDestinos;
namespace kit {
class Painel;
class EstadoVazio;
}  // namespace kit

class TelaDestino : public QWidget {
  Q_OBJECT
 public:
  explicit TelaDestino(Moldura& moldura, QWidget* pai = nullptr);
  ~TelaDestino() override;

  // Shows the destinations matching `busca` (what the search box does on every keystroke).
  void filtrar(const QString& busca);

  QLineEdit* campoBusca() const { return m_busca; }
  QLabel* subtitulo() const { return m_subtitulo; }
  // The list of destinations, and the item of a destination shown in it (invalid when the
  // search hides it).
  ListaDestinos* listaDestinos() const { return m_listaDestinos; }
  QModelIndex indiceDestino(const QString& chave) const;
  // What the list shows now, in order: module names, and destination keys.
  QStringList gruposVisiveis() const;
  QStringList destinosVisiveis() const;
  kit::EstadoVazio* estadoVazio() const { return m_vazio; }
  QWidget* painelEscopo() const;
  QLabel* rotuloTurma() const { return m_rotuloTurma; }
  QComboBox* seletorTurma() const { return m_turmas; }
  QLabel* aviso() const { return m_aviso; }
  QWidget* painelPreparo() const;
  BotaoBaixarModelo* botaoModelo() const { return m_modelo; }
  QList<QPushButton*> botoesTemplates() const { return m_botoesTemplates; }

 signals:
  // Each asynchronous answer was applied (tests wait on these).
  void disponibilidadeAplicada();
  void turmasAplicadas();
  void templatesAplicados();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void escolher(const QModelIndex& indice);
  void lerEstado();
  void carregarDisponibilidade();
  void carregarTurmas();
  void aplicarTurmas(std::vector<api::Turma> turmas);
  void sincronizarTurma();
  void carregarTemplates();
  void aplicarTemplates(std::vector<banco::Template> templates);

  Moldura& m_moldura;
  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  int m_assinatura = 0;

  QLineEdit* m_busca;
  QLabel* m_subtitulo;
  ModeloDestinos* m_destinos;
  ListaDestinos* m_listaDestinos;
  kit::EstadoVazio* m_vazio;

  kit::Painel* m_escopo;
  QLabel* m_rotuloTurma;
  QComboBox* m_turmas;
  std::vector<api::Turma> m_listaTurmas;
  bool m_carregandoTurmas = false;
  QFrame* m_caixaAviso;
  QLabel* m_aviso;
  kit::Painel* m_preparo;
  QLabel* m_textoModelo;
  BotaoBaixarModelo* m_modelo;
  QWidget* m_areaTemplates;
  QGridLayout* m_gradeTemplates;
  QList<QPushButton*> m_botoesTemplates;
  std::vector<banco::Template> m_templates;

  std::optional<std::string> m_destinoMostrado;  // key of the destination the panels show
  int m_geracaoDisponibilidade = 0;
  int m_geracaoTemplates = 0;
};

}  // namespace quarvo::ui
