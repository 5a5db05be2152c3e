#include "nucleo/banco/texto_json.h"

#include <charconv>
#include <memory>
#include <optional>

namespace quarvo::banco {

namespace {

using Json = nlohmann::ordered_json;
using Escritor = nlohmann::detail::serializer<Json>;

// Whether `s` can be written between quotes as it is: no byte to escape and well-formed UTF-8
// (shortest forms, no surrogates, nothing past U+10FFFF), the bytes the library's writer would
// copy unchanged. One pass with the byte ranges inline: this runs on every string of every
// payload of a job, and escapes plus comum::utf8Valido (two passes, a decode per character)
// measured ~10 % more CPU for the whole job preparation.
bool copiaDireta(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* fim = p + s.size();
  while (p < fim) {
    const unsigned char c = *p;
    if (c < 0x80) {
      if (c < 0x20 || c == '"' || c == '\\') return false;
      ++p;
      continue;
    }
    std::size_t n;
    unsigned char min2 = 0x80, max2 = 0xBF;  // the valid range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) min2 = 0xA0;
      if (c == 0xED) max2 = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) min2 = 0x90;
      if (c == 0xF4) max2 = 0x8F;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(fim - p) < n) return false;
    if (p[1] < min2 || p[1] > max2) return false;
    for (std::size_t k = 2; k < n; ++k)
      if (p[k] < 0x80 || p[k] > 0xBF) return false;
    p += n;
  }
  return true;
}

class Escrita {
 public:
  explicit Escrita(std::string& destino) : m_destino(destino) {}

  void valor(const Json& v) {
    switch (v.type()) {
      case nlohmann::json::value_t::object: {
        m_destino += '{';
        bool primeiro = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
          if (!primeiro) m_destino += ',';
          primeiro = false;
          chave(it.key());
          m_destino += ':';
          valor(it.value());
        }
        m_destino += '}';
        return;
      }
      case nlohmann::json::value_t::array: {
        m_destino += '[';
        bool primeiro = true;
        for (const auto& e : v) {
          if (!primeiro) m_destino += ',';
          primeiro = false;
          valor(e);
        }
        m_destino += ']';
        return;
      }
      case nlohmann::json::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        if (copiaDireta(s))
          entreAspas(s);
        else
          pelaBiblioteca(v);
        return;
      }
      case nlohmann::json::value_t::number_integer:
        numero(v.get<std::int64_t>());
        return;
      case nlohmann::json::value_t::number_unsigned:
        numero(v.get<std::uint64_t>());
        return;
      case nlohmann::json::value_t::boolean:
        m_destino += v.get<bool>() ? "true" : "false";
        return;
      case nlohmann::json::value_t::null:
        m_destino += "null";
        return;
      default:  // fractional numbers, binary
        pelaBiblioteca(v);
        return;
    }
  }

 private:
  void chave(const std::string& s) {
    if (copiaDireta(s))
      entreAspas(s);
    else
      pelaBiblioteca(Json(s));
  }

  void entreAspas(const std::string& s) {
    m_destino += '"';
    m_destino += s;
    m_destino += '"';
  }

  template <class T>
  void numero(T n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    m_destino.append(buf, r.ptr);
  }

  void pelaBiblioteca(const Json& v) {
    if (!m_escritor)
      m_escritor.emplace(nlohmann::detail::output_adapter<char>(m_destino), ' ',
                         nlohmann::detail::error_handler_t::replace);
    m_escritor->dump(v, false, false, 0);
  }

  std::string& m_destino;
  std::optional<Escritor> m_escritor;
};

}  // namespace

void escreverTextoJson(const nlohmann::ordered_json& valor, std::string& destino) {
  Escrita(destino).valor(valor);
}

std::string textoJson(const nlohmann::ordered_json& valor) {
  std::string r;
  r.reserve(256);
  escreverTextoJson(valor, r);
  return r;
}

}  // namespace quarvo::banco
