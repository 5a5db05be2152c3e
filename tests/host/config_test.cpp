#include "host/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "apoio_arquivos.h"
#include "host/pastas.h"

namespace quarvo::host {
namespace {

TEST(Config, IdentidadeEJanela) {
  const Identidade& id = identidade();
  EXPECT_EQ(id.nomeProduto, "Quarvo Importador");
  EXPECT_EQ(id.versao, "0.3.0");
  EXPECT_TRUE(id.identificador.ends_with(".importador"));
  EXPECT_EQ(id.identificador.find('/'), std::string::npos);
  EXPECT_EQ(id.descricaoPacote, "Quarvo Formatura - Importador de Dados");
  EXPECT_EQ(id.executavel, "app_importador");
  const ConfigJanela& j = configJanela();
  EXPECT_EQ(j.titulo, "Quarvo Importador");
  EXPECT_EQ(j.largura, 1280);
  EXPECT_EQ(j.altura, 820);
  EXPECT_EQ(j.larguraMinima, 1024);
  EXPECT_EQ(j.alturaMinima, 700);
  EXPECT_FALSE(j.decoracoes);

  const PassosModoJanela login = passosModoJanela(ModoJanela::login);
  EXPECT_TRUE(login.sairDeMaximizado);
  EXPECT_FALSE(login.redimensionavel);
  EXPECT_EQ(std::make_pair(login.larguraMinima, login.alturaMinima), std::make_pair(460, 700));
  EXPECT_EQ(std::make_pair(login.largura, login.altura), std::make_pair(460, 700));
  const PassosModoJanela app = passosModoJanela(ModoJanela::app);
  EXPECT_TRUE(app.redimensionavel);
  EXPECT_EQ(std::make_pair(app.larguraMinima, app.alturaMinima), std::make_pair(1024, 700));
  EXPECT_EQ(std::make_pair(app.largura, app.altura), std::make_pair(1280, 840));
}

TEST(Config, ListaPermitida) {
  ASSERT_EQ(listaPermitida().size(), 8u);
  EXPECT_EQ(listaPermitida()[4].padroes,
            (std::vector<std::string>{"http://127.0.0.1:6206/*", "http://localhost:6206/*"}));
  const std::string dominio = [] {
    // The platform's domain is the identifier read backwards, without "importador".
    std::string id = identidade().identificador;
    id.resize(id.size() - std::string(".importador").size());
    std::string r;
    while (!id.empty()) {
      const auto p = id.rfind('.');
      r += (r.empty() ? "" : ".") + id.substr(p == std::string::npos ? 0 : p + 1);
      if (p == std::string::npos) break;
      id.resize(p);
    }
    return r;
  }();
  struct Caso {
    std::string url;
    bool permitido;
  } casos[] = {
      {"http://127.0.0.1:6206/api/admin/importador/catalogo", true},
      {"http://localhost:6206", true},
      {"HTTP://LOCALHOST:6206/x", true},
      {"http://127.0.0.1:6207/", false},
      {"https://127.0.0.1:6206/", false},
      {"http://127.0.0.1/", false},
      {"http://[::1]:6206/", false},
      {"https://" + dominio + "/", true},
      {"https://app." + dominio + "/x?y=1", true},
      {"https://a.b." + dominio + "/", true},
      {"HTTPS://API." + dominio + "/x", true},
      {"http://app." + dominio + "/", false},
      {"https://app." + dominio + ":8443/", false},
      {"https://" + dominio + ".evil.com/", false},
      {"https://evil" + dominio + "/", false},
      {"https://app." + dominio + "@evil.com/", false},
      {"https://evil.com/?" + dominio, false},
      {"https://evil.com/" + dominio, false},
      {"ftp://app." + dominio + "/", false},
      {"app." + dominio + "/x", false},
      {"https://bucket.s3.amazonaws.com/chave", true},
      {"https://s3.sa-east-1.amazonaws.com/bucket/chave", true},
      {"https://sqs.us-east-1.amazonaws.com/", true},
      {"https://amazonaws.com/", false},
      {"https://amazonaws.com.evil.com/", false},
      {"", false},
      {"não é url", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(enderecoPermitido(c.url), c.permitido);
  }
}

// Another platform for one run: admitted by the allow-list, and never http to another
// computer (the token would travel in the clear).
TEST(Config, EnderecoApiDaExecucao) {
  const std::string original = enderecoApiBase();
  struct Caso {
    std::string url;
    std::string base;  // empty: refused
  } casos[] = {
      {"https://homolog.exemplo.org", "https://homolog.exemplo.org"},
      {"HTTPS://Homolog.Exemplo.org:8443/plataforma/", "https://homolog.exemplo.org:8443/plataforma"},
      {"http://127.0.0.1:7001", "http://127.0.0.1:7001"},
      {"http://127.9.8.7:80/", "http://127.9.8.7"},
      {"http://localhost:7002", "http://localhost:7002"},
      {"http://homolog.exemplo.org", ""},
      {"http://10.0.0.5:6206", ""},
      {"http://127.0.0.1.nip.io:6206", ""},
      {"http://[::1]:6206", ""},
      {"ftp://homolog.exemplo.org", ""},
      {"https://usuario:senha@homolog.exemplo.org", ""},
      {"https://homolog.exemplo.org/?x=1", ""},
      {"homolog.exemplo.org", ""},
      {"", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.url);
    const std::string antes = enderecoApiBase();
    if (c.base.empty()) {
      EXPECT_THROW(definirEnderecoApi(c.url), std::invalid_argument);
      EXPECT_EQ(enderecoApiBase(), antes);
      continue;
    }
    definirEnderecoApi(c.url);
    EXPECT_EQ(enderecoApiBase(), c.base);
    EXPECT_TRUE(enderecoPermitido(c.base + "/api/admin/importador/catalogo"));
  }
  try {
    definirEnderecoApi("http://192.168.0.9:6206");
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()),
              "Endereço da API recusado: http://192.168.0.9:6206 (use https; http só é aceito para este "
              "computador)");
  }
  // Only the last address given is admitted; the fixed list stays as it was.
  definirEnderecoApi("http://127.0.0.1:7003");
  EXPECT_FALSE(enderecoPermitido("http://127.0.0.1:7001/x"));
  EXPECT_FALSE(enderecoPermitido("http://127.0.0.1:7004/x"));
  EXPECT_TRUE(enderecoPermitido("http://127.0.0.1:6206/x"));
  definirEnderecoApi(original);
  EXPECT_EQ(enderecoApiBase(), original);
}

TEST(Config, AtualizadorEMensagens) {
  // The default build carries the updater section.
  EXPECT_EQ(temAtualizador(), configAtualizador().has_value());
  if (const auto a = configAtualizador()) {
    EXPECT_TRUE(a->endpoint.starts_with("https://"));
    EXPECT_TRUE(a->endpoint.ends_with("importador-updates/latest.json"));
    EXPECT_EQ(a->modoInstalacaoWindows, "passive");
  }
  const std::string aviso = avisoSemAtualizador();
  EXPECT_NE(aviso.find("'plugins.updater'"), std::string::npos);
  EXPECT_NE(aviso.find("desativada nesta execução"), std::string::npos);
  EXPECT_EQ(aviso.find('\n'), std::string::npos);
  EXPECT_EQ(mensagemFalhaInicio("sem tela"), "Não foi possível iniciar o aplicativo: sem tela");
}

// Sets an environment variable for one scope.
class Ambiente {
 public:
  Ambiente(const char* nome, const char* valor) : m_nome(nome) {
    if (const char* v = std::getenv(nome)) m_antes = v;
    if (valor)
      ::setenv(nome, valor, 1);
    else
      ::unsetenv(nome);
  }
  ~Ambiente() {
    if (m_antes)
      ::setenv(m_nome, m_antes->c_str(), 1);
    else
      ::unsetenv(m_nome);
  }

