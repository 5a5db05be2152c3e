#pragma once
// The zip container of xlsx, xlsm, xlsb and ods files, read from memory with libzip. Every
// part is inflated under a bound (its declared size and LimitesPlanilha::bytesPorParte), so a
// zip bomb fails with a message instead of eating memory. One thread per object.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "nucleo/leitura/planilha_pasta.h"

struct zip;

namespace quarvo::leitura {

class ArquivoZip {
 public:
  // `bytes` must outlive the object. Throws ErroPlanilha when it is not a readable zip.
  ArquivoZip(std::string_view bytes, std::uint64_t limiteParte);
  ~ArquivoZip();
  ArquivoZip(const ArquivoZip&) = delete;
  ArquivoZip& operator=(const ArquivoZip&) = delete;

  // Part names as stored ("xl/workbook.xml"); lookups ignore case and a leading "/".
  bool existe(std::string_view nome) const;
  // The whole part; throws ErroPlanilha when absent, corrupt or over the bound.
  std::string ler(std::string_view nome) const;
  // The part in pieces of up to 256 KiB, in order; same failures as ler.
  void lerEmPartes(std::string_view nome, const std::function<void(const char*, std::size_t)>& receber) const;
  // The part inflated straight into buffers the caller hands over: pedir() gives a buffer and
  // its size, entregue(n) says n bytes landed there (0 at the end). Same failures as ler.
  void lerEmBuffers(std::string_view nome, const std::function<std::pair<char*, std::size_t>()>& pedir,
                    const std::function<void(std::size_t)>& entregue) const;

 private:
  std::int64_t localizar(std::string_view nome) const;
  std::string_view m_bytes;
  std::uint64_t m_limite;
  zip* m_zip = nullptr;
};

// Resolves a relationship target against the folder of its source part:
// ("xl/workbook.xml", "worksheets/sheet1.xml") -> "xl/worksheets/sheet1.xml";
// absolute targets ("/xl/x.xml") drop the slash; ".." steps up.
std::string resolverAlvo(std::string_view parteOrigem, std::string_view alvo);

}  // namespace quarvo::leitura
