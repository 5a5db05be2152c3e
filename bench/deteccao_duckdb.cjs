// DuckDB's sniff_csv over the corpus bench_deteccao wrote: how often its delimiter is the
// right one, per trait, for bench/deteccao.sh to print beside the project's figures.
//   NODE_PATH=.../node_modules node bench/deteccao_duckdb.cjs DIR
// Twice: with DuckDB's defaults, and with null_padding = true (rows with fewer cells, such as
// totals, allowed). A file DuckDB cannot sniff as it comes (windows-1252 bytes) is tried
// again with encoding 'latin-1'; a file it still refuses counts as a miss.
const fs = require("fs");
const path = require("path");
const { DuckDBInstance } = require("@duckdb/node-api");

async function main() {
  const pasta = process.argv[2];
  const linhas = fs.readFileSync(path.join(pasta, "manifesto.tsv"), "utf8").split("\n").filter(Boolean);
  const instancia = await DuckDBInstance.create(":memory:");
  const conexao = await instancia.connect();
  for (const [rotulo, extra] of [["padrão", ""], ["null_padding", ", null_padding = true"]])
    await medir(conexao, pasta, linhas, rotulo, extra);
}

async function medir(conexao, pasta, linhas, rotulo, extra) {
  const porTraco = new Map();
  const total = { arquivos: 0, certos: 0, recusados: 0 };
  for (const linha of linhas) {
    const [nome, delimitador, , traco] = linha.split("\t");
    const certo = delimitador === "\\t" ? "\t" : delimitador;
    const caminho = path.join(pasta, nome).replaceAll("'", "''");
    let achado = null;
    for (const opcoes of [extra, extra + ", encoding = 'latin-1'"]) {
      try {
        const r = await conexao.runAndReadAll(`SELECT Delimiter FROM sniff_csv('${caminho}'${opcoes})`);
        achado = r.getRows()[0][0];
        break;
      } catch (e) {
        // next option
      }
    }
    if (!porTraco.has(traco)) porTraco.set(traco, { arquivos: 0, certos: 0, recusados: 0 });
    for (const p of [porTraco.get(traco), total]) {
      p.arquivos++;
      if (achado === null) p.recusados++;
      else if (achado === certo) p.certos++;
    }
    if (achado !== certo)
      process.stderr.write(`duckdb (${rotulo}) errou ${nome} (${traco}): ${JSON.stringify(achado)} (certo ${JSON.stringify(certo)})\n`);
  }
  const pct = (p) => ((100 * p.certos) / (p.arquivos || 1)).toFixed(1).padStart(6);
  console.log(`DuckDB sniff_csv, ${rotulo} (@duckdb/node-api ${require("@duckdb/node-api/package.json").version})`);
  console.log("traço           arqs   delim.   recusados");
  for (const [traco, p] of [...porTraco.entries()].sort())
    console.log(`${traco.padEnd(14)} ${String(p.arquivos).padStart(5)}   ${pct(p)} %   ${p.recusados}`);
  console.log(`${"total".padEnd(14)} ${String(total.arquivos).padStart(5)}   ${pct(total)} %   ${total.recusados}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
