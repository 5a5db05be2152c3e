/*
 * Maps an errno value to Portuguese text through one switch, with the C library's strerror_r as
 * the way out for values the switch does not list. It keeps no state: the fixed texts are literals
 * and the fallback works in a buffer on the stack, so the result is a string that owns its text.
 */
#include "host/erro_sistema.h"

#include <cerrno>
#include <cstring>

namespace quarvo::host {

std::string descricaoErroSistema(int numero) {
  switch (numero) {
    case ENOENT:
      return "Arquivo ou diretório inexistente";
    case EACCES:
      return "Permissão negada";
    case EPERM:
      return "Operação não permitida";
    case EISDIR:
      return "É um diretório";
    case ENOTDIR:
      return "Não é um diretório";
    case ENOSPC:
      return "Não há espaço disponível no dispositivo";
    case EROFS:
      return "Sistema de arquivos somente para leitura";
    case EIO:
      return "Erro de entrada/saída";
    case EMFILE:
    case ENFILE:
      return "Muitos arquivos abertos";
    case ENAMETOOLONG:
      return "Nome de arquivo muito longo";
    case ELOOP:
      return "Muitos níveis de links simbólicos";
    case EINVAL:
      return "Argumento inválido";
    case EFBIG:
      return "Arquivo muito grande";
    case ENOMEM:
      return "Não foi possível alocar memória";
    case EBUSY:
      return "Dispositivo ou recurso está ocupado";
    case ENXIO:
      return "Dispositivo ou endereço inexistente";
    case EEXIST:
      return "Arquivo existe";
    case EOVERFLOW:
      return "Valor grande demais para o tipo de dados";
#ifdef EDQUOT
    case EDQUOT:
      return "Cota de disco excedida";
#endif
    default:
      break;
  }
  char buf[256];
  // The returned pointer is what counts: this form may answer a constant string of its own and
  // leave buf unwritten, so buf must not be read directly.
  const char* t = strerror_r(numero, buf, sizeof buf);  // GNU form: answers the text
  return t ? std::string(t) : "Erro " + std::to_string(numero);
}

}  // namespace quarvo::host
