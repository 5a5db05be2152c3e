/*
 * Turns account data into text for the screen: a name, initials, an avatar address, a short date
 * and the panel's address. The functions keep no state, and missing or unusable input yields a
 * fallback or an empty string.
 */
#include "ui/shell/regras_exibicao.h"

#include <QDateTime>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/config_build.h"
#include "nucleo/comum/texto.h"

namespace quarvo::ui {

namespace {

// A non-object, a missing key and a non-string value such as null all give an empty string, so
// callers need only one test.
std::string texto(const nlohmann::ordered_json& j, const char* chave) {
  if (!j.is_object()) return {};
  auto it = j.find(chave);
  if (it == j.end() || !it->is_string()) return {};
  return comum::aparar(it->get<std::string>());
}

// The first `n` characters (code points) of a word.
std::string prefixo(std::string_view s, int n) {
  // Advances by whole characters, so the cut never falls inside a UTF-8 sequence; a shorter word
  // is returned whole.
  std::size_t i = 0;
  for (int k = 0; k < n && i < s.size(); ++k) comum::proximoCaractere(s, i);
  return std::string(s.substr(0, i));
}

}  // namespace

// Tries the full name, then first and last joined, then the username. With only a last name the
// result has no leading space.
std::string nomeExibicao(const nlohmann::ordered_json& user) {
  if (auto n = texto(user, "name"); !n.empty()) return n;
  const std::string primeiro = texto(user, "first_name");
  const std::string ultimo = texto(user, "last_name");
  std::string junto = primeiro;
  if (!ultimo.empty()) junto += (junto.empty() ? "" : " ") + ultimo;
  if (!junto.empty()) return junto;
  if (auto u = texto(user, "username"); !u.empty()) return u;
  return "Usuário";
}

// First letters of the first and last words, or two letters of a single word: "Ana Maria Souza"
// gives "AS", "ana" gives "AN", and a blank name "?".
std::string iniciais(std::string_view nome) {
  std::vector<std::string> palavras;
  std::string atual;
  std::size_t i = 0;
  while (i < nome.size()) {
    const std::size_t antes = i;
    const char32_t c = comum::proximoCaractere(nome, i);
    if (comum::ehEspaco(c)) {
      if (!atual.empty()) palavras.push_back(std::move(atual));
      atual.clear();
    } else {
      atual.append(nome.substr(antes, i - antes));
    }
  }
  if (!atual.empty()) palavras.push_back(std::move(atual));
  if (palavras.empty()) return "?";
  if (palavras.size() == 1) return comum::maiusculas(prefixo(palavras.front(), 2));
  return comum::maiusculas(prefixo(palavras.front(), 1) + prefixo(palavras.back(), 1));
}

// Absolute addresses pass unchanged. Others are joined to the panel with one slash: its trailing
// slashes are removed, then one is added unless the path brings its own.
std::string enderecoAvatar(std::string_view avatarUrl, std::string_view painel) {
  if (avatarUrl.empty()) return {};
  if (avatarUrl.starts_with("http://") || avatarUrl.starts_with("https://")) return std::string(avatarUrl);
  std::string base(painel);
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (avatarUrl.front() == '/') return base + std::string(avatarUrl);
  return base + "/" + std::string(avatarUrl);
}

std::string dataCurta(std::string_view iso) {
  static const char* meses[] = {"jan.", "fev.", "mar.", "abr.", "mai.", "jun.",
                                "jul.", "ago.", "set.", "out.", "nov.", "dez."};
  const QString t = QString::fromUtf8(iso.data(), static_cast<qsizetype>(iso.size())).trimmed();
  if (t.isEmpty()) return "-";
  QDate d;
  if (t.size() == 10) {
    // Ten characters are read as a plain date with no time zone conversion, while a full timestamp
    // is moved to local time first and may land on a neighbouring day.
    d = QDate::fromString(t, Qt::ISODate);
  } else {
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid()) d = dt.toLocalTime().date();
  }
  if (!d.isValid()) return "-";
  char buf[40];
  // The month is 1 to 12 because d was checked above, so month 3 reads "mar." at index 2.
  std::snprintf(buf, sizeof buf, "%02d de %s de %d", d.day(), meses[d.month() - 1], d.year());
  return buf;
}

std::string enderecoPainelWeb() {
  // A variable that is set but empty counts as unset and falls through to the built-in domain.
  if (const char* e = std::getenv("QUARVO_PAINEL_URL"); e && *e) return e;
  return std::string("https://app.") + IMPORTADOR_DOMINIO;
}

}  // namespace quarvo::ui
