/*
 * Stores column-to-field pairs learned per destino through one upsert and reads them back as a map
 * or as a list in order of last change, with columns returned in the normalised form they were
 * stored in.
 */
#include "nucleo/banco/aliases.h"

#include "nucleo/comum/relogio.h"
#include "nucleo/comum/texto.h"

namespace quarvo::banco {

void aprenderAlias(Banco& banco, const std::string& destino, const std::string& coluna,
                   const std::string& campo) {
  // " Nome " and "NOME" both become "nome" and so share one row; a header of only blanks becomes
  // empty and is dropped by the next check.
  const std::string chave = comum::minusculas(comum::aparar(coluna));
  if (chave.empty() || campo.empty()) return;
  // Here excluded.campo is the incoming value and plain ocorrencias the stored one, so a second
  // call takes 1 to 2 even when the field changes.
  banco.executarSql(
      "INSERT INTO aliases_aprendidos (destino, coluna, campo, ocorrencias, atualizado_em) VALUES (?, ?, ?, "
      "1, ?) "
      "ON CONFLICT (destino, coluna) DO UPDATE SET campo = excluded.campo, ocorrencias = ocorrencias + 1, "
      "atualizado_em = excluded.atualizado_em",
      {destino, chave, campo, comum::agoraIso()});
}

std::map<std::string, std::string> carregarAliases(Banco& banco, const std::string& destino) {
  std::map<std::string, std::string> r;
  for (const auto& l :
       banco.consultarSql("SELECT coluna, campo FROM aliases_aprendidos WHERE destino = ?", {destino}))
    r[l.valores()[0].comoTexto()] = l.valores()[1].comoTexto();
  return r;
}

std::vector<std::pair<std::string, std::string>> carregarAliasesPorData(Banco& banco,
                                                                        const std::string& destino) {
  std::vector<std::pair<std::string, std::string>> r;
  for (const auto& l : banco.consultarSql(
           "SELECT coluna, campo FROM aliases_aprendidos WHERE destino = ? ORDER BY atualizado_em, coluna",
           {destino}))
    r.emplace_back(l.valores()[0].comoTexto(), l.valores()[1].comoTexto());
  return r;
}

}  // namespace quarvo::banco
