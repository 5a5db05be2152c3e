#pragma once
// The closed sets of states the store keeps as text: a job's status, a job row's status and a
// reconciliation area's status.
// The core compares the enums; the texts exist only where the store and the JSON output read
// and write them, and they are the stored ones exactly (existing databases hold them). A text
// read back that is none of them is refused: a job or row in an unknown state must not be
// taken for one in a known state. Pure; any thread.
#include <iosfwd>
#include <string_view>

namespace quarvo::banco {

// "rascunho" is only the column's default; the application writes the others.
enum class StatusJob { Rascunho, Validando, Pronto, Executando, Pausado, Cancelado, Concluido };
enum class StatusLinha { Pendente, Ok, Duplicado, Erro, Ignorado };
// An area is a draft until analysed ready; importing it moves it on to concluded, or to error.
enum class StatusConciliacao { Rascunho, Pronta, Importando, Concluida, Erro };

// "rascunho", "validando", "pronto", "executando", "pausado", "cancelado", "concluido";
// "pendente", "ok", "duplicado", "erro", "ignorado";
// "rascunho", "pronta", "importando", "concluida", "erro".
std::string_view texto(StatusJob status);
std::string_view texto(StatusLinha status);
std::string_view texto(StatusConciliacao status);

// The value of a stored text; ErroBanco naming the text for any other.
StatusJob statusJobDeTexto(std::string_view texto);
StatusLinha statusLinhaDeTexto(std::string_view texto);
StatusConciliacao statusConciliacaoDeTexto(std::string_view texto);

// The text, for messages and test output.
std::ostream& operator<<(std::ostream& saida, StatusJob status);
std::ostream& operator<<(std::ostream& saida, StatusLinha status);
std::ostream& operator<<(std::ostream& saida, StatusConciliacao status);

}  // namespace quarvo::banco
