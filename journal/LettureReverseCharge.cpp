/*
 * Reads what the posting of a reverse-charge purchase needs and tells whether its compensating
 * sale and transfer are already in the journal; every query here is a SELECT. The column that
 * links a supplier to its customer comes from a setting, so its name must pass
 * CampoRifCliVerificato before LeggiFornitoreReverseCharge or LeggiAcquistoReverseCharge puts it
 * into their SQL. Entries already made are found by their reference text through
 * CompletamentoReverseCharge, which both CompletamentoAcquisto and the longer
 * ReverseChargePresente end in. Functions that take a transaction read in the caller's, while both
 * presence checks, RegistroIvaAcquisti and CompletamentoAcquisto start a read-committed one of
 * their own.
 */
#include "journal/LettureReverseCharge.h"
#include "ledger/NumeroDocumento.h"

#include "framework/session/TTabXForm.h"
#include "ledger/CausaliContabili.h"
#include "ledger/TDataModuleQuadrel.h"

#include <QRegularExpression>

namespace journal {

// Gives the setting's column name in upper case, or an empty string when it is not a plain
// identifier or FORNITO has no such column. A column name cannot be bound as a parameter and is
// joined into the SQL text, so this result, not the raw setting, is what the readers below must be
// given.
QString CampoRifCliVerificato(ledger::TDataModuleQuadrel *dm, const QString &impostazione)
{
    const QString nome = impostazione.trimmed().toUpper();
    // A letter and then up to 62 letters, digits, "_" or "$": " rif_cli " arrives here as
    // "RIF_CLI" and passes, while "1RIF" or "RIF CLI" is turned down before the catalogue is
    // asked.
    static const QRegularExpression identificatore(QStringLiteral("^[A-Z][A-Z0-9_$]{0,62}$"));
    if (!identificatore.match(nome).hasMatch())
        return {};
    // The upper-case form is returned, so the name that was looked up is also the one that goes
    // into the SQL.
    return dm->Archivio().columnExists(QStringLiteral("FORNITO"), nome) ? nome : QString();
}

// Counts the entries that carry the reference text and belong either to the supplier, whatever
// their reason, or to the customer under the sale's reason. It looks at neither document nor date,
// so a text cut to 30 characters also matches the entries of other documents cut to the same text;
// the longer overload tells those apart.
bool ReverseChargePresente(ledger::TDataModuleQuadrel *dm, const QString &fornitore, const QString &riferimento,
                           const QString &causaleVendita, const QString &cliente)
{
    db::Database &a = dm->Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // The text as the writer stores it: apostrophes as "´", 30 characters.
    QString testo = riferimento.left(30);
    // One character replaces one character, so cutting before or after the replacement gives the
    // same 30 characters.
    testo.replace(QLatin1Char('\''), QChar(0x00B4));
    bool causaleOk = false;
    const qint64 causale = causaleVendita.trimmed().toLongLong(&causaleOk);
    db::Query q(a, &tr,
                "SELECT\n  COUNT(*) AS TOT\nFROM\n  PNOTA\nWHERE\n  DESCRIZIONESUPPLEMENTARE=:RIFERIMENTO\n  AND\n"
                "  (CODICEFORNITORE=:FORNITORE\n  OR\n  (CAUSALE=:CAUSALE\n  AND\n  CODICECLIENTE=:CLIENTE))");
    q.bind("RIFERIMENTO", testo);
    q.bind("FORNITORE", fornitore);
    // A reason that is not a number is bound as null; the comparison with CAUSALE is then true for
    // no row and only the supplier's side of the OR can match.
    q.bind("CAUSALE", causaleOk ? QVariant(causale) : QVariant());
    q.bind("CLIENTE", cliente);
    return q.scalar().toLongLong() > 0;
}

namespace {
// The reference text as the writer stores it: apostrophes as "´", 30
// characters; `intero` tells whether nothing was cut (a cut text is shared
// by every document it was cut from, and tells none of them). The text
// comes cut already (RiferimentoReverseCharge): whether it was is told by
// the document it is of, when there is one.
QString riferimentoMemorizzato(const QString &riferimento, const QString &nDocumento, const QDate &dataDocumento,
                               bool *intero)
{
    // The full length is measured before the cut, since after it every long text would look whole.
    QString testo = riferimento;
    testo.replace(QLatin1Char('\''), QChar(0x00B4));
    *intero = testo.size() <= 30;
    // The prefix takes 14 characters, the dash 1 and the date 10, which leaves 5 for the number:
    // "12345" makes exactly 30 and is whole, "123456" makes 31 and is cut. The text received may
    // already be 30 long in both cases, which is why it is rebuilt from the document here.
    if (!nDocumento.trimmed().isEmpty() && dataDocumento.isValid())
        *intero = *intero && (QStringLiteral("Rif.Ft.Rev.Ch.") + nDocumento.trimmed() + QLatin1Char('-') +
                              dataDocumento.toString(QStringLiteral("dd/MM/yyyy")))
                                     .size() <= 30;
    return testo.left(30);
}
} // namespace

// Lists the sale and the transfer already posted for a purchase, as "n° 12 del 05/03/2024", in
// order of internal code; an empty list means none was found. One query looks for both: the sale
// by reason and customer, on whatever day it was registered, the transfer by reason, registration
// day and supplier. Without a customer the answer is empty at once, even if a transfer exists, so
// callers must not read an empty list as proof that nothing was posted when the customer is
// unknown.
QStringList CompletamentoReverseCharge(db::Database &archivio, db::Transaction &tr, const QString &fornitore,
                                       const QString &riferimento, const QDate &data, const QString &causaleVendita,
                                       const QString &cliente, const QString &causaleGiro,
                                       const QString &contoFornitore, const QString &nDocumento,
                                       const QDate &dataDocumento)
{
    if (cliente.isEmpty())
        return {};
    bool intero = false;
    const QString testo = riferimentoMemorizzato(riferimento, nDocumento, dataDocumento, &intero);
    // A reason that is blank or not a number becomes null, and a comparison with null is never
    // true: that branch of the query then finds nothing instead of matching entries without a
    // reason.
    auto codice = [](const QString &causale) {
        bool ok = false;
        const qint64 c = causale.trimmed().toLongLong(&ok);
        return ok ? QVariant(c) : QVariant();
    };
    // Both entries carry the purchase's document whole: the text alone is
    // shared by the documents it was cut from. A transfer written without
    // it (by an earlier version, which completed one purchase only of a
    // text and day) is told by its text where the text was not cut. Cut, it
    // is of a purchase without a transfer of its own document, and not of
    // this one while the sale of another such purchase of the same text
    // and day is there (with that sale gone, it is held by each purchase it
    // may be of, never by none).
    const bool documento = !nDocumento.trimmed().isEmpty() && dataDocumento.isValid();
    // The document condition of the sale. REPLACE brings a straight apostrophe in the column to
    // the "´" form, so a number stored either way meets the same bound value.
    const QString delDocumento = QStringLiteral("\n  AND\n  REPLACE(NDOCUMENTO, '''', '´')=:NDOCUMENTO\n  AND\n  DATADOCUMENTO=:DATADOCUMENTO");
    // The transfer's document condition has four outcomes: none when the text is whole and there
    // is no document to compare; this document or a blank one when the text is whole; the longer
    // rule when it is cut; and 1=0, which shuts the transfer branch, when it is cut and no
    // document can tell it. For the longer rule, "FATTURA-2024-0001" and "FATTURA-2024-0002" share
    // one text: with a blank transfer and only the sale of 0001 there, the transfer counts for
    // 0001, and not for 0002, because that sale still lacks a transfer of its own.
    QString giroDelDocumento;
    if (documento)
        giroDelDocumento =
            intero ? QStringLiteral("\n  AND\n  ((REPLACE(NDOCUMENTO, '''', '´')=:NDOCUMENTO\n  AND\n  DATADOCUMENTO=:DATADOCUMENTO)"
                                    "\n  OR\n  COALESCE(NDOCUMENTO, '')='')")
                   : QStringLiteral("\n  AND\n  ((REPLACE(NDOCUMENTO, '''', '´')=:NDOCUMENTO\n  AND\n  DATADOCUMENTO=:DATADOCUMENTO)"
                                    "\n  OR\n  (COALESCE(NDOCUMENTO, '')=''\n  AND\n  NOT EXISTS (SELECT 1 FROM PNOTA G "
                                    "WHERE G.DESCRIZIONESUPPLEMENTARE=:RIFERIMENTO AND G.CAUSALE=:GIRO AND "
                                    "G.DATAREGISTRAZIONE=:DATA AND REPLACE(G.NDOCUMENTO, '''', '´')=:NDOCUMENTO AND "
                                    "G.DATADOCUMENTO=:DATADOCUMENTO)\n  AND\n  NOT EXISTS (SELECT 1 FROM PNOTA V "
                                    "WHERE V.DESCRIZIONESUPPLEMENTARE=:RIFERIMENTO AND V.CAUSALE=:VENDITA AND "
                                    "V.CODICECLIENTE=:CLIENTE AND V.DATAREGISTRAZIONE=:DATA AND "
                                    "(REPLACE(V.NDOCUMENTO, '''', '´')<>:NDOCUMENTO OR V.DATADOCUMENTO<>:DATADOCUMENTO) AND NOT EXISTS "
                                    "(SELECT 1 FROM PNOTA G WHERE G.DESCRIZIONESUPPLEMENTARE=:RIFERIMENTO AND "
                                    "G.CAUSALE=:GIRO AND G.DATAREGISTRAZIONE=:DATA AND REPLACE(G.NDOCUMENTO, '''', '´')=REPLACE(V.NDOCUMENTO, '''', '´') AND "
                                    "G.DATADOCUMENTO=V.DATADOCUMENTO))))");
    else if (!intero)
        giroDelDocumento = QStringLiteral("\n  AND\n  1=0");
    // A sale of a customer other suppliers share is the one of the
    // supplier its transfer names: the road writes the two in one unit
    // under the date's turn, the transfer numbered right after the sale. A
    // transfer an earlier version wrote names nobody: it is another
    // supplier's when it moves no row of this supplier's account.
    const QString altroFornitore =
        contoFornitore.trimmed().isEmpty()
            ? QStringLiteral("COALESCE(G2.CODICEFORNITORE, '')<>'' AND G2.CODICEFORNITORE<>:FORNITORE")
            : QStringLiteral("((COALESCE(G2.CODICEFORNITORE, '')<>'' AND G2.CODICEFORNITORE<>:FORNITORE) OR "
                             "(COALESCE(G2.CODICEFORNITORE, '')='' AND NOT EXISTS (SELECT 1 FROM PNOTAMOV M2 WHERE "
                             "M2.CODICEREGISTRAZIONE=G2.CODICEINTERNO AND M2.CONTO=:CONTO)))");
    // Drops a sale whose very next registration of the same day is a transfer with the same text
    // for another supplier. If sale 41 is followed by transfer 42 naming supplier B, a search for
    // supplier A skips 41, though both suppliers share the customer. With no such transfer after
    // it, the sale is kept.
    const QString venditaPropria =
        QStringLiteral("\n  AND\n  NOT EXISTS (SELECT 1 FROM PNOTA G2 WHERE G2.CAUSALE=:GIRO AND "
                       "G2.DATAREGISTRAZIONE=PNOTA.DATAREGISTRAZIONE AND G2.NREGISTRAZIONE=PNOTA.NREGISTRAZIONE+1 AND "
                       "G2.DESCRIZIONESUPPLEMENTARE=PNOTA.DESCRIZIONESUPPLEMENTARE AND ") +
        altroFornitore + QLatin1Char(')');
    // The markers are not filled in reading order: %1 and %3 both narrow the sale, %2 the
    // transfer. They are replaced in a single arg call, which does not search the inserted text
    // for further markers. A transfer without a supplier code is accepted only if it has a Dare
    // row on the supplier's account.
    db::Query q(archivio, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  NREGISTRAZIONE,\n  DATAREGISTRAZIONE\nFROM\n  PNOTA\nWHERE\n"
                               "  DESCRIZIONESUPPLEMENTARE=:RIFERIMENTO\n  AND\n"
                               "  ((CAUSALE=:VENDITA\n  AND\n  CODICECLIENTE=:CLIENTE%1%3)\n  OR\n"
                               "  (CAUSALE=:GIRO\n  AND\n  DATAREGISTRAZIONE=:DATA%2\n  AND\n"
                               "  (CODICEFORNITORE=:FORNITORE\n  OR\n  (COALESCE(CODICEFORNITORE, '')=''\n  AND\n"
                               "  EXISTS (SELECT 1 FROM PNOTAMOV M WHERE M.CODICEREGISTRAZIONE=PNOTA.CODICEINTERNO AND "
                               "M.CONTO=:CONTO AND M.DAREAVERE='D')))))\nORDER BY\n  CODICEINTERNO")
                    .arg(documento ? delDocumento : QString(), giroDelDocumento, venditaPropria)));
    q.bind("FORNITORE", fornitore.trimmed());
    // These two parameters occur in the SQL only when the document is known, so they are bound
    // under the same condition that put them there.
    if (documento) {
        q.bind("NDOCUMENTO", ledger::NumeroDocumento(nDocumento));
        q.bind("DATADOCUMENTO", dataDocumento);
    }
    q.bind("RIFERIMENTO", testo);
    q.bind("VENDITA", codice(causaleVendita));
    q.bind("CLIENTE", cliente.isEmpty() ? QVariant() : QVariant(cliente));
    q.bind("GIRO", codice(causaleGiro));
    // Without a valid date the null matches no transfer, and only the sale can still be found.
    q.bind("DATA", data.isValid() ? QVariant(data) : QVariant());
    // With no account the null keeps a transfer that names no supplier from being taken for this
    // one's: such a transfer is recognised by its Dare row alone.
    q.bind("CONTO", contoFornitore.isEmpty() ? QVariant() : QVariant(contoFornitore));
    QStringList r;
    for (q.open(); !q.eof(); q.next())
        r << QStringLiteral("n° ") + q.asString("NREGISTRAZIONE").trimmed() + QStringLiteral(" del ") +
                 q.asDate("DATAREGISTRAZIONE").toString(QStringLiteral("dd/MM/yyyy"));
    return r;
}

