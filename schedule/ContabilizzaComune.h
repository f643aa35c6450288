#pragma once
// What the posting of instalments, the live table's copy of session rows and
// the single collections share: the quoting of a refused code and the mark
// of an instalment that another user may be posting too.

#include "platform/db/Database.h"

#include <QString>

#include <functional>

namespace schedule::contabilizza {

inline QString virgolette(const QString &t) { return QLatin1Char('"') + t + QLatin1Char('"'); }

// Another user's hold on instalment `chiave`, said as what happened.
inline db::Error conflitto(const db::Error &e, qint64 chiave)
{
    return db::Error(QStringLiteral("la scadenza cod.Int. %1 è in contabilizzazione o è stata appena "
                                    "contabilizzata da un altro utente: nessuna registrazione è stata "
                                    "memorizzata")
                         .arg(chiave),
                     e.codes(), e.sqlCode());
}

// Another user's work found in the way of a road on an instalment (posted,
// marked unpaid or grouped meanwhile): the database layer's kind of another
// user's work, so that every road says it as such, never as an internal
// error; `testo` says what happened and what to do.
inline db::Error altroUtente(const QString &testo) { return db::Error(testo, {db::code::updateConflict}); }

// Runs the statement that marks instalment `chiave`. Another user's posting
// of the same instalment, still running or committed meanwhile, makes the
// engine report a conflict: said as what happened, not in the engine's
// words (its codes stay, for whoever tells conflicts apart).
inline void eseguiMarca(const std::function<void()> &esegui, qint64 chiave)
{
    try {
        esegui();
    } catch (const db::Error &e) {
        if (!e.isLockConflict())
            throw;
        throw conflitto(e, chiave);
    }
}

} // namespace schedule::contabilizza
