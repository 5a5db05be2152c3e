#include "nucleo/leitura/leitor_json.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "host/arquivos.h"
#include "host/encoding.h"
#include "nucleo/comum/numero.h"
#include "nucleo/comum/texto.h"
#include "nucleo/leitura/conteudo.h"
#include "nucleo/leitura/decodificador_linhas.h"
#include "nucleo/leitura/formatos.h"
#include "nucleo/leitura/tabela_texto.h"

namespace quarvo::leitura {

namespace od = simdjson::ondemand;
using simdjson::error_code;

namespace {

// Nesting deeper than this is refused as invalid JSON rather than walked: the walk recurses,
// and a hostile file of 100,000 brackets must not exhaust the stack. Kept under the
// parser's own depth bound (1,024), which it only asserts.
constexpr int kProfundidadeMaxima = 1000;

#define QUARVO_TENTAR(expr)                 \
  do {                                      \
    const error_code e_ = (expr);           \
    if (e_ != simdjson::SUCCESS) return e_; \
  } while (0)

std::string mensagemJson(error_code e) {
  return std::string("JSON inválido: ") + simdjson::error_message(e);
}

// (column, text) pairs of one record; the strings are reused from record to record.
struct Pares {
  std::vector<std::pair<std::string, std::string>> itens;
  std::size_t n = 0;
  std::pair<std::string, std::string>& novo(const std::string& chave) {
    if (n == itens.size()) itens.emplace_back();
    auto& p = itens[n++];
    p.first.assign(chave);
    return p;
  }
  void limpar() { n = 0; }
};

constexpr std::int64_t kInteiroExato = std::int64_t{1} << 53;

// A scalar's text, or an error. `nulo` tells a null apart from an empty text.
template <typename V>
error_code textoEscalar(V& v, od::json_type tipo, std::string& texto, bool& nulo) {
  nulo = false;
  switch (tipo) {
    case od::json_type::string: {
      std::string_view s;
      QUARVO_TENTAR(v.get_string().get(s));
      texto.assign(s);
      return simdjson::SUCCESS;
    }
    case od::json_type::number: {
      // Integers a double holds exactly are written as their digits, which is what the
      // shortest double text gives for them, without its general formatting.
      od::number_type tipoNumero;
      std::int64_t inteiro;
      if (!v.get_number_type().get(tipoNumero) && tipoNumero == od::number_type::signed_integer &&
          !v.get_int64().get(inteiro) && inteiro >= -kInteiroExato && inteiro <= kInteiroExato) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, inteiro);
        texto.assign(buf, r.ptr);
        return simdjson::SUCCESS;
      }
      double d;
      QUARVO_TENTAR(v.get_double().get(d));
      texto = comum::textoDeNumero(d);
      return simdjson::SUCCESS;
    }
    case od::json_type::boolean: {
      bool b;
      QUARVO_TENTAR(v.get_bool().get(b));
      texto = b ? "Sim" : "Não";
      return simdjson::SUCCESS;
    }
    case od::json_type::null: {
      bool ehNulo;
      QUARVO_TENTAR(v.is_null().get(ehNulo));
      if (!ehNulo) return simdjson::INCORRECT_TYPE;
      texto.clear();
      nulo = true;
      return simdjson::SUCCESS;
    }
    default:
      return simdjson::INCORRECT_TYPE;
  }
}

void anexarIndice(std::string& prefixo, std::size_t i) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, i);
  prefixo.push_back('[');
  prefixo.append(buf, r.ptr);
  prefixo.push_back(']');
}

// An array that meets a composite element: the scalars before it become entries of their own,
// "prefixo[i]", like every element after it.
void escalaresPorElemento(Pares& pares, std::string& prefixo, std::vector<std::string>& escalares) {
  const std::size_t base = prefixo.size();
  for (std::size_t i = 0; i < escalares.size(); ++i) {
    anexarIndice(prefixo, i);
    pares.novo(prefixo).second.swap(escalares[i]);
    prefixo.resize(base);
  }
}

// An array of scalars only: one entry, their texts joined by ", ".
void juntarEscalares(Pares& pares, const std::string& prefixo, const std::vector<std::string>& escalares) {
  std::string& junto = pares.novo(prefixo).second;
  junto.clear();
  for (std::size_t i = 0; i < escalares.size(); ++i) {
    if (i > 0) junto.append(", ");
    junto.append(escalares[i]);
  }
}

