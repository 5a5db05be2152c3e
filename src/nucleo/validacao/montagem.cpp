#include "nucleo/validacao/montagem.h"

#include "nucleo/mapeamento/avaliacao_origem.h"
#include "nucleo/mapeamento/cadeia_tratativas.h"
#include "nucleo/mapeamento/chaves.h"
#include "nucleo/mapeamento/normalizacao.h"
#include "nucleo/mapeamento/tipo_campo.h"
#include "nucleo/mapeamento/valor.h"
#include "nucleo/validacao/validadores.h"

namespace quarvo::validacao {

namespace {

constexpr std::string_view kEstagioMapeamento = "mapeamento";
constexpr std::string_view kEstagioLookup = "lookup";
constexpr std::string_view kEstagioValidacao = "validacao";

void marcarEstagio(LinhaProcessada& l, std::string_view estagio) {
  if (!l.estagioErro) l.estagioErro = std::string(estagio);
}

}  // namespace

struct MontagemCompilada::Dados {
  struct MapeamentoCompilado {
    std::string campo;
    int indiceCampo = -1;  // position in destino->campos; -1: not a field of the destination
    mapeamento::OrigemCompilada origem;
    mapeamento::TabelaDePara dePara;
    mapeamento::CadeiaTratativas cadeia;
  };
  struct CampoCompilado {
    RegraCampo regra;
    mapeamento::TipoCampo tipo;
    std::optional<std::string> padrao;                                     // the default written as text
    const std::unordered_map<std::string, std::string>* lookup = nullptr;  // when the field links
    bool temLookup = false;
    std::optional<long long> tamanhoMax;
    bool noEscopo = false;              // the scope holds this key (its payload entry exists)
    bool preenchidoPeloEscopo = false;  // ... with a non-null value
  };

