#pragma once
// Work on the thread pool whose result comes back to a screen object.

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace quarvo::ui {

// The user's text of a failure caught off the UI thread: the exception's own message (the
// core fails with Portuguese texts meant for the user), or a fixed text for anything else.
inline QString textoDaFalha(std::exception_ptr falha) {
  try {
    std::rethrow_exception(falha);
  } catch (const std::exception& e) {
    const QString texto = QString::fromUtf8(e.what());
    if (!texto.trimmed().isEmpty()) return texto;
  } catch (...) {
  }
  return QStringLiteral("Erro desconhecido.");
}

// Runs `trabalho` on the pool and gives its result to `depois` on `dono`'s thread, unless
// `dono` is gone by then: the watcher is its child and dies with it, and the result is
// dropped. (QFuture::then with a context object aborts in Qt 6.4 when the context dies
// first, which a screen closed during a reload does.) A `trabalho` that throws calls
// `falhou` instead, on the same terms, with the failure's user text (textoDaFalha).
// `depois` may take the result or nothing.
template <typename Trabalho, typename Depois, typename Falhou>
void emSegundoPlano(QObject* dono, Trabalho trabalho, Depois depois, Falhou falhou) {
  using R = std::invoke_result_t<Trabalho&>;
  using Valor = std::conditional_t<std::is_void_v<R>, bool, R>;
  using Resultado = std::variant<std::exception_ptr, Valor>;
  auto* vigia = new QFutureWatcher<Resultado>(dono);
  QObject::connect(vigia, &QFutureWatcherBase::finished, dono,
                   [vigia, depois = std::move(depois), falhou = std::move(falhou)]() mutable {
                     vigia->deleteLater();
                     Resultado r = vigia->result();
                     if (r.index() == 0) {
                       falhou(textoDaFalha(std::get<0>(r)));
                       return;
                     }
                     if constexpr (std::is_invocable_v<Depois&, Valor&&> && !std::is_void_v<R>)
                       depois(std::move(std::get<1>(r)));
                     else
                       depois();
                   });
  vigia->setFuture(QtConcurrent::run([trabalho = std::move(trabalho)]() mutable -> Resultado {
    try {
      if constexpr (std::is_void_v<R>) {
        trabalho();
        return Resultado(std::in_place_index<1>, true);
      } else {
        return Resultado(std::in_place_index<1>, trabalho());
      }
    } catch (...) {
      return Resultado(std::in_place_index<0>, std::current_exception());
    }
  }));
}

// The same without a failure path, for work whose failure leaves nothing to show (a silent
// enrichment); prefer the form with `falhou` everywhere a user waits on the result.
template <typename Trabalho, typename Depois>
void emSegundoPlano(QObject* dono, Trabalho trabalho, Depois depois) {
  emSegundoPlano(dono, std::move(trabalho), std::move(depois), [](const QString&) {});
}

// Hands progress from a worker thread to the UI thread. Made on the UI thread with
// criarCanal(); the worker keeps a copy of the shared pointer, so the canal outlives every
// call it posts, and it is deleted on the UI thread once the last copy goes. What is posted
// runs later on the UI thread, in order; a receiver that may be gone by then is checked by
// the posted function itself (a QPointer).
class CanalUi : public QObject {
 public:
  // Any thread.
  void postar(std::function<void()> f) {
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
  }

  // Any thread: true at most once per `intervalo` (and always when `forcar`), so that a fast
  // producer does not flood the UI thread with paints.
  bool aVez(std::chrono::milliseconds intervalo, bool forcar = false) {
    const auto agora = std::chrono::steady_clock::now().time_since_epoch().count();
    auto ultimo = m_ultimo.load(std::memory_order_relaxed);
    const auto passo = std::chrono::duration_cast<std::chrono::steady_clock::duration>(intervalo).count();
    if (!forcar && ultimo != 0 && agora - ultimo < passo) return false;
    return m_ultimo.compare_exchange_strong(ultimo, agora) || forcar;
  }

 private:
  std::atomic<std::chrono::steady_clock::rep> m_ultimo{0};
};

inline std::shared_ptr<CanalUi> criarCanal() {
  return std::shared_ptr<CanalUi>(new CanalUi, [](CanalUi* c) { c->deleteLater(); });
}

}  // namespace quarvo::ui
