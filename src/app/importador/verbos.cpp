#include "verbos.h"

namespace quarvo::cli {

int verboComando(const std::vector<std::string>& argumentos);
int verboCatalogo(const std::vector<std::string>& argumentos);
int verboLer(const std::vector<std::string>& argumentos);
int verboModelo(const std::vector<std::string>& argumentos);
int verboSimular(const std::vector<std::string>& argumentos);
int verboImportar(const std::vector<std::string>& argumentos);
int verboContinuar(const std::vector<std::string>& argumentos);
int verboDesfazer(const std::vector<std::string>& argumentos);
int verboRelatorio(const std::vector<std::string>& argumentos);
int verboJobs(const std::vector<std::string>& argumentos);
int verboReabrir(const std::vector<std::string>& argumentos);
int verboLog(const std::vector<std::string>& argumentos);
int verboEntrar(const std::vector<std::string>& argumentos);
int verboSair(const std::vector<std::string>& argumentos);
int verboConciliacao(const std::vector<std::string>& argumentos);

std::span<const Verbo> verbos() {
  static const Verbo lista[] = {
      {"comando", "executa um comando do host: comando NOME 'JSON'", verboComando},
      {"catalogo", "imprime o catálogo embutido em JSON: catalogo [--buscar TEXTO]", verboCatalogo},
      {"ler", "lê uma origem e imprime config, info, cabeçalhos e linhas: ler --arquivo CAMINHO [...]",
       verboLer},
      {"modelo", "grava a planilha modelo de um destino: modelo --destino CHAVE [--saida ARQUIVO.xlsx]",
       verboModelo},
      {"simular",
       "simula uma importação sem gravar nada (JSON): simular --destino CHAVE --arquivo CAMINHO [...]",
       verboSimular},
      {"importar",
       "prepara e envia uma importação à plataforma: importar --destino CHAVE --arquivo CAMINHO [...]",
       verboImportar},
      {"continuar", "envia as linhas pendentes de uma importação: continuar JOB", verboContinuar},
      {"conciliacao",
       "conciliação de cargas dependentes: conciliacao criar|adicionar|vincular|conferir|importar ...",
       verboConciliacao},
      {"desfazer", "exclui da plataforma os registros criados por uma importação: desfazer JOB",
       verboDesfazer},
      {"relatorio", "grava o relatório de erros e duplicados de uma importação: relatorio JOB ARQUIVO.xlsx",
       verboRelatorio},
      {"reabrir", "devolve à fila as linhas com erro de uma importação (sem enviar): reabrir JOB", verboReabrir},
      {"log", "imprime o log técnico de uma importação em JSON: log JOB [--limite N]", verboLog},
      {"jobs",
       "imprime o histórico de importações deste computador em JSON: jobs [--limite N]; jobs remover JOB",
       verboJobs},
      {"entrar", "entra na plataforma e guarda a sessão (senha pedida no terminal): entrar --email E",
       verboEntrar},
      {"sair", "encerra a sessão salva: sair", verboSair},
  };
  return lista;
}

}  // namespace quarvo::cli
