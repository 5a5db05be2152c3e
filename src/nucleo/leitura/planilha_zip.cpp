/*
 * Opens a zip archive held in memory, finds entries by name and inflates them under a size limit.
 * A part read as a string goes through the chunked reader, which in turn runs on the buffer-based
 * one, so the size, encryption and corruption checks sit in that single loop. Failures surface as
 * ErroPlanilha with a message in Portuguese. A separate path resolver turns relationship targets
 * into the slash-free names that the lookups use.
 */
#include "nucleo/leitura/planilha_zip.h"

#include <zip.h>

#include <memory>
#include <vector>

namespace quarvo::leitura {

namespace {

const char* kCorrompida = "A planilha está corrompida ou incompleta e não pôde ser aberta.";

std::string semBarra(std::string_view nome) {
  while (!nome.empty() && nome.front() == '/') nome.remove_prefix(1);
  return std::string(nome);
}

}  // namespace

ArquivoZip::ArquivoZip(std::string_view bytes, std::uint64_t limiteParte)
    : m_bytes(bytes), m_limite(limiteParte) {
  zip_error_t erro;
  zip_error_init(&erro);
  // The 0 tells libzip not to free the buffer; it reads these bytes in place, which is why they
  // must stay alive as long as the archive.
  zip_source_t* fonte = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &erro);
  if (!fonte) {
    zip_error_fini(&erro);
    throw ErroPlanilha(kCorrompida);
  }
  m_zip = zip_open_from_source(fonte, ZIP_RDONLY | ZIP_CHECKCONS, &erro);
  if (!m_zip) {
    // Some writers leave small inconsistencies between the local and central headers;
    // try once more without the strict check before giving up.
    zip_error_fini(&erro);
    zip_error_init(&erro);
    m_zip = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
  }
  zip_error_fini(&erro);
  if (!m_zip) {
    // A failed open leaves the source with the caller, while a successful one hands it to the
    // archive, so it is freed by hand only here.
    zip_source_free(fonte);
    throw ErroPlanilha(kCorrompida);
  }
}

ArquivoZip::~ArquivoZip() {
  // Discarding closes the archive without writing anything and releases the source it owns.
  if (m_zip) zip_discard(m_zip);
}

std::int64_t ArquivoZip::localizar(std::string_view nome) const {
  const std::string n = semBarra(nome);
  return zip_name_locate(m_zip, n.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
}

bool ArquivoZip::existe(std::string_view nome) const {
  return localizar(nome) >= 0;
}

void ArquivoZip::lerEmBuffers(std::string_view nome,
                              const std::function<std::pair<char*, std::size_t>()>& pedir,
                              const std::function<void(std::size_t)>& entregue) const {
  const std::int64_t i = localizar(nome);
  if (i < 0) throw ErroPlanilha("A planilha está corrompida: falta a parte " + semBarra(nome) + ".");
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(i), 0, &st) != 0) throw ErroPlanilha(kCorrompida);
  const std::string mb = std::to_string(m_limite / (1024 * 1024));
  const std::string bomba = "A planilha foi recusada: a parte " + semBarra(nome) +
                            " se expande para mais de " + mb +
                            " MB, o que indica um arquivo corrompido ou malicioso.";
  // An honest oversized header is refused here, before any byte is inflated.
  if ((st.valid & ZIP_STAT_SIZE) && st.size > m_limite) throw ErroPlanilha(bomba);
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    throw ErroPlanilha(
        "A planilha está protegida por senha. Abra-a no programa de planilhas, remova a senha e salve de "
        "novo.");
  // The declared size bounds the inflation too: a part that inflates past what its header
  // says is corrupt (or hostile), and reading stops there.
  const std::uint64_t teto = (st.valid & ZIP_STAT_SIZE) ? st.size : m_limite;
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> arq(
      zip_fopen_index(m_zip, static_cast<zip_uint64_t>(i), 0), zip_fclose);
  if (!arq) throw ErroPlanilha(kCorrompida);
  std::uint64_t total = 0;
  for (;;) {
    const auto [destino, capacidade] = pedir();
    const zip_int64_t n = zip_fread(arq.get(), destino, capacidade);
    if (n < 0) throw ErroPlanilha(kCorrompida);
    total += static_cast<std::uint64_t>(n);
    // Checked before the bytes are announced: with a declared size of 100 and a first read of 256,
    // this throws and entregue never sees that chunk.
    if (total > teto) throw ErroPlanilha(total > m_limite ? bomba : std::string(kCorrompida));
    // The final call with 0 comes before the break, so the receiver learns that the part ended.
    entregue(static_cast<std::size_t>(n));
    if (n == 0) break;
  }
}

void ArquivoZip::lerEmPartes(std::string_view nome,
                             const std::function<void(const char*, std::size_t)>& receber) const {
  // One buffer serves every piece, so the pointer given to receber holds its data only during that
  // call.
  std::vector<char> buf(256 * 1024);
  lerEmBuffers(
      nome, [&] { return std::pair<char*, std::size_t>(buf.data(), buf.size()); },
      [&](std::size_t n) {
        if (n > 0) receber(buf.data(), n);
      });
}

std::string ArquivoZip::ler(std::string_view nome) const {
  std::string r;
  lerEmPartes(nome, [&](const char* p, std::size_t n) { r.append(p, n); });
  return r;
}

// Path pieces act as a stack: "xl/worksheets/sheet1.xml" with "../drawings/d1.xml" pushes xl and
// worksheets, pops worksheets, then yields "xl/drawings/d1.xml".
std::string resolverAlvo(std::string_view parteOrigem, std::string_view alvo) {
  std::vector<std::string> pecas;
  auto empilhar = [&](std::string_view caminho) {
    std::size_t i = 0;
    while (i <= caminho.size()) {
      auto j = caminho.find('/', i);
      if (j == std::string_view::npos) j = caminho.size();
      const std::string_view p = caminho.substr(i, j - i);
      if (p == "..") {
        // A ".." with nothing left to pop is ignored, so the result cannot climb above the archive
        // root.
        if (!pecas.empty()) pecas.pop_back();
      } else if (!p.empty() && p != ".") {
        pecas.emplace_back(p);
      }
      i = j + 1;
    }
  };
  if (!alvo.empty() && alvo.front() == '/') {
    empilhar(alvo);
  } else {
    const auto barra = parteOrigem.rfind('/');
    // A source part without a slash lies at the root and adds no folder.
    if (barra != std::string_view::npos) empilhar(parteOrigem.substr(0, barra));
    empilhar(alvo);
  }
  std::string r;
  for (const auto& p : pecas) {
    if (!r.empty()) r.push_back('/');
    r += p;
  }
  return r;
}

}  // namespace quarvo::leitura
