#include "host/diagnostico.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "apoio_arquivos.h"
#include "host/ponte_comandos.h"

namespace quarvo::host {
namespace {

// A real HTTP server on an ephemeral loopback port, answering from its own thread.
class ServidorLocal {
 public:
  ServidorLocal() {
    m_servidor.Get("/lento-500", [](const httplib::Request&, httplib::Response& r) {
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
      r.status = 500;
      r.set_content(std::string(1 << 20, 'x'), "text/plain");  // a body the measurement never reads
    });
    m_servidor.Get("/ok",
                   [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
    m_servidor.Get("/redireciona",
                   [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/ok"); });
    m_porta = m_servidor.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_servidor.listen_after_bind(); });
  }
  ~ServidorLocal() {
    m_servidor.stop();
    m_thread.join();
  }
  std::string url(const std::string& caminho) const {
    return "http://127.0.0.1:" + std::to_string(m_porta) + caminho;
  }

 private:
  httplib::Server m_servidor;
  int m_porta = 0;
  std::thread m_thread;
};

std::string erroDe(const std::string& url) {
  try {
    diagnosticoLatencia(url);
  } catch (const ErroRequisicao& e) {
    return e.what();
  }
  return "(sem erro)";
}

TEST(DiagnosticoLatencia, StatusDeErroMedeComoResposta) {
  ServidorLocal s;
  const auto inicio = std::chrono::steady_clock::now();
  const std::uint64_t ms = diagnosticoLatencia(s.url("/lento-500"));
  const auto gasto = std::chrono::steady_clock::now() - inicio;
  EXPECT_GE(ms, 115u);
  EXPECT_LT(ms, 5000u);
  EXPECT_LE(ms,
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(gasto).count()));
  EXPECT_LT(diagnosticoLatencia(s.url("/nao-existe")), 5000u);  // 404 counts too
  EXPECT_LT(diagnosticoLatencia(s.url("/redireciona")), 5000u);

  // Through the bridge the answer is a JSON number.
  const RespostaComando r = executarComando("diagnostico_latencia", {{"url", s.url("/lento-500")}});
  ASSERT_TRUE(r.ok) << r.erro;
  EXPECT_TRUE(r.valor.is_number_unsigned());
  EXPECT_GE(r.valor.get<std::uint64_t>(), 115u);
}

TEST(DiagnosticoLatencia, FalhasDaoTextoDoCliente) {
  for (const char* url :
       {"127.0.0.1:6206/api", "exemplo.com.br", "ftp://127.0.0.1/", "http://", "", "http://127.0.0.1:1/"}) {
    SCOPED_TRACE(url);
    const std::string erro = erroDe(url);
    EXPECT_TRUE(erro.starts_with("Falha na requisição: ")) << erro;
    EXPECT_GT(erro.size(), std::string("Falha na requisição: ").size());
  }
  const RespostaComando r = executarComando("diagnostico_latencia", {{"url", "sem-esquema/x"}});
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.erro.starts_with("Falha na requisição: ")) << r.erro;
}

TEST(DiagnosticoColetar, BancoAusenteEDepoisCriado) {
  teste::PastaTemporaria t;
  const std::string pasta = (t.caminho() / "dados").string();
  ::setenv("QUARVO_PASTA_DADOS", pasta.c_str(), 1);
  const Diagnostico d = diagnosticoColetar();
  EXPECT_EQ(d.appVersao, "0.3.0");
  EXPECT_EQ(d.sistema, "linux");
  EXPECT_EQ(d.arquitetura, "x86_64");
  EXPECT_EQ(d.familia, "unix");
  EXPECT_EQ(d.bancoLocal, pasta + "/importador.db");
  EXPECT_FALSE(d.bancoTamanho.has_value());

  t.escrever("dados/importador.db", "12345");
  const RespostaComando r = executarComando("diagnostico_coletar", nullptr);
  ASSERT_TRUE(r.ok) << r.erro;
  EXPECT_EQ(
      r.valor.dump(),
      R"({"app_versao":"0.3.0","sistema":"linux","arquitetura":"x86_64","familia":"unix","banco_local":")" +
          pasta + R"(/importador.db","banco_tamanho":5})");
  ::unsetenv("QUARVO_PASTA_DADOS");
}

}  // namespace
}  // namespace quarvo::host
