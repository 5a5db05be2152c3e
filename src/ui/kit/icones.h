#pragma once
// The program's own line icons (24-unit grid, drawn for this program), tinted at draw time.
#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace quarvo::ui::kit {

enum class Icone {
  Inicio,
  Importar,
  Conciliacao,
  Historico,
  Diagnostico,
  Buscar,
  Usuario,
  Fechar,
  Minimizar,
  Maximizar,
  Restaurar,
  Check,
  Sucesso,
  Erro,
  Info,
  Aviso,
  Email,
  Sms,
  Whatsapp,
  Cadeado,
  Codigo,
  Qr,
  Olho,
  OlhoFechado,
  Ajustes,
  Sair,
  Sol,
  Lua,
  Monitor,
  Estrela,
  Arquivo,
  Camadas,
  Seta,
  Mais,
  Retomar,
  Baixar,
  Voltar,
  Destino,
  Atualizar,
  Enviar
};

// The icon drawn in a colour at a logical size (crisp on the screen's pixel ratio). UI thread.
QPixmap pixmapIcone(Icone icone, const QColor& cor, int tamanho, qreal razaoPixels = 0);
QIcon iconeDe(Icone icone, const QColor& cor, int tamanho = 18);

}  // namespace quarvo::ui::kit
