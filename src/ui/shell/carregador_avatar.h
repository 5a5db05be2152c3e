#pragma once
// Fetches a person's avatar picture (off the UI thread, through the allow-listed transport) and
// puts it on an Avatar widget; the initials stay when there is no address or the fetch fails.
// The address asked for is kept in the widget's property "enderecoAvatar".
#include <string>

namespace quarvo::ui {

namespace kit {
class Avatar;
}

void carregarAvatar(kit::Avatar* avatar, const std::string& endereco);

}  // namespace quarvo::ui
