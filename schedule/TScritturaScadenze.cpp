/*
 * Writes, moves, deletes and marks instalments in the schedule tables, inside a transaction that
 * the caller owns and commits. Work on a document's rows starts from one condition and its list of
 * values, built in the same order, which the reads, the deletes and the move share. Rows are split
 * by what the schedule already did with them: the careful paths leave the started ones alone and
 * report them as text. Later methods copy an editing session back from EDITASCA by MERGE, or set
 * posted, paid and issued marks, mostly with a condition on the old state, so that the returned
 * row count tells whether the mark was taken. Changes to live rows by document or by posting are
 * also checked against the open editing sessions.
 */
#include "schedule/TScritturaScadenze.h"

#include "ledger/NoLinea.h"
#include "ledger/NumeroDocumento.h"
#include "ledger/RegolePeriodo.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/TDataModuleScadPagF.h"

#include <optional>
#include <stdexcept>

namespace schedule {

namespace {
// Zero and negative codes become NULL: oNull(7) binds 7, oNull(0) binds NULL. The rest of the code
// relies on this when it treats an id of 0 or less as "no id".
QVariant oNull(int32_t v) { return v > 0 ? QVariant(v) : QVariant(); }
QVariant oNull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }
} // namespace

// The prepared statements are tied to the same transaction as the writer, so both must be changed
// together, as Transazione does. The database and the transaction are held by reference or pointer
// and must outlive the writer.
TScritturaScadenze::TScritturaScadenze(db::Database &database, db::Transaction &transazione)
    : m_db(database), m_tr(&transazione), m_preparate(database, transazione)
{
}

TScritturaScadenze::~TScritturaScadenze() = default;

// The key must tell apart every text the caller can build: a statement is looked up by its key,
// and two texts under one key would run the wrong one. This is why the callers put the table, the
// state or the guard column into it.
db::Query &TScritturaScadenze::preparata(const QString &chiave, const std::function<db::Sql()> &sql)
{
    return m_preparate(chiave, sql);
}

namespace {

// True when at least one row of the document is a member of a group. Both tests are for values
// above zero, so a group's head, whose CODICEINTRAGGRUPP is negative, does not count by that
// column. This is narrower than condizioneAvviata, which takes any value other than zero.
bool raggruppate(db::Database &database, db::Transaction &tr, const QString &tabella,
                 const TDocumentoScadenze &documento)
{
    QVariantList valori;
    const QString sql = QStringLiteral("SELECT\n  COALESCE(COUNT(*),0) AS TOT\nFROM\n  %1\nWHERE\n").arg(tabella)
                        + TScritturaScadenze::CondizioneDocumento(documento, valori)
                        + QStringLiteral("  AND\n  (\n     COALESCE(RAGGRUPPATO,0)>0\n     OR\n"
                                         "     COALESCE(CODICEINTRAGGRUPP,0)>0\n  )");
    db::Query q(database, &tr, db::Sql::Composta(sql));
    // The condition is the only part of the text with placeholders, so position i of the list is
    // placeholder i.
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    return q.scalar().toLongLong() >= 1;
}

} // namespace

// For callers without a writer. It reads in a read committed transaction of its own, so it does
// not see what another transaction, the caller's included, has written and not yet committed.
bool TScritturaScadenze::RateRaggruppate(db::Database &database, const TDocumentoScadenze &documento)
{
    db::Transaction tr(database, db::TransactionParams::readCommitted());
    tr.start();
    return raggruppate(database, tr, TabellaScadenze(documento.Tipo), documento);
}

// Reads in the writer's own transaction and so also sees the rows this writer has already changed
// there.
bool TScritturaScadenze::RateRaggruppate(const TDocumentoScadenze &documento)
{
    return raggruppate(m_db, *m_tr, TabellaScadenze(documento.Tipo), documento);
}

// Appends the values to `valori` and returns the text with its placeholders in the same order; the
// two must be changed together. The text ends with a newline and has no trailing AND, so callers
// add either a further "AND" or an ORDER BY straight after it. The values are appended, not
// assigned, so a list that already holds values keeps them first.
QString TScritturaScadenze::CondizioneDocumento(const TDocumentoScadenze &d, QVariantList &valori)
{
    valori << ValoriDocumento(d);
    // The number as it is written now, or with the apostrophes an earlier
    // version stored.
    QString s = QStringLiteral("  DATADOCUMENTO=?\n  AND\n  NUMERODOCUMENTO IN (?, ?)\n  AND\n");
    // With a series, rows stored without one are taken too. A document of series "A" matches rows
    // holding "A" or the no-series mark, while a document without series matches the mark alone.
    if (d.LineaDocumento.isEmpty())
        s += QStringLiteral("  LINEADOCUMENTO=?\n");
    else
        s += QStringLiteral("  (\n    LINEADOCUMENTO=?\n    OR\n    LINEADOCUMENTO=?\n  )\n");
    s += QStringLiteral("  AND\n  CODICEPERSONA=?\n");
    // A row with no stored kind counts as 0, so it is found for a document whose TipoDoc is 0 and
    // not for one whose TipoDoc is 1.
    if (d.PerTipoDoc)
        s += QStringLiteral("  AND\n  COALESCE(TIPODOC,0)=?\n");
    return s;
}

// The values for CondizioneDocumento, also used alone when the statement is already prepared. With
// a series and PerTipoDoc there are seven: date, two spellings of the number, series, no-series
// mark, party, kind. With neither there are five.
QVariantList TScritturaScadenze::ValoriDocumento(const TDocumentoScadenze &d)
{
    QVariantList valori{d.DataDocumento};
    // The condition has exactly two placeholders for the number, so this loop must add exactly two
    // values; one more or less would shift the series and the party onto the wrong placeholders.
    for (const QString &numero : ledger::SpelliNumeroDocumento(d.NumeroDocumento))
        valori << numero;
    if (d.LineaDocumento.isEmpty())
        valori << ledger::NoLinea();
    else
        valori << d.LineaDocumento << ledger::NoLinea();
    // Two customers may each have an invoice of the same number and date
    // (one with a series, one without: the series also takes the rows
    // stored without one); only the party's own rows are its document's. A
    // document without its party has none: NULL matches no row.
    valori << (d.CodicePersona.trimmed().isEmpty() ? QVariant() : QVariant(d.CodicePersona));
    if (d.PerTipoDoc)
        valori << d.TipoDoc;
    return valori;
}

namespace {

// An instalment with a life of its own: what the schedule did with it.
QString condizioneAvviata(bool giro)
{
    // The whole test is in brackets because callers put NOT or AND before it. COALESCE keeps each
    // comparison true or false: with a bare NULL the NOT would give NULL too, and a row never
    // touched would be left out of the delete or the move.
    QString s = QStringLiteral("(COALESCE(EMESSARICHIESTAPAGAMENTO,0)<>0 OR COALESCE(PAGATO,0)<>0 OR "
                               "COALESCE(CONTABILIZZATO,0)<>0 OR COALESCE(CONTABILIZZATO_INS,0)<>0 OR "
                               "COALESCE(CONTABILIZZATO_PAGINS,0)<>0 OR COALESCE(RAGGRUPPATO,0)<>0 OR "
                               "COALESCE(CODICEINTRAGGRUPP,0)<>0");
    // Asked for only by the customers' kind, whose table is the one written with this column here.
    // It is tested with IS NOT NULL, so the id itself does not matter.
    if (giro)
        s += QStringLiteral(" OR ID_GIRO_EFFETTO_A_BANCA IS NOT NULL");
    return s + QLatin1Char(')');
}

} // namespace