// Answers in two steps within one transaction: first any entry of this supplier with the text,
// whatever its reason or day, then the sale and transfer that CompletamentoReverseCharge finds.
// The second step is needed because the sale is looked up by customer and a transfer may carry no
// supplier code, so the first can miss both.
bool ReverseChargePresente(ledger::TDataModuleQuadrel *dm, const QString &fornitore, const QString &riferimento,
                           const QString &causaleVendita, const QString &cliente, const QString &causaleGiro,
                           const QDate &data, const QString &contoFornitore, const QString &nDocumento,
                           const QDate &dataDocumento)
{
    db::Database &a = dm->Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // The supplier's entry with the text: with a cut text, only the one of
    // this document.
    bool intero = false;
    const QString testo = riferimentoMemorizzato(riferimento, nDocumento, dataDocumento, &intero);
    {
        const bool documento = !nDocumento.trimmed().isEmpty() && dataDocumento.isValid();
        // With a cut text and no document nothing could tell this purchase's entry from another's,
        // so the first step is passed over rather than answered by a text that several documents
        // may share.
        if (intero || documento) {
            db::Query q(a, &tr,
                        db::Sql::Composta(QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  PNOTA\nWHERE\n"
                                                         "  DESCRIZIONESUPPLEMENTARE=:RIFERIMENTO\n  AND\n"
                                                         "  CODICEFORNITORE=:FORNITORE%1")
                                              .arg(intero ? QString()
                                                          : QStringLiteral("\n  AND\n  REPLACE(NDOCUMENTO, '''', '´')=:NDOCUMENTO\n  AND\n"
                                                                           "  DATADOCUMENTO=:DATADOCUMENTO"))));
            q.bind("RIFERIMENTO", testo);
            q.bind("FORNITORE", fornitore);
            // The document is compared only when the text was cut, and only then does the SQL
            // contain these parameters.
            if (!intero) {
                q.bind("NDOCUMENTO", ledger::NumeroDocumento(nDocumento));
                q.bind("DATADOCUMENTO", dataDocumento);
            }
            if (q.scalar().toLongLong() > 0)
                return true;
        }
    }
    // The completion's own entries (CompletamentoReverseCharge).
    return !CompletamentoReverseCharge(a, tr, fornitore, riferimento, data, causaleVendita, cliente, causaleGiro,
                                       contoFornitore, nDocumento, dataDocumento)
                .isEmpty();
}

