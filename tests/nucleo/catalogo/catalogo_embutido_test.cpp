// Checks that catch transcription faults in the built-in catalog data: every figure and every
// row below was written down from the destination tables by hand, independently of the data
// file, so a dropped field, a wrong type or a lost required flag shows up here.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "nucleo/catalogo/catalogo.h"

namespace quarvo::catalogo {
namespace {

// One expected row. The three list columns are compact text that the tests split: required fields
// at ", ", key alternatives at " or " and then at "+", and the scope into its mode and its class
// field. An empty string means that the destination has none. Separators must be typed exactly,
// blanks included, since dividir trims nothing. Required fields must follow the destination's
// field order, because they are compared as a sequence.
struct LinhaDestino {
  const char* chave;
  const char* grupo;
  const char* nome;
  std::size_t campos;
  const char* obrigatorios;    // "a, b, c"
  const char* chavesNaturais;  // "a+b or c"
  const char* escopo;          // "obrigatorio, campo"
};

// The destinations table, in catalog order.
const LinhaDestino kDestinos[] = {
    {"formandos", "Formatura", "Formandos", 136, "codigo_turma_id, nome_completo, email_pessoal, cpf",
     "cpf or email_pessoal", "obrigatorio, codigo_turma_id"},
    {"turmas", "Formatura", "Turmas", 64, "codigo, nome_turma, curso, instituicao, ano_formatura",
     "codigo or nome_turma+ano_formatura", ""},
    {"subturmas", "Formatura", "Subturmas", 7, "nome", "turma_id+nome or codigo", "obrigatorio, turma_id"},
    {"instituicoes", "Formatura", "Instituições", 10, "nome", "nome+cidade or nome", ""},
    {"cursos", "Formatura", "Cursos", 8, "nome", "nome+instituicao_id or nome", ""},
    {"eventos", "Formatura", "Eventos", 54, "titulo, tipo, data_inicio", "titulo+data_inicio",
     "opcional, turma_id"},
    {"campos_customizados", "Formatura", "Campos customizados do formando", 10,
     "cpf_formando, pre_cadastro_id, campo_nome, campo_label", "pre_cadastro_id+campo_nome", ""},
    {"parcelas", "Financeiro", "Parcelas de pagamento", 21,
     "cpf_formando, usuario_id, numero_parcela, valor, data_vencimento", "usuario_id+numero_parcela", ""},
    {"parcelas_unificadas", "Financeiro", "Parcelas em linha única", 10,
     "cpf_formando, valor_total, numero_parcelas", "", ""},
    {"planos_pagamento", "Financeiro", "Planos de pagamento", 14, "nome, valor_total, valor_parcela",
     "nome+turma_id", "obrigatorio, turma_id"},
    {"contas_pagar", "Financeiro", "Contas a pagar", 27, "",
     "numero_documento+fornecedor or descricao+data_vencimento+valor", "opcional, codigo_turma_id"},
    {"contas_receber", "Financeiro", "Contas a receber", 16, "",
     "numero_documento+cliente or descricao+data_vencimento+valor", "opcional, codigo_turma_id"},
    {"categorias_financeiras", "Financeiro", "Categorias financeiras", 8, "nome, tipo", "nome+tipo", ""},
    {"centros_custo", "Financeiro", "Centros de custo", 8, "nome", "codigo or nome", ""},
    {"plano_contas", "Contabilidade", "Plano de contas", 20, "codigo, nome, tipo, natureza", "codigo", ""},
    {"lancamentos_contabeis", "Contabilidade", "Lançamentos contábeis", 15,
     "data_lancamento, competencia, historico", "numero+competencia or chave_origem", ""},
    {"regras_fiscais", "Contabilidade", "Regras fiscais", 20, "nome, regime_tributario", "nome", ""},
    {"bens_patrimoniais", "Patrimônio", "Bens do imobilizado", 49,
     "descricao, data_aquisicao, valor_aquisicao, competencia_inicio, conta_ativo_id", "codigo", ""},
    {"orcamento_gerencial", "Financeiro", "Orçamentos gerenciais", 18, "nome, ano, data_inicio, data_fim",
     "nome+ano", ""},
    {"crm_clientes", "CRM", "Clientes", 22, "nome_completo, email, segmento", "cpf_cnpj or email", ""},
    {"crm_oportunidades", "CRM", "Oportunidades", 23, "cliente_documento, nome", "nome+cliente_id", ""},
    {"crm_campanhas", "CRM", "Campanhas", 25, "nome, tipo", "nome", ""},
    {"crm_atividades", "CRM", "Atividades", 20, "cliente_documento, tipo, titulo, data_atividade",
     "titulo+data_atividade", ""},
    {"crm_leads", "CRM", "Leads", 65, "pipeline_id, etapa_id, nome", "documento or email or codigo", ""},
    {"funcionarios", "Gestão de Pessoas", "Funcionários", 67, "nome, data_admissao", "cpf or matricula", ""},
    {"departamentos", "Gestão de Pessoas", "Departamentos", 4, "nome", "nome", ""},
    {"cargos", "Gestão de Pessoas", "Cargos", 6, "nome", "nome", ""},
    {"ponto_marcacoes", "Gestão de Pessoas", "Registros de ponto", 23,
     "cpf_funcionario, funcionario_id, data", "funcionario_id+data", ""},
    {"folha_itens", "Gestão de Pessoas", "Itens da folha", 13, "folha_id, descricao, tipo", "folha_id+codigo",
     ""},
    {"vagas", "Gestão de Pessoas", "Vagas", 32, "titulo", "titulo+cidade or codigo", ""},
    {"produtos_estoque", "Estoque e WMS", "Produtos de estoque", 29, "nome", "codigo_sku or nome", ""},
    {"estoque_categorias", "Estoque e WMS", "Categorias de estoque", 6, "nome", "nome", ""},
    {"localizacoes_estoque", "Estoque e WMS", "Locais de estoque", 7, "codigo, nome", "codigo", ""},
    {"estoque_movimentacoes", "Estoque e WMS", "Movimentações de estoque", 11,
     "sku, produto_id, tipo_movimentacao", "documento+produto_id+data_movimentacao", ""},
    {"wms_estruturas", "Estoque e WMS", "Endereços do WMS", 20, "tipo, codigo, codigo_completo, nome",
     "codigo_completo or codigo", ""},
    {"wms_lotes", "Estoque e WMS", "Lotes do WMS", 15, "sku, produto_id, codigo_lote",
     "produto_id+codigo_lote", ""},
    {"fornecedores", "Compras", "Fornecedores", 41, "nome, servico", "cnpj or cpf or nome", ""},
    {"requisicoes_compra", "Compras", "Requisições de compra", 40, "numero, solicitante_id, descricao",
     "numero", ""},
    {"cotacoes", "Compras", "Cotações", 18, "numero, titulo", "numero", ""},
    {"cotacoes_itens", "Compras", "Itens de cotação", 11, "cotacao_id, descricao", "cotacao_id+descricao",
     ""},
    {"pedidos_compra", "Compras", "Pedidos de compra", 35, "numero", "numero", "opcional, codigo_turma_id"},
    {"pedidos_compra_itens", "Compras", "Itens do pedido de compra", 22, "pedido_id, descricao",
     "pedido_id+descricao", ""},
    {"contratos", "Contratos", "Contratos", 71,
     "codigo_turma_id, numero_contrato, titulo, contratante, contratado, valor_total, data_inicio",
     "numero_contrato", "obrigatorio, codigo_turma_id"},
    {"contrato_assinaturas", "Contratos", "Signatários de contrato", 23, "contrato_numero, contrato_id",
     "contrato_id+signatario_cpf", ""},
    {"produtos", "Loja e PDV", "Produtos da loja", 32, "categoria_id, nome, slug, preco", "nome", ""},
    {"categorias_produto", "Loja e PDV", "Categorias de produto", 4, "nome", "nome", ""},
    {"pdv_terminais", "Loja e PDV", "Terminais de PDV", 9, "codigo, nome", "codigo", ""},
    {"consumo_produtos", "Consumo", "Itens de consumo do evento", 17, "evento_id, nome", "evento_id+nome",
     ""},
    {"consumo_produtos_catalogo", "Consumo", "Catálogo de consumo", 8, "nome", "nome", ""},
    {"modalidades_ingresso", "Ingressos", "Modalidades de ingresso", 10, "evento_ingresso_id, nome, valor",
     "evento_ingresso_id+nome", ""},
    {"ingressos", "Ingressos", "Ingressos emitidos", 44, "cpf_formando, usuario_id, codigo, titulo", "codigo",
     ""},
    {"cupons", "Ingressos", "Cupons de desconto", 11, "codigo, valor", "codigo", ""},
    {"clube_parceiros", "Clube de Vantagens", "Parceiros do clube", 18, "NomeEstabelecimento, Categoria",
     "CNPJ or NomeEstabelecimento", ""},
    {"clube_ofertas", "Clube de Vantagens", "Ofertas do clube", 20,
     "ParceiroId, TituloOferta, Descricao, TipoDesconto, DataInicio", "ParceiroId+TituloOferta", ""},
    {"galerias", "Galerias", "Galerias", 13, "nome", "nome+data_galeria", ""},
    {"vinculos_foto_formando", "Galerias", "Vínculos foto → formando", 5, "foto_id, formando_usuario_id",
     "foto_id+formando_usuario_id", ""},
    {"albuns_pedidos", "Álbuns", "Pedidos de álbum", 34,
     "album_title, customer_name, customer_email, payment_method, base_price, final_price",
     "order_number or payment_id", ""},
    {"veiculos", "Frota", "Veículos", 28, "placa, marca, modelo", "placa", ""},
    {"abastecimentos", "Frota", "Abastecimentos", 12,
     "placa, veiculo_id, data_abastecimento, litros, valor_litro, valor_total",
     "veiculo_id+data_abastecimento+quilometragem", ""},
    {"frota_manutencoes", "Frota", "Manutenções", 12, "placa, veiculo_id, tipo, data_manutencao",
     "veiculo_id+data_manutencao+tipo", ""},
    {"frota_multas", "Frota", "Multas", 13, "placa, veiculo_id, data_infracao, valor",
     "auto_infracao or veiculo_id+data_infracao", ""},
    {"cozinha_cardapios", "Cozinha", "Cardápios", 12, "nome", "codigo or nome+vigencia_inicio", ""},
    {"cozinha_receitas", "Cozinha", "Fichas técnicas", 23, "nome", "codigo or nome", ""},
    {"cozinha_ingredientes", "Cozinha", "Ingredientes", 23, "nome", "codigo or nome", ""},
    {"pcp_ordens", "PCP", "Ordens de produção", 21, "sku, numero, produto_id, quantidade_planejada", "numero",
     ""},
    {"pcp_centros_trabalho", "PCP", "Centros de trabalho", 17, "codigo, nome", "codigo", ""},
    {"pcp_unidades", "PCP", "Unidades de medida", 6, "codigo, nome", "codigo", ""},
    {"pcp_boms", "PCP", "Estruturas de produto", 13, "sku, produto_id", "produto_id+versao", ""},
    {"pcp_bom_itens", "PCP", "Componentes da estrutura", 13, "bom_id, componente_produto_id, quantidade",
     "bom_id+componente_produto_id", ""},
    {"patrimonio_categorias", "Patrimônio", "Categorias de patrimônio", 13, "nome", "nome", ""},
    {"patrimonio_localizacoes", "Patrimônio", "Localizações de patrimônio", 9, "nome", "nome", ""},
    {"processos_juridicos", "Jurídico", "Processos jurídicos", 45, "", "numero_cnj or pasta", ""},
    {"exames_sst", "SST", "Exames ocupacionais", 16, "cpf_funcionario, funcionario_id, exame_id",
     "funcionario_id+exame_id+data_realizacao", ""},
    {"sst_treinamentos", "SST", "Treinamentos de SST", 10, "nome", "nome or norma+nome", ""},
    {"sst_treinamento_participacoes", "SST", "Participações em treinamento", 13,
     "cpf_funcionario, funcionario_id, treinamento_id", "funcionario_id+treinamento_id+data_realizacao", ""},
    {"rotas_roteiros", "Rotas e Viagens", "Roteiros", 17, "colaborador_user_id, nome, vigencia_inicio",
     "nome", ""},
    {"rotas_pontos", "Rotas e Viagens", "Pontos de visita", 39, "nome", "documento or nome+cidade", ""},
    {"rotas_territorios", "Rotas e Viagens", "Territórios", 14, "nome", "nome", ""},
    {"treino_inscricoes", "Treinamentos", "Inscrições em cursos", 4,
     "cpf_formando, usuario_id, curso_id, favorito", "curso_id+usuario_id", ""},
    {"visitantes", "Portaria", "Visitantes", 12, "nome", "documento_numero or nome+empresa", ""},
    {"avisos", "Comunicação", "Avisos", 8, "titulo, conteudo", "titulo+data_expiracao", ""},
    {"enquetes", "Comunicação", "Enquetes", 12, "titulo, pergunta, opcoes, codigo_turma_id", "titulo",
     "obrigatorio, codigo_turma_id"},
    {"contatos_newsletter", "Comunicação", "Contatos de newsletter", 4, "email", "email", ""},
    {"rifas", "Arrecadação", "Rifas", 13,
     "titulo, valor_numero, total_numeros, premio_descricao, data_fim, data_sorteio", "titulo+turma_id",
     "obrigatorio, turma_id"},
    {"projetos", "Projetos", "Projetos", 14, "EquipeId, Nome", "Codigo or Nome", ""},
    {"tarefas_projeto", "Projetos", "Tarefas de projeto", 91, "ProjetoId, Titulo",
     "Codigo or ProjetoId+Titulo", ""},
    {"tarefas_internas", "Projetos", "Tarefas internas", 20, "Titulo, DataPrazo", "Titulo+DataPrazo",
     "opcional, TurmaId"},
    {"freelancers", "Equipe de campo", "Freelancers", 25, "nome_completo, email", "cpf or email", ""},
    {"freelancer_escalas", "Equipe de campo", "Escalas", 23, "nome", "nome+data_evento", ""},
    {"kids_criancas", "Kids", "Crianças", 37,
     "responsavel_principal_id, codigo_turma_id, nome_completo, data_nascimento",
     "cpf_crianca or nome_completo+data_nascimento", "obrigatorio, codigo_turma_id"},
    {"kids_diario", "Kids", "Diário da turma infantil", 13, "codigo_turma_id, titulo, conteudo",
     "titulo+data_atividade", "obrigatorio, codigo_turma_id"},
    {"acordos_negociacao", "Cobrança", "Acordos de negociação", 25,
     "cpf_formando, usuario_id, numero_negociacao", "numero_negociacao", ""},
    {"preco_tabelas", "Formação de Preço", "Tabelas de preço", 17, "nome, vigencia_inicio",
     "nome+vigencia_inicio", ""},
    {"preco_tabela_itens", "Formação de Preço", "Itens da tabela de preço", 22, "tabela_id, descricao",
     "tabela_id+descricao", ""},
};

// Cuts texto at each separador and keeps the pieces as they are: "nome, tipo" at ", " gives nome
// and tipo, while "nome,tipo" would stay one piece. Text without the separator comes back as a
// single piece. The separator must not be empty, because find would then match at inicio again and
// again and the loop would not end.
std::vector<std::string> dividir(std::string_view texto, std::string_view separador) {
  std::vector<std::string> partes;
  // Without this exit an empty text would give one empty piece, and a destination with no required
  // fields, such as contas_pagar, would never equal its empty list.
  if (texto.empty()) return partes;
  std::size_t inicio = 0;
  while (true) {
    const auto pos = texto.find(separador, inicio);
    // pos - inicio is the length of the piece before the separator; the last piece has no
    // separator after it and takes the rest. In "a+b" the first round finds pos 1 and takes one
    // character, then inicio becomes 2 and the second round takes b.
    partes.emplace_back(
        texto.substr(inicio, pos == std::string_view::npos ? std::string_view::npos : pos - inicio));
    if (pos == std::string_view::npos) break;
    inicio = pos + separador.size();
  }
  return partes;
}

// Builds the nested shape of chavesNaturais: the outer list holds alternatives, the inner one the
// fields that identify a record together. "codigo or nome_turma+ano_formatura" gives {{codigo},
// {nome_turma, ano_formatura}}. The blanks around "or" belong to the separator, so a field name
// that contains these letters, such as valor, is not cut.
std::vector<std::vector<std::string>> alternativas(std::string_view texto) {
  std::vector<std::vector<std::string>> r;
  for (const auto& alt : dividir(texto, " or ")) r.push_back(dividir(alt, "+"));
  return r;
}

const Catalogo& cat() {
  return catalogoEmbutido();
}

// Throws on an unknown key instead of returning null, so callers can use the reference directly
// and a missing destination fails the test with its key in the message. The reference points into
// the shared catalog and is not a copy.
const Destino& destino(std::string_view chave) {
  const Destino* d = destinoPorChave(cat(), chave);
  if (!d) throw std::runtime_error("destino ausente: " + std::string(chave));
  return *d;
}

// Totals over the whole catalog. They tie in with the finer tests: 94 is also the number of rows
// in kDestinos, the rows name 30 different groups, and their field counts add up to 2098. Adding
// or removing a field therefore means changing this total, the row of its destination and the
// count of its type.
TEST(CatalogoEmbutido, VersaoEFigurasGerais) {
  EXPECT_EQ(cat().versao, "2.0.0");
  EXPECT_EQ(cat().geradoEm, "2026-08-16");
  const auto e = estatisticasCatalogo(cat());
  EXPECT_EQ(e.destinos, 94u);
  EXPECT_EQ(e.completos, 94u);
  EXPECT_EQ(e.basicos, 0u);
  EXPECT_EQ(e.modulos, 30u);
  EXPECT_EQ(e.campos, 2098u);
  // begin() and end() come from two separate calls, so ordemModulos must give access to the same
  // sequence both times, and its texts must outlive this set of views. The loop then requires each
  // destination's group to be in that sequence.
  std::set<std::string_view> modulos(ordemModulos().begin(), ordemModulos().end());
  for (const auto& d : cat().destinos) EXPECT_TRUE(modulos.count(d.grupo)) << d.chave << " " << d.grupo;
}

// Walks the catalog and the table in step, so a destination in the wrong position is reported as a
// wrong key. Most checks are EXPECT, which lets one destination report several differences in a
// single run.
TEST(CatalogoEmbutido, CadaDestinoComoNaTabela) {
  // Has to stop the test when the sizes differ, because the loop below indexes both sequences by
  // the table's length.
  ASSERT_EQ(cat().destinos.size(), std::size(kDestinos));
  for (std::size_t i = 0; i < std::size(kDestinos); ++i) {
    const auto& esperado = kDestinos[i];
    const auto& d = cat().destinos[i];
    SCOPED_TRACE(esperado.chave);
    EXPECT_EQ(d.chave, esperado.chave);  // catalog order
    EXPECT_EQ(d.grupo, esperado.grupo);
    EXPECT_EQ(d.nome, esperado.nome);
    EXPECT_EQ(d.nivel, "completo");
    EXPECT_FALSE(d.descricao.empty());
    EXPECT_EQ(d.campos.size(), esperado.campos);
    // Collected in field order and compared as a list, so a lost flag, an extra one and a changed
    // order all fail. For cursos the list must be exactly nome.
    std::vector<std::string> obrigatorios;
    for (const auto& c : d.campos)
      if (c.obrigatorio) obrigatorios.push_back(c.campo);
    EXPECT_EQ(obrigatorios, dividir(esperado.obrigatorios, ", "));
    EXPECT_EQ(d.chavesNaturais, alternativas(esperado.chavesNaturais));
    // Gives either no pieces or two, the mode and then the class field: "opcional, turma_id"
    // becomes opcional and turma_id. The indexes 0 and 1 below rely on a non-empty scope text
    // having both parts.
    const auto escopo = dividir(esperado.escopo, ", ");
    if (escopo.empty()) {
      EXPECT_FALSE(d.escopo);
    } else {
      ASSERT_TRUE(d.escopo);
      EXPECT_EQ(d.escopo->turma, escopo[0]);
      EXPECT_EQ(d.escopo->campoTurma, escopo[1]);
    }
  }
}

// Counts fields by type across all destinations, so a field that turned from one type into another
// leaves one count too low and another too high. The 19 expected counts add up to 2098, the field
// total checked in VersaoEFigurasGerais.
TEST(CatalogoEmbutido, ContagensPorTipoEAuxiliares) {
  const std::map<std::string, std::size_t> esperado = {
      {"texto", 830},     {"texto_longo", 146}, {"inteiro", 407}, {"decimal", 87},  {"moeda", 108},
      {"percentual", 19}, {"data", 90},         {"hora", 3},      {"datahora", 67}, {"booleano", 169},
      {"cpf", 22},        {"cnpj", 5},          {"cpf_cnpj", 4},  {"cep", 14},      {"email", 36},
      {"telefone", 38},   {"uf", 18},           {"url", 33},      {"json", 2}};
  std::map<std::string, std::size_t> contagem;
  std::size_t auxiliares = 0;
  for (const auto& d : cat().destinos)
    for (const auto& c : d.campos) {
      // A type seen for the first time starts at zero, so an unexpected type name gets an entry of
      // its own and breaks the comparison of the maps.
      ++contagem[c.tipo];
      if (c.auxiliar) {
        ++auxiliares;
        EXPECT_EQ(c.ajuda.value_or(""), "Usado para localizar o registro relacionado no sistema.") << d.chave;
      }
    }
  EXPECT_EQ(contagem, esperado);
  EXPECT_EQ(auxiliares, 18u);
}

// One pass gathers totals and checks the inner consistency of each destination; the totals are
// compared after the loop. A new destination gets the consistency checks without any change here,
// but it alters the totals if it has a scope, natural keys, a warning or a strategy.
TEST(CatalogoEmbutido, EscoposChavesNaturaisAvisosEEstrategia) {
  std::size_t escopos = 0, comChaves = 0, avisos = 0, estrategias = 0;
  std::set<std::string> soPeloEscopo;
  std::set<std::string> chaves;
  for (const auto& d : cat().destinos) {
    SCOPED_TRACE(d.chave);
    // insert returns false in second when the key was already there; repeated field names are
    // caught the same way below.
    EXPECT_TRUE(chaves.insert(d.chave).second) << "chave repetida";
    escopos += d.escopo.has_value();
    comChaves += !d.chavesNaturais.empty();
    avisos += d.aviso.has_value();
    estrategias += d.estrategia.has_value();
    // Created anew for each destination, so a field name may occur in several destinations but
    // only once in each.
    std::set<std::string> campos;
    for (const auto& c : d.campos) {
      EXPECT_TRUE(campos.insert(c.campo).second) << "campo repetido " << c.campo;
      EXPECT_FALSE(c.rotulo.empty()) << c.campo;
      EXPECT_FALSE(c.aliases.empty()) << c.campo;
      if (c.tamanhoMax) {
        EXPECT_GT(*c.tamanhoMax, 0) << c.campo;
      }
    }
    // Every natural-key field is a field of the destination, or the class scope supplies it.
    for (const auto& alternativa : d.chavesNaturais) {
      // An alternative without fields would pass through the inner loop unchecked.
      ASSERT_FALSE(alternativa.empty());
      for (const auto& k : alternativa) {
        // A key field found among the destination's own fields is settled. turma_id in the rifas
        // key titulo+turma_id is not, so it must equal campoTurma, and rifas is noted in
        // soPeloEscopo. In the check below, escopo must be tested before campoTurma is read,
        // because destinations without a scope hold an empty optional.
        if (d.campo(k)) continue;
        ASSERT_TRUE(d.escopo && d.escopo->campoTurma == k) << "chave natural sem campo: " << k;
        soPeloEscopo.insert(d.chave);
      }
    }
  }
  // The table shows where these come from: 13 rows have a scope text, and of the 94 rows only
  // parcelas_unificadas has no natural keys, which leaves 93.
  EXPECT_EQ(escopos, 13u);
  EXPECT_EQ(comChaves, 93u);
  EXPECT_EQ(avisos, 2u);
  EXPECT_EQ(estrategias, 1u);
  // These three have turma_id in a natural key but not among their fields. No other row of the
  // table uses its scope field in a natural key, so a new name here means that a key field was
  // lost or misspelled, or that a destination of this kind was added.
  EXPECT_EQ(soPeloEscopo, (std::set<std::string>{"subturmas", "planos_pagamento", "rifas"}));
  EXPECT_TRUE(destino("parcelas_unificadas").chavesNaturais.empty());
  EXPECT_EQ(destino("parcelas_unificadas").estrategia.value_or(""), "parcelas_unificadas");
}

// Builds the expected endpoints from the destination key and compares them in JSON form, so a
// difference in a member that paraJson writes shows up as readable text. Two destinations pass
// options that leave some operations out; a further exception in the catalog data needs its own
// line here.
TEST(CatalogoEmbutido, EndpointsSeguemAChaveExcetoOsDoisDestinosComChaves) {
  for (const auto& d : cat().destinos) {
    SCOPED_TRACE(d.chave);
    Endpoints esperado = endpointsPadrao(d.chave);
    if (d.chave == "parcelas_unificadas")
      esperado =
          endpointsPadrao(d.chave, {.lote = false, .buscar = false, .atualizar = false, .excluir = false});
    if (d.chave == "vinculos_foto_formando") esperado = endpointsPadrao(d.chave, {.excluir = false});
    EXPECT_EQ(paraJson(d.endpoints), paraJson(esperado));
  }
  // The literal paths below do not pass through endpointsPadrao, so they also catch an error that
  // the helper and the catalog data would share in the loop above.
  const auto& pu = destino("parcelas_unificadas").endpoints;
  EXPECT_EQ(pu.criar, "/api/admin/importador/parcelas_unificadas");
  // valores is expected to be absent too, although the options above turn off only lote, buscar,
  // atualizar and excluir. vinculos_foto_formando, which turns off excluir alone, keeps valores.
  EXPECT_FALSE(pu.lote || pu.buscar || pu.valores || pu.atualizar || pu.excluir);
  const auto& v = destino("vinculos_foto_formando").endpoints;
  EXPECT_EQ(v.valores.value_or(""), "/api/admin/importador/vinculos_foto_formando/valores");
  EXPECT_EQ(v.atualizar.value_or(""), "/api/admin/importador/vinculos_foto_formando/:id");
  EXPECT_FALSE(v.excluir);
}

// The field list of formandos as its own paragraph gives it: key, type, * when required.
TEST(CatalogoEmbutido, CamposDeFormandosEmOrdem) {
  // Each token is key:type, with a * for required fields. The neighbouring literals join into one
  // string, so each line but the last must end in a blank; without it the first line's end and the
  // second line's start would merge into the wrong token cep:cepnome_pai:texto. The order is the
  // catalog order, and the number of tokens has to equal the 136 fields of the formandos row.
  const std::string lista =
      "codigo_turma_id:inteiro* nome_completo:texto* email_pessoal:email* cpf:cpf* telefone:telefone "
      "data_nascimento:data curso:texto matricula:texto endereco:texto cidade:texto estado:uf cep:cep "
      "nome_pai:texto nome_mae:texto telefone_responsavel:telefone status:texto foto_toga_url:url "
      "instagram:texto linkedin:url tamanho_camisa:texto tamanho_beca:texto tamanho_sapato:texto "
      "tipo_sanguineo:texto alergias:texto restricoes_alimentares:texto necessidades_especiais:texto "
      "contato_emergencia_nome:texto contato_emergencia_telefone:telefone contato_emergencia_relacao:texto "
      "preferencia_pagamento:texto camisa_personalizada:booleano observacoes_medicas:texto_longo "
      "tipo_formando:texto nome_social:texto rg:texto orgao_emissor:texto sexo:texto genero:texto "
      "estado_civil:texto nacionalidade:texto naturalidade_cidade:texto naturalidade_uf:uf "
      "endereco_rua:texto endereco_numero:texto endereco_complemento:texto endereco_bairro:texto "
      "endereco_cidade:texto endereco_estado:texto endereco_cep:cep telefone_celular:telefone "
      "telefone_residencial:telefone resp_financeiro_nome:texto resp_financeiro_cpf:cpf "
      "resp_financeiro_rg:texto resp_financeiro_telefone:telefone resp_financeiro_email:email "
      "is_menor_idade:booleano resp_legal_nome:texto resp_legal_cpf:cpf resp_legal_rg:texto "
      "resp_legal_telefone:telefone resp_legal_email:email resp_legal_parentesco:texto mae_status:texto "
      "pai_status:texto observacoes:texto_longo subturma_id:inteiro is_cadastro_infantil:booleano "
      "tipo_cadastro:texto apelido:texto certidao_nascimento:texto rg_crianca:texto cpf_crianca:cpf "
      "medicamentos_uso_continuo:texto_longo possui_necessidades_especiais:booleano "
      "descricao_necessidades_especiais:texto_longo observacoes_saude:texto_longo "
      "contato_emergencia_2_nome:texto contato_emergencia_2_telefone:telefone "
      "contato_emergencia_2_parentesco:texto tamanho_roupa:texto tamanho_calcado:texto altura_cm:inteiro "
      "peso_kg:decimal personagem_favorito:texto cor_favorita:texto tema_preferido:texto "
      "autoriza_uso_imagem:booleano autoriza_reconhecimento_facial:booleano "
      "autoriza_compartilhamento_fotos:booleano data_autorizacao_imagem:datahora "
      "forma_pagamento_preferida:texto atualizacao_cadastral_token_expira:datahora "
      "endereco_codigo_ibge:texto resp_financeiro_endereco_codigo_ibge:texto telefone_comercial:telefone "
      "telefone_ramal:telefone operadora_celular:telefone email_secundario:email "
      "pertence_comissao:booleano gratuidade:booleano desistente:booleano tipo_desistencia:texto "
      "data_desistencia:data motivo_desistencia:texto grau_interesse:texto local_adesao:texto "
      "primeiro_acesso_portal:datahora ultimo_acesso_portal:datahora cpf_pai:cpf rg_pai:texto "
      "telefone_pai:telefone email_pai:email cpf_mae:cpf rg_mae:texto telefone_mae:telefone "
      "email_mae:email nome_conjuge:texto telefone_conjuge:telefone email_conjuge:email "
      "beca_manga_cm:decimal beca_comprimento_cm:decimal beca_faixa:texto faixa_cor:texto "
      "foto_identificacao:booleano foto_documento_tipo:texto vendedor_id:inteiro possui_pcd:booleano "
      "tipo_pcd:texto resp_financeiro_endereco_rua:texto resp_financeiro_endereco_numero:texto "
      "resp_financeiro_endereco_complemento:texto resp_financeiro_endereco_bairro:texto "
      "resp_financeiro_endereco_cidade:texto resp_financeiro_endereco_estado:texto "
      "resp_financeiro_endereco_cep:cep";
  std::istringstream in(lista);
  std::vector<std::string> esperado;
  for (std::string item; in >> item;) esperado.push_back(item);
  // Holds the catalog's fields in the same token form, for example cpf:cpf*, so key, type, flag
  // and position are compared in one step.
  std::vector<std::string> real;
  for (const auto& c : destino("formandos").campos)
    real.push_back(c.campo + ":" + c.tipo + (c.obrigatorio ? "*" : ""));
  EXPECT_EQ(real, esperado);
  EXPECT_EQ(destino("formandos").descricao, "Cria o usuário e o pré-cadastro do formando na turma");
}

// The four destinations given in full are copied exactly; spot checks of what a transcription
// loses most easily (labels, ranges, help texts, the odd key).
TEST(CatalogoEmbutido, DestinosDadosPorInteiro) {
  const auto& pu = destino("parcelas_unificadas");
  EXPECT_EQ(pu.descricao, "Uma linha por formando vira N parcelas");
  EXPECT_EQ(pu.aviso.value_or(""),
            "Cada linha gera várias parcelas conforme o valor total e o número de parcelas. O formando é "
            "localizado pelo CPF.");
  // A field that does not exist gives a null pointer, so the ASSERT has to come before its members
  // are read.
  const Campo* cpf = pu.campo("cpf_formando");
  ASSERT_TRUE(cpf);
  EXPECT_EQ(cpf->rotulo, "CPF do formando");
  EXPECT_EQ(cpf->aliases,
            (std::vector<std::string>{"cpf_formando", "cpf", "cpf formando", "documento", "cpf do titular"}));
  EXPECT_EQ(cpf->tamanhoMax, 14);
  EXPECT_TRUE(cpf->sensivel);
  EXPECT_EQ(cpf->ajuda.value_or(""), "O formando é localizado por este CPF");
  const Campo* dia = pu.campo("dia_vencimento");
  ASSERT_TRUE(dia);
  // min and max are optional numbers, and comparing one with a plain value also fails when it is
  // empty. dia_vencimento is limited to 1 to 31, while parcelas_pagas below has a lower limit of 0
  // and no upper one.
  EXPECT_EQ(dia->min, 1.0);
  EXPECT_EQ(dia->max, 31.0);
  EXPECT_EQ(pu.campo("parcelas_pagas")->min, 0.0);
  EXPECT_FALSE(pu.campo("parcelas_pagas")->max);
  EXPECT_EQ(pu.campo("data_primeira_parcela")->rotulo, "Data da 1ª parcela");
  const Campo* obs = pu.campo("observacoes");
  EXPECT_EQ(obs->grupoUi.value_or(""), "Outros");
  EXPECT_EQ(obs->tamanhoMax, 2000);
  EXPECT_EQ(obs->aliases.size(), 7u);

  const auto& sub = destino("subturmas");
  EXPECT_EQ(sub.descricao, "Divisões internas da turma");
  EXPECT_EQ(sub.campo("nome")->aliases,
            (std::vector<std::string>{"nome", "descricao", "titulo", "razao social"}));
  EXPECT_EQ(sub.campo("cor")->tamanhoMax, 20);
  EXPECT_EQ(sub.campo("is_ativo")->aliases,
            (std::vector<std::string>{"is_ativo", "is ativo", "ativo", "ativo is"}));

  const auto& cc = destino("campos_customizados");
  EXPECT_EQ(cc.descricao, "Respostas dos campos extras de adesão, por formando");
  // The same key carries different flags in two destinations: cpf_formando is sensitive in
  // parcelas_unificadas above, but here it is auxiliary and not sensitive. The flags belong to the
  // destination's own field, not to the field name.
  EXPECT_TRUE(cc.campo("cpf_formando")->auxiliar);
  EXPECT_FALSE(cc.campo("cpf_formando")->sensivel);
  EXPECT_EQ(cc.campo("campo_label")->tamanhoMax, 200);
  EXPECT_EQ(cc.campo("valor")->aliases, (std::vector<std::string>{"valor", "preco", "total"}));

  const auto& v = destino("vinculos_foto_formando");
  EXPECT_EQ(v.nome, "Vínculos foto → formando");
  EXPECT_EQ(v.aviso.value_or(""),
            "Use quando a separação vier de um sistema anterior. O vínculo não é desfeito pelo rollback.");
  EXPECT_EQ(v.campo("formando_usuario_id")->rotulo, "Formando usuario");
  EXPECT_EQ(v.campo("origem")->tamanhoMax, 20);
}

// Names the destinations that the alias test below leaves out, the same four whose data the test
// above compares in detail. Their aliases follow the given lists word for word, so the rule of
// unique aliases is not applied to them. A key added here also loses the check for aliases that
// normalize to an empty text, because the loop skips the whole destination.
bool ehCopiadoPorInteiro(std::string_view chave) {
  return chave == "parcelas_unificadas" || chave == "subturmas" || chave == "campos_customizados" ||
         chave == "vinculos_foto_formando";
}

// An alias shared by two fields of one destination maps nothing well: automatic mapping
// would pick whichever comes first.
TEST(CatalogoEmbutido, NenhumAliasAmbiguoDentroDeUmDestino) {
  for (const auto& d : cat().destinos) {
    if (ehCopiadoPorInteiro(d.chave)) continue;
    // Maps each normalized alias to the field that claimed it first. It is local to one
    // destination, so the same alias may serve in several destinations.
    std::map<std::string, std::string> dono;
    for (const auto& c : d.campos) {
      // Collapses the field's own aliases first. Two spellings of one field may normalize to the
      // same text, and putting them straight into dono would report the field as clashing with
      // itself.
      std::set<std::string> doCampo;
      for (const auto& a : c.aliases) {
        const auto n = normalizarTextoAlias(a);
        EXPECT_FALSE(n.empty()) << d.chave << "." << c.campo << " alias vazio";
        doCampo.insert(n);
      }
      for (const auto& n : doCampo) {
        // emplace does not overwrite: when the alias is taken, novo is false and it points to the
        // earlier owner, so the message can name both fields.
        const auto [it, novo] = dono.emplace(n, c.campo);
        EXPECT_TRUE(novo) << d.chave << ": \"" << n << "\" em " << it->second << " e " << c.campo;
      }
    }
  }
}

// Two checks: common spreadsheet headings must be among the aliases exactly as written, and each
// field in the catalog must accept its own key. The first compares raw text, so "e-mail" and
// "email" are separate entries; the second normalizes both sides.
TEST(CatalogoEmbutido, AliasesQuePlanilhasDeFormandosUsam) {
  const auto& f = destino("formandos");
  const std::vector<std::pair<std::string, std::vector<std::string>>> casos = {
      {"email_pessoal", {"e-mail", "email", "e-mail pessoal"}},
      {"telefone_celular", {"celular", "whatsapp"}},
      {"nome_completo", {"nome", "aluno", "nome do aluno"}},
      {"data_nascimento", {"data de nascimento", "nascimento"}},
      {"codigo_turma_id", {"turma"}},
      {"estado", {"uf"}},
  };
  for (const auto& [campo, aliases] : casos) {
    const Campo* c = f.campo(campo);
    ASSERT_TRUE(c) << campo;
    for (const auto& a : aliases)
      EXPECT_NE(std::find(c->aliases.begin(), c->aliases.end(), a), c->aliases.end()) << campo << ": " << a;
  }
  // Every field also answers to its own key and to the key with blanks for underscores.
  for (const auto& d : cat().destinos)
    for (const auto& c : d.campos) {
      std::set<std::string> normalizados;
      for (const auto& a : c.aliases) normalizados.insert(normalizarTextoAlias(a));
      EXPECT_TRUE(normalizados.count(normalizarTextoAlias(c.campo))) << d.chave << "." << c.campo;
    }
}

TEST(CatalogoEmbutido, CampoTurmaDosEscoposExisteOuVemDoApp) {
  // The class scope's field is either one of the destination's fields or a payload member
  // only the app fills (turma_id, TurmaId).
  for (const auto& d : cat().destinos) {
    // Destinations without a scope have nothing to check, and the members below must not be read
    // from an empty optional.
    if (!d.escopo) continue;
    EXPECT_TRUE(d.escopo->turma == "obrigatorio" || d.escopo->turma == "opcional") << d.chave;
    EXPECT_FALSE(d.escopo->campoTurma.empty()) << d.chave;
  }
  // An example of a scope field outside the field list: TurmaId must be the campoTurma and at the
  // same time be unknown to campo(). In contratos, by contrast, codigo_turma_id is both the scope
  // field and a required field.
  EXPECT_EQ(destino("tarefas_internas").escopo->campoTurma, "TurmaId");
  EXPECT_FALSE(destino("tarefas_internas").campo("TurmaId"));
}

// Four threads ask for the catalog and must all receive the same object, which shows that
// catalogoEmbutido returns a reference to one shared instance. The references from destino() and
// the field pointers taken from them rely on that instance staying in place.
TEST(CatalogoEmbutido, CarregadoUmaVezEntreThreads) {
  // Sized before the threads start, so the vector does not reallocate and each thread writes only
  // its own element; no lock is needed.
  std::vector<const Catalogo*> vistos(4, nullptr);
  std::vector<std::thread> threads;
  // i is captured by value because the loop changes it while the threads run. vistos is captured
  // by reference and must outlive them, which the joins below ensure.
  for (std::size_t i = 0; i < vistos.size(); ++i)
    threads.emplace_back([&vistos, i] { vistos[i] = &catalogoEmbutido(); });
  // join waits for each write and makes it visible to this thread, so the comparison must come
  // after it. A std::thread destroyed while still joinable would end the program.
  for (auto& t : threads) t.join();
  for (const auto* p : vistos) EXPECT_EQ(p, &catalogoEmbutido());
}

}  // namespace
}  // namespace quarvo::catalogo
