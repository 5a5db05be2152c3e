#pragma once
// Column-name normalisation and string similarity, shared by automatic column mapping and the
// automatic linking of values to existing records. Pure; any thread.
#include <string>
#include <string_view>

namespace quarvo::mapeamento {

// Accents removed, lower case, every run of characters other than a-z and 0-9 made one
// blank, trimmed: "DATA-NASCIMENTO" -> "data nascimento", "E-mail" -> "e mail".
std::string normalizarColuna(std::string_view texto);

// Jaro–Winkler over UTF-16 code units, prefix scale 0.1, prefix of at most 4, the prefix
// bonus added whatever the Jaro value. Equal texts 1; one of them empty 0.
double similaridade(std::string_view a, std::string_view b);

}  // namespace quarvo::mapeamento
