/*
 * Builds the seed from JSON, checking types on the way; the first wrong member stops the whole
 * read with an error that names its place, such as users[1]. Tenants are read before users,
 * because a user must point to a tenant already in the list. Passwords become hashes during the
 * read, and a ready profile object is put together for each user. The finders scan the vectors and
 * return pointers into them, so a pointer holds only while its vector is unchanged. The demo seed
 * comes out as the same JSON shape, to be read by the same function.
 */
#include "semente.h"

#include <sodium.h>

#include <stdexcept>

#include "nucleo/comum/texto.h"

namespace quarvo::plataforma {

using Json = nlohmann::ordered_json;

namespace {

[[noreturn]] void falhar(const std::string& onde, const std::string& o_que) {
  throw std::runtime_error("Semente inválida: " + onde + " " + o_que);
}

// A missing member and a null are treated alike: an error when required, otherwise 0. contains
// comes first because operator[] on a const object must not be given a missing key. A number
// written as 1.0 is refused, since the parser holds it as floating point.
long long inteiro(const Json& j, const char* membro, const std::string& onde, bool obrigatorio = true) {
  if (!j.contains(membro) || j[membro].is_null()) {
    if (obrigatorio) falhar(onde, std::string("sem ") + membro);
    return 0;
  }
  if (!j[membro].is_number_integer()) falhar(onde, std::string(membro) + " deve ser inteiro");
  return j[membro].get<long long>();
}

// Missing and null both become "", so the caller decides whether empty is acceptable, as the
// e-mail check does.
std::string texto(const Json& j, const char* membro, const std::string& onde) {
  if (!j.contains(membro) || j[membro].is_null()) return "";
  if (!j[membro].is_string()) falhar(onde, std::string(membro) + " deve ser texto");
  return j[membro].get<std::string>();
}

// sodium_init must have run before this, which lerSemente sees to. The result is a zero-terminated
// string that carries its own salt and cost settings, so it is all that a later password check
// needs besides the password.
std::string hashSenha(const std::string& senha) {
  char hash[crypto_pwhash_STRBYTES];
  // Argon2id with a lighter memory cost than the interactive preset: the stand-in signs in
  // thousands of times in test runs on busy machines.
  if (crypto_pwhash_str(hash, senha.c_str(), senha.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        16u * 1024 * 1024) != 0)
    throw std::runtime_error("Sem memória para proteger as senhas da semente");
  return hash;
}

}  // namespace

// Also called by lerSemente on the half-built list, to find repeated ids and to check a user's
// tenant. The pointer goes into the vector, so a later push_back may invalidate it.
const TenantSemente* Semente::tenant(long long id) const {
  for (const auto& t : tenants)
    if (t.id == id) return &t;
  return nullptr;
}

const UsuarioSemente* Semente::usuario(long long id) const {
  for (const auto& u : usuarios)
    if (u.id == id) return &u;
  return nullptr;
}

// The text given is trimmed and both sides are lower-cased, so " DEMO " finds the user name
// "demo". The first match in seed order wins.
const UsuarioSemente* Semente::usuarioPorIdentificador(const std::string& identificador) const {
  const std::string alvo = comum::minusculas(comum::aparar(identificador));
  if (alvo.empty()) return nullptr;
  for (const auto& u : usuarios)
    if (comum::minusculas(u.email) == alvo || (!u.username.empty() && comum::minusculas(u.username) == alvo))
      return &u;
  return nullptr;
}

Semente lerSemente(const Json& j) {
  // Needed before the first hash. A positive result means the library was already initialised, so
  // only a negative one is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium indisponível");
  if (!j.is_object()) throw std::runtime_error("Semente inválida: o arquivo deve conter um objeto JSON");
  Semente s;
  if (j.contains("tenants")) {
    if (!j["tenants"].is_array()) falhar("tenants", "deve ser uma lista");
    for (std::size_t i = 0; i < j["tenants"].size(); ++i) {
      const Json& t = j["tenants"][i];
      const std::string onde = "tenants[" + std::to_string(i) + "]";
      if (!t.is_object()) falhar(onde, "deve ser um objeto");
      TenantSemente ts;
      ts.id = inteiro(t, "id", onde);
      ts.nome = texto(t, "name", onde);
      ts.codigo = texto(t, "code", onde);
      // Tested before the push, so the error names the second entry that carries the id, not the
      // first.
      if (s.tenant(ts.id)) falhar(onde, "repete o id " + std::to_string(ts.id));
      s.tenants.push_back(std::move(ts));
    }
  }
  if (j.contains("users")) {
    if (!j["users"].is_array()) falhar("users", "deve ser uma lista");
    for (std::size_t i = 0; i < j["users"].size(); ++i) {
      const Json& u = j["users"][i];
      const std::string onde = "users[" + std::to_string(i) + "]";
      if (!u.is_object()) falhar(onde, "deve ser um objeto");
      UsuarioSemente us;
      us.id = inteiro(u, "id", onde);
      us.tenantId = inteiro(u, "tenant_id", onde);
      // Sees only tenants read above, so a seed that has users but no tenants fails at users[0].
      if (!s.tenant(us.tenantId)) falhar(onde, "aponta para um tenant que não existe");
      us.email = texto(u, "email", onde);
      if (us.email.empty()) falhar(onde, "sem email");
      us.username = texto(u, "username", onde);
      us.nome = texto(u, "name", onde);
      us.telefone = texto(u, "phone", onde);
      if (u.contains("channels")) {
        if (!u["channels"].is_array()) falhar(onde, "channels deve ser uma lista");
        for (const auto& c : u["channels"]) {
          if (!c.is_string()) falhar(onde, "channels deve conter textos");
          us.canais.push_back(c.get<std::string>());
        }
      }
      // Covers both a missing list and an empty one, so a user read here has at least one channel.
      if (us.canais.empty()) us.canais.push_back("email");
      const std::string senha = texto(u, "password", onde);
      // Without a password the hash stays empty; hashing "" instead would give a valid hash that
      // an empty password matches.
      if (!senha.empty()) us.senhaHash = hashSenha(senha);
      // The name is split at its first space: "Ana Demo" gives position 3, so "Ana" and "Demo".
      // With no space, substr(0, npos) takes the whole name as the first name. The last name needs
      // its own npos test, because npos + 1 wraps to 0 and would repeat the whole name.
      const auto espaco = us.nome.find(' ');
      Json perfil = Json::object();
      perfil["id"] = us.id;
      perfil["name"] = us.nome;
      perfil["first_name"] = u.contains("first_name") ? u["first_name"] : Json(us.nome.substr(0, espaco));
      perfil["last_name"] = u.contains("last_name")
                                ? u["last_name"]
                                : Json(espaco == std::string::npos ? "" : us.nome.substr(espaco + 1));
      perfil["username"] = us.username;
      perfil["email"] = us.email;
      perfil["avatar_url"] = u.contains("avatar_url") ? u["avatar_url"] : Json(nullptr);
      us.perfil = std::move(perfil);
      if (s.usuario(us.id)) falhar(onde, "repete o id " + std::to_string(us.id));
      s.usuarios.push_back(std::move(us));
    }
  }
  if (j.contains("turmas")) {
    if (!j["turmas"].is_array()) falhar("turmas", "deve ser uma lista");
    for (std::size_t i = 0; i < j["turmas"].size(); ++i) {
      const Json& t = j["turmas"][i];
      const std::string onde = "turmas[" + std::to_string(i) + "]";
      if (!t.is_object()) falhar(onde, "deve ser um objeto");
      // Called only for its check; the result is dropped. It makes sure that each class has an
      // integer tenant_id, while the class itself is kept just as the seed wrote it.
      inteiro(t, "tenant_id", onde);
      s.turmas.push_back(t);
    }
  }
  if (j.contains("lookups")) {
    if (!j["lookups"].is_object()) falhar("lookups", "deve ser um objeto");
    for (const auto& [fonte, itens] : j["lookups"].items()) {
      if (!itens.is_array()) falhar("lookups." + fonte, "deve ser uma lista");
      for (const auto& item : itens) {
        if (!item.is_object() || !item.contains("id"))
          falhar("lookups." + fonte, "deve conter objetos com id");
        // The map entry is created by the first item, so a source with an empty list leaves no key
        // behind.
        s.lookups[fonte].push_back(item);
      }
    }
  }
  if (j.contains("unavailable")) {
    if (!j["unavailable"].is_array()) falhar("unavailable", "deve ser uma lista");
    for (const auto& c : j["unavailable"]) {
      if (!c.is_string()) falhar("unavailable", "deve conter textos");
      s.indisponiveis.insert(c.get<std::string>());
    }
  }
  if (j.contains("diagnostico")) {
    if (!j["diagnostico"].is_object()) falhar("diagnostico", "deve ser um objeto");
    s.diagnostico = j["diagnostico"];
  }
  return s;
}

Json sementeDemo(const std::string& senhaDemo) {
  Json j = Json::parse(R"({
    "tenants": [
      {"id": 1, "name": "Formaturas Demo", "code": "demo"},
      {"id": 2, "name": "Outra Base Demo", "code": "outra"}
    ],
    "users": [
      {"id": 1, "tenant_id": 1, "email": "demo@exemplo.com.br", "name": "Ana Demo", "username": "demo",
       "phone": "+5511988887777", "channels": ["email", "sms", "whatsapp"], "avatar_url": null},
      {"id": 2, "tenant_id": 2, "email": "outra@exemplo.com.br", "name": "Bruno Outra", "username": "outra",
       "channels": ["email"], "avatar_url": null}
    ],
    "turmas": [
      {"id": 42, "tenant_id": 1, "nome_turma": "Medicina 2026", "ano_formatura": 2026, "instituicao": "Universidade Federal Demo"},
      {"id": 43, "tenant_id": 1, "nome_turma": "Direito – Noturno  2025", "ano_formatura": 2025, "instituicao": "Faculdade Demo"},
      {"id": 44, "tenant_id": 1, "nome_turma": "Engenharia Civil 2027", "ano_formatura": 2027},
      {"id": 90, "tenant_id": 2, "nome_turma": "Odontologia 2026", "ano_formatura": 2026}
    ],
    "lookups": {
      "cursos": [{"id": 1, "rotulo": "Medicina"}, {"id": 2, "rotulo": "Direito"}, {"id": 3, "rotulo": "Engenharia Civil"}],
      "formandos": [
        {"id": 101, "rotulo": "Ana Souza", "turma_id": 42},
        {"id": 102, "rotulo": "Bruno Lima", "turma_id": 42},
        {"id": 103, "rotulo": "Carla Dias", "turma_id": 43}
      ],
      "fornecedores": [{"id": 201, "rotulo": "Gráfica Central"}, {"id": 202, "rotulo": "Buffet Sabor & Arte"}],
      "categorias_financeiras": [{"id": 301, "rotulo": "Receitas de adesão"}, {"id": 302, "rotulo": "Despesas com eventos"}]
    },
    "unavailable": ["kids_criancas", "kids_diario", "pdv_terminais"],
    "diagnostico": {
      "formandos": {"colunasAusentes": ["tamanho_beca", "faixa_cor"]},
      "contratos": {"semIsolamentoDeTenant": true},
      "parcelas_unificadas": {"handlerImplementado": false}
    }
  })");
  // Set after parsing instead of being pasted into the text, so quotes or backslashes in the
  // password need no escaping. Both demo users get the same one.
  j["users"][0]["password"] = senhaDemo;
  j["users"][1]["password"] = senhaDemo;
  return j;
}

}  // namespace quarvo::plataforma