// The array rule, for either parser: scalars are collected while they last and end as one entry
// joined by ", "; a first composite element turns the array into per-element entries
// "prefixo[i]", the scalars before it included, each element flattened one level deeper.
class RegraDoArray {
 public:
  RegraDoArray(Pares& pares, std::string& prefixo, int profundidade)
      : m_pares(pares), m_prefixo(prefixo), m_profundidade(profundidade) {}

  // One element: `achatar(prefixo, profundidade)` flattens a composite one (and the ones after
  // it); `escalar(texto)` writes a scalar's text.
  template <typename A, typename E>
  error_code elemento(bool composto, A&& achatar, E&& escalar) {
    if (!m_porElemento && composto) {
      m_porElemento = true;
      escalaresPorElemento(m_pares, m_prefixo, m_escalares);
    }
    const std::size_t indice = m_indice++;
    if (!m_porElemento) {
      m_escalares.emplace_back();
      return escalar(m_escalares.back());
    }
    if (m_profundidade + 1 > kProfundidadeMaxima) return simdjson::DEPTH_ERROR;
    const std::size_t base = m_prefixo.size();
    anexarIndice(m_prefixo, indice);
    const error_code e = achatar(m_prefixo, m_profundidade + 1);
    m_prefixo.resize(base);
    return e;
  }
  // After the last element.
  void fim() {
    if (!m_porElemento) juntarEscalares(m_pares, m_prefixo, m_escalares);
  }

 private:
  Pares& m_pares;
  std::string& m_prefixo;
  const int m_profundidade;
  std::vector<std::string> m_escalares;
  bool m_porElemento = false;
  std::size_t m_indice = 0;
};

// Flattens a value under `prefixo` (grown and restored in place, so keys cost no allocation).
class Achatador {
 public:
  explicit Achatador(Pares& pares) : m_pares(pares) {}

  template <typename V>
  error_code achatar(V& v, std::string& prefixo, int profundidade) {
    if (profundidade > kProfundidadeMaxima) return simdjson::DEPTH_ERROR;
    od::json_type tipo;
    QUARVO_TENTAR(v.type().get(tipo));
    if (tipo == od::json_type::object) {
      od::object obj;
      QUARVO_TENTAR(v.get_object().get(obj));
      const std::size_t base = prefixo.size();
      for (auto campo : obj) {
        od::field f;
        QUARVO_TENTAR(std::move(campo).get(f));
        std::string_view chave;
        QUARVO_TENTAR(f.unescaped_key().get(chave));
        if (base > 0) prefixo.push_back('.');
        prefixo.append(chave);
        od::value valor = f.value();
        const error_code e = achatar(valor, prefixo, profundidade + 1);
        prefixo.resize(base);
        if (e) return e;
      }
      return simdjson::SUCCESS;
    }
    if (tipo == od::json_type::array) return achatarArray(v, prefixo, profundidade);
    bool nulo;
    QUARVO_TENTAR(textoEscalar(v, tipo, m_texto, nulo));
    if (nulo && prefixo.empty()) return simdjson::SUCCESS;
    m_pares.novo(prefixo).second.swap(m_texto);
    return simdjson::SUCCESS;
  }

 private:
  template <typename V>
  error_code achatarArray(V& v, std::string& prefixo, int profundidade) {
    od::array arr;
    QUARVO_TENTAR(v.get_array().get(arr));
    RegraDoArray regra(m_pares, prefixo, profundidade);
    for (auto item : arr) {
      od::value el;
      QUARVO_TENTAR(std::move(item).get(el));
      od::json_type tipo;
      QUARVO_TENTAR(el.type().get(tipo));
      QUARVO_TENTAR(regra.elemento(
          tipo == od::json_type::object || tipo == od::json_type::array,
          [&](std::string& p, int d) { return achatar(el, p, d); },
          [&](std::string& texto) {
            bool nulo;
            return textoEscalar(el, tipo, texto, nulo);
          }));
    }
    regra.fim();
    return simdjson::SUCCESS;
  }

  Pares& m_pares;
  std::string m_texto;
};

