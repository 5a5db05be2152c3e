#pragma once
// What the command line's import verbs (simular, importar) share: the reading options of
// `ler`, the import options (--destino, --arquivo, --config, --turma), and the wizard state
// built from them through the core's import flow; the core makes the run from that state.
//
// Threads: everything here runs on the verb's thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/api/cliente_api.h"
#include "nucleo/catalogo/catalogo.h"
#include "nucleo/leitura/origem.h"
#include "nucleo/shell/fluxo_importacao.h"
#include "nucleo/shell/importacao_provider.h"
#include "nucleo/validacao/montagem.h"

namespace quarvo::cli {

// A command-line mistake: the verb prints it with its usage line and exits with 2.
struct ErroUso : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The reading options as given (only those given; they are laid over what detection finds).
struct OpcoesLeitura {
  std::string arquivo;
  leitura::ConfigOrigem opcoes;
  std::optional<std::string> layout;  // path of a layout JSON file
};

// "--nome=valor" or "--nome valor" at args[i]: the option's name, and its value when the
// option takes one (i then moves past it). Throws ErroUso when the value is missing.
struct ArgumentoLido {
  std::string nome;
  std::string valor;
};
ArgumentoLido lerArgumento(const std::vector<std::string>& args, std::size_t& i, bool temValor);
// The option name of an argument: "--nome" of "--nome=valor", the argument itself otherwise.
std::string nomeDaOpcao(const std::string& arg);

// The whole text as an integer of at least `minimo`; otherwise ErroUso naming the option.
std::int64_t inteiroOpcao(const std::string& opcao, const std::string& valor, std::int64_t minimo);

// When args[i] is a reading option (--arquivo, --formato, --encoding, --delimitador,
// --linha-cabecalho, --pular-apos, --pular-fim, --caminho-array, --aba, --intervalo,
// --layout), applies it, moves i past its value and answers true. Throws ErroUso for a bad
// value.
bool lerOpcaoLeitura(const std::vector<std::string>& args, std::size_t& i, OpcoesLeitura& destino);
// The reading options for a usage line.
inline constexpr const char* kUsoOpcoesLeitura =
    "[--formato F] [--encoding E] [--delimitador D] [--linha-cabecalho N] [--pular-apos N] [--pular-fim N] "
    "[--caminho-array P] [--aba A] [--intervalo I] [--layout LAYOUT.json]";

// The core's settings of a file read without the source step, from the options given with the
// layout file read into them, over a template's reading options (`base`, may be null). Throws
// the readers' ErroLeitura.
leitura::ConfigOrigem configEfetiva(const OpcoesLeitura& opcoes, const leitura::ConfigOrigem* base = nullptr);

struct PedidoImportacao {
  std::optional<std::string> destino;  // required unless the config names it
  OpcoesLeitura leitura;
  std::optional<std::string> config;  // path of a ConfigImportacao (a template's config_json)
  std::optional<std::string> modelo;  // --template: a saved template's id or name
  std::optional<std::int64_t> turma;
  // When set, a destination the platform marks unavailable is refused before the file is read.
  const api::ClienteApi* plataforma = nullptr;
};

// Reads the import options and the reading options; `extra` may take a verb's own options
// (answering true when it took args[i], moving i past its value). Anything else, or a missing
// --arquivo, is ErroUso.
using OpcaoExtra = std::function<bool(const std::vector<std::string>& args, std::size_t& i)>;
PedidoImportacao lerPedidoImportacao(const std::vector<std::string>& args, const OpcaoExtra& extra = {});
// The import options for a usage line.
inline constexpr const char* kUsoImportacao =
    "--destino CHAVE --arquivo CAMINHO [--config CONFIG.json | --template NOME|ID] [--turma ID]";

struct EntradaImportacao {
  // Destination, class, source settings and open source, sample, mappings, filters and rules.
  std::unique_ptr<shell::ImportacaoProvider> estado;

  const catalogo::Destino& destino() const { return *estado->destino(); }
  leitura::Origem& origem() const { return *estado->origem(); }
};

// Drives a wizard state through the core's import flow as the window does: the --config applied
// like a template (its reading options too, which the window leaves to the file step), the class,
// the file chosen and opened with the given reading options, the mapping made on entering the
// mapping step (the template's mappings matched by column name, or else the automatic mapping
// with the learned aliases of the local store). Throws ErroUso
// for a request that cannot run (unknown destination, missing class, unreadable config),
// leitura::ErroLeitura for the source, execucao::ErroRegras for the config's rules and
// banco::ErroBanco for the store.
EntradaImportacao prepararEntrada(const PedidoImportacao& pedido);

}  // namespace quarvo::cli