// Loads the whole VAT code table into two maps keyed by trimmed code. Each code gets a rate, zero
// when none is stored, so a missing rate and a true zero look alike to the caller. Only codes with
// a link enter `collegato`: absence there means that no linked code is set.
CodiciIvaReverseCharge LeggiCodiciIvaReverseCharge(db::Database &archivio, db::Transaction &tr)
{
    // The link is a column another program of the suite may not have added.
    const bool collegati = archivio.columnExists(QStringLiteral("CODIVA"), QStringLiteral("CODICECOLLEGATOREVERSE"));
    // Where the column is missing, a null of the same name takes its place, so the loop below
    // reads both forms alike and simply finds no links.
    db::Query q(archivio, &tr,
                collegati ? db::Sql(u"SELECT\n  CODICE,\n  ALIQUOTA,\n  CODICECOLLEGATOREVERSE\nFROM\n  CODIVA")
                          : db::Sql(u"SELECT\n  CODICE,\n  ALIQUOTA,\n  CAST(NULL AS INTEGER) AS CODICECOLLEGATOREVERSE\n"
                                    "FROM\n  CODIVA"));
    CodiciIvaReverseCharge r;
    for (q.open(); !q.eof(); q.next()) {
        const QString codice = q.asString("CODICE").trimmed();
        r.aliquota.insert(codice, q.isNull("ALIQUOTA") ? platform::Importo() : q.asImporto("ALIQUOTA"));
        if (!q.isNull("CODICECOLLEGATOREVERSE"))
            r.collegato.insert(codice, q.asString("CODICECOLLEGATOREVERSE").trimmed());
    }
    return r;
}

