/*
 * Runs a host command given its name and a JSON object of arguments, and answers with either a
 * JSON value or an error text. The name is looked up in a constant table that pairs it with a
 * function; that function decodes its arguments, calls the file or diagnostic code and builds the
 * JSON reply. Failures travel as exceptions, from decoding and from the work itself, and are
 * turned into the error text at the single entry point. No mutable state is shared between calls.
 */
#include "host/ponte_comandos.h"

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

#include "host/arquivos.h"
#include "host/diagnostico.h"

namespace quarvo::host {

namespace {

using Json = nlohmann::ordered_json;

// An argument that does not decode; what() is the text the caller gets.
class ErroArgumento : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes a command's arguments by name. Every failure names the command and the key, and
// happens before the command's body runs.
class Argumentos {
 public:
  // Keeps a view of the name and a reference to the JSON, not copies, so both must outlive this
  // object. The dispatcher builds it as a temporary for a single call, which satisfies that.
  Argumentos(std::string_view comando, const Json& j) : m_comando(comando), m_json(j) {}

  std::string texto(const char* chave) const {
    const Json& v = exigir(chave);
    if (!v.is_string()) tipoErrado(chave, "um texto");
    return v.get<std::string>();
  }

  std::uint64_t inteiro(const char* chave) const { return comoInteiro(chave, exigir(chave)); }

  // Not given yields nullopt and stays distinct from an explicit 0, which is passed on as a real
  // value.
  std::optional<std::uint64_t> inteiroOpcional(const char* chave) const {
    const Json* v = opcional(chave);
    if (!v) return std::nullopt;
    return comoInteiro(chave, *v);
  }

  std::optional<bool> logicoOpcional(const char* chave) const {
    const Json* v = opcional(chave);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) tipoErrado(chave, "verdadeiro ou falso");
    return v->get<bool>();
  }

  // An empty list comes back as an empty vector, not as nullopt, so the two cases stay
  // distinguishable. One element that is not text refuses the whole list.
  std::optional<std::vector<std::string>> textosOpcional(const char* chave) const {
    const Json* v = opcional(chave);
    if (!v) return std::nullopt;
    if (!v->is_array()) tipoErrado(chave, "uma lista de textos");
    std::vector<std::string> r;
    r.reserve(v->size());
    for (const auto& e : *v) {
      if (!e.is_string()) tipoErrado(chave, "uma lista de textos");
      r.push_back(e.get<std::string>());
    }
    return r;
  }

  // `opcoes`: an object whose only member read is `encoding` (text, null or absent).
  std::optional<std::string> opcoes(const char* chave) const {
    // The object itself is required even though its member is not: {} is accepted and gives
    // nullopt, while a missing or null object fails as an absent key.
    const Json& v = exigir(chave);
    if (!v.is_object()) tipoErrado(chave, "um objeto");
    const auto it = v.find("encoding");
    if (it == v.end() || it->is_null()) return std::nullopt;
    // The message names the nested key, for example 'opcoes.encoding'. The temporary string lives
    // until the end of this statement, and tipoErrado throws before then, so the pointer stays
    // valid.
    if (!it->is_string()) tipoErrado((std::string(chave) + ".encoding").c_str(), "um texto ou null");
    return it->get<std::string>();
  }

  // Bytes travel as an array of integers 0 to 255.
  std::string bytes(const char* chave) const {
    const Json& v = exigir(chave);
    if (!v.is_array()) tipoErrado(chave, "uma lista de números de 0 a 255");
    std::string r;
    r.reserve(v.size());
    for (const auto& e : v) {
      // Values above the signed range read as negative here, and are refused with them.
      const std::int64_t b = e.is_number_integer() ? e.get<std::int64_t>() : -1;
      // 255 passes; 256 and -1 are refused, and so is 1.0, because a floating-point number was
      // already mapped to -1 above.
      if (b < 0 || b > 255) tipoErrado(chave, "uma lista de números de 0 a 255");
      r.push_back(static_cast<char>(static_cast<unsigned char>(b)));
    }
    return r;
  }

 private:
  // Being noreturn, this and tipoErrado let callers dereference right after a failed check, and
  // let comoInteiro end without a return.
  [[noreturn]] void falhar(const std::string& detalhe) const {
    throw ErroArgumento("Argumento inválido para o comando " + std::string(m_comando) + ": " + detalhe);
  }
  [[noreturn]] void tipoErrado(const char* chave, const char* tipo) const {
    falhar("chave '" + std::string(chave) + "' deve ser " + tipo);
  }