// One line of text for each started row of the document, naming its states; an empty list means
// that nothing holds the document. EliminaDocumento and SpostaDocumento return it to tell what
// stayed behind.
QStringList TScritturaScadenze::ScadenzeAvviate(const TDocumentoScadenze &d)
{
    const bool giro = d.Tipo == ScadenzeClienti;
    QVariantList valori;
    const QString condizione = CondizioneDocumento(d, valori);
    // The three posting marks are added into one column, as any of them makes the row
    // "contabilizzata". CODICEINTRAGGRUPP goes in by its absolute value because a head holds a
    // negative one: with RAGGRUPPATO 1 and a code of -1 a plain sum would be 0 and the group would
    // go unreported. The typed NULL gives the other kinds a GIRO column too, so the loop reads
    // them the same way.
    db::Query q(m_db, m_tr,
                db::Sql::Composta(QStringLiteral("SELECT NUMERORATA, DATASCADENZA, IMPORTORATA, COALESCE(EMESSARICHIESTAPAGAMENTO,0) AS "
                               "EMESSA, COALESCE(PAGATO,0) AS PAGATO, COALESCE(CONTABILIZZATO,0) + "
                               "COALESCE(CONTABILIZZATO_INS,0) + COALESCE(CONTABILIZZATO_PAGINS,0) AS CONTABILIZZATO, "
                               "COALESCE(RAGGRUPPATO,0) + ABS(COALESCE(CODICEINTRAGGRUPP,0)) AS RAGGRUPPATO, ")
                    + (giro ? QStringLiteral("ID_GIRO_EFFETTO_A_BANCA") : QStringLiteral("CAST(NULL AS INTEGER)"))
                    + QStringLiteral(" AS GIRO FROM %1\nWHERE\n").arg(TabellaScadenze(d.Tipo)) + condizione
                    + QStringLiteral("  AND\n  ") + condizioneAvviata(giro)
                    + QStringLiteral("\nORDER BY NUMERORATA, CODICEINTERNO")));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    QStringList r;
    for (q.open(); !q.eof(); q.next()) {
        QStringList stati;
        if (q.asInt(QStringLiteral("EMESSA")) != 0)
            stati << QStringLiteral("emessa richiesta pagamento");
        // 1 and 3 are reported as paid, and any other value except 0 as unpaid. A row with 2
        // therefore reads "insoluta", but it still counts as started.
        const qint64 pagato = q.asInt(QStringLiteral("PAGATO"));
        if (pagato == 1 || pagato == 3)
            stati << QStringLiteral("pagata");
        else if (pagato != 0)
            stati << QStringLiteral("insoluta");
        if (q.asInt(QStringLiteral("CONTABILIZZATO")) != 0)
            stati << QStringLiteral("contabilizzata");
        if (!q.isNull(QStringLiteral("GIRO")))
            stati << QStringLiteral("girata a banca");
        if (q.asInt(QStringLiteral("RAGGRUPPATO")) != 0)
            stati << QStringLiteral("raggruppata");
        r << QStringLiteral("Rata %1 del %2 di %3: ")
                 .arg(q.asInt(QStringLiteral("NUMERORATA")))
                 .arg(q.value(QStringLiteral("DATASCADENZA")).toDate().toString(QStringLiteral("dd/MM/yyyy")))
                 .arg(q.asImporto(QStringLiteral("IMPORTORATA")).format(QStringLiteral("#,##0.00")))
                 + stati.join(QStringLiteral(", "));
    }
    q.close();
    return r;
}

// The complement of ScadenzeAvviate over the same document: a row is in one list or the other,
// since both use condizioneAvviata with the same argument. These are the rows EliminaDocumento
// would delete and SpostaDocumento would move.
QStringList TScritturaScadenze::ScadenzeNonAvviate(const TDocumentoScadenze &d)
{
    QVariantList valori;
    const QString condizione = CondizioneDocumento(d, valori);
    db::Query q(m_db, m_tr,
                db::Sql::Composta(QStringLiteral("SELECT NUMERORATA, DATASCADENZA, IMPORTORATA FROM %1\nWHERE\n").arg(TabellaScadenze(d.Tipo))
                    + condizione + QStringLiteral("  AND\n  NOT ") + condizioneAvviata(d.Tipo == ScadenzeClienti)
                    + QStringLiteral("\nORDER BY NUMERORATA, CODICEINTERNO")));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    QStringList r;
    for (q.open(); !q.eof(); q.next())
        r << QStringLiteral("Rata %1 del %2 di %3")
                 .arg(q.asInt(QStringLiteral("NUMERORATA")))
                 .arg(q.value(QStringLiteral("DATASCADENZA")).toDate().toString(QStringLiteral("dd/MM/yyyy")))
                 .arg(q.asImporto(QStringLiteral("IMPORTORATA")).format(QStringLiteral("#,##0.00")));
    q.close();
    return r;
}

// Reads the keys, states and references of the stored rows, in instalment order. Due date, amount
// and note are not read and keep the defaults of TScadenza, so a record from here is not enough to
// be passed to Scrivi as it is.
ArrayOfScadenze TScritturaScadenze::Memorizzate(const TDocumentoScadenze &d)
{
    const bool giro = d.Tipo == ScadenzeClienti;
    QVariantList valori;
    const QString condizione = CondizioneDocumento(d, valori);
    db::Query q(m_db, m_tr,
                db::Sql::Composta(QStringLiteral("SELECT CODICEINTERNO, NUMERORATA, COALESCE(CONTABILIZZATO,0) AS CONTABILIZZATO, "
                               "ID_CONTABILIZZATO, COALESCE(CONTABILIZZATO_INS,0) AS CONTABILIZZATO_INS, "
                               "ID_CONTABILIZZATO_INS, COALESCE(CONTABILIZZATO_PAGINS,0) AS CONTABILIZZATO_PAGINS, "
                               "ID_CONTABILIZZATO_PAGINS, COALESCE(EMESSARICHIESTAPAGAMENTO,0) AS EMESSA, "
                               "COALESCE(PAGATO,0) AS PAGATO, CODICENSBANCA, ")
                    + (giro ? QStringLiteral("ID_GIRO_EFFETTO_A_BANCA") : QStringLiteral("CAST(NULL AS INTEGER)"))
                    + QStringLiteral(" AS GIRO FROM %1\nWHERE\n").arg(TabellaScadenze(d.Tipo)) + condizione
                    + QStringLiteral("ORDER BY NUMERORATA, CODICEINTERNO")));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    // A NULL reference becomes 0, which oNull turns back into NULL when the record is written. It
    // reads the current row of `q`, so it is valid only inside the loop.
    auto id = [&q](const char *colonna) {
        const QString c = QString::fromLatin1(colonna);
        return q.isNull(c) ? 0 : int32_t(q.asInt(c));
    };
    ArrayOfScadenze r;
    for (q.open(); !q.eof(); q.next()) {
        TScadenza s;
        s.CodiceInterno = id("CODICEINTERNO");
        s.NumeroRata = int16_t(q.asInt(QStringLiteral("NUMERORATA")));
        // The flags are true for exactly 1. condizioneAvviata takes any value other than 0 as a
        // mark, so the two tests agree only on 0, 1 and NULL.
        s.Contabilizzato = q.asInt(QStringLiteral("CONTABILIZZATO")) == 1;
        s.ID_Contabilizzato = id("ID_CONTABILIZZATO");
        s.Contabilizzato_Ins = q.asInt(QStringLiteral("CONTABILIZZATO_INS")) == 1;
        s.ID_Contabilizzato_Ins = id("ID_CONTABILIZZATO_INS");
        s.Contabilizzato_PagIns = q.asInt(QStringLiteral("CONTABILIZZATO_PAGINS")) == 1;
        s.ID_Contabilizzato_PagIns = id("ID_CONTABILIZZATO_PAGINS");
        s.EmessaRichiestaPagamento = q.asInt(QStringLiteral("EMESSA")) == 1;
        s.Pagato = int16_t(q.asInt(QStringLiteral("PAGATO")));
        s.CodiceNsBanca = id("CODICENSBANCA");
        s.ID_Giro_Effetto_A_Banca = id("GIRO");
        r.push_back(std::move(s));
    }
    q.close();
    return r;
}

