#pragma once
// Transfer of RiBa bills to the bank ("giro in cassa effetti"): whether a
// session holds bills of one bank that takes them so, the checks of a
// transfer, its journal entry and the marks of the bills (paid, with the
// entry's key), written in one transaction with the entry.

#include "ledger/TRegistrazione.h"
#include "platform/core/Importo.h"
#include "schedule/SessioniScadenze.h"

#include <QDate>
#include <QString>

#include <functional>

namespace ledger { class TDataModuleQuadrel; }

namespace db {
class Database;
}

namespace schedule {

// The session's non-member rows all RiBa of one bank whose criterion is 1.
bool GiroCassaEffetti(db::Database &archivio, qint64 sessione);

// The checks of a transfer: every bill of one bank, RiBa, one due date,
// open and posted; the bank takes them at due date with a coded reason.
struct ControlloGiro {
    bool ammesso = false;
    int effetti = 0;
    platform::Importo totale;
    QDate data;       // the common due date
    QString causale;  // the transfer's accounting reason
    QString rifiuto;  // when refused: the cause, naming the bills that fail it
};
ControlloGiro ControllaGiro(db::Database &archivio, qint64 sessione);

// The lines of the refusal whose cause is not known (a session without
// bills, a failed read).
QString MessaggioGiroNonConsentito();

// History: the snapshot rows that differ from the live instalments in what
// the transfer reads.
int DifferenzeGiroStorico(db::Database &archivio, const ModoScadenze &modo, qint64 sessione);

// The accounts the entry takes from the reason's rows, as the decoder reads
// them: each must name a sottoconto (a mastro or
// conto takes no postings, a code the chart lacks is no account). Empty when
// they do, else the refusal to show.
QString ControllaContiGiro(ledger::TDataModuleQuadrel &dm, const QString &causale);

// The entry: the reason's rows of amount type 6 or 3 carry the total,
// those of type 1 are added with 0.
ledger::TRegistrazione ComponiGiro(ledger::TDataModuleQuadrel &dm, const QString &causale, const QDate &data,
                           const platform::Importo &totale);

// Writes the entry and marks the bills paid with its key: the session rows
// and their live instalments (storico false), or the live instalments of a
// snapshot (storico true); refused when a live bill is paid or transferred
// meanwhile; `scritto`, when given, once all is written, before it is
// committed. Throws db::Error, nothing kept. An editing session keeps its
// lock on its bills all along: the write meets the other sessions' rows
// only (BlocchiSessioni), never its own.
void ScriviGiro(ledger::TDataModuleQuadrel &dm, const ModoScadenze &modo, qint64 sessione, ledger::TRegistrazione &registrazione,
                const std::function<void()> &scritto = {});

} // namespace schedule
