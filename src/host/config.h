#pragma once
// The application's configuration, fixed at build time: identity, window, HTTP allow-list and
// updater. Values come from config_build.h (CMake settings). Pure data and pure functions,
// any thread; the references returned live for the whole process.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvo::host {

struct Identidade {
  std::string nomeProduto;      // "Quarvo Importador"
  std::string versao;           // "0.3.0"
  std::string identificador;    // reverse-domain, last label "importador"; names the data folder
  std::string descricaoPacote;  // "Quarvo Formatura - Importador de Dados"
  std::string executavel;       // "app_importador"
  std::vector<std::string> icones;
};
const Identidade& identidade();

struct ConfigJanela {
  std::string rotulo;  // "main"
  std::string titulo;  // "Quarvo Importador"
  int largura = 1280;
  int altura = 820;
  int larguraMinima = 1024;
  int alturaMinima = 700;
  bool decoracoes = false;  // no system title bar: the window draws its own
};
const ConfigJanela& configJanela();

// The two window modes the application asks for, and the steps each one takes, in order:
// leave maximized (login only), resizable or not, minimum size, size, then centre.
enum class ModoJanela { login, app };
struct PassosModoJanela {
  bool sairDeMaximizado = false;
  bool redimensionavel = true;
  int larguraMinima = 0;
  int alturaMinima = 0;
  int largura = 0;
  int altura = 0;
};
PassosModoJanela passosModoJanela(ModoJanela modo);

// One entry of the HTTP allow-list: what kind of destination it is and its URL patterns
// ("https://host/*"; "*" in a host stands for one or more name characters).
struct EntradaListaPermitida {
  std::string descricao;
  std::vector<std::string> padroes;
};
// The eight entries, in order.
const std::vector<EntradaListaPermitida>& listaPermitida();

// True when the URL's scheme, host and port match an entry of the allow-list. The URL is
// parsed by the same parser the HTTP transport uses, so what is checked is what is fetched;
// anything that does not parse is refused. Any thread.
bool enderecoPermitido(std::string_view url);

// The platform API's base address (development builds: http://127.0.0.1:6206), or the one
// given to definirEnderecoApi.
const std::string& enderecoApiBase();

// Points this run at another platform address (a staging platform, or a stand-in on another
// port): enderecoApiBase answers it and enderecoPermitido admits its origin, for this run
// only. Only https, or http to this computer (127.0.0.0/8, localhost), so that a stray setting
// cannot send the user's token in the clear; no credentials, query or fragment. Throws
// std::invalid_argument with the user's text when refused (nothing changes then). Call at
// start-up, before the first request and before any other thread runs.
void definirEnderecoApi(std::string_view url);
// The environment variable both programs read the run's platform address from.
inline constexpr const char* kVariavelApi = "QUARVO_API";

struct ConfigAtualizador {
  std::string endpoint;               // HTTPS, path ending in "importador-updates/latest.json"
  std::string chavePublica;           // base64 text wrapping the two-line minisign public key
  std::string modoInstalacaoWindows;  // "passive"
};
// Whether this build carries the updater section (build option IMPORTADOR_ATUALIZADOR).
bool temAtualizador();
// The updater section, or nullopt when the build leaves it out.
std::optional<ConfigAtualizador> configAtualizador();

// The one start-up warning line when the updater section is left out (no line end).
std::string avisoSemAtualizador();
// The message the process ends with when the shell cannot start.
std::string mensagemFalhaInicio(std::string_view erro);

}  // namespace quarvo::host
