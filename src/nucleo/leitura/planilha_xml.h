#pragma once
// Streaming XML (expat) for the parts of a workbook. Element and attribute names are compared
// by their local part (after the prefix), so "x:c" and "c" are the same element. One thread
// per parse.
#include <string>
#include <string_view>

#include "nucleo/leitura/planilha_zip.h"

namespace quarvo::leitura {

class ManipuladorXml {
 public:
  virtual ~ManipuladorXml() = default;
  // atributos: expat's null-terminated array of name/value pairs.
  virtual void abrir(std::string_view nome, const char** atributos) = 0;
  virtual void fechar(std::string_view nome) = 0;
  virtual void texto(const char* s, int n) = 0;
};

std::string_view nomeLocal(const char* nome);
// Value of the attribute whose local name is `local`; nullptr when absent.
const char* atributo(const char** atributos, std::string_view local);
// Same, only among attributes that carry a prefix ("r:id").
const char* atributoComPrefixo(const char** atributos, std::string_view local);

// Parses a part of the zip as it inflates. Throws ErroPlanilha on malformed XML.
void analisarXml(const ArquivoZip& zip, std::string_view parte, ManipuladorXml& m);
void analisarXml(std::string_view xml, std::string_view parte, ManipuladorXml& m);

}  // namespace quarvo::leitura