// Deletes the rows nothing was done with and returns those that stayed; an empty list means the
// document has no rows left. The deletion stands in the caller's transaction even when the list is
// not empty, so a caller that wants all or nothing must roll back.
QStringList TScritturaScadenze::EliminaDocumento(const TDocumentoScadenze &d)
{
    const bool giro = d.Tipo == ScadenzeClienti;
    QVariantList valori;
    const QString condizione = CondizioneDocumento(d, valori);
    // Only the rows with no life of their own: one marked meanwhile by
    // another user stays, and is named below.
    db::Query del(m_db, m_tr,
                  db::Sql::Composta(QStringLiteral("DELETE FROM %1\nWHERE\n").arg(TabellaScadenze(d.Tipo)) + condizione
                      + QStringLiteral("  AND\n  NOT ") + condizioneAvviata(giro)));
    for (int i = 0; i < valori.size(); ++i)
        del.bind(i, valori[i]);
    del.exec();
    // Only kinds with a live side are checked against editing sessions, and only if a row went.
    // The check gets the document's condition without the "not started" part, with the same values
    // in the same order.
    if (const std::optional<LatoScadenze> lato = LatoVivo(d.Tipo); lato && del.rowsAffected() > 0)
        schedule::BlocchiSessioni::RispettaCondizione(*m_tr, *lato, condizione, valori);
    // Read after the delete and not before it, so that a row marked by another user in between is
    // reported and does not silently remain.
    return ScadenzeAvviate(d);
}

// Moves the rows of document `da` to `a` by rewriting their document columns; the instalments keep
// their keys, dates and amounts. An empty list means that the move is complete. A list of rows
// found at the destination comes back before anything is written, but a list of started rows comes
// after the others were updated, so the caller must roll back on any text returned.
QStringList TScritturaScadenze::SpostaDocumento(const TDocumentoScadenze &da, const TDocumentoScadenze &a,
                                                bool pagatore)
{
    // A blank party would leave the rows with no owner, and CondizioneDocumento could never find
    // them again. A different kind would mean another table, which an UPDATE cannot reach.
    if (da.Tipo != a.Tipo || a.CodicePersona.trimmed().isEmpty())
        throw std::logic_error("SpostaDocumento: documento di destinazione senza soggetto o di altro tipo");
    const QString tabella = TabellaScadenze(da.Tipo);
    QVariantList valoriDa;
    const QString condizioneDa = CondizioneDocumento(da, valoriDa);
    // Rows the new document already has (other than those moving, which a
    // series left out may share): two sets would be one document's.
    {
        QVariantList valori;
        const QString condizioneA = CondizioneDocumento(a, valori);
        // The destination's condition comes first in the text and the source's after it, inside
        // NOT, so the values are joined in that order.
        valori << valoriDa;
        db::Query q(m_db, m_tr,
                    db::Sql::Composta(QStringLiteral("SELECT NUMERORATA, DATASCADENZA, IMPORTORATA FROM %1\nWHERE\n").arg(tabella)
                                      + condizioneA + QStringLiteral("  AND NOT (\n") + condizioneDa
                                      + QStringLiteral(")\nORDER BY NUMERORATA, CODICEINTERNO")));
        for (int i = 0; i < valori.size(); ++i)
            q.bind(i, valori[i]);
        QStringList presenti;
        for (q.open(); !q.eof(); q.next())
            presenti << QStringLiteral("Rata %1 del %2 di %3: già del documento di destinazione")
                            .arg(q.asInt(QStringLiteral("NUMERORATA")))
                            .arg(q.value(QStringLiteral("DATASCADENZA")).toDate().toString(QStringLiteral("dd/MM/yyyy")))
                            .arg(q.asImporto(QStringLiteral("IMPORTORATA")).format(QStringLiteral("#,##0.00")));
        q.close();
        // If customer C2 already has an invoice with this number and date, moving C1's onto it
        // stops here with C2's rows listed. When only the bank details change, source and
        // destination pick the same rows, the NOT removes them and the move goes on.
        if (!presenti.isEmpty())
            return presenti;
    }

    // `set` and `valori` grow side by side: each column added needs its value added at the same
    // point, since they are bound by position.
    QStringList set{QStringLiteral("CODICEPERSONA=?")};
    QVariantList valori{a.CodicePersona};
    if (a.DataDocumento != da.DataDocumento) {
        set << QStringLiteral("DATADOCUMENTO=?");
        valori << a.DataDocumento;
    }
    // Written as every road writes it, also where only its spelling was
    // another.
    set << QStringLiteral("NUMERODOCUMENTO=?");
    valori << ledger::NumeroDocumento(a.NumeroDocumento);
    // A row stored without the series stays so while the series is the same.
    if (a.LineaDocumento != da.LineaDocumento) {
        // Rows stored without a series are picked together with those of the old one, so a change
        // from "A" to "B" writes "B" on both. A change to no series writes the mark and not an
        // empty text, which the condition would not find.
        set << QStringLiteral("LINEADOCUMENTO=?");
        valori << (a.LineaDocumento.isEmpty() ? ledger::NoLinea() : a.LineaDocumento);
    }
    // The kind is written when the destination states one and the source either did not or had
    // another. From a source without PerTipoDoc to a destination with kind 1, it is written as 1
    // on rows of either kind.
    if (a.PerTipoDoc && (!da.PerTipoDoc || a.TipoDoc != da.TipoDoc)) {
        set << QStringLiteral("TIPODOC=?");
        valori << a.TipoDoc;
    }
    // The payer's details are replaced as a whole: a field left empty in `a` is written as NULL
    // and does not keep the old payer's value.
    if (pagatore) {
        set << QStringLiteral("CODICEBANCAAPPOGGIO=?") << QStringLiteral("DESCRIZIONEBANCA=?")
            << QStringLiteral("CODICEBANCAABI=?") << QStringLiteral("CODICESPORTELLOCAB=?")
            << QStringLiteral("NCONTOCORRENTE=?") << QStringLiteral("CIN=?") << QStringLiteral("CODICEIBAN=?")
            << QStringLiteral("CODICENSBANCA=?");
        // Same order as the eight columns above. The description has its apostrophes replaced just
        // as on an insert, so a moved row and a newly written one hold the same text.
        valori << oNull(a.CodiceBanca) << oNull(QString(a.DescrizioneBanca).replace(QLatin1Char('\''), QStringLiteral("´")))
               << oNull(a.ABI) << oNull(a.CAB) << oNull(a.NContoCorrente) << oNull(a.CIN) << oNull(a.CodiceIBAN)
               << oNull(a.CodiceNsBanca);
        if (!ScadenzeDiFornitore(a.Tipo)) {
            set << QStringLiteral("CODICEPERSONAALTERNATIVO=?");
            valori << oNull(a.CodicePersonaAlternativo);
        }
    }
    // The SET placeholders come before those of the WHERE, so the source's values go last.
    valori << valoriDa;
    db::Query u(m_db, m_tr,
                db::Sql::Composta(QStringLiteral("UPDATE %1 SET\n  ").arg(tabella) + set.join(QStringLiteral(",\n  "))
                                  + QStringLiteral("\nWHERE\n") + condizioneDa + QStringLiteral("  AND\n  NOT ")
                                  + condizioneAvviata(da.Tipo == ScadenzeClienti)));
    for (int i = 0; i < valori.size(); ++i)
        u.bind(i, valori[i]);
    u.exec();
    // An open editing session holding them keeps them: read as they were.
    if (const std::optional<LatoScadenze> lato = LatoVivo(da.Tipo); lato && u.rowsAffected() > 0)
        schedule::BlocchiSessioni::RispettaCondizione(*m_tr, *lato, condizioneDa, valoriDa);
    // Those with a life of their own stayed (also one marked by another user
    // since any look): the document cannot move in halves.
    return ScadenzeAvviate(da);
}

