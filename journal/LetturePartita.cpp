/*
 * Supplies the SQL texts of the entry lists and answers single questions about entries, subjects,
 * protocols, withholding and linked documents. The reads only select, inside the transaction they
 * are given, so they also see what that transaction has written and not yet committed. Values
 * travel as bound parameters; only table names, column names and fixed fragments are composed into
 * the text. Document numbers pass through the ledger helpers before they are compared, because the
 * archive may hold more than one spelling. The last two functions go further than a lookup: where
 * no explicit link was recorded they infer which entry belongs to which, by description, amount,
 * rank or signature.
 */
#include "journal/LetturePartita.h"
#include "ledger/NumeroDocumento.h"

#include "framework/session/DatabaseOpen.h"
#include "journal/Regole.h"
#include "ledger/ArchivioContabile.h"
#include "ledger/FirmaRegistrazione.h"
#include "platform/core/Testo.h"

#include <vector>

namespace journal::partita {

namespace {

// The subject's table: the code is bound, only the table is chosen here.
const char *tabella(bool fornitore) { return fornitore ? "FORNITO" : "CLIENTI"; }

} // namespace

// Composes the text of the entry list and leaves the values of the criteria in `params`, which the
// caller has to bind before opening it. Without criteria `params` and `descrizione` are left as
// they came.
db::Sql TestoRegistrazioni(const CriteriRicerca *criteri, QVariantMap &params, QString &descrizione)
{
    // The fixed condition keeps the WHERE clause valid when there are no criteria, and gives the
    // criteria something to extend when there are.
    QStringList righe{"SELECT", "  *", "FROM", "  PNOTA", "WHERE", "  CODICEINTERNO IS NOT NULL"};
    if (criteri)
        descrizione = criteri->AggiungiSql(righe, params);
    return db::Sql::Composta(righe.join(QLatin1Char('\n')));
}

// The rows of an entry without a VAT code, where null and 0 count alike; TestoMovimentiIva takes
// the codes above 0, so no row shows up in both lists. The LEFT JOIN keeps a row whose account is
// missing from the chart and gives it a fixed description in place of the name.
db::Sql TestoMovimentiConti()
{
    return u"SELECT\n"
             "  A.CONTO,\n"
             "  A.DAREAVERE,\n"
             "  (\n"
             "    CASE\n"
             "      WHEN B.CODICE IS NULL THEN\n"
             "        'CONTO NON RICONOSCIUTO'\n"
             "      ELSE\n"
             "        B.DESCRIZIONE\n"
             "    END\n"
             "  ) AS DESCRIZIONE_CONTO,\n"
             "  A.IMPORTOTOTALE,\n"
             "  A.DESCRIZIONESUPPLEMENTARE\n"
             "FROM\n"
             "  PNOTAMOV A\n"
             "  LEFT JOIN PCONTI B ON\n"
             "  A.CONTO=B.CODICE\n"
             "WHERE\n"
             "  A.CODICEREGISTRAZIONE=:CODICE\n"
             "  AND\n"
             "  COALESCE(A.CODICEIVA,0)=0\n"
             "ORDER BY\n"
             "  A.NRIGA";
}

// The VAT rows of an entry, in row order. The LEFT JOIN keeps a row whose code is no longer in
// CODIVA, with null description and rate, so its taxable amount and tax do not vanish from the
// list.
db::Sql TestoMovimentiIva()
{
    return u"SELECT\n"
             "  A.CODICEIVA,\n"
             "  B.DESCRIZIONERIDOTTA,\n"
             "  B.ALIQUOTA,\n"
             "  A.CONTO,\n"
             "  A.DAREAVERE,\n"
             "  A.IMPONIBILE,\n"
             "  A.IMPOSTA\n"
             "FROM\n"
             "  PNOTAMOV A\n"
             "  LEFT JOIN CODIVA B ON\n"
             "  A.CODICEIVA=B.CODICE\n"
             "WHERE\n"
             "  A.CODICEREGISTRAZIONE=:CODICE\n"
             "  AND\n"
             "  COALESCE(A.CODICEIVA,0)>0\n"
             "ORDER BY\n"
             "  A.NRIGA";
}

// The text has no ORDER BY, so whoever uses it must not count on the order of the rows.
db::Sql TestoRighePartitario()
{
    return u"SELECT\n  *\nFROM\n  PARTITARI\nWHERE\n  CODICESESSIONE=:CODICESESSIONE";
}

std::optional<Segnaposto> LeggiSegnaposto(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno)
{
    db::Query q(archivio, &tr,
                u"SELECT DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO ,CAUSALE FROM PNOTA WHERE "
                 "CODICEINTERNO=:CODICE");
    q.bind("CODICE", codiceInterno);
    q.open();
    if (q.eof())
        return std::nullopt;
    // A null reason becomes a null string here, while the fiscal year is trimmed so that padding
    // does not disturb a comparison.
    return Segnaposto{q.asDate("DATAREGISTRAZIONE"), q.asString("NREGISTRAZIONE"), q.asString("ESERCIZIO").trimmed(),
                      q.isNull("CAUSALE") ? QString() : q.asString("CAUSALE")};
}

std::optional<StatoGuardie> LeggiStatoGuardie(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno)
{
    db::Query q(archivio, &tr,
                u"SELECT DATAREGISTRAZIONE, NRIGABOLLATO FROM PNOTA WHERE CODICEINTERNO=:CODICE");
    q.bind("CODICE", codiceInterno);
    q.open();
    if (q.eof())
        return std::nullopt;
    // A null line number is reported as 0, so the caller sees one value for both.
    return StatoGuardie{q.asDate("DATAREGISTRAZIONE"), q.isNull("NRIGABOLLATO") ? 0 : q.asInt("NRIGABOLLATO")};
}

std::optional<Soggetto> LeggiSoggetto(db::Database &archivio, db::Transaction &tr, bool fornitore,
                                      const QString &codice)
{
    db::Query q(archivio, &tr,
                db::Sql::Composta(fornitore
                    ? QStringLiteral("SELECT\n  RAGSOC,\n  ESISTERITENUTAACC\nFROM\n  FORNITO\nWHERE\n  CODICE=:CODICE")
                    : QStringLiteral("SELECT\n  RAGSOC\nFROM\n  CLIENTI\nWHERE\n  CODICE=:CODICE")));
    q.bind("CODICE", codice);
    q.open();
    if (q.eof())
        return std::nullopt;
    // The customers' query does not select ESISTERITENUTAACC. The test on `fornitore` comes first
    // so that the column is read only when the query has it.
    return Soggetto{q.asString("RAGSOC"), fornitore && q.asInt("ESISTERITENUTAACC") == 1};
}

// A subject whose RAGSOC is null also yields nullopt, so that answer does not prove that the code
// is unknown. SoggettoEsiste counts rows instead and is the one to ask about existence.
std::optional<QString> RagioneSociale(db::Database &archivio, db::Transaction &tr, bool fornitore,
                                      const QString &codice)
{
    db::Query q(archivio, &tr,
                db::Sql::Composta(QStringLiteral("SELECT RAGSOC FROM %1 WHERE CODICE=:CODICE").arg(QLatin1String(tabella(fornitore)))));
    q.bind("CODICE", codice);
    const QVariant v = q.scalar();
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

bool SoggettoEsiste(db::Database &archivio, db::Transaction &tr, bool fornitore, const QString &codice)
{
    db::Query q(archivio, &tr,
                db::Sql::Composta(QStringLiteral("SELECT COUNT(*) AS TOT FROM %1 WHERE CODICE=:CODICE")
                    .arg(QLatin1String(tabella(fornitore)))));
    q.bind("CODICE", codice);
    return q.scalar().toLongLong() > 0;
}

bool FornitoreConRitenuta(db::Database &archivio, db::Transaction &tr, const QString &codice)
{
    db::Query q(archivio, &tr, u"SELECT ESISTERITENUTAACC FROM FORNITO WHERE CODICE=:CODICE");
    q.bind("CODICE", codice);
    const QVariant v = q.scalar();
    // Only the value 1 means subject to withholding; null and other numbers answer false.
    // LeggiSoggetto and RataRitenutaDelDocumento apply the same test, so the three must change
    // together.
    return !v.isNull() && v.toLongLong() == 1;
}

// Nullopt means that the register kind does not exist; a kind stored with a blank TIPOIVA gives an
// empty string.
std::optional<QString> TipoIvaRegistro(db::Database &archivio, db::Transaction &tr, const QString &tipo)
{
    db::Query q(archivio, &tr, u"SELECT\n  TIPOIVA\nFROM\n  TIPOREG\nWHERE\n  CODICE=:CODICE");
    q.bind("CODICE", tipo);
    q.open();
    if (q.eof())
        return std::nullopt;
    return q.asString("TIPOIVA").trimmed();
}

// Protocols are unique within register kind, register number and year of the registration date,
// not of the document date: protocol 15 of 2023 does not block protocol 15 of 2024. The entry's
// own key is excluded, otherwise saving an existing entry again would clash with itself.
bool ProtocolloUsato(db::Database &archivio, db::Transaction &tr, const QString &tipo, qint64 numero, int anno,
                     qint64 codiceInterno, qint64 protocollo)
{
    db::Query q(archivio, &tr,
                u"SELECT COUNT(*) AS TOT FROM PNOTA WHERE TIPOREGISTROIVA=:TIPO AND "
                 "NREGISTROIVA=:NUMERO AND EXTRACT(YEAR FROM DATAREGISTRAZIONE)=:ANNO AND "
                 "CODICEINTERNO<>:CODICE AND NPROTOCOLLO=:PROT");
    q.bind("TIPO", tipo);
    q.bind("NUMERO", numero);
    q.bind("ANNO", anno);
    q.bind("CODICE", codiceInterno);
    q.bind("PROT", protocollo);
    return q.scalar().toLongLong() != 0;
}

int UltimoAnnoProtocolli(db::Database &archivio, db::Transaction &tr, const QString &tipo, qint64 numero)
{
    // The register's latest year with a protocol leads its keys in the index
    // of protocols by register and year (an entry without a protocol has no
    // key there): no read of the register's whole history.
    const QString chiave = ledger::ChiaveProtocolloAnno(QString());
    // The same key expression stands in the filter and in the ORDER BY, because Firebird uses an
    // expression index only when the expression matches the indexed one. The two values go into
    // one `arg` call, which replaces both places in a single pass, so a percent sign in the first
    // cannot be taken for a place marker.
    db::Query q(archivio, &tr,
                db::Sql::Composta(QStringLiteral("SELECT FIRST 1\n  EXTRACT(YEAR FROM DATAREGISTRAZIONE)\nFROM\n  PNOTA\nWHERE\n"
                               "  (%1) STARTING WITH %2\nORDER BY\n  (%1) DESC")
                    .arg(chiave, ledger::PrefissoProtocolloRegistro(QStringLiteral(":TIPO"), QStringLiteral(":NUMERO")))));
    q.bind("TIPO", tipo);
    q.bind("NUMERO", numero);
    // A null result converts to 0, so 0 stands for a register in which no year was found.
    return q.scalar().toInt();
}

// Tells whether another entry in a VAT register already holds this document of the subject. The
// stored document line is trimmed and null counts as '', so a document without a line matches the
// empty string. An empty `tipoDocumento` accepts both invoices and credit notes.
bool AltreRegistrazioniDelDocumento(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno,
                                    bool fornitore, const QString &soggetto, const QDate &dataDocumento,
                                    const QString &numeroDocumento, const QString &lineaDocumento,
                                    const QString &tipoDocumento)
{
    QString sql = QStringLiteral("SELECT\n  COUNT(*)\nFROM\n  PNOTA P\nWHERE\n  P.CODICEINTERNO<>:CODICE\n"
                                 "  AND\n  P.TIPOREGISTROIVA IS NOT NULL\n  AND\n  P.DATADOCUMENTO=:DATA\n  AND\n"
                                 "  P.NDOCUMENTO IN (:NUMERO, :NUMERO2)\n  AND\n  COALESCE(TRIM(P.LINEADOCUMENTO),'')=:LINEA\n  AND\n  ")
                  + (fornitore ? QStringLiteral("P.CODICEFORNITORE") : QStringLiteral("P.CODICECLIENTE"))
                  + QStringLiteral("=:SOGGETTO");
    // The entry's kind as TipoDocumentoScadenze gives it: a credit note
    // when its first VAT row is on the credit note's side.
    if (!tipoDocumento.isEmpty())
        sql += QStringLiteral("\n  AND\n  IIF(COALESCE((SELECT FIRST 1 TRIM(M.DAREAVERE) FROM PNOTAMOV M WHERE "
                              "M.CODICEREGISTRAZIONE=P.CODICEINTERNO AND COALESCE(M.CODICEIVA,0)<>0 ORDER BY "
                              "M.NRIGA),'')=:LATONOTA,'NC','FT')=:TIPO");
    db::Query q(archivio, &tr, db::Sql::Composta(sql));
    // The two parameters exist only when the kind condition was added to the text, so the binds
    // follow the same test.
    if (!tipoDocumento.isEmpty()) {
        // The credit note's side is 'A' for a supplier and 'D' for a customer. A supplier entry
        // whose first VAT row is on 'A' is therefore 'NC'; one whose first VAT row is on 'D', or
        // that has no VAT row at all, is 'FT'.
        q.bind("LATONOTA", fornitore ? QStringLiteral("A") : QStringLiteral("D"));
        // The SQL yields just the two values 'NC' and 'FT', so any other kind from the caller is
        // brought to 'FT' to be comparable.
        q.bind("TIPO", tipoDocumento == QLatin1String("NC") ? QStringLiteral("NC") : QStringLiteral("FT"));
    }
    q.bind("CODICE", codiceInterno);
    q.bind("DATA", dataDocumento);
    const QStringList numeri = ledger::SpelliNumeroDocumento(numeroDocumento);
    q.bind("NUMERO", numeri[0]);
    q.bind("NUMERO2", numeri[1]);
    q.bind("LINEA", lineaDocumento);
    q.bind("SOGGETTO", soggetto);
    return q.scalar().toLongLong() > 0;
}

// Finds instalment 1 of a withholding invoice. The amount is what is left to pay, with nulls
// counted as 0: a total of 1220, withholding of 200 and no ENASARCO give 1020.
std::optional<RataRitenuta> PrimaRataRitenuta(db::Database &archivio, db::Transaction &tr, const QDate &dataFattura,
                                              const QString &numeroFattura, const QString &fornitore)
{
    db::Query q(archivio, &tr,
                u"SELECT ID, DATAPAGAMENTO, ( COALESCE(TOTALEFATTURA,0) - "
                 "COALESCE(IMPORTORITENUTA,0) - COALESCE(IMPORTOENASARCO,0) ) AS IMPORTO FROM FATTRA "
                 "WHERE DATAFATTURA=:DATA AND REPLACE(TRIM(NUMEROFATTURA), '''', '´')=:NUMERO AND FORNITORE=:FORNITORE AND "
                 "RATA=1");
    q.bind("DATA", dataFattura);
    // The column has its apostrophes turned into acute accents inside the SQL, so a stored 12'A is
    // compared as 12´A. The bound number must arrive in that same form, which is the task of
    // NumeroDocumento.
    q.bind("NUMERO", ledger::NumeroDocumento(numeroFattura));
    q.bind("FORNITORE", fornitore);
    q.open();
    if (q.eof())
        return std::nullopt;
    // A null payment date is passed on as a null QDate, which marks the instalment as not paid.
    return RataRitenuta{q.asString("ID"), q.asImporto("IMPORTO"),
                        q.isNull("DATAPAGAMENTO") ? QDate() : q.asDate("DATAPAGAMENTO")};
}

// Checks that a withholding record known by its ID still matches the supplier, date and number
// given, and that the supplier is still subject to withholding. A change in one of them makes the
// answer false.
bool RataRitenutaDelDocumento(db::Database &archivio, db::Transaction &tr, qint64 id, const QString &fornitore,
                              const QDate &dataFattura, const QString &numeroFattura)
{
    db::Query q(archivio, &tr,
                u"SELECT COUNT(*) FROM FATTRA R JOIN FORNITO F ON F.CODICE=R.FORNITORE WHERE "
                 "R.ID=:ID AND R.FORNITORE=:FORNITORE AND R.DATAFATTURA=:DATA AND "
                 "REPLACE(TRIM(R.NUMEROFATTURA), '''', '´')=:NUMERO AND F.ESISTERITENUTAACC=1");
    q.bind("ID", id);
    q.bind("FORNITORE", fornitore);
    // An invalid date is bound as null. In SQL a comparison with null is not true, so the count is
    // 0 and the answer is false.
    q.bind("DATA", dataFattura.isValid() ? QVariant(dataFattura) : QVariant());
    q.bind("NUMERO", ledger::NumeroDocumento(numeroFattura));
    return q.scalar().toLongLong() != 0;
}

// Both joins are LEFT, so a supplier without withholding data or without a withholding reason
// still gives a record, built from null columns. Nullopt means only that the supplier does not
// exist.
std::optional<DatiRitenuta> DatiRitenutaFornitore(db::Database &archivio, db::Transaction &tr,
                                                  const QString &fornitore)
{
    db::Query f(archivio, &tr,
                u"SELECT\n  C.PERCIMPDAASSARIT,\n  C.PERCENTUALERITACC,\n  C.ENASARCO,\n"
                 "  C.PERCENASARCO\n"
                 "FROM\n  FORNITO A\n  LEFT JOIN FORNRA B ON\n  A.CODICE=B.CODICE\n"
                 "  LEFT JOIN CAURITA C ON\n  B.CAUSALERITENUTA=C.CODICE\nWHERE\n  A.CODICE=:FORNITORE");
    f.bind("FORNITORE", fornitore);
    f.open();
    if (f.eof())
        return std::nullopt;
    // The ENASARCO percentage counts only when the flag of the reason is set; a percentage stored
    // beside a flag of 0 is ignored.
    return DatiRitenuta{db::toImporto(f.value(QStringLiteral("PERCIMPDAASSARIT"))),
                        db::toImporto(f.value(QStringLiteral("PERCENTUALERITACC"))),
                        f.value(QStringLiteral("ENASARCO")).toInt() != 0
                            ? db::toImporto(f.value(QStringLiteral("PERCENASARCO")))
                            : platform::Importo()};
}

// Adds up the taxable amounts of one VAT code, which may be spread over several rows of the entry.
// With no matching row SUM yields null, not 0, and the conversion receives that null.
platform::Importo ImponibileCodiceIva(db::Database &archivio, db::Transaction &tr, qint64 codiceRegistrazione,
                                      qint64 codiceIva)
{
    db::Query b(archivio, &tr,
                u"SELECT\n  SUM(IMPONIBILE) AS VALORE\nFROM\n  PNOTAMOV\nWHERE\n"
                 "  CODICEREGISTRAZIONE=:CODICE\n  AND\n  CODICEIVA=:IVA");
    b.bind("CODICE", codiceRegistrazione);
    b.bind("IVA", codiceIva);
    return db::toImporto(b.scalar());
}

// Nets the tax as debit less credit: 220 on 'D' and 22 on 'A' give 198, equal amounts on both
// sides give 0, and tax on 'A' alone comes out negative. The INNER JOIN leaves out the rows whose
// code is not in CODIVA.
platform::Importo ImpostaRegistrazione(db::Database &archivio, db::Transaction &tr, qint64 codiceRegistrazione)
{
    db::Query v(archivio, &tr,
                u"SELECT\n  SUM(\n    CASE A.DAREAVERE\n      WHEN 'D' THEN +COALESCE(A.IMPOSTA,0)\n"
                 "      WHEN 'A' THEN -COALESCE(A.IMPOSTA,0)\n    ELSE\n      0\n    END\n"
                 "  ) AS IMPOSTA\nFROM\n  PNOTAMOV A\n  INNER JOIN CODIVA B ON\n"
                 "  A.CODICEIVA=B.CODICE\nWHERE\n  A.CODICEREGISTRAZIONE=:CODICE");
    v.bind("CODICE", codiceRegistrazione);
    return db::toImporto(v.scalar());
}

// Reads the pension-fund contribution and its base from the purchase document, found by date,
// number and supplier. Nullopt means that no such document is stored, which differs from a
// document with zero amounts.
std::optional<CassaPrevidenza> CassaFatturaAcquisto(db::Database &archivio, db::Transaction &tr,
                                                    const QDate &dataDocumento, const QString &numeroDocumento,
                                                    const QString &fornitore)
{
    db::Query c(archivio, &tr,
                u"SELECT\n  IMPORTOCONTRIBUTOCASSAPREV,\n  IMPONIBILECASSAPREV\nFROM\n"
                 "  FATTURECAR\nWHERE\n  DATADOCUMENTO=:DATA\n  AND\n  REPLACE(NDOCUMENTO, '''', '´')=:NUMERO\n"
                 "  AND\n  CODICEFORNITORE=:FORNITORE");
    c.bind("DATA", dataDocumento);
    c.bind("NUMERO", ledger::NumeroDocumento(numeroDocumento));
    c.bind("FORNITORE", fornitore);
    c.open();
    if (c.eof())
        return std::nullopt;
    return CassaPrevidenza{db::toImporto(c.value(QStringLiteral("IMPORTOCONTRIBUTOCASSAPREV"))),
                           db::toImporto(c.value(QStringLiteral("IMPONIBILECASSAPREV")))};
}

// Follows the link backwards: the document holds the key of the entry in IDPNOTA. The ID returned
// belongs to FATTURECAR or FATTURE according to `acquisto`, so the caller has to keep the two
// together.
std::optional<DocumentoRegistrazione> DocumentoDellaRegistrazione(db::Database &archivio, db::Transaction &tr,
                                                                  bool acquisto, qint64 codiceInterno)
{
    db::Query q(archivio, &tr,
                db::Sql::Composta(acquisto ? QStringLiteral("SELECT\n  ID,\n  LINEA\nFROM\n  FATTURECAR\nWHERE\n  IDPNOTA=:CODICE")
                         : QStringLiteral("SELECT\n  ID,\n  LINEA\nFROM\n  FATTURE\nWHERE\n  IDPNOTA=:CODICE")));
    q.bind("CODICE", codiceInterno);
    q.open();
    if (q.eof())
        return std::nullopt;
    return DocumentoRegistrazione{q.value(QStringLiteral("ID")).toLongLong(), q.asString("LINEA")};
}

// Looks for a transfer already written for a bill and returns its registration number; nullopt
// means that the bill has none. With a document the search goes by number and date, with a
// fallback for transfers stored without a document; without one it has only date, reason and
// amount. When the description was cut the fallback can fit several bills, and the second half of
// the function shares the older transfers out among them.
std::optional<QString> GiroBollaPresente(db::Database &archivio, db::Transaction &tr, const QDate &data,
                                         qint64 causale, const platform::Importo &importo, const QString &documento,
                                         const QDate &dataDocumento, const QString &descrizione, bool descrizioneIntera,
                                         qint64 causaleBolle, qint64 bolla)
{
    // A transfer carries its bill's document whole; one written without it
    // (by an earlier version) is told by its description where that was
    // not cut, or else by its amount with the cut description.
    QString testo = QStringLiteral("SELECT\n  NREGISTRAZIONE\nFROM\n  PNOTA\nWHERE\n  DATAREGISTRAZIONE=:DATA\n"
                                   "  AND\n  CAUSALE=:CAUSALE");
    // Number and date are both needed to identify a document; if either is missing the search
    // falls back to the amount.
    const bool conDocumento = !documento.isEmpty() && dataDocumento.isValid();
    if (conDocumento)
        testo += descrizioneIntera
                     ? QStringLiteral("\n  AND\n  ((REPLACE(NDOCUMENTO, '''', '´')=:DOCUMENTO\n  AND\n  DATADOCUMENTO=:DATADOCUMENTO)\n  OR\n"
                                      "  (COALESCE(NDOCUMENTO, '')=''\n  AND\n  DESCRIZIONESUPPLEMENTARE=:DESCRIZIONE))")
                     : QStringLiteral("\n  AND\n  ((REPLACE(NDOCUMENTO, '''', '´')=:DOCUMENTO\n  AND\n  DATADOCUMENTO=:DATADOCUMENTO)\n  OR\n"
                                      "  (COALESCE(NDOCUMENTO, '')=''\n  AND\n  DESCRIZIONESUPPLEMENTARE=:DESCRIZIONE\n"
                                      "  AND\n  ABS(IMPORTO-:IMPORTO)<0.005))");
    else
        testo += QStringLiteral("\n  AND\n  ABS(IMPORTO-:IMPORTO)<0.005");
    db::Query q(archivio, &tr, db::Sql::Composta(testo));
    q.bind("DATA", data);
    q.bind("CAUSALE", causale);
    // :IMPORTO is missing from the text only when the document is known and the description is
    // whole, so this test mirrors the branches above. The tolerance of 0.005 accepts a rounding
    // residue, such as 100.00 against 100.004, but not a difference of one cent.
    if (!conDocumento || !descrizioneIntera)
        q.bind("IMPORTO", importo);
    if (conDocumento) {
        q.bind("DOCUMENTO", ledger::NumeroDocumento(documento));
        q.bind("DATADOCUMENTO", dataDocumento);
        q.bind("DESCRIZIONE", descrizione);
    }
    q.open();
    if (q.eof())
        return std::nullopt;
    const QString trovato = q.asString("NREGISTRAZIONE");
    q.close();
    // The row found is conclusive unless the description was cut. A `bolla` of 0 gives no key to
    // rank the bill by, so the row is accepted as it is.
    if (!conDocumento || descrizioneIntera || bolla == 0)
        return trovato;
    // Cut, the description is shared by every bill it was cut from: the
    // older transfers found by it and the amount stand for as many of
    // those bills still without a transfer of their own, the first by key.
    {
        // The first search may have returned an older transfer even though the bill has one of its
        // own, so the exact document is asked for first and wins.
        db::Query p(archivio, &tr,
                    u"SELECT FIRST 1\n  NREGISTRAZIONE\nFROM\n  PNOTA\nWHERE\n  DATAREGISTRAZIONE=:DATA\n  AND\n"
                     "  CAUSALE=:CAUSALE\n  AND\n  REPLACE(NDOCUMENTO, '''', '´')=:DOCUMENTO\n  AND\n  DATADOCUMENTO=:DATADOCUMENTO");
        p.bind("DATA", data);
        p.bind("CAUSALE", causale);
        p.bind("DOCUMENTO", ledger::NumeroDocumento(documento));
        p.bind("DATADOCUMENTO", dataDocumento);
        p.open();
        if (!p.eof())
            return p.asString("NREGISTRAZIONE");
        p.close();
        // The older transfers that fit, in key order. Their position in this list is what gets
        // paired with the position of the bill, so the order matters.
        db::Query d(archivio, &tr,
                    u"SELECT\n  NREGISTRAZIONE\nFROM\n  PNOTA\nWHERE\n  DATAREGISTRAZIONE=:DATA\n  AND\n"
                     "  CAUSALE=:CAUSALE\n  AND\n  COALESCE(NDOCUMENTO, '')=''\n  AND\n"
                     "  DESCRIZIONESUPPLEMENTARE=:DESCRIZIONE\n  AND\n  ABS(IMPORTO-:IMPORTO)<0.005\nORDER BY\n"
                     "  CODICEINTERNO");
        d.bind("DATA", data);
        d.bind("CAUSALE", causale);
        d.bind("DESCRIZIONE", descrizione);
        d.bind("IMPORTO", importo);
        QStringList vecchi;
        for (d.open(); !d.eof(); d.next())
            vecchi << d.asString("NREGISTRAZIONE");
        d.close();
        if (vecchi.isEmpty())
            return trovato;
        // The bills competing for those older transfers: same day and amount, with a document, and
        // no transfer that carries it. They too are in key order, so that both lists rank alike on
        // every call.
        db::Query b(archivio, &tr,
                    u"SELECT\n  B.CODICEINTERNO,\n  B.NDOCUMENTO,\n  B.DATADOCUMENTO\nFROM\n  PNOTA B\nWHERE\n"
                     "  B.DATAREGISTRAZIONE=:DATA\n  AND\n  B.CAUSALE=:BOLLE\n  AND\n"
                     "  ABS(B.IMPORTO-:IMPORTO)<0.005\n  AND\n  COALESCE(B.NDOCUMENTO, '')<>''\n  AND\n"
                     "  B.DATADOCUMENTO IS NOT NULL\n  AND\n  NOT EXISTS (SELECT 1 FROM PNOTA G WHERE "
                     "G.DATAREGISTRAZIONE=:DATA AND G.CAUSALE=:CAUSALE AND REPLACE(G.NDOCUMENTO, '''', '´')=REPLACE(TRIM(B.NDOCUMENTO), '''', '´') AND "
                     "G.DATADOCUMENTO=B.DATADOCUMENTO)\nORDER BY\n  B.CODICEINTERNO");
        b.bind("DATA", data);
        b.bind("BOLLE", causaleBolle);
        b.bind("IMPORTO", importo);
        b.bind("CAUSALE", causale);
        // `n` counts the bills with the same cut description met so far, and `posto` keeps the
        // rank of our bill, or -1 when it is not in the list.
        int posto = -1, n = 0;
        for (b.open(); !b.eof(); b.next()) {
            // Rebuilds the description that a transfer of this bill would carry, so it must stay
            // the same, character by character, as the text passed in `descrizione`. The fixed
            // part takes 14 characters, the space and date 9: a number of 7 characters just fits
            // in 30, while one of 10 makes 33 and loses the last three of the date.
            const QString sua = session::ApiceAcuto(QStringLiteral("GCTO DDT.DOG. ") +
                                                    b.asString("NDOCUMENTO").trimmed() + QLatin1Char(' ') +
                                                    b.asDate("DATADOCUMENTO").toString(QStringLiteral("dd/MM/yy")));
            if (platform::primiCaratteri(sua, 30) != descrizione)
                continue;
            if (b.value(0).toLongLong() == bolla)
                posto = n;
            ++n;
        }
        // A bill not among them (its amount past the cent) stays held, as
        // before.
        if (posto < 0)
            return vecchi.first();
        // Pairs by rank. With two older transfers and bills 10, 20 and 30, bill 10 gets the first,
        // bill 20 the second, and bill 30 has rank 2, past the end, so it is reported as still
        // without a transfer.
        if (posto < vecchi.size())
            return vecchi[posto];
        return std::nullopt;
    }
}

// Returns the date of the closing whose reopening produced this entry, or a null date when the
// entry is not a reopening. A recorded link decides where there is one; otherwise the entry is
// judged by how many share its reason and day and, if needed, by its signature.
QDate ChiusuraDellaRiapertura(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno,
                              const QString &causaleApertura, const ChiusuraPatrimoniale &patrimoniale)
{
    bool ok = false;
    // The reason arrives as text. If it is blank or not a number no entry can be recognised as a
    // reopening, so the answer is a null date.
    const qint64 causale = causaleApertura.trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    // Takes the closings whose opening date is the day of this entry, latest closing first, and
    // only if the entry has the opening reason. REGISTRATE counts the entries a closing recorded,
    // SUA tells whether this one is among them.
    db::Query q(archivio, &tr,
                u"SELECT\n  L.DATACHIUSURA,\n  P.DATAREGISTRAZIONE,\n"
                 "  (SELECT COUNT(*) FROM LOGCHIUAPECONTREG R WHERE R.IDCHIUSURA=L.ID) AS REGISTRATE,\n"
                 "  (SELECT COUNT(*) FROM LOGCHIUAPECONTREG R WHERE R.IDCHIUSURA=L.ID AND "
                 "R.CODICEREGISTRAZIONE=P.CODICEINTERNO) AS SUA\nFROM\n  PNOTA P\n  JOIN LOGCHIUAPECONT L ON\n"
                 "  L.DATAAPERTURA=P.DATAREGISTRAZIONE\nWHERE\n  P.CODICEINTERNO=:CODICE\n  AND\n"
                 "  P.CAUSALE=:CAUSALE\nORDER BY\n  L.DATACHIUSURA DESC");
    q.bind("CODICE", codiceInterno);
    q.bind("CAUSALE", causale);
    struct Log {
        QDate chiusura, apertura;
        bool registrata, sua;
    };
    // The rows are copied first, so the cursor is closed before the loop runs its own queries.
    std::vector<Log> logs;
    for (q.open(); !q.eof(); q.next())
        logs.push_back({q.asDate("DATACHIUSURA"), q.asDate("DATAREGISTRAZIONE"), q.asInt("REGISTRATE") > 0,
                        q.asInt("SUA") > 0});
    q.close();
    // Signs an entry for comparison. The flag is true for a closing entry and false for the
    // reopening, and equal signatures mean that the second reopens the first.
    const auto firma = [&](qint64 codice, bool riaperta) {
        return ledger::FirmaRegistrazione(archivio, tr, codice, riaperta, patrimoniale.contoChiusura,
                                          patrimoniale.contoApertura);
    };
    for (const Log &l : logs) {
        // A closing that recorded what it wrote owns those entries alone:
        // another entry of its opening day is the user's.
        if (l.registrata) {
            if (l.sua)
                return l.chiusura;
            continue;
        }
        // From here on the closing recorded nothing, so the entries with the opening reason on
        // that day are counted to see whether there is any doubt.
        db::Query n(archivio, &tr,
                    u"SELECT\n  COUNT(*)\nFROM\n  PNOTA\nWHERE\n  CAUSALE=:CAUSALE\n  AND\n"
                     "  DATAREGISTRAZIONE=:DATA");
        n.bind("CAUSALE", causale);
        n.bind("DATA", l.apertura);
        bool okPat = false;
        const qint64 causalePat = patrimoniale.causale.trimmed().toLongLong(&okPat);
        // Up to two such entries are accepted without comparison; from the third on, signatures
        // decide. The closing is also accepted when the balance-sheet reason is not a number or
        // its closing account is blank, since there is then nothing to compare with.
        if (n.scalar().toLongLong() <= 2 || !okPat || patrimoniale.contoChiusura.trimmed().isEmpty())
            return l.chiusura;
        // The candidates are the entries with the balance-sheet reason on the closing day; one of
        // them has to match.
        db::Query c(archivio, &tr,
                    u"SELECT\n  CODICEINTERNO\nFROM\n  PNOTA\nWHERE\n  CAUSALE=:CAUSALE\n  AND\n"
                     "  DATAREGISTRAZIONE=:DATA");
        c.bind("CAUSALE", causalePat);
        c.bind("DATA", l.chiusura);
        std::vector<qint64> chiusure;
        for (c.open(); !c.eof(); c.next())
            chiusure.push_back(c.value(0).toLongLong());
        c.close();
        const QString propria = firma(codiceInterno, false);
        // One match is enough. Without any, the loop goes on to the next older closing with the
        // same opening date.
        for (const qint64 k : chiusure)
            if (firma(k, true) == propria)
                return l.chiusura;
    }
    // No closing claimed the entry, so the date is null and callers should test it with isValid or
    // isNull.
    return {};
}

} // namespace journal::partita
