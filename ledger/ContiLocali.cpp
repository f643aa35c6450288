/*
 * Resolves typed account codes against PCONTI and reads the latest closing date, each in a
 * read-committed transaction of its own. The decoding looks for the whole code first and falls
 * back to its conto, then its mastro, only when no row matches.
 */
#include "ledger/ContiLocali.h"

namespace ledger {

bool DecodificaContoLocale(db::Database &archivio, QString &conto, QString &descrizione)
{
    const QString testo = conto;
    conto.clear();
    descrizione.clear();
    QString parti[3];
    const int lunghezze[3] = {2, 3, 6};
    int parte = 0;
    // A part ends at a separator or when it is full, so "1.2.3" and "01002000003" both lead to 01,
    // 002, 000003. Separators met while a part is still empty are skipped, which makes the dot
    // after a full "01" harmless.
    for (QChar c : testo) {
        if (c == ' ' || c == '.') {
            if (parti[parte].isEmpty())
                continue;
            if (parte == 2)
                break;
            ++parte;
            continue;
        }
        parti[parte] += c;
        if (parti[parte].size() >= lunghezze[parte]) {
            if (parte == 2)
                break;
            ++parte;
        }
    }
    // Missing parts stay empty instead of becoming zeros: "1" looks up "01", which can match a
    // mastro.
    for (int i = 0; i < 3; ++i)
        if (!parti[i].isEmpty())
            parti[i] = parti[i].rightJustified(lunghezze[i], '0');

    db::Transaction tr(archivio, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(archivio, &tr, "SELECT DESCRIZIONE, TIPO FROM PCONTI WHERE CODICE=:CODICE");
    q.bind("CODICE", parti[0] + parti[1] + parti[2]);
    q.open();
    if (!q.eof()) {
        const qint64 tipo = q.asInt("TIPO");
        const QString descr = q.asString("DESCRIZIONE");
        q.close();
        tr.commit();
        switch (tipo) {
        case 1: conto = parti[0] + "***"; return true;
        case 2: conto = parti[0] + parti[1] + "******"; return true;
        case 3: conto = parti[0] + parti[1] + parti[2]; descrizione = descr; return true;
        default: return false;
        }
    }
    q.close();
    // Reached when the full code has no row: an unknown 01002000009 still answers "01002******" if
    // conto 01002 exists, with the description left empty.
    db::Query c(archivio, &tr, "SELECT COUNT(*) AS TOT FROM PCONTI WHERE CODICE=:CODICE");
    c.bind("CODICE", parti[0] + parti[1]);
    if (c.scalar().toLongLong() > 0) {
        conto = parti[0] + parti[1] + "******";
        return true;
    }
    c.bind("CODICE", parti[0]);
    if (c.scalar().toLongLong() > 0) {
        conto = parti[0] + "***";
        return true;
    }
    conto = QStringLiteral("**");
    return false;
}

QDate DataUltimaChiusuraLocale(db::Database &archivio)
{
    // A missing table counts as no closing, where the query below would fail.
    if (!archivio.tableExists("LOGCHIUAPECONT"))
        return QDate();
    db::Transaction tr(archivio, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(archivio, &tr, "SELECT FIRST 1 DATACHIUSURA FROM LOGCHIUAPECONT ORDER BY DATACHIUSURA DESC");
    q.open();
    QDate d = q.eof() ? QDate() : q.asDate("DATACHIUSURA");
    q.close();
    return d;
}

} // namespace ledger
