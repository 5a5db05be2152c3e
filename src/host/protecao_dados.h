#pragma once
// Per-user data protection: seals a value so that only the same operating-system user can
// read it back. On Windows DPAPI; on Linux the Secret Service (a random key kept in the user's
// keyring seals every value with libsodium's secretbox). Sealed values are printable text.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quarvo::host {

class ProtetorDados {
 public:
  virtual ~ProtetorDados() = default;
  // The sealed form of `claro`, or nullopt when sealing failed. Any thread.
  virtual std::optional<std::string> proteger(std::string_view claro) = 0;
  // The clear value, or nullopt when `selado` is damaged, foreign or cannot be opened. Any thread.
  virtual std::optional<std::string> desproteger(std::string_view selado) = 0;
};

// The operating system's protector, or nullptr when this machine offers none (on Linux: no
// session bus or no keyring, the usual case of a headless machine). Looked up once per
// process; the result is shared and safe to use from any thread.
std::shared_ptr<ProtetorDados> protetorDoSistema();

// A protector sealing with a key held in memory (libsodium secretbox). Used by the Secret
// Service protector once its key is known, and by tests as an injected protector.
std::shared_ptr<ProtetorDados> protetorComChave(std::string_view chave32Bytes);

}  // namespace quarvo::host
