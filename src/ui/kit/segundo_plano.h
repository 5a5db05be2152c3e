#pragma once
// Work on the thread pool whose result comes back to a screen object.

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>
#include <type_traits>
#include <utility>

namespace quarvo::ui {

// Runs `trabalho` on the pool and gives its result to `depois` on `dono`'s thread, unless
// `dono` is gone by then: the watcher is its child and dies with it, and the result is
// dropped. (QFuture::then with a context object aborts in Qt 6.4 when the context dies
// first, which a screen closed during a reload does.) A `trabalho` that throws skips
// `depois`. `depois` may take the result or nothing.
template <typename Trabalho, typename Depois>
void emSegundoPlano(QObject* dono, Trabalho trabalho, Depois depois) {
  using R = std::invoke_result_t<Trabalho&>;
  using Valor = std::conditional_t<std::is_void_v<R>, bool, R>;
  auto* vigia = new QFutureWatcher<std::optional<Valor>>(dono);
  QObject::connect(vigia, &QFutureWatcherBase::finished, dono, [vigia, depois = std::move(depois)]() mutable {
    vigia->deleteLater();
    std::optional<Valor> r = vigia->result();
    if (!r) return;
    if constexpr (std::is_invocable_v<Depois&, Valor&&> && !std::is_void_v<R>)
      depois(std::move(*r));
    else
      depois();
  });
  vigia->setFuture(QtConcurrent::run([trabalho = std::move(trabalho)]() mutable -> std::optional<Valor> {
    try {
      if constexpr (std::is_void_v<R>) {
        trabalho();
        return true;
      } else {
        return trabalho();
      }
    } catch (...) {
      return std::nullopt;
    }
  }));
}

}  // namespace quarvo::ui
