/*
 * Decides which requests get a fault and rewords answers that were carried out. A JSON
 * configuration sets rates, a seed and scripted steps; for each request one call returns a
 * decision, taken from the first matching step or else drawn from the rates. When the decision
 * carries a forma, that value goes with the finished answer to the rewording method. All of this
 * shares one mutex and one generator, so the order of the draws is part of what a seed reproduces.
 */
#include "falhas.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>

namespace quarvo::plataforma {

namespace {

// Returns atual when the member is absent, which is how a partial configuration keeps its other
// rates. A member that is present must be a number: null throws as well.
double taxa(const nlohmann::ordered_json& c, const char* membro, double atual) {
  if (!c.contains(membro)) return atual;
  const auto& v = c[membro];
  if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1)
    throw std::runtime_error(std::string(membro) + " deve ser um número entre 0 e 1");
  return v.get<double>();
}

std::string dataHttp(int segundosAFrente) {
  const std::time_t t =
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) + segundosAFrente;
  std::tm tm{};
  // HTTP dates are in GMT, so the time is split as UTC, not local time.
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

bool formaValida(const std::string& f) {
  return f.empty() || f == "inversa" || f == "embaralhada" || f == "indiceRepetido" ||
         f == "indiceForaDoLote" || f == "semIdTexto" || f == "semIdLista" || f == "semIdStatus";
}

bool modoRetryAfterValido(const std::string& m) {
  return m == "zero" || m == "ausente" || m.starts_with("segundos:") || m.starts_with("data:");
}

}  // namespace

// Members are checked and applied one after another under the lock, so an exception leaves the
// ones before it already changed.
void InjetorFalhas::configurar(const nlohmann::ordered_json& c) {
  if (!c.is_object()) throw std::runtime_error("a configuração de falhas deve ser um objeto");
  std::lock_guard trava(m_mutex);
  m_taxa429 = taxa(c, "taxa429", m_taxa429);
  m_taxa500 = taxa(c, "taxa500", m_taxa500);
  m_taxa503 = taxa(c, "taxa503", m_taxa503);
  m_taxaQueda = taxa(c, "taxaQueda", m_taxaQueda);
  m_taxaAtraso = taxa(c, "taxaAtraso", m_taxaAtraso);
  if (c.contains("atrasoMs")) {
    if (!c["atrasoMs"].is_number_integer() || c["atrasoMs"].get<int>() < 0)
      throw std::runtime_error("atrasoMs deve ser um inteiro não negativo");
    m_atrasoMs = c["atrasoMs"].get<int>();
  }
  if (c.contains("retryAfter")) {
    if (!c["retryAfter"].is_string() || !modoRetryAfterValido(c["retryAfter"].get<std::string>()))
      throw std::runtime_error("retryAfter deve ser segundos:N, data:N, zero ou ausente");
    m_retryAfter = c["retryAfter"].get<std::string>();
  }
  if (c.contains("formaResposta")) {
    if (!c["formaResposta"].is_string() || !formaValida(c["formaResposta"].get<std::string>()))
      throw std::runtime_error("formaResposta desconhecida");
    m_forma = c["formaResposta"].get<std::string>();
  }
  if (c.contains("semente")) {
    if (!c["semente"].is_number_integer()) throw std::runtime_error("semente deve ser um inteiro");
    m_semente = c["semente"].get<std::uint64_t>();
    // Restarts the sequence even when the seed is the same as before, so sending it again repeats
    // the draws.
    m_gerador.seed(m_semente);
  }
  if (c.contains("roteiro")) {
    if (!c["roteiro"].is_array()) throw std::runtime_error("roteiro deve ser uma lista");
    // A new list replaces the steps still pending; an empty list just drops them.
    m_roteiro.clear();
    for (const auto& e : c["roteiro"]) {
      if (!e.is_object() || !e.contains("tipo") || !e["tipo"].is_string())
        throw std::runtime_error("cada passo do roteiro precisa de tipo");
      Roteiro r;
      r.tipo = e["tipo"].get<std::string>();
      if (r.tipo != "429" && r.tipo != "500" && r.tipo != "503" && r.tipo != "queda" &&
          r.tipo != "reinicio" && r.tipo != "atraso" && r.tipo != "ok" && r.tipo != "resposta" &&
          r.tipo != "forma")
        throw std::runtime_error("tipo de falha desconhecido: " + r.tipo);
      // From here an optional member of the wrong type is skipped and keeps its default, while a
      // bad forma or status below throws.
      if (e.contains("retryAfter") && e["retryAfter"].is_string())
        r.retryAfter = e["retryAfter"].get<std::string>();
      if (e.contains("atrasoMs") && e["atrasoMs"].is_number_integer()) r.atrasoMs = e["atrasoMs"].get<int>();
      if (e.contains("depois") && e["depois"].is_boolean()) r.depois = e["depois"].get<bool>();
      if (e.contains("metodo") && e["metodo"].is_string()) r.metodo = e["metodo"].get<std::string>();
      if (e.contains("caminho") && e["caminho"].is_string()) r.caminho = e["caminho"].get<std::string>();
      if (r.tipo == "forma") {
        if (!e.contains("forma") || !e["forma"].is_string() || !formaValida(e["forma"].get<std::string>()))
          throw std::runtime_error("um passo forma precisa de uma forma conhecida");
        r.forma = e["forma"].get<std::string>();
      }
      if (r.tipo == "resposta") {
        if (!e.contains("status") || !e["status"].is_number_integer())
          throw std::runtime_error("um passo resposta precisa de status");
        r.status = e["status"].get<int>();
        // corpoTexto wins over corpo and goes out as it is; corpo is serialized, so a JSON string
        // keeps its quotes.
        if (e.contains("corpoTexto") && e["corpoTexto"].is_string())
          r.corpo = e["corpoTexto"].get<std::string>();
        else if (e.contains("corpo"))
          r.corpo = e["corpo"].dump();
        if (e.contains("tipoConteudo") && e["tipoConteudo"].is_string())
          r.tipoConteudo = e["tipoConteudo"].get<std::string>();
        if (e.contains("cabecalhos") && e["cabecalhos"].is_object())
          for (const auto& [k, v] : e["cabecalhos"].items())
            if (v.is_string()) r.cabecalhos.emplace_back(k, v.get<std::string>());
      }
      m_roteiro.push_back(std::move(r));
    }
  }
}

