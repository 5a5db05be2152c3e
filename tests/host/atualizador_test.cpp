// The updater: the configured minisign key, signature checks ("ED" and legacy "Ed", wrong key,
// tampered data or trusted comment), version order, the manifest over HTTP, the download with
// its progress events, and that nothing is installed unless the signature holds.
#include "host/atualizador.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "apoio/minisign_teste.h"
#include "apoio/pasta_temporaria.h"

using namespace quarvo::host;
using quarvo::teste::ChavesMinisign;
using quarvo::teste::ServidorAtualizacao;

namespace {

std::string manifesto(const std::string& versao, const std::string& url, const std::string& assinatura,
                      const std::string& plataforma = plataformaAtual()) {
  nlohmann::json m = {
      {"version", versao},
      {"notes", "Correções e melhorias."},
      {"pub_date", "2026-01-31T12:00:00Z"},
      {"platforms", {{plataforma, {{"url", url}, {"signature", quarvo::teste::base64(assinatura)}}}}}};
  return m.dump();
}

TEST(Atualizador, ConfiguredKeyIsTheBase64OfTheTwoLineFile) {
  const auto c = ChavesMinisign::gerar();
  EXPECT_EQ(c.configurada().size(), 152u);
  for (const std::string& forma :
       {c.configurada(), c.arquivoPublico(), c.arquivoPublico().substr(c.arquivoPublico().find('\n') + 1)}) {
    const auto k = lerChaveMinisign(forma);
    ASSERT_TRUE(k) << forma;
    EXPECT_TRUE(std::equal(k->chave.begin(), k->chave.end(), c.publica.begin()));
    EXPECT_TRUE(std::equal(k->idChave.begin(), k->idChave.end(), c.id.begin()));
  }
  EXPECT_FALSE(lerChaveMinisign(""));
  EXPECT_FALSE(lerChaveMinisign("não é uma chave"));
  EXPECT_FALSE(lerChaveMinisign(quarvo::teste::base64("untrusted comment: x\nRWQ=\n")));
}

TEST(Atualizador, SignaturesAreCheckedWholeAndForTheRightKey) {
  const auto c = ChavesMinisign::gerar();
  const auto k = *lerChaveMinisign(c.configurada());
  const std::string dados = "pacote de instalação \x01\x02\x03";
  EXPECT_NO_THROW(verificarAssinatura(k, dados, c.assinar(dados, true)));
  EXPECT_NO_THROW(verificarAssinatura(k, dados, c.assinar(dados, false)));  // legacy "Ed"

  EXPECT_THROW(verificarAssinatura(k, dados + "x", c.assinar(dados)), ErroAtualizador);
  const auto outra = ChavesMinisign::gerar();
  EXPECT_THROW(verificarAssinatura(k, dados, outra.assinar(dados)), ErroAtualizador);
  // The same key id with another key still fails.
  auto impostora = ChavesMinisign::gerar();
  impostora.id = c.id;
  EXPECT_THROW(verificarAssinatura(k, dados, impostora.assinar(dados)), ErroAtualizador);
  // A trusted comment changed after signing.
  std::string sig = c.assinar(dados);
  sig.replace(sig.find("timestamp:"), 10, "timestamp:9");
  EXPECT_THROW(verificarAssinatura(k, dados, sig), ErroAtualizador);
  EXPECT_THROW(verificarAssinatura(k, dados, "lixo"), ErroAtualizador);
}

TEST(Atualizador, VersionOrder) {
  const struct {
    const char* a;
    const char* b;
    int r;
  } casos[] = {{"0.3.0", "0.3.0", 0},      {"0.3.1", "0.3.0", 1},       {"0.10.0", "0.9.9", 1},
               {"v1.0", "1.0.0", 0},       {"1.0.0-beta", "1.0.0", -1}, {"0.2.9", "0.3.0", -1},
               {"1.0.0+build", "1.0.0", 0}};
  for (const auto& c : casos) EXPECT_EQ(compararVersoes(c.a, c.b), c.r) << c.a << " " << c.b;
}

class AtualizadorHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    chaves = ChavesMinisign::gerar();
    pacote = std::string(100000, 'p') + "fim";
    servidor.definirPacote(pacote);
  }

  Atualizador atualizador(std::function<void(const std::filesystem::path&)> instalar = {}) {
    ConfigAtualizadorExec c;
    c.endpoint = servidor.endpoint();
    c.chavePublica = chaves.configurada();
    c.versaoAtual = "0.3.0";
    c.politica = politicaPorOrigens({servidor.url()});
    c.pastaTemporaria = pasta;
    c.instalar = instalar ? instalar : [this](const std::filesystem::path& p) { instalados.push_back(p); };
    return Atualizador(c);
  }

  ServidorAtualizacao servidor;
  ChavesMinisign chaves;
  std::string pacote;
  quarvo::teste::PastaTemporaria temporaria{"quarvo-atualizador"};
  const std::filesystem::path& pasta = temporaria.caminho();
  std::vector<std::filesystem::path> instalados;
};

