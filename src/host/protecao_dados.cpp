/*
 * Seals short texts for the current user and opens them again. Each protector turns clear text
 * into a scheme prefix plus base64, and refuses text with another prefix before decoding it.
 * protetorDoSistema picks the platform's protector once per process. On Windows that is DPAPI,
 * which holds no key here; elsewhere a key is read from the keyring, or created and stored there,
 * then handed to protetorComChave. libsodium must be initialised before either entry point builds
 * a protector, so both go through iniciarSodium first.
 */
#include "host/protecao_dados.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// wincrypt.h needs windows.h first.
#include <wincrypt.h>
#else
#include <libsecret/secret.h>
#include <unistd.h>
#endif

namespace quarvo::host {

namespace {

// The prefix records which scheme sealed a value. Changing one makes values already stored under
// it unreadable, since desproteger compares it before anything else.
constexpr std::string_view kPrefixoCaixa = "sb1:";
constexpr std::string_view kPrefixoDpapi = "dp1:";

// sodium_init answers 0 the first time, 1 when already initialised and -1 on failure, hence the >=
// 0. The static keeps the first outcome, so a failure is not retried.
bool iniciarSodium() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

std::string paraBase64(const unsigned char* dados, std::size_t n) {
  // The encoded length counts the terminating NUL: 3 bytes need 5 characters here, and the resize
  // below cuts the text back to 4.
  std::string saida(sodium_base64_encoded_len(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(saida.data(), saida.size(), dados, n, sodium_base64_VARIANT_ORIGINAL);
  saida.resize(std::char_traits<char>::length(saida.c_str()));
  return saida;
}

std::optional<std::vector<unsigned char>> deBase64(std::string_view texto) {
  // Rounded up so that an incomplete last group still fits: 4 characters get room for 6 bytes
  // although they decode to 3 at most. The true length comes back in n.
  std::vector<unsigned char> bin(texto.size() / 4 * 3 + 3);
  std::size_t n = 0;
  // No characters are listed as ignorable and no end pointer is passed, so a blank, a line break
  // or trailing junk fails the whole decoding instead of yielding a partial result.
  if (sodium_base642bin(bin.data(), bin.size(), texto.data(), texto.size(), nullptr, &n, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  bin.resize(n);
  return bin;
}

// Sealed layout, before base64: nonce, then authentication tag, then ciphertext. The key does not
// change after construction, so concurrent calls share it without a lock.
class ProtetorCaixa final : public ProtetorDados {
 public:
  explicit ProtetorCaixa(std::string_view chave) {
    std::fill(m_chave, m_chave + sizeof m_chave, 0);
    std::copy_n(chave.begin(), std::min(chave.size(), sizeof m_chave), m_chave);
  }
  // sodium_memzero is used because the compiler may drop a plain memset on memory about to be
  // released.
  ~ProtetorCaixa() override { sodium_memzero(m_chave, sizeof m_chave); }

  std::optional<std::string> proteger(std::string_view claro) override {
    // With a 24-byte nonce and a 16-byte tag, 5 clear bytes make 45 raw bytes, 60 base64
    // characters and 64 with the prefix.
    std::vector<unsigned char> saida(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + claro.size());
    // A nonce must not repeat under one key, so each call draws a new one; sealing the same text
    // twice therefore gives different results. It travels in front of the ciphertext because
    // opening needs it.
    randombytes_buf(saida.data(), crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(saida.data() + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(claro.data()), claro.size(),
                              saida.data(), m_chave) != 0)
      return std::nullopt;
    return std::string(kPrefixoCaixa) + paraBase64(saida.data(), saida.size());
  }

  std::optional<std::string> desproteger(std::string_view selado) override {
    if (!selado.starts_with(kPrefixoCaixa)) return std::nullopt;
    const auto bin = deBase64(selado.substr(kPrefixoCaixa.size()));
    // Must precede the subtraction below, which is unsigned and would wrap to a huge size on a
    // short input. Exactly nonce plus tag is valid and opens to an empty text.
    if (!bin || bin->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    std::string claro(bin->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified as part of opening, so a changed byte or a different key gives nullopt,
    // not garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(claro.data()),
                                   bin->data() + crypto_secretbox_NONCEBYTES,
                                   bin->size() - crypto_secretbox_NONCEBYTES, bin->data(), m_chave) != 0)
      return std::nullopt;
    return claro;
  }

 private:
  unsigned char m_chave[crypto_secretbox_KEYBYTES];
};

#ifdef _WIN32

class ProtetorDpapi final : public ProtetorDados {
 public:
  std::optional<std::string> proteger(std::string_view claro) override {
    DATA_BLOB entrada{static_cast<DWORD>(claro.size()),
                      reinterpret_cast<BYTE*>(const_cast<char*>(claro.data()))};
    DATA_BLOB saida{};
    // With UI forbidden the call fails rather than showing a prompt. The machine-wide flag is not
    // set, so the result is tied to the current user.
    if (!CryptProtectData(&entrada, L"Quarvo Importador", nullptr, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &saida))
      return std::nullopt;
    std::string r = std::string(kPrefixoDpapi) + paraBase64(saida.pbData, saida.cbData);
    // The API allocates the output buffer and leaves it to the caller to release with LocalFree,
    // after its bytes have been copied out.
    LocalFree(saida.pbData);
    return r;
  }

  std::optional<std::string> desproteger(std::string_view selado) override {
    if (!selado.starts_with(kPrefixoDpapi)) return std::nullopt;
    auto bin = deBase64(selado.substr(kPrefixoDpapi.size()));
    if (!bin) return std::nullopt;
    DATA_BLOB entrada{static_cast<DWORD>(bin->size()), bin->data()};
    DATA_BLOB saida{};
    if (!CryptUnprotectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &saida))
      return std::nullopt;
    std::string r(reinterpret_cast<const char*>(saida.pbData), saida.cbData);
    // The buffer holds the clear text, so it is wiped before going back to the heap.
    SecureZeroMemory(saida.pbData, saida.cbData);
    LocalFree(saida.pbData);
    return r;
  }
};

// Nothing is probed here: if DPAPI cannot work, that shows only as nullopt from the protector's
// methods.
std::shared_ptr<ProtetorDados> abrirProtetorSistema() {
  return std::make_shared<ProtetorDpapi>();
}

#else

// The schema name and the "finalidade" attribute are what the stored key is found by. Changing
// either hides the existing key, a new one is created, and values sealed earlier no longer open.
const SecretSchema* esquemaChave() {
  static const SecretSchema esquema = {
      "br.com.quarvo.importador.ChaveSessao",
      SECRET_SCHEMA_NONE,
      {{"finalidade", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &esquema;
}

// libsecret talks to the session bus; without one it could try to start a bus on its own.
bool haBarramentoDeSessao() {
  const char* endereco = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (endereco && *endereco) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code erro;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", erro);
}

std::shared_ptr<ProtetorDados> abrirProtetorSistema() {
  if (!haBarramentoDeSessao()) return nullptr;
  GError* erro = nullptr;
  gchar* guardada =
      secret_password_lookup_sync(esquemaChave(), nullptr, &erro, "finalidade", "sessao", nullptr);
  // An error is different from a null result without one, which means no key is stored yet. Going
  // on after an error could replace an existing key and lose what it sealed.
  if (erro) {
    g_error_free(erro);
    return nullptr;
  }
  std::optional<std::vector<unsigned char>> chave;
  if (guardada) {
    chave = deBase64(guardada);
    secret_password_free(guardada);
    // An entry that does not decode, or has the wrong length, counts as no key and is replaced
    // below.
    if (chave && chave->size() != crypto_secretbox_KEYBYTES) chave.reset();
  }
  if (!chave) {
    std::vector<unsigned char> nova(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(nova.data());
    // The keyring call takes NUL-terminated text, while a random key may contain zero bytes.
    std::string texto = paraBase64(nova.data(), nova.size());
    const gboolean ok =
        secret_password_store_sync(esquemaChave(), SECRET_COLLECTION_DEFAULT, "Quarvo Importador",
                                   texto.c_str(), nullptr, &erro, "finalidade", "sessao", nullptr);
    sodium_memzero(texto.data(), texto.size());
    if (erro) g_error_free(erro);
    // A key that could not be stored is not used: values sealed with it could not be opened by the
    // next process.
    if (!ok) return nullptr;
    chave = std::move(nova);
  }
  auto p = protetorComChave(std::string_view(reinterpret_cast<const char*>(chave->data()), chave->size()));
  // The protector made its own copy of the key, so this one can be wiped.
  sodium_memzero(chave->data(), chave->size());
  return p;
}

#endif

}  // namespace

std::shared_ptr<ProtetorDados> protetorComChave(std::string_view chave32Bytes) {
  if (!iniciarSodium()) return nullptr;
  return std::make_shared<ProtetorCaixa>(chave32Bytes);
}

std::shared_ptr<ProtetorDados> protetorDoSistema() {
  static std::once_flag uma;
  static std::shared_ptr<ProtetorDados> protetor;
  // A null outcome is kept too: a keyring that becomes available later is noticed only after a
  // restart.
  std::call_once(uma, [] {
    if (iniciarSodium()) protetor = abrirProtetorSistema();
  });
  return protetor;
}

}  // namespace quarvo::host
