// The goods departure and arrival dates: a document whose date is missing
// gets the server's current date, when the company works by that date. The
// date is written in the window's unit and committed with the window's
// work, not at once.

#include "stock/ScritturaDocumenti.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/UnitaFinestra.h"
#include "framework/session/TTabXForm.h"

namespace documents {

bool TDataModuleBruvoElab::controllaDataMerce(stock::Documento documento, const QString &colonna,
                                             const QString &impostazione, const QString &messaggio,
                                             const QString &chiave)
{
    if (m_session->ValoreTabX(impostazione, false) != QLatin1String("1"))
        return true;
    bool numero = false;
    const qint64 id = chiave.trimmed().toLongLong(&numero);
    if (!numero)
        return true; // no document has that key
    // In the window's unit, under a savepoint: the date joins the window's
    // unsaved header and is saved or dropped with it; nothing is committed.
    UnitaFinestra unita(archivio(), m_session->IBTransaction1, "DATAMERCE");
    db::Transaction &tr = unita.transazione();
    {
        db::Query q(archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(colonna, stock::TabellaTestate(documento))));
        q.bind(0, id);
        q.open();
        if (q.eof() || !q.value(0).isNull())
            return true;
    }
    try {
        // Filled only while still empty: another user's date is kept.
        stock::ScritturaDocumenti(archivio(), tr).SegnaDataMerce(documento, id);
        unita.mantieni();
    } catch (const db::Error &e) {
        unita.annulla();
        if (e.isLockConflict()) {
            Interlocutore().Errore(QStringLiteral("Impossibile impostare la data %1 merce del documento ID %2: il "
                                                  "documento ha modifiche non ancora salvate in un'altra sessione. "
                                                  "Riprovare dopo che saranno salvate o annullate.\n")
                                       .arg(colonna == QLatin1String("DATAARRIVOMERCE") ? QStringLiteral("arrivo")
                                                                                         : QStringLiteral("partenza"),
                                            chiave.trimmed()) +
                                   e.message());
            return false;
        }
        Interlocutore().Errore(db::messaggioPasso(messaggio + chiave + QStringLiteral("\r"), e));
        return false;
    }
    return true;
}

bool TDataModuleBruvoElab::CheckDataPartenzaCorr(const QString &id)
{
    return controllaDataMerce(stock::Documento::Corrispettivo, QStringLiteral("DATAPARTENZAMERCE"),
                              QStringLiteral("CriteriDataPartenza"),
                              QStringLiteral("Errore interno durante il settaggio della data partenza merce per CORRISP.ID="),
                              id);
}

bool TDataModuleBruvoElab::CheckDataPartenzaDDT(const QString &id)
{
    return controllaDataMerce(stock::Documento::Ddt, QStringLiteral("DATAPARTENZAMERCE"),
                              QStringLiteral("CriteriDataPartenza"),
                              QStringLiteral("Errore interno durante il settaggio della data partenza merce per DDT.ID="),
                              id);
}

bool TDataModuleBruvoElab::CheckDataPartenzaFT(const QString &id)
{
    return controllaDataMerce(stock::Documento::Fattura, QStringLiteral("DATAPARTENZAMERCE"),
                              QStringLiteral("CriteriDataPartenza"),
                              QStringLiteral("Errore interno durante il settaggio della data partenza merce per FATTURE.ID="),
                              id);
}

bool TDataModuleBruvoElab::CheckDataArrivoDDTCar(const QString &id)
{
    return controllaDataMerce(stock::Documento::DdtCarico, QStringLiteral("DATAARRIVOMERCE"),
                              QStringLiteral("CriteriDataArrivo"),
                              QStringLiteral("Errore interno durante il settaggio della data arrivo merce per DDTCAR.ID="),
                              id);
}

bool TDataModuleBruvoElab::CheckDataArrivoFTCar(const QString &id)
{
    return controllaDataMerce(stock::Documento::FatturaCarico, QStringLiteral("DATAARRIVOMERCE"),
                              QStringLiteral("CriteriDataArrivo"),
                              QStringLiteral("Errore interno durante il settaggio della data arrivo merce per FATTURECAR.ID="),
                              id);
}

} // namespace documents
