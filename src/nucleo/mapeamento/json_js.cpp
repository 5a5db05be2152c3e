/*
 * Turns an ordered JSON tree into one compact string and converts JSON numbers to double.
 * jsonCompacto walks the tree depth first with its own stack of open containers: abrir writes a
 * scalar at once, or an opening bracket plus a new frame, and the loop then writes the commas,
 * keys and closing brackets. Object keys get the same escaping as string values, and every number
 * passes through numeroJson before it becomes text.
 */
#include "nucleo/mapeamento/json_js.h"

#include <cmath>
#include <vector>

#include "nucleo/comum/numero.h"

namespace quarvo::mapeamento {

namespace {

void escreverTexto(std::string& r, const std::string& s) {
  static constexpr char kHex[] = "0123456789abcdef";
  r.push_back('"');
  for (const char ch : s) {
    // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative, pass the c < 0x20
    // test and be escaped as control characters.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        r += "\\\"";
        break;
      case '\\':
        r += "\\\\";
        break;
      case '\b':
        r += "\\b";
        break;
      case '\f':
        r += "\\f";
        break;
      case '\n':
        r += "\\n";
        break;
      case '\r':
        r += "\\r";
        break;
      case '\t':
        r += "\\t";
        break;
      default:
        if (c < 0x20) {
          r += "\\u00";
          r.push_back(kHex[c >> 4]);
          r.push_back(kHex[c & 0xF]);
        } else {
          r.push_back(ch);
        }
    }
  }
  r.push_back('"');
}

void escreverEscalar(std::string& r, const nlohmann::ordered_json& j) {
  switch (j.type()) {
    case nlohmann::ordered_json::value_t::string:
      escreverTexto(r, j.get_ref<const std::string&>());
      break;
    case nlohmann::ordered_json::value_t::boolean:
      r += j.get<bool>() ? "true" : "false";
      break;
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float: {
      // Integers take the double route too, so those beyond 2^53 may round: 9007199254740993
      // becomes 9007199254740992.
      const double v = numeroJson(j);
      r += std::isfinite(v) ? comum::textoDeNumero(v) : "null";
      break;
    }
    default:
      r += "null";
  }
}

}  // namespace

double numeroJson(const nlohmann::ordered_json& j) {
  // Tested first because is_number_integer is also true for unsigned values; 18446744073709551615
  // would otherwise be read as a signed -1.
  if (j.is_number_unsigned()) return static_cast<double>(j.get<std::uint64_t>());
  if (j.is_number_integer()) return static_cast<double>(j.get<std::int64_t>());
  if (j.is_number_float()) return j.get<double>();
  return 0;
}

std::string jsonCompacto(const nlohmann::ordered_json& raiz) {
  using J = nlohmann::ordered_json;
  // One frame per open container: the container and how far it has been written.
  struct Quadro {
    const J* no;
    J::const_iterator it;
    bool primeiro;
  };
  std::string r;
  std::vector<Quadro> pilha;
  auto abrir = [&](const J& j) {
    if (j.is_object()) {
      r.push_back('{');
      pilha.push_back({&j, j.cbegin(), true});
    } else if (j.is_array()) {
      r.push_back('[');
      pilha.push_back({&j, j.cbegin(), true});
    } else {
      escreverEscalar(r, j);
    }
  };
  abrir(raiz);
  while (!pilha.empty()) {
    Quadro& q = pilha.back();
    if (q.it == q.no->cend()) {
      r.push_back(q.no->is_object() ? '}' : ']');
      pilha.pop_back();
      continue;
    }
    if (!q.primeiro) r.push_back(',');
    q.primeiro = false;
    // The frame moves past the child before abrir runs, so the walk resumes at the next sibling
    // once a nested container is closed.
    const auto it = q.it++;
    if (q.no->is_object()) {
      escreverTexto(r, it.key());
      r.push_back(':');
    }
    abrir(*it);  // may invalidate q; not used after this
  }
  return r;
}

}  // namespace quarvo::mapeamento
