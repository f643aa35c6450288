#pragma once
// The query result's print through the report engine in three kinds: the
// advanced list project generated from the result (kind 0), the text pages
// through the one-column standard project (kind 1) or through the shipped
// template "TEXT" (kind 2). Every print goes to the engine's preview; its
// options are asked by `TTitStForm`.

#include "querytool/PagineStampa.h"

#include <memory>

class QWidget;

namespace report {
class Engine;
}

namespace querytool {

// The folder of the projects under the program folder ("Report", found
// whatever its case, created when missing) and a project's file in it
// (found whatever its case).
QString CartellaReport(const QString &cartellaProgramma);
QString FileProgetto(const QString &cartellaReport, const QString &nome);
// The shipped template "TEXT" of kind 2, written into the folder when
// missing; its path.
QString ModelloTesto(const QString &cartellaReport);

// The prints through the report engine.
class StampaQuery {
public:
    // `motore` null: our report engine.
    StampaQuery(QWidget *padre, report::Engine *motore);
    ~StampaQuery();

    // Kind 0 over a source, with the project `progetto`. False when nothing
    // was printed (a message said why, or the options were cancelled). A
    // generated project with `bande` bands of columns prints the records
    // once per band, each band from a new page (TipoRigaBanda).
    bool StampaAvanzata(const SorgenteStampa &s, const QString &progetto, const QString &titolo, const QString &note,
                        bool numeraPagine, int bande = 1);
    // Kinds 1 and 2: the pages through a one-column project. The preview
    // is titled with the print's title (`titolo`), as is the advanced one.
    bool StampaPagine(const std::vector<GeneratorePagine::Pagina> &pagine, const QString &progetto,
                      const QString &messaggioMancante, const QString &titolo = QString());
    // The designer on a project, fields and variables of a source.
    void Edita(const QString &progetto, const SorgenteStampa *s, bool tipoTesto);

    report::Engine &motore() { return *m_motore; }

private:
    void variabile(const QString &nome, const QVariant &valore, int tipo);
    void campo(const QString &nome, const QVariant &valore, int tipo);
    void campiRecord(const SorgenteStampa &s, const std::vector<QVariant> *riga, const QString &tipoRiga,
                     const std::vector<double> &somme);
    bool avvia(const QString &progetto, const QString &messaggioMancante);
    int stampaCampi();
    void chiudi(bool mostra, const QString &progetto, const QString &titolo);
    QWidget *m_padre;
    std::unique_ptr<report::Engine> m_proprio;
    report::Engine *m_motore;
};

} // namespace querytool
