#include "nucleo/validacao/montagem.h"

#include "nucleo/comum/numero.h"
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

// The text is exactly how a number is written ("1234.56", "0.125", "-3").
bool ehTextoDeNumero(const std::string& x) {
  const auto n = comum::lerNumeroInicial(x);
  return n && comum::textoDeNumero(*n) == x;
}

}  // namespace

struct MontagemCompilada::Dados {
  struct MapeamentoCompilado {
    std::string campo;
    int indiceCampo = -1;  // position in destino->campos; -1: not a field of the destination
    int vaga = -1;         // position of that field in `relevantes`
    mapeamento::OrigemCompilada origem;
    mapeamento::TabelaDePara dePara;
    mapeamento::CadeiaTratativas cadeia;
    bool normalizar = true;  // false: the chain's last step already leaves the type's form
    // A decimal or moeda field whose chain ends by reading the number (numero_br, numero_us):
    // its result, when it is a number's own text, is final (see montar).
    bool numeroLido = false;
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
  // Per position in `relevantes`, the last active mapping that gives the field (or nullptr).
  std::vector<const MapeamentoCompilado*> ultimoDoCampo;
  std::unordered_map<std::string_view, std::size_t> posicao;  // field key -> position
};

namespace {

// Payload: the scope first, then every field that is sent.
void iniciarPayload(const MontagemCompilada::Dados& d, nlohmann::ordered_json& payload) {
  payload = d.escopo;
  auto& objeto = payload.get_ref<nlohmann::ordered_json::object_t&>();
  objeto.nlohmann::ordered_json::object_t::Container::reserve(objeto.size() + d.relevantes.size());
}

void adicionarAoPayload(const MontagemCompilada::Dados& d, std::size_t i, const std::string& texto,
                        nlohmann::ordered_json& payload) {
  const catalogo::Campo& f = d.destino->campos[i];
  const auto& cc = d.campos[i];
  if (texto.empty() || f.auxiliar) return;
  auto j = mapeamento::converterParaPayload(texto, cc.tipo, cc.tamanhoMax);
  if (!j) return;
  if (cc.noEscopo)
    payload[f.campo] = std::move(*j);
  else  // field keys are unique: no need to search the object for it
    payload.get_ref<nlohmann::ordered_json::object_t&>()
        .nlohmann::ordered_json::object_t::Container::emplace_back(f.campo, std::move(*j));
}

}  // namespace

MontagemCompilada::MontagemCompilada(const ContextoMontagem& c) {
  auto d = std::make_unique<Dados>();
  d->destino = c.destino;
  d->lookups = c.lookups;
  d->escopo = c.escopo.is_object() ? c.escopo : nlohmann::ordered_json::object();
  d->aplicarCorrecoes = c.aplicarCorrecoes;
  d->filtros = mapeamento::FiltrosCompilados(c.config.filtros);
  const auto& campos = c.destino->campos;
  auto& posicao = d->posicao;
  for (std::size_t i = 0; i < campos.size(); ++i) posicao.emplace(campos[i].campo, i);
  for (const auto& m : c.config.mapeamentos) {
    if (!m.ativo) continue;
    Dados::MapeamentoCompilado mc;
    mc.campo = m.campo;
    if (const auto it = posicao.find(m.campo); it != posicao.end())
      mc.indiceCampo = static_cast<int>(it->second);
    mc.origem = mapeamento::OrigemCompilada(m.origem, c.cabecalhos);
    if (m.dePara) mc.dePara = mapeamento::TabelaDePara(*m.dePara);
    // The type normalisation starts by trimming and some last steps already leave the type's
    // form: a trailing trim is dropped and the normalisation skipped after such a step, so the
    // value is not cleaned twice. The results are the same.
    std::vector<mapeamento::Tratativa> passos = m.transformacoes;
    auto ultimo = [&]() -> const mapeamento::Tratativa* {
      for (auto it = passos.rbegin(); it != passos.rend(); ++it)
        if (it->ativo && mapeamento::tratativaImplementada(it->tipo)) return &*it;
      return nullptr;
    };
    if (const auto* t = ultimo(); t && t->tipo == "trim") passos.erase(passos.begin() + (t - passos.data()));
    if (mc.indiceCampo >= 0)
      if (const auto* t = ultimo();
          t && mapeamento::tratativaJaNormaliza(
                   t->tipo, mapeamento::tipoCampoDe(campos[static_cast<std::size_t>(mc.indiceCampo)].tipo)))
        mc.normalizar = false;
    if (mc.indiceCampo >= 0)
      if (const auto* t = ultimo(); t && (t->tipo == "numero_br" || t->tipo == "numero_us")) {
        const auto tipo = mapeamento::tipoCampoDe(campos[static_cast<std::size_t>(mc.indiceCampo)].tipo);
        mc.numeroLido = tipo == mapeamento::TipoCampo::Decimal || tipo == mapeamento::TipoCampo::Moeda;
      }
    mc.cadeia = mapeamento::CadeiaTratativas(passos);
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
  std::vector<int> vaga(campos.size(), -1);
  for (std::size_t i = 0; i < campos.size(); ++i)
    if (mapeado[i] || d->campos[i].padrao || campos[i].obrigatorio) {
      vaga[i] = static_cast<int>(d->relevantes.size());
      d->relevantes.push_back(i);
    }
  d->ultimoDoCampo.assign(d->relevantes.size(), nullptr);
  for (auto& m : d->mapeamentos)
    if (m.indiceCampo >= 0) {
      m.vaga = vaga[static_cast<std::size_t>(m.indiceCampo)];
      d->ultimoDoCampo[static_cast<std::size_t>(m.vaga)] = &m;
    }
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
                                          long long numeroLinha, bool comPayload) const {
  const Dados& d = *m_dados;
  const auto& campos = d.destino->campos;
  LinhaProcessada l;
  l.numeroLinha = numeroLinha;
  l.indice = indice;
  if (!d.filtros.passa(celulas)) {
    l.ignorada = true;
    return l;
  }

  // Per-row values are held only for the fields in `relevantes` (k: position there), not for
  // the destination's every field.
  const std::size_t nRelevantes = d.relevantes.size();

  // Sources: the value of each field (the last active mapping of a field gives it), evaluated
  // straight into the field's slot.
  std::vector<std::optional<std::string>> valores(nRelevantes);
  std::string avulso;  // for mappings to keys the destination lacks
  for (const auto& m : d.mapeamentos) {
    std::string& v = m.vaga >= 0 ? valores[static_cast<std::size_t>(m.vaga)].emplace() : avulso;
    try {
      m.origem.avaliar(celulas, v);
      if (const std::string* s = m.dePara.substituto(v)) v = *s;
    } catch (const mapeamento::ErroFormula& e) {
      l.problemas.push_back(Problema{m.campo, m.campo, std::string(kSeveridadeErro), "expressao", e.what(),
                                     std::nullopt, std::nullopt});
      marcarEstagio(l, kEstagioMapeamento);
      v.clear();
    }
  }

  // Chains, normalisation by type and links.
  std::vector<std::optional<std::string>> textos(nRelevantes);
  static const std::string kVazio;
  for (const auto& m : d.mapeamentos) {
    if (m.vaga < 0) continue;
    const auto k = static_cast<std::size_t>(m.vaga);
    const auto i = static_cast<std::size_t>(m.indiceCampo);
    const Dados::CampoCompilado& cc = d.campos[i];
    auto& valor = valores[k];
    // A later mapping of the same field reads the value again: move it only from the last.
    const bool ultimoDoCampo = d.ultimoDoCampo[k] == &m;
    std::string x;
    if (!m.cadeia.vazia()) {
      x = m.cadeia.aplicar(valor ? *valor : kVazio);
      // A number the chain has already read is not read again: the automatic reading takes
      // a dot followed by three digits for a thousands mark, which would turn the 0,125 the
      // chain read into 125.
      if (m.normalizar && !(m.numeroLido && ehTextoDeNumero(x)))
        x = mapeamento::normalizarPorTipo(std::move(x), cc.tipo);
    } else if (valor && ultimoDoCampo) {
      x = mapeamento::normalizarPorTipo(std::move(*valor), cc.tipo);
    } else {
      x = mapeamento::normalizarPorTipo(valor ? std::string_view(*valor) : std::string_view(), cc.tipo);
    }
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
    textos[k] = std::move(x);
  }

  // Defaults apply only to fields without an active mapping.
  for (std::size_t k = 0; k < nRelevantes; ++k)
    if (!textos[k] && d.campos[d.relevantes[k]].padrao) textos[k] = *d.campos[d.relevantes[k]].padrao;

  // Validation, with safe corrections when allowed. Every problem of a field is found on the
  // value before any correction.
  std::vector<Problema> achados;
  for (std::size_t k = 0; k < nRelevantes; ++k) {
    const std::size_t i = d.relevantes[k];
    auto& texto = textos[k];
    const bool vazio = !texto || texto->empty();
    if (vazio && !campos[i].obrigatorio) continue;
    // A required field the scope fills (the chosen class) is present in every payload.
    if (vazio && d.campos[i].preenchidoPeloEscopo) continue;
    achados.clear();
    validarCampo(d.campos[i].regra,
                 vazio ? std::optional<std::string_view>() : std::optional<std::string_view>(*texto),
                 achados);
    std::string corrigido;
    bool corrigiu = false;
    for (auto& p : achados) {
      if (d.aplicarCorrecoes && correcaoSegura(p)) {
        l.correcoes.push_back(
            {campos[i].campo, p.codigo, corrigiu ? corrigido : texto.value_or(""), *p.correcao});
        corrigido = *p.correcao;
        corrigiu = true;
        continue;
      }
      if (p.ehErro()) marcarEstagio(l, kEstagioValidacao);
      l.problemas.push_back(std::move(p));
    }
    if (corrigiu) texto = std::move(corrigido);
  }

  // Payload: the scope first, then every field that is sent.
  if (comPayload) {
    iniciarPayload(d, l.payload);
    for (std::size_t k = 0; k < nRelevantes; ++k)
      if (textos[k]) adicionarAoPayload(d, d.relevantes[k], *textos[k], l.payload);
  }

  l.textos.reserve(nRelevantes);
  for (std::size_t k = 0; k < nRelevantes; ++k)
    if (textos[k]) l.textos.emplace_back(campos[d.relevantes[k]].campo, std::move(*textos[k]));
  l.chaveDedupe = calcularChaveDedupe(l.textos, *d.destino, d.escopo);
  return l;
}

void MontagemCompilada::completarPayload(LinhaProcessada& l) const {
  if (l.ignorada) return;
  const Dados& d = *m_dados;
  // l.textos is in the order montar() walks the fields, so the members come out in its order.
  iniciarPayload(d, l.payload);
  for (const auto& [campo, texto] : l.textos)
    if (const auto it = d.posicao.find(campo); it != d.posicao.end())
      adicionarAoPayload(d, it->second, texto, l.payload);
}

LinhaProcessada montarLinha(std::span<const std::string> celulas, long long indice, long long numeroLinha,
                            const ContextoMontagem& contexto) {
  return MontagemCompilada(contexto).montar(celulas, indice, numeroLinha, true);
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