void InjetorFalhas::limpar() {
  std::lock_guard trava(m_mutex);
  m_taxa429 = m_taxa500 = m_taxa503 = m_taxaQueda = 0;
  // decidir applies this rate only while the delay is above 0 ms, so 1 delays nothing until
  // atrasoMs is set.
  m_taxaAtraso = 1;
  m_atrasoMs = 0;
  m_retryAfter = "segundos:1";
  m_forma.clear();
  m_roteiro.clear();
  m_gerador.seed(m_semente);
}

nlohmann::ordered_json InjetorFalhas::estado() const {
  std::lock_guard trava(m_mutex);
  nlohmann::ordered_json j;
  j["taxa429"] = m_taxa429;
  j["taxa500"] = m_taxa500;
  j["taxa503"] = m_taxa503;
  j["taxaQueda"] = m_taxaQueda;
  j["taxaAtraso"] = m_taxaAtraso;
  j["atrasoMs"] = m_atrasoMs;
  j["retryAfter"] = m_retryAfter;
  j["formaResposta"] = m_forma;
  j["semente"] = m_semente;
  j["roteiroPendente"] = m_roteiro.size();
  return j;
}

std::string InjetorFalhas::valorRetryAfter(const std::string& modo) const {
  if (modo == "ausente") return "";
  if (modo == "zero") return "0";
  // Drops the nine characters of the prefix: segundos:30 gives 30.
  if (modo.starts_with("segundos:")) return modo.substr(9);
  if (modo.starts_with("data:")) {
    int s = 0;
    try {
      // data:60 gives a date one minute ahead; text that is no number, or too large for an int,
      // leaves 0 and so the current time.
      s = std::stoi(modo.substr(5));
    } catch (...) {
    }
    return dataHttp(s);
  }
  return modo;  // a literal header value
}

