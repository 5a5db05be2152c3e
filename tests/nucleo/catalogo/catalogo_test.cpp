// Search, grouping, statistics, endpoints and natural keys of the catalog.
#include <gtest/gtest.h>

#include <algorithm>

#include "nucleo/catalogo/catalogo.h"

namespace quarvo::catalogo {
namespace {

// Reduces results to their keys in the order received, so a comparison of two lists also checks
// their order.
std::vector<std::string> chaves(const std::vector<const Destino*>& destinos) {
  std::vector<std::string> r;
  for (const auto* d : destinos) r.push_back(d->chave);
  return r;
}

bool contem(const std::vector<std::string>& lista, std::string_view valor) {
  return std::find(lista.begin(), lista.end(), valor) != lista.end();
}

Destino destinoDe(std::string chave, std::string nome, std::string grupo, std::string nivel = "completo") {
  Destino d;
  d.chave = std::move(chave);
  d.nome = std::move(nome);
  d.grupo = std::move(grupo);
  d.nivel = std::move(nivel);
  d.descricao = "";
  // Reads d.chave because the parameter chave was moved from above. Using the parameter here would
  // build the paths from an unspecified string.
  d.endpoints = endpointsPadrao(d.chave);
  return d;
}

Campo campoDe(std::string chave, std::string rotulo) {
  Campo c;
  c.campo = std::move(chave);
  c.rotulo = std::move(rotulo);
  c.tipo = "texto";
  return c;
}

// The key must appear for destinations whose own name says nothing about a CPF, while turmas and
// veiculos show that the search does not simply return everything.
TEST(FiltrarCatalogo, CpfAchaDestinosPelosCamposNaoSoPeloNome) {
  const auto& cat = catalogoEmbutido();
  const auto achados = chaves(filtrarCatalogo(cat, "cpf"));
  for (const char* esperado : {"formandos", "parcelas", "funcionarios", "ponto_marcacoes", "freelancers"})
    EXPECT_TRUE(contem(achados, esperado)) << esperado;
  EXPECT_FALSE(contem(achados, "turmas"));
  EXPECT_FALSE(contem(achados, "veiculos"));
  // Catalog order is kept.
  std::vector<std::string> ordemCatalogo;
  // Walks the catalog and keeps the keys that were found, which gives the expected order without
  // listing it by hand. A destination returned twice would also make the two lists differ.
  for (const auto& d : cat.destinos)
    if (contem(achados, d.chave)) ordemCatalogo.push_back(d.chave);
  EXPECT_EQ(achados, ordemCatalogo);
}

TEST(FiltrarCatalogo, AcentosCaixaEEspacosNaoImportam) {
  const auto& cat = catalogoEmbutido();
  // This result is the reference for the next two searches, which must reach the same destinations
  // without accents, in capitals, and with outer spaces including a no-break space.
  const auto comAcento = chaves(filtrarCatalogo(cat, "Formação"));
  EXPECT_EQ(comAcento, chaves(filtrarCatalogo(cat, "formacao")));
  EXPECT_EQ(comAcento, chaves(filtrarCatalogo(cat, "  FORMAÇÃO\u00A0")));
  EXPECT_TRUE(contem(comAcento, "preco_tabelas"));
  EXPECT_TRUE(contem(comAcento, "preco_tabela_itens"));
  // Texts of the catalog with accents are normalised too.
  EXPECT_EQ(chaves(filtrarCatalogo(cat, "LINHA UNICA")), std::vector<std::string>{"parcelas_unificadas"});
  EXPECT_TRUE(contem(chaves(filtrarCatalogo(cat, "vinculos foto")), "vinculos_foto_formando"));
  EXPECT_EQ(chaves(filtrarCatalogo(cat, "1ª parcela")), std::vector<std::string>{"parcelas_unificadas"});
}

TEST(FiltrarCatalogo, ChavesDeCampoSaoComparadasSemNormalizar) {
  // "TurmaId" becomes "turmaid"; no key contains that text unchanged and no label says it.
  EXPECT_TRUE(filtrarCatalogo(catalogoEmbutido(), "TurmaId").empty());

  // A small list isolates the rule from the real catalog: one field key has capitals, the other
  // contains turma_id in lower case.
  std::vector<Destino> lista{destinoDe("projetos_x", "Projetos", "Projetos"),
                             destinoDe("outro", "Outro", "Kids")};
  lista[0].campos.push_back(campoDe("TurmaId", "Vínculo"));
  lista[1].campos.push_back(campoDe("codigo_turma_id", "Código"));
  // The search text is lowered to "turmaid" but the field key keeps its capitals, so even the
  // identical spelling "TurmaId" finds nothing.
  EXPECT_TRUE(filtrarCatalogo(lista, "TurmaId").empty());
  EXPECT_EQ(chaves(filtrarCatalogo(lista, "turma_id")), std::vector<std::string>{"outro"});
  // Labels, unlike field keys, are normalised: "Vínculo" and "VINCULO" both become "vinculo" and
  // match.
  EXPECT_EQ(chaves(filtrarCatalogo(lista, "VINCULO")), std::vector<std::string>{"projetos_x"});
  EXPECT_EQ(chaves(filtrarCatalogo(lista, "codigo")), std::vector<std::string>{"outro"});
}

TEST(FiltrarCatalogo, BuscaVaziaDevolveTudo) {
  const auto& cat = catalogoEmbutido();
  // Text that is blank after trimming counts as no filter. The last case mixes a tab with a
  // no-break space.
  for (const char* busca : {"", "   ", "\t\u00A0"}) {
    const auto todos = filtrarCatalogo(cat, busca);
    // Fatal on purpose, since the loop below indexes both lists with the same i.
    ASSERT_EQ(todos.size(), cat.destinos.size());
    // Compares addresses, not contents: the results point into the catalog itself, so they are
    // valid only as long as it is.
    for (std::size_t i = 0; i < todos.size(); ++i) EXPECT_EQ(todos[i], &cat.destinos[i]);
  }
  EXPECT_TRUE(filtrarCatalogo(cat, "zzz nada assim").empty());
}

TEST(AgruparCatalogo, ModulosNaOrdemDoSeletor) {
  const auto grupos = agruparCatalogo(std::span<const Destino>(catalogoEmbutido().destinos));
  // Equal sizes mean that each module in the selector order has at least one destination in the
  // built-in catalog, and that no unknown group adds another. It also guards the indexing below.
  ASSERT_EQ(grupos.size(), ordemModulos().size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < grupos.size(); ++i) {
    EXPECT_EQ(grupos[i].grupo, ordemModulos()[i]);
    total += grupos[i].destinos.size();
  }
  // The groups together hold 94 destinations. A destination dropped by the grouping, or placed in
  // two groups, would change this sum, so the number must follow the catalog when rows are added
  // or removed.
  EXPECT_EQ(total, 94u);
  // bens_patrimoniais sits among the Contabilidade rows of the catalog but belongs to Patrimônio.
  const auto patrimonio =
      std::find_if(grupos.begin(), grupos.end(), [](auto& g) { return g.grupo == "Patrimônio"; });
  // Stops the test before the iterator is dereferenced if the group is absent.
  ASSERT_NE(patrimonio, grupos.end());
  EXPECT_EQ(patrimonio->destinos.size(), 3u);
}

TEST(AgruparCatalogo, FinanceiroEmOrdemAlfabetica) {
  const auto grupos = agruparCatalogo(std::span<const Destino>(catalogoEmbutido().destinos));
  // The next line reads the second group, so this has to be a fatal check.
  ASSERT_GE(grupos.size(), 2u);
  ASSERT_EQ(grupos[1].grupo, "Financeiro");
  std::vector<std::string> nomes;
  for (const auto* d : grupos[1].destinos) nomes.push_back(d->nome);
  EXPECT_EQ(nomes,
            (std::vector<std::string>{"Categorias financeiras", "Centros de custo", "Contas a pagar",
                                      "Contas a receber", "Orçamentos gerenciais", "Parcelas de pagamento",
                                      "Parcelas em linha única", "Planos de pagamento"}));
}

TEST(AgruparCatalogo, GrupoDesconhecidoNoFimCompletosPrimeiroColacaoPtBr) {
  // The rows are deliberately out of order. The groups hold pointers into this list, so it must
  // stay alive and unchanged while they are in use.
  std::vector<Destino> lista{destinoDe("z1", "Avião", "Zeta"),
                             destinoDe("f1", "Formandos", "Formatura"),
                             destinoDe("a1", "Algo", "Alfa"),
                             destinoDe("z2", "Árvore", "Zeta"),
                             destinoDe("fin", "Contas", "Financeiro"),
                             destinoDe("z0", "Abacaxi", "Zeta", "basico"),
                             destinoDe("p1", "Preço", "Formação de Preço")};
  const auto grupos = agruparCatalogo(std::span<const Destino>(lista));
  std::vector<std::string> nomesGrupos;
  for (const auto& g : grupos) nomesGrupos.push_back(g.grupo);
  // Known modules follow the selector order wherever they stand in the input. Unknown ones come
  // after them in order of first appearance: Zeta is in the first row and Alfa in the third, so
  // Zeta precedes Alfa despite the alphabet.
  EXPECT_EQ(nomesGrupos,
            (std::vector<std::string>{"Formatura", "Financeiro", "Formação de Preço", "Zeta", "Alfa"}));
  // "basico" after "completo" even when its name sorts first; Á sorts with A, not after Z.
  EXPECT_EQ(chaves(grupos[3].destinos), (std::vector<std::string>{"z2", "z1", "z0"}));
  // Empty input gives no groups at all, not the known modules with empty lists.
  EXPECT_TRUE(agruparCatalogo(std::span<const Destino>()).empty());
}

TEST(EstatisticasCatalogo, ContaNiveisEModulos) {
  std::vector<Destino> lista{destinoDe("a", "A", "Kids"), destinoDe("b", "B", "Kids", "basico"),
                             destinoDe("c", "C", "Frota")};
  // The second destination keeps no fields, so the total is 2 + 0 + 1 = 3. Kids occurs twice but
  // counts as one module, which with Frota makes 2.
  lista[0].campos = {campoDe("x", "X"), campoDe("y", "Y")};
  lista[2].campos = {campoDe("z", "Z")};
  const auto e = estatisticasCatalogo(std::span<const Destino>(lista));
  EXPECT_EQ(e.destinos, 3u);
  EXPECT_EQ(e.completos, 2u);
  EXPECT_EQ(e.basicos, 1u);
  EXPECT_EQ(e.modulos, 2u);
  EXPECT_EQ(e.campos, 3u);
}

TEST(EndpointsPadrao, ChavesDesligamCaminhos) {
  // With no switches given, all the paths are present. :id stays literal as a placeholder, and
  // updating and deleting share one path.
  const auto todos = endpointsPadrao("formandos");
  EXPECT_EQ(todos.criar, "/api/admin/importador/formandos");
  // The optional paths are read with value_or, so a missing one shows up as a failed comparison
  // and is not dereferenced while empty.
  EXPECT_EQ(todos.lote.value_or(""), "/api/admin/importador/formandos/lote");
  EXPECT_EQ(todos.buscar.value_or(""), "/api/admin/importador/formandos/existentes");
  EXPECT_EQ(todos.valores.value_or(""), "/api/admin/importador/formandos/valores");
  EXPECT_EQ(todos.atualizar.value_or(""), "/api/admin/importador/formandos/:id");
  EXPECT_EQ(todos.excluir.value_or(""), "/api/admin/importador/formandos/:id");

  const auto semAtualizar = endpointsPadrao("x", {.atualizar = false});
  EXPECT_FALSE(semAtualizar.atualizar);
  EXPECT_FALSE(semAtualizar.valores);  // no reading of values that could not be updated
  EXPECT_TRUE(semAtualizar.lote && semAtualizar.buscar && semAtualizar.excluir);

  // The dependency runs one way: turning off atualizar also removes valores, but turning off
  // valores leaves atualizar in place.
  const auto semValores = endpointsPadrao("x", {.valores = false});
  EXPECT_FALSE(semValores.valores);
  EXPECT_TRUE(semValores.atualizar);

  // Switches not named in the braces keep their default of on, so the other three paths must
  // survive.
  const auto semLote = endpointsPadrao("x", {.lote = false, .excluir = false});
  EXPECT_FALSE(semLote.lote);
  EXPECT_FALSE(semLote.excluir);
  EXPECT_TRUE(semLote.buscar && semLote.valores && semLote.atualizar);
}

TEST(DestinoPorChave, ComparaAChaveExata) {
  const auto& cat = catalogoEmbutido();
  const Destino* f = destinoPorChave(cat, "formandos");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->nome, "Formandos");
  // Unlike the search, the lookup does no normalising: a capital letter is enough to miss, and a
  // miss gives null.
  EXPECT_FALSE(destinoPorChave(cat, "Formandos"));
  EXPECT_FALSE(destinoPorChave(cat, ""));
  EXPECT_FALSE(destinoPorChave(cat, "nao_existe"));
  // The last entry shows that the lookup reaches the end of the list, and the equal address shows
  // that it returns the catalog's own element.
  EXPECT_EQ(destinoPorChave(cat, "preco_tabela_itens"), &cat.destinos.back());
}

// The callback says which fields have a value. The first alternative whose fields are all
// available wins.
TEST(AlternativaChaveNatural, FormandoSemCpfUsaOEmail) {
  const Destino* f = destinoPorChave(catalogoEmbutido(), "formandos");
  ASSERT_TRUE(f);
  // Both fields are available here, so the result shows precedence: cpf comes before
  // email_pessoal.
  const auto* comCpf =
      alternativaChaveNatural(*f, [](std::string_view c) { return c == "cpf" || c == "email_pessoal"; });
  ASSERT_TRUE(comCpf);
  EXPECT_EQ(*comCpf, std::vector<std::string>{"cpf"});
  const auto* semCpf = alternativaChaveNatural(*f, [](std::string_view c) { return c == "email_pessoal"; });
  ASSERT_TRUE(semCpf);
  EXPECT_EQ(*semCpf, std::vector<std::string>{"email_pessoal"});
  // With no field available there is no usable alternative, and the result is null.
  EXPECT_FALSE(alternativaChaveNatural(*f, [](std::string_view) { return false; }));

  // subturmas keys on turma_id+nome, turma_id coming from the chosen class.
  const Destino* s = destinoPorChave(catalogoEmbutido(), "subturmas");
  // A composite key needs all of its parts, so the callback has to accept both turma_id and nome.
  const auto* comTurma =
      alternativaChaveNatural(*s, [](std::string_view c) { return c == "turma_id" || c == "nome"; });
  ASSERT_TRUE(comTurma);
  EXPECT_EQ(*comTurma, (std::vector<std::string>{"turma_id", "nome"}));
  // This callback accepts any field, so null can only mean that the destination offers no natural
  // key.
  EXPECT_FALSE(alternativaChaveNatural(*destinoPorChave(catalogoEmbutido(), "parcelas_unificadas"),
                                       [](std::string_view) { return true; }));
}

TEST(NormalizarTextoAlias, ComoOMapeamentoAutomatico) {
  // Accents and case go first. Each run of other characters then becomes one space, and the ends
  // are trimmed: "São  Paulo!!" gives "sao paulo", "CPF/CNPJ" gives "cpf cnpj", and "___" ends up
  // empty.
  const std::pair<const char*, const char*> casos[] = {
      {"Data de Nascimento", "data de nascimento"},
      {"data_nascimento", "data nascimento"},
      {"DATA-NASCIMENTO", "data nascimento"},
      {"E-mail", "e mail"},
      {"  Nº  ", "n"},
      {"São  Paulo!!", "sao paulo"},
      {"___", ""},
      {"", ""},
      {"CPF/CNPJ", "cpf cnpj"},
      {"Ação\u00A0Çedilha", "acao cedilha"},
  };
  for (const auto& [entrada, esperado] : casos) EXPECT_EQ(normalizarTextoAlias(entrada), esperado) << entrada;
}

}  // namespace
}  // namespace quarvo::catalogo
