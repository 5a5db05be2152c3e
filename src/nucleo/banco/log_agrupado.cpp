#include "nucleo/banco/log_agrupado.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

// SQLite writes each page of the write-ahead log with two system calls (the 24-byte frame header,
// then the page). A bulk insert with keys in no order changes hundreds of index pages per
// transaction and an engine outcome three or four, so on a virtual machine most of the store's
// time went into those calls. This shim keeps the default VFS for everything and only gathers
// consecutive log writes of one connection in a buffer.
//
// When the buffer reaches the file: before any other access to the log file (read, size,
// truncate, sync, file control, close); when a write is not contiguous with it; when it is full;
// right after the page of a commit frame (a frame header whose "database size after commit" is not
// zero), so a failed write fails that COMMIT; and, as a backstop, whenever the connection touches
// the shared-memory index (lock or barrier), which is how a commit is published to other
// connections. So no reader ever sees a frame that is not in the file.

namespace quarvo::banco {

namespace {

// The default VFS writes at most 128 KiB - 1 bytes per call (it masks the length to 17 bits), so
// the buffer stays under that: a longer write of a multiple of 128 KiB would end in SQLITE_FULL.
constexpr int kCapacidade = (1 << 17) - 1;
constexpr int kCabecalhoLog = 32;
constexpr int kCabecalhoQuadro = 24;

sqlite3_vfs* g_padrao = nullptr;

struct Arquivo {
  sqlite3_file base;  // first: SQLite sees this
  sqlite3_file* real = nullptr;
  Arquivo* log = nullptr;        // main database: its open log file
  Arquivo* principal = nullptr;  // log file: its main database
  char* buffer = nullptr;        // log file only
  sqlite3_int64 inicio = 0;      // file offset of buffer[0]
  int usado = 0;
  bool commitPendente = false;  // a commit frame header is buffered; its page comes next
};

Arquivo* de(sqlite3_file* f) {
  return reinterpret_cast<Arquivo*>(f);
}

int descarregar(Arquivo* a) {
  a->commitPendente = false;
  if (a->usado == 0) return SQLITE_OK;
  const int n = a->usado;
  a->usado = 0;
  return a->real->pMethods->xWrite(a->real, a->buffer, n, a->inicio);
}

int descarregarLog(Arquivo* principal) {
  return principal->log ? descarregar(principal->log) : SQLITE_OK;
}

bool ehCabecalhoDeCommit(const void* dados, int n, sqlite3_int64 posicao) {
  if (n != kCabecalhoQuadro || posicao < kCabecalhoLog) return false;
  const auto* b = static_cast<const unsigned char*>(dados);
  return (b[4] | b[5] | b[6] | b[7]) != 0;
}

int xClose(sqlite3_file* f) {
  auto* a = de(f);
  int rc = SQLITE_OK;
  if (a->buffer) {
    rc = descarregar(a);
    delete[] a->buffer;
    a->buffer = nullptr;
  }
  if (a->principal) a->principal->log = nullptr;
  if (a->log) a->log->principal = nullptr;
  const int rcReal = a->real->pMethods->xClose(a->real);
  return rc != SQLITE_OK ? rc : rcReal;
}

int xRead(sqlite3_file* f, void* dados, int n, sqlite3_int64 posicao) {
  auto* a = de(f);
  if (a->buffer)
    if (const int rc = descarregar(a); rc != SQLITE_OK) return rc;
  return a->real->pMethods->xRead(a->real, dados, n, posicao);
}

int xWrite(sqlite3_file* f, const void* dados, int n, sqlite3_int64 posicao) {
  auto* a = de(f);
  if (!a->buffer) return a->real->pMethods->xWrite(a->real, dados, n, posicao);
  const bool continua = a->usado > 0 && posicao == a->inicio + a->usado;
  if (a->usado > 0 && (!continua || a->usado + n > kCapacidade))
    if (const int rc = descarregar(a); rc != SQLITE_OK) return rc;
  if (n > kCapacidade) return a->real->pMethods->xWrite(a->real, dados, n, posicao);
  if (a->usado == 0) a->inicio = posicao;
  std::memcpy(a->buffer + a->usado, dados, static_cast<std::size_t>(n));
  a->usado += n;
  if (a->commitPendente) return descarregar(a);  // this is the commit frame's page
  a->commitPendente = ehCabecalhoDeCommit(dados, n, posicao);
  return SQLITE_OK;
}

int xTruncate(sqlite3_file* f, sqlite3_int64 tamanho) {
  auto* a = de(f);
  if (const int rc = descarregar(a); rc != SQLITE_OK) return rc;
  return a->real->pMethods->xTruncate(a->real, tamanho);
}

int xSync(sqlite3_file* f, int flags) {
  auto* a = de(f);
  if (const int rc = descarregar(a); rc != SQLITE_OK) return rc;
  return a->real->pMethods->xSync(a->real, flags);
}

int xFileSize(sqlite3_file* f, sqlite3_int64* tamanho) {
  auto* a = de(f);
  if (const int rc = descarregar(a); rc != SQLITE_OK) return rc;
  return a->real->pMethods->xFileSize(a->real, tamanho);
}

int xLock(sqlite3_file* f, int nivel) {
  return de(f)->real->pMethods->xLock(de(f)->real, nivel);
}
int xUnlock(sqlite3_file* f, int nivel) {
  return de(f)->real->pMethods->xUnlock(de(f)->real, nivel);
}
int xCheckReservedLock(sqlite3_file* f, int* r) {
  return de(f)->real->pMethods->xCheckReservedLock(de(f)->real, r);
}

int xFileControl(sqlite3_file* f, int op, void* arg) {
  auto* a = de(f);
  if (const int rc = descarregar(a); rc != SQLITE_OK) return rc;
  return a->real->pMethods->xFileControl(a->real, op, arg);
}

int xSectorSize(sqlite3_file* f) {
  return de(f)->real->pMethods->xSectorSize(de(f)->real);
}
int xDeviceCharacteristics(sqlite3_file* f) {
  return de(f)->real->pMethods->xDeviceCharacteristics(de(f)->real);
}

int xShmMap(sqlite3_file* f, int regiao, int tamanho, int estender, void volatile** p) {
  auto* a = de(f);
  return a->real->pMethods->xShmMap(a->real, regiao, tamanho, estender, p);
}

int xShmLock(sqlite3_file* f, int deslocamento, int n, int flags) {
  auto* a = de(f);
  if (const int rc = descarregarLog(a); rc != SQLITE_OK) return rc;
  return a->real->pMethods->xShmLock(a->real, deslocamento, n, flags);
}

void xShmBarrier(sqlite3_file* f) {
  auto* a = de(f);
  // No way to report here; a commit frame's page already went out with its own error.
  (void)descarregarLog(a);
  a->real->pMethods->xShmBarrier(a->real);
}

int xShmUnmap(sqlite3_file* f, int apagar) {
  return de(f)->real->pMethods->xShmUnmap(de(f)->real, apagar);
}

int xFetch(sqlite3_file* f, sqlite3_int64 posicao, int n, void** p) {
  return de(f)->real->pMethods->xFetch(de(f)->real, posicao, n, p);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 posicao, void* p) {
  return de(f)->real->pMethods->xUnfetch(de(f)->real, posicao, p);
}

// One table per method version the default VFS may give its files: the shim never claims a
// method (shared memory, memory mapping) the file underneath lacks.
constexpr sqlite3_io_methods metodos(int versao) {
  return {versao,
          xClose,
          xRead,
          xWrite,
          xTruncate,
          xSync,
          xFileSize,
          xLock,
          xUnlock,
          xCheckReservedLock,
          xFileControl,
          xSectorSize,
          xDeviceCharacteristics,
          xShmMap,
          xShmLock,
          xShmBarrier,
          xShmUnmap,
          xFetch,
          xUnfetch};
}
const sqlite3_io_methods kMetodos[3] = {metodos(1), metodos(2), metodos(3)};

bool ehNosso(const sqlite3_file* f) {
  return f->pMethods == &kMetodos[0] || f->pMethods == &kMetodos[1] || f->pMethods == &kMetodos[2];
}

int xOpen(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* f, int flags, int* flagsSaida) {
  auto* a = new (f) Arquivo;
  a->base.pMethods = nullptr;
  a->real = reinterpret_cast<sqlite3_file*>(a + 1);
  const int rc = g_padrao->xOpen(g_padrao, nome, a->real, flags, flagsSaida);
  // A failed open may still leave the file to be closed: then it is closed through the shim too.
  if (!a->real->pMethods) return rc;
  const int versao = std::clamp(a->real->pMethods->iVersion, 1, 3);
  if (rc == SQLITE_OK && (flags & SQLITE_OPEN_WAL) && nome) {
    a->buffer = new (std::nothrow) char[kCapacidade];  // without it, writes go straight on
    if (auto* principal = sqlite3_database_file_object(nome); principal && ehNosso(principal)) {
      a->principal = de(principal);
      a->principal->log = a;
    }
  }
  a->base.pMethods = &kMetodos[versao - 1];
  return rc;
}

int xDelete(sqlite3_vfs*, const char* nome, int sync) {
  return g_padrao->xDelete(g_padrao, nome, sync);
}
int xAccess(sqlite3_vfs*, const char* nome, int flags, int* r) {
  return g_padrao->xAccess(g_padrao, nome, flags, r);
}
int xFullPathname(sqlite3_vfs*, const char* nome, int n, char* saida) {
  return g_padrao->xFullPathname(g_padrao, nome, n, saida);
}
void* xDlOpen(sqlite3_vfs*, const char* nome) {
  return g_padrao->xDlOpen(g_padrao, nome);
}
void xDlError(sqlite3_vfs*, int n, char* saida) {
  g_padrao->xDlError(g_padrao, n, saida);
}
void (*xDlSym(sqlite3_vfs*, void* h, const char* s))(void) {
  return g_padrao->xDlSym(g_padrao, h, s);
}
void xDlClose(sqlite3_vfs*, void* h) {
  g_padrao->xDlClose(g_padrao, h);
}
int xRandomness(sqlite3_vfs*, int n, char* saida) {
  return g_padrao->xRandomness(g_padrao, n, saida);
}
int xSleep(sqlite3_vfs*, int us) {
  return g_padrao->xSleep(g_padrao, us);
}
int xCurrentTime(sqlite3_vfs*, double* t) {
  return g_padrao->xCurrentTime(g_padrao, t);
}
int xGetLastError(sqlite3_vfs*, int n, char* s) {
  return g_padrao->xGetLastError(g_padrao, n, s);
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) {
  return g_padrao->xCurrentTimeInt64(g_padrao, t);
}
int xSetSystemCall(sqlite3_vfs*, const char* n, sqlite3_syscall_ptr p) {
  return g_padrao->xSetSystemCall(g_padrao, n, p);
}
sqlite3_syscall_ptr xGetSystemCall(sqlite3_vfs*, const char* n) {
  return g_padrao->xGetSystemCall(g_padrao, n);
}
const char* xNextSystemCall(sqlite3_vfs*, const char* n) {
  return g_padrao->xNextSystemCall(g_padrao, n);
}

}  // namespace

const char* vfsLogAgrupado() {
  static constexpr const char* kNome = "quarvo-log-agrupado";
  static const bool registrado = [] {
    sqlite3_initialize();
    g_padrao = sqlite3_vfs_find(nullptr);
    if (!g_padrao || g_padrao->iVersion < 3) return false;
    static sqlite3_vfs vfs{};
    vfs.iVersion = 3;
    vfs.szOsFile = static_cast<int>(sizeof(Arquivo)) + g_padrao->szOsFile;
    vfs.mxPathname = g_padrao->mxPathname;
    vfs.zName = kNome;
    vfs.xOpen = xOpen;
    vfs.xDelete = xDelete;
    vfs.xAccess = xAccess;
    vfs.xFullPathname = xFullPathname;
    vfs.xDlOpen = xDlOpen;
    vfs.xDlError = xDlError;
    vfs.xDlSym = xDlSym;
    vfs.xDlClose = xDlClose;
    vfs.xRandomness = xRandomness;
    vfs.xSleep = xSleep;
    vfs.xCurrentTime = xCurrentTime;
    vfs.xGetLastError = xGetLastError;
    vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    vfs.xSetSystemCall = xSetSystemCall;
    vfs.xGetSystemCall = xGetSystemCall;
    vfs.xNextSystemCall = xNextSystemCall;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  }();
  // Without it (an unusual SQLite build) the default VFS is used as is.
  return registrado ? kNome : nullptr;
}

}  // namespace quarvo::banco