// The code must read as a whole number before the archive is asked; blank or non-numeric text
// counts as not coded.
bool CodiceIvaCodificato(ledger::TDataModuleQuadrel *dm, const QString &codice)
{
    bool numero = false;
    const qint64 n = codice.trimmed().toLongLong(&numero);
    if (!numero)
        return false;
    return ledger::CausaliContabili(dm->Archivio()).EsisteCodiceIva(n);
}

QString MsgCausaleVenditaSenzaIva(const QString &causale)
{
    return QStringLiteral("Attenzione: la causale \"") + causale +
           QStringLiteral("\" (vendita compensativa Reverse Charge) non ha un codice IVA codificato");
}

// True only for a register type that exists and whose kind is "C", in either case. False therefore
// covers a blank type and an unknown one too, and does not by itself mean a sales register.
bool RegistroIvaAcquisti(ledger::TDataModuleQuadrel *dm, const QString &tipoRegistro)
{
    if (tipoRegistro.trimmed().isEmpty())
        return false;
    db::Database &a = dm->Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr, "SELECT\n  TIPOIVA\nFROM\n  TIPOREG\nWHERE\n  CODICE=:CODICE");
    q.bind("CODICE", tipoRegistro.trimmed());
    q.open();
    return !q.eof() && q.asString("TIPOIVA").trimmed().toUpper() == QLatin1String("C");
}

