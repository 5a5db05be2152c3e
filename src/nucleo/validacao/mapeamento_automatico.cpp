/*
 * Turns column headers and sample rows into suggested field mappings for a Destino. Header text
 * and field names go through the same normalisation, then each column is scored against the fields
 * by learned pick, name and sniffed content. sugerirMapeamento lets each column make its best
 * claim, settles clashes by confidence, and gives losing columns one more try on fields still
 * free. mapeamentoAutomatico runs that, adds constants for defaulted fields and then attaches
 * default chains. The passes share only local vectors indexed by column or by field position.
 */
#include "nucleo/validacao/mapeamento_automatico.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "nucleo/banco/aliases.h"
#include "nucleo/comum/texto.h"
#include "nucleo/mapeamento/leitores_texto.h"
#include "nucleo/mapeamento/normalizacao.h"
#include "nucleo/mapeamento/similaridade.h"
#include "nucleo/mapeamento/valor.h"
#include "nucleo/validacao/validadores.h"

namespace quarvo::validacao {

namespace {

using mapeamento::ehDigitoAscii;
using mapeamento::normalizarColuna;

// Optional minus, then at least one digit: "-12" passes, while "", "-" and "+5" do not. Length is
// not limited, since nothing is converted to a number.
bool inteiroPadrao(std::string_view s) {
  std::size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  if (i >= s.size()) return false;
  for (; i < s.size(); ++i)
    if (!ehDigitoAscii(s[i])) return false;
  return true;
}

// Tests the shape of the first ten characters only, so "2026-08-15T10:30" counts as a date. Month
// and day ranges are not checked in this branch.
bool dataPadrao(std::string_view s) {
  if (padraoData(s)) return true;
  auto d = [&](std::size_t i) { return i < s.size() && ehDigitoAscii(s[i]); };
  return d(0) && d(1) && d(2) && d(3) && s.size() > 4 && s[4] == '-' && d(5) && d(6) && s.size() > 7 &&
         s[7] == '-' && d(8) && d(9);
}

// Eight digits, or five, a hyphen and three: "01310100" and "01310-100" both pass.
bool cepPadrao(std::string_view s) {
  auto digitos = [&](std::size_t i, std::size_t n) {
    if (i + n > s.size()) return false;
    for (std::size_t k = 0; k < n; ++k)
      if (!ehDigitoAscii(s[i + k])) return false;
    return true;
  };
  if (s.size() == 8) return digitos(0, 8);
  return s.size() == 9 && digitos(0, 5) && s[5] == '-' && digitos(6, 3);
}

bool booleanoPadrao(const std::string& s) {
  const std::string m = comum::minusculas(s);
  for (std::string_view b : {"sim", "não", "nao", "s", "n", "true", "false", "1", "0", "x"})
    if (m == b) return true;
  return false;
}

// A Destino's fields with their names normalised once per call.
struct CampoPreparado {
  // Points into the Destino given to preparar, which must outlive the prepared list and keep its
  // fields in place.
  const catalogo::Campo* campo;
  std::string chave, rotulo;
  std::vector<std::string> aliases;
};

std::vector<CampoPreparado> preparar(const catalogo::Destino& destino) {
  std::vector<CampoPreparado> r;
  r.reserve(destino.campos.size());
  for (const auto& f : destino.campos) {
    CampoPreparado p{&f, normalizarColuna(f.campo), normalizarColuna(f.rotulo), {}};
    p.aliases.reserve(f.aliases.size());
    for (const auto& a : f.aliases) p.aliases.push_back(normalizarColuna(a));
    r.push_back(std::move(p));
  }
  return r;
}

// A row too short for the column yields an empty string, which tipoPorConteudo skips, so ragged
// rows do not count against a type. A negative position leaves no values and ends as "texto".
std::string sniffColuna(std::span<const std::vector<std::string>> amostra, int posicao) {
  if (amostra.empty()) return "texto";
  std::vector<std::string> valores;
  valores.reserve(amostra.size());
  for (const auto& linha : amostra)
    valores.push_back(posicao >= 0 && static_cast<std::size_t>(posicao) < linha.size()
                          ? linha[static_cast<std::size_t>(posicao)]
                          : std::string());
  return tipoPorConteudo(valores);
}

// Scores one column whose header `o` is already normalised. `livres`, when given, runs parallel to
// `campos` and hides the fields marked false; null offers every field.
std::optional<Sugestao> sugerirPreparado(const std::string& o, int posicao,
                                         const std::vector<CampoPreparado>& campos,
                                         const std::vector<bool>* livres, const AliasesAprendidos& aprendidos,
                                         const std::string& tipoConteudo, double minimo) {
  if (o.empty()) return std::nullopt;
  // Learned alias: the most recent matching pick (the list is oldest first).
  const std::string* aprendido = nullptr;
  // No early exit: the last match must win because the list runs from oldest to newest.
  for (const auto& [coluna, campo] : aprendidos)
    if (normalizarColuna(coluna) == o) aprendido = &campo;
  // If the learned field is taken or the Destino lacks it, control falls through to scoring by
  // name and content.
  if (aprendido) {
    for (std::size_t i = 0; i < campos.size(); ++i)
      if ((!livres || (*livres)[i]) && campos[i].campo->campo == *aprendido)
        return Sugestao{posicao, *aprendido, 1.0, "aprendido"};
  }
  const catalogo::Campo* melhor = nullptr;
  double melhorV = 0;
  std::string melhorMotivo;
  for (std::size_t i = 0; i < campos.size(); ++i) {
    if (livres && !(*livres)[i]) continue;
    const CampoPreparado& c = campos[i];
    double v = 0;
    const char* motivo = "";
    if (o == c.chave || o == c.rotulo) {
      v = 1, motivo = "exato";
    } else if (std::find(c.aliases.begin(), c.aliases.end(), o) != c.aliases.end()) {
      v = 0.97, motivo = "alias";
    } else {
      double s = std::max(mapeamento::similaridade(o, c.chave), mapeamento::similaridade(o, c.rotulo));
      for (const auto& a : c.aliases) s = std::max(s, mapeamento::similaridade(o, a));
      // The factor keeps a near match below an alias: similarity 0.86 gives 0.7912, and even 1.0
      // gives only 0.92.
      if (s >= 0.86) v = s * 0.92, motivo = "similar";
    }
    const bool compativel = tipoCompativel(tipoConteudo, *c.campo);
    if (v > 0 && compativel) {
      // Agreeing content lifts a name match: 0.7912 becomes 0.8412, enough for the second pass,
      // and an alias at 0.97 is capped at 1.
      v = std::min(1.0, v + 0.05);
    } else if (v == 0 && tipoConteudo != "texto" && compativel) {
      // Content alone gives 0.72, or 0.74 for a required field. That clears the first pass at 0.7
      // but not the second at 0.82, so a losing column is not placed by content alone.
      v = 0.72, motivo = "conteudo";
    }
    if (c.campo->obrigatorio && v > 0) v = std::min(1.0, v + 0.02);
    // Strictly greater, so on equal scores the field listed first in the Destino is kept.
    if (v > melhorV) {
      melhorV = v;
      melhor = c.campo;
      melhorMotivo = motivo;
    }
  }
  if (!melhor || melhorV < minimo) return std::nullopt;
  return Sugestao{posicao, melhor->campo, melhorV, melhorMotivo};
}

double arredondar3(double v) {
  return std::round(v * 1000) / 1000;
}

}  // namespace

std::string tipoPorConteudo(std::span<const std::string> valores) {
  std::vector<std::string> v;
  for (const auto& s : valores) {
    std::string t = comum::aparar(s);
    if (t.empty()) continue;
    v.push_back(std::move(t));
    if (v.size() == 60) break;
  }
  // Fewer than three usable values are too little evidence for a type.
  if (v.size() < 3) return "texto";
  const double n = static_cast<double>(v.size());
  auto fracao = [&](const std::function<bool(const std::string&)>& teste) {
    std::size_t k = 0;
    for (const auto& s : v)
      if (teste(s)) ++k;
    return static_cast<double>(k) / n;
  };
  // The order decides when several patterns fit: eight bare digits are tested as a CEP before an
  // integer, and a column of 1 and 0 becomes "inteiro" before "booleano" is tried. The share must
  // exceed the limit: of ten values, 0.7 needs eight and 0.85 needs nine.
  if (fracao([](const std::string& s) { return cpfValido(s); }) > 0.7) return "cpf";
  if (fracao([](const std::string& s) { return cnpjValido(s); }) > 0.7) return "cnpj";
  if (fracao([](const std::string& s) { return padraoEmail(s); }) > 0.7) return "email";
  if (fracao([](const std::string& s) { return dataPadrao(s); }) > 0.7) return "data";
  if (fracao([](const std::string& s) { return padraoMoeda(s); }) > 0.7) return "moeda";
  if (fracao([](const std::string& s) { return padraoTelefone(s); }) > 0.7) return "telefone";
  if (fracao([](const std::string& s) { return cepPadrao(s); }) > 0.7) return "cep";
  if (fracao([](const std::string& s) { return siglaUf(comum::maiusculas(s)); }) > 0.7) return "uf";
  if (fracao([](const std::string& s) { return inteiroPadrao(s); }) > 0.85) return "inteiro";
  if (fracao([](const std::string& s) { return booleanoPadrao(s); }) > 0.85) return "booleano";
  return "texto";
}

// "texto" fits no field, so unrecognised content neither raises a score nor creates a suggestion.
bool tipoCompativel(std::string_view t, const catalogo::Campo& campo) {
  const std::string_view f = campo.tipo;
  if (t == "cpf") return f == "cpf" || f == "cpf_cnpj";
  if (t == "cnpj") return f == "cnpj" || f == "cpf_cnpj";
  if (t == "email") return f == "email";
  if (t == "data") return f == "data" || f == "datahora";
  if (t == "telefone") return f == "telefone";
  if (t == "cep") return f == "cep";
  if (t == "uf") return f == "uf";
  if (t == "moeda") return f == "moeda" || f == "decimal";
  if (t == "inteiro") return f == "inteiro";
  if (t == "booleano") return f == "booleano";
  return false;
}

std::optional<Sugestao> sugerirCampo(std::string_view cabecalho, int posicao,
                                     const catalogo::Destino& destino, const OpcoesSugestao& opcoes) {
  const std::string o = normalizarColuna(cabecalho);
  if (o.empty()) return std::nullopt;
  return sugerirPreparado(o, posicao, preparar(destino), nullptr, opcoes.aprendidos,
                          sniffColuna(opcoes.amostra, posicao), opcoes.minimo);
}

std::vector<Sugestao> sugerirMapeamento(std::span<const std::string> cabecalhos,
                                        const catalogo::Destino& destino, const OpcoesSugestao& opcoes) {
  const std::vector<CampoPreparado> campos = preparar(destino);
  const std::size_t nc = cabecalhos.size();
  std::vector<std::string> normalizados(nc), tipos(nc);
  std::vector<std::optional<Sugestao>> primeira(nc);
  for (std::size_t c = 0; c < nc; ++c) {
    normalizados[c] = normalizarColuna(cabecalhos[c]);
    // A blank header stays without a suggestion and never joins the losers, so its empty type is
    // not read later.
    if (normalizados[c].empty()) continue;
    tipos[c] = sniffColuna(opcoes.amostra, static_cast<int>(c));
    primeira[c] = sugerirPreparado(normalizados[c], static_cast<int>(c), campos, nullptr, opcoes.aprendidos,
                                   tipos[c], 0.7);
  }
  // First pass: field -> holding suggestion.
  std::vector<std::optional<Sugestao>> detentor(campos.size());
  // The size returned for an unknown key is not reached here, because suggestions name only fields
  // taken from `campos`.
  auto indiceCampo = [&](const std::string& chave) {
    for (std::size_t i = 0; i < campos.size(); ++i)
      if (campos[i].campo->campo == chave) return i;
    return campos.size();
  };
  std::vector<int> perdedores;
  for (std::size_t c = 0; c < nc; ++c) {
    if (!primeira[c]) continue;
    const std::size_t i = indiceCampo(primeira[c]->campo);
    if (!detentor[i]) {
      // On equal confidence the leftmost column keeps the field. With 0.97 in column 0 and 1.0 in
      // column 2, column 2 takes over and column 0 joins the losers.
      detentor[i] = primeira[c];
    } else if (primeira[c]->confianca > detentor[i]->confianca) {
      perdedores.push_back(detentor[i]->indiceColuna);
      detentor[i] = primeira[c];
    } else {
      perdedores.push_back(static_cast<int>(c));
    }
  }
  // Second pass over the losers, against the fields nobody holds, at 0.82.
  std::vector<bool> livres(campos.size());
  for (std::size_t i = 0; i < campos.size(); ++i) livres[i] = !detentor[i];
  // Losers are served in the order they lost, and a field taken here is not contested again.
  for (int c : perdedores) {
    const auto s = sugerirPreparado(normalizados[static_cast<std::size_t>(c)], c, campos, &livres,
                                    opcoes.aprendidos, tipos[static_cast<std::size_t>(c)], 0.82);
    if (!s) continue;
    const std::size_t i = indiceCampo(s->campo);
    detentor[i] = s;
    // Without this, a later loser could overwrite the holder just set.
    livres[i] = false;
  }
  std::vector<Sugestao> r;
  for (auto& d : detentor)
    if (d) {
      // Rounded only after the conflicts are settled, so comparisons use full precision.
      d->confianca = arredondar3(d->confianca);
      r.push_back(std::move(*d));
    }
  // The holders are in field order until here. A column holds at most one field, so no two entries
  // compare equal.
  std::sort(r.begin(), r.end(),
            [](const Sugestao& a, const Sugestao& b) { return a.indiceColuna < b.indiceColuna; });
  return r;
}

std::vector<mapeamento::Mapeamento> mapeamentosIniciais(std::span<const Sugestao> sugestoes,
                                                        const catalogo::Destino& destino) {
  std::vector<mapeamento::Mapeamento> r;
  for (const auto& s : sugestoes) {
    mapeamento::Mapeamento m;
    m.campo = s.campo;
    m.origem = mapeamento::OrigemMapeamento::coluna(s.indiceColuna);
    m.confianca = s.confianca;
    r.push_back(std::move(m));
  }
  for (const auto& f : destino.campos) {
    if (!f.padrao || f.padrao->is_null()) continue;
    // A field that already has a column keeps it; its default is not added as a second mapping.
    if (std::any_of(r.begin(), r.end(), [&](const mapeamento::Mapeamento& m) { return m.campo == f.campo; }))
      continue;
    mapeamento::Mapeamento m;
    m.campo = f.campo;
    // The JSON default becomes text by the same conversion MontagemCompilada uses for its own
    // defaults.
    m.origem = mapeamento::OrigemMapeamento::constante(
        mapeamento::textoDoParametro(mapeamento::valorDeJson(*f.padrao)));
    r.push_back(std::move(m));
  }
  return r;
}

std::vector<mapeamento::Mapeamento> mapeamentoAutomatico(std::span<const std::string> cabecalhos,
                                                         const catalogo::Destino& destino,
                                                         const OpcoesSugestao& opcoes) {
  auto r = mapeamentosIniciais(sugerirMapeamento(cabecalhos, destino, opcoes), destino);
  // Constants are left without steps; only column mappings receive the chain for their field's
  // type.
  for (auto& m : r)
    if (m.origem.tipo == "coluna" && m.transformacoes.empty())
      if (const catalogo::Campo* f = destino.campo(m.campo))
        m.transformacoes = mapeamento::tratativasPadrao(f->tipo);
  return r;
}

// The order must stay oldest first, since sugerirPreparado takes the last match.
AliasesAprendidos carregarAprendidos(banco::Banco& banco, const std::string& destino) {
  return banco::carregarAliasesPorData(banco, destino);
}

}  // namespace quarvo::validacao
