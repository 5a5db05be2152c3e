#pragma once
// Spacing, radii and type sizes shared by every screen (logical pixels).

namespace quarvo::ui::kit {

namespace espaco {
inline constexpr int xs = 4;
inline constexpr int sm = 8;
inline constexpr int md = 12;
inline constexpr int lg = 16;
inline constexpr int xl = 24;
inline constexpr int xxl = 32;
}  // namespace espaco

namespace raio {
inline constexpr int pequeno = 6;
inline constexpr int medio = 8;
inline constexpr int grande = 12;
inline constexpr int painel = 14;
}  // namespace raio

namespace tamanhoTexto {
inline constexpr int legenda = 11;
inline constexpr int pequeno = 12;
inline constexpr int corpo = 13;
inline constexpr int destaque = 15;
inline constexpr int subtitulo = 17;
inline constexpr int titulo = 24;
inline constexpr int figura = 28;
}  // namespace tamanhoTexto

}  // namespace quarvo::ui::kit