// The table SganciaIncasso works through to undo what a posting did. Order matters for
// ID_CONTABILIZZATO, which has two entries: the first undoes rows paid by the posting, the second
// those only posted. A customer's row with PAGATO 1, CONTABILIZZATO 1 and a transfer fails the
// first and matches the second, so it ends unposted and still paid. Once an entry has matched a
// row its reference is NULL, so the next one with that reference no longer finds it.
const std::vector<TScritturaScadenze::MarcaRegistrazione> &TScritturaScadenze::MarcheRegistrazione()
{
    // The reference, what the posting did to the instalment (as undone),
    // and the condition that tells it is still done.
    // A customer's bill paid by a transfer to the bank has its payment
    // from the transfer's entry, not from the posting's: deleting the
    // posting unposts it and leaves it paid by the transfer.
    static const std::vector<MarcaRegistrazione> marche{
        {QStringLiteral("ID_CONTABILIZZATO"), QStringLiteral("PAGATO=0,\nCONTABILIZZATO=0"),
         QStringLiteral("PAGATO=1\n  AND\n  CONTABILIZZATO=1"), false, QString(),
         QStringLiteral("PAGATO=1\n  AND\n  CONTABILIZZATO=1\n  AND\n  ID_GIRO_EFFETTO_A_BANCA IS NULL")},
        // Bills posted when issued, before any payment (or paid since by a
        // transfer to the bank).
        {QStringLiteral("ID_CONTABILIZZATO"), QStringLiteral("CONTABILIZZATO=0"),
         QStringLiteral("COALESCE(PAGATO,0)=0\n  AND\n  CONTABILIZZATO=1"), false, QString(),
         QStringLiteral("(COALESCE(PAGATO,0)=0\n  OR\n  ID_GIRO_EFFETTO_A_BANCA IS NOT NULL)\n  AND\n  CONTABILIZZATO=1")},
        // An unpaid bill posted for a group marks the group's head too.
        {QStringLiteral("ID_CONTABILIZZATO_INS"), QStringLiteral("CONTABILIZZATO_INS=0"),
         QStringLiteral("CONTABILIZZATO_INS=1"), false, QStringLiteral("CONTABILIZZATO_INS")},
        {QStringLiteral("ID_CONTABILIZZATO_PAGINS"), QStringLiteral("CONTABILIZZATO_PAGINS=0"),
         QStringLiteral("CONTABILIZZATO_PAGINS=1"), false, QStringLiteral("CONTABILIZZATO_PAGINS")},
        // The transfer of bills to the bank marked them paid.
        {QStringLiteral("ID_GIRO_EFFETTO_A_BANCA"), QStringLiteral("PAGATO=0"), QStringLiteral("PAGATO=1"), true},
    };
    return marche;
}

// Detaches the instalments of both sides from the accounting entry `registrazione`. With `azzera`
// the states the entry set are taken back too; without it only the references are cleared and the
// marks stay as they are.
void TScritturaScadenze::SganciaIncasso(qint64 registrazione, bool azzera)
{
    for (const LatoScadenze lato : {LatoScadenze::Clienti, LatoScadenze::Fornitori}) {
        const QString tabella = TabellaViva(lato);
        // The distinct reference columns, for the clearing below. The five entries name four
        // columns on the customers' side; suppliers skip the transfer and have three.
        QStringList riferimenti;
        qint64 scritte = 0;
        // What each posting did is undone first (while the rows still name
        // the entry), then no row names it any more.
        for (const MarcaRegistrazione &m : MarcheRegistrazione()) {
            if (m.soloClienti && lato != LatoScadenze::Clienti)
                continue;
            if (!riferimenti.contains(m.riferimento))
                riferimenti << m.riferimento;
            // This comes after the reference has been noted, so that it is still cleared when the
            // states are to be kept.
            if (!azzera)
                continue;
            if (!m.capo.isEmpty() && lato == LatoScadenze::Clienti) {
                // The head of a group one of whose members the entry posted:
                // the group's posting is no longer whole, and the head's mark
                // would keep its members from being posted again.
                const QString capi =
                    QStringLiteral("COALESCE(CODICEINTRAGGRUPP,0)<0\n  AND\n  %1=1\n  AND\n  %2 IS NULL\n  AND\n"
                                   "  CODICEINTERNO IN (SELECT M.CODICEINTRAGGRUPP FROM %3 M WHERE M.%2=?)")
                        .arg(m.capo, m.riferimento, tabella);
                // Must run before the update that follows, since the subquery finds the group
                // through members that still hold the entry's id, and that update sets it to NULL.
                // For a member with CODICEINTRAGGRUPP 50, row 50 is the head and loses its mark,
                // provided it is marked and has no reference of its own.
                db::Query c(m_db, m_tr, db::Sql::Composta(QStringLiteral("UPDATE %1 SET\n%2=0\nWHERE\n  %3").arg(tabella, m.capo, capi)));
                c.bind(0, registrazione);
                c.exec();
                if (c.rowsAffected() > 0)
                    schedule::BlocchiSessioni::RispettaCondizione(*m_tr, lato, capi, {registrazione});
            }
            // The state and the reference are changed in one statement, and only where the state
            // is still the one the posting left. A row whose state has since changed is not reset
            // here.
            db::Query q(m_db, m_tr,
                        db::Sql::Composta(QStringLiteral("UPDATE %1 SET\n%2,\n%3=NULL\nWHERE\n  %3=:CODICE\n  AND\n  %4")
                            .arg(tabella, m.azzera, m.riferimento, m.fattaIn(lato))));
            q.bind("CODICE", registrazione);
            q.exec();
            // Used only to know whether anything was written. It adds up several statements and is
            // not a count of instalments.
            scritte += q.rowsAffected();
        }
        QStringList condizioni;
        for (const QString &riferimento : riferimenti) {
            // Catches the rows that still name the entry because their state no longer fitted the
            // table above, or because no reset was asked for. After it no row of this side refers
            // to the entry through these columns.
            db::Query q(m_db, m_tr,
                        db::Sql::Composta(QStringLiteral("UPDATE %1 SET\n%2=NULL\nWHERE\n  %2=:CODICE").arg(tabella, riferimento)));
            q.bind("CODICE", registrazione);
            q.exec();
            scritte += q.rowsAffected();
            condizioni << riferimento + QStringLiteral("=?");
        }
        // Their committed rows still name the entry.
        if (scritte > 0)
            schedule::BlocchiSessioni::RispettaCondizione(*m_tr, lato, QLatin1Char('(') +
                                                                             condizioni.join(QStringLiteral(" OR ")) +
                                                                             QLatin1Char(')'),
                                                          QVariantList(condizioni.size(), registrazione));
    }
}

