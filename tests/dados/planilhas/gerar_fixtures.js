// Generates the workbook fixtures of the spreadsheet reader tests. Run once by hand (node with
// the npm package "xlsx" and LibreOffice's soffice on the PATH); the tests only read the
// committed files. casos.xlsx is written here; casos.xlsb comes from it through the same
// package; casos.ods and casos.xls come from LibreOffice's conversion of casos.xlsx.
//   NODE_PATH=/path/to/node_modules node gerar_fixtures.js && \
//   soffice --headless --convert-to ods casos.xlsx && soffice --headless --convert-to xls casos.xlsx
const XLSX = require("xlsx");

function aba(celulas, ref, mesclas) {
  const ws = {};
  for (const [end, c] of Object.entries(celulas)) ws[end] = c;
  ws["!ref"] = ref;
  if (mesclas) ws["!merges"] = mesclas.map((m) => XLSX.utils.decode_range(m));
  return ws;
}
const s = (v) => ({ t: "s", v });
const n = (v, z) => (z ? { t: "n", v, z } : { t: "n", v });

const wb = XLSX.utils.book_new();
// Header "Contato" merged over A1:C1; "Turma A" merged over A2:A3.
XLSX.utils.book_append_sheet(
  wb,
  aba(
    {
      A1: s("Contato"), D1: s("Nome"),
      A2: s("Turma A"), B2: s("ana@exemplo.com.br"), C2: s("11 98888-7777"), D2: s("Ana"),
      B3: s("bia@exemplo.com.br"), C3: s("11 97777-6666"), D3: s("Bia"),
    },
    "A1:D3",
    ["A1:C1", "A2:A3"]
  ),
  "Mesclas"
);
// Used range C2:E5: starts at column C, row 3 is short, row 5 is blank.
XLSX.utils.book_append_sheet(
  wb,
  aba(
    {
      C2: s("codigo"), D2: s("nome"), E2: s("cidade"),
      C3: s("1"), D3: s("Ana"),
      C4: s("2"), D4: s("Bia"), E4: s("Recife"),
    },
    "C2:E5"
  ),
  "Deslocada"
);
// Number formats: dates with and without time, time, percentage, currency, grouping.
XLSX.utils.book_append_sheet(
  wb,
  aba(
    {
      A1: s("data"), B1: s("datahora"), C1: s("hora"), D1: s("percentual"), E1: s("moeda"),
      F1: s("decimal"), G1: s("inteiro"), H1: s("geral"), I1: s("ativo"), J1: s("texto"),
      A2: n(46387, "dd/mm/yyyy"), B2: n(46387.6041666667, "dd/mm/yyyy hh:mm"), C2: n(0.6041666667, "hh:mm"),
      D2: n(0.125, "0.00%"), E2: n(1234.5, '"R$" #,##0.00'), F2: n(1234567.891, "#,##0.00"),
      G2: n(42, "0"), H2: n(0.1 + 0.2), I2: { t: "b", v: true }, J2: s("  com espaços  "),
    },
    "A1:J2"
  ),
  "Formatos"
);
XLSX.writeFile(wb, "casos.xlsx", { bookSST: true });
XLSX.writeFile(XLSX.readFile("casos.xlsx", { cellNF: true, cellStyles: true }), "casos.xlsb", { bookType: "xlsb", bookSST: true });

// The 1904 date system: serial 0 is 1904-01-01.
const wb1904 = XLSX.utils.book_new();
wb1904.Workbook = { WBProps: { date1904: true } };
XLSX.utils.book_append_sheet(
  wb1904,
  aba({ A1: s("data"), A2: n(0, "yyyy-mm-dd"), A3: n(366.5, "yyyy-mm-dd hh:mm") }, "A1:A3"),
  "Datas"
);
XLSX.writeFile(wb1904, "datas1904.xlsx");
XLSX.writeFile(wb1904, "datas1904.xlsb", { bookType: "xlsb" });
