#pragma once
// Displayed text of a numeric cell under its number format, as a spreadsheet shows it:
// General in its shortest form (15 significant digits, as spreadsheets keep), fixed
// decimals, thousands grouping, percentages, scientific notation, literals and currency
// symbols, text "@", and date/time formats. A format that shows a calendar date gives the
// date as yyyy-mm-dd (plus " hh:mm:ss" when the time is not midnight); a time-only format is
// rendered by its pattern ("h:mm" -> "14:30"). Format codes use the file's invariant syntax
// ("." decimal, "," grouping). Pure; a FormatoNumero may be shared read-only across threads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::leitura {

// A calendar date with time of day, as a date cell holds it (no time zone).
struct DataCelula {
  int ano = 1900, mes = 1, dia = 1;
  int hora = 0, minuto = 0, segundo = 0;
};

// yyyy-mm-dd, or yyyy-mm-dd hh:mm:ss when any of the time parts is not zero.
std::string textoDeData(const DataCelula& d);

// Serial day number (1900 system with its phantom 29 Feb 1900, or the 1904 system) to a
// date, rounded to the second. nullopt for negative or out-of-calendar serials.
std::optional<DataCelula> dataDoSerial(double serial, bool data1904);

// Reads "2026-12-31", "2026-12-31T14:30:00", "2026-12-31 14:30:00(.fff)(Z)" into a date.
std::optional<DataCelula> lerDataIso(std::string_view texto);

// Format code of a built-in number format id (0..49 and the locale date ids); "General" for
// ids it does not know.
std::string_view codigoFormatoEmbutido(unsigned id);

// General: integers exactly, other values rounded to 15 significant digits, then the
// shortest text ("0.1", "1e+21", "1.5e-7").
std::string textoGeral(double v);

class FormatoNumero {
 public:
  enum class Tipo {
    Literal,
    Digito,
    Ponto,
    Virgula,
    Porcento,
    Expoente,
    Barra,
    Arroba,
    Geral,
    Ano,
    Mes,
    Dia,
    Hora,
    Minuto,
    Segundo,
    HorasDecorridas,
    MinutosDecorridos,
    SegundosDecorridos,
    AmPm,
    FracaoSegundo
  };
  struct Token {
    Tipo tipo = Tipo::Literal;
    std::string texto;  // Literal: the text; Digito: "0", "#" or "?"; AmPm: "AM/PM" or "A/P"
    int n = 0;          // letters of a date/time token; digits of FracaoSegundo; Expoente: 1 = "E+"
  };
  struct Secao {
    std::vector<Token> tokens;
    char condicao = 0;  // 0 none, or one of < > = l (<=) g (>=) n (<>)
    double limite = 0;
    bool data = false, hora = false;
  };

  FormatoNumero();  // General
  explicit FormatoNumero(std::string_view codigo);

  // Shows a calendar date (its cells are dates).
  bool ehData() const { return m_data; }
  bool ehGeral() const { return m_geral; }
  std::string formatar(double v, bool data1904) const;

 private:
  std::vector<Secao> m_secoes;
  bool m_data = false;
  bool m_geral = true;
};

// Displayed text of a cell error code of the binary formats (xls and xlsb share the codes).
std::string textoDeErroCelula(std::uint8_t codigo);

// RK number of the binary formats: 30 bits of an integer or of a double's high word,
// optionally divided by 100.
double numeroRk(std::uint32_t rk);

}  // namespace quarvo::leitura