QString MsgCausaleVenditaSuAcquisti(const QString &causale)
{
    return QStringLiteral("Attenzione: la causale \"") + causale +
           QStringLiteral("\" (vendita compensativa Reverse Charge) non registra sul registro IVA vendite");
}

QString MsgAcquistoSenzaImporti()
{
    return QStringLiteral("Attenzione: la registrazione corrente non ha l'importo o l'imponibile impostato");
}

// Finds the completion entries of a purchase from its own fields. It answers with an empty list
// unless the reason equals the one set for reverse-charge purchases and the document number, its
// date and the supplier are all there. The reasons are compared as trimmed text, so "012" does not
// equal "12".
QStringList CompletamentoAcquisto(TTabXForm *sessione, ledger::TDataModuleQuadrel *dm, const QString &causale,
                                  const QString &fornitore, const QString &nDocumento, const QDate &dataDocumento,
                                  const QDate &dataRegistrazione)
{
    auto impostazione = [sessione](const char *nome) {
        return sessione->ValoreTabX(QString::fromLatin1(nome), false).trimmed();
    };
    const QString causaleAcquisto = impostazione("CausaleAcqRevChar");
    if (causaleAcquisto.isEmpty() || causale.trimmed() != causaleAcquisto || nDocumento.trimmed().isEmpty() ||
        !dataDocumento.isValid() || fornitore.trimmed().isEmpty())
        return {};
    const QString campoRifCli = CampoRifCliVerificato(dm, impostazione("CampoRifCliRevChar"));
    db::Database &a = sessione->IBDatabase1;
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    // Both stay empty when the column setting fails its check or the supplier is not found; with
    // no customer, CompletamentoReverseCharge then returns an empty list without querying.
    QString cliente, conto;
    if (!campoRifCli.isEmpty())
        if (const auto f = LeggiFornitoreReverseCharge(a, tr, campoRifCli, fornitore.trimmed())) {
            cliente = f->cliente;
            conto = f->conto.conto;
        }
    // The number and date are passed beside the reference text because the text may arrive already
    // cut, and only the whole document lets the callee know that.
    return CompletamentoReverseCharge(
        a, tr, fornitore.trimmed(), RiferimentoReverseCharge(nDocumento.trimmed(), dataDocumento.toString(QStringLiteral("dd/MM/yyyy"))),
        dataRegistrazione, impostazione("CausaleVenCompRevChar"), cliente, impostazione("CausaleGiroRevChar"), conto,
        nDocumento, dataDocumento);
}

