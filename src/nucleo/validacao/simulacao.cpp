/*
 * Reads a sheet block by block, assembles each block on one or more threads, and adds the rows up
 * in row order on the calling thread into counts, problem groups, samples and alerts. Reading the
 * next block may overlap the assembly of the current one, so two buffers are used and swapped only
 * when both steps are done. Because a single thread does the adding up, the duplicate table and
 * the group positions need no locks. Sorting and alerts come after the last row, and the final
 * functions turn the result into JSON.
 */
#include "nucleo/validacao/simulacao.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "nucleo/comum/texto.h"

namespace quarvo::validacao {

using Json = nlohmann::ordered_json;

namespace {

// The dedupe keys seen so far with the row number of their first occurrence. A whole file's
// keys are held, so they are packed: the texts in fixed pages that never move, an
// open-addressing table of (hash, record) pairs over them. About 40 bytes per key.
class ChavesVistas {
 public:
  // The row number of the key's first occurrence, or nullopt after recording it with `linha`.
  std::optional<long long> registrar(std::string_view chave, long long linha) {
    // Growing before the lookup keeps the table at most 70% full, so the probe below is sure to
    // meet a free slot and end. It also creates the table on the first call, where 10 > 0. With
    // 1024 slots and 716 keys stored, 7170 > 7168 doubles it to 2048.
    if ((m_usados + 1) * 10 > m_slots.size() * 7) crescer();
    const std::uint64_t h = hashDe(chave);
    // The size is a power of two (1024, then doubled), so the mask stands in for a modulo and the
    // probe wraps from the last slot to 0.
    const std::size_t mascara = m_slots.size() - 1;
    for (std::size_t i = h & mascara;; i = (i + 1) & mascara) {
      Slot& s = m_slots[i];
      if (!s.registro) {
        s.hash = h;
        s.registro = guardar(chave, linha);
        ++m_usados;
        return std::nullopt;
      }
      // The hash comparison avoids reading the page for a different key, and the text comparison
      // settles equal hashes. The record is not updated, so a third occurrence still reports the
      // first row.
      if (s.hash == h && textoDe(s.registro) == chave) return linhaDe(s.registro);
    }
  }

 private:
  // A null registro marks a free slot. The full hash is kept so that growing the table need not
  // read the texts again.
  struct Slot {
    std::uint64_t hash = 0;
    const char* registro = nullptr;  // [linha: 8 bytes][tamanho: 4 bytes][texto]
  };
  static constexpr std::size_t kPagina = 1 << 20;

  static std::uint64_t hashDe(std::string_view s) { return std::hash<std::string_view>{}(s); }
  // Records are packed at 12 + length bytes, so this number may lie at an unaligned address;
  // memcpy can read it there, a cast pointer could not.
  static long long linhaDe(const char* r) {
    long long v;
    std::memcpy(&v, r, sizeof v);
    return v;
  }
  static std::string_view textoDe(const char* r) {
    std::uint32_t n;
    std::memcpy(&n, r + 8, sizeof n);
    return {r + 12, n};
  }

  // Appends one record to the last page; a 20-byte key takes 32 bytes. When it does not fit, a new
  // page starts and the rest of the old one stays unused; a record larger than kPagina gets a page
  // of exactly its size. Growing m_paginas moves only the owning pointers, so the addresses held
  // in the slots stay valid.
  const char* guardar(std::string_view chave, long long linha) {
    const std::size_t precisa = 12 + chave.size();
    if (m_paginas.empty() || m_livre + precisa > m_capacidade) {
      m_capacidade = std::max(kPagina, precisa);
      m_paginas.push_back(std::make_unique<char[]>(m_capacidade));
      m_livre = 0;
    }
    char* r = m_paginas.back().get() + m_livre;
    const auto n = static_cast<std::uint32_t>(chave.size());
    std::memcpy(r, &linha, 8);
    std::memcpy(r + 8, &n, 4);
    std::memcpy(r + 12, chave.data(), chave.size());
    m_livre += precisa;
    return r;
  }