namespace {

// An insert's parameter positions, in the order of its columns.
enum : int {
    // Counted from 0, so pData is 0 and pAlternativo 21. A column added to sqlInserimento must be
    // added at the same place here, otherwise later values go to the wrong columns. The
    // alternative party is last because supplier inserts lack it.
    pData, pNumero, pLinea, pRata, pIdDocumento, pPersona, pTotaleRate, pScadenza, pPagamento, pTipoPagamento,
    pImportoRata, pImportoDocumento, pBanca, pDescrizioneBanca, pABI, pCAB, pNConto, pNsBanca, pTipoDoc, pCIN,
    pIBAN, pAlternativo
};

// Two inserts of the same columns: one binds every value; the other, for an
// instalment with no note and no state (as one computed from the payment
// terms), writes those columns as the constants the first would bind for it.
// Its message leaves out the note's 2,000 characters, which the engine copies
// and clears at every row. The state columns come last, so that the
// parameters before them are the same in both.
QString sqlInserimento(uint8_t tipo, bool fresca)
{
    // Two separate choices: the alternative party is a column of each kind that is not a
    // supplier's, the transfer to the bank only of ScadenzeClienti. A customer kind other than
    // that one has the first and not the second.
    const bool cliente = !ScadenzeDiFornitore(tipo);
    const bool giro = tipo == ScadenzeClienti;
    QStringList colonne{QStringLiteral("DATADOCUMENTO"), QStringLiteral("NUMERODOCUMENTO"),
                        QStringLiteral("LINEADOCUMENTO"), QStringLiteral("NUMERORATA"),
                        QStringLiteral("IDDOCUMENTO"), QStringLiteral("CODICEPERSONA"),
                        QStringLiteral("TOTALERATE"), QStringLiteral("DATASCADENZA"),
                        QStringLiteral("CODICEPAGAMENTO"), QStringLiteral("TIPOPAGAMENTO"),
                        QStringLiteral("IMPORTORATA"), QStringLiteral("IMPORTODOCUMENTO"),
                        QStringLiteral("CODICEBANCAAPPOGGIO"), QStringLiteral("DESCRIZIONEBANCA"),
                        QStringLiteral("CODICEBANCAABI"), QStringLiteral("CODICESPORTELLOCAB"),
                        QStringLiteral("NCONTOCORRENTE"), QStringLiteral("CODICENSBANCA"),
                        QStringLiteral("TIPODOC"), QStringLiteral("CIN"), QStringLiteral("CODICEIBAN")};
    if (cliente)
        colonne << QStringLiteral("CODICEPERSONAALTERNATIVO");
    // One placeholder for each column listed so far: 22 with the alternative party, 21 without.
    // The state columns follow with their own values.
    QStringList valori(colonne.size(), QStringLiteral("?"));
    // Each state column with the constant a fresh instalment has.
    const std::pair<const char *, const char *> stati[] = {
        {"NOTE", "NULL"},
        {"EMESSARICHIESTAPAGAMENTO", "0"},
        {"PAGATO", "0"},
        {"CONTABILIZZATO", "0"},
        {"ID_CONTABILIZZATO", "NULL"},
        {"CONTABILIZZATO_INS", "0"},
        {"ID_CONTABILIZZATO_INS", "NULL"},
        {"CONTABILIZZATO_PAGINS", "0"},
        {"ID_CONTABILIZZATO_PAGINS", "NULL"},
        {"ID_GIRO_EFFETTO_A_BANCA", "NULL"},
    };
    for (const auto &[colonna, costante] : stati) {
        // The transfer column is last in the list, so leaving it out does not move the position of
        // another state.
        if (!giro && qstrcmp(colonna, "ID_GIRO_EFFETTO_A_BANCA") == 0)
            continue;
        colonne << QString::fromLatin1(colonna);
        valori << (fresca ? QString::fromLatin1(costante) : QStringLiteral("?"));
    }
    // CODICEINTERNO from the table's generator.
    colonne << QStringLiteral("CODICEINTERNO");
    // The key comes from the generator and not from the record, so an instalment written again by
    // Scrivi gets a new CODICEINTERNO. RAGGRUPPATO and CODICEINTRAGGRUPP are not in the list
    // either and are left to the table.
    valori << QStringLiteral("GEN_ID(%1,1)").arg(GeneratoreScadenze(tipo));
    return QStringLiteral("INSERT INTO %1\n(%2)\nVALUES(%3)")
        .arg(TabellaScadenze(tipo), colonne.join(QStringLiteral(",\n")), valori.join(QStringLiteral(",")));
}

// What the full insert would bind as 0 or NULL for every state.
bool rataFresca(const TScadenza &s, bool giro)
{
    // Must agree with the constants in sqlInserimento: a state missing here would be lost in the
    // short insert without an error. Ids of 0 or less count as none because oNull would bind them
    // as NULL. For kinds without the transfer column its value is ignored, as it would not be
    // written anyway.
    return s.Note.isEmpty() && !s.EmessaRichiestaPagamento && s.Pagato == 0 && !s.Contabilizzato
           && s.ID_Contabilizzato <= 0 && !s.Contabilizzato_Ins && s.ID_Contabilizzato_Ins <= 0
           && !s.Contabilizzato_PagIns && s.ID_Contabilizzato_PagIns <= 0
           && (!giro || s.ID_Giro_Effetto_A_Banca <= 0);
}

// The document's values on an insert, the same for all its instalments.
class ValoriInserimento {
public:
    // Works out once the values that need a conversion. A document total that does not exceed the
    // small threshold, so zero or a negative one too, is stored as NULL. The document is kept by
    // reference and must outlive this object.
    ValoriInserimento(const TDocumentoScadenze &d, int rate)
        : m_d(d), m_rate(rate), m_cliente(!ScadenzeDiFornitore(d.Tipo)),
          m_linea(d.LineaDocumento.isEmpty() ? ledger::NoLinea() : d.LineaDocumento),
          m_totale(d.TotaleDocumento > Importo::fromDecimal(9, 3) ? ValoreImporto(d.TotaleDocumento) : QVariant()),
          m_descrizioneBanca(oNull(QString(d.DescrizioneBanca).replace(QLatin1Char('\''), QStringLiteral("´"))))
    {
    }

    // Binds each document parameter and leaves four to legaRata: instalment number, due date,
    // amount and our bank, which belong to the single instalment. An insert run with only one of
    // the two calls would reuse values bound earlier.
    void lega(db::Query &ins) const
    {
        const TDocumentoScadenze &d = m_d;
        ins.bind(pData, d.DataDocumento);
        ins.bind(pNumero, ledger::NumeroDocumento(d.NumeroDocumento));
        ins.bind(pLinea, m_linea);
        ins.bind(pIdDocumento, oNull(d.IDDocumento));
        ins.bind(pPersona, d.CodicePersona);
        ins.bind(pTotaleRate, m_rate);
        ins.bind(pPagamento, oNull(d.CodicePagamento));
        ins.bind(pTipoPagamento, oNull(d.CodiceTipoPagamento));
        ins.bind(pImportoDocumento, m_totale);
        ins.bind(pBanca, oNull(d.CodiceBanca));
        ins.bind(pDescrizioneBanca, m_descrizioneBanca);
        ins.bind(pABI, oNull(d.ABI));
        ins.bind(pCAB, oNull(d.CAB));
        ins.bind(pNConto, oNull(d.NContoCorrente));
        ins.bind(pTipoDoc, d.TipoDoc);
        ins.bind(pCIN, oNull(d.CIN));
        ins.bind(pIBAN, oNull(d.CodiceIBAN));
        if (m_cliente)
            ins.bind(pAlternativo, oNull(d.CodicePersonaAlternativo));
    }

private:
    const TDocumentoScadenze &m_d;
    const int m_rate;
    const bool m_cliente;
    const QVariant m_linea, m_totale, m_descrizioneBanca;
};

// The instalment's own values on an insert; on the full one also its states,
// from `stati`, the position of NOTE.
void legaRata(db::Query &ins, const TScadenza &s, bool fresca, int stati, bool giro)
{
    // These four are bound for each row, with NULL for an invalid due date or a missing bank, so
    // nothing is carried over from the instalment before.
    ins.bind(pRata, int(s.NumeroRata));
    ins.bind(pScadenza, s.DataScadenza.isValid() ? QVariant(s.DataScadenza) : QVariant());
    ins.bind(pImportoRata, ValoreImporto(s.Importo));
    ins.bind(pNsBanca, oNull(s.CodiceNsBanca));
    if (!fresca) {
        // The order follows the state list in sqlInserimento. For customers `stati` is 22, so NOTE
        // is parameter 22, PAGATO 24 and the transfer 31.
        int i = stati;
        ins.bind(i++, oNull(s.Note));
        ins.bind(i++, s.EmessaRichiestaPagamento ? 1 : 0);
        ins.bind(i++, int(s.Pagato));
        ins.bind(i++, s.Contabilizzato ? 1 : 0);
        ins.bind(i++, oNull(s.ID_Contabilizzato));
        ins.bind(i++, s.Contabilizzato_Ins ? 1 : 0);
        ins.bind(i++, oNull(s.ID_Contabilizzato_Ins));
        ins.bind(i++, s.Contabilizzato_PagIns ? 1 : 0);
        ins.bind(i++, oNull(s.ID_Contabilizzato_PagIns));
        if (giro)
            ins.bind(i++, oNull(s.ID_Giro_Effetto_A_Banca));
    }
}

} // namespace

