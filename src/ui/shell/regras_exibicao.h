#pragma once
// Display rules shared by the frame and the settings panel: a person's display name, initials
// and avatar address; the short date; numbers with Brazilian digit grouping. Pure functions of
// plain data, any thread.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quarvo::ui {

// `name`; else `first_name` and `last_name` joined by a blank (empty parts left out); else
// `username`; else "Usuário". Non-text members count as empty.
std::string nomeExibicao(const nlohmann::ordered_json& user);

// "?" for an empty name; one word: its first two letters; several: the first letters of the
// first and the last word; upper case.
std::string iniciais(std::string_view nome);

// `avatar_url` as is when it starts with http:// or https://; otherwise the dashboard address
// followed by the path, with exactly one "/" between them; "" when the value is empty.
std::string enderecoAvatar(std::string_view avatarUrl, std::string_view enderecoPainel);

// A stored timestamp in local time as "05 de mar. de 2026" (two-digit day, abbreviated month,
// year, the pt-BR form); "-" when empty or not a valid date.
std::string dataCurta(std::string_view iso);

// The platform's web dashboard address (a setting; QUARVO_PAINEL_URL overrides it).
std::string enderecoPainelWeb();

}  // namespace quarvo::ui
