#pragma once
// Regular expressions typed by users (the `substituir_regex` and `extrair_regex` steps, a
// field's `regex`), written in ECMAScript syntax and run by PCRE2 in UTF mode with JIT.
// The pattern is translated so that it behaves as JavaScript's RegExp without flags; what
// JavaScript refuses does not compile here either.
//
// Threads: a compiled RegexUsuario is immutable and may be used from any number of threads at
// once; obter() shares one compiled object per distinct pattern through a small process-wide
// cache guarded by a mutex.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::mapeamento {

class RegexUsuario {
 public:
  // The compiled pattern from the shared cache, or nullptr when the pattern does not compile.
  static std::shared_ptr<const RegexUsuario> obter(std::string_view padraoEcmascript);
  // Compiles without the cache; nullptr when it does not compile.
  static std::shared_ptr<const RegexUsuario> compilar(std::string_view padraoEcmascript);
  // A plain text searched for without regard to case (Unicode simple case folding).
  static std::shared_ptr<const RegexUsuario> literalSemCaso(std::string_view texto);

  ~RegexUsuario();
  RegexUsuario(const RegexUsuario&) = delete;
  RegexUsuario& operator=(const RegexUsuario&) = delete;

  // Groups of one match: [0] the whole match, then each capture group; nullopt for a group
  // that did not take part.
  using Grupos = std::vector<std::optional<std::string>>;

  // The first match, nullopt when there is none. Throws std::runtime_error when the matcher
  // gives up (match limit reached on a pathological pattern), so callers keep their value.
  std::optional<Grupos> primeira(std::string_view texto) const;
  // Whether the text contains a match; throws as primeira().
  bool contem(std::string_view texto) const;
  // Every match replaced by the replacement template, as String.prototype.replace with a
  // global regex: "$1".."$99", "$&", "$`", "$'", "$<nome>", "$$"; an unset group is empty.
  // Throws as primeira().
  std::string substituirTodos(std::string_view texto, std::string_view modelo) const;
  // Every match replaced by the literal text (no "$" handling). Throws as primeira().
  std::string substituirTodosLiteral(std::string_view texto, std::string_view substituto) const;

  std::size_t numeroDeGrupos() const { return m_grupos; }

  struct Impl;

 private:
  explicit RegexUsuario(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
  std::size_t m_grupos = 0;
};

// The pattern translated into PCRE2 syntax, or nullopt when ECMAScript would refuse it.
// Exposed for tests.
std::optional<std::string> traduzirPadraoEcmascript(std::string_view padrao);

}  // namespace quarvo::mapeamento
