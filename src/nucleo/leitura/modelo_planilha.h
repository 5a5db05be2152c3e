#pragma once
// The model spreadsheet of a destination: a workbook whose "Dados" sheet has one column per
// field (headed by its label, so automatic mapping recognises it) and an example row, and
// whose "Instruções" sheet explains what each column accepts. Also the field texts it is made
// of. Pure functions of the catalog entries; any thread. Campo pointers returned point into
// the Destino given.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/catalogo/catalogo.h"

namespace quarvo::leitura {

// Label of each field type, in the vocabulary's order.
const std::vector<std::pair<std::string_view, std::string_view>>& rotulosDeTipo();
// The label of one type; empty for a type missing from the table.
std::string_view rotuloDeTipo(std::string_view tipo);

// The field's `padrao` as text, else its first enum value, else the example of its type.
std::string exemploDoCampo(const catalogo::Campo& campo);
// The hint of accepted formats for the field's type (empty for most text types).
std::string formatoAceito(const catalogo::Campo& campo);
// Help, size limit, range, default and aliases, joined by ". ".
std::string observacoesDoCampo(const catalogo::Campo& campo);
// The fields of the model: auxiliary optional ones left out; required first, then the
// others, each group in catalog order.
std::vector<const catalogo::Campo*> colunasDoModelo(const catalogo::Destino& destino);
// The xlsx bytes of the model ("Dados", then "Instruções"). Throws ErroPlanilha when the
// workbook cannot be written.
std::string modeloPlanilha(const catalogo::Destino& destino);
// "modelo-{chave}.xlsx", every run of characters other than ASCII letters, digits, "_" and
// "-" in the key replaced by one "-".
std::string nomeDoModelo(const catalogo::Destino& destino);

}  // namespace quarvo::leitura
