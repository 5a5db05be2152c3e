/*
 * Serves fixed option tables and derives a formato or a bare file name from a string. Each table
 * is a function-local static, built on the first call and returned by reference, so callers share
 * one copy.
 */
#include "nucleo/leitura/formatos.h"

#include "nucleo/comum/texto.h"

namespace quarvo::leitura {

const std::vector<OpcaoTexto>& formatos() {
  static const std::vector<OpcaoTexto> lista = {
      {"csv", "CSV"},
      {"txt_delimitado", "TXT delimitado"},
      {"txt_posicional", "TXT posicional (largura fixa)"},
      {"planilha", "Planilha (XLSX/XLS/ODS)"},
      {"json", "JSON"},
      {"jsonl", "JSONL"},
  };
  return lista;
}

const std::vector<OpcaoTexto>& encodingsOferecidos() {
  static const std::vector<OpcaoTexto> lista = {
      {"", "Detectar automaticamente"},
      {"utf-8", "UTF-8"},
      {"windows-1252", "Windows-1252 (ANSI)"},
      {"iso-8859-1", "ISO-8859-1 (Latin-1)"},
      {"utf-16le", "UTF-16 LE"},
      {"utf-16be", "UTF-16 BE"},
      {"macintosh", "Mac OS Roman"},
  };
  return lista;
}

const std::vector<std::string>& extensoesAceitas() {
  static const std::vector<std::string> lista = {"csv", "txt",  "tsv",  "dat", "ret",  "rem",   "xlsx",
                                                 "xls", "xlsm", "xlsb", "ods", "json", "jsonl", "ndjson"};
  return lista;
}

std::string formatoPorExtensao(std::string_view nome) {
  const auto ponto = nome.rfind('.');
  // The text after the last dot decides, so "a.csv.txt" gives "txt_delimitado". A name without a
  // dot is compared whole: plain "csv" gives "csv".
  const std::string ext = comum::minusculas(ponto == std::string_view::npos ? nome : nome.substr(ponto + 1));
  if (ext == "xlsx" || ext == "xls" || ext == "xlsm" || ext == "xlsb" || ext == "ods") return "planilha";
  if (ext == "csv") return "csv";
  if (ext == "jsonl" || ext == "ndjson") return "jsonl";
  if (ext == "json") return "json";
  return "txt_delimitado";
}

std::string nomeDoCaminho(std::string_view caminho) {
  const auto barra = caminho.find_last_of("/\\");
  // Without a separator the whole text is already the name. A path that ends in a separator gives
  // an empty name.
  return std::string(barra == std::string_view::npos ? caminho : caminho.substr(barra + 1));
}

}  // namespace quarvo::leitura