  const catalogo::Destino* destino = nullptr;
  std::vector<MapeamentoCompilado> mapeamentos;
  std::vector<CampoCompilado> campos;
  mapeamento::FiltrosCompilados filtros;
  TabelaLookups lookups;
  nlohmann::ordered_json escopo;
  bool aplicarCorrecoes = false;
  // Fields a row can have anything to say about (mapped, defaulted or required), in the
  // destination's order: the big destinations have over a hundred fields and a mapping uses
  // a few, so the per-row passes walk only these.
  std::vector<std::size_t> relevantes;
};

MontagemCompilada::MontagemCompilada(const ContextoMontagem& c) {
  auto d = std::make_unique<Dados>();
  d->destino = c.destino;
  d->lookups = c.lookups;
  d->escopo = c.escopo.is_object() ? c.escopo : nlohmann::ordered_json::object();
  d->aplicarCorrecoes = c.aplicarCorrecoes;
  d->filtros = mapeamento::FiltrosCompilados(c.config.filtros);
  const auto& campos = c.destino->campos;
  std::unordered_map<std::string_view, int> posicao;
  for (std::size_t i = 0; i < campos.size(); ++i) posicao.emplace(campos[i].campo, static_cast<int>(i));
  for (const auto& m : c.config.mapeamentos) {
    if (!m.ativo) continue;
    Dados::MapeamentoCompilado mc;
    mc.campo = m.campo;
    if (const auto it = posicao.find(m.campo); it != posicao.end()) mc.indiceCampo = it->second;
    mc.origem = mapeamento::OrigemCompilada(m.origem, c.cabecalhos);
    if (m.dePara) mc.dePara = mapeamento::TabelaDePara(*m.dePara);
    mc.cadeia = mapeamento::CadeiaTratativas(m.transformacoes);
    d->mapeamentos.push_back(std::move(mc));
  }
  for (const auto& f : campos) {
    Dados::CampoCompilado cc;
    cc.regra = prepararRegraCampo(f);
    cc.tipo = cc.regra.tipo;
    if (f.padrao && !f.padrao->is_null())
      cc.padrao = mapeamento::textoDoParametro(mapeamento::valorDeJson(*f.padrao));
    if (f.lookup) cc.temLookup = true;
    if (f.tamanhoMax) cc.tamanhoMax = *f.tamanhoMax;
    if (const auto it = d->escopo.find(f.campo); it != d->escopo.end()) {
      cc.noEscopo = true;
      cc.preenchidoPeloEscopo = !it->is_null();
    }
    d->campos.push_back(std::move(cc));
  }
  std::vector<bool> mapeado(campos.size(), false);
  for (const auto& m : d->mapeamentos)
    if (m.indiceCampo >= 0) mapeado[static_cast<std::size_t>(m.indiceCampo)] = true;
  for (std::size_t i = 0; i < campos.size(); ++i)
    if (mapeado[i] || d->campos[i].padrao || campos[i].obrigatorio) d->relevantes.push_back(i);
  // Pointers into d->lookups are taken once the map is in its final place.
  for (std::size_t i = 0; i < campos.size(); ++i)
    if (d->campos[i].temLookup)
      if (const auto it = d->lookups.find(campos[i].campo); it != d->lookups.end())
        d->campos[i].lookup = &it->second;
  m_dados = std::move(d);
}

MontagemCompilada::~MontagemCompilada() = default;
MontagemCompilada::MontagemCompilada(MontagemCompilada&&) noexcept = default;
MontagemCompilada& MontagemCompilada::operator=(MontagemCompilada&&) noexcept = default;

LinhaProcessada MontagemCompilada::montar(std::span<const std::string> celulas, long long indice,
                                          long long numeroLinha) const {
  const Dados& d = *m_dados;
  const auto& campos = d.destino->campos;
  LinhaProcessada l;
  l.numeroLinha = numeroLinha;
  l.indice = indice;
  if (!d.filtros.passa(celulas)) {
    l.ignorada = true;
    return l;
  }

  // Sources: the value of each field (the last active mapping of a field gives it).
  std::vector<std::optional<std::string>> valores(campos.size());
  std::string v;
  for (const auto& m : d.mapeamentos) {
    try {
      m.origem.avaliar(celulas, v);
      if (const std::string* s = m.dePara.substituto(v)) v = *s;
    } catch (const mapeamento::ErroFormula& e) {
      l.problemas.push_back(Problema{m.campo, m.campo, std::string(kSeveridadeErro), "expressao", e.what(),
                                     std::nullopt, std::nullopt});
      marcarEstagio(l, kEstagioMapeamento);
      v.clear();
    }
    if (m.indiceCampo >= 0) valores[static_cast<std::size_t>(m.indiceCampo)] = v;
  }

  // Chains, normalisation by type and links.
  std::vector<std::optional<std::string>> textos(campos.size());
  static const std::string kVazio;
  for (const auto& m : d.mapeamentos) {
    if (m.indiceCampo < 0) continue;
    const auto i = static_cast<std::size_t>(m.indiceCampo);
    const Dados::CampoCompilado& cc = d.campos[i];
    const std::string& entrada = valores[i] ? *valores[i] : kVazio;
    std::string x = m.cadeia.vazia() ? mapeamento::normalizarPorTipo(entrada, cc.tipo)
                                     : mapeamento::normalizarPorTipo(m.cadeia.aplicar(entrada), cc.tipo);
    if (cc.temLookup && !x.empty()) {
      const std::string* id = nullptr;
      if (cc.lookup)
        if (const auto it = cc.lookup->find(mapeamento::chaveLookup(x)); it != cc.lookup->end())
          id = &it->second;
      if (id) {
        x = *id;
      } else {
        const catalogo::Campo& f = campos[i];
        if (f.obrigatorio) {
          l.problemas.push_back(
              Problema{f.campo, f.rotulo, std::string(kSeveridadeErro), "lookup_nao_encontrado",
                       "Não foi encontrado registro para \"" + x + "\" em " + f.rotulo, x, std::nullopt});
          marcarEstagio(l, kEstagioLookup);
        }
        l.lookupsPendentes.push_back({f.campo, std::move(x)});
        x.clear();
      }
    }
    textos[i] = std::move(x);
  }

  // Defaults apply only to fields without an active mapping.
  for (const std::size_t i : d.relevantes)
    if (!textos[i] && d.campos[i].padrao) textos[i] = *d.campos[i].padrao;

  // Validation, with safe corrections when allowed. Every problem of a field is found on the
  // value before any correction.
  std::vector<Problema> achados;
  for (const std::size_t i : d.relevantes) {
    const bool vazio = !textos[i] || textos[i]->empty();
    if (vazio && !campos[i].obrigatorio) continue;
    // A required field the scope fills (the chosen class) is present in every payload.
    if (vazio && d.campos[i].preenchidoPeloEscopo) continue;
    achados.clear();
    validarCampo(d.campos[i].regra,
                 vazio ? std::optional<std::string_view>() : std::optional<std::string_view>(*textos[i]),
                 achados);
    std::string corrigido;
    bool corrigiu = false;
    for (auto& p : achados) {
      if (d.aplicarCorrecoes && correcaoSegura(p)) {
        l.correcoes.push_back(
            {campos[i].campo, p.codigo, corrigiu ? corrigido : textos[i].value_or(""), *p.correcao});
        corrigido = *p.correcao;
        corrigiu = true;
        continue;
      }
      if (p.ehErro()) marcarEstagio(l, kEstagioValidacao);
      l.problemas.push_back(std::move(p));
    }
    if (corrigiu) textos[i] = std::move(corrigido);
  }

  // Payload: the scope first, then every field that is sent.
  l.payload = d.escopo;
  auto& objeto = l.payload.get_ref<nlohmann::ordered_json::object_t&>();
  using Entradas = nlohmann::ordered_json::object_t::Container;
  for (const std::size_t i : d.relevantes) {
    if (!textos[i] || textos[i]->empty() || campos[i].auxiliar) continue;
    if (auto j = mapeamento::converterParaPayload(*textos[i], d.campos[i].tipo, d.campos[i].tamanhoMax)) {
      if (d.campos[i].noEscopo)
        l.payload[campos[i].campo] = std::move(*j);
      else  // field keys are unique: no need to search the object for it
        objeto.Entradas::emplace_back(campos[i].campo, std::move(*j));
    }
  }

  l.textos.reserve(d.relevantes.size());
  for (const std::size_t i : d.relevantes)
    if (textos[i]) l.textos.emplace_back(campos[i].campo, std::move(*textos[i]));
  l.chaveDedupe = calcularChaveDedupe(l.textos, *d.destino, d.escopo);
  return l;
}

LinhaProcessada montarLinha(std::span<const std::string> celulas, long long indice, long long numeroLinha,
                            const ContextoMontagem& contexto) {
  return MontagemCompilada(contexto).montar(celulas, indice, numeroLinha);
}

const std::string* LinhaProcessada::texto(std::string_view campo) const {
  for (const auto& [k, v] : textos)
    if (k == campo) return &v;
  return nullptr;
}

bool temErro(const LinhaProcessada& linha) {
  for (const auto& p : linha.problemas)
    if (p.ehErro()) return true;
  return false;
}

std::optional<std::string> calcularChaveDedupe(const std::vector<std::pair<std::string, std::string>>& textos,
                                               const catalogo::Destino& destino,
                                               const nlohmann::ordered_json& escopo) {
  return mapeamento::calcularChaveDedupe(
      [&](std::string_view campo) -> const std::string* {
        for (const auto& [k, v] : textos)
          if (k == campo) return &v;
        return nullptr;
      },
      destino, escopo);
}

}  // namespace quarvo::validacao