// Reads the account of a customer or supplier and tells three cases apart: subject unknown
// (`trovato` false), account blank or not a sub-account of the chart (`codificato` false), and
// account usable as a sub-account. TIPO=3 stands in the join and not in the WHERE, because there
// it would drop the subject's row and make a wrong account look like an unknown subject.
ContoSoggetto LeggiContoSoggetto(db::Database &archivio, db::Transaction &tr, bool fornitore, const QString &codice)
{
    db::Query q(archivio, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  A.CONTO,\n  B.CODICE AS CONTO_CODICE\nFROM\n  %1 A\n  LEFT JOIN PCONTI B ON\n"
                               "  A.CONTO=B.CODICE\n  AND B.TIPO=3\nWHERE\n  A.CODICE=:CODICE")
                    .arg(fornitore ? QLatin1String("FORNITO") : QLatin1String("CLIENTI"))));
    q.bind("CODICE", codice);
    q.open();
    ContoSoggetto r;
    if (!q.eof()) {
        r.trovato = true;
        r.conto = q.asString("CONTO").trimmed();
        r.codificato = !q.asString("CONTO_CODICE").trimmed().isEmpty();
    }
    return r;
}

// Reads the linked customer and the account in one row. `campoRifCli` must not be empty, as it is
// joined straight after "A."; CompletamentoAcquisto tests for that before calling. No value means
// the supplier does not exist, while a supplier without a linked customer comes back with
// `cliente` empty.
std::optional<FornitoreReverseCharge> LeggiFornitoreReverseCharge(db::Database &archivio, db::Transaction &tr,
                                                                  const QString &campoRifCli,
                                                                  const QString &fornitore)
{
    // The column named by the setting has been checked against the catalogue.
    db::Query q(archivio, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  A.%1 AS RIF_CLI,\n  A.CONTO,\n  B.CODICE AS CONTO_CODICE\nFROM\n"
                               "  FORNITO A\n  LEFT JOIN PCONTI B ON\n  A.CONTO=B.CODICE\n  AND B.TIPO=3\nWHERE\n"
                               "  A.CODICE=:FORNITORE")
                    .arg(campoRifCli)));
    q.bind("FORNITORE", fornitore);
    q.open();
    if (q.eof())
        return std::nullopt;
    FornitoreReverseCharge r;
    r.cliente = q.asString("RIF_CLI").trimmed();
    r.conto.trovato = true;
    r.conto.conto = q.asString("CONTO").trimmed();
    r.conto.codificato = !q.asString("CONTO_CODICE").trimmed().isEmpty();
    return r;
}