// The statements are found by the document's kind and shape without
// composing their text: it is composed once, when they are prepared.
void TScritturaScadenze::cancellaDocumento(const TDocumentoScadenze &d)
{
    // Deletes the document's rows whatever was done with them, unlike EliminaDocumento, which
    // spares the started ones. A caller that must keep states has to read them first, for example
    // with Memorizzate.
    const QString tabella = TabellaScadenze(d.Tipo);
    const QVariantList valori = ValoriDocumento(d);
    // One number for each text CondizioneDocumento can give for a kind: the series changes the
    // placeholders, PerTipoDoc adds one. Kind 1 without series and with PerTipoDoc gives 4 + 2 + 1
    // = 7. Another optional part in the condition would need more than four shapes per kind.
    const int forma = int(d.Tipo) * 4 + (d.LineaDocumento.isEmpty() ? 2 : 0) + (d.PerTipoDoc ? 1 : 0);
    // A reference to the map's or table's slot, so that the assignment below fills it and the next
    // document of this shape skips the text.
    db::Query *&del = m_cancella[forma];
    if (!del) {
        QVariantList ignorati;
        const QString sql = QStringLiteral("DELETE FROM %1\nWHERE\n").arg(tabella) + CondizioneDocumento(d, ignorati);
        del = &preparata(QStringLiteral("D%1").arg(forma), [&]() -> db::Sql { return db::Sql::Composta(sql); });
    }
    for (int i = 0; i < valori.size(); ++i)
        del->bind(i, valori[i]);
    del->exec();
    // Composes the condition again only when rows of a live table were really deleted, so a first
    // write of a document does not pay for it. The values already bound fit it, as both come from
    // ValoriDocumento.
    if (const std::optional<LatoScadenze> lato = LatoVivo(d.Tipo); lato && del->rowsAffected() > 0) {
        QVariantList ignorati;
        schedule::BlocchiSessioni::RispettaCondizione(*m_tr, *lato, CondizioneDocumento(d, ignorati), valori);
    }
}

db::Query &TScritturaScadenze::inserimento(uint8_t tipo, bool fresca)
{
    // Two slots for each kind: kind 1 has its full insert in slot 2 and its short one in slot 3.
    db::Query *&q = m_inserisci[int(tipo) * 2 + (fresca ? 1 : 0)];
    if (!q)
        q = &preparata(QStringLiteral("I%1%2").arg(tipo).arg(fresca), [&]() -> db::Sql { return db::Sql::Composta(sqlInserimento(tipo, fresca)); });
    return *q;
}

void TScritturaScadenze::Scrivi(const TDocumentoScadenze &d, const ArrayOfScadenze &scadenze)
{
    // Checked before the delete, so a refused document leaves the stored rows as they were.
    // Without instalments a blank party is let through: its condition matches no row, so nothing
    // is deleted.
    if (d.CodicePersona.trimmed().isEmpty() && !scadenze.empty())
        throw ledger::ErroreRegola(MsgPersonaObbligatoria(d.Tipo));
    // Old rows go first, and an empty list therefore means "remove the document's instalments".
    // The delete and the inserts share the caller's transaction, and a failure halfway is undone
    // only if the caller rolls back.
    cancellaDocumento(d);
    if (scadenze.empty())
        return;

    const bool cliente = !ScadenzeDiFornitore(d.Tipo);
    const bool giro = d.Tipo == ScadenzeClienti;
    // The first position after the document's parameters: 22 with the alternative party, 21
    // without it, where pAlternativo is not used.
    const int stati = cliente ? pAlternativo + 1 : pAlternativo; // NOTE and the following
    // The document's values are bound once for all its instalments on each
    // insert it uses (a bound value stays until it is bound again).
    const ValoriInserimento documento(d, int(scadenze.size()));
    // Starts empty at each call because the prepared inserts outlive it and still hold the
    // previous document's values. In a list of one fresh and two marked instalments each insert
    // gets the document's values once, on its first use.
    db::Query *legate[2] = {nullptr, nullptr};
    for (const TScadenza &s : scadenze) {
        const bool fresca = rataFresca(s, giro);
        db::Query &ins = inserimento(d.Tipo, fresca);
        if (legate[fresca ? 1 : 0] != &ins) {
            documento.lega(ins);
            legate[fresca ? 1 : 0] = &ins;
        }
        legaRata(ins, s, fresca, stati, giro);
        ins.exec();
    }
}

// --- an editing session written back -----------------------------------------------

namespace {

// MERGE INTO the live table USING the session rows the condition picks.
QString sqlRiporta(LatoScadenze lato, const QString &righe, const QString &guardia)
{
    const QString tabella = TScritturaScadenze::TabellaViva(lato);
    const QStringList aggiorna = TScritturaScadenze::ColonneRiportate(lato);
    // The columns that say which document and instalment the row is. They are given on an insert
    // only, so a session written back cannot move an existing instalment to another document.
    QStringList inserisci{"DATADOCUMENTO", "NUMERODOCUMENTO", "LINEADOCUMENTO", "NUMERORATA", "IDDOCUMENTO",
                          "CODICEPERSONA", "CODICEINTERNO"};
    inserisci += aggiorna;

    QStringList r;
    // `righe` filters the session rows inside the USING query, before the match by key. With
    // `guardia` a live row whose mark is already set is matched but not updated; it is not
    // inserted either, because it did match, and so it adds nothing to the row count.
    r << QStringLiteral("MERGE INTO ") + tabella + QStringLiteral(" A") << QStringLiteral("USING")
      << QStringLiteral("  (") << QStringLiteral("    SELECT") << QStringLiteral("      *") << QStringLiteral("    FROM")
      << QStringLiteral("      EDITASCA") << QStringLiteral("    WHERE") << QStringLiteral("      ") + righe
      << QStringLiteral("  ) B") << QStringLiteral("ON") << QStringLiteral("  A.CODICEINTERNO=B.CODICEINTERNO")
      << (guardia.isEmpty() ? QStringLiteral("WHEN MATCHED THEN UPDATE SET")
                            : QStringLiteral("WHEN MATCHED AND COALESCE(A.%1,0)=0 THEN UPDATE SET").arg(guardia));
    for (int i = 0; i < aggiorna.size(); ++i)
        r << QStringLiteral("  A.%1=B.%1").arg(aggiorna[i]) + (i + 1 < aggiorna.size() ? QStringLiteral(",") : QString());
    // A session row whose key has no live row is inserted with the key it has in the session, not
    // with a new one, so references to that key stay good.
    r << QStringLiteral("WHEN NOT MATCHED THEN INSERT(");
    for (int i = 0; i < inserisci.size(); ++i)
        r << QStringLiteral("  ") + inserisci[i] + (i + 1 < inserisci.size() ? QStringLiteral(",") : QString());
    r << QStringLiteral("  )") << QStringLiteral("  VALUES(");
    for (int i = 0; i < inserisci.size(); ++i)
        r << QStringLiteral("  B.") + inserisci[i] + (i + 1 < inserisci.size() ? QStringLiteral(",") : QString());
    r << QStringLiteral("  )");
    return r.join(QLatin1Char('\n'));
}

} // namespace

