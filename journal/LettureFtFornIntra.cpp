/*
 * Runs one SELECT per call in the caller's transaction and copies the result into plain values,
 * keeping nothing between calls. The two list reads return their rows sorted by the database. The
 * reads by key answer nullopt when no row has the key, which lets the caller tell an unknown code
 * from a known one with blank fields. The instalment check only counts rows, so it says whether
 * there are some and not which.
 */
#include "journal/LettureFtFornIntra.h"
#include "ledger/NumeroDocumento.h"

namespace journal::intra {

QStringList TipiFattura(db::Database &archivio, db::Transaction &tr)
{
    QStringList tipi;
    db::Query q(archivio, &tr, "SELECT\n  TIPO\nFROM\n  INIFTINT\nORDER BY\n  TIPO");
    for (q.open(); !q.eof(); q.next())
        tipi << q.asString("TIPO");
    return tipi;
}

QList<Divisa> Divise(db::Database &archivio, db::Transaction &tr)
{
    QList<Divisa> divise;
    db::Query q(archivio, &tr, "SELECT\n  CODICE,\n  DESCRIZIONE,\n  CAMBIO\nFROM\n  DIVISE\nORDER BY\n  DESCRIZIONE");
    for (q.open(); !q.eof(); q.next()) {
        Divisa d{q.asString("CODICE"), q.asString("DESCRIZIONE"), std::nullopt};
        // A null rate stays nullopt, so it cannot be taken for a real number.
        if (!q.isNull("CAMBIO"))
            d.cambio = q.asDouble("CAMBIO");
        divise << d;
    }
    return divise;
}

std::optional<TipoFattura> LeggiTipoFattura(db::Database &archivio, db::Transaction &tr, const QString &tipo)
{
    db::Query q(archivio, &tr, "SELECT\n  *\nFROM\n  INIFTINT\nWHERE\n  TIPO=:TIPO");
    q.bind("TIPO", tipo);
    q.open();
    if (q.eof())
        return std::nullopt;
    return TipoFattura{q.asString("FT_NC").trimmed(), q.asString("CAUSALEFTFORN").trimmed(),
                       q.asString("CAUSALEFTCLI").trimmed(), q.asString("CAUSALEGIRO").trimmed()};
}

std::optional<Soggetto> LeggiSoggetto(db::Database &archivio, db::Transaction &tr, bool fornitore,
                                      const QString &codice)
{
    // A table name cannot be a bound parameter, so each branch carries its whole text and only the
    // code is bound.
    db::Query q(archivio, &tr,
                fornitore ? db::Sql(u"SELECT\n  RAGSOC,\n  CONTO\nFROM\n  FORNITO\nWHERE\n  CODICE=:CODICE")
                          : db::Sql(u"SELECT\n  RAGSOC,\n  CONTO\nFROM\n  CLIENTI\nWHERE\n  CODICE=:CODICE"));
    q.bind("CODICE", codice);
    q.open();
    if (q.eof())
        return std::nullopt;
    return Soggetto{q.asString("RAGSOC"), q.asString("CONTO")};
}

std::optional<QString> PagamentoSoggetto(db::Database &archivio, db::Transaction &tr, bool fornitore,
                                         const QString &codice)
{
    db::Query q(archivio, &tr,
                fornitore ? db::Sql(u"SELECT\n  CODICEPAGAMENTO\nFROM\n  FORNITO\nWHERE\n  CODICE=:CODICE")
                          : db::Sql(u"SELECT\n  CODICEPAGAMENTO\nFROM\n  CLIENTI\nWHERE\n  CODICE=:CODICE"));
    q.bind("CODICE", codice);
    q.open();
    // An unknown subject and a null payment code give the same answer. A code stored as blanks is
    // different: it comes back as an empty string.
    if (q.eof() || q.isNull("CODICEPAGAMENTO"))
        return std::nullopt;
    return q.asString("CODICEPAGAMENTO").trimmed();
}

std::optional<CodiceIva> LeggiCodiceIva(db::Database &archivio, db::Transaction &tr, qint64 codice)
{
    db::Query q(archivio, &tr, "SELECT\n  ALIQUOTA,\n  DESCRIZIONERIDOTTA\nFROM\n  CODIVA\nWHERE\n  CODICE=:CODICE");
    if (!q.valoreAmmesso(0, codice))
        return std::nullopt; // a code past the column's range: no such code
    q.bind("CODICE", codice);
    q.open();
    if (q.eof())
        return std::nullopt;
    return CodiceIva{q.asImporto("ALIQUOTA"), q.asString("DESCRIZIONERIDOTTA")};
}

bool EsistonoScadenzeFornitore(db::Database &archivio, db::Transaction &tr, const QDate &dataDocumento,
                               const QString &numeroDocumento, const QString &codiceFornitore)
{
    db::Query q(archivio, &tr,
                "SELECT\n  COUNT(*) AS TOT\nFROM\n  SCADFOR\nWHERE\n  DATADOCUMENTO=:DATA\n  AND\n"
                "  NUMERODOCUMENTO IN (:NUMERO, :NUMERO2)\n  AND\n  CODICEPERSONA=:FORNITORE");
    q.bind("DATA", dataDocumento);
    // The number is looked up in two spellings through the IN list, so instalments stored under
    // either one are found. The list must hold at least two elements.
    const QStringList numeri = ledger::SpelliNumeroDocumento(numeroDocumento);
    q.bind("NUMERO", numeri[0]);
    q.bind("NUMERO2", numeri[1]);
    q.bind("FORNITORE", codiceFornitore);
    return q.scalar().toLongLong() > 0;
}

} // namespace journal::intra
