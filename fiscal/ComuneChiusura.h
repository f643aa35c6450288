#pragma once
// What the year-end closing and the closings' history share: the dates' form,
// the settings' messages and the index statistics.

#include "fiscal/ChiusuraConti.h"
#include "ledger/TRicalcolaPConti.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/WriteScope.h"

#include <QDate>
#include <QString>

namespace fiscal::chiusura::comune {

inline const QString CR = QStringLiteral("\r");

inline QString data(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

inline QDate leggiData(const QString &testo) { return QDate::fromString(testo.trimmed(), QStringLiteral("dd/MM/yyyy")); }

// The account settings and the reason settings, in the order they are checked.
struct Voce {
    QString Impostazioni::*campo;
    const char *nome;
    bool conto;
    bool soloRiapertura;
    const char *vuota;
    const char *ignota; // followed by the code between quotes
    const char *suffisso;
};

inline const Voce voci[] = {
    {&Impostazioni::profittiPerdite, "ProfittiPerditeConto", true, false,
     "Il conto profitti e perdite non è parametrizzato", "Attenzione: il conto profitti e perdite ",
     " non è codificato"},
    {&Impostazioni::utile, "UtileEsercizioConto", true, false, "Il conto utile esercizio non è parametrizzato",
     "Attenzione: il conto utile esercizio ", " non è codificato"},
    {&Impostazioni::perdita, "PerditaEsercizioConto", true, false, "Il conto perdita esercizio non è parametrizzato",
     "Attenzione: il conto perdita esercizio ", " non è codificato"},
    {&Impostazioni::bilancioChiusura, "BilancioChiusuraConto", true, false,
     "Il conto bilancio chiusura non è parametrizzato", "Attenzione: il conto bilancio chiusura ",
     " non è codificato"},
    {&Impostazioni::bilancioApertura, "BilancioAperturaConto", true, true,
     "Il conto bilancio apertura non è parametrizzato", "Attenzione: il conto bilancio apertura ",
     " non è codificato"},
    {&Impostazioni::cauGiroContiEc, "CauGiroContiEc", false, false,
     "Attenzione: la causale giro conti economici a profitti e perdite non è parametrizzata",
     "Attenzione: la causale giro conti economici a profitti e perdite ", " non è codificata"},
    {&Impostazioni::cauProfPerAUtPer, "CauProfPerAUtPer", false, false,
     "Attenzione: la causale giro profitti e perdite a utile/perdita non è parametrizzata",
     "Attenzione: la causale giro profitti e perdite a utile/perdita ", " non è codificata"},
    {&Impostazioni::cauChiuConPat, "CauChiuConPat", false, false,
     "Attenzione: la causale chiusura conti patrimoniali non è parametrizzata",
     "Attenzione: la causale chiusura conti patrimoniali ", " non è codificata"},
    {&Impostazioni::cauApConPat, "CauApConPat", false, true,
     "Attenzione: la causale apertura conti patrimoniali non è parametrizzata",
     "Attenzione: la causale apertura conti patrimoniali ", " non è codificata"},
};

// One closing, or one undo of a closing, at a time on an archive: the turn
// is a lock, taken without waiting, on the setting rows of the closing's
// reason, held by `turno` until it ends. Throws db::Error: a lock conflict
// when another run or undo holds it.
inline void prendiTurno(db::Database &a, db::Transaction &turno)
{
    turno.start();
    db::Query q(a, &turno, "SELECT\n  CODICE\nFROM\n  TABX\nWHERE\n  NOME=:NOME\nWITH LOCK");
    q.bind("NOME", QStringLiteral("CauGiroContiEc"));
    for (q.open(); !q.eof(); q.next()) {
    }
    q.close();
}

// The index statistics help the journal's readings; they are the engine's
// own bookkeeping, refreshed in a transaction of their own (inside a write
// transaction they made two runs deadlock on the index rows), and a
// failure only leaves the old ones.
inline void aggiornaStatistiche(ledger::TDataModuleQuadrel &dm)
{
    try {
        db::WriteScope statistiche(dm.Archivio());
        ledger::TRicalcolaPConti(nullptr, dm, statistiche.transaction()).OttimizzaIndici();
        statistiche.commit();
    } catch (const std::exception &) {
    }
}

} // namespace fiscal::chiusura::comune
