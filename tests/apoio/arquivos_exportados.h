/*
 * Builds a whole delimited file in memory from a PedidoArquivo and returns it with the answers a
 * detector should find. gerarArquivoExportado picks and shuffles columns, then writes title lines,
 * header, data rows and footer as the trait asks, and converts the encoding last. Every random
 * choice comes from one Sorteio passed along in sequence, so adding or moving a draw changes
 * everything generated after it for the same seed. Cells go through celula for quoting, and
 * amounts through dinheiro, whose decimal mark depends on the delimiter.
 */
#pragma once
// Delimited files shaped like the exports users bring (class lists, payments, enrolments of
// Brazilian schools), generated with their known delimiter and header line. Shared by the
// detection tests and the detection benchmark (bench/deteccao.cpp). Deterministic: the same
// request always gives the same bytes, on any platform (no standard distributions).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvo::teste {

// What makes a file hard to detect, beside its delimiter, width and encoding.
enum class Traco {
  comum,         // a header line, then data
  quebra,        // quoted notes holding line breaks within the first 30 lines
  titulos,       // title lines (some with no delimiter, some blank) above the header
  rodape,        // a short file ending with total and footer lines
  semCabecalho,  // data from the first line on
};

// Label for each trait; note that semCabecalho becomes "sem_cabecalho", with an underscore.
inline const char* nomeDoTraco(Traco t) {
  switch (t) {
    case Traco::comum:
      return "comum";
    case Traco::quebra:
      return "quebra";
    case Traco::titulos:
      return "titulos";
    case Traco::rodape:
      return "rodape";
    case Traco::semCabecalho:
      return "sem_cabecalho";
  }
  return "?";
}

// Three columns is the least that holds every column a trait may force: quebra can need name,
// money and note. With quebra, linhas must be at least 1, because the broken rows are drawn from 1
// to min(linhas, 25).
struct PedidoArquivo {
  char delimitador = ';';
  int colunas = 8;   // 3 to 40
  int linhas = 200;  // data rows
  Traco traco = Traco::comum;
  std::string encoding = "utf-8";  // "utf-8", "utf-8-bom" or "windows-1252"
  bool crlf = true;
  std::uint64_t semente = 1;
};

struct ArquivoExportado {
  std::string bytes;
  std::string delimitador;       // the right answer
  long long linhaCabecalho = 0;  // 1-based line in the file (blank lines counted); 0 = none
};

