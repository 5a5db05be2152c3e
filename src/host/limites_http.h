#pragma once
// How long a request of the transport (http.h) may take to connect, and how long it may go
// without a byte sent or received, before it ends as a connection failure (ErroHttp Conexao,
// its connection closed): 10 s to connect and the build's number of seconds of silence
// (IMPORTADOR_HTTP_LIMITE_SILENCIO_S, 60 unless the build says otherwise), counted from the
// start of the request and then from its last byte. A platform that never answers then cannot
// hold a caller for ever; a caller that retries (the import engine) treats it like any dropped
// connection. Tests shorten the limits for the whole process.
//
// Threads: any thread; a change applies to the requests that start after it.
#include <chrono>

namespace quarvo::host {

struct LimitesHttp {
  std::chrono::milliseconds conexao;
  std::chrono::milliseconds silencio;
};

// The build's limits.
LimitesHttp limitesHttpPadrao();
// The limits in force.
LimitesHttp limitesHttp();
void definirLimitesHttp(const LimitesHttp& limites);

}  // namespace quarvo::host
