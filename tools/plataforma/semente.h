#pragma once
// The seed: tenants, users, classes, lookup records, unavailable modules and diagnosis
// findings the stand-in starts with. Shape (every member optional):
//   {"tenants":[{"id":1,"name":"Demo","code":"demo"}],
//    "users":[{"id":1,"tenant_id":1,"email":"…","password":"…","name":"…","username":"…",
//              "phone":"+55…","channels":["email","sms","whatsapp"],"avatar_url":null}],
//    "turmas":[{"id":42,"tenant_id":1,"nome_turma":"…","ano_formatura":2026,"instituicao":"…"}],
//    "lookups":{"FONTE":[{"id":7,"rotulo":"…","turma_id":42,"tenant_id":1}]},
//    "unavailable":["CHAVE"],
//    "diagnostico":{"CHAVE":{"colunasAusentes":["…"], …}}}
// Passwords are hashed (Argon2id) as the seed is read and the clear text is not kept.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarvo::plataforma {

struct TenantSemente {
  long long id = 0;
  std::string nome;
  std::string codigo;
};

struct UsuarioSemente {
  long long id = 0;
  long long tenantId = 0;
  std::string email;
  std::string username;
  std::string nome;
  std::string telefone;
  std::vector<std::string> canais;
  nlohmann::ordered_json perfil;  // what the sign-in answer's `user` carries
  std::string senhaHash;          // empty: cannot sign in by password
};

struct Semente {
  std::vector<TenantSemente> tenants;
  std::vector<UsuarioSemente> usuarios;
  std::vector<nlohmann::ordered_json> turmas;  // each with tenant_id
  std::map<std::string, std::vector<nlohmann::ordered_json>> lookups;
  std::set<std::string> indisponiveis;
  nlohmann::ordered_json diagnostico = nlohmann::ordered_json::object();

  const TenantSemente* tenant(long long id) const;
  const UsuarioSemente* usuario(long long id) const;
  // By e-mail (case-insensitive) or user name.
  const UsuarioSemente* usuarioPorIdentificador(const std::string& identificador) const;
};

// Reads a seed. Throws std::runtime_error naming the member when something has the wrong type.
Semente lerSemente(const nlohmann::ordered_json& j);

// The built-in demonstration seed, with `senhaDemo` as the demo user's password.
nlohmann::ordered_json sementeDemo(const std::string& senhaDemo);

}  // namespace quarvo::plataforma
