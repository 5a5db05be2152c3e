#pragma once
// The colour theme: the stored choice ("system", "light" or "dark"), the theme it resolves to,
// and applying it to the whole application (one style sheet generated from the palette).
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/kit/paleta.h"

namespace quarvo::ui::kit {

enum class PreferenciaTema { Sistema, Claro, Escuro };

// The stored text read as a choice: "system", "light", "dark"; anything else (or nothing) is
// "dark".
PreferenciaTema lerPreferenciaTema(const std::string& valor);
std::string textoPreferenciaTema(PreferenciaTema p);
// "Sistema", "Claro", "Escuro".
QString rotuloPreferenciaTema(PreferenciaTema p);

// One per application, UI thread only. Reads and writes the stored choice through the two
// functions given to iniciar() (the per-user local storage); applies the theme before the
// first screen is drawn and again at once when the choice changes or, while the choice is
// "system", when the system's colour scheme changes.
class GerenciadorTema : public QObject {
  Q_OBJECT
 public:
  using Leitor = std::function<std::string()>;
  using Gravador = std::function<void(const std::string&)>;

  static GerenciadorTema& instancia();

  // Reads the stored choice and applies it. Storage failures read as "dark".
  void iniciar(Leitor ler, Gravador gravar);

  PreferenciaTema preferencia() const { return m_preferencia; }
  Tema tema() const { return m_tema; }
  const Paleta& paleta() const { return paletaDe(m_tema); }

  // Stores the choice and applies it at once.
  void escolher(PreferenciaTema p);

  // Whether the system prefers a dark scheme. Tests replace the probe; call sistemaMudou()
  // afterwards to simulate the system's change.
  void definirSondaSistema(std::function<bool()> sonda);
  bool sistemaEscuro() const;
  void sistemaMudou();

  // Milliseconds the last application of the theme took (style sheet regenerated and set).
  double duracaoUltimaAplicacaoMs() const { return m_ultimaMs; }

 signals:
  void temaMudou(quarvo::ui::kit::Tema tema);

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;

 private:
  GerenciadorTema();
  void aplicar(bool forcar);
  void adiar(QObject* alvo, QEvent::Type tipo);
  void entregarAdiados();

  // Font and style changes held back while a sheet is applied, one entry per widget.
  struct Adiado {
    QPointer<QObject> widget;
    bool fonte;
    bool estilo;
  };
  std::vector<Adiado> m_adiados;
  std::unordered_map<const QObject*, std::size_t> m_indiceAdiados;

  Leitor m_ler;
  Gravador m_gravar;
  std::function<bool()> m_sonda;
  PreferenciaTema m_preferencia = PreferenciaTema::Escuro;
  Tema m_tema = Tema::Escuro;
  bool m_aplicado = false;
  bool m_aplicando = false;
  double m_ultimaMs = 0;
};

}  // namespace quarvo::ui::kit
