/*
 * Reads on the withholding records of suppliers' invoices. Some lookups stand alone, others take
 * the caller's transaction and so also see what it has written but not yet committed, and the
 * query builders only return SQL for the caller to run. The list query grows by appending AND
 * lines to a fixed start, while each value goes into a parameter map under the name its line uses.
 * Document numbers are compared with the apostrophe turned into an acute accent on both sides,
 * because stored rows may hold either.
 */
#include "withholding/FattureRitenute.h"

#include "framework/forms/TableSql.h"
#include "framework/session/DatabaseOpen.h"
#include "ledger/NumeroDocumento.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "withholding/Valori.h"

namespace withholding {

using platform::Importo;

FattureRitenute::FattureRitenute(db::Database &archivio) : m_archivio(archivio) {}

QString FattureRitenute::RagioneSocialeFornitore(const QString &codice) const
{
    db::Transaction tr(m_archivio, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_archivio, &tr, u"SELECT RAGSOC FROM FORNITO WHERE CODICE=?");
    // The code is converted to the acute accent spelling before the comparison; a code that
    // matches no supplier gives a null string.
    q.bind(0, session::ApiceAcuto(codice));
    q.open();
    return q.eof() ? QString() : q.asString("RAGSOC");
}

std::optional<RitenutaFornitore> FattureRitenute::LeggiRitenutaFornitore(db::Transaction &tr,
                                                                         const QString &fornitore) const
{
    // The left joins keep the supplier's row even when it has no withholding data or names no
    // reason, so nullopt means only that the supplier itself was not found. The percentages are
    // then read from null columns.
    db::Query q(m_archivio, &tr,
                u"SELECT A.ESISTERITENUTAACC, C.PERCIMPDAASSARIT, C.PERCENTUALERITACC, C.ENASARCO, "
                 "C.PERCENASARCO FROM FORNITO A LEFT JOIN FORNRA B ON A.CODICE=B.CODICE LEFT JOIN "
                 "CAURITA C ON B.CAUSALERITENUTA=C.CODICE WHERE A.CODICE=?");
    q.bind(0, fornitore);
    q.open();
    if (q.eof())
        return std::nullopt;
    RitenutaFornitore r;
    r.EsisteRitenutaAcc = q.asInt("ESISTERITENUTAACC") != 0;
    r.PercDaAssARitenuta = q.asImporto("PERCIMPDAASSARIT");
    r.PercRitenuta = q.asImporto("PERCENTUALERITACC");
    // The flag decides, not the percentage: a reason with ENASARCO 0 and PERCENASARCO 8 still
    // yields a default Importo.
    r.PercEnasarco = q.asInt("ENASARCO") != 0 ? q.asImporto("PERCENASARCO") : Importo();
    return r;
}

bool FattureRitenute::EsisteRiferimento(db::Transaction &tr, const QDate &dataFattura, const QString &numeroFattura,
                                        qint32 rata) const
{
    // The number as every writer stores it: a record of an earlier version,
    // with blanks around its number or an apostrophe in it, is the same.
    db::Query q(m_archivio, &tr,
                u"SELECT COUNT(*) AS TOT FROM FATTRA WHERE DATAFATTURA=? AND "
                 "REPLACE(TRIM(NUMEROFATTURA), '''', '´')=? AND RATA=?");
    q.bind(0, dataFattura);
    // The column is trimmed and respelt in the query, so the argument must be brought to the same
    // form here: a stored " 12'A " is compared as "12´A". A record whose date, number or
    // instalment is null cannot match, since equality with null is not true in SQL.
    q.bind(1, ledger::NumeroDocumento(numeroFattura));
    q.bind(2, qlonglong(rata));
    return q.scalar().toLongLong() > 0;
}

QVariantMap FattureRitenute::RiferimentiRiga(qint64 id) const
{
    db::Transaction tr(m_archivio, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_archivio, &tr,
                u"SELECT DATAFATTURA, NUMEROFATTURA, RATA, FORNITORE, PERCDAASSARITENUTA, PERCRITENUTA, "
                 "PERCENSARCO FROM FATTRA WHERE ID=?");
    q.bind(0, id);
    q.open();
    QVariantMap r;
    if (q.eof())
        return r;
    // The map is keyed by column name, and each name here must also be in the SELECT above. An
    // unknown ID returns an empty map, which is how the caller tells it from a found row.
    for (const char *c : {"DATAFATTURA", "NUMEROFATTURA", "RATA", "FORNITORE", "PERCDAASSARITENUTA", "PERCRITENUTA",
                          "PERCENSARCO"})
        r.insert(QString::fromLatin1(c), q.value(QString::fromLatin1(c)));
    return r;
}

bool FattureRitenute::EsisteRegistrazione(qint64 codiceInterno) const
{
    return TTabellaSql::conta(m_archivio, u"SELECT COUNT(*) AS TOT FROM PNOTA WHERE CODICEINTERNO=?",
                              {qlonglong(codiceInterno)}) > 0;
}

// Each usable criterion adds an AND line, its parameter and a piece of the summary; the three must
// stay together, as a placeholder without its parameter has no value. An Id of 12 adds
// "ID=:CRIT_ID", CRIT_ID = 12 and "ID=12;". A number or date that does not parse is skipped
// without an error, so the list is simply not narrowed by it.
void FattureRitenute::Criteri(const CriteriFattRa &c, QStringList &righe, QVariantMap &parametri, QString &riepilogo)
{
    qint32 id = 0;
    if (intero(c.Id, &id)) {
        righe << QStringLiteral("  AND") << QStringLiteral("  ID=:CRIT_ID");
        parametri.insert(QStringLiteral("CRIT_ID"), qlonglong(id));
        riepilogo += QStringLiteral("ID=") + QString::number(id) + QLatin1Char(';');
    }
    const QDate data = fmt::strToDate(c.DataFattura.trimmed());
    if (data.isValid()) {
        righe << QStringLiteral("  AND") << QStringLiteral("  DATAFATTURA=:CRIT_DATAFATTURA");
        parametri.insert(QStringLiteral("CRIT_DATAFATTURA"), data);
        riepilogo += QStringLiteral("DATAFATTURA=") + c.DataFattura + QLatin1Char(';');
    }
    if (!c.NumeroFattura.isEmpty()) {
        // An earlier version's record may hold the apostrophe itself.
        righe << QStringLiteral("  AND")
              << QStringLiteral("  REPLACE(NUMEROFATTURA, '''', '´') CONTAINING :CRIT_NUMEROFATTURA");
        // The typed text gets the same respelling as the column, otherwise a number typed with an
        // apostrophe would find nothing. The summary keeps it as typed. CONTAINING matches any
        // part: 12 also finds 3125.
        parametri.insert(QStringLiteral("CRIT_NUMEROFATTURA"), session::ApiceAcuto(c.NumeroFattura));
        riepilogo += QStringLiteral("NUMEROFATTURA CONTAINING ") + c.NumeroFattura + QLatin1Char(';');
    }
    if (!c.Fornitore.isEmpty()) {
        righe << QStringLiteral("  AND") << QStringLiteral("  FORNITORE=:CRIT_FORNITORE");
        parametri.insert(QStringLiteral("CRIT_FORNITORE"), session::ApiceAcuto(c.Fornitore));
        riepilogo += QStringLiteral("FORNITORE=") + c.Fornitore + QLatin1Char(';');
    }
    const QDate scad = fmt::strToDate(c.ScadVers.trimmed());
    if (scad.isValid()) {
        righe << QStringLiteral("  AND") << QStringLiteral("  DATASCADENZAVERS=:CRIT_DATASCADENZAVERS");
        parametri.insert(QStringLiteral("CRIT_DATASCADENZAVERS"), scad);
        riepilogo += QStringLiteral("DATASCADENZAVERS=") + c.ScadVers + QLatin1Char(';');
    }
}

db::Sql FattureRitenute::TestoQuery(const CriteriFattRa *selezione, const QDate &filtroScadVers,
                                    QVariantMap &parametri, QString &riepilogo)
{
    // The condition on ID is there so that every later one can start with AND, whether or not any
    // criterion is given. The parameters and the summary are added to, not cleared.
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"), QStringLiteral("  FATTRA"),
                    QStringLiteral("WHERE"), QStringLiteral("  ID IS NOT NULL")};
    if (selezione)
        Criteri(*selezione, sql, parametri, riepilogo);
    // This filter has its own parameter name, so it can stand beside the due date criterion; with
    // two different dates no row satisfies both. It does not appear in the summary.
    if (filtroScadVers.isValid()) {
        sql << QStringLiteral("  AND") << QStringLiteral("  DATASCADENZAVERS=:FILTRODATASCADVERS");
        parametri.insert(QStringLiteral("FILTRODATASCADVERS"), filtroScadVers);
    }
    return db::Sql::Composta(sql.join(QLatin1Char('\n')));
}

