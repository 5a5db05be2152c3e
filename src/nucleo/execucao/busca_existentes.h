#pragma once
// Server lookups made around an import: which records already exist for a list of natural
// keys, and the current field values of existing records. Both go in blocks and never fail:
// a block whose call fails is skipped (its keys or ids are simply missing from the answer).
//
// Threads: blocking; any thread (the ClienteApi is shared safely). The abort flag may be set
// from another thread and is read before each block.
#include <atomic>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/api/cliente_api.h"
#include "nucleo/catalogo/catalogo.h"

namespace quarvo::execucao {

// Natural key (chave_dedupe) -> platform id, as text.
using MapaExistentes = std::unordered_map<std::string, std::string>;
// Platform id (text) -> object of field -> current value.
using MapaValores = std::unordered_map<std::string, nlohmann::ordered_json>;

struct OpcoesBusca {
  std::size_t bloco = 500;                   // keys or ids per request
  const std::atomic<bool>* sinal = nullptr;  // true stops before the next block
};

// POST `buscar` with {"chaves": [...]} per block; the `existentes` maps of the answers merged.
// Empty at once when the Destino has no `buscar` or no key is given.
MapaExistentes buscarExistentes(const api::ClienteApi& cliente, const catalogo::Destino& destino,
                                const std::vector<std::string>& chaves, const OpcoesBusca& opcoes = {});

// POST `valores` with {"ids": [...], "campos": [...]} per block; the `valores` maps merged.
// Empty at once when the Destino has no `valores` or no id is given.
MapaValores buscarValores(const api::ClienteApi& cliente, const catalogo::Destino& destino,
                          const std::vector<std::string>& ids, const std::vector<std::string>& campos,
                          const OpcoesBusca& opcoes = {});

// An id from an answer as text: a string as is, a number in its JSON form; nullopt for null
// or anything else.
std::optional<std::string> textoDeId(const nlohmann::ordered_json& valor);

}  // namespace quarvo::execucao