  void crescer() {
    std::vector<Slot> antigos(std::max<std::size_t>(1024, m_slots.size() * 2));
    // After the swap m_slots is the larger, empty table and antigos holds the old slots to be
    // placed again.
    antigos.swap(m_slots);
    const std::size_t mascara = m_slots.size() - 1;
    for (const Slot& s : antigos) {
      if (!s.registro) continue;
      // The stored keys are already distinct, so the first free slot will do and no text is
      // compared.
      std::size_t i = s.hash & mascara;
      while (m_slots[i].registro) i = (i + 1) & mascara;
      m_slots[i] = s;
    }
  }

  std::vector<Slot> m_slots;
  std::size_t m_usados = 0;
  std::vector<std::unique_ptr<char[]>> m_paginas;
  // Size of the last page only; m_livre is the offset of its first free byte.
  std::size_t m_capacidade = 0;
  std::size_t m_livre = 0;
};

bool menorUtf16(const std::string& a, const std::string& b) {
  // UTF-8 byte order is code point order, which differs from UTF-16 order where a
  // supplementary character meets one from U+E000 up; the lists are short, so convert.
  return comum::paraUtf16(a) < comum::paraUtf16(b);
}

// Everything the rows add up to, in row order.
class Agregador {
 public:
  // Only references are kept, so both arguments must outlive the aggregator.
  Agregador(const catalogo::Destino& destino, const MontagemCompilada& montagem)
      : m_destino(destino), m_montagem(montagem) {}

  // Call once per row, in row order: first occurrences and the capped lists depend on it. The row
  // may be moved from, so the caller must not read it afterwards. Each row counts in total and in
  // exactly one of ignoradas, comErro and validas; comAviso is a part of validas.
  void adicionar(LinhaProcessada& l, ResultadoSimulacao& r) {
    ++r.total;
    if (l.ignorada) {
      // A discarded row stops here: it registers no key and cannot become a sample.
      ++r.ignoradas;
      return;
    }
    if (l.chaveDedupe) {
      // The key is registered even when the row has errors, so a later good row can be a duplicate
      // of a failed one. The warning goes straight to the groups and not into l.problemas, so it
      // does not make the row count in comAviso.
      if (const auto primeira = m_chaves.registrar(*l.chaveDedupe, l.numeroLinha)) {
        ++r.duplicadasNoArquivo;
        const std::string& k = *l.chaveDedupe;
        // The example value shown is the key after its first colon: "x:10:20" gives "10:20", and a
        // key without a colon is shown whole.
        const auto doisPontos = k.find(':');
        agregarProblema(
            Problema{"__dedupe", "Registro duplicado", std::string(kSeveridadeAviso), "duplicado_arquivo",
                     "Registro repetido na planilha (primeira ocorrência na linha " +
                         std::to_string(*primeira) + ")",
                     doisPontos == std::string::npos ? k : k.substr(doisPontos + 1), std::nullopt},
            l.numeroLinha);
      }
    }
    for (const auto& p : l.problemas) agregarProblema(p, l.numeroLinha);
    if (!l.correcoes.empty()) {
      ++r.linhasCorrigidas;
      r.totalCorrecoes += static_cast<long long>(l.correcoes.size());
      for (const auto& c : l.correcoes) agregarCorrecao(c);
    }
    for (auto& p : l.lookupsPendentes) {
      // Fields keep the order in which they first appear, and the map gives their position in
      // m_pendentes. Once a field holds kPendentesPorCampo distinct values, further ones are
      // dropped.
      auto [it, novo] = m_posPendentes.try_emplace(p.campo, m_pendentes.size());
      if (novo) m_pendentes.emplace_back(p.campo, std::unordered_set<std::string>{});
      auto& valores = m_pendentes[it->second].second;
      if (valores.size() < kPendentesPorCampo) valores.insert(p.valor);
    }
    const bool erro = temErro(l);
    if (erro) {
      ++r.comErro;
      if (r.linhasComErro.size() < kMaxLinhasComErro) {
        LinhaComErro e{l.numeroLinha, {}};
        for (const auto& p : l.problemas)
          if (p.ehErro()) e.erros.push_back(p.mensagem);
        r.linhasComErro.push_back(std::move(e));
      }
    } else {
      ++r.validas;
      if (!l.problemas.empty()) ++r.comAviso;
    }
    // Rows are assembled without their payload; the few kept as samples get it here.
    const bool comparar = l.chaveDedupe && !erro && r.amostraComparacao.size() < kMaxAmostraComparacao;
    // The payload has to be in place before the copy into amostraComparacao and the move into
    // amostra. The test matches the conditions of those two steps, so other rows skip the work.
    if (comparar || r.amostra.size() < kMaxAmostra) m_montagem.completarPayload(l);
    if (l.chaveDedupe && !erro) {
      // Repeated keys are added again, so this list is not a set.
      if (r.chavesDedupe.size() < kMaxChavesDedupe) r.chavesDedupe.push_back(*l.chaveDedupe);
      if (comparar) r.amostraComparacao.push_back({l.numeroLinha, *l.chaveDedupe, l.payload});
    }
    // Must stay last, because the move empties the row that the steps above read.
    if (r.amostra.size() < kMaxAmostra) r.amostra.push_back(std::move(l));
  }

