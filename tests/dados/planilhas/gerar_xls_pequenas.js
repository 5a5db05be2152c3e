// Generates the small .xls fixtures: BIFF8 workbooks written by the npm package "xlsx" (as
// the short lists users export with it), whose Workbook stream is under 4,096 bytes and so
// lives in the compound file's mini stream, and their large twins: the same cells with column
// widths on 256 columns, which push the stream past 4,096 bytes into ordinary sectors. Run once
// by hand; the tests only read the committed files.
//   NODE_PATH=/path/to/node_modules node gerar_xls_pequenas.js
const XLSX = require("xlsx");

const data = (a, m, d) => new Date(Date.UTC(a, m - 1, d));

function aba(linhas, formatos) {
  const ws = XLSX.utils.aoa_to_sheet(linhas);
  for (const [end, z] of Object.entries(formatos)) ws[end].z = z;
  return ws;
}

const abas = {
  Alunos: aba(
    [
      ["Nome", "CPF", "Nascimento", "Mensalidade", "Parcelas"],
      ["Ana Lima", "123.456.789-09", data(2000, 2, 1), 1234.5, 10],
      ["Bia Souza", "987.654.321-00", data(1999, 12, 31), 899.9, 12],
      ["Caio Reis", "111.444.777-35", data(2001, 7, 15), 0.25, 1],
      ["Dani Alves", "529.982.247-25", data(1998, 3, 9), -15, 6],
      ["Eva Rocha", "390.533.447-05", data(2002, 10, 20), 1000000, 24],
    ],
    { C2: "dd/mm/yyyy", C3: "dd/mm/yyyy", C4: "dd/mm/yyyy", C5: "dd/mm/yyyy", C6: "dd/mm/yyyy", D2: "#,##0.00" }
  ),
  Turmas: aba(
    [
      ["Código", "Curso", "Início", "Valor do contrato"],
      [101, "Direito", data(2026, 2, 2), 15000],
      [102, "Medicina", data(2026, 8, 3), 48000.75],
    ],
    { C2: "yyyy-mm-dd", C3: "yyyy-mm-dd" }
  ),
  Pagamentos: aba(
    [
      ["Aluno", "Data", "Valor", "Pago"],
      ["Ana Lima", data(2026, 1, 10), 123.45, true],
      ["Bia Souza", data(2026, 1, 11), 89.99, false],
      ["Caio Reis", data(2026, 2, 10), 250, true],
    ],
    { B2: "dd/mm/yyyy", B3: "dd/mm/yyyy", B4: "dd/mm/yyyy" }
  ),
};

function gravar(nome, nomesDasAbas, larga) {
  const wb = XLSX.utils.book_new();
  for (const n of nomesDasAbas) {
    const ws = { ...abas[n] };
    if (larga) ws["!cols"] = Array.from({ length: 256 }, () => ({ wch: 12 }));
    XLSX.utils.book_append_sheet(wb, ws, n);
  }
  XLSX.writeFile(wb, nome, { bookType: "biff8" });
}

gravar("pequena_uma_aba.xls", ["Alunos"], false);
gravar("grande_uma_aba.xls", ["Alunos"], true);
gravar("pequena_tres_abas.xls", ["Alunos", "Turmas", "Pagamentos"], false);
gravar("grande_tres_abas.xls", ["Alunos", "Turmas", "Pagamentos"], true);