// A scalar of a parsed DOM as textoEscalar writes it.
void textoEscalarDom(simdjson::dom::element v, std::string& texto, bool& nulo) {
  using T = simdjson::dom::element_type;
  nulo = false;
  switch (v.type()) {
    case T::STRING:
      texto.assign(v.get_string().value_unsafe());
      return;
    case T::INT64: {
      const std::int64_t i = v.get_int64().value_unsafe();
      if (i >= -kInteiroExato && i <= kInteiroExato) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, i);
        texto.assign(buf, r.ptr);
      } else {
        // The nearest double, as reading the digits as a double gives.
        texto = comum::textoDeNumero(static_cast<double>(i));
      }
      return;
    }
    case T::UINT64:
      texto = comum::textoDeNumero(static_cast<double>(v.get_uint64().value_unsafe()));
      return;
    case T::DOUBLE:
      texto = comum::textoDeNumero(v.get_double().value_unsafe());
      return;
    case T::BOOL:
      texto = v.get_bool().value_unsafe() ? "Sim" : "Não";
      return;
    case T::NULL_VALUE:
    default:
      texto.clear();
      nulo = true;
      return;
  }
}

// Achatador over a DOM parse: the same pairs in the same order. The DOM parser runs with the
// CPU's best kernel, chosen at run time, where the on-demand one is fixed when this file is
// built (for plain x86-64, its generic kernel). Only depth fails here: the parse has already
// checked the text.
class AchatadorDom {
 public:
  explicit AchatadorDom(Pares& pares) : m_pares(pares) {}

  error_code achatar(simdjson::dom::element v, std::string& prefixo, int profundidade) {
    using T = simdjson::dom::element_type;
    if (profundidade > kProfundidadeMaxima) return simdjson::DEPTH_ERROR;
    const T tipo = v.type();
    if (tipo == T::OBJECT) {
      const std::size_t base = prefixo.size();
      const simdjson::dom::object obj = v.get_object().value_unsafe();
      for (const auto campo : obj) {
        if (base > 0) prefixo.push_back('.');
        prefixo.append(campo.key);
        const error_code e = achatar(campo.value, prefixo, profundidade + 1);
        prefixo.resize(base);
        if (e) return e;
      }
      return simdjson::SUCCESS;
    }
    if (tipo == T::ARRAY) return achatarArray(v.get_array().value_unsafe(), prefixo, profundidade);
    bool nulo;
    textoEscalarDom(v, m_texto, nulo);
    if (nulo && prefixo.empty()) return simdjson::SUCCESS;
    m_pares.novo(prefixo).second.swap(m_texto);
    return simdjson::SUCCESS;
  }

 private:
  error_code achatarArray(simdjson::dom::array arr, std::string& prefixo, int profundidade) {
    using T = simdjson::dom::element_type;
    RegraDoArray regra(m_pares, prefixo, profundidade);
    for (const simdjson::dom::element el : arr) {
      const T tipo = el.type();
      // A DOM scalar always has its text: the parse already checked it.
      QUARVO_TENTAR(regra.elemento(
          tipo == T::OBJECT || tipo == T::ARRAY, [&](std::string& p, int d) { return achatar(el, p, d); },
          [&](std::string& texto) {
            bool nulo;
            textoEscalarDom(el, texto, nulo);
            return simdjson::SUCCESS;
          }));
    }
    regra.fim();
    return simdjson::SUCCESS;
  }

  Pares& m_pares;
  std::string m_texto;
};

// Walks a whole value, so that a fault anywhere in the text is found (on demand parsing only
// looks at what is asked for).
template <typename V>
error_code validar(V& v, int profundidade) {
  if (profundidade > kProfundidadeMaxima) return simdjson::DEPTH_ERROR;
  od::json_type tipo;
  QUARVO_TENTAR(v.type().get(tipo));
  if (tipo == od::json_type::object) {
    od::object obj;
    QUARVO_TENTAR(v.get_object().get(obj));
    for (auto campo : obj) {
      od::field f;
      QUARVO_TENTAR(std::move(campo).get(f));
      std::string_view chave;
      QUARVO_TENTAR(f.unescaped_key().get(chave));
      od::value valor = f.value();
      QUARVO_TENTAR(validar(valor, profundidade + 1));
    }
    return simdjson::SUCCESS;
  }
  if (tipo == od::json_type::array) {
    od::array arr;
    QUARVO_TENTAR(v.get_array().get(arr));
    for (auto item : arr) {
      od::value el;
      QUARVO_TENTAR(std::move(item).get(el));
      QUARVO_TENTAR(validar(el, profundidade + 1));
    }
    return simdjson::SUCCESS;
  }
  std::string texto;
  bool nulo;
  return textoEscalar(v, tipo, texto, nulo);
}

