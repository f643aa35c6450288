#pragma once
// The user's own saved query of the customers' schedule that the journal's
// "Registrazione insoluti" opens: its ID is minus the user's number.

#include <QDate>
#include <QString>

class TTabXForm;

namespace schedule {

// Whether a saved query of the customers' schedule is one of the users'
// own unpaid-items views (their IDs are the users' numbers made negative;
// the views' generator gives none below zero).
inline bool VistaInsoluti(qint64 id) { return id < 0; }

// Makes the query (titled after the user, on the first RiBa payment type)
// or resets the one there is, on `cliente` from `dataInizio` (null: no
// start) with no end, in a transaction of its own, and answers its ID. A
// database failure throws db::Error and leaves nothing written.
qint64 PreparaInterrogazioneInsoluti(TTabXForm *sessione, const QString &cliente, const QDate &dataInizio);

} // namespace schedule