  // Null counts as missing, so a required key sent as null gets the "ausente" message and not the
  // wrong-type one. The reference points into the caller's JSON.
  const Json& exigir(const char* chave) const {
    const auto it = m_json.find(chave);
    if (it == m_json.end() || it->is_null()) falhar("chave '" + std::string(chave) + "' ausente");
    return *it;
  }

  // Absent and null both mean "not given".
  const Json* opcional(const char* chave) const {
    const auto it = m_json.find(chave);
    if (it == m_json.end() || it->is_null()) return nullptr;
    return &*it;
  }

  // The parser stores 7 as unsigned, but a value built in C++ from an int is stored as signed, so
  // both forms are accepted. -1 fails the second test, and 7.0 fails both because it is a float.
  std::uint64_t comoInteiro(const char* chave, const Json& v) const {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
      return static_cast<std::uint64_t>(v.get<std::int64_t>());
    tipoErrado(chave, "um número inteiro não negativo");
  }

  std::string_view m_comando;
  const Json& m_json;
};

// The inverse of Argumentos::bytes. Iterating as unsigned char makes the byte 0xFF come out as
// 255; a plain char could be signed and give -1.
Json listaDeBytes(std::string_view bytes) {
  Json a = Json::array();
  // Works on the underlying vector so that space is reserved once for the whole content.
  auto& v = a.get_ref<Json::array_t&>();
  v.reserve(bytes.size());
  for (unsigned char b : bytes) v.emplace_back(static_cast<std::uint64_t>(b));
  return a;
}

Json cmdArquivoInfo(const Argumentos& a) {
  const std::string caminho = a.texto("caminho");
  const auto encoding = a.opcoes("opcoes");
  const InfoArquivo i = arquivoInfo(caminho, encoding);
  Json r = Json::object();
  r["caminho"] = i.caminho;
  r["nome"] = i.nome;
  r["extensao"] = i.extensao;
  r["tamanho"] = i.tamanho;
  r["encoding"] = i.encoding;
  r["bom"] = i.bom;
  // Both branches need the same type, hence the Json wrapping; an unknown line count is sent as
  // null, not left out.
  r["linhas"] = i.linhas ? Json(*i.linhas) : Json(nullptr);
  r["binario"] = i.binario;
  return r;
}

Json cmdArquivoLerLinhas(const Argumentos& a) {
  const std::string caminho = a.texto("caminho");
  const std::uint64_t inicio = a.inteiro("inicio");
  const std::uint64_t quantidade = a.inteiro("quantidade");
  const auto encoding = a.opcoes("opcoes");
  LinhasLidas l = arquivoLerLinhas(caminho, inicio, quantidade, encoding);
  Json r = Json::object();
  r["linhas"] = std::move(l.linhas);
  r["tem_mais"] = l.temMais;
  r["encoding"] = l.encoding;
  return r;
}

Json cmdArquivoLerTexto(const Argumentos& a) {
  const std::string caminho = a.texto("caminho");
  const auto limite = a.inteiroOpcional("limiteBytes");
  const auto encoding = a.opcoes("opcoes");
  return arquivoLerTexto(caminho, limite, encoding);
}

Json cmdArquivoLerBytes(const Argumentos& a) {
  const std::string caminho = a.texto("caminho");
  const auto limite = a.inteiroOpcional("limiteBytes");
  return listaDeBytes(arquivoLerBytes(caminho, limite));
}

Json cmdArquivoSalvarBytes(const Argumentos& a) {
  const std::string caminho = a.texto("caminho");
  // Decoded in full before the save is called, so a bad element in the list leaves the file
  // untouched.
  const std::string conteudo = a.bytes("conteudo");
  arquivoSalvarBytes(caminho, conteudo);
  // The command has no result: success is a null value with ok set.
  return nullptr;
}

Json cmdArquivoAmostraBruta(const Argumentos& a) {
  const std::string caminho = a.texto("caminho");
  const auto bytes = a.inteiroOpcional("bytes");
  return arquivoAmostraBruta(caminho, bytes);
}

Json cmdArquivoLerOffset(const Argumentos& a) {
  const std::string caminho = a.texto("caminho");
  const std::uint64_t offset = a.inteiro("offset");
  const std::uint64_t tamanho = a.inteiro("tamanho");
  return listaDeBytes(arquivoLerOffset(caminho, offset, tamanho));
}

Json cmdListarArquivosPasta(const Argumentos& a) {
  const std::string pasta = a.texto("pasta");
  auto extensoes = a.textosOpcional("extensoes");
  // Absent or null means no recursion.
  const bool recursivo = a.logicoOpcional("recursivo").value_or(false);
  const auto limite = a.inteiroOpcional("limite");
  Json r = Json::array();
  for (auto& e : listarArquivosPasta(pasta, std::move(extensoes), recursivo, limite)) {
    Json o = Json::object();
    o["caminho"] = std::move(e.caminho);
    o["nome"] = std::move(e.nome);
    o["nome_base"] = std::move(e.nomeBase);
    o["extensao"] = std::move(e.extensao);
    o["tamanho"] = e.tamanho;
    o["relativo"] = std::move(e.relativo);
    r.push_back(std::move(o));
  }
  return r;
}

// Reads no argument, so unexpected keys are ignored, though the dispatcher still demands an object
// or null.
Json cmdDiagnosticoColetar(const Argumentos&) {
  const Diagnostico d = diagnosticoColetar();
  Json r = Json::object();
  r["app_versao"] = d.appVersao;
  r["sistema"] = d.sistema;
  r["arquitetura"] = d.arquitetura;
  r["familia"] = d.familia;
  r["banco_local"] = d.bancoLocal ? Json(*d.bancoLocal) : Json(nullptr);
  r["banco_tamanho"] = d.bancoTamanho ? Json(*d.bancoTamanho) : Json(nullptr);
  return r;
}

Json cmdDiagnosticoLatencia(const Argumentos& a) {
  const std::string url = a.texto("url");
  return diagnosticoLatencia(url);
}

// A plain function pointer and a literal name keep the table constexpr, with nothing to construct
// at startup.
struct Comando {
  const char* nome;
  Json (*executar)(const Argumentos&);
};

// The host's command table, in its documented order.
constexpr Comando kComandos[] = {
    {"arquivo_info", cmdArquivoInfo},
    {"arquivo_ler_linhas", cmdArquivoLerLinhas},
    {"arquivo_ler_texto", cmdArquivoLerTexto},
    {"arquivo_ler_bytes", cmdArquivoLerBytes},
    {"arquivo_salvar_bytes", cmdArquivoSalvarBytes},
    {"arquivo_amostra_bruta", cmdArquivoAmostraBruta},
    {"arquivo_ler_offset", cmdArquivoLerOffset},
    {"arquivo_ler_fatia", cmdArquivoLerOffset},
    {"listar_arquivos_pasta", cmdListarArquivosPasta},
    {"diagnostico_coletar", cmdDiagnosticoColetar},
    {"diagnostico_latencia", cmdDiagnosticoLatencia},
};

}  // namespace

