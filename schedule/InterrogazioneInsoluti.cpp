#include "schedule/InterrogazioneInsoluti.h"

#include "framework/session/TTabXForm.h"
#include "platform/db/WriteScope.h"

namespace schedule {

qint64 PreparaInterrogazioneInsoluti(TTabXForm *sessione, const QString &cliente, const QDate &dataInizio)
{
    const qint64 id = -qint64(sessione->GetNumUser());
    db::Database &a = sessione->IBDatabase1;
    db::WriteScope scrittura(a, db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scrittura.transaction();
    db::Query c(a, &tr, QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  INTSCAC\nWHERE\n  ID=:ID"));
    c.bind("ID", id);
    const QVariant data = dataInizio.isValid() ? QVariant(dataInizio) : QVariant();
    if (c.scalar().toLongLong() == 0) {
        db::Query t(a, &tr,
                    QStringLiteral("SELECT FIRST 1\n  CODICE\nFROM\n  TIPIPAG\nWHERE\n"
                                   "  REGOLE CONTAINING 'TipoPagamentoRiba=SI'\nORDER BY\n  DESCRIZIONE"));
        const QVariant tipoPagamento = t.scalar();
        db::Query i(a, &tr,
                    QStringLiteral("INSERT INTO INTSCAC(\nID,\nTITOLO,\nDATASCADENZAINIZIALE,\nCODICECLIFOR,\n"
                                   "CODICETIPOPAGAMENTO,\nTIPOREPORT,\nSELEZIONE,\nSELEZIONE1,\nORDINAMENTO,\n"
                                   "NOTECREDITODETR\n)\nVALUES(\n:ID,\n:TITOLO,\n:DATA,\n:CLIENTE,\n:TIPO,\n1,\n2,\n"
                                   "0,\n0,\n0\n)"));
        i.bind("ID", id);
        // The title takes 60 characters: a longer user name is cut to fit.
        const QString inizio = QStringLiteral("Insoluti (utente ");
        i.bind("TITOLO", inizio + sessione->GetNomeUser().left(60 - int(inizio.size()) - 1) + QLatin1Char(')'));
        i.bind("DATA", data);
        i.bind("CLIENTE", cliente);
        i.bind("TIPO", tipoPagamento);
        i.exec();
    } else {
        db::Query u(a, &tr,
                    QStringLiteral("UPDATE INTSCAC SET\nDATASCADENZAINIZIALE=:DATA,\nDATASCADENZAFINALE=NULL,\n"
                                   "CODICECLIFOR=:CLIENTE\nWHERE\n  ID=:ID"));
        u.bind("DATA", data);
        u.bind("CLIENTE", cliente);
        u.bind("ID", id);
        u.exec();
        if (u.rowsAffected() != 1)
            throw db::Error(QStringLiteral("l'interrogazione ") + QString::number(id) + QStringLiteral(" non esiste più"));
    }
    scrittura.commit();
    return id;
}

} // namespace schedule