error_code verificarFim(od::document& doc) {
  // Anything but white space after the value is a fault.
  return doc.current_location().error() == simdjson::OUT_OF_BOUNDS ? simdjson::SUCCESS
                                                                   : simdjson::TRAILING_CONTENT;
}

std::vector<std::string> pedacosDoCaminho(std::string_view caminho) {
  std::vector<std::string> pedacos;
  std::size_t i = 0;
  while (i <= caminho.size()) {
    std::size_t j = caminho.find('.', i);
    if (j == std::string_view::npos) j = caminho.size();
    if (j > i) pedacos.emplace_back(caminho.substr(i, j - i));
    i = j + 1;
  }
  return pedacos;
}

// An element index as JavaScript reads a property name on an array: canonical digits only.
std::optional<std::size_t> indiceCanonico(const std::string& s) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::size_t n = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return n;
}

// First pass over a whole document: checks it parses and, without a path, finds the route to
// the array of records. With a path the route is the path itself (followed in the second pass).
error_code validarELocalizar(od::document& doc, const std::vector<std::string>& caminho,
                             std::optional<std::vector<std::string>>& rota) {
  od::json_type tipo;
  QUARVO_TENTAR(doc.type().get(tipo));
  rota.reset();
  if (tipo == od::json_type::object && caminho.empty()) {
    od::object obj;
    QUARVO_TENTAR(doc.get_object().get(obj));
    std::size_t maior = 0;
    for (auto campo : obj) {
      od::field f;
      QUARVO_TENTAR(std::move(campo).get(f));
      std::string_view chave;
      QUARVO_TENTAR(f.unescaped_key().get(chave));
      od::value valor = f.value();
      od::json_type t;
      QUARVO_TENTAR(valor.type().get(t));
      if (t != od::json_type::array) {
        QUARVO_TENTAR(validar(valor, 1));
        continue;
      }
      od::array arr;
      QUARVO_TENTAR(valor.get_array().get(arr));
      std::size_t n = 0;
      bool primeiroObjeto = false;
      for (auto item : arr) {
        od::value el;
        QUARVO_TENTAR(std::move(item).get(el));
        if (n == 0) {
          od::json_type te;
          QUARVO_TENTAR(el.type().get(te));
          primeiroObjeto = te == od::json_type::object;
        }
        QUARVO_TENTAR(validar(el, 2));
        ++n;
      }
      if (primeiroObjeto && n > maior) {
        maior = n;
        rota = std::vector<std::string>{std::string(chave)};
      }
    }
  } else {
    QUARVO_TENTAR(validar(doc, 0));
    if (!caminho.empty())
      rota = caminho;
    else if (tipo == od::json_type::array)
      rota = std::vector<std::string>{};
  }
  return verificarFim(doc);
}

// Follows the route from the top and flattens every element of the array it reaches. Answers
// false (through `achou`) when the route leads nowhere or not to an array.
class Leitura {
 public:
  Leitura(Pares& pares, std::vector<std::string>& cabecalhos, TabelaTexto& tabela)
      : m_pares(pares), m_cabecalhos(cabecalhos), m_tabela(tabela) {}

  // Adds the record in m_pares as one row; new columns join the headers.
  void gravar() {
    m_celulas.resize(m_cabecalhos.size());
    for (auto& c : m_celulas) c.clear();
    for (std::size_t i = 0; i < m_pares.n; ++i) {
      auto& [chave, texto] = m_pares.itens[i];
      std::size_t k;
      // Records mostly repeat the keys of the one before, in the same order: compare with
      // those before hashing.
      if (i < m_ultimas.size() && m_cabecalhos[m_ultimas[i]] == chave) {
        k = m_ultimas[i];
      } else if (auto it = m_indice.find(chave); it != m_indice.end()) {
        k = it->second;
      } else {
        k = m_cabecalhos.size();
        m_indice.emplace(chave, k);
        m_cabecalhos.push_back(chave);
        m_celulas.emplace_back();
      }
      if (i < m_ultimas.size())
        m_ultimas[i] = k;
      else
        m_ultimas.push_back(k);
      m_celulas[k].swap(texto);
    }
    m_tabela.adicionarLinha(m_celulas);
  }

