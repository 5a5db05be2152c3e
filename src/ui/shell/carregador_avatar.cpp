/*
 * Fetches a picture in the background and puts it on the avatar, using an empty string to carry
 * failure from the fetch step to the display step.
 */
#include "ui/shell/carregador_avatar.h"

#include "ui/kit/segundo_plano.h"

#include <QPixmap>
#include <QPointer>

#include "host/config.h"
#include "host/http.h"
#include "ui/kit/avatar.h"

namespace quarvo::ui {

void carregarAvatar(kit::Avatar* avatar, const std::string& endereco) {
  avatar->setProperty("enderecoAvatar", QString::fromStdString(endereco));
  if (endereco.empty()) return;
  // The avatar may be destroyed while the request runs; QPointer then turns null and the result is
  // dropped.
  QPointer<kit::Avatar> alvo(avatar);
  emSegundoPlano(
      avatar,
      [endereco]() -> std::string {
        host::RequisicaoHttp r;
        r.url = endereco;
        const auto resp =
            host::enviarHttp(r, [](std::string_view url) { return host::enderecoPermitido(url); });
        // A 404, for example, becomes an empty string, so an error page's body is never decoded as
        // an image.
        return resp.status >= 200 && resp.status < 300 ? resp.corpo : std::string();
      },
      [alvo](std::string bytes) {
        if (!alvo || bytes.empty()) return;
        QPixmap p;
        if (p.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size())))
          alvo->definirImagem(p);
      },
      [](const QString&) {});  // a picture that cannot be fetched leaves the initials
}

}  // namespace quarvo::ui
