/*
 * Turns the server's catalog diagnosis into entries with a readable Portuguese summary and filters
 * them for display. lerDiagnostico reads the answer and calls achadosDiagnostico for each
 * destination; filtrarDiagnostico then selects from the stored result without copying. The small
 * readers at the top give an empty or zero value for missing or mistyped members, so a partial
 * answer still produces a result.
 */
#include "nucleo/api/diagnostico.h"

#include "nucleo/comum/texto.h"

namespace quarvo::api {

namespace {

std::string texto(const Json& j, const char* chave) {
  if (!j.is_object() || !j.contains(chave) || !j[chave].is_string()) return {};
  return j[chave].get<std::string>();
}

std::int64_t inteiro(const Json& j, const char* chave) {
  if (!j.is_object() || !j.contains(chave)) return 0;
  const Json& v = j[chave];
  if (v.is_number_integer()) return v.get<std::int64_t>();
  // A fractional number loses its decimals: 3.9 reads as 3.
  if (v.is_number()) return static_cast<std::int64_t>(v.get<double>());
  return 0;
}

std::vector<std::string> textos(const Json& j, const char* chave) {
  std::vector<std::string> r;
  if (!j.is_object() || !j.contains(chave) || !j[chave].is_array()) return r;
  // Entries that are not text are kept as JSON text, so the number of items still matches what the
  // server reported.
  for (const auto& v : j[chave]) r.push_back(v.is_string() ? v.get<std::string>() : v.dump());
  return r;
}

std::string juntar(const std::vector<std::string>& lista, std::size_t ate) {
  std::string r;
  for (std::size_t i = 0; i < lista.size() && i < ate; ++i) {
    if (i) r += ", ";
    r += lista[i];
  }
  return r;
}

}  // namespace

std::string achadosDiagnostico(const Json& e) {
  std::vector<std::string> partes;
  // A finding is added only when its flag is present, boolean and has the telling value. A missing
  // flag says nothing and is not taken as a problem.
  if (e.is_object() && e.contains("tabelaExiste") && e["tabelaExiste"].is_boolean() &&
      !e["tabelaExiste"].get<bool>())
    partes.emplace_back("A tabela não existe nesta base; o módulo provavelmente não foi instalado.");
  if (e.is_object() && e.contains("semIsolamentoDeTenant") && e["semIsolamentoDeTenant"].is_boolean() &&
      e["semIsolamentoDeTenant"].get<bool>())
    partes.emplace_back("A tabela não tem a coluna de tenant declarada.");
  const auto colunas = textos(e, "colunasAusentes");
  if (!colunas.empty()) {
    // The total comes from the server, the count from the list. Nine missing columns out of 20
    // give "9 de 20 campos não existem: " with the first eight names and an ellipsis.
    std::string t = std::to_string(colunas.size()) + " de " + std::to_string(inteiro(e, "totalColunas")) +
                    " campos não existem: " + juntar(colunas, 8);
    if (colunas.size() > 8) t += "…";
    partes.push_back(std::move(t));
  }
  const auto chaves = textos(e, "chavesAusentes");
  if (!chaves.empty())
    partes.push_back("Chave de deduplicação usa colunas ausentes: " + juntar(chaves, chaves.size()));
  const std::string handler = texto(e, "handler");
  if (e.is_object() && e.contains("handler") && e["handler"].is_string() &&
      e.contains("handlerImplementado") && e["handlerImplementado"].is_boolean() &&
      !e["handlerImplementado"].get<bool>())
    partes.push_back("O tratamento especial \"" + handler + "\" não existe no servidor.");
  // Reached with no findings, which includes an entry that carries none of the members checked
  // above.
  if (partes.empty()) return "Todos os campos existem na tabela.";
  std::string r;
  for (const auto& p : partes) {
    if (!r.empty()) r += ' ';
    r += p;
  }
  return r;
}

Diagnostico lerDiagnostico(const Json& dados) {
  Diagnostico d;
  // The three counts are taken as sent, not recomputed from the list. Entries that are not objects
  // are dropped below, so the list can be shorter than `total`.
  d.emOrdem = inteiro(dados, "emOrdem");
  d.comProblema = inteiro(dados, "comProblema");
  d.total = inteiro(dados, "total");
  if (dados.is_object() && dados.contains("destinos") && dados["destinos"].is_array()) {
    for (const auto& e : dados["destinos"]) {
      if (!e.is_object()) continue;
      d.destinos.push_back(
          {texto(e, "chave"), texto(e, "tabela"), texto(e, "situacao"), achadosDiagnostico(e)});
    }
  }
  return d;
}

// The result points into diagnostico.destinos, so that object must outlive it and its list must
// not be changed meanwhile. Server order is kept.
std::vector<const EntradaDiagnostico*> filtrarDiagnostico(const Diagnostico& diagnostico,
                                                          ModoDiagnostico modo, std::string_view filtro) {
  // Trimmed and lowered once before the loop; a filter of blanks becomes empty and lets everything
  // through.
  const std::string alvo = comum::minusculas(comum::aparar(filtro));
  std::vector<const EntradaDiagnostico*> r;
  for (const auto& e : diagnostico.destinos) {
    // Anything but exactly "ok" counts as a problem, including an entry whose situation was
    // missing and was read as empty.
    if (modo == ModoDiagnostico::Problemas && e.situacao == "ok") continue;
    // The key is compared as sent (keys are lower case); the table name in lower case.
    if (!alvo.empty() && e.chave.find(alvo) == std::string::npos &&
        comum::minusculas(e.tabela).find(alvo) == std::string::npos)
      continue;
    r.push_back(&e);
  }
  return r;
}

}  // namespace quarvo::api
