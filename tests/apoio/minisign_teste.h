/*
 * Lets update tests play the publisher: ChavesMinisign makes a key pair, the public key text for
 * the program and signatures over any bytes, while ServidorAtualizacao serves a manifest and a
 * package over loopback HTTP. A test generates the keys, signs its package, sets the manifest and
 * package, and points the program at endpoint(). Requests run on the server's own threads, so the
 * manifest and package are shared under a mutex and the pacing controls are atomic.
 */
#pragma once
// A minisign key pair made in the test with libsodium, and signatures in minisign's file
// format ("ED": Ed25519 over the BLAKE2b-512 hash of the data; legacy "Ed": over the data),
// so update tests sign their own packages. Also a tiny update server on 127.0.0.1.
#include <sodium.h>

#include <httplib.h>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace quarvo::teste {

inline std::string base64(std::string_view bytes) {
  // The length includes the terminating zero that libsodium writes, so the buffer needs room for
  // it: 3 bytes ask for 5 characters and end up as 4.
  std::string s(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(s.data(), s.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  s.resize(s.size() - 1);  // the terminating zero
  return s;
}

struct ChavesMinisign {
  std::array<unsigned char, 8> id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publica{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secreta{};

  static ChavesMinisign gerar() {
    // sodium_init returns 1 when already initialised, so only a negative result is a failure and
    // repeated calls are fine.
    if (sodium_init() < 0) throw std::runtime_error("sodium_init");
    ChavesMinisign c;
    crypto_sign_keypair(c.publica.data(), c.secreta.data());
    randombytes_buf(c.id.data(), c.id.size());
    return c;
  }

  std::string idHex() const {
    std::string s;
    char b[3];
    // Prints the last byte first, as a little-endian number: bytes 01 to 08 give
    // "0807060504030201".
    for (int i = 7; i >= 0; --i) {
      std::snprintf(b, sizeof b, "%02X", id[static_cast<size_t>(i)]);
      s += b;
    }
    return s;
  }

  // The two-line public key file.
  std::string arquivoPublico() const {
    // Two algorithm letters, 8 id bytes and 32 key bytes make 42 bytes, or 56 base64 characters.
    std::string bruto = "Ed";
    bruto.append(reinterpret_cast<const char*>(id.data()), id.size());
    bruto.append(reinterpret_cast<const char*>(publica.data()), publica.size());
    return "untrusted comment: minisign public key " + idHex() + "\n" + base64(bruto) + "\n";
  }
  // What the program is configured with: base64 of that file (152 characters).
  std::string configurada() const { return base64(arquivoPublico()); }

  // The signature file of `dados`.
  std::string assinar(std::string_view dados, bool prehash = true,
                      const std::string& comentario = "timestamp:1767225600\tfile:pacote") const {
    unsigned char sig[crypto_sign_BYTES];
    // The letters written below must match this choice, as they tell the verifier whether to hash
    // the data first.
    if (prehash) {
      unsigned char h[crypto_generichash_BYTES_MAX];
      crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(dados.data()), dados.size(),
                         nullptr, 0);
      crypto_sign_detached(sig, nullptr, h, sizeof h, secreta.data());
    } else {
      crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(dados.data()), dados.size(),
                           secreta.data());
    }
    std::string linha = prehash ? "ED" : "Ed";
    linha.append(reinterpret_cast<const char*>(id.data()), id.size());
    linha.append(reinterpret_cast<const char*>(sig), sizeof sig);
    // The second signature covers the raw first signature followed by the comment text, without
    // its "trusted comment: " label or line break, so changing either one invalidates it.
    std::string global(reinterpret_cast<const char*>(sig), sizeof sig);
    global += comentario;
    unsigned char gsig[crypto_sign_BYTES];
    crypto_sign_detached(gsig, nullptr, reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                         secreta.data());
    return "untrusted comment: signature from minisign secret key\n" + base64(linha) +
           "\ntrusted comment: " + comentario + "\n" +
           base64(std::string(reinterpret_cast<const char*>(gsig), sizeof gsig)) + "\n";
  }
};

// Serves "/importador-updates/latest.json" (the manifest set by the test), "/pacote" (with a
// Content-Length) and "/pacote-sem-tamanho" (chunked, in `partes` pieces `pausaMs` apart).
class ServidorAtualizacao {
 public:
  // The routes are registered before the thread starts, and binding comes before listening so the
  // port is known. The constructor returns only once the server is running, so a test can connect
  // at once.
  ServidorAtualizacao() {
    m_http.Get("/importador-updates/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard t(m_mutex);
      res.status = m_statusManifesto;
      res.set_content(m_manifesto, "application/json");
    });
    m_http.Get("/pacote", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard t(m_mutex);
      res.set_content(m_pacote, "application/octet-stream");
    });
    m_http.Get("/pacote-sem-tamanho", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(
          "application/octet-stream", [this](size_t parte /* bytes already sent */, httplib::DataSink& sink) {
            std::string pacote;
            {
              std::lock_guard t(m_mutex);
              // Copied under the lock on each call, so the pauses below never hold up a test that
              // is setting a new package.
              pacote = m_pacote;
            }
            const size_t n = static_cast<size_t>(partes.load());
            // Rounds up so the pieces cover everything: 10 bytes in 4 parts go as 3, 3, 3 and 1.
            // partes must be at least 1.
            const size_t tamanho = (pacote.size() + n - 1) / n;
            // An empty package ends here on the first call.
            if (parte >= pacote.size()) {
              sink.done();
              return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pausaMs.load()));
            // The first piece goes out even while held, so a client can be caught partway through
            // a download.
            if (liberar.load() == false && parte > 0) {
              // Hold the rest until the test lets it go.
              while (!liberar.load() && !m_parando.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            const size_t fim = std::min(pacote.size(), parte + tamanho);
            sink.write(pacote.data() + parte, fim - parte);
            return true;
          });
    });
    m_porta = m_http.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_http.listen_after_bind(); });
    while (!m_http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ServidorAtualizacao() {
    // Set before stopping, so a held download leaves its wait loop; otherwise the join could block
    // forever.
    m_parando = true;
    m_http.stop();
    if (m_thread.joinable()) m_thread.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(m_porta); }
  std::string endpoint() const { return url() + "/importador-updates/latest.json"; }
  void definirManifesto(std::string m, int status = 200) {
    std::lock_guard t(m_mutex);
    m_manifesto = std::move(m);
    m_statusManifesto = status;
  }
  void definirPacote(std::string p) {
    std::lock_guard t(m_mutex);
    m_pacote = std::move(p);
  }

  std::atomic<int> partes{4};
  std::atomic<int> pausaMs{20};
  std::atomic<bool> liberar{true};

 private:
  httplib::Server m_http;
  std::thread m_thread;
  std::mutex m_mutex;
  std::string m_manifesto = "{}";
  int m_statusManifesto = 200;
  std::string m_pacote;
  int m_porta = 0;
  std::atomic<bool> m_parando{false};
};

}  // namespace quarvo::teste
