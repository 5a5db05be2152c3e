#pragma once
// The signed-in application's frame: the top bar (word mark, tenant, the five sections with the
// "Histórico" badge, the palette button, the user button and menu, the window buttons), the
// screen of the current section, and the command palette. Lives while a user is signed in.
// UI thread.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "ui/shell/dados_inicio.h"

class QStackedWidget;
class QPushButton;
class QLabel;
class QFrame;

namespace quarvo::api {
class ClienteApi;
}
namespace quarvo::banco {
class Banco;
}
namespace quarvo::shell {
class ImportacaoProvider;
}

namespace quarvo::ui {

namespace kit {
class Badge;
class Avatar;
class Notificacoes;
}  // namespace kit
class PaletaComandos;
class TelaInicio;
class ServicoAtualizacao;
class DialogoConfiguracoes;

class Moldura : public QWidget {
  Q_OBJECT
 public:
  // The screens of the sections other than "inicio" are registered by their issues' code; a
  // section without one shows an empty state. `Fabrica` builds the screen for a frame.
  using Fabrica = std::function<QWidget*(Moldura& moldura)>;
  static void registrarTela(const QString& secao, Fabrica fabrica);

  struct Contexto {
    nlohmann::ordered_json user = nlohmann::ordered_json::object();
    nlohmann::ordered_json tenant = nlohmann::ordered_json::object();
    std::shared_ptr<DadosInicio> dados;           // may be null
    std::shared_ptr<AcoesAssistente> assistente;  // may be null
    ServicoAtualizacao* atualizacao = nullptr;    // may be null
    std::function<void()> sair;                   // signs out
    // What the section screens talk to (the platform, the local store, the notifications)
    // and the wizard state they share. Each may be null/empty in tests of the frame alone.
    api::ClienteApi* cliente = nullptr;
    std::function<banco::Banco&()> banco;
    kit::Notificacoes* notificacoes = nullptr;
    std::shared_ptr<shell::ImportacaoProvider> estado;
  };

  explicit Moldura(Contexto contexto, QWidget* pai = nullptr);
  // The palette and the settings panel live over the whole window; they go with the frame.
  ~Moldura() override;

  static const QStringList& secoes();
  void irPara(const QString& secao);
  QString secao() const { return m_secao; }

  // Navigation requests.
  void novaImportacao();
  void usarTemplate(const QString& id);
  void abrirHistorico(const QString& jobId = {});
  void adicionarCargaConciliacao(const QString& id, const QString& nome);
  // The job the history should open (set by abrirHistorico), then cleared by the history.
  QString jobPedido() const { return m_jobPedido; }
  void limparJobPedido() { m_jobPedido.clear(); }

  void abrirPaleta();
  void abrirConfiguracoes();
  void alternarMenuUsuario();

  PaletaComandos* paleta() const;
  TelaInicio* inicio() const { return m_inicio; }
  kit::Badge* badgeHistorico() const { return m_badge; }
  QPushButton* botaoSecao(const QString& secao) const { return m_botoes.value(secao); }
  QPushButton* botaoUsuario() const { return m_botaoUsuario; }
  QPushButton* botaoBusca() const { return m_busca; }
  QFrame* menuUsuario() const { return m_menu; }
  kit::Avatar* avatar() const { return m_avatar; }
  QString nomeExibido() const;
  QString textoAtalho() const;
  // How much of the top bar is folded to fit the window's width: 0 nothing; 1 the user's
  // name; 2 also the section labels (icons stay, with the label as tooltip); 3 also the
  // search button's text (icon and shortcut hint stay).
  int compactacaoBarra() const { return std::max(0, m_compactacao); }
  DialogoConfiguracoes* configuracoes() const;
  const Contexto& contexto() const { return m_contexto; }

 signals:
  void secaoMudou(const QString& secao);
  // The badge was read again (tests wait on it).
  void badgeAtualizado(int n);

 protected:
  bool eventFilter(QObject* alvo, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* montarBarra();
  void montarMenu();
  void atualizarBadge();
  void mostrarBadge(int geracao, int n);
  void posicionarMenu();
  void ajustarBarra();
  void aplicarCompactacao(int nivel);

  Contexto m_contexto;
  QString m_secao;
  QString m_jobPedido;
  QHash<QString, QPushButton*> m_botoes;
  QHash<QString, QWidget*> m_telas;
  QStackedWidget* m_pilha;
  TelaInicio* m_inicio;
  kit::Badge* m_badge;
  QPushButton* m_busca;
  QPushButton* m_botaoUsuario;
  kit::Avatar* m_avatar;
  QLabel* m_nome;
  QFrame* m_menu;
  QFrame* m_barra = nullptr;
  QHash<QPushButton*, QString> m_rotulos;
  int m_compactacao = -1;  // -1: not laid out yet (sizes are taken once styled)
  QPointer<PaletaComandos> m_paleta;
  QPointer<DialogoConfiguracoes> m_configuracoes;
  int m_geracaoBadge = 0;
};

}  // namespace quarvo::ui
