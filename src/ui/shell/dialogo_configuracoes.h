#pragma once
// The settings panel ("Configurações"): profile, theme buttons, e-mail, workspace, application
// version with "Verificar", "Sair" and "Fechar". A click outside closes it. UI thread.
#include <nlohmann/json.hpp>

#include "ui/kit/dialogo_modal.h"

class QPushButton;
class QLabel;

namespace quarvo::ui {

namespace kit {
class Avatar;
}
class ServicoAtualizacao;

class DialogoConfiguracoes : public kit::DialogoModal {
  Q_OBJECT
 public:
  // `user` and `tenant` as the session keeps them. `atualizacao` may be null.
  DialogoConfiguracoes(const nlohmann::ordered_json& user, const nlohmann::ordered_json& tenant,
                       ServicoAtualizacao* atualizacao, QWidget* janela);

  QPushButton* botaoVerificar() const { return m_verificar; }
  QPushButton* botaoTema(int i) const { return m_temas[i]; }
  kit::Avatar* avatar() const { return m_avatar; }
  QString textoNome() const;
  QString textoUsuario() const;
  QString valorEmail() const;
  QString valorWorkspace() const;
  QString valorAplicativo() const;

 signals:
  void sairPedido();

 private:
  void sincronizarTemas();
  void sincronizarVerificar();

  ServicoAtualizacao* m_atualizacao;
  kit::Avatar* m_avatar;
  QLabel* m_nome;
  QLabel* m_usuario;
  QLabel* m_email;
  QLabel* m_workspace;
  QLabel* m_aplicativo;
  QPushButton* m_verificar;
  QPushButton* m_temas[3];
};

}  // namespace quarvo::ui