 private:
  const char* m_nome;
  std::optional<std::string> m_antes;
};

TEST(Pastas, XdgIdentificadorESubstituicao) {
  teste::PastaTemporaria t;
  {
    Ambiente a("QUARVO_PASTA_DADOS", nullptr);
    Ambiente x("XDG_DATA_HOME", (t.caminho() / "xdg").c_str());
    const auto p = pastaDadosUsuario();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(*p, t.caminho() / "xdg" / identidade().identificador);
    EXPECT_TRUE(std::filesystem::is_directory(*p));
    EXPECT_EQ(caminhoBancoLocal(), *p / "importador.db");
  }
  {
    // A relative XDG_DATA_HOME is ignored, as the XDG rules say.
    Ambiente a("QUARVO_PASTA_DADOS", nullptr);
    Ambiente x("XDG_DATA_HOME", "relativa");
    Ambiente h("HOME", (t.caminho() / "casa").c_str());
    EXPECT_EQ(pastaDadosUsuario(), t.caminho() / "casa" / ".local" / "share" / identidade().identificador);
  }
  {
    Ambiente a("QUARVO_PASTA_DADOS", (t.caminho() / "portatil").c_str());
    EXPECT_EQ(pastaDadosUsuario(), t.caminho() / "portatil");
    EXPECT_TRUE(std::filesystem::is_directory(t.caminho() / "portatil"));
  }
}

}  // namespace
}  // namespace quarvo::host