  // Call once, after the last row: the lists are moved out, which leaves the stored positions
  // pointing at nothing.
  void concluir(ResultadoSimulacao& r) {
    r.grupos = std::move(m_grupos);
    // Errors come before warnings, then larger counts first: a warning with 50, an error with 3
    // and an error with 9 end up as 9, 3, 50. The stable sort keeps equal groups in order of first
    // appearance.
    std::stable_sort(r.grupos.begin(), r.grupos.end(), [](const GrupoProblemas& a, const GrupoProblemas& b) {
      const bool ea = a.severidade == kSeveridadeErro, eb = b.severidade == kSeveridadeErro;
      if (ea != eb) return ea;
      return a.ocorrencias > b.ocorrencias;
    });
    r.correcoes = std::move(m_correcoes);
    std::stable_sort(
        r.correcoes.begin(), r.correcoes.end(),
        [](const AgregadoCorrecao& a, const AgregadoCorrecao& b) { return a.ocorrencias > b.ocorrencias; });
    for (auto& [campo, valores] : m_pendentes) {
      LookupsPendentesCampo e{campo, std::vector<std::string>(valores.begin(), valores.end())};
      // The set has no defined order, so sorting makes the output repeatable.
      std::sort(e.valores.begin(), e.valores.end(), menorUtf16);
      r.lookupsPendentes.push_back(std::move(e));
    }
  }

 private:
  // Groups by code and field. The first problem of a group supplies its label, severity and
  // message, so a text that varies by row, such as the duplicate warning's, shows the first case
  // only. Counting goes on after the row and example lists are full.
  void agregarProblema(const Problema& p, long long linha) {
    m_chave.assign(p.codigo).append(1, '|').append(p.campo);
    auto it = m_posGrupos.find(m_chave);
    if (it == m_posGrupos.end()) {
      it = m_posGrupos.emplace(m_chave, m_grupos.size()).first;
      m_grupos.push_back(GrupoProblemas{p.codigo, p.campo, p.rotulo, p.severidade, p.mensagem, 0, {}, {}, 0});
    }
    GrupoProblemas& g = m_grupos[it->second];
    ++g.ocorrencias;
    if (g.linhas.size() < kLinhasPorGrupo) g.linhas.push_back(linha);
    if (p.valor && !p.valor->empty() && g.exemplos.size() < kExemplosPorGrupo &&
        std::find(g.exemplos.begin(), g.exemplos.end(), *p.valor) == g.exemplos.end())
      g.exemplos.push_back(*p.valor);
    if (p.correcao) ++g.corrigiveis;
  }