namespace exportados {

class Sorteio {
 public:
  // The odd multiplier maps different seeds to different starting states, and the + 1 keeps seed 0
  // from starting at state 0.
  explicit Sorteio(std::uint64_t semente) : m_estado(semente * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t proximo() {  // splitmix64
    std::uint64_t z = (m_estado += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // n must be positive, since it is the divisor.
  int ate(int n) { return static_cast<int>(proximo() % static_cast<std::uint64_t>(n)); }  // 0..n-1
  // Both ends are included, so b must not be below a: entre(1, 28) is 1 + ate(28), giving 1 to 28.
  int entre(int a, int b) { return a + ate(b - a + 1); }
  // ate(100) gives 0 to 99, so 0 is never true and 100 always is.
  bool chance(int porCento) { return ate(100) < porCento; }
  template <class T>
  const T& um(const std::vector<T>& v) {
    // The list must not be empty, as its size is the divisor in ate. The result refers into v and
    // lives no longer than it.
    return v[static_cast<std::size_t>(ate(static_cast<int>(v.size())))];
  }

 private:
  std::uint64_t m_estado;
};

// Pads to two digits for days, months and cents: 7 gives "07", 12 stays "12". Expects n from 0 up.
inline std::string dois(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

// 1234567 (cents) -> "12.345,67" (or "12345.67" with a decimal point and no grouping).
inline std::string dinheiro(long long centavos, bool virgula) {
  // The sign comes off first so that the remainder below is not negative and grouping counts
  // digits alone: -5 cents gives "-0,05".
  const bool negativo = centavos < 0;
  if (negativo) centavos = -centavos;
  std::string inteiro = std::to_string(centavos / 100);
  if (virgula) {
    // Going from right to left keeps the positions still to come valid after each insertion:
    // "1234567" gets a dot at 4, then at 1, giving "1.234.567". Stopping at p > 0 avoids a leading
    // dot on "123".
    for (int p = static_cast<int>(inteiro.size()) - 3; p > 0; p -= 3)
      inteiro.insert(static_cast<std::size_t>(p), ".");
  }
  return (negativo ? "-" : "") + inteiro + (virgula ? "," : ".") + dois(static_cast<int>(centavos % 100));
}

// A new kind needs both an entry in colunasConhecidas and a case in valorDe; without them achar
// answers the name column and valorDe gives an empty cell.
enum class Coluna {
  nome,
  cpf,
  email,
  celular,
  nascimento,
  curso,
  valor,
  observacao,
  cidade,
  uf,
  cep,
  matricula,
  turma,
  status,
  dataIso,
  parcelas,
  desconto,
  responsavel,
  endereco,
  codigo,
};

struct DescricaoColuna {
  Coluna tipo;
  const char* titulo;
  bool tipada;  // numbers, dates, documents: what tells a header from data
};

inline const std::vector<DescricaoColuna>& colunasConhecidas() {
  static const std::vector<DescricaoColuna> lista = {
      {Coluna::nome, "Nome", false},
      {Coluna::cpf, "CPF", true},
      {Coluna::email, "E-mail", true},
      {Coluna::celular, "Celular", true},
      {Coluna::nascimento, "Nascimento", true},
      {Coluna::curso, "Curso", false},
      {Coluna::valor, "Valor", true},
      {Coluna::observacao, "Observação", false},
      {Coluna::cidade, "Cidade", false},
      {Coluna::uf, "UF", false},
      {Coluna::cep, "CEP", true},
      {Coluna::matricula, "Matrícula", true},
      {Coluna::turma, "Turma", false},
      {Coluna::status, "Situação", false},
      {Coluna::dataIso, "Data da matrícula", true},
      {Coluna::parcelas, "Parcelas", true},
      {Coluna::desconto, "Desconto (%)", true},
      {Coluna::responsavel, "Responsável", false},
      {Coluna::endereco, "Endereço", false},
      {Coluna::codigo, "Código", true},
  };
  return lista;
}

// Makes one cell of the given kind. The row number enters only the e-mail and the enrolment
// number, which makes those differ from row to row; the other kinds are drawn and may repeat.
inline std::string valorDe(Coluna c, int linha, Sorteio& s, char delimitador) {
  static const std::vector<std::string> nomes = {"Ana",   "Bruno",   "Carla",   "Diego", "Eduarda",
                                                 "Fábio", "Giovana", "Heitor",  "Íris",  "João",
                                                 "Lúcia", "Márcio",  "Natália", "Otávio"};
  static const std::vector<std::string> sobrenomes = {"Silva",     "Souza",  "Oliveira",  "Lima",   "Pereira",
                                                      "Conceição", "Araújo", "Gonçalves", "Ribeiro"};
  static const std::vector<std::string> cursos = {"Direito",          "Medicina",   "Administração",
                                                  "Engenharia Civil", "Psicologia", "Educação Física",
                                                  "Odontologia"};
  static const std::vector<std::string> cidades = {"São Paulo", "Belo Horizonte", "Florianópolis", "Goiânia",
                                                   "Maceió",    "Ribeirão Preto", "Curitiba"};
  static const std::vector<std::string> ufs = {"SP", "MG", "SC", "GO", "AL", "PR", "RJ"};
  // One note holds a comma, which forces quotes in comma-delimited files, and one is empty, which
  // leaves an empty cell.
  static const std::vector<std::string> notas = {
      "sem obs", "pagou à vista", "bolsista", "aguarda contrato", "pagou, mas atrasou", "trocou de turma",
      ""};
  // In a comma-delimited file amounts use a decimal point, so they need no quotes; with any other
  // delimiter the decimal comma appears unquoted and competes with the real one.
  const bool virgulaDecimal = delimitador != ',';
  switch (c) {
    case Coluna::nome:
    case Coluna::responsavel:
      return s.um(nomes) + " " + s.um(sobrenomes) + (s.chance(30) ? " " + s.um(sobrenomes) : "");
    case Coluna::cpf: {
      std::string d;
      for (int i = 0; i < 11; ++i) d += static_cast<char>('0' + s.ate(10));
      // About one in five is left as eleven bare digits; the rest are punctuated, 12345678901
      // becoming 123.456.789-01. The digits are drawn independently, with no check digits
      // computed.
      if (s.chance(20)) return d;
      return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
    }
    case Coluna::email:
      return "aluno" + std::to_string(linha) + "@exemplo.com.br";
    case Coluna::celular:
      return "(" + std::to_string(s.entre(11, 99)) + ") 9" + std::to_string(s.entre(1000, 9999)) + "-" +
             std::to_string(s.entre(1000, 9999));
    case Coluna::nascimento:
      // Days stop at 28 so that each date exists in any month, February included.
      return dois(s.entre(1, 28)) + "/" + dois(s.entre(1, 12)) + "/" + std::to_string(s.entre(1985, 2008));
    case Coluna::curso:
      return s.um(cursos);
    case Coluna::valor:
      // The range is in cents, from 10,00 to 5.000,00.
      return dinheiro(s.entre(1000, 500000), virgulaDecimal);
    case Coluna::observacao:
      return s.um(notas);
    case Coluna::cidade:
      return s.um(cidades);
    case Coluna::uf:
      return s.um(ufs);
    case Coluna::cep:
      return std::to_string(s.entre(10000, 99999)) + "-" + std::to_string(s.entre(100, 999));
    case Coluna::matricula:
      return std::to_string(20260000 + linha);
    case Coluna::turma:
      return "T" + std::to_string(s.entre(2024, 2027)) + "-" + static_cast<char>('A' + s.ate(4));
    case Coluna::status:
      return s.chance(80) ? "Ativo" : "Trancado";
    case Coluna::dataIso:
      return std::to_string(s.entre(2020, 2026)) + "-" + dois(s.entre(1, 12)) + "-" + dois(s.entre(1, 28));
    case Coluna::parcelas:
      return std::to_string(s.entre(1, 24));
    case Coluna::desconto:
      return std::to_string(s.entre(0, 50)) + (virgulaDecimal ? "," : ".") + std::to_string(s.ate(10));
    case Coluna::endereco:
      // The comma before the house number makes celula quote this cell when the delimiter is a
      // comma.
      return "Rua " + s.um(sobrenomes) + ", " + std::to_string(s.entre(1, 2000));
    case Coluna::codigo:
      return std::to_string(s.entre(100, 99999));
  }
  return "";
}

// A cell as a spreadsheet program writes it: quoted when it holds the delimiter, a quote or a
// line break, quotes doubled.
inline std::string celula(const std::string& v, char delimitador) {
  // A value with none of the special characters goes out unquoted. Otherwise a"b becomes "a""b",
  // and a line break stays inside the quotes as part of the cell.
  if (v.find(delimitador) == std::string::npos && v.find('"') == std::string::npos &&
      v.find('\n') == std::string::npos && v.find('\r') == std::string::npos)
    return v;
  std::string r = "\"";
  for (char c : v) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

// UTF-8 text whose characters all lie in Latin-1 to windows-1252 bytes.
inline std::string paraWindows1252(const std::string& utf8) {
  std::string r;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      // Code points from U+00A0 to U+00FF have the same value in windows-1252, so joining the
      // payload bits gives the byte: "ã" is C3 A3, and (3 << 6) | 0x23 is E3. The ++i consumes the
      // second byte.
      r += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      // A longer sequence gives one '?' per byte, since its continuation bytes also land here.
      r += '?';
    }
  }
  return r;
}

}  // namespace exportados

inline ArquivoExportado gerarArquivoExportado(const PedidoArquivo& p) {
  using namespace exportados;
  Sorteio s(p.semente);
  const char d = p.delimitador;
  const std::string fim = p.crlf ? "\r\n" : "\n";
  const auto& conhecidas = colunasConhecidas();

  // Columns: the traits that need them get a money column (decimal commas), a note column or
  // a typed column; the rest are drawn from the known ones, repeats numbered.
  std::vector<DescricaoColuna> colunas;
  const auto achar = [&](Coluna c) {
    for (const auto& k : conhecidas)
      if (k.tipo == c) return k;
    return conhecidas.front();
  };
  colunas.push_back(achar(Coluna::nome));
  // The short circuit means no draw is spent for titulos and rodape, which always get a money
  // column; the other traits get one half of the time.
  if (p.traco == Traco::titulos || p.traco == Traco::rodape || s.chance(50))
    colunas.push_back(achar(Coluna::valor));
  if (p.traco == Traco::quebra) colunas.push_back(achar(Coluna::observacao));
  if (p.traco == Traco::semCabecalho)
    colunas.push_back(achar(s.chance(50) ? Coluna::cpf : Coluna::nascimento));
  while (static_cast<int>(colunas.size()) < p.colunas) colunas.push_back(s.um(conhecidas));
  // The loop above only adds, so this cuts just when fewer columns are asked for than the trait
  // has put in, which cannot happen from 3 up.
  colunas.resize(static_cast<std::size_t>(p.colunas));
  // Shuffle all but the first (names usually lead).
  for (std::size_t i = colunas.size() - 1; i > 1; --i)
    std::swap(colunas[i], colunas[1 + static_cast<std::size_t>(s.ate(static_cast<int>(i)))]);
  std::vector<std::string> titulos;
  for (std::size_t i = 0; i < colunas.size(); ++i) {
    std::string t = colunas[i].titulo;
    // Counts earlier columns of the same kind, after shuffling, so numbers rise from left to
    // right: "Valor", "Valor 2", "Valor 3".
    int repeticao = 1;
    for (std::size_t k = 0; k < i; ++k)
      if (colunas[k].tipo == colunas[i].tipo) ++repeticao;
    if (repeticao > 1) t += " " + std::to_string(repeticao);
    titulos.push_back(t);
  }

  const auto juntar = [&](const std::vector<std::string>& valores) {
    std::string linha;
    for (std::size_t i = 0; i < valores.size(); ++i) {
      // The delimiter goes before every cell but the first, so a row of 8 cells has 7 separators
      // outside quotes.
      if (i) linha += d;
      linha += celula(valores[i], d);
    }
    return linha + fim;
  };

  ArquivoExportado r;
  r.delimitador = std::string(1, d);
  std::string texto;
  long long linhasAntes = 0;
  if (p.traco == Traco::titulos) {
    static const std::vector<std::string> textos = {"Relatório de alunos", "Gerado em 01/02/2026 às 10:32",
                                                    "Quarvo Formatura - Turma 2026", "Lista de pagamentos",
                                                    "Emitido por: secretaria"};
    const int n = s.entre(1, 3);
    // Set once a title has been written without padding cells. Padded titles wait for it, so at
    // least one unpadded title comes first.
    bool semDelimitador = false;
    for (int i = 0; i < n; ++i) {
      const int forma = s.ate(4);
      // The i > 0 test keeps the file from opening with a blank line.
      if (forma == 0 && i > 0) {
        texto += fim;  // a blank line
      } else if (forma == 1 && semDelimitador) {
        // As a spreadsheet writes a title row: the text and empty cells.
        texto += s.um(textos) + std::string(colunas.size() - 1, d) + fim;
      } else {
        texto += s.um(textos) + fim;
        semDelimitador = true;
      }
      ++linhasAntes;
    }
  }
  if (p.traco != Traco::semCabecalho) {
    texto += juntar(titulos);
    r.linhaCabecalho = linhasAntes + 1;
  }

  int linhas = p.linhas;
  // Caps the rows at a drawn 4 to 25, so the footer weighs on a small sample: 200 asked and 12
  // drawn gives 12, while 3 asked stays 3.
  if (p.traco == Traco::rodape) linhas = std::min(linhas, s.entre(4, 25));
  std::vector<int> comQuebra;
  if (p.traco == Traco::quebra) {
    const int n = s.entre(1, 3);
    // Draws may repeat, so between one and three distinct rows get breaks, all among the first 25.
    for (int i = 0; i < n; ++i) comQuebra.push_back(s.entre(1, std::min(linhas, 25)));
  }
  long long total = 0;
  for (int l = 1; l <= linhas; ++l) {
    std::vector<std::string> valores;
    for (const auto& c : colunas) {
      std::string v = valorDe(c.tipo, l, s, d);
      if (c.tipo == Coluna::valor) {
        // dinheiro writes two decimals, so the digits alone are the cents whatever the separators:
        // "1.234,56" gives 123456. Repeated money columns all add to the same total.
        std::string digitos;
        for (char ch : v)
          if (ch >= '0' && ch <= '9') digitos += ch;
        total += std::stoll(digitos);
      }
      // The broken note replaces the value already drawn and uses the file's own line ending;
      // celula then quotes it because of the break.
      if (c.tipo == Coluna::observacao && std::find(comQuebra.begin(), comQuebra.end(), l) != comQuebra.end())
        v = s.chance(50) ? "pagou em" + fim + "duas vezes" : "contato:" + fim + "mãe" + fim + "ligar depois";
      valores.push_back(v);
    }
    texto += juntar(valores);
  }
  if (p.traco == Traco::rodape) {
    const std::string soma = dinheiro(total, d != ',');
    // The footers differ in shape: with 8 columns, the first and third add no delimiter for
    // columns, the second adds one and the last adds seven, putting the sum in the last column
    // wherever the money column is.
    switch (s.ate(4)) {
      case 0:
        texto += "Total: " + soma + fim;
        break;
      case 1:
        texto += "Total" + std::string(1, d) + celula(soma, d) + fim;
        break;
      case 2:
        // Counts the rows really written, after the cap above, not the number requested.
        texto += "Total de registros: " + std::to_string(linhas) + fim;
        break;
      default:
        texto += "Total" + std::string(colunas.size() - 1, d) + celula(soma, d) + fim;
        break;
    }
    if (s.chance(50)) texto += "Emitido em 01/02/2026 por Quarvo" + fim;
  }

  // Converting the finished text leaves the line numbers unchanged. Any other encoding name gives
  // UTF-8 without a mark.
  if (p.encoding == "windows-1252")
    r.bytes = paraWindows1252(texto);
  else if (p.encoding == "utf-8-bom")
    r.bytes = "\xEF\xBB\xBF" + texto;
  else
    r.bytes = texto;
  return r;
}

}  // namespace quarvo::teste
