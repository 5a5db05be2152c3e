#pragma once
// The source step ("arquivo"): choosing the file (dialog, the choose area, or a file dropped on
// it), the file line, the reading options of "Como ler o arquivo", the fixed-width layout
// editor and the preview "Como o app entendeu". Every file choice and every option change
// opens the source again off the UI thread; a later opening supersedes one still running (its
// result is closed and dropped). The wizard state holds the settings, the source and the
// sample; the screen keeps only the raw first lines, the sheet names, the busy flag and the
// last error. UI thread.
#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/leitura/origem.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QGridLayout;

namespace quarvo::shell {
class ImportacaoProvider;
}

namespace quarvo::ui {

namespace kit {
class Notificacoes;
class Painel;
class Spinner;
}  // namespace kit
class EditorLayoutPosicional;
class ModeloAmostra;
class BotaoBaixarModelo;
class AreaEscolha;

class TelaOrigem : public QWidget {
  Q_OBJECT
 public:
  // `notificacoes` may be null: those of the window the screen is in.
  TelaOrigem(std::shared_ptr<shell::ImportacaoProvider> estado, kit::Notificacoes* notificacoes,
             QWidget* pai = nullptr);
  ~TelaOrigem() override;

  // Asks for files to open (the native open dialog by default, one filter "Arquivos de
  // dados"); the first chosen path is used, none ends quietly. Tests replace it. Process-wide.
  using DialogoAbrir = std::function<QStringList(QWidget* pai, const QString& filtro)>;
  static void definirDialogoAbrir(DialogoAbrir dialogo);
  // "Arquivos de dados (*.csv *.txt …)", every accepted extension.
  static QString filtroArquivos();

  // The dialog, then abrirArquivo with the first path chosen.
  void escolherArquivo();
  // A chosen file (from the dialog or dropped): its settings are made and the source opened.
  // A failure before the settings are stored is an error notification; the previous file and
  // settings stay.
  void abrirArquivo(const QString& caminho);

  // View state.
  bool ocupado() const { return m_ocupado || m_escolhendo; }
  QString erro() const { return m_erro; }
  const std::vector<std::string>& abas() const { return m_abas; }
  const std::vector<std::string>& linhasBrutas() const { return m_linhasBrutas; }

  // Parts, for tests.
  QWidget* areaEscolha() const;
  QFrame* caixaInfo() const { return m_caixaInfo; }
  BotaoBaixarModelo* botaoModelo() const { return m_botaoModelo; }
  QPushButton* botaoTrocar() const { return m_trocar; }
  QWidget* linhaArquivo() const { return m_linhaArquivo; }
  QLabel* nomeArquivo() const { return m_nome; }
  QLabel* detalhesArquivo() const { return m_detalhes; }
  kit::Spinner* spinner() const { return m_spinner; }
  QLabel* caixaErro() const { return m_caixaErro; }
  kit::Painel* painelLeitura() const { return m_painelLeitura; }
  // The field of "Como ler o arquivo" with this label (its container: label, control, help).
  QWidget* campo(const QString& rotulo) const;
  QComboBox* formato() const { return m_formato; }
  QComboBox* separador() const { return m_separador; }
  QComboBox* aba() const { return m_aba; }
  QComboBox* codificacao() const { return m_codificacao; }
  QSpinBox* linhaCabecalho() const { return m_linhaCabecalho; }
  QSpinBox* pularApos() const { return m_pularApos; }
  QSpinBox* pularFim() const { return m_pularFim; }
  QLineEdit* intervalo() const { return m_intervalo; }
  QLineEdit* caminhoArray() const { return m_caminhoArray; }
  EditorLayoutPosicional* editorLayout() const { return m_editor; }
  kit::Painel* painelAmostra() const { return m_painelAmostra; }
  QTableView* tabelaAmostra() const { return m_tabela; }
  ModeloAmostra* modeloAmostra() const { return m_modelo; }

 signals:
  // An opening ended and its result (the source, or the error) is on screen; tests wait on it.
  void origemAtualizada();

 private:
  void montarLeitura(QWidget* pai);
  QWidget* novoCampo(const QString& rotulo, QWidget* controle, const QString& ajuda, QWidget* pai);
  // Changes the settings (when there are any), applies the layout rule, stores them and opens
  // the source again.
  void mudarOpcao(const std::function<void(leitura::ConfigOrigem&)>& mudanca);
  void abrirOrigem();
  void estadoMudou();
  void atualizar();
  void atualizarLeitura(const leitura::ConfigOrigem& config);
  void atualizarAmostra();
  kit::Notificacoes* notificacoes();

  std::shared_ptr<shell::ImportacaoProvider> m_estado;
  kit::Notificacoes* m_notificacoes;
  int m_assinatura = 0;

  // Every choice or opening takes the next number; a result whose number is not the last one
  // is stale. The shared copy lets a superseded opening give up between its steps.
  int m_geracao = 0;
  std::shared_ptr<std::atomic<int>> m_vigente;
  bool m_ocupado = false;
  bool m_escolhendo = false;
  QString m_erro;
  std::vector<std::string> m_linhasBrutas;
  std::vector<std::string> m_abas;
  // What the preview shows, to fill its model only when the sample changed.
  std::weak_ptr<leitura::Origem> m_amostraMostrada;
  std::string m_chaveDestino;

  QLabel* m_subtitulo;
  QPushButton* m_trocar;
  AreaEscolha* m_area;
  QFrame* m_caixaInfo;
  QLabel* m_textoInfo;
  BotaoBaixarModelo* m_botaoModelo;
  QWidget* m_linhaArquivo;
  QLabel* m_nome;
  QLabel* m_detalhes;
  kit::Spinner* m_spinner;
  QLabel* m_caixaErro;
  kit::Painel* m_painelLeitura;
  QGridLayout* m_gradeLeitura;
  std::vector<std::pair<QString, QWidget*>> m_campos;
  QComboBox* m_formato;
  QComboBox* m_separador;
  QComboBox* m_aba;
  QComboBox* m_codificacao;
  QSpinBox* m_linhaCabecalho;
  QSpinBox* m_pularApos;
  QSpinBox* m_pularFim;
  QLineEdit* m_intervalo;
  QLineEdit* m_caminhoArray;
  EditorLayoutPosicional* m_editor;
  kit::Painel* m_painelAmostra;
  QTableView* m_tabela;
  ModeloAmostra* m_modelo;
};

}  // namespace quarvo::ui
