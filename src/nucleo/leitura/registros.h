#pragma once
// Delimited records: joining physical lines into records (a quoted value may hold line
// breaks) and splitting a record into trimmed cells. One quote rule serves both: a quote
// flips the quoted state wherever it stands; inside quotes, with aspasDobradas, two quotes in
// a row are one literal quote. Pure functions, any thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/leitura/origem.h"

namespace quarvo::leitura {

// Cells of one record, each trimmed of surrounding white space. The delimiter and the quote
// are one character each (only the first character counts; an empty quote quotes nothing).
// k delimiters outside quotes give k + 1 cells; the empty record gives one empty cell.
std::vector<std::string> dividirCampos(std::string_view registro, std::string_view delimitador = ";",
                                       std::string_view aspas = "\"", bool aspasDobradas = true);

// Joins lines into records: a record that ends inside quotes takes the next line after a line
// feed. An unterminated quote takes the rest of the lines into one record.
std::vector<std::string> juntarRegistros(const std::vector<std::string>& linhas,
                                         std::string_view aspas = "\"", bool aspasDobradas = true);

// Joining and splitting in one pass, line by line, for readers that stream: the cells of a
// record are written straight into the caller's row, reusing its storage. Feeding lines one at
// a time gives exactly the cells of dividirCampos over the records of juntarRegistros.
// One instance per reader; not thread-safe.
class MontadorRegistros {
 public:
  MontadorRegistros(std::string_view delimitador, std::string_view aspas, bool aspasDobradas);

  // Feeds the next line. Answers true when it completed a record, whose cells are then in
  // `linha` (resized to their count); false when the record stays open inside quotes, and
  // the next line must be fed with the same `linha`. `folga`: 64 readable bytes follow
  // `texto` (host::LeitorLinhas::kFolgaVista), so its last bytes need no copy to be scanned.
  bool alimentar(std::string_view texto, Linha& linha, bool folga = false);
  // A record is open (the last line ended inside quotes).
  bool aberto() const { return m_aberto; }
  // Closes an open record as it is (no more lines): its cells go to `linha`.
  void encerrar(Linha& linha);
  // Forgets an open record.
  void reiniciar() { m_aberto = false; }

  // Whether instances made from now on may use the CPU's wide vector instructions when it has
  // them (on by default; tests turn it off to check the portable path too). Process-wide.
  static void usarInstrucoesLargas(bool sim);

 private:
  void fecharCelula(Linha& linha);
  void percorrerGeral(std::string_view texto, Linha& linha);
  void percorrerRapido(std::string_view texto, Linha& linha);
  bool linhaInteira(std::string_view texto, Linha& linha, bool folga);
  bool linhaInteiraAvx512(std::string_view texto, Linha& linha, bool folga);
  template <class Cpu>
  bool linhaInteiraCom(std::string_view texto, Linha& linha, bool folga);
  void celulaDe(const char* a, const char* b, std::size_t aspas, char q, std::string& celula) const;
  void celulaComAspas(const char* a, const char* b, std::string& celula) const;

  std::string m_delimitador;
  std::string m_aspas;
  bool m_dobradas;
  bool m_rapido;          // delimiter and quote of one byte each (or no quote)
  bool m_avx512 = false;  // the CPU has what the wide structural pass uses
  bool m_aberto = false;
  bool m_entreAspas = false;
  std::size_t m_celula = 0;  // index of the cell being written
};

// True when every cell is the empty text.
bool linhaVazia(const Linha& linha);

}  // namespace quarvo::leitura
