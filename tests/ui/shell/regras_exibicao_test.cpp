// Display rules of the frame and the settings panel.
#include <gtest/gtest.h>

#include "ui/shell/regras_exibicao.h"

using nlohmann::ordered_json;
using namespace quarvo::ui;

// A member that is empty, null or not a string counts as missing, so {"name": 42} ends at the same
// default as {}. The joined first and last names carry no stray space when one of them is empty:
// "Ana", not "Ana ".
TEST(RegrasExibicao, DisplayNameFallsBackInOrder) {
  const struct {
    const char* user;
    const char* nome;
  } casos[] = {
      {R"({"name": "Ana Souza", "first_name": "X", "username": "ana"})", "Ana Souza"},
      {R"({"name": "", "first_name": "Ana", "last_name": "Souza"})", "Ana Souza"},
      {R"({"first_name": "Ana", "last_name": ""})", "Ana"},
      {R"({"last_name": "Souza"})", "Souza"},
      {R"({"name": null, "username": "ana"})", "ana"},
      {R"({"name": "", "first_name": "", "last_name": "", "username": ""})", "Usuário"},
      {R"({})", "Usuário"},
      {R"({"name": 42})", "Usuário"},
  };
  for (const auto& c : casos) EXPECT_EQ(nomeExibicao(ordered_json::parse(c.user)), c.nome) << c.user;
}

// One word gives its first two letters, several give the first letters of the first and last
// words: "ana maria souza" skips "maria" and gives "AS". The accented cases need whole characters,
// since "Ó" takes two bytes in UTF-8.
TEST(RegrasExibicao, Initials) {
  const struct {
    const char* nome;
    const char* iniciais;
  } casos[] = {{"", "?"},           {"Usuário", "US"},         {"ana", "AN"},
               {"Ana Souza", "AS"}, {"ana maria souza", "AS"}, {"  Érica   Ávila ", "ÉÁ"},
               {"Ó", "Ó"}};
  for (const auto& c : casos) EXPECT_EQ(iniciais(c.nome), c.iniciais) << c.nome;
}

TEST(RegrasExibicao, AvatarAddressIsJoinedToTheDashboardUnlessAbsolute) {
  const std::string painel = "https://app.exemplo.com.br";
  EXPECT_EQ(enderecoAvatar("", painel), "");
  EXPECT_EQ(enderecoAvatar("/uploads/a.png", painel), "https://app.exemplo.com.br/uploads/a.png");
  EXPECT_EQ(enderecoAvatar("uploads/a.png", painel), "https://app.exemplo.com.br/uploads/a.png");
  // The base ends in a slash and the path starts with one, yet the result must hold only one.
  EXPECT_EQ(enderecoAvatar("/uploads/a.png", painel + "/"), "https://app.exemplo.com.br/uploads/a.png");
  EXPECT_EQ(enderecoAvatar("https://cdn.x.com/a.png", painel), "https://cdn.x.com/a.png");
  EXPECT_EQ(enderecoAvatar("http://cdn.x.com/a.png", painel), "http://cdn.x.com/a.png");
}

TEST(RegrasExibicao, ShortDate) {
  EXPECT_EQ(dataCurta(""), "-");
  EXPECT_EQ(dataCurta("ontem"), "-");
  // The shape is right but February has no day 30, so the calendar is checked too.
  EXPECT_EQ(dataCurta("2026-02-30"), "-");
  EXPECT_EQ(dataCurta("2026-03-05"), "05 de mar. de 2026");
  // Midday UTC is the same day in every Brazilian time zone.
  EXPECT_EQ(dataCurta("2025-12-09T15:00:00.000Z"), "09 de dez. de 2025");
}