  template <typename V>
  error_code lerArray(V& arrayValor) {
    od::array arr;
    QUARVO_TENTAR(arrayValor.get_array().get(arr));
    Achatador achatador(m_pares);
    std::string prefixo;
    for (auto item : arr) {
      od::value el;
      QUARVO_TENTAR(std::move(item).get(el));
      m_pares.limpar();
      prefixo.clear();
      QUARVO_TENTAR(achatador.achatar(el, prefixo, 1));
      gravar();
    }
    return simdjson::SUCCESS;
  }

  // Steps into route[i..]; `achou` false when a step fails or the end is not an array.
  template <typename V>
  error_code seguir(V& atual, const std::vector<std::string>& rota, std::size_t i, bool& achou) {
    od::json_type tipo;
    QUARVO_TENTAR(atual.type().get(tipo));
    if (i == rota.size()) {
      if (tipo != od::json_type::array) return simdjson::SUCCESS;
      achou = true;
      return lerArray(atual);
    }
    if (tipo == od::json_type::object) {
      od::object obj;
      QUARVO_TENTAR(atual.get_object().get(obj));
      for (auto campo : obj) {
        od::field f;
        QUARVO_TENTAR(std::move(campo).get(f));
        std::string_view chave;
        QUARVO_TENTAR(f.unescaped_key().get(chave));
        if (chave == rota[i]) {
          od::value v = f.value();
          return seguir(v, rota, i + 1, achou);
        }
      }
      return simdjson::SUCCESS;
    }
    if (tipo == od::json_type::array) {
      const auto alvo = indiceCanonico(rota[i]);
      if (!alvo) return simdjson::SUCCESS;
      od::array arr;
      QUARVO_TENTAR(atual.get_array().get(arr));
      std::size_t k = 0;
      for (auto item : arr) {
        od::value el;
        QUARVO_TENTAR(std::move(item).get(el));
        if (k++ == *alvo) return seguir(el, rota, i + 1, achou);
      }
    }
    return simdjson::SUCCESS;
  }