// An invoice is listed while no entry of movement type 1 matches its supplier, date and number.
// IMPORTODAPAGARE counts null amounts as zero: a total of 1220 with 200 withheld and 80 of
// Enasarco leaves 940.
db::Sql FattureRitenute::TestoNonPagate()
{
    // The payment's entry is found whichever way an earlier version spelt
    // the number, in the record or in the entry.
    return u"SELECT A.ID, A.DATAFATTURA, A.NUMEROFATTURA, A.FORNITORE, A.RATA, A.COMPENSI, A.IVA, A.RIMBORSI, "
        "A.TOTALEFATTURA, A.ALTRESOMMENONSOGG, A.PERCDAASSARITENUTA, A.IMPONIBILEIRPEF, A.PERCRITENUTA, "
        "A.IMPORTORITENUTA, A.COMPENSONETTO, ( COALESCE(A.TOTALEFATTURA,0) - COALESCE(A.IMPORTORITENUTA,0) - "
        "COALESCE(A.IMPORTOENASARCO,0) ) AS IMPORTODAPAGARE, A.DATAPAGAMENTO, A.DATASCADENZAVERS, A.PERCENSARCO, "
        "A.IMPORTOENASARCO, A.SCADENZAENASARCO, A.GIRORITENUTA FROM FATTRA A WHERE A.FORNITORE=:FORNITORE AND NOT "
        "EXISTS( SELECT * FROM PNOTA A1 INNER JOIN CAUSALI B1 ON A1.CAUSALE=B1.CODICE WHERE "
        "A1.CODICEFORNITORE=A.FORNITORE AND A1.DATADOCUMENTO=A.DATAFATTURA AND "
        "REPLACE(TRIM(A1.NDOCUMENTO), '''', '´')=REPLACE(TRIM(A.NUMEROFATTURA), '''', '´') AND "
        "B1.TIPOMOVIMENTO=1 ) ORDER BY A.DATAFATTURA, A.NUMEROFATTURA";
}

} // namespace withholding
