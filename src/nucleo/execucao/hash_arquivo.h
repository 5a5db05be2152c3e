#pragma once
// The fingerprint of a source file: the first part of every idempotency key the engine sends,
// so the same file (same name, size and row count) re-sent later sends the same keys. Pure,
// any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvo::execucao {

// 16 lower-case hex digits: two 32-bit lanes over the UTF-16 code units of `texto` (lane A is
// FNV-1a; lane B starts at 16777619 and multiplies by 2246822507), A then B.
std::string hashTexto(std::string_view texto);

// hashTexto of "{nome}|{tamanho}|{linhas}" (`linhas` = data rows).
std::string hashArquivo(std::string_view nome, std::uint64_t tamanho, std::uint64_t linhas);

}  // namespace quarvo::execucao
