#pragma once
// The operating system's description of an error number, in Portuguese for the errors a user
// meets with files (the strerror text otherwise). Any thread.
#include <string>

namespace quarvo::host {

std::string descricaoErroSistema(int numero);

}  // namespace quarvo::host
