#include "host/ponte_comandos.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "apoio_arquivos.h"

namespace quarvo::host {
namespace {

using Json = nlohmann::ordered_json;

TEST(PonteComandos, OnzeComandosNaOrdemDaTabela) {
  EXPECT_EQ(nomesComandos(),
            (std::vector<std::string>{"arquivo_info", "arquivo_ler_linhas", "arquivo_ler_texto",
                                      "arquivo_ler_bytes", "arquivo_salvar_bytes", "arquivo_amostra_bruta",
                                      "arquivo_ler_offset", "arquivo_ler_fatia", "listar_arquivos_pasta",
                                      "diagnostico_coletar", "diagnostico_latencia"}));
  const RespostaComando r = executarComando("arquivo_apagar", Json::object());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erro, "Comando desconhecido: arquivo_apagar");
}

TEST(PonteComandos, ArgumentosInvalidosFalhamAntesDoCorpo) {
  teste::PastaTemporaria t;
  const std::string p = t.escrever("a.csv", "a\nb\n");
  const std::string novo = (t.caminho() / "novo.bin").string();
  struct Caso {
    const char* comando;
    Json args;
    std::string erro;
  } casos[] = {
      {"arquivo_ler_linhas",
       {{"caminho", p}, {"inicio", 0}, {"opcoes", Json::object()}},
       "Argumento inválido para o comando arquivo_ler_linhas: chave 'quantidade' ausente"},
      {"arquivo_ler_linhas",
       {{"caminho", p}, {"inicio", -1}, {"quantidade", 1}, {"opcoes", Json::object()}},
       "Argumento inválido para o comando arquivo_ler_linhas: chave 'inicio' deve ser um número inteiro não "
       "negativo"},
      {"arquivo_ler_linhas",
       {{"caminho", p}, {"inicio", 0}, {"quantidade", 1.5}, {"opcoes", Json::object()}},
       "Argumento inválido para o comando arquivo_ler_linhas: chave 'quantidade' deve ser um número inteiro "
       "não negativo"},
      {"arquivo_ler_linhas",
       {{"caminho", p}, {"inicio", "0"}, {"quantidade", 1}, {"opcoes", Json::object()}},
       "Argumento inválido para o comando arquivo_ler_linhas: chave 'inicio' deve ser um número inteiro não "
       "negativo"},
      {"arquivo_info",
       {{"caminho", p}},
       "Argumento inválido para o comando arquivo_info: chave 'opcoes' ausente"},
      {"arquivo_info",
       {{"opcoes", Json::object()}},
       "Argumento inválido para o comando arquivo_info: chave 'caminho' ausente"},
      {"arquivo_info",
       {{"caminho", 7}, {"opcoes", Json::object()}},
       "Argumento inválido para o comando arquivo_info: chave 'caminho' deve ser um texto"},
      {"arquivo_info",
       {{"caminho", p}, {"opcoes", "utf-8"}},
       "Argumento inválido para o comando arquivo_info: chave 'opcoes' deve ser um objeto"},
      {"arquivo_info",
       {{"caminho", p}, {"opcoes", {{"encoding", 1252}}}},
       "Argumento inválido para o comando arquivo_info: chave 'opcoes.encoding' deve ser um texto ou null"},
      {"arquivo_ler_texto",
       {{"caminho", p}, {"limiteBytes", "64"}, {"opcoes", Json::object()}},
       "Argumento inválido para o comando arquivo_ler_texto: chave 'limiteBytes' deve ser um número inteiro "
       "não negativo"},
      {"arquivo_salvar_bytes",
       {{"caminho", novo}, {"conteudo", {1, 256}}},
       "Argumento inválido para o comando arquivo_salvar_bytes: chave 'conteudo' deve ser uma lista de "
       "números de 0 a 255"},
      {"arquivo_salvar_bytes",
       {{"caminho", novo}, {"conteudo", {1, -1}}},
       "Argumento inválido para o comando arquivo_salvar_bytes: chave 'conteudo' deve ser uma lista de "
       "números de 0 a 255"},
      {"arquivo_salvar_bytes",
       {{"caminho", novo}, {"conteudo", "abc"}},
       "Argumento inválido para o comando arquivo_salvar_bytes: chave 'conteudo' deve ser uma lista de "
       "números de 0 a 255"},
      {"arquivo_salvar_bytes",
       {{"caminho", novo}},
       "Argumento inválido para o comando arquivo_salvar_bytes: chave 'conteudo' ausente"},
      {"listar_arquivos_pasta",
       {{"pasta", t.caminho().string()}, {"extensoes", {"pdf", 1}}},
       "Argumento inválido para o comando listar_arquivos_pasta: chave 'extensoes' deve ser uma lista de "
       "textos"},
      {"listar_arquivos_pasta",
       {{"pasta", t.caminho().string()}, {"recursivo", "sim"}},
       "Argumento inválido para o comando listar_arquivos_pasta: chave 'recursivo' deve ser verdadeiro ou "
       "falso"},
      {"arquivo_ler_offset",
       {{"caminho", p}, {"offset", 0}},
       "Argumento inválido para o comando arquivo_ler_offset: chave 'tamanho' ausente"},
      {"arquivo_ler_fatia",
       {{"caminho", p}, {"offset", 0}, {"tamanho", 1e15}},
       "Argumento inválido para o comando arquivo_ler_fatia: chave 'tamanho' deve ser um número inteiro não "
       "negativo"},
      {"diagnostico_latencia", Json::object(),
       "Argumento inválido para o comando diagnostico_latencia: chave 'url' ausente"},
      {"arquivo_info", Json::array({p}),
       "Argumento inválido para o comando arquivo_info: os argumentos devem ser um objeto JSON"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.args.dump());
    const RespostaComando r = executarComando(c.comando, c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erro, c.erro);
    EXPECT_TRUE(r.valor.is_null());
  }
  EXPECT_FALSE(std::filesystem::exists(novo));  // nothing written by a refused call
}

TEST(PonteComandos, OpcionaisAusentesOuNulos) {
  teste::PastaTemporaria t;
  const std::string p = t.escrever("a.csv", "x;y\n1;2\n");
  for (const Json& opcoes : {Json::object(), Json{{"encoding", nullptr}}}) {
    const RespostaComando r = executarComando("arquivo_info", {{"caminho", p}, {"opcoes", opcoes}});
    ASSERT_TRUE(r.ok) << r.erro;
    EXPECT_EQ(r.valor["encoding"], "UTF-8");
  }
  EXPECT_TRUE(executarComando("arquivo_ler_texto",
                              {{"caminho", p}, {"limiteBytes", nullptr}, {"opcoes", Json::object()}})
                  .ok);
  EXPECT_TRUE(executarComando("arquivo_ler_texto", {{"caminho", p}, {"opcoes", Json::object()}}).ok);
  EXPECT_TRUE(executarComando("arquivo_ler_bytes", {{"caminho", p}}).ok);
  EXPECT_TRUE(executarComando("arquivo_amostra_bruta", {{"caminho", p}, {"bytes", nullptr}}).ok);
  const RespostaComando l = executarComando(
      "listar_arquivos_pasta",
      {{"pasta", t.caminho().string()}, {"extensoes", nullptr}, {"recursivo", nullptr}, {"limite", nullptr}});
  ASSERT_TRUE(l.ok) << l.erro;
  EXPECT_EQ(l.valor.size(), 1u);
  // Keys the command does not know are ignored.
  EXPECT_TRUE(executarComando("arquivo_ler_bytes", {{"caminho", p}, {"extra", true}}).ok);
}

TEST(PonteComandos, ResultadosComChavesNaOrdem) {
  teste::PastaTemporaria t;
  const std::string p = t.escrever("Dados.CSV", "\xEF\xBB\xBFnome\nJos\xC3\xA9");
  const RespostaComando info = executarComando("arquivo_info", {{"caminho", p}, {"opcoes", Json::object()}});
  ASSERT_TRUE(info.ok) << info.erro;
  EXPECT_EQ(
      info.valor.dump(),
      R"({"caminho":")" + p +
          R"(","nome":"Dados.CSV","extensao":"csv","tamanho":13,"encoding":"UTF-8","bom":true,"linhas":2,"binario":false})");
  const RespostaComando planilha = executarComando(
      "arquivo_info", {{"caminho", t.escrever("p.xlsx", "PK")}, {"opcoes", {{"encoding", nullptr}}}});
  ASSERT_TRUE(planilha.ok);
  EXPECT_TRUE(planilha.valor["linhas"].is_null());
  EXPECT_EQ(planilha.valor["encoding"], "binary");

  const RespostaComando linhas = executarComando(
      "arquivo_ler_linhas",
      {{"caminho", p}, {"inicio", 0}, {"quantidade", 1}, {"opcoes", {{"encoding", " UTF-8 "}}}});
  ASSERT_TRUE(linhas.ok) << linhas.erro;
  EXPECT_EQ(linhas.valor.dump(), R"({"linhas":["nome"],"tem_mais":true,"encoding":"UTF-8"})");

  const std::string bin = (t.caminho() / "s.bin").string();
  const RespostaComando salvar =
      executarComando("arquivo_salvar_bytes", {{"caminho", bin}, {"conteudo", {0, 1, 255}}});
  ASSERT_TRUE(salvar.ok) << salvar.erro;
  EXPECT_TRUE(salvar.valor.is_null());
  EXPECT_EQ(executarComando("arquivo_ler_bytes", {{"caminho", bin}, {"limiteBytes", nullptr}}).valor.dump(),
            "[0,1,255]");
  EXPECT_EQ(
      executarComando("arquivo_ler_offset", {{"caminho", bin}, {"offset", 1}, {"tamanho", 10}}).valor.dump(),
      "[1,255]");
  EXPECT_EQ(
      executarComando("arquivo_ler_fatia", {{"caminho", bin}, {"offset", 99}, {"tamanho", 10}}).valor.dump(),
      "[]");

  const RespostaComando lista = executarComando("listar_arquivos_pasta", {{"pasta", t.caminho().string()},
                                                                          {"extensoes", Json::array({"BIN"})},
                                                                          {"recursivo", false},
                                                                          {"limite", 10}});
  ASSERT_TRUE(lista.ok) << lista.erro;
  EXPECT_EQ(lista.valor.dump(),
            R"([{"caminho":")" + bin +
                R"(","nome":"s.bin","nome_base":"s","extensao":"bin","tamanho":3,"relativo":"s.bin"}])");

  const RespostaComando naoPasta = executarComando("listar_arquivos_pasta", {{"pasta", p}});
  EXPECT_EQ(naoPasta.erro, "O caminho informado não é uma pasta");
  const RespostaComando ausente =
      executarComando("arquivo_info", {{"caminho", p + ".nada"}, {"opcoes", Json::object()}});
  EXPECT_EQ(ausente.erro, "Arquivo inacessível: Arquivo ou diretório inexistente");
}

