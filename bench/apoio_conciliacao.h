/*
 * Builds a filled store in one constructor, for a benchmark to analyse through banco and id. The
 * reconciliation record is created first, because carga attaches each load to its id; vincular
 * then joins two job ids that carga returned, so the loads must exist before the links. The three
 * loads use the same counter, so row i of one refers to row i of the next. The object owns the
 * store and the folder, and its unique_ptr and declared destructor leave it neither copyable nor
 * movable.
 */
#pragma once
// A reconciliation area of 3 loads x 100,000 rows with 2 links (B refers to A, C to B),
// payloads of about 300 bytes, on a store "importador.db" in a temporary folder (removed with
// the object). QUARVO_BENCH_PASTA picks where the folder goes; the system's temporary folder by
// default. The store is filled in blocks of 10,000 rows.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "nucleo/banco/banco.h"
#include "nucleo/banco/conciliacoes.h"
#include "nucleo/banco/jobs.h"
#include "nucleo/banco/linhas_job.h"

namespace quarvo::bench {

using Json = nlohmann::ordered_json;

// Must stay a multiple of kBlocoCarga: carga writes whole blocks without clamping the last one, so
// 25,000 here would write 30,000 rows under a totalLinhas of 25,000.
inline constexpr std::int64_t kLinhasCarga = 100'000;

struct AreaConciliacao {
  static constexpr std::int64_t kBlocoCarga = 10'000;

  std::filesystem::path pasta;
  std::unique_ptr<banco::Banco> banco;
  std::int64_t id = 0;

  AreaConciliacao() {
    const char* base = std::getenv("QUARVO_BENCH_PASTA");
    std::string modelo =
        ((base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) / "bench-conc-XXXXXX")
            .string();
    // mkdtemp replaces the six X's inside modelo itself, so the folder's name is known only after
    // this call. It creates just the last folder: the base must already exist, or the run aborts.
    if (!mkdtemp(modelo.data())) std::abort();
    pasta = modelo;
    banco = banco::Banco::abrir(pasta / "importador.db");
    banco::NovaConciliacao nova;
    nova.nome = "bench";
    nova.tenantId = 1;
    id = banco::criarConciliacao(*banco, nova);
    // A: classes; B: students of a class (by the class code); C: instalments of a student (by CPF).
    const auto a = carga("turmas", [](std::int64_t i) {
      return Json{{"codigo", "T-" + std::to_string(i)},
                  {"nome_turma", "Turma de Medicina Noturno " + std::to_string(i)},
                  {"curso", "Medicina"},
                  {"instituicao", "Universidade Federal de São Paulo"},
                  {"ano_formatura", 2026},
                  {"cidade", "São Paulo"},
                  {"observacoes", "Turma importada na migração do sistema anterior"}};
    });
    const auto b = carga("formandos", [](std::int64_t i) {
      // The class is written "t-5" where load A has "T-5", so the keys of the first link differ in
      // case on every row. The CPF is a plain 11-digit number, 10000000005 for i = 5, which load C
      // repeats.
      return Json{{"nome_completo", "Formanda Número " + std::to_string(i) + " da Silva"},
                  {"cpf", std::to_string(10000000000LL + i)},
                  {"email_pessoal", "formanda" + std::to_string(i) + "@exemplo.com.br"},
                  {"turma", "t-" + std::to_string(i)},
                  {"telefone", "(11) 98888-7777"},
                  {"cidade", "São Paulo"},
                  {"observacoes", "Cadastro conferido pela comissão"}};
    });
    const auto c = carga("parcelas", [](std::int64_t i) {
      return Json{{"cpf", std::to_string(10000000000LL + i)},
                  {"numero_parcela", 1 + i % 12},
                  {"valor", 350.75},
                  {"data_vencimento", "2026-03-10"},
                  {"status", "pendente"},
                  {"observacoes", "Parcela do plano de formatura, vencimento mensal"}};
    });
    vincular("Turma do formando", b, "turma", a, "codigo", "codigo_turma_id");
    vincular("Formando da parcela", c, "cpf", b, "cpf", "usuario_id");
  }
  ~AreaConciliacao() {
    // The store is released before its folder is removed; with ec, a failed removal is ignored
    // instead of throwing out of the destructor.
    banco.reset();
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
  }

  void vincular(const char* nome, std::int64_t dependente, const char* origem, std::int64_t referencia,
                const char* chave, const char* destino) {
    banco::NovoVinculo v;
    v.conciliacaoId = id;
    v.nome = nome;
    v.jobDependenteId = dependente;
    v.campoOrigem = origem;
    v.jobReferenciaId = referencia;
    v.campoReferencia = chave;
    v.campoDestino = destino;
    banco::criarVinculo(*banco, v);
  }

  template <class F>
  std::int64_t carga(const std::string& destino, F payload) {
    banco::NovoJob j;
    j.destino = destino;
    j.tenantId = 1;
    j.status = banco::StatusJob::Pronto;
    j.totalLinhas = kLinhasCarga;
    const auto job = banco::inserirJob(*banco, j);
    for (std::int64_t inicio = 0; inicio < kLinhasCarga; inicio += kBlocoCarga) {
      std::vector<banco::NovaLinha> linhas;
      linhas.reserve(kBlocoCarga);
      for (std::int64_t i = inicio; i < inicio + kBlocoCarga; ++i) {
        banco::NovaLinha l;
        // Lines run from 2 to 100,001, and the key below, such as "turmas:0", is unique within the
        // job because i is.
        l.linha = i + 2;
        l.payload = payload(i);
        l.chaveDedupe = destino + ":" + std::to_string(i);
        linhas.push_back(std::move(l));
      }
      banco::inserirLinhas(*banco, job, linhas);
    }
    banco::adicionarCarga(*banco, id, job);
    return job;
  }
};

}  // namespace quarvo::bench
