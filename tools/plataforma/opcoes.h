#pragma once
// Command-line options of the stand-in platform.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarvo::plataforma {

using Json = nlohmann::ordered_json;

struct Opcoes {
  std::string endereco = "127.0.0.1";  // loopback only unless asked otherwise
  int porta = 6206;                    // 0 picks a free port (printed as "porta N")
  std::filesystem::path dados;         // folder of the SQLite file (default: the user's state folder)
  std::optional<std::filesystem::path> semente;
  bool testes = false;                    // enables the /__teste/ routes
  std::string senhaDemo = "quarvo-demo";  // password of the built-in demo user
  int validadeQrSegundos = 120;
  int validadeCodigoSegundos = 600;
  int threads = 32;
  Json falhas = Json::object();  // the same members as the /__teste/falhas route
  bool ajuda = false;
};

// Reads argv. Throws std::runtime_error with a Portuguese message naming the bad option.
Opcoes lerOpcoes(const std::vector<std::string>& argumentos);

std::string textoAjuda();

}  // namespace quarvo::plataforma
