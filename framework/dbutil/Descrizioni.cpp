/*
 * Builds and runs the lookup of one code's description. Each identifier is checked before
 * SqlDescrizione writes it into the text, while the values stay as ? markers bound by position:
 * the code at 0, the further keys from 1 in the order of altreChiavi. The overload that takes a
 * database only supplies a transaction and forwards the call.
 */
#include "framework/dbutil/Descrizioni.h"

#include "platform/db/ReadScope.h"

namespace dbutil {

namespace {

// A name of this system's schema, as the code writes it.
QLatin1String nome(const char *n)
{
    const QLatin1String s(n ? n : "");
    // The first character must be a capital letter, and lower case is refused throughout:
    // RDB$RELATIONS passes, Pagament does not.
    bool valido = !s.isEmpty() && s.front() >= 'A' && s.front() <= 'Z';
    for (const char c : s)
        valido = valido && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$');
    if (!valido)
        throw db::Error(QStringLiteral("Nome non valido nella lettura di una descrizione: %1").arg(s));
    return s;
}

} // namespace

QString SqlDescrizione(const Codifica &dove)
{
    // With {"PAGAMENT"} alone this gives SELECT DESCRIZIONE FROM PAGAMENT WHERE CODICE=?, and a
    // further key "NUMERO" appends AND NUMERO=?.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(nome(dove.colonna), nome(dove.tabella));
    const QLatin1String codice = nome(dove.colonnaCodice);
    sql += dove.codiceComeTesto ? QStringLiteral("CAST(%1 AS VARCHAR(20))=?").arg(codice) : codice + QStringLiteral("=?");
    for (const char *c : dove.altreChiavi)
        sql += QStringLiteral(" AND %1=?").arg(nome(c));
    return sql;
}

Descrizione LeggiDescrizione(db::Transaction &tr, const Codifica &dove, const QVariant &codice,
                             const QVariantList &altriValori)
{
    // Markers and values are paired only by position, so unequal counts are refused before
    // anything runs.
    if (altriValori.size() != qsizetype(dove.altreChiavi.size()))
        throw db::Error(QStringLiteral("Lettura della descrizione da %1: %2 chiavi e %3 valori")
                            .arg(QLatin1String(dove.tabella))
                            .arg(dove.altreChiavi.size() + 1)
                            .arg(altriValori.size() + 1));
    tr.start();
    db::Query q(tr.database(), &tr, db::Sql::Composta(SqlDescrizione(dove)));
    // A number typed past its column names no row (not the engine's
    // overflow).
    if (!q.valoreAmmesso(0, codice))
        return {};
    for (qsizetype i = 0; i < altriValori.size(); ++i)
        if (!q.valoreAmmesso(int(i) + 1, altriValori[i]))
            return {};
    q.bind(0, codice);
    for (qsizetype i = 0; i < altriValori.size(); ++i)
        q.bind(int(i) + 1, altriValori[i]);
    q.open();
    Descrizione d;
    if (!q.eof()) {
        // A row whose column is NULL sets trovata but leaves presente() false, so a caller can
        // tell it from an unknown code. Only the first row is read.
        d.trovata = true;
        d.valore = q.value(0);
    }
    q.close();
    return d;
}

Descrizione LeggiDescrizione(db::Database &database, const Codifica &dove, const QVariant &codice,
                             const QVariantList &altriValori)
{
    db::ReadScope lettura(database);
    return LeggiDescrizione(lettura.transaction(), dove, codice, altriValori);
}

} // namespace dbutil