 private:
  struct HashTexto {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  Pares& m_pares;
  std::vector<std::string>& m_cabecalhos;
  TabelaTexto& m_tabela;
  std::unordered_map<std::string, std::size_t, HashTexto, std::equal_to<>> m_indice;
  std::vector<std::string> m_celulas;
  std::vector<std::size_t> m_ultimas;  // header index of each key of the last record
};

// The text padded as simdjson needs, copied only when its own spare capacity is too small.
simdjson::padded_string_view comPreenchimento(std::string& texto) {
  if (texto.capacity() - texto.size() < simdjson::SIMDJSON_PADDING)
    texto.reserve(texto.size() + simdjson::SIMDJSON_PADDING);
  return simdjson::padded_string_view(texto.data(), texto.size(), texto.capacity());
}

void lerDocumentoJson(std::string& texto, const std::string& caminhoArray,
                      std::vector<std::string>& cabecalhos, TabelaTexto& tabela) {
  od::parser parser;
  const auto caminho = pedacosDoCaminho(caminhoArray);
  const auto entrada = comPreenchimento(texto);
  std::optional<std::vector<std::string>> rota;
  {
    od::document doc;
    error_code e = parser.iterate(entrada).get(doc);
    if (!e) e = validarELocalizar(doc, caminho, rota);
    if (e) throw ErroLeitura(mensagemJson(e));
  }
  const char* kNenhumArray =
      "Nenhum array de registros encontrado. Informe o caminho do array (ex.: dados.registros).";
  if (!rota) throw ErroLeitura(kNenhumArray);
  Pares pares;
  Leitura leitura(pares, cabecalhos, tabela);
  od::document doc;
  bool achou = false;
  error_code e = parser.iterate(entrada).get(doc);
  if (!e) e = leitura.seguir(doc, *rota, 0, achou);
  if (e) throw ErroLeitura(mensagemJson(e));
  if (!achou) throw ErroLeitura(kNenhumArray);
}

static_assert(host::LeitorLinhas::kFolgaVista >= simdjson::SIMDJSON_PADDING);

// One line of JSON Lines: parsed, flattened and recorded; false when it does not parse (the
// line is then skipped, leaving no trace in the headers).
// `linha` lies inside a buffer with at least SIMDJSON_PADDING readable bytes after it
// (`capacidade` counts from its start).
struct ParsersJson {
  simdjson::dom::parser dom;
  od::parser sobDemanda;
};

// The line through the DOM parse; false when that refuses it (or it nests too deep).
bool achatarLinhaDom(simdjson::dom::parser& parser, std::string_view linha, Pares& pares) {
  simdjson::dom::element doc;
  if (parser.parse(linha.data(), linha.size(), false).get(doc)) return false;
  pares.limpar();
  AchatadorDom achatador(pares);
  std::string prefixo;
  return !achatador.achatar(doc, prefixo, 0);
}

// The line through the on-demand walk; false when it does not parse.
bool achatarLinhaSobDemanda(od::parser& parser, std::string_view linha, std::size_t capacidade,
                            Pares& pares) {
  od::document doc;
  if (parser.iterate(linha.data(), linha.size(), capacidade).get(doc)) return false;
  pares.limpar();
  Achatador achatador(pares);
  std::string prefixo;
  return !(achatador.achatar(doc, prefixo, 0) || verificarFim(doc));
}

bool lerLinhaJson(ParsersJson& parsers, std::string_view linha, std::size_t capacidade, Pares& pares,
                  Leitura& leitura) {
  // The DOM parse refuses a few texts the on-demand walk takes (integers past 64 bits, which
  // are read as doubles): a line it refuses is left to the walk, which decides.
  if (!achatarLinhaDom(parsers.dom, linha, pares) &&
      !achatarLinhaSobDemanda(parsers.sobDemanda, linha, capacidade, pares))
    return false;
  leitura.gravar();
  return true;
}

// UTF-16 length of valid UTF-8 (decoded text always is): every byte that does not continue a
// character starts one, and those of four bytes take two units.
std::uint64_t unidadesUtf16(std::string_view s) {
  std::uint64_t n = 0;
  for (unsigned char c : s) n += ((c & 0xC0) != 0x80) + (c >= 0xF0);
  return n;
}

InfoOrigem infoBase(const ConfigOrigem& config) {
  InfoOrigem info;
  info.formato = config.formato;
  info.encoding = config.encoding && !config.encoding->empty() ? *config.encoding : "utf-8";
  if (config.nome)
    info.nome = *config.nome;
  else if (config.caminho)
    info.nome = nomeDoCaminho(*config.caminho);
  else if (config.arquivo)
    info.nome = config.arquivo->nome;
  return info;
}

std::optional<std::string> rotuloEncoding(const ConfigOrigem& config) {
  if (config.encoding && !config.encoding->empty()) return config.encoding;
  return std::nullopt;
}

}  // namespace

std::unique_ptr<Origem> abrirOrigemJson(const ConfigOrigem& config) {
  InfoOrigem info = infoBase(config);
  std::vector<std::string> cabecalhos;
  TabelaTexto tabela;
  const bool linhas = config.formato == "jsonl";
  if (config.caminho && linhas) {
    // Line by line: the whole text never sits in memory, only the rows.
    const auto arq = host::arquivoInfo(*config.caminho, rotuloEncoding(config), false);  // no line count
    LinhasDecodificadas leitor(*config.caminho, arq.encoding);
    const std::uint64_t unidade = leitor.encodingEfetivo().rfind("UTF-16", 0) == 0 ? 2 : 1;
    std::size_t bomRestante = 0;
    if (arq.bom) host::encodingDoBom(host::arquivoLerOffset(*config.caminho, 0, 3), &bomRestante);
    ParsersJson parsers;
    Pares pares;
    Leitura leitura(pares, cabecalhos, tabela);
    std::string_view texto;
    std::size_t bytesLinha = 0;
    std::uint64_t caracteres = 0;
    std::uint64_t antes = leitor.offset();
    while (leitor.proxima(texto, &bytesLinha)) {
      const std::uint64_t depois = leitor.offset();
      // Characters of the decoded whole text: the line's, plus its line end (CR, LF), less a
      // byte-order mark the whole-text decoding would drop.
      const std::uint64_t usados = bytesLinha + bomRestante;
      const std::uint64_t fimDeLinha = depois - antes > usados ? depois - antes - usados : 0;
      caracteres += unidadesUtf16(texto) + fimDeLinha / unidade;
      bomRestante = 0;
      antes = depois;
      const auto [a, b] = comum::limitesSemEspaco(texto);
      if (a == b) continue;
      // The parser reads a little past the value: the line's view has the room.
      lerLinhaJson(parsers, texto.substr(a, b - a), texto.size() - a + host::LeitorLinhas::kFolgaVista, pares,
                   leitura);
    }
    info.tamanho = caracteres;
  } else {
    std::string texto;
    if (config.caminho) {
      texto = host::arquivoLerTexto(*config.caminho, std::nullopt, rotuloEncoding(config));
    } else {
      std::string usado;
      texto = decodificarConteudo(config, false, usado);
    }
    info.tamanho = comum::comprimentoUtf16(texto);
    if (linhas) {
      ParsersJson parsers;
      Pares pares;
      Leitura leitura(pares, cabecalhos, tabela);
      comPreenchimento(texto);  // every line then has the text's padding after it
      for (auto linha : dividirLinhas(texto)) {
        const auto [a, b] = comum::limitesSemEspaco(linha);
        if (a == b) continue;
        const std::string_view valor = linha.substr(a, b - a);
        lerLinhaJson(parsers, valor, texto.capacity() - static_cast<std::size_t>(valor.data() - texto.data()),
                     pares, leitura);
      }
    } else {
      lerDocumentoJson(texto, config.caminhoArray.value_or(""), cabecalhos, tabela);
    }
  }
  const std::int64_t pularFim = std::max<std::int64_t>(0, config.pularFim.value_or(0));
  const std::size_t total = tabela.linhas();
  tabela.truncar(static_cast<std::uint64_t>(pularFim) >= total ? 0
                                                               : total - static_cast<std::size_t>(pularFim));
  return std::make_unique<OrigemTabela>(std::move(info), std::move(cabecalhos), std::move(tabela));
}

