/*
 * Turns an icon id into a tinted pixmap. The id picks a fragment of SVG shapes, which is wrapped
 * in a document carrying the colour, rendered at physical pixel size and kept in a cache that
 * later calls with equal arguments reuse. The cache is static and has no lock, so calls belong on
 * the UI thread.
 */
#include "ui/kit/icones.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace quarvo::ui::kit {

namespace {

// Returns only the inner shapes, on a 24 by 24 grid, with no colour or stroke width, because
// pixmapIcone sets those once on the enclosing svg element. A new shape must therefore work as an
// outline: nothing is filled unless the fragment says so itself. The switch has no default, which
// lets a compiler warn when an enumerator has no case.
const char* corpo(Icone i) {
  switch (i) {
    case Icone::Inicio:
      return R"(<path d="M3.5 10.5 12 3.5l8.5 7V19a1.5 1.5 0 0 1-1.5 1.5h-4.5v-6h-5v6H5A1.5 1.5 0 0 1 3.5 19z"/>)";
    case Icone::Importar:
      return R"(<path d="M12 3.5v11M7.5 10l4.5 4.5 4.5-4.5M4 16.5v2.5A1.5 1.5 0 0 0 5.5 20.5h13A1.5 1.5 0 0 0 20 19v-2.5"/>)";
    case Icone::Conciliacao:
      return R"(<circle cx="6" cy="6" r="2.5"/><circle cx="6" cy="18" r="2.5"/><circle cx="18" cy="12" r="2.5"/><path d="M6 8.5v7M8.2 7.2c3 1 5.5 2.5 7.4 4M8.2 16.8c3-1 5.5-2.5 7.4-4"/>)";
    case Icone::Historico:
      return R"(<path d="M3.5 12a8.5 8.5 0 1 0 2.6-6.1M3.5 4v4h4M12 7.5V12l3 2"/>)";
    case Icone::Diagnostico:
      return R"(<path d="M3 12h4l2.5-7 5 14 2.5-7h4"/>)";
    case Icone::Buscar:
      return R"(<circle cx="11" cy="11" r="6.5"/><path d="m20 20-4.2-4.2"/>)";
    case Icone::Usuario:
      return R"(<circle cx="12" cy="8" r="4"/><path d="M4.5 20.5a7.5 7.5 0 0 1 15 0"/>)";
    case Icone::Fechar:
      return R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11"/>)";
    case Icone::Minimizar:
      return R"(<path d="M6 12h12"/>)";
    case Icone::Maximizar:
      return R"(<rect x="6" y="6" width="12" height="12" rx="1.5"/>)";
    // With no fill, the front square can't hide a full one behind it. The second path therefore
    // draws just the visible part of the back window, starting on the front square's top edge at
    // (8.5, 8.5) and ending on its right edge at (15.5, 15.5).
    case Icone::Restaurar:
      return R"(<rect x="5" y="8.5" width="10.5" height="10.5" rx="1.5"/><path d="M8.5 8.5V6.5A1.5 1.5 0 0 1 10 5h7.5A1.5 1.5 0 0 1 19 6.5V14a1.5 1.5 0 0 1-1.5 1.5h-2"/>)";
    case Icone::Check:
      return R"(<path d="m5 12.5 4.5 4.5L19 7.5"/>)";
    case Icone::Sucesso:
      return R"(<circle cx="12" cy="12" r="9"/><path d="m8 12.3 2.8 2.8L16.2 9.7"/>)";
    case Icone::Erro:
      return R"(<circle cx="12" cy="12" r="9"/><path d="m9 9 6 6M15 9l-6 6"/>)";
    // The last segment is only 0.2 units long, but the round caps of the 1.8 stroke turn it into a
    // dot. Aviso makes its dot the same way.
    case Icone::Info:
      return R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5M12 7.8v.2"/>)";
    case Icone::Aviso:
      return R"(<path d="M10.3 4.2 2.8 17.5A2 2 0 0 0 4.5 20.5h15a2 2 0 0 0 1.7-3L13.7 4.2a2 2 0 0 0-3.4 0zM12 9.5v4M12 16.8v.2"/>)";
    case Icone::Email:
      return R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="m3.5 7 8.5 6 8.5-6"/>)";
    case Icone::Sms:
      return R"(<path d="M4 5.5A1.5 1.5 0 0 1 5.5 4h13A1.5 1.5 0 0 1 20 5.5v10a1.5 1.5 0 0 1-1.5 1.5H9l-5 4z"/><path d="M8 9.5h8M8 12.5h5"/>)";
    case Icone::Whatsapp:
      return R"(<path d="M3.5 20.5l1.4-4.2a8.5 8.5 0 1 1 3 2.9z"/><path d="M9 8.5c-.3 3 3.2 6.6 6.4 6.4l.8-1.6-2-1-1 .7a4 4 0 0 1-2.1-2.1l.7-1-1-2z"/>)";
    case Icone::Cadeado:
      return R"(<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8 10.5V8a4 4 0 0 1 8 0v2.5"/>)";
    case Icone::Codigo:
      return R"(<path d="M5 9h14M5 15h14M10.5 4 8.5 20M15.5 4l-2 16"/>)";
    case Icone::Qr:
      return R"(<rect x="4" y="4" width="6" height="6" rx="1"/><rect x="14" y="4" width="6" height="6" rx="1"/><rect x="4" y="14" width="6" height="6" rx="1"/><path d="M14 14h2.5v2.5H14zM18 18h2v2h-2zM14 20h1M20 14v1.5"/>)";
    case Icone::Olho:
      return R"(<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/>)";
    case Icone::OlhoFechado:
      return R"(<path d="m3.5 3.5 17 17M10.4 5.7a9 9 0 0 1 1.6-.2c6 0 9.5 6.5 9.5 6.5a16 16 0 0 1-2.6 3.5M6.8 6.8C4 8.5 2.5 12 2.5 12S6 18.5 12 18.5a8.8 8.8 0 0 0 4.7-1.3M9.9 9.9a3 3 0 0 0 4.2 4.2"/>)";
    case Icone::Ajustes:
      return R"(<path d="M4 7h9M17 7h3M4 17h3M11 17h9"/><circle cx="15" cy="7" r="2"/><circle cx="9" cy="17" r="2"/>)";
    case Icone::Sair:
      return R"(<path d="M9.5 20.5H6A1.5 1.5 0 0 1 4.5 19V5A1.5 1.5 0 0 1 6 3.5h3.5M15.5 16.5 20 12l-4.5-4.5M20 12H9.5"/>)";
    case Icone::Sol:
      return R"(<circle cx="12" cy="12" r="4"/><path d="M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4"/>)";
    case Icone::Lua:
      return R"(<path d="M20 14.5A8.5 8.5 0 1 1 9.5 4a6.8 6.8 0 0 0 10.5 10.5z"/>)";
    case Icone::Monitor:
      return R"(<rect x="3" y="4" width="18" height="12.5" rx="2"/><path d="M8.5 20.5h7M12 16.5v4"/>)";
    case Icone::Estrela:
      return R"(<path d="m12 3.5 2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.8l-5.2 2.8 1-5.8-4.3-4.1 5.9-.8z"/>)";
    case Icone::Arquivo:
      return R"(<path d="M14 3.5H7A1.5 1.5 0 0 0 5.5 5v14A1.5 1.5 0 0 0 7 20.5h10a1.5 1.5 0 0 0 1.5-1.5V8zM14 3.5V8h4.5"/>)";
    case Icone::Camadas:
      return R"(<path d="M12 3.5 3 8l9 4.5L21 8zM3 12.5 12 17l9-4.5M3 16.5 12 21l9-4.5"/>)";
    case Icone::Seta:
      return R"(<path d="M5 12h14M13 6l6 6-6 6"/>)";
    case Icone::Mais:
      return R"(<path d="M12 5v14M5 12h14"/>)";
    case Icone::Retomar:
      return R"(<path d="M8 5.5v13l10.5-6.5z"/>)";
    case Icone::Baixar:
      return R"(<path d="M12 4v11M7.5 10.5 12 15l4.5-4.5M5 20h14"/>)";
    case Icone::Voltar:
      return R"(<path d="M19 12H5M11 18l-6-6 6-6"/>)";
    case Icone::Destino:
      return R"(<path d="M12 3.5 19.5 7.7v8.6L12 20.5l-7.5-4.2V7.7zM4.5 7.7 12 12l7.5-4.3M12 12v8.5"/>)";
    case Icone::Atualizar:
      return R"(<path d="M20 11.5A8 8 0 0 0 5.6 7M4 12.5A8 8 0 0 0 18.4 17M5 3.5V7.5h4M19 20.5v-4h-4"/>)";
    case Icone::Enviar:
      return R"(<path d="M12 15V4M7.5 8.5 12 4l4.5 4.5M5 20h14"/>)";
  }
  // Reached only by a value outside the enum; the svg then has no shapes and the pixmap comes out
  // fully transparent.
  return "";
}

}  // namespace

