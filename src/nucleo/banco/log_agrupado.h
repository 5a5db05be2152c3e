#pragma once

namespace quarvo::banco {

// Name of an SQLite VFS that is the system's default one except for the write-ahead log: the
// frames of a transaction are gathered in memory and reach the log file in a few large writes
// instead of two system calls per page. They are always in the file before the transaction is
// made visible to other connections (and so before COMMIT returns), so the file's contents, and
// what another process or a crash sees, are the same as without it. Registered on first use.
const char* vfsLogAgrupado();

}  // namespace quarvo::banco