  void agregarCorrecao(const Correcao& c) {
    m_chave.assign(c.codigo).append(1, '|').append(c.campo);
    auto it = m_posCorrecoes.find(m_chave);
    if (it == m_posCorrecoes.end()) {
      it = m_posCorrecoes.emplace(m_chave, m_correcoes.size()).first;
      // A field the destination does not know is labelled with its own key.
      const catalogo::Campo* f = m_destino.campo(c.campo);
      m_correcoes.push_back(AgregadoCorrecao{c.campo, f ? f->rotulo : c.campo, c.codigo, 0, {}});
    }
    AgregadoCorrecao& a = m_correcoes[it->second];
    ++a.ocorrencias;
    // Examples are distinct by original value, so the first correction seen for a value is the one
    // shown.
    if (a.exemplos.size() < kExemplosPorCorrecao &&
        std::none_of(a.exemplos.begin(), a.exemplos.end(),
                     [&](const ExemploCorrecao& e) { return e.de == c.de; }))
      a.exemplos.push_back({c.de, c.para});
  }

  const catalogo::Destino& m_destino;
  const MontagemCompilada& m_montagem;
  ChavesVistas m_chaves;
  // Scratch buffer for the "codigo|campo" key, reused so that a lookup need not build a new
  // string.
  std::string m_chave;
  std::vector<GrupoProblemas> m_grupos;
  // Holds positions rather than pointers, since m_grupos may reallocate as it grows.
  std::unordered_map<std::string, std::size_t> m_posGrupos;
  std::vector<AgregadoCorrecao> m_correcoes;
  std::unordered_map<std::string, std::size_t> m_posCorrecoes;
  std::vector<std::pair<std::string, std::unordered_set<std::string>>> m_pendentes;
  std::unordered_map<std::string, std::size_t> m_posPendentes;
};

// Assembles rows [0, linhas.size()) of a block into `saida`, spreading them over `threads`
// threads (the calling one included) in small chunks; payloads are left out (see Agregador).
void montarBloco(const MontagemCompilada& montagem, const std::vector<leitura::Linha>& linhas,
                 std::size_t inicio, unsigned threads, std::vector<LinhaProcessada>& saida) {
  // Sized before the threads start, so the vector does not reallocate under them and each writes
  // only to the elements it has claimed.
  saida.resize(linhas.size());
  constexpr std::size_t kPedaco = 64;
  std::atomic<std::size_t> proximo{0};
  auto trabalhar = [&] {
    for (;;) {
      // Each claim takes the next 64 rows. With 150 rows the claims start at 0, 64 and 128, the
      // last one covering 128 to 149; a claim of 192 finds nothing and ends the thread's work.
      const std::size_t de = proximo.fetch_add(kPedaco);
      if (de >= linhas.size()) return;
      const std::size_t ate = std::min(linhas.size(), de + kPedaco);
      for (std::size_t i = de; i < ate; ++i) {
        // Turns the position in the block into the position in the sheet: the third row of a block
        // starting at 2000 has index 2002 and is shown as row 2004.
        const auto indice = static_cast<long long>(inicio + i);
        saida[i] = montagem.montar(linhas[i], indice, indice + 2, false);
      }
    }
  };
  // One extra thread per 128 rows, up to threads - 1: with 8 threads, 2000 rows give 7 and 300
  // rows give 2. Below 128 rows the calling thread works alone.
  const unsigned extras = static_cast<unsigned>(
      std::min<std::size_t>(threads > 0 ? threads - 1 : 0, linhas.size() / (2 * kPedaco)));
  if (extras == 0) {
    trabalhar();
    return;
  }
  std::vector<std::thread> equipe;
  std::vector<std::exception_ptr> falhas(extras);
  equipe.reserve(extras);
  for (unsigned t = 0; t < extras; ++t)
    equipe.emplace_back([&, t] {
      // An exception leaving a thread function would end the process, so it is stored in this
      // thread's own entry and rethrown after the join.
      try {
        trabalhar();
      } catch (...) {
        falhas[t] = std::current_exception();
      }
    });
  // The calling thread's failure is held back too: the others still use this function's locals,
  // and destroying an unjoined std::thread terminates the program.
  std::exception_ptr minha;
  try {
    trabalhar();
  } catch (...) {
    minha = std::current_exception();
  }
  for (auto& t : equipe) t.join();
  // Only one failure is reported, the calling thread's first, then the lowest-numbered extra
  // thread's.
  if (minha) std::rethrow_exception(minha);
  for (auto& f : falhas)
    if (f) std::rethrow_exception(f);
}

// Joins at most `maximo` parts and leaves no mark of a cut: a, b, c with a maximum of 2 gives "a,
// b".
std::string juntar(const std::vector<std::string>& partes, std::size_t maximo) {
  std::string r;
  for (std::size_t i = 0; i < partes.size() && i < maximo; ++i) {
    if (i) r += ", ";
    r += partes[i];
  }
  return r;
}

}  // namespace

// Collects the column positions read by active mappings; for "concat" that is its whole list of
// indices. Other source types add none.
std::set<int> colunasUsadas(const ContextoMontagem& contexto) {
  std::set<int> usadas;
  for (const auto& m : contexto.config.mapeamentos) {
    if (!m.ativo) continue;
    const auto& o = m.origem;
    if (o.tipo == "coluna" || o.tipo == "fatia") usadas.insert(o.indice);
    if (o.tipo == "concat") usadas.insert(o.indices.begin(), o.indices.end());
  }
  return usadas;
}

std::vector<AlertaSimulacao> alertasSimulacao(const ContextoMontagem& contexto, const leitura::Origem& origem,
                                              const std::set<int>& usadas, long long repetidas) {
  std::vector<AlertaSimulacao> r;
  const auto& mapeamentos = contexto.config.mapeamentos;
  if (contexto.destino) {
    std::vector<std::string> semColuna;
    for (const auto& f : contexto.destino->campos) {
      // A required field with a non-null default needs no column; a default of JSON null counts as
      // no default.
      if (!f.obrigatorio || (f.padrao && !f.padrao->is_null())) continue;
      // The chosen class fills its field in every row, as the row assembly does.
      if (contexto.escopo.is_object() && contexto.escopo.contains(f.campo) &&
          !contexto.escopo[f.campo].is_null())
        continue;
      const bool mapeado =
          std::any_of(mapeamentos.begin(), mapeamentos.end(),
                      [&](const mapeamento::Mapeamento& m) { return m.ativo && m.campo == f.campo; });
      if (!mapeado) semColuna.push_back(f.rotulo);
    }
    if (!semColuna.empty())
      r.push_back({"obrigatorio_sem_coluna",
                   std::to_string(semColuna.size()) + " campo(s) obrigatório(s) sem coluna definida",
                   juntar(semColuna, semColuna.size())});
  }
  // Positions in cabecalhos are compared with those in `usadas`, so both must count columns from 0
  // in the same order.
  std::vector<std::string> ignoradas;
  const auto& cabecalhos = origem.cabecalhos();
  for (std::size_t i = 0; i < cabecalhos.size(); ++i)
    if (!usadas.count(static_cast<int>(i))) ignoradas.push_back(cabecalhos[i]);
  // The message gives the full count while the detail stops at 12 names: with 20 unused columns it
  // says 20 and lists 12.
  if (!ignoradas.empty())
    r.push_back({"coluna_ignorada",
                 std::to_string(ignoradas.size()) + " coluna(s) do arquivo não serão importadas",
                 juntar(ignoradas, 12)});
  std::vector<std::string> baixa;
  // Mappings without a confidence are passed over, and exactly 0.9 does not count as low.
  for (const auto& m : mapeamentos)
    if (m.confianca && *m.confianca < 0.9) baixa.push_back(m.campo);
  if (!baixa.empty())
    r.push_back(
        {"confianca_baixa",
         std::to_string(baixa.size()) + " mapeamento(s) sugeridos automaticamente com baixa confiança",
         juntar(baixa, 12)});
  if (repetidas > 0)
    r.push_back({"duplicado_arquivo",
                 std::to_string(repetidas) + " linha(s) repetida(s) dentro da própria planilha",
                 std::nullopt});
  if (contexto.destino && contexto.destino->chavesNaturais.empty())
    r.push_back(
        {"sem_chave_dedupe",
         "Este destino não tem chave de deduplicação: reimportar o mesmo arquivo cria registros repetidos",
         std::nullopt});
  return r;
}

// contexto.destino must be set, as it is dereferenced here without a check. An exception from
// reading or assembling reaches the caller and no partial result is returned.
ResultadoSimulacao simularImportacao(leitura::Origem& origem, const ContextoMontagem& contexto,
                                     const OpcoesSimulacao& opcoes) {
  const auto inicio = std::chrono::steady_clock::now();
  ResultadoSimulacao r;
  const MontagemCompilada montagem(contexto);
  Agregador agregador(*contexto.destino, montagem);

  long long n = static_cast<long long>(origem.info().totalLinhas);
  // A limit of zero or less means the whole sheet, and one above the row count is cut to it.
  if (opcoes.limite && *opcoes.limite > 0) n = std::min(*opcoes.limite, n);
  const std::size_t bloco = opcoes.blocoLeitura > 0 ? opcoes.blocoLeitura : 2000;
  unsigned threads = opcoes.threads;
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1 and
  // stops at 8.
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  const bool antecipar = threads > 1;  // read the next block while this one is assembled
  // Tested before the first read and after each block, so a stop takes effect at a block boundary.
  // The rows added up so far are still returned as a result.
  auto abortado = [&] { return opcoes.sinal && opcoes.sinal->load(); };
  // `de` must be below n, or the unsigned subtraction wraps. With n = 4500 and blocks of 2000 the
  // reads ask for 2000, 2000 and 500 rows.
  auto quantidade = [&](std::size_t de) {
    return std::min<std::size_t>(bloco, static_cast<std::size_t>(n) - de);
  };

  std::vector<leitura::Linha> atual, seguinte;
  std::vector<LinhaProcessada> montadas;
  std::size_t posicao = 0;
  if (n > 0 && !abortado()) origem.lerBloco(0, quantidade(0), atual);
  while (!atual.empty()) {
    // Advances by the rows actually read, not those asked for, so a short block leaves no gap. An
    // empty one ends the loop.
    const std::size_t proxima = posicao + atual.size();
    const bool haMais = static_cast<long long>(proxima) < n;
    // Declared inside the loop so that, if assembly throws, its destructor waits for the read,
    // which still uses `seguinte` and `origem`.
    std::future<void> leitura;
    if (haMais && antecipar)
      leitura = std::async(std::launch::async,
                           [&, proxima] { origem.lerBloco(proxima, quantidade(proxima), seguinte); });

    montarBloco(montagem, atual, posicao, threads, montadas);
    for (auto& l : montadas) agregador.adicionar(l, r);
    // Runs on the calling thread, possibly while the next block is still being read, so the
    // callback must not touch `origem`.
    if (opcoes.onProgresso) opcoes.onProgresso(static_cast<long long>(proxima), n);

    // Waits for the read and rethrows its failure. This has to come before the swap, since the
    // reader is writing to `seguinte`.
    if (leitura.valid()) leitura.get();
    if (!haMais || abortado()) break;
    // Without reading ahead, the read comes after the stop test, so stopping costs no further
    // block.
    if (!antecipar) origem.lerBloco(proxima, quantidade(proxima), seguinte);
    std::swap(atual, seguinte);
    posicao = proxima;
  }

  agregador.concluir(r);
  // Needs the final duplicate count, hence after the loop.
  r.alertas = alertasSimulacao(contexto, origem, colunasUsadas(contexto), r.duplicadasNoArquivo);
  r.duracaoMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
          .count();
  return r;
}

Json linhaProcessadaParaJson(const LinhaProcessada& l) {
  Json textos = Json::object();
  // ordered_json keeps insertion order, so the texts stay in the order of l.textos.
  for (const auto& [k, v] : l.textos) textos[k] = v;
  Json problemas = Json::array();
  for (const auto& p : l.problemas) problemas.push_back(problemaParaJson(p));
  Json pendentes = Json::array();
  // nlohmann turns a brace list made only of text-and-value pairs into an object, so this is
  // {"campo": ..., "valor": ...} and not a nested array.
  for (const auto& p : l.lookupsPendentes) pendentes.push_back(Json{{"campo", p.campo}, {"valor", p.valor}});
  Json correcoes = Json::array();
  for (const auto& c : l.correcoes)
    correcoes.push_back(Json{{"campo", c.campo}, {"codigo", c.codigo}, {"de", c.de}, {"para", c.para}});
  Json j = Json::object();
  j["numeroLinha"] = l.numeroLinha;
  j["indice"] = l.indice;
  j["payload"] = l.payload;
  j["textos"] = std::move(textos);
  j["problemas"] = std::move(problemas);
  // A row without a key gets an explicit null, whereas estagioErro is left out when absent;
  // readers must handle both forms.
  j["chaveDedupe"] = l.chaveDedupe ? Json(*l.chaveDedupe) : Json(nullptr);
  j["ignorada"] = l.ignorada;
  j["lookupsPendentes"] = std::move(pendentes);
  j["correcoes"] = std::move(correcoes);
  if (l.estagioErro) j["estagioErro"] = *l.estagioErro;
  return j;
}

Json resultadoSimulacaoParaJson(const ResultadoSimulacao& r) {
  Json grupos = Json::array();
  for (const auto& g : r.grupos)
    grupos.push_back(Json{{"codigo", g.codigo},
                          {"campo", g.campo},
                          {"rotulo", g.rotulo},
                          {"severidade", g.severidade},
                          {"mensagem", g.mensagem},
                          {"ocorrencias", g.ocorrencias},
                          {"linhas", g.linhas},
                          {"exemplos", g.exemplos},
                          {"corrigiveis", g.corrigiveis}});
  Json alertas = Json::array();
  for (const auto& a : r.alertas) {
    Json j{{"tipo", a.tipo}, {"mensagem", a.mensagem}};
    // Left out when absent, unlike chaveDedupe, which is written as null.
    if (a.detalhe) j["detalhe"] = *a.detalhe;
    alertas.push_back(std::move(j));
  }
  Json amostra = Json::array();
  // The sampled rows had their payload completed during aggregation, so it is written here as it
  // stands.
  for (const auto& l : r.amostra) amostra.push_back(linhaProcessadaParaJson(l));
  Json pendentes = Json::array();
  for (const auto& p : r.lookupsPendentes)
    pendentes.push_back(Json{{"campo", p.campo}, {"valores", p.valores}});
  Json comErro = Json::array();
  for (const auto& e : r.linhasComErro) comErro.push_back(Json{{"linha", e.linha}, {"erros", e.erros}});
  Json correcoes = Json::array();
  for (const auto& c : r.correcoes) {
    Json exemplos = Json::array();
    for (const auto& e : c.exemplos) exemplos.push_back(Json{{"de", e.de}, {"para", e.para}});
    correcoes.push_back(Json{{"campo", c.campo},
                             {"rotulo", c.rotulo},
                             {"codigo", c.codigo},
                             {"ocorrencias", c.ocorrencias},
                             {"exemplos", std::move(exemplos)}});
  }
  Json comparacao = Json::array();
  for (const auto& e : r.amostraComparacao)
    comparacao.push_back(
        Json{{"numeroLinha", e.numeroLinha}, {"chaveDedupe", e.chaveDedupe}, {"payload", e.payload}});
  Json j = Json::object();
  j["total"] = r.total;
  j["validas"] = r.validas;
  j["comAviso"] = r.comAviso;
  j["comErro"] = r.comErro;
  j["ignoradas"] = r.ignoradas;
  j["duplicadasNoArquivo"] = r.duplicadasNoArquivo;
  j["grupos"] = std::move(grupos);
  j["alertas"] = std::move(alertas);
  j["amostra"] = std::move(amostra);
  j["lookupsPendentes"] = std::move(pendentes);
  j["linhasComErro"] = std::move(comErro);
  j["correcoes"] = std::move(correcoes);
  j["totalCorrecoes"] = r.totalCorrecoes;
  j["linhasCorrigidas"] = r.linhasCorrigidas;
  j["chavesDedupe"] = r.chavesDedupe;
  j["amostraComparacao"] = std::move(comparacao);
  j["duracaoMs"] = r.duracaoMs;
  return j;
}

}  // namespace quarvo::validacao
