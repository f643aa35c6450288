/*
 * Prepares the saved customer query on which a user sees unpaid bills, one for each user under the
 * negated user number. It looks the query up, then creates or resets it, all in one no-wait write
 * transaction committed at the end.
 */
#include "schedule/InterrogazioneInsoluti.h"

#include "framework/session/TTabXForm.h"
#include "platform/db/WriteScope.h"
#include "schedule/VisteScadenze.h"

namespace schedule {

qint64 PreparaInterrogazioneInsoluti(TTabXForm *sessione, const QString &cliente, const QDate &dataInizio)
{
    const qint64 id = -qint64(sessione->GetNumUser());
    db::Database &a = sessione->IBDatabase1;
    db::WriteScope scrittura(a, db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scrittura.transaction();
    VisteScadenze viste(a, ModoScadenze{});
    db::Query c(a, &tr, u"SELECT\n  COUNT(*) AS TOT\nFROM\n  INTSCAC\nWHERE\n  ID=:ID");
    c.bind("ID", id);
    const QVariant data = dataInizio.isValid() ? QVariant(dataInizio) : QVariant();
    if (c.scalar().toLongLong() == 0) {
        db::Query t(a, &tr,
                    u"SELECT FIRST 1\n  CODICE\nFROM\n  TIPIPAG\nWHERE\n"
                     "  REGOLE CONTAINING 'TipoPagamentoRiba=SI'\nORDER BY\n  DESCRIZIONE");
        const QVariant tipoPagamento = t.scalar();
        // The title takes 60 characters: a longer user name is cut to fit.
        const QString inizio = QStringLiteral("Insoluti (utente ");
        // The opening text has 17 characters and the closing bracket 1, so up to 42 characters of
        // the name are kept: 17 + 42 + 1 = 60.
        viste.NuovaInsoluti(tr, id, inizio + sessione->GetNomeUser().left(60 - int(inizio.size()) - 1) + QLatin1Char(')'),
                            data, cliente, tipoPagamento);
    } else {
        viste.RiapriInsoluti(tr, id, data, cliente);
    }
    scrittura.commit();
    return id;
}

} // namespace schedule
