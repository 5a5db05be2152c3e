#pragma once
// A table model over a list that can be long (jobs, a job's rows, log lines): rows arrive in
// windows read off the UI thread, the first when the model (re)starts and each next one when
// the view scrolls near the end (canFetchMore/fetchMore), so a screen never holds more than
// what was scrolled through, and the UI thread never waits on the store.
//
// `buscar(deslocamento, limite)` runs on the thread pool and must be safe there (store calls
// are); a window shorter than `limite` ends the list. Results of a reading started before the
// last recomecar() are dropped. UI thread.
#include <QAbstractTableModel>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "ui/kit/segundo_plano.h"

namespace quarvo::ui::kit {

// Roles a cell may answer besides the usual ones, painted by DelegadoTag: the tone (kit::Tom as
// int) of a cell shown as a tag; a warning tag's text shown after the cell's own text.
inline constexpr int kPapelTom = Qt::UserRole + 1;
inline constexpr int kPapelEtiqueta = Qt::UserRole + 2;

template <class Linha>
class ModeloJanelas : public QAbstractTableModel {
 public:
  using Buscar = std::function<std::vector<Linha>(std::int64_t deslocamento, std::int64_t limite)>;
  using Apresentar = std::function<QVariant(const Linha& linha, int coluna, int papel)>;

  // `maximo` caps the rows held (0: no cap).
  ModeloJanelas(QStringList colunas, Buscar buscar, Apresentar apresentar, int janela = 200, int maximo = 0,
                QObject* pai = nullptr)
      : QAbstractTableModel(pai),
        m_colunas(std::move(colunas)),
        m_buscar(std::move(buscar)),
        m_apresentar(std::move(apresentar)),
        m_janela(janela),
        m_maximo(maximo) {}

  // Empties the model and reads the first window.
  void recomecar() {
    ++m_geracao;
    beginResetModel();
    m_linhas.clear();
    m_fim = false;
    m_buscando = false;
    endResetModel();
    buscarJanela();
  }

  // Holds exactly these rows (a short list read with something else); no reading.
  void definir(std::vector<Linha> linhas) {
    ++m_geracao;
    beginResetModel();
    m_linhas.assign(std::make_move_iterator(linhas.begin()), std::make_move_iterator(linhas.end()));
    m_fim = true;
    m_buscando = false;
    endResetModel();
  }

  // The reading used from the next window on (e.g. another load's rows); call recomecar().
  void definirBusca(Buscar buscar) { m_buscar = std::move(buscar); }
  // Reads the windows after the first from the last row held (`buscarApos(ultima, limite)`, on
  // the thread pool) instead of an offset, which a store walks again for every window.
  using BuscarApos = std::function<std::vector<Linha>(const Linha& ultima, std::int64_t limite)>;
  void definirBuscaApos(BuscarApos buscar) { m_buscarApos = std::move(buscar); }

  const Linha& linha(int i) const { return m_linhas.at(static_cast<std::size_t>(i)); }
  const std::deque<Linha>& linhas() const { return m_linhas; }
  bool completo() const { return m_fim; }
  bool buscando() const { return m_buscando; }
  // Called after each window arrives (tests wait on it) and after a failed reading, with its
  // text (empty on success).
  std::function<void(const QString& falha)> aoCarregar;

  int rowCount(const QModelIndex& pai = {}) const override {
    return pai.isValid() ? 0 : static_cast<int>(m_linhas.size());
  }
  int columnCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : m_colunas.size(); }
  QVariant headerData(int secao, Qt::Orientation o, int papel) const override {
    if (o == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < m_colunas.size())
      return m_colunas[secao];
    return {};
  }
  QVariant data(const QModelIndex& i, int papel) const override {
    if (!i.isValid() || i.row() >= rowCount()) return {};
    return m_apresentar(linha(i.row()), i.column(), papel);
  }
  bool canFetchMore(const QModelIndex& pai) const override { return !pai.isValid() && !m_fim && !m_buscando; }
  void fetchMore(const QModelIndex& pai) override {
    if (canFetchMore(pai)) buscarJanela();
  }

 private:
  void buscarJanela() {
    if (m_fim || m_buscando) return;
    m_buscando = true;
    const int geracao = m_geracao;
    const auto deslocamento = static_cast<std::int64_t>(m_linhas.size());
    std::int64_t limite = m_janela;
    if (m_maximo > 0) limite = std::min<std::int64_t>(limite, m_maximo - deslocamento);
    Buscar buscar = m_buscar;
    if (m_buscarApos && !m_linhas.empty())
      buscar = [apos = m_buscarApos, ultima = m_linhas.back()](std::int64_t, std::int64_t limite) {
        return apos(ultima, limite);
      };
    emSegundoPlano(
        this, [buscar, deslocamento, limite] { return buscar(deslocamento, limite); },
        [this, geracao, limite](std::vector<Linha> novas) {
          if (geracao != m_geracao) return;
          m_buscando = false;
          const bool fim = static_cast<std::int64_t>(novas.size()) < limite ||
                           (m_maximo > 0 && static_cast<int>(m_linhas.size() + novas.size()) >= m_maximo);
          if (!novas.empty()) {
            const int inicio = static_cast<int>(m_linhas.size());
            beginInsertRows({}, inicio, inicio + static_cast<int>(novas.size()) - 1);
            for (auto& l : novas) m_linhas.push_back(std::move(l));
            endInsertRows();
          }
          m_fim = fim;
          if (aoCarregar) aoCarregar(QString());
        },
        [this, geracao](const QString& falha) {
          if (geracao != m_geracao) return;
          m_buscando = false;
          m_fim = true;  // a failed list stops here; recomecar() tries again
          if (aoCarregar) aoCarregar(falha);
        });
  }

  QStringList m_colunas;
  Buscar m_buscar;
  BuscarApos m_buscarApos;
  Apresentar m_apresentar;
  int m_janela;
  int m_maximo;
  // A deque: a window is appended without moving what is held (a vector of tens of thousands
  // of rows grown past its capacity moved them all, tens of ms on the UI thread).
  std::deque<Linha> m_linhas;
  bool m_fim = false;
  bool m_buscando = false;
  int m_geracao = 0;
};

}  // namespace quarvo::ui::kit
