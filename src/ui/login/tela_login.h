#pragma once
// The sign-in screen: word mark, the card with the tabs "Senha", "Código" and "QR Code" (a
// highlight slides under the chosen one), the error box, the footer with the version. It
// drives the session service and the code and QR flows of the core; every network call runs on
// the thread pool and its result comes back to the UI thread. The screen never blocks.
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QCheckBox;
class QStackedWidget;
class QPushButton;
class QTimer;
class QVBoxLayout;
class QAction;

namespace quarvo::api {
class ClienteApi;
class ServicoSessao;
class FluxoCodigo;
class FluxoQr;
}  // namespace quarvo::api

namespace quarvo::ui {

namespace kit {
class Botao;
class Spinner;
}  // namespace kit

class TelaLogin : public QWidget {
  Q_OBJECT
 public:
  enum class Aba { Senha = 0, Codigo = 1, Qr = 2 };

  // Both objects must outlive the screen (and the tasks it starts: they are shared with them).
  TelaLogin(api::ClienteApi& cliente, api::ServicoSessao& sessao, QWidget* pai = nullptr);
  ~TelaLogin() override;

  void escolherAba(Aba aba);
  Aba aba() const { return m_aba; }
  // The error box's text ("" when hidden).
  QString erro() const;

  // Parts reached by tests.
  QLineEdit* campoEmailSenha() const { return m_emailSenha; }
  QLineEdit* campoSenha() const { return m_senha; }
  QCheckBox* caixaLembrar() const { return m_lembrar; }
  kit::Botao* botaoEntrarSenha() const { return m_entrarSenha; }
  QLineEdit* campoEmailCodigo() const { return m_emailCodigo; }
  kit::Botao* botaoContinuar() const { return m_continuar; }
  QWidget* paginaCanal() const { return m_paginaCanal; }
  QLineEdit* campoCodigo() const { return m_codigo; }
  QLabel* dicaEnvio() const { return m_dicaEnvio; }
  kit::Botao* botaoEntrarCodigo() const { return m_entrarCodigo; }
  int etapaCodigo() const;
  QLabel* imagemQr() const { return m_imagemQr; }
  QLabel* statusQr() const { return m_statusQr; }
  QPushButton* botaoNovoQr() const { return m_novoQr; }
  bool consultandoQr() const;
  // The code shown in the QR image (empty before one was generated).
  QString codigoQr() const;
  // How often the QR status is asked (ms); tests shorten it.
  void definirIntervaloQr(int ms);

 signals:
  // A task finished and the screen has updated itself (tests wait on it).
  void tarefaConcluida();

 protected:
  void hideEvent(QHideEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* montarAbaSenha();
  QWidget* montarAbaCodigo();
  QWidget* montarAbaQr();
  void mostrarErro(const QString& texto);
  void moverDestaque(bool animar);
  void entrarComSenha();
  void sincronizarCodigo();
  void rodarCodigo(std::function<bool(api::FluxoCodigo&)> passo, kit::Botao* botao);
  void iniciarQr();
  void pararQr();
  void consultarQr();
  void sincronizarQr();

  api::ClienteApi& m_cliente;
  api::ServicoSessao& m_sessao;
  std::shared_ptr<api::FluxoCodigo> m_fluxoCodigo;
  std::shared_ptr<api::FluxoQr> m_fluxoQr;
  bool m_codigoOcupado = false;
  bool m_senhaOcupada = false;

  Aba m_aba = Aba::Senha;
  QWidget* m_barraAbas;
  QWidget* m_destaque;
  QList<QPushButton*> m_abas;
  QLabel* m_caixaErro;
  QStackedWidget* m_paineis;

  QLineEdit* m_emailSenha;
  QLineEdit* m_senha;
  QAction* m_mostrarSenha;
  QCheckBox* m_lembrar;
  kit::Botao* m_entrarSenha;

  QStackedWidget* m_etapas;
  QLineEdit* m_emailCodigo;
  kit::Botao* m_continuar;
  QWidget* m_paginaCanal;
  QVBoxLayout* m_opcoesCanal;
  QLineEdit* m_codigo;
  QLabel* m_dicaEnvio;
  kit::Botao* m_entrarCodigo;
  kit::Botao* m_reenviar;
  QPushButton* m_trocarEmail;

  QLabel* m_imagemQr;
  QWidget* m_carregandoQr;
  QLabel* m_statusQr;
  QPushButton* m_novoQr;
  QTimer* m_timerQr;
};

}  // namespace quarvo::ui
