#pragma once
// The monthly invoice summary per customer and supplier: for one month of
// one year, the invoice registrations of the journal (PNOTA with their VAT
// rows in PNOTAMOV) are totalled per party into CONSCONTCLI and
// CONSCONTFOR, with running totals from January.
//
// The run writes in a transaction of its own and commits once at the end: a
// failure leaves the month as it was. Month and year are checked (1 to 12,
// four digits) and every value is bound. Each party's row of the month is
// found or created, so an archive without the unique key on year, month and
// party still gets one row per party.

#include "platform/core/Interlocutore.h"
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace documents {

// The table-form descriptions of the two summary tables, as the sibling
// table form reads them.
QString DescrizioneConsolidamentiClienti();
QString DescrizioneConsolidamentiFornitori();

class RiepilogoFatture {
public:
    explicit RiepilogoFatture(db::Database &archivio);

    // The exclusion settings as the window shows them: reason codes, and
    // register type + number, each list separated by ";".
    void SettaEsclusioni(const QString &causali, const QString &registri);

    // Progress: status text, total to process, processed so far.
    std::function<void(const QString &stato, int totale, int elaborati)> Avanzamento;
    // Lines of registrations that cannot be attributed, appended by each run.
    QStringList Memo;

    // True when the run went to the end and was committed. A month or year
    // that is no number in range gives a warning and runs nothing. Warnings
    // and errors are told to `io`.
    bool CalcolaProgressivi(const QString &mese, const QString &anno, const platform::Interlocutore &io);

private:
    db::Database &m_db;
    QString m_causali, m_registri;
};

} // namespace documents