// Tells a credit note (true) from an invoice (false) by three tests in falling order of evidence,
// each tried only when the one before cannot decide: the balance on the supplier's account, the
// side of the VAT rows, the side set in the reason. No value means that none of them could tell,
// and callers must keep that apart from false.
std::optional<bool> NotaCreditoAcquisto(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno)
{
    // The supplier's own rows: what the purchase owes or is owed.
    {
        db::Query q(archivio, &tr,
                    "SELECT\n  SUM(CASE M.DAREAVERE WHEN 'D' THEN M.IMPORTOTOTALE WHEN 'A' THEN -M.IMPORTOTOTALE "
                    "ELSE 0 END) AS SALDO\nFROM\n  PNOTA P\n  JOIN FORNITO F ON\n  F.CODICE=P.CODICEFORNITORE\n"
                    "  JOIN PNOTAMOV M ON\n  M.CODICEREGISTRAZIONE=P.CODICEINTERNO\n  AND M.CONTO=F.CONTO\nWHERE\n"
                    "  P.CODICEINTERNO=:CODICE\n  AND\n  COALESCE(M.CODICEIVA, 0)=0");
        q.bind("CODICE", codiceInterno);
        const QVariant saldo = q.scalar();
        if (!saldo.isNull()) {
            const platform::Importo s = db::toImporto(saldo);
            // Dare counts as positive: an invoice of 122 owed to the supplier sits in Avere and
            // gives -122, so false; a credit note of 122 gives +122, so true. A balance of zero
            // says nothing, and the VAT rows are asked next.
            if (!s.isZero())
                return s > platform::Importo();
        }
    }
    // Its VAT rows, all on one side.
    {
        db::Query q(archivio, &tr,
                    "SELECT\n  MIN(TRIM(UPPER(DAREAVERE))) AS PRIMO,\n  MAX(TRIM(UPPER(DAREAVERE))) AS ULTIMO\nFROM\n"
                    "  PNOTAMOV\nWHERE\n  CODICEREGISTRAZIONE=:CODICE\n  AND\n  COALESCE(CODICEIVA, 0)<>0");
        q.bind("CODICE", codiceInterno);
        q.open();
        // The smallest and the largest side are equal only when the rows that have one all share
        // it; with both "A" and "D" present the test is left undecided and the reason is asked.
        if (!q.eof() && !q.isNull("PRIMO") && q.asString("PRIMO") == q.asString("ULTIMO")) {
            const QString lato = q.asString("PRIMO").trimmed();
            // The sides are the reverse of the supplier's: a purchase's VAT stands in Dare, so "A"
            // here means a credit note, whereas on the supplier's account "D" does.
            if (lato == QLatin1String("D") || lato == QLatin1String("A"))
                return lato == QLatin1String("A");
        }
    }
    // The side its reason gives the supplier.
    db::Query q(archivio, &tr,
                "SELECT\n  C.FORNITORE,\n  C.DACLIFOR\nFROM\n  PNOTA P\n  JOIN CAUSALI C ON\n  C.CODICE=P.CAUSALE\n"
                "WHERE\n  P.CODICEINTERNO=:CODICE");
    q.bind("CODICE", codiceInterno);
    q.open();
    // The reason's side is used only if the reason involves a supplier at all, since DACLIFOR
    // could otherwise concern a different kind of subject.
    if (!q.eof() && !q.isNull("FORNITORE") && q.asInt("FORNITORE") != 0) {
        const QString lato = q.asString("DACLIFOR").trimmed().toUpper();
        if (lato == QLatin1String("D") || lato == QLatin1String("A"))
            return lato == QLatin1String("D");
    }
    return std::nullopt;
}

// The three causes listed in the message match the three tests of NotaCreditoAcquisto; a change to
// those tests has to be carried over here.
QString MsgTipoDocumentoIgnoto()
{
    return QStringLiteral("Attenzione: la registrazione corrente non indica se è una fattura o una nota di credito "
                          "(nessun movimento sul conto del fornitore, nessuna riga IVA, causale senza il lato del "
                          "fornitore): correggere la registrazione");
}