// The result measures tamanho logical pixels a side and holds tamanho times razao physical ones.
// Stroke width scales with the size: 1.8 units of 24 become 1.35 logical pixels at size 18.
QPixmap pixmapIcone(Icone icone, const QColor& cor, int tamanho, qreal razao) {
  // This must come before the key is built, so that a call leaving the ratio at 0 and a call
  // passing the application's ratio share one entry.
  if (razao <= 0) razao = qApp ? qApp->devicePixelRatio() : 1.0;
  // Entries stay until the program ends, one for each distinct icon, colour, size and ratio.
  static QHash<QString, QPixmap> cache;
  // Anything that changes the pixels has to be in the key, or two different icons would share a
  // picture. The colour includes its alpha: Inicio in opaque #6e63ff at 18 and ratio 2 gives
  // "0|#ff6e63ff|18|2".
  const QString chave = QStringLiteral("%1|%2|%3|%4")
                            .arg(static_cast<int>(icone))
                            .arg(cor.name(QColor::HexArgb))
                            .arg(tamanho)
                            .arg(razao);
  auto it = cache.constFind(chave);
  if (it != cache.constEnd()) return *it;
  // Colour and alpha travel separately because the stroke takes a plain #rrggbb; an alpha of 51
  // becomes a stroke-opacity of 0.2. The shapes go in with the last arg call.
  const QString svg =
      QStringLiteral(
          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"%1\" "
          "stroke-opacity=\"%2\" stroke-width=\"1.8\" stroke-linecap=\"round\" "
          "stroke-linejoin=\"round\">%3</svg>")
          .arg(cor.name(QColor::HexRgb))
          .arg(cor.alphaF())
          .arg(QString::fromUtf8(corpo(icone)));
  QSvgRenderer desenho(svg.toUtf8());
  // QSize rounds when multiplied by a real number: 18 at ratio 1.5 gives 27 pixels, and at 1.25
  // the 22.5 becomes 23.
  QPixmap pm(QSize(tamanho, tamanho) * razao);
  // A new pixmap's contents are undefined, so it is cleared before the strokes are drawn over it.
  pm.fill(Qt::transparent);
  {
    // The block ends the painter before the pixmap is changed and copied into the cache.
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    desenho.render(&p);
  }
  // Set after drawing, so the render covers the whole buffer in physical pixels. From here on a
  // 36-pixel buffer at ratio 2 counts as 18 logical pixels.
  pm.setDevicePixelRatio(razao);
  cache.insert(chave, pm);
  return pm;
}

// Passes no ratio, so the application's is used. The icon holds a single pixmap, and its colour is
// fixed here: a theme change needs a new icon.
QIcon iconeDe(Icone icone, const QColor& cor, int tamanho) {
  QIcon i;
  i.addPixmap(pixmapIcone(icone, cor, tamanho));
  return i;
}

}  // namespace quarvo::ui::kit
