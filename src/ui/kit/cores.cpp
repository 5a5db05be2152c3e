/*
 * Looks a role up in the current theme's palette each time it is asked, and draws an icon once at
 * the call and again on each temaMudou, so no colour is kept between themes.
 */
#include "ui/kit/cores.h"

#include <QAbstractButton>
#include <QLabel>

#include "ui/kit/icones.h"
#include "ui/kit/tema.h"

namespace quarvo::ui::kit {

QColor corDe(Cor cor) {
  const Paleta& p = GerenciadorTema::instancia().paleta();
  switch (cor) {
    case Cor::Texto:
      return p.texto;
    case Cor::TextoSuave:
      return p.textoSuave;
    case Cor::TextoFraco:
      return p.textoFraco;
    case Cor::Marca:
      return p.marca;
    case Cor::SobreMarca:
      return p.sobreMarca;
    case Cor::Sucesso:
      return p.sucesso;
    case Cor::Aviso:
      return p.aviso;
    case Cor::Erro:
      return p.erro;
    case Cor::Neutro:
      return p.neutro;
  }
  return p.texto;
}

void iconeNoTema(QAbstractButton* botao, Icone icone, Cor cor, int tamanho) {
  auto aplicar = [botao, icone, cor, tamanho] {
    botao->setIcon(iconeDe(icone, corDe(cor), tamanho));
    botao->setIconSize(QSize(tamanho, tamanho));
  };
  aplicar();
  // The button is the connection's context object, so Qt drops the connection when it is
  // destroyed. Calling this twice on one button leaves both connections; they run in order, so the
  // later icon wins.
  QObject::connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, botao, aplicar);
}

void iconeNoTema(QLabel* rotulo, Icone icone, Cor cor, int tamanho) {
  auto aplicar = [rotulo, icone, cor, tamanho] {
    rotulo->setPixmap(pixmapIcone(icone, corDe(cor), tamanho));
  };
  aplicar();
  QObject::connect(&GerenciadorTema::instancia(), &GerenciadorTema::temaMudou, rotulo, aplicar);
}

}  // namespace quarvo::ui::kit