// Standard exceptions from a command do not leave this function; they become r.erro. An unknown
// name or a non-object argument is answered before any command runs.
RespostaComando executarComando(std::string_view nome, const nlohmann::ordered_json& argumentos) {
  RespostaComando r;
  const Comando* cmd = nullptr;
  // The scan goes on to the end, so if a name were listed twice the later entry would win.
  for (const auto& c : kComandos)
    if (nome == c.nome) cmd = &c;
  if (!cmd) {
    r.erro = "Comando desconhecido: " + std::string(nome);
    return r;
  }
  // Null arguments are treated as {}: a command without required keys then runs, and the others
  // fail with their first missing key. It is static so that the reference taken below remains
  // valid.
  static const Json kVazio = Json::object();
  const Json& args = argumentos.is_null() ? kVazio : argumentos;
  if (!args.is_object()) {
    r.erro =
        "Argumento inválido para o comando " + std::string(nome) + ": os argumentos devem ser um objeto JSON";
    return r;
  }
  try {
    r.valor = cmd->executar(Argumentos(nome, args));
    // Reached only when the command returned, so an exception leaves ok unset.
    r.ok = true;
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler has to come first or the generic one
    // would take it and lose this message.
    r.erro = "Memória insuficiente para o comando " + std::string(nome);
  } catch (const std::exception& e) {
    // Carries the text of ErroArgumento as well as that of errors thrown by the work itself.
    r.erro = e.what();
  }
  if (!r.ok) r.valor = nullptr;
  return r;
}

// Names follow table order. arquivo_ler_offset and arquivo_ler_fatia are both listed although they
// run the same function.
std::vector<std::string> nomesComandos() {
  std::vector<std::string> nomes;
  for (const auto& c : kComandos) nomes.emplace_back(c.nome);
  return nomes;
}

}  // namespace quarvo::host