// The columns a session may change, used both for the update and, after the document's columns,
// for the insert. A name listed here must exist in EDITASCA and in the live table of that side,
// since the same name is used for both.
QStringList TScritturaScadenze::ColonneRiportate(LatoScadenze lato)
{
    QStringList aggiorna{"TOTALERATE", "DATASCADENZA", "CODICEPAGAMENTO", "TIPOPAGAMENTO", "IMPORTORATA",
                         "IMPORTODOCUMENTO", "CODICEBANCAAPPOGGIO", "DESCRIZIONEBANCA", "CODICEBANCAABI",
                         "CODICESPORTELLOCAB", "NCONTOCORRENTE", "NOTE", "EMESSARICHIESTAPAGAMENTO", "PAGATO",
                         "CODICENSBANCA", "CONTABILIZZATO", "CONTABILIZZATO_INS", "CONTABILIZZATO_PAGINS",
                         "ID_CONTABILIZZATO", "ID_CONTABILIZZATO_INS", "ID_CONTABILIZZATO_PAGINS", "TIPODOC",
                         "RAGGRUPPATO", "CODICEINTRAGGRUPP", "CIN", "CODICEIBAN"};
    if (lato == LatoScadenze::Clienti)
        aggiorna << QStringLiteral("CODICEPERSONAALTERNATIVO") << QStringLiteral("ID_GIRO_EFFETTO_A_BANCA");
    return aggiorna;
}

// Copies back the whole session with no guard: a live row is overwritten even if its marks changed
// after the session read it. The caller must therefore hold the rows or have compared them
// beforehand.
qint64 TScritturaScadenze::RiportaSessione(LatoScadenze lato, qint64 sessione)
{
    db::Query q(m_db, m_tr, db::Sql::Composta(sqlRiporta(lato, QStringLiteral("CODICESESSIONE=:S"), QString())));
    q.bind(QStringLiteral("S"), sessione);
    q.exec();
    return q.rowsAffected();
}

QString ColonnaMarca(MarcaScadenza marca)
{
    // The names go into the text of a statement, where a column cannot be a parameter; taking them
    // from an enum keeps free text out of it.
    switch (marca) {
    case MarcaScadenza::Contabilizzato:
        return QStringLiteral("CONTABILIZZATO");
    case MarcaScadenza::ContabilizzatoIns:
        return QStringLiteral("CONTABILIZZATO_INS");
    case MarcaScadenza::ContabilizzatoPagIns:
        return QStringLiteral("CONTABILIZZATO_PAGINS");
    case MarcaScadenza::Pagato:
        return QStringLiteral("PAGATO");
    case MarcaScadenza::EmessaRichiestaPagamento:
        return QStringLiteral("EMESSARICHIESTAPAGAMENTO");
    }
    // Reached only by a number cast to the enum that is none of its values.
    throw std::logic_error("MarcaScadenza fuori dall'elenco");
}

// Copies back one instalment of the session. With a mark, the live row must not have it yet: 0
// rows means that it was already marked, or that the session does not hold that instalment.
// Without a mark it overwrites as RiportaSessione does.
qint64 TScritturaScadenze::RiportaRigaSessione(LatoScadenze lato, qint64 sessione, qint64 rata,
                                               std::optional<MarcaScadenza> marca)
{
    const QString guardia = marca ? ColonnaMarca(*marca) : QString();
    // Guard and side are part of the key because each changes the text, as in "riporta SCADCLI
    // PAGATO". The session and the instalment are parameters, so a loop over many rows prepares it
    // once.
    db::Query &q = preparata(QStringLiteral("riporta ") + TabellaViva(lato) + QLatin1Char(' ') + guardia, [&]() -> db::Sql {
        return db::Sql::Composta(sqlRiporta(lato, QStringLiteral("CODICESESSIONE=:S AND CODICEINTERNO=:K"), guardia));
    });
    q.bind(QStringLiteral("S"), sessione);
    q.bind(QStringLiteral("K"), rata);
    q.exec();
    return q.rowsAffected();
}

// Copies back only the session rows changed in the current transaction. With a guard, rows whose
// live mark is already set are skipped, and the caller can notice it by comparing the result with
// the number of rows it marked.
qint64 TScritturaScadenze::RiportaMarcateSessione(LatoScadenze lato, qint64 sessione,
                                                  std::optional<MarcaScadenza> marca)
{
    const QString guardia = marca ? ColonnaMarca(*marca) : QString();
    db::Query &q = preparata(QStringLiteral("riporta marcate ") + TabellaViva(lato) + QLatin1Char(' ') + guardia, [&]() -> db::Sql {
        // RDB$RECORD_VERSION holds the number of the transaction that wrote the row's present
        // version, so the comparison picks what this transaction inserted or updated. The session
        // rows must be marked in this same transaction and before this call; after a commit none
        // would match.
        return db::Sql::Composta(sqlRiporta(lato, QStringLiteral("CODICESESSIONE=:S AND RDB$RECORD_VERSION=CURRENT_TRANSACTION"),
                                            guardia));
    });
    q.bind(QStringLiteral("S"), sessione);
    q.exec();
    return q.rowsAffected();
}

// --- the marks of the work done on an instalment ---------------------------------

void TScritturaScadenze::Transazione(db::Transaction &transazione)
{
    // The writer's pointer and the prepared statements move together; otherwise some writes would
    // run in the old transaction. m_cancella and m_inserisci keep their pointers, which relies on
    // `sposta` leaving the query objects where they are.
    m_tr = &transazione;
    m_preparate.sposta(transazione);
}

QString TScritturaScadenze::TabellaViva(LatoScadenze lato)
{
    return lato == LatoScadenze::Fornitori ? QStringLiteral("SCADFOR") : QStringLiteral("SCADCLI");
}

// Marks the instalment as posted by the entry `registrazione`, if nobody did so before. It returns
// 1 when the mark was taken and 0 when the row is missing, already posted or not in the state
// asked for, so the caller must check the result before it relies on the posting.
qint64 TScritturaScadenze::SegnaContabilizzata(LatoScadenze lato, qint64 rata, qint64 registrazione,
                                               const QString &stato)
{
    const QString tabella = TabellaViva(lato);
    // `stato` becomes part of the statement's text, so only the two known columns or an empty text
    // may pass, and the check comes before the text is built.
    if (!stato.isEmpty() && stato != QLatin1String("PAGATO") && stato != QLatin1String("EMESSARICHIESTAPAGAMENTO"))
        throw db::Error(QStringLiteral("stato della scadenza non previsto: %1").arg(stato));
    // With "PAGATO" the row must hold exactly 1, so one with 3 is refused although ScadenzeAvviate
    // reports it as paid.
    db::Query &q = preparata(QStringLiteral("contabilizzata ") + tabella + QLatin1Char(' ') + stato, [&]() -> db::Sql {
        return db::Sql::Composta(QStringLiteral("UPDATE ") + tabella
               + QStringLiteral(" SET\n  CONTABILIZZATO=1,\n  ID_CONTABILIZZATO=:ID_CONTABILIZZATO\nWHERE\n"
                                "  CODICEINTERNO=:CODICEINTERNO\n  AND COALESCE(CONTABILIZZATO,0)=0")
               + (stato.isEmpty() ? QString() : QStringLiteral("\n  AND ") + stato + QStringLiteral("=1")));
    });
    q.bind("CODICEINTERNO", rata);
    q.bind("ID_CONTABILIZZATO", registrazione);
    q.exec();
    return q.rowsAffected();
}