DecisaoFalha InjetorFalhas::decidir(const std::string& metodo, const std::string& caminho, bool rotaDeDestino,
                                    bool conexaoReusada) {
  std::lock_guard trava(m_mutex);
  DecisaoFalha d;
  // The first step that fits is used up; steps passed over stay in place for later requests. With
  // a 500 for POST followed by a 429 for any method, a GET takes the 429 and the next POST the
  // 500.
  for (auto it = m_roteiro.begin(); it != m_roteiro.end(); ++it) {
    if (!it->metodo.empty() && it->metodo != metodo) continue;
    if (it->caminho.empty() ? !rotaDeDestino : caminho.find(it->caminho) == std::string::npos) continue;
    if (it->tipo == "reinicio" && !conexaoReusada) continue;
    // Copied because the erase below destroys the element that the iterator points to.
    const Roteiro r = *it;
    m_roteiro.erase(it);
    (r.depois ? d.atrasoDepoisMs : d.atrasoMs) = r.atrasoMs;
    // An ok step lets the request through with at most its delay, and shields it from the rates
    // below.
    if (r.tipo == "ok") return d;
    d.tipo = r.tipo;
    if (r.tipo == "forma") {
      d.forma = r.forma;
      return d;
    }
    if (r.tipo == "resposta") {
      d.status = r.status;
      d.corpo = r.corpo;
      d.tipoConteudo = r.tipoConteudo;
      d.cabecalhos = r.cabecalhos;
    } else if (r.tipo == "queda") {
      d.queda = true;
    } else if (r.tipo == "reinicio") {
      d.reinicio = true;
    } else if (r.tipo == "429") {
      d.status = 429;
      const std::string v = valorRetryAfter(r.retryAfter.value_or(m_retryAfter));
      if (!v.empty()) d.retryAfter = v;
    } else if (r.tipo == "500" || r.tipo == "503") {
      d.status = std::stoi(r.tipo);
    }
    return d;
  }
  if (!rotaDeDestino) return d;
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // u is at least 0 and below 1, so a rate of 1 always hits and 0 never does.
  if (m_atrasoMs > 0 && u(m_gerador) < m_taxaAtraso) d.atrasoMs = m_atrasoMs;
  if (m_taxa429 + m_taxa500 + m_taxa503 > 0) {
    // One draw is shared by the three statuses, each owning a stretch between 0 and 1. With rates
    // 0.2, 0.1 and 0.1, a draw of 0.15 gives 429, 0.25 gives 500, 0.35 gives 503 and 0.6 none. If
    // the rates add up to more than 1, the later ones are cut short.
    const double x = u(m_gerador);
    if (x < m_taxa429) {
      d.status = 429;
      d.tipo = "429";
      const std::string v = valorRetryAfter(m_retryAfter);
      if (!v.empty()) d.retryAfter = v;
      return d;
    }
    if (x < m_taxa429 + m_taxa500) {
      d.status = 500;
      d.tipo = "500";
      return d;
    }
    if (x < m_taxa429 + m_taxa500 + m_taxa503) {
      d.status = 503;
      d.tipo = "503";
      return d;
    }
  }
  if (m_taxaQueda > 0 && u(m_gerador) < m_taxaQueda) {
    d.queda = true;
    d.tipo = "queda";
  }
  // A request answered with a status has returned above, so the form goes only with one that is
  // carried out.
  d.forma = m_forma;
  return d;
}

void InjetorFalhas::reformar(const std::string& forma, Resposta& resposta) {
  // The record was stored; only the answer loses what names it.
  if (forma == "semIdTexto") {
    resposta.corpo = nullptr;
    resposta.bruto = "gravado";
    resposta.tipoBruto = "text/plain";
    return;
  }
  if (forma == "semIdLista") {
    resposta.corpo = Json::array();
    return;
  }
  if (forma == "semIdStatus") {
    resposta.corpo = Json{{"status", "recebido"}};
    return;
  }
  auto& corpo = resposta.corpo;
  // The forms below rearrange a batch, so an answer without entries stays as it is.
  if (forma.empty() || !corpo.is_object() || !corpo.contains("resultados")) return;
  auto& resultados = corpo["resultados"];
  if (!resultados.is_array() || resultados.empty()) return;
  if (forma == "inversa") {
    std::reverse(resultados.begin(), resultados.end());
  } else if (forma == "embaralhada") {
    // Shuffling draws from the generator decidir uses, so it needs the lock and also moves the
    // sequence on.
    std::lock_guard trava(m_mutex);
    std::shuffle(resultados.begin(), resultados.end(), m_gerador);
  } else if (forma == "indiceRepetido") {
    // Three entries numbered 0, 1, 2 become 0, 1, 0; with a single entry nothing changes.
    resultados.back()["indice"] = resultados.front()["indice"];
  } else if (forma == "indiceForaDoLote") {
    // Valid rows run from 0 to size minus 1, so three entries become 0, 1, 3.
    resultados.back()["indice"] = resultados.size();
  }
}

}  // namespace quarvo::plataforma
