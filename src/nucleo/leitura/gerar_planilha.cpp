/*
 * Writes the sheets through libxlsxwriter into a temporary file, then reads that file back and
 * returns its bytes. Each sheet first gets a name unique among those before it, then its column
 * widths, then its cells row by row. Once the workbook is open, an error closes it before
 * throwing, because closing is what frees it. The temporary file is removed by a destructor, on
 * return and on throw alike.
 */
#include "nucleo/leitura/gerar_planilha.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "nucleo/comum/texto.h"
#include "nucleo/leitura/planilha_pasta.h"

namespace quarvo::leitura {

namespace {

// The largest text one cell can hold.
constexpr long long kMaxTextoCelula = 32767;

std::string erroEscrita(lxw_error e) {
  return std::string("Não foi possível gerar a planilha: ") + lxw_strerror(e) + ".";
}

// A name the format accepts: cut to 31 characters, without the characters sheet names cannot
// hold, never empty and never repeated.
std::string nomeDaFolha(const std::string& nome, std::size_t posicao, std::set<std::string>& usados) {
  std::string limpo;
  // Going byte by byte is enough: the forbidden characters are ASCII, so no byte of a multi-byte
  // UTF-8 character can match one.
  for (char c : nome)
    limpo.push_back(std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_');
  std::string r = comum::fatiaUtf16(limpo, 0, 31);
  // A blank name takes its number from the sheet's place: the third sheet becomes "Planilha3".
  if (comum::ehEmBranco(r)) r = "Planilha" + std::to_string(posicao + 1);
  std::string base = r;
  // Compared in lower case because Excel takes names that differ only in case as equal. The suffix
  // goes on `base`, not on the last attempt, so suffixes never pile up. A second "Vendas" becomes
  // "Vendas (2)"; a 31-character name is cut to 27 first, leaving room for the four of " (2)".
  for (int n = 2; usados.count(comum::minusculas(r)); ++n) {
    const std::string sufixo = " (" + std::to_string(n) + ")";
    r = comum::fatiaUtf16(base, 0, 31 - static_cast<long long>(sufixo.size())) + sufixo;
  }
  usados.insert(comum::minusculas(r));
  return r;
}

}  // namespace

std::string gerarPlanilha(const std::vector<FolhaPlanilha>& folhas) {
  // This libxlsxwriter writes to a path only: a private temporary file, removed at the end.
  std::string caminho = (std::filesystem::temp_directory_path() / "quarvo-gerada-XXXXXX").string();
  // mkstemp replaces the X's in place, so `caminho` holds the real name only from here on.
  const int fd = mkstemp(caminho.data());
  if (fd < 0) throw ErroPlanilha("Não foi possível criar um arquivo temporário para gerar a planilha.");
  ::close(fd);
  struct Remover {
    std::string p;
    ~Remover() { std::remove(p.c_str()); }
  } remover{caminho};

  lxw_workbook_options opcoes{};
  opcoes.constant_memory = LXW_TRUE;  // rows go out in order; memory stays flat
  // The option takes a char pointer, so the path needs a named string that outlives the call.
  std::string tmp = std::filesystem::temp_directory_path().string();
  opcoes.tmpdir = tmp.data();
  lxw_workbook* livro = workbook_new_opt(caminho.c_str(), &opcoes);
  if (!livro) throw ErroPlanilha("Não foi possível gerar a planilha.");

  std::set<std::string> usados;
  for (std::size_t f = 0; f < folhas.size(); ++f) {
    const auto& folha = folhas[f];
    const std::string nome = nomeDaFolha(folha.nome, f, usados);
    lxw_worksheet* ws = workbook_add_worksheet(livro, nome.c_str());
    if (!ws) {
      workbook_close(livro);
      throw ErroPlanilha("Não foi possível gerar a planilha: nome de aba inválido \"" + nome + "\".");
    }
    for (std::size_t c = 0; c < folha.larguras.size() && c < kMaxColunasPlanilha; ++c)
      worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), folha.larguras[c],
                           nullptr);
    for (std::size_t l = 0; l < folha.linhas.size(); ++l) {
      // `l` counts from 0, so reaching the limit already means one row too many. Extra rows stop
      // the generation, while extra columns are just left out.
      if (l >= kMaxLinhasPlanilha) {
        workbook_close(livro);
        throw ErroPlanilha("Não foi possível gerar a planilha: mais de 1.048.576 linhas na aba \"" + nome +
                           "\".");
      }
      const auto& linha = folha.linhas[l];
      for (std::size_t c = 0; c < linha.size() && c < kMaxColunasPlanilha; ++c) {
        lxw_error e = LXW_NO_ERROR;
        if (const auto* t = std::get_if<std::string>(&linha[c])) {
          if (t->empty()) continue;
          // UTF-8 text never has more UTF-16 units than bytes, so the cheap byte test spares short
          // texts the count. 40,000 bytes of two-byte characters are 20,000 units and are written
          // whole.
          if (t->size() > kMaxTextoCelula && comum::comprimentoUtf16(*t) > kMaxTextoCelula) {
            e = worksheet_write_string(ws, static_cast<lxw_row_t>(l), static_cast<lxw_col_t>(c),
                                       comum::fatiaUtf16(*t, 0, kMaxTextoCelula).c_str(), nullptr);
          } else {
            e = worksheet_write_string(ws, static_cast<lxw_row_t>(l), static_cast<lxw_col_t>(c), t->c_str(),
                                       nullptr);
          }
        } else {
          e = worksheet_write_number(ws, static_cast<lxw_row_t>(l), static_cast<lxw_col_t>(c),
                                     std::get<double>(linha[c]), nullptr);
        }
        if (e != LXW_NO_ERROR) {
          workbook_close(livro);
          throw ErroPlanilha(erroEscrita(e));
        }
      }
    }
  }
  // A workbook needs at least one sheet; the null name leaves the naming to the library.
  if (folhas.empty()) workbook_add_worksheet(livro, nullptr);
  // The file is complete only after this call, so reading it back has to come later.
  const lxw_error e = workbook_close(livro);
  if (e != LXW_NO_ERROR) throw ErroPlanilha(erroEscrita(e));
  std::ifstream in(caminho, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened leaves the stream failed without eof, which ends here as an
  // error.
  if (!in.good() && !in.eof()) throw ErroPlanilha("Não foi possível gerar a planilha.");
  return bytes;
}

}  // namespace quarvo::leitura
