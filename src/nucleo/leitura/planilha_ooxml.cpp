/*
 * Finds the parts of an OOXML package by following its relationship files, and holds two helpers
 * for cell content: number formats by xf and string escapes. lerRelacoes is the base of the first
 * half. parteDoLivro calls it for the package root to get the workbook part, then partesDoLivro
 * calls it for that workbook to place the strings, styles and sheets. The format and escape
 * helpers use neither the zip nor the relationships.
 */
#include "nucleo/leitura/planilha_ooxml.h"

#include <unordered_map>

#include "nucleo/comum/texto.h"
#include "nucleo/leitura/planilha_pasta.h"
#include "nucleo/leitura/planilha_xml.h"

namespace quarvo::leitura {

namespace {

struct LeitorRelacoes : ManipuladorXml {
  std::string origem;
  std::vector<Relacao> relacoes;
  void abrir(std::string_view nome, const char** a) override {
    if (nome != "Relationship") return;
    const char* id = atributo(a, "Id");
    const char* tipo = atributo(a, "Type");
    const char* alvo = atributo(a, "Target");
    const char* modo = atributo(a, "TargetMode");
    // External targets name nothing inside the zip, so they are dropped. A missing Type is kept as
    // an empty string, which matches none of the suffixes tested below.
    if (!id || !alvo || (modo && std::string_view(modo) == "External")) return;
    relacoes.push_back({id, tipo ? tipo : "", resolverAlvo(origem, alvo)});
  }
  void fechar(std::string_view) override {}
  void texto(const char*, int) override {}
};

// Types are matched by their ending because Transitional and Strict OOXML use different URI
// prefixes before the same last segment.
bool terminaCom(std::string_view s, std::string_view f) {
  return s.size() >= f.size() && s.substr(s.size() - f.size()) == f;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<Relacao> lerRelacoes(const ArquivoZip& zip, std::string_view parte) {
  // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty part gives "_rels/.rels", the
  // package's own list.
  const auto barra = parte.rfind('/');
  const std::string pasta =
      barra == std::string_view::npos ? std::string() : std::string(parte.substr(0, barra + 1));
  const std::string nome = std::string(barra == std::string_view::npos ? parte : parte.substr(barra + 1));
  const std::string rels = pasta + "_rels/" + nome + ".rels";
  LeitorRelacoes l;
  // The package's own relationships resolve from the root.
  l.origem = parte.empty() ? std::string() : std::string(parte);
  if (!zip.existe(rels)) return {};
  analisarXml(zip, rels, l);
  // The move is explicit because a member of a local is not moved implicitly on return.
  return std::move(l.relacoes);
}

std::string parteDoLivro(const ArquivoZip& zip) {
  for (const auto& r : lerRelacoes(zip, ""))
    if (terminaCom(r.tipo, "/officeDocument")) return r.alvo;
  // Without an officeDocument relationship the conventional names are tried. A target found above
  // is returned unchecked; exigirParteDoLivro tests that it exists.
  if (zip.existe("xl/workbook.xml")) return "xl/workbook.xml";
  if (zip.existe("xl/workbook.bin")) return "xl/workbook.bin";
  return {};
}

std::string exigirParteDoLivro(const ArquivoZip& zip) {
  std::string livro = parteDoLivro(zip);
  if (livro.empty() || !zip.existe(livro)) falharNaoReconhecida();
  return livro;
}

PartesLivro partesDoLivro(const ArquivoZip& zip, std::string_view livro,
                          const std::vector<std::pair<std::string, std::string>>& folhas) {
  PartesLivro p;
  std::unordered_map<std::string, std::string> alvos;
  for (auto& r : lerRelacoes(zip, livro)) {
    if (terminaCom(r.tipo, "/sharedStrings"))
      p.textos = std::move(r.alvo);
    else if (terminaCom(r.tipo, "/styles"))
      p.estilos = std::move(r.alvo);
    else if (terminaCom(r.tipo, "/worksheet"))
      alvos[r.id] = std::move(r.alvo);
  }
  for (const auto& [nome, id] : folhas) {
    p.nomes.push_back(nome);
    const auto it = alvos.find(id);
    // An unknown id still adds an empty entry, so nomes and partes keep matching indexes.
    p.partes.push_back(it == alvos.end() ? std::string() : it->second);
  }
  return p;
}

void FormatosCelulas::montar(const std::vector<std::uint32_t>& idsPorXf,
                             const std::map<std::uint32_t, std::string>& codigos) {
  // Ids {0, 14, 0} build two formats and three pointers, the first and third equal. Entries are
  // appended, so a second call would add after the first call's positions.
  for (const auto id : idsPorXf) {
    auto it = m_formatos.find(id);
    if (it == m_formatos.end()) {
      const auto c = codigos.find(id);
      const std::string_view codigo =
          c != codigos.end() ? std::string_view(c->second) : codigoFormatoEmbutido(id);
      it = m_formatos.emplace(id, std::make_unique<FormatoNumero>(codigo)).first;
    }
    m_porXf.push_back(it->second.get());
  }
}

void decodificarEscapesOoxml(std::string& s) {
  if (s.find("_x") == std::string::npos) return;
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // An escape takes seven characters, and i + 6 must be a valid index before s[i + 6] is read.
    if (s[i] == '_' && i + 6 < s.size() + 0 && s[i + 1] == 'x' && s[i + 6] == '_') {
      int v = 0;
      bool ok = true;
      for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int h = hex(s[k]);
        ok = ok && h >= 0;
        v = v * 16 + (h < 0 ? 0 : h);
      }
      if (ok) {
        comum::anexarUtf8(r, static_cast<char32_t>(v));
        // Scanning resumes after the closing underscore, so "_x005F_x000D_" becomes the literal
        // "_x000D_" and is not decoded twice.
        i += 7;
        continue;
      }
    }
    r.push_back(s[i]);
    ++i;
  }
  s = std::move(r);
}

}  // namespace quarvo::leitura
