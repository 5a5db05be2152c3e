/*
 * Turns the rules, row counts and times of a run into short Portuguese texts and a percentage.
 * linhaResumoRegras builds on the two label functions; the others stand alone.
 */
#include "nucleo/shell/textos_execucao.h"

#include <cmath>

namespace quarvo::shell {

std::string rotuloModo(execucao::ModoEscrita modo) {
  // Without a default case, a compiler that warns about switches can point out an enumerator added
  // later; a value outside the enum gives an empty text.
  switch (modo) {
    case execucao::ModoEscrita::Criar:
      return "criar registros novos";
    case execucao::ModoEscrita::Upsert:
      return "criar e atualizar";
    case execucao::ModoEscrita::Atualizar:
      return "só atualizar";
  }
  return {};
}

std::string rotuloAoDuplicar(execucao::AoDuplicar aoDuplicar) {
  switch (aoDuplicar) {
    case execucao::AoDuplicar::Ignorar:
      return "ignorar";
    case execucao::AoDuplicar::Atualizar:
      return "atualizar";
    case execucao::AoDuplicar::CriarAssimMesmo:
      return "criar mesmo assim";
  }
  return {};
}

std::string linhaResumoRegras(const Regras& r) {
  std::string s = "Modo: " + rotuloModo(r.modo) + " · Duplicados: " + rotuloAoDuplicar(r.aoDuplicar) + " · " +
                  std::to_string(r.paralelismo) + " requisição(ões) simultânea(s)";
  if (r.usarLote) s += " · lotes de " + std::to_string(r.tamanhoLote);
  if (r.modo != execucao::ModoEscrita::Criar) {
    s += " · ";
    // An unset list means that no field is singled out, whereas an empty list is set and reads "0
    // campo(s)".
    s += r.camposAtualizaveis
             ? std::to_string(r.camposAtualizaveis->size()) + " campo(s) autorizados a sobrescrever"
             : std::string("todos os campos preenchidos sobrescrevem");
    s += r.naoSobrescreverComVazio ? " · vazio preserva" : " · vazio apaga";
  }
  return s;
}

int percentualConcluido(const banco::ContagemLinhas& c) {
  if (c.total <= 0) return 0;
  // Converted to double so that the division keeps its fraction: 1 of 3 gives 33. Rounding means
  // that 999 of 1000 already shows 100.
  const double feitas = static_cast<double>(c.ok + c.duplicado + c.erro + c.ignorado);
  return static_cast<int>(std::lround(feitas / static_cast<double>(c.total) * 100.0));
}

std::string textoTempoRestante(std::int64_t ms) {
  // Rounded before the units are split, so 59600 ms becomes 60 s and reads "1min 0s", not "60s".
  // Negative times count as zero.
  const std::int64_t s = std::llround(static_cast<double>(ms < 0 ? 0 : ms) / 1000.0);
  if (s < 60) return std::to_string(s) + "s";
  if (s < 3600) return std::to_string(s / 60) + "min " + std::to_string(s % 60) + "s";
  return std::to_string(s / 3600) + "h " + std::to_string((s % 3600) / 60) + "min";
}

}  // namespace quarvo::shell
