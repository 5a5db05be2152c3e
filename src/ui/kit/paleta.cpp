/*
 * Builds one colour table for each theme and hands out references to them, along with a converter
 * that writes a colour for a style sheet.
 */
#include "ui/kit/paleta.h"

namespace quarvo::ui::kit {

namespace {

// The Suave tints of the brand and status colours repeat the RGB of their base with a low alpha:
// marca #6e63ff is (110, 99, 255), and marcaSuave adds alpha 46, about 18%. Change both together.
Paleta escura() {
  Paleta p;
  p.tema = Tema::Escuro;
  p.fundo = QColor("#0b1120");
  p.superficie = QColor("#111a2e");
  p.superficie2 = QColor("#18233b");
  p.superficie3 = QColor("#213050");
  p.borda = QColor("#1f2b45");
  p.bordaForte = QColor("#2c3b5c");
  p.texto = QColor("#e7ecf5");
  p.textoSuave = QColor("#a3b0c7");
  p.textoFraco = QColor("#6b7a96");
  p.marca = QColor("#6e63ff");
  p.marcaForte = QColor("#8479ff");
  p.marcaSuave = QColor(110, 99, 255, 46);
  p.sobreMarca = QColor("#ffffff");
  p.sucesso = QColor("#34d399");
  p.sucessoSuave = QColor(52, 211, 153, 38);
  p.aviso = QColor("#fbbf24");
  p.avisoSuave = QColor(251, 191, 36, 38);
  p.erro = QColor("#f87171");
  p.erroSuave = QColor(248, 113, 113, 38);
  p.neutro = QColor("#a3b0c7");
  p.neutroSuave = QColor(163, 176, 199, 31);
  p.sobreposicao = QColor(3, 6, 15, 170);
  p.sombra = QColor(0, 0, 0, 120);
  return p;
}

Paleta clara() {
  Paleta p;
  p.tema = Tema::Claro;
  p.fundo = QColor("#f4f6fb");
  p.superficie = QColor("#ffffff");
  p.superficie2 = QColor("#f1f4f9");
  p.superficie3 = QColor("#e5eaf3");
  p.borda = QColor("#e3e8f0");
  p.bordaForte = QColor("#cbd3e1");
  p.texto = QColor("#0f172a");
  p.textoSuave = QColor("#475569");
  p.textoFraco = QColor("#8a96ab");
  p.marca = QColor("#5b4ff5");
  p.marcaForte = QColor("#4a3ee0");
  p.marcaSuave = QColor(91, 79, 245, 26);
  p.sobreMarca = QColor("#ffffff");
  p.sucesso = QColor("#059669");
  p.sucessoSuave = QColor(5, 150, 105, 26);
  p.aviso = QColor("#b45309");
  // Unlike the other tints here, this one has its own RGB, not that of aviso, which is (180, 83,
  // 9).
  p.avisoSuave = QColor(217, 119, 6, 31);
  p.erro = QColor("#dc2626");
  p.erroSuave = QColor(220, 38, 38, 24);
  p.neutro = QColor("#475569");
  p.neutroSuave = QColor(71, 85, 105, 22);
  p.sobreposicao = QColor(15, 23, 42, 110);
  p.sombra = QColor(15, 23, 42, 40);
  return p;
}

}  // namespace

// Each table is built once, on the first call, and lives until the program ends, so callers may
// keep the reference.
const Paleta& paletaDe(Tema tema) {
  static const Paleta e = escura();
  static const Paleta c = clara();
  return tema == Tema::Claro ? c : e;
}

// Qt style sheets take alpha from 0 to 255, so it goes out unscaled: the dark marcaSuave gives
// "rgba(110,99,255,46)".
QString css(const QColor& cor) {
  if (cor.alpha() == 255) return cor.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(cor.red()).arg(cor.green()).arg(cor.blue()).arg(cor.alpha());
}

}  // namespace quarvo::ui::kit