// Takes the row from not paid to paid. 0 comes back for a row that already has any other value, so
// an unpaid bill with 2 is not turned into a paid one.
qint64 TScritturaScadenze::SegnaPagata(LatoScadenze lato, qint64 rata)
{
    const QString tabella = TabellaViva(lato);
    db::Query &q = preparata(QStringLiteral("pagata ") + tabella, [&]() -> db::Sql {
        return db::Sql::Composta(QStringLiteral("UPDATE ") + tabella
               + QStringLiteral(" SET\n  PAGATO=1\nWHERE\n  CODICEINTERNO=:CODICEINTERNO\n  AND COALESCE(PAGATO,0)=0"));
    });
    q.bind("CODICEINTERNO", rata);
    q.exec();
    return q.rowsAffected();
}

// Posts a collection and, with `pagata`, also marks the instalment paid. Rows with PAGATO 0 or 1
// are accepted, those with 2 or more refused, as are posted rows and members of a group. 0 means
// that one of these conditions failed and nothing was written.
qint64 TScritturaScadenze::SegnaIncassata(LatoScadenze lato, qint64 rata, qint64 registrazione, bool pagata)
{
    const QString tabella = TabellaViva(lato);
    // The key ends in " pagata" for the longer text, so the two forms never share a prepared
    // statement.
    db::Query &q = preparata(QStringLiteral("incassata ") + tabella + (pagata ? QStringLiteral(" pagata") : QString()),
                             [&]() -> db::Sql {
                                 return db::Sql::Composta(
                                     QStringLiteral("UPDATE ") + tabella
                                     + (pagata ? QStringLiteral(" SET\n  PAGATO=1,\n") : QStringLiteral(" SET\n"))
                                     + QStringLiteral("  CONTABILIZZATO=1,\n  ID_CONTABILIZZATO=:ID\nWHERE\n"
                                                      "  CODICEINTERNO=:K\n  AND\n  COALESCE(CONTABILIZZATO,0)=0\n"
                                                      "  AND\n  COALESCE(PAGATO,0)<2\n  AND\n"
                                                      "  COALESCE(RAGGRUPPATO,0)=0"));
                             });
    q.bind(QStringLiteral("ID"), registrazione);
    q.bind(QStringLiteral("K"), rata);
    q.exec();
    return q.rowsAffected();
}

namespace {

// Runs one update over a whole session and returns the rows written. The text must contain :S, and
// :ID exactly when `registrazione` is given. It is prepared anew at each call, since it covers the
// session in one go.
qint64 segnaSessione(db::Database &database, db::Transaction &tr, const QString &sql, qint64 sessione,
                     std::optional<qint64> registrazione = std::nullopt)
{
    db::Query q(database, &tr, db::Sql::Composta(sql));
    if (registrazione)
        q.bind(QStringLiteral("ID"), *registrazione);
    q.bind(QStringLiteral("S"), sessione);
    q.exec();
    return q.rowsAffected();
}

} // namespace

// Marks as paid the live rows the session holds, except those with 2 or 3, which keep their value.
// Group members are left out by the flag of the session's copy, not of the live row. A row already
// at 1 is written again and counted, so the result is not the number of newly paid ones.
qint64 TScritturaScadenze::SegnaPagateSessione(LatoScadenze lato, qint64 sessione)
{
    const QString tabella = TabellaViva(lato);
    return segnaSessione(m_db, *m_tr,
                         QStringLiteral("UPDATE ") + tabella
                             + QStringLiteral(" A SET\n  A.PAGATO=1\nWHERE\n  COALESCE(A.PAGATO,0) NOT IN (2,3)\n"
                                              "  AND\n  EXISTS(\n    SELECT\n      *\n    FROM\n"
                                              "      EDITASCA A1\n    WHERE\n      A1.CODICESESSIONE=:S\n      AND\n"
                                              "      A1.CODICEINTERNO=A.CODICEINTERNO\n      AND\n"
                                              "      COALESCE(A1.RAGGRUPPATO,0)=0\n  )"),
                         sessione);
}

// Has no condition on the old state or on groups: each live row found in the session is written
// and counted, also one already issued. The result tells how many of the session's rows still
// exist.
qint64 TScritturaScadenze::SegnaEmesseSessione(LatoScadenze lato, qint64 sessione)
{
    const QString tabella = TabellaViva(lato);
    return segnaSessione(m_db, *m_tr,
                         QStringLiteral("UPDATE ") + tabella
                             + QStringLiteral(" A SET\n  A.EMESSARICHIESTAPAGAMENTO=1\nWHERE\n  EXISTS(\n    SELECT\n"
                                              "      *\n    FROM\n      EDITASCA A1\n    WHERE\n"
                                              "      A1.CODICESESSIONE=:S\n      AND\n"
                                              "      A1.CODICEINTERNO=A.CODICEINTERNO\n  )"),
                         sessione);
}

// Unlike SegnaContabilizzata, which requires the state to be there already, this sets it together
// with the posting in one statement. It returns 0 if the row was already posted, so the state is
// not changed in that case either.
qint64 TScritturaScadenze::SegnaContabilizzataDistinta(LatoScadenze lato, qint64 rata, qint64 registrazione,
                                                       const QString &stato)
{
    const QString tabella = TabellaViva(lato);
    // An empty state is refused here, because the column is always written and the text would not
    // be valid without it.
    if (stato != QLatin1String("PAGATO") && stato != QLatin1String("EMESSARICHIESTAPAGAMENTO"))
        throw db::Error(QStringLiteral("stato della scadenza non previsto: %1").arg(stato));
    // Only for PAGATO is the old value also limited to 0 or 1, so that setting it to 1 does not
    // wipe out a 2 or a 3. For the issued mark the payment state is not looked at.
    db::Query &q = preparata(QStringLiteral("distinta ") + tabella + QLatin1Char(' ') + stato, [&]() -> db::Sql {
        return db::Sql::Composta(
            QStringLiteral("UPDATE ") + tabella + QStringLiteral(" SET\n  ") + stato
            + QStringLiteral("=1,\n  CONTABILIZZATO=1,\n  ID_CONTABILIZZATO=:ID\nWHERE\n  CODICEINTERNO=:K\n"
                             "  AND COALESCE(CONTABILIZZATO,0)=0")
            + (stato == QLatin1String("PAGATO") ? QStringLiteral("\n  AND COALESCE(PAGATO,0) IN (0,1)") : QString()));
    });
    q.bind(QStringLiteral("ID"), registrazione);
    q.bind(QStringLiteral("K"), rata);
    q.exec();
    return q.rowsAffected();
}

// Marks the session's live bills as paid by a transfer to the bank and stores the entry that did
// it, which is what SganciaIncasso later uses to undo both.
qint64 TScritturaScadenze::SegnaGirateSessione(LatoScadenze lato, qint64 sessione, qint64 registrazione)
{
    const QString tabella = TabellaViva(lato);
    // Members of a group have a positive CODICEINTRAGGRUPP and are skipped, while the head, with a
    // negative one, is taken for the whole group. Only rows neither paid nor already transferred
    // are written, so running it twice for a session marks nothing the second time and returns 0.
    return segnaSessione(m_db, *m_tr,
                         QStringLiteral("UPDATE ") + tabella
                             + QStringLiteral(" A SET\n  A.PAGATO=1,\n  A.ID_GIRO_EFFETTO_A_BANCA=:ID\nWHERE\n"
                                              "  EXISTS(SELECT * FROM EDITASCA A1 WHERE A1.CODICESESSIONE=:S AND "
                                              "COALESCE(A1.CODICEINTRAGGRUPP,0)<=0 AND "
                                              "A1.CODICEINTERNO=A.CODICEINTERNO)\n  AND\n  COALESCE(A.PAGATO,0)=0\n"
                                              "  AND\n  A.ID_GIRO_EFFETTO_A_BANCA IS NULL"),
                         sessione, registrazione);
}

} // namespace schedule