// Collects the purchase entry, its supplier and its VAT rows for the entries to be derived from
// it. The inner join means that an entry whose supplier is blank or unknown gives no value, just
// like an entry that does not exist. With no column for the linked customer a null is selected in
// its place, so the purchase is still read, with `cliente` empty.
std::optional<AcquistoLetto> LeggiAcquistoReverseCharge(db::Database &archivio, db::Transaction &tr,
                                                        const QString &campoRifCli, qint64 codiceInterno)
{
    // The column named by the setting has been checked against the catalogue.
    const QString campo = campoRifCli.isEmpty() ? QStringLiteral("CAST(NULL AS VARCHAR(20))")
                                                : QStringLiteral("B.") + campoRifCli;
    db::Query q(archivio, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  A.DATAREGISTRAZIONE,\n  A.NDOCUMENTO,\n  A.DATADOCUMENTO,\n"
                               "  A.LINEADOCUMENTO,\n  A.IDDOCUMENTO,\n  A.CODICEFORNITORE,\n  %1 AS CAMPO_RIF_CLI,\n"
                               "  A.IMPORTO,\n  A.IMPONIBILE,\n  A.ANNOCOMPLIQIVA,\n  A.MESECOMPLIQIVA,\n  B.RAGSOC\nFROM\n"
                               "  PNOTA A\n  INNER JOIN FORNITO B ON\n"
                               "  A.CODICEFORNITORE=B.CODICE\nWHERE\n  A.CODICEINTERNO=:CODICE")
                    .arg(campo)));
    q.bind("CODICE", codiceInterno);
    q.open();
    if (q.eof())
        return std::nullopt;
    AcquistoLetto r;
    AcquistoReverseCharge &p = r.acquisto;
    p.dataRegistrazione = q.asDate("DATAREGISTRAZIONE");
    p.nDocumento = q.asString("NDOCUMENTO").trimmed();
    const QDate dataDocumento = q.asDate("DATADOCUMENTO");
    p.dataDocumento = dataDocumento.isValid() ? dataDocumento.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    p.lineaDocumento = q.asString("LINEADOCUMENTO").trimmed();
    p.idDocumento = q.isNull("IDDOCUMENTO") ? 0 : qint32(q.asInt("IDDOCUMENTO"));
    p.fornitore = q.asString("CODICEFORNITORE").trimmed();
    r.ragSocFornitore = q.asString("RAGSOC").trimmed();
    p.cliente = q.asString("CAMPO_RIF_CLI").trimmed();
    // Keeps the difference between an amount never set and one set to zero, which the two lines
    // below lose by turning null into zero.
    r.importiImpostati = !q.isNull("IMPORTO") && !q.isNull("IMPONIBILE");
    p.importo = q.isNull("IMPORTO") ? platform::Importo() : q.asImporto("IMPORTO");
    p.imponibile = q.isNull("IMPONIBILE") ? platform::Importo() : q.asImporto("IMPONIBILE");
    // Blank or non-numeric text gives 0 for the year and, below, for the month.
    p.annoCompLiqIva = q.asString("ANNOCOMPLIQIVA").trimmed().toInt();
    p.meseCompLiqIva = q.asString("MESECOMPLIQIVA").trimmed().toInt();
    // Its VAT rows one by one: the output VAT follows them row by row, each
    // within the cent its own rate allows (rows of one code added up could
    // drift by a cent for each).
    db::Query m(archivio, &tr,
                "SELECT\n  CODICEIVA,\n  DAREAVERE,\n  IMPONIBILE,\n  IMPOSTA\nFROM\n  PNOTAMOV\nWHERE\n"
                "  CODICEREGISTRAZIONE=:CODICE\n  AND\n  COALESCE(CODICEIVA, 0)<>0\nORDER BY\n  NRIGA");
    m.bind("CODICE", codiceInterno);
    // The document's kind by what it is, not by the order of its rows: a
    // credit note without VAT rows is no invoice.
    const std::optional<bool> nota = NotaCreditoAcquisto(archivio, tr, codiceInterno);
    // `notaCredito` is false for an unknown kind as well, so `tipoNoto` has to be looked at before
    // it is relied on; the signs of the rows below depend on it too.
    r.tipoNoto = nota.has_value();
    p.notaCredito = nota.value_or(false);
    // Each row on the document's own side adds, one on the other takes away.
    const QLatin1String latoDocumento(p.notaCredito ? "A" : "D");
    for (m.open(); !m.eof(); m.next()) {
        const QString codice = m.asString("CODICEIVA").trimmed();
        const QString lato = m.asString("DAREAVERE").trimmed().toUpper();
        const platform::Importo imponibile = m.isNull("IMPONIBILE") ? platform::Importo() : m.asImporto("IMPONIBILE");
        const platform::Importo imposta = m.isNull("IMPOSTA") ? platform::Importo() : m.asImporto("IMPOSTA");
        // On an invoice a Dare row of 100 with VAT 22 is stored as +100 and +22, and an Avere row
        // of 10 with VAT 2.20 as -10 and -2.20. On a credit note the Avere rows are the positive
        // ones, so either kind of document normally comes out with positive totals and
        // `notaCredito` alone carries its direction.
        if (lato == latoDocumento)
            p.righeIva.push_back(IvaAcquisto{codice, imponibile, imposta});
        else
            p.righeIva.push_back(IvaAcquisto{codice, -imponibile, -imposta});
    }
    return r;
}

} // namespace journal
