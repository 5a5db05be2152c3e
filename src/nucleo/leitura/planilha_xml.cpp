/*
 * Feeds XML to expat and passes its events to a ManipuladorXml with namespace prefixes removed
 * from element names. Analisador owns the parser and a Contexto, which expat hands back to the
 * three callbacks as user data. Data arrives either from a zip part, inflated into expat's buffer,
 * or from a string in memory. A handler's exception is stored, stops the parser and resurfaces
 * from the feeding call, ahead of expat's own error.
 */
#include "nucleo/leitura/planilha_xml.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

namespace quarvo::leitura {

// Returns a view into nome, valid only as long as it is: "x:row" gives "row".
std::string_view nomeLocal(const char* nome) {
  const char* dois = std::strchr(nome, ':');
  return dois ? std::string_view(dois + 1) : std::string_view(nome);
}

// Expat passes names and values alternately, ended by a null name. The first match wins, with or
// without a prefix.
const char* atributo(const char** a, std::string_view local) {
  for (; a[0]; a += 2)
    if (nomeLocal(a[0]) == local) return a[1];
  return nullptr;
}

const char* atributoComPrefixo(const char** a, std::string_view local) {
  for (; a[0]; a += 2)
    if (std::strchr(a[0], ':') && nomeLocal(a[0]) == local) return a[1];
  return nullptr;
}

namespace {

// Exceptions never cross expat's C frames: a handler's failure stops the parser and is
// rethrown once XML_Parse returns.
struct Contexto {
  XML_Parser parser = nullptr;
  ManipuladorXml* m = nullptr;
  std::exception_ptr erro;
};

template <typename F>
void protegido(void* u, F&& f) {
  auto* c = static_cast<Contexto*>(u);
  // Expat may still deliver a few events after XML_StopParser; ignoring them preserves the first
  // error.
  if (c->erro) return;
  try {
    f(*c->m);
  } catch (...) {
    c->erro = std::current_exception();
    XML_StopParser(c->parser, XML_FALSE);
  }
}

void XMLCALL aoAbrir(void* u, const XML_Char* nome, const XML_Char** atributos) {
  protegido(u, [&](ManipuladorXml& m) { m.abrir(nomeLocal(nome), atributos); });
}
void XMLCALL aoFechar(void* u, const XML_Char* nome) {
  protegido(u, [&](ManipuladorXml& m) { m.fechar(nomeLocal(nome)); });
}
void XMLCALL aoTexto(void* u, const XML_Char* s, int n) {
  protegido(u, [&](ManipuladorXml& m) { m.texto(s, n); });
}

struct Analisador {
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> p{XML_ParserCreate("UTF-8"),
                                                                             XML_ParserFree};
  std::string parte;
  // Expat keeps the address of ctx, so an Analisador must not be moved once built.
  Contexto ctx;

  Analisador(std::string_view nome, ManipuladorXml& m) : parte(nome) {
    if (!p) throw ErroPlanilha("Memória insuficiente para ler a planilha.");
    ctx.parser = p.get();
    ctx.m = &m;
    XML_SetUserData(p.get(), &ctx);
    XML_SetElementHandler(p.get(), aoAbrir, aoFechar);
    XML_SetCharacterDataHandler(p.get(), aoTexto);
  }
  void falhar() {
    // Comes first because a stopped parser also reports an error, which would hide the real cause.
    if (ctx.erro) std::rethrow_exception(ctx.erro);
    throw ErroPlanilha("A planilha está corrompida: a parte " + parte + " não é um XML válido (" +
                       XML_ErrorString(XML_GetErrorCode(p.get())) + ", linha " +
                       std::to_string(XML_GetCurrentLineNumber(p.get())) + ").");
  }
  void alimentarBuffer(std::size_t n, bool fim) {
    if (XML_ParseBuffer(p.get(), static_cast<int>(n), fim) == XML_STATUS_ERROR) falhar();
  }
  void alimentar(const char* s, std::size_t n, bool fim) {
    while (n > 0 || fim) {
      // Expat takes an int length, so input goes in pieces of up to 1 GiB, and just the last
      // carries the final flag: 2.5 GiB makes three calls. Empty input still gets one final call.
      const int pedaco = static_cast<int>(std::min<std::size_t>(n, 1 << 30));
      if (XML_Parse(p.get(), s, pedaco, fim && static_cast<std::size_t>(pedaco) == n) == XML_STATUS_ERROR) {
        if (ctx.erro) std::rethrow_exception(ctx.erro);
        throw ErroPlanilha("A planilha está corrompida: a parte " + parte + " não é um XML válido (" +
                           XML_ErrorString(XML_GetErrorCode(p.get())) + ", linha " +
                           std::to_string(XML_GetCurrentLineNumber(p.get())) + ").");
      }
      s += pedaco;
      n -= static_cast<std::size_t>(pedaco);
      if (n == 0 && fim) break;
    }
  }
};

}  // namespace

void analisarXml(const ArquivoZip& zip, std::string_view parte, ManipuladorXml& m) {
  // Inflate straight into expat's own buffer: no copy of the (possibly huge) part.
  Analisador a(parte, m);
  constexpr std::size_t kPedaco = 256 * 1024;
  zip.lerEmBuffers(
      parte,
      [&] {
        // Requested anew for each block, because expat may move its buffer after a parse.
        void* b = XML_GetBuffer(a.p.get(), static_cast<int>(kPedaco));
        if (!b) throw ErroPlanilha("Memória insuficiente para ler a planilha.");
        return std::pair<char*, std::size_t>(static_cast<char*>(b), kPedaco);
      },
      [&](std::size_t n) { a.alimentarBuffer(n, n == 0); });
}

void analisarXml(std::string_view xml, std::string_view parte, ManipuladorXml& m) {
  Analisador a(parte, m);
  a.alimentar(xml.data(), xml.size(), true);
}

}  // namespace quarvo::leitura