// The command-line face of the bridge: JSON on standard output and exit 0, or the error text
// on standard error and exit 1.
struct Saida {
  int codigo;
  std::string saida;
};

Saida executar(const std::string& linha) {
  Saida s{-1, ""};
  FILE* f = ::popen(linha.c_str(), "r");
  if (!f) return s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.saida.append(buf, n);
  const int estado = ::pclose(f);
  s.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  return s;
}

TEST(VerboComando, SaidaECodigo) {
  const std::string importador = std::string(QUARVO_BIN_DIR) + "/importador";
  if (!std::filesystem::exists(importador)) GTEST_SKIP() << "importador não construído";
  teste::PastaTemporaria t;
  const std::string p = t.escrever("x.csv", "a\nb");
  const Saida ok =
      executar(importador + " comando arquivo_info '{\"caminho\":\"" + p + "\",\"opcoes\":{}}' 2>/dev/null");
  EXPECT_EQ(ok.codigo, 0);
  EXPECT_EQ(
      ok.saida,
      R"({"caminho":")" + p +
          R"(","nome":"x.csv","extensao":"csv","tamanho":3,"encoding":"UTF-8","bom":false,"linhas":2,"binario":false})"
          "\n");
  const Saida erro = executar(importador + " comando arquivo_ler_linhas '{\"caminho\":\"" + p +
                              "\",\"inicio\":0,\"opcoes\":{}}' 2>&1 >/dev/null");
  EXPECT_EQ(erro.codigo, 1);
  EXPECT_EQ(erro.saida, "Argumento inválido para o comando arquivo_ler_linhas: chave 'quantidade' ausente\n");
  const Saida desconhecido = executar(importador + " comando nada 2>&1 >/dev/null");
  EXPECT_EQ(desconhecido.codigo, 1);
  EXPECT_EQ(desconhecido.saida, "Comando desconhecido: nada\n");
  const Saida ajuda = executar(importador + " --help");
  EXPECT_EQ(ajuda.codigo, 0);
  EXPECT_NE(ajuda.saida.find("comando"), std::string::npos);
}

}  // namespace
}  // namespace quarvo::host
