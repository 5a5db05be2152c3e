/*
 * Translates the three status enums to their stored words and back. Each enum has one table that
 * serves both directions, so writing and reading cannot disagree. Reading goes through one shared
 * lookup that throws on an unknown word, and the stream operators print the same words.
 */
#include "nucleo/banco/status.h"

#include <array>
#include <ostream>
#include <string>
#include <utility>

#include "nucleo/banco/banco.h"
#include "nucleo/comum/textos_enum.h"

namespace quarvo::banco {

namespace {

template <typename E, std::size_t N>
using Textos = comum::TextosEnum<E, N>;

// Rows hold these words: after a change to one, statusJobDeTexto throws for rows stored with the
// old word.
constexpr Textos<StatusJob, 7> kStatusJob{{
    {StatusJob::Rascunho, "rascunho"},
    {StatusJob::Validando, "validando"},
    {StatusJob::Pronto, "pronto"},
    {StatusJob::Executando, "executando"},
    {StatusJob::Pausado, "pausado"},
    {StatusJob::Cancelado, "cancelado"},
    {StatusJob::Concluido, "concluido"},
}};
constexpr Textos<StatusLinha, 5> kStatusLinha{{
    {StatusLinha::Pendente, "pendente"},
    {StatusLinha::Ok, "ok"},
    {StatusLinha::Duplicado, "duplicado"},
    {StatusLinha::Erro, "erro"},
    {StatusLinha::Ignorado, "ignorado"},
}};
// The words differ from the job ones in places: "pronta" is read here, but statusJobDeTexto throws
// on it, as it knows only "pronto".
constexpr Textos<StatusConciliacao, 5> kStatusConciliacao{{
    {StatusConciliacao::Rascunho, "rascunho"},
    {StatusConciliacao::Pronta, "pronta"},
    {StatusConciliacao::Importando, "importando"},
    {StatusConciliacao::Concluida, "concluida"},
    {StatusConciliacao::Erro, "erro"},
}};

// The table passed fixes E, so "erro" gives a StatusLinha or a StatusConciliacao depending on the
// caller. An unmatched text throws rather than falling back to a default status; `oQue` only opens
// the message.
template <typename E, std::size_t N>
E valorDe(const Textos<E, N>& tabela, std::string_view texto, const char* oQue) {
  if (const auto v = comum::valorDoTexto(tabela, texto)) return *v;
  throw ErroBanco(std::string(oQue) + " desconhecido no banco local: “" + std::string(texto) + "”.");
}

}  // namespace

std::string_view texto(StatusJob status) {
  return comum::textoDoValor(kStatusJob, status);
}
std::string_view texto(StatusLinha status) {
  return comum::textoDoValor(kStatusLinha, status);
}
std::string_view texto(StatusConciliacao status) {
  return comum::textoDoValor(kStatusConciliacao, status);
}
StatusJob statusJobDeTexto(std::string_view t) {
  return valorDe(kStatusJob, t, "Status de importação");
}
StatusLinha statusLinhaDeTexto(std::string_view t) {
  return valorDe(kStatusLinha, t, "Status de linha");
}
StatusConciliacao statusConciliacaoDeTexto(std::string_view t) {
  return valorDe(kStatusConciliacao, t, "Status de conciliação");
}

std::ostream& operator<<(std::ostream& saida, StatusJob status) {
  return saida << texto(status);
}
std::ostream& operator<<(std::ostream& saida, StatusLinha status) {
  return saida << texto(status);
}
std::ostream& operator<<(std::ostream& saida, StatusConciliacao status) {
  return saida << texto(status);
}

}  // namespace quarvo::banco