TEST_F(AtualizadorHttp, ManifestOffersOnlyANewerVersionForThisPlatform) {
  servidor.definirManifesto(manifesto("0.4.0", servidor.url() + "/pacote", chaves.assinar(pacote)));
  auto a = atualizador().verificar();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->version, "0.4.0");
  EXPECT_EQ(a->currentVersion, "0.3.0");
  EXPECT_EQ(a->notes, "Correções e melhorias.");
  EXPECT_EQ(a->date, "2026-01-31T12:00:00Z");

  servidor.definirManifesto(manifesto("0.3.0", servidor.url() + "/pacote", chaves.assinar(pacote)));
  EXPECT_FALSE(atualizador().verificar());
  servidor.definirManifesto(
      manifesto("0.4.0", servidor.url() + "/pacote", chaves.assinar(pacote), "plan9-mips"));
  EXPECT_THROW(atualizador().verificar(), ErroAtualizador);
  servidor.definirManifesto("{}", 500);
  EXPECT_THROW(atualizador().verificar(), ErroAtualizador);
  servidor.definirManifesto("<html>", 200);
  EXPECT_THROW(atualizador().verificar(), ErroAtualizador);
}

TEST_F(AtualizadorHttp, EndpointOutsideTheAllowListIsNeverFetched) {
  ConfigAtualizadorExec c;
  c.endpoint = servidor.endpoint();
  c.versaoAtual = "0.3.0";
  c.politica = politicaPorOrigens({"https://updates.exemplo.com.br"});
  EXPECT_THROW(Atualizador(c).verificar(), ErroHttp);
}

TEST_F(AtualizadorHttp, DownloadReportsProgressThenVerifiesAndInstalls) {
  servidor.definirManifesto(manifesto("0.4.0", servidor.url() + "/pacote", chaves.assinar(pacote)));
  auto u = atualizador();
  const auto a = *u.verificar();
  std::vector<EventoDownload> eventos;
  u.baixarEInstalar(a, [&](const EventoDownload& e) { eventos.push_back(e); });
  ASSERT_GE(eventos.size(), 3u);
  EXPECT_EQ(eventos.front().tipo, EventoDownload::Tipo::Started);
  EXPECT_EQ(eventos.front().contentLength, pacote.size());
  EXPECT_EQ(eventos.back().tipo, EventoDownload::Tipo::Finished);
  std::uint64_t soma = 0;
  for (const auto& e : eventos)
    if (e.tipo == EventoDownload::Tipo::Progress) soma += e.chunkLength;
  EXPECT_EQ(soma, pacote.size());
  ASSERT_EQ(instalados.size(), 1u);
  std::ifstream in(instalados[0], std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), pacote);
}

TEST_F(AtualizadorHttp, UnknownLengthStartsWithoutOne) {
  servidor.definirManifesto(
      manifesto("0.4.0", servidor.url() + "/pacote-sem-tamanho", chaves.assinar(pacote)));
  auto u = atualizador();
  std::vector<EventoDownload> eventos;
  u.baixarEInstalar(*u.verificar(), [&](const EventoDownload& e) { eventos.push_back(e); });
  ASSERT_FALSE(eventos.empty());
  EXPECT_EQ(eventos.front().tipo, EventoDownload::Tipo::Started);
  EXPECT_FALSE(eventos.front().contentLength);
  EXPECT_EQ(instalados.size(), 1u);
}

TEST_F(AtualizadorHttp, TamperedPackageOrMissingKeyIsAFailureAndNothingRuns) {
  servidor.definirManifesto(manifesto("0.4.0", servidor.url() + "/pacote", chaves.assinar(pacote)));
  auto u = atualizador();
  const auto a = *u.verificar();
  servidor.definirPacote(pacote + "!");
  EXPECT_THROW(u.baixarEInstalar(a, [](const EventoDownload&) {}), ErroAtualizador);
  // Signed by another key.
  servidor.definirPacote(pacote);
  const auto outra = ChavesMinisign::gerar();
  servidor.definirManifesto(manifesto("0.4.0", servidor.url() + "/pacote", outra.assinar(pacote)));
  EXPECT_THROW(u.baixarEInstalar(*u.verificar(), [](const EventoDownload&) {}), ErroAtualizador);
  EXPECT_TRUE(instalados.empty());
  // Without a configured key nothing is trusted.
  ConfigAtualizadorExec c;
  c.endpoint = servidor.endpoint();
  c.versaoAtual = "0.3.0";
  c.politica = politicaPorOrigens({servidor.url()});
  c.instalar = [this](const std::filesystem::path& p) { instalados.push_back(p); };
  servidor.definirManifesto(manifesto("0.4.0", servidor.url() + "/pacote", chaves.assinar(pacote)));
  Atualizador semChave(c);
  EXPECT_THROW(semChave.baixarEInstalar(*semChave.verificar(), [](const EventoDownload&) {}),
               ErroAtualizador);
  EXPECT_TRUE(instalados.empty());
}

TEST_F(AtualizadorHttp, LinuxInstallReplacesTheExecutableAtomically) {
  const auto alvo = pasta / "app_importador";
  std::ofstream(alvo) << "versão antiga";
  const auto novo = pasta / "novo";
  std::ofstream(novo) << "versão nova";
  instalarPacote(novo, alvo);
  std::ifstream in(alvo);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "versão nova");
  struct stat st {};
  ASSERT_EQ(::stat(alvo.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  // Nothing left beside it.
  int arquivos = 0;
  for (const auto& e : std::filesystem::directory_iterator(pasta)) {
    (void)e;
    ++arquivos;
  }
  EXPECT_EQ(arquivos, 2);
}

}  // namespace