std::vector<std::pair<std::string, std::string>> achatarRegistro(std::string_view json) {
  std::string texto(json);
  od::parser parser;
  od::document doc;
  Pares pares;
  Achatador achatador(pares);
  std::string prefixo;
  error_code e = parser.iterate(comPreenchimento(texto)).get(doc);
  if (!e) e = achatador.achatar(doc, prefixo, 0);
  if (!e) e = verificarFim(doc);
  if (e) throw ErroLeitura(mensagemJson(e));
  // Duplicate columns keep their first place and take the last text, as the reader records them.
  std::vector<std::pair<std::string, std::string>> r;
  for (std::size_t i = 0; i < pares.n; ++i) {
    auto& par = pares.itens[i];
    auto it = std::find_if(r.begin(), r.end(), [&](const auto& p) { return p.first == par.first; });
    if (it != r.end())
      it->second = std::move(par.second);
    else
      r.emplace_back(std::move(par.first), std::move(par.second));
  }
  return r;
}

namespace detalhe {

std::optional<std::vector<std::pair<std::string, std::string>>> achatarLinhaJson(std::string_view linha,
                                                                                 CaminhoJson caminho) {
  std::string texto(linha);
  comPreenchimento(texto);
  Pares pares;
  bool ok;
  if (caminho == CaminhoJson::Dom) {
    simdjson::dom::parser parser;
    ok = achatarLinhaDom(parser, texto, pares);
  } else {
    od::parser parser;
    ok = achatarLinhaSobDemanda(parser, texto, texto.capacity(), pares);
  }
  if (!ok) return std::nullopt;
  pares.itens.resize(pares.n);
  return std::move(pares.itens);
}

}  // namespace detalhe

std::optional<std::vector<std::string>> localizarArray(std::string_view json, std::string_view caminhoArray) {
  std::string texto(json);
  od::parser parser;
  od::document doc;
  std::optional<std::vector<std::string>> rota;
  error_code e = parser.iterate(comPreenchimento(texto)).get(doc);
  if (!e) e = validarELocalizar(doc, pedacosDoCaminho(caminhoArray), rota);
  if (e) throw ErroLeitura(mensagemJson(e));
  if (!rota || pedacosDoCaminho(caminhoArray).empty()) return rota;
  // A path still has to lead to an array.
  Pares pares;
  std::vector<std::string> cabecalhos;
  TabelaTexto tabela;
  Leitura leitura(pares, cabecalhos, tabela);
  bool achou = false;
  e = parser.iterate(comPreenchimento(texto)).get(doc);
  if (!e) e = leitura.seguir(doc, *rota, 0, achou);
  if (e) throw ErroLeitura(mensagemJson(e));
  return achou ? rota : std::nullopt;
}

}  // namespace quarvo::leitura
