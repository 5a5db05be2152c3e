/*
 * Checks a key-value store kept in a single file, together with the protector that seals its
 * session value. Each fixture test starts in a fresh folder where the store's file does not exist
 * yet. Persistence is shown by opening a second store on the same path, so the expectation covers
 * what reached the disk and not what the first object held in memory. Sealing is judged through
 * the store, with the same key, another key and no protector, and then on the protector alone.
 */
#include "host/armazenamento_local.h"
#include "apoio/pasta_temporaria.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

using namespace quarvo::host;
namespace fs = std::filesystem;

namespace {

class ArmazenamentoLocalTeste : public ::testing::Test {
 protected:
  void SetUp() override { arquivo = pasta / "armazenamento.json"; }

  std::string conteudo() const {
    std::ifstream in(arquivo, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  quarvo::teste::PastaTemporaria pastaTemporaria{"quarvo-armaz"};
  // Initialised from pastaTemporaria, so it has to stay declared after it: members are built in
  // declaration order.
  const fs::path pasta = pastaTemporaria.caminho();
  fs::path arquivo;
  std::shared_ptr<ProtetorDados> protetor = protetorComChave("chave-de-teste-com-32-bytes-ok!!");
};

TEST_F(ArmazenamentoLocalTeste, GravaDeFormaAtomicaESoParaODono) {
  {
    ArmazenamentoLocal a(arquivo, protetor);
    EXPECT_FALSE(a.ler(kChaveTema));
    EXPECT_TRUE(a.gravar(kChaveTema, "dark"));
    EXPECT_TRUE(a.gravar(kChaveEmailLembrado, "ana@exemplo.com.br"));
    EXPECT_TRUE(a.remover(kChaveTema));
  }
  ArmazenamentoLocal b(arquivo, protetor);
  EXPECT_FALSE(b.ler(kChaveTema));
  EXPECT_EQ(b.ler(kChaveEmailLembrado), "ana@exemplo.com.br");
  // Only the file itself is left (no temporary), readable by its owner only.
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
  struct stat st {};
  ASSERT_EQ(stat(arquivo.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ArmazenamentoLocalTeste, SessaoNuncaEmClaroNoDisco) {
  const std::string sessao = R"({"token":"segredo-123","user":{"name":"Ana"}})";
  {
    ArmazenamentoLocal a(arquivo, protetor);
    ASSERT_TRUE(a.gravar(kChaveSessao, sessao));
    EXPECT_EQ(a.ler(kChaveSessao), sessao);
  }
  EXPECT_EQ(conteudo().find("segredo-123"), std::string::npos);
  EXPECT_EQ(ArmazenamentoLocal(arquivo, protetor).ler(kChaveSessao), sessao);
  // Another key (another user, another machine) cannot open it.
  EXPECT_FALSE(ArmazenamentoLocal(arquivo, protetorComChave("outra-chave")).ler(kChaveSessao));
  // Without protection the sealed value is not read either, and the next write drops it.
  ArmazenamentoLocal semProtecao(arquivo, nullptr);
  EXPECT_FALSE(semProtecao.ler(kChaveSessao));
  // Without a protector the write still answers true, but the session stays in this object's
  // memory: ler returns it, while the file holds neither its key nor its text.
  ASSERT_TRUE(semProtecao.gravar(kChaveSessao, sessao));
  EXPECT_EQ(semProtecao.ler(kChaveSessao), sessao);
  EXPECT_EQ(conteudo().find(kChaveSessao), std::string::npos);
  EXPECT_EQ(conteudo().find("segredo-123"), std::string::npos);
}

TEST_F(ArmazenamentoLocalTeste, ArquivoDanificadoLeComoVazio) {
  std::ofstream(arquivo) << "{ isto não é json";
  ArmazenamentoLocal a(arquivo, protetor);
  EXPECT_FALSE(a.ler(kChaveEmailLembrado));
  EXPECT_TRUE(a.gravar(kChaveEmailLembrado, "x@y.z"));
  EXPECT_EQ(ArmazenamentoLocal(arquivo, protetor).ler(kChaveEmailLembrado), "x@y.z");
}

TEST_F(ArmazenamentoLocalTeste, FalhaAoGravarNaoLancaExcecao) {
  fs::create_directory(pasta / "bloqueio");
  // The target path is a directory, so the write cannot succeed; the failure must come back as
  // false, not as an exception.
  ArmazenamentoLocal a(pasta / "bloqueio", protetor);  // a folder where the file should be
  EXPECT_FALSE(a.gravar(kChaveTema, "light"));
}

TEST(ProtetorComChave, AdulteracaoEDadosEstranhosNaoAbrem) {
  const auto p = protetorComChave("0123456789abcdef0123456789abcdef");
  const auto selado = p->proteger("texto secreto");
  ASSERT_TRUE(selado);
  EXPECT_NE(*p->proteger("texto secreto"), *selado);  // a fresh nonce each time
  EXPECT_EQ(p->desproteger(*selado), "texto secreto");
  std::string adulterado = *selado;
  // Picks a letter that differs from the present one ('A' becomes 'B', anything else becomes 'A'),
  // so the sealed text really changes on every run.
  adulterado[adulterado.size() - 3] = adulterado[adulterado.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(p->desproteger(adulterado));
  EXPECT_FALSE(p->desproteger("texto secreto"));
  EXPECT_FALSE(p->desproteger(""));
}

}  // namespace
