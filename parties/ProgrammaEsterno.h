#pragma once
// Runs a program of the suite and waits for it: from an argument list (no
// shell), with what it must know in secret written to its standard input,
// with a time limit, and cancellable by the user through the progress
// window. The window stays blocked meanwhile, as the user expects.

#include <QString>
#include <QStringList>

namespace parties {

struct EsitoProgramma {
    bool avviato = false;
    bool terminato = false; // ended by itself (not timed out, not cancelled)
    bool annullato = false;
    bool scaduto = false;
    int codiceUscita = -1;
    QString errore; // why it could not start
};

struct Programma {
    QString percorso;
    QStringList argomenti;
    QByteArray ingresso;      // written to standard input, then closed
    int tempoMassimoSecondi = 0; // 0: no limit (still cancellable)
    QString titolo;           // progress window caption
    QString testo;            // progress window text
};

EsitoProgramma EseguiEAttendi(const Programma &p);

} // namespace parties
