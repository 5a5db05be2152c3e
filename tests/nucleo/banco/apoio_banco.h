#pragma once
// Shared by the store's tests: a temporary folder removed at the end, a fresh database file
// in it, and a fixture with one open store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apoio/pasta_temporaria.h"
#include "nucleo/banco/banco.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/comum/relogio.h"

// Records are filled with designated initializers naming only what a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quarvo::banco::teste {

using quarvo::teste::PastaTemporaria;

// Statement texts seen by a Banco's trace.
struct Rastro {
  std::vector<std::string> comandos;
  void ligar(Banco& b) {
    b.definirRastreio([this](std::string_view sql) { comandos.emplace_back(sql); });
  }
  std::size_t contar(std::string_view prefixo) const {
    std::size_t n = 0;
    for (const auto& c : comandos)
      if (c.rfind(prefixo, 0) == 0) ++n;
    return n;
  }
};

class BancoTeste : public ::testing::Test {
 protected:
  void SetUp() override { m_banco = Banco::abrir(m_pasta / "importador.db"); }
  void TearDown() override { comum::fixarAgora(std::nullopt); }

  Banco& banco() { return *m_banco; }

  // Fixes "now" at a given millisecond of a fixed day (for orders by timestamp).
  static void fixarMs(long long ms) {
    comum::fixarAgora(comum::Instante(std::chrono::milliseconds(1'786'000'000'000LL + ms)));
  }

  std::int64_t novoJob(const std::string& destino = "formandos", StatusJob status = StatusJob::Pronto) {
    NovoJob j;
    j.destino = destino;
    j.tenantId = 7;
    j.status = status;
    return inserirJob(banco(), j);
  }

  std::int64_t contarSql(const std::string& sql, const std::vector<Valor>& p = {}) {
    return banco().consultarUm(sql, p)->valores()[0].comoInteiro();
  }

  PastaTemporaria m_pasta;
  std::unique_ptr<Banco> m_banco;
};

}  // namespace quarvo::banco::teste
