// The guards the documents side asks before touching an order or a posted
// document, the stock-movement references on the rows of an invoice made
// from a delivery or goods-in note, and the regeneration of lost
// order-reference rows.

#include "documents/CorniceRegistrazione.h"
#include "documents/GeneriScarico.h"
#include "stock/ScritturaRigheDocumenti.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/UnitaFinestra.h"
#include "framework/session/TTabXForm.h"
#include "platform/core/Interlocutore.h"
#include "platform/db/InUso.h"
#include "platform/db/WriteScope.h"

#include <QFile>

#include <optional>
#include <stdexcept>
#include <vector>

namespace documents {

namespace {

// NULL and blank text both come back as an empty string, so a caller needs a single isEmpty() test
// for a missing number, type or causal.
QString testo(const db::Query &q, int i) { return q.value(i).isNull() ? QString() : q.value(i).toString().trimmed(); }

// `join` is put into the SQL text as it stands, so it must be a fragment built here, not typed
// text. With a join, a movement matched by two rows counts twice: the result serves to be compared
// with 0, not as a number of movements.
qint64 contaImpegno(db::Database &db, db::Transaction &tr, const QString &join, qint64 id, const QString &causale)
{
    db::Query q(db, &tr,
                db::Sql::Composta(QStringLiteral("SELECT COUNT(*) AS TOT FROM MOVORD A %1 WHERE A.RIFIDDOC=? AND A.CAUSALE=?").arg(join)));
    q.bind(0, id);
    q.bind(1, causale);
    return q.scalar().toLongLong();
}

// A delivery note's or goods-in note's header, its type's stock causal and
// side.
struct Nota {
    // Stays false when the id has no header row; series and type are then empty and FATTURATO
    // counts as 0.
    bool trovata = false;
    QString serie, tipo, causale;
    int fatturato = 0;
    bool fornitore = false; // the type's side is "F"
    // How the operation names of the other kinds' movements begin: the kinds
    // are numbered apart, so a movement with the document's id, series and
    // causal may be another kind's (an invoice's of the same series).
    QStringList altrui;
};

// The table name becomes part of the SQL, so callers compare it with the fixed names first. Two
// reads in a row: the header gives series and type, and these two together find the causal and the
// side in TIPIDOC. When that pair has no row, the causal stays empty, which the callers treat as
// not set.
Nota leggiNota(db::Database &db, db::Transaction &tr, const QString &tabella, qint64 id, bool conFatturato)
{
    Nota n;
    // For a table that is no stock-moving kind the pointer is null and `altrui` stays empty, so
    // the later searches of movements exclude nothing.
    if (const GenereScarico *g = genereDaTabella(tabella))
        n.altrui = operazioniAltriGeneri(*g);
    {
        // The constant 0 stands in for FATTURATO on tables that are asked without it, so that the
        // column positions read below are the same for both queries.
        db::Query q(db, &tr,
                    db::Sql::Composta(conFatturato ? QStringLiteral("SELECT LINEA, FATTURATO, TIPODOCUMENTO FROM %1 WHERE ID=?").arg(tabella)
                                 : QStringLiteral("SELECT LINEA, 0, TIPODOCUMENTO FROM %1 WHERE ID=?").arg(tabella)));
        q.bind(0, id);
        q.open();
        if (!q.eof()) {
            n.trovata = true;
            n.serie = testo(q, 0);
            n.fatturato = q.value(1).isNull() ? 0 : int(q.value(1).toLongLong());
            n.tipo = testo(q, 2);
        }
    }
    db::Query t(db, &tr,
                u"SELECT COALESCE(CAUMAG,''), COLLEGATOACLIOFOR FROM TIPIDOC WHERE LINEA=? AND "
                 "TIPODOCUMENTO=?");
    t.bind(0, n.serie);
    t.bind(1, n.tipo);
    t.open();
    if (!t.eof()) {
        n.causale = testo(t, 0);
        n.fornitore = testo(t, 1) == QLatin1String("F");
    }
    return n;
}

// The stock movements of a note, in its row order.
struct Movimento {
    qint64 id;
    QString codice, estensione;
};

// The order by note row and then by id is part of the result: PopolaRifMovMagFattura pairs the
// second movement of an article with the second invoice row of that article, and another order
// would cross the references.
std::vector<Movimento> movimentiNota(db::Database &db, db::Transaction &tr, qint64 id, const Nota &n)
{
    std::vector<Movimento> r;
    db::Query q(db, &tr,
                db::Sql::Composta(QStringLiteral("SELECT ID, CODICEARTICOLO, COALESCE(ESTENSIONECODICEART,'') FROM MOVMAG WHERE "
                               "RIFIDDOC=? AND CAUSALE=? AND RIFLINEADOC=?%1 ORDER BY RIFNRIGADOC, ID")
                    .arg(SenzaOperazioniAltrui(n.altrui))));
    q.bind(0, id);
    q.bind(1, n.causale);
    q.bind(2, n.serie);
    // The condition adds one parameter for each name, after the three fixed ones: with two names,
    // they are bound at positions 3 and 4. The list bound must be the one the condition was built
    // from.
    for (qsizetype k = 0; k < n.altrui.size(); ++k)
        q.bind(int(3 + k), n.altrui[k]);
    for (q.open(); !q.eof(); q.next())
        r.push_back({q.value(0).toLongLong(), testo(q, 1), testo(q, 2)});
    return r;
}

} // namespace

// The guards read what is committed when they are asked, never the
// session's snapshot: the postings, commitments and transfers they judge
// commit in transactions of their own (this window's and other users'),
// which a snapshot begun earlier does not see.

int TDataModuleBruvoElab::VerificaImpegnato(const QString &idOrdine, const QString &lato,
                                            const platform::Interlocutore &io)
{
    // The side becomes the last letter of the table name ORDC or ORDF, so anything but C or F is
    // stopped here, before it reaches the SQL. This is a caller's mistake and throws; what the
    // user can put right is told through `io` and gives -1.
    const QString l = lato.trimmed().toUpper();
    if (l != QLatin1String("C") && l != QLatin1String("F"))
        throw std::invalid_argument(QStringLiteral("Tipo d'ordine non valido: \"%1\" (C o F)").arg(lato).toStdString());
    qint64 id = 0;
    if (!documents::idDocumento(idOrdine, id))
        return -1;
    db::Transaction tr(archivio(), db::TransactionParams::readCommitted(false));
    tr.start();
    QString numero, tipo, causale;
    // Starts true so that an order whose id is not found is refused in the same way as one without
    // date or number.
    bool datiMancanti = true;
    {
        // The causal comes from the order's type, taking first the type's row of the order's own
        // series and otherwise the row with the lowest series. For an order of series B whose type
        // exists under A and C, the row of A is used.
        db::Query q(archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT A.DATADOCUMENTO, A.NDOCUMENTO, A.TIPODOCUMENTO, (SELECT FIRST 1 B.CAUMAG FROM "
                                   "TIPIDOC B WHERE B.TIPODOCUMENTO=A.TIPODOCUMENTO ORDER BY CASE WHEN B.LINEA=A.LINEA "
                                   "THEN 0 ELSE 1 END, B.LINEA) FROM ORD%1 A WHERE A.ID=?")
                        .arg(l)));
        q.bind(0, id);
        q.open();
        if (!q.eof()) {
            numero = testo(q, 1);
            tipo = testo(q, 2);
            causale = testo(q, 3);
            datiMancanti = q.value(0).isNull() || numero.isEmpty();
        }
    }
    if (datiMancanti) {
        io.Avvisa(QStringLiteral("Attenzione: data e/o numero doc. non impostati"));
        return -1;
    }
    if (causale.isEmpty()) {
        io.Avvisa(QStringLiteral("Attenzione: causale non impostata (nel tipo doc.") + tipo +
                  QStringLiteral(" del doc n. ") + numero + QStringLiteral(")"));
        return -1;
    }
    // Without commitment movements there is nothing to undo, and the answer is 0. The two checks
    // below look for what has already been delivered against those movements; if neither finds
    // anything the answer is 1, the commitment exists and can be undone.
    if (contaImpegno(archivio(), tr, QString(), id, causale) == 0)
        return 0;
    // Customer orders are fulfilled by delivery notes and supplier orders by goods-in notes, so
    // the side decides which note rows may point at the commitment.
    const QString righe = l == QLatin1String("C") ? QStringLiteral("RIGHEDDT") : QStringLiteral("RIGHEDDTCAR");
    if (contaImpegno(archivio(), tr, QStringLiteral("INNER JOIN %1 B ON A.ID=B.RIFMOVORD").arg(righe), id, causale) > 0) {
        io.Avvisa(QStringLiteral("Impossibile annullare impegno dell'ordine ") + idOrdine + QStringLiteral(" ") +
                  QStringLiteral("perchè ci sono DDT di evasione."));
        return 2;
    }
    // Stock movements can refer to the commitment directly, without a note row that does so; the
    // check on the rows above would miss these.
    if (contaImpegno(archivio(), tr, QStringLiteral("INNER JOIN MOVMAG B ON A.ID=B.RIFMOVORD"), id, causale) > 0) {
        io.Avvisa(QStringLiteral("Impossibile annullare impegno dell'ordine ") + idOrdine + QStringLiteral(" ") +
                  QStringLiteral("perchè ci sono movimenti di evasione."));
        return 2;
    }
    return 1;
}

// Reads the facts and tells the user nothing; VerificaScaricato turns them into messages and a
// result code. With `unita` everything is read inside the caller's transaction, including what it
// has written and not yet committed; without it, in a transaction of its own that sees what is
// committed.
TDataModuleBruvoElab::StatoDocumento TDataModuleBruvoElab::LeggiStatoDocumento(qint64 id, const QString &tabella,
                                                                             db::Transaction *unita)
{
    const QString t = tabella.trimmed().toUpper();
    const bool nota = t == QLatin1String("DDT") || t == QLatin1String("DDTCAR");
    const bool altra = t == QLatin1String("FATTURE") || t == QLatin1String("FATTURECAR") || t == QLatin1String("CORRISP");
    std::optional<db::Transaction> propria;
    if (!unita) {
        propria.emplace(archivio(), db::TransactionParams::readCommitted(false));
        propria->start();
    }
    db::Transaction &tr = unita ? *unita : *propria;
    StatoDocumento s;
    // 1-2. Header, causal and side (nothing read from a table of another name).
    Nota n;
    if (nota || altra) {
        // FATTURATO is asked of the two notes alone. For an invoice or a receipt it reads as 0, so
        // step 5 does not run for them.
        n = leggiNota(archivio(), tr, t, id, nota);
    } else {
        db::Query q(archivio(), &tr, u"SELECT COALESCE(CAUMAG,''), COLLEGATOACLIOFOR FROM TIPIDOC WHERE "
                                      "LINEA='' AND TIPODOCUMENTO=''");
        q.open();
        if (!q.eof()) {
            n.causale = testo(q, 0);
            n.fornitore = testo(q, 1) == QLatin1String("F");
        }
    }
    s.trovato = n.trovata;
    s.causale = !n.causale.isEmpty();
    // 3. Date and number.
    if (n.trovata) {
        db::Query q(archivio(), &tr, db::Sql::Composta(QStringLiteral("SELECT DATADOCUMENTO, NDOCUMENTO FROM %1 WHERE ID=?").arg(t)));
        q.bind(0, id);
        q.open();
        // Touched only when the header exists: a document that is not there is told by `trovato`,
        // not as one without a number.
        if (!q.eof() && (q.value(0).isNull() || testo(q, 1).isEmpty()))
            s.numerato = false;
    }
    // 4. The document's movements.
    {
        // One row is enough, since the question is whether any movement exists. The operation
        // names of the other kinds are left out because an invoice with the same id, series and
        // causal would otherwise make the note look posted.
        db::Query q(archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT FIRST 1 ID FROM MOVMAG WHERE RIFIDDOC=? AND CAUSALE=? AND RIFLINEADOC=?") +
                        SenzaOperazioniAltrui(n.altrui)));
        q.bind(0, id);
        q.bind(1, n.causale);
        q.bind(2, n.serie);
        for (qsizetype k = 0; k < n.altrui.size(); ++k)
            q.bind(int(3 + k), n.altrui[k]);
        q.open();
        s.movimenti = !q.eof();
    }
    // 5. The invoice made from the note, found by the note's kind: a
    // delivery note's in the sales invoices; a goods-in note's in the
    // purchase invoices, or the credit note made from it.
    s.fatturato = n.fatturato != 0;
    if (s.fatturato) {
        // Looks for one invoice row that refers to this note and fills the invoice fields only
        // when it finds it. The sales invoices' RIFDDT is searched for both kinds of note, which
        // are numbered apart, so the note's kind is part of the condition: delivery note 12 and
        // goods-in note 12 must not be taken for each other.
        auto cerca = [&](stock::Documento fattura) {
            const stock::Documento genere = t == QLatin1String("DDT") ? stock::Documento::Ddt : stock::Documento::DdtCarico;
            db::Query q(archivio(), &tr,
                        db::Sql::Composta(QStringLiteral("SELECT FIRST 1 F.ID, F.SCARICATO FROM %1 F INNER JOIN %2 R ON "
                                                         "F.ID=R.CODICEFATTURA WHERE R.%3=?%4")
                                              .arg(stock::TabellaTestate(fattura), stock::TabellaRighe(fattura),
                                                   fattura == stock::Documento::Fattura ? QStringLiteral("RIFDDT")
                                                                                        : QStringLiteral("RIFDDTCAR"),
                                                   stock::OrigineNota(fattura, genere, QStringLiteral("R")))));
            q.bind(0, id);
            q.open();
            if (q.eof())
                return false;
            s.fatturaTrovata = true;
            s.idFattura = testo(q, 0);
            s.fatturaScaricata = q.value(1).isNull() ? 0 : q.value(1).toLongLong();
            return true;
        };
        // The order of the two searches matters for a goods-in note: the sales invoices are
        // searched only if no purchase invoice was found, so a purchase invoice wins over a credit
        // note.
        if (t == QLatin1String("DDT"))
            cerca(stock::Documento::Fattura);
        else if (t == QLatin1String("DDTCAR") && !cerca(stock::Documento::FatturaCarico))
            cerca(stock::Documento::Fattura);
    }
    return s;
}

int TDataModuleBruvoElab::VerificaScaricato(const QString &idDocumento, const QString &tabella,
                                            const platform::Interlocutore &io)
{
    // An id that cannot be read gives 2, the code of a refusal, with no message from here.
    qint64 id = 0;
    if (!documents::idDocumento(idDocumento, id))
        return 2;
    const QString t = tabella.trimmed().toUpper();
    const StatoDocumento s = LeggiStatoDocumento(id, t);
    // With neither movements nor an invoice, the value set by the two checks below is the answer:
    // 0 when causal, date and number are there, 2 when something is missing. Both checks run, so
    // the user may get both messages.
    int esito = 0;
    if (!s.causale) {
        io.Avvisa(QStringLiteral("Impossibile effettuare operazioni nel documento perchè non è settata la causale di "
                                 "magazzino."));
        esito = 2;
    }
    if (!s.numerato) {
        io.Avvisa(QStringLiteral("Impossibile effettuare operazioni nel documento perchè non sono settati data "
                                 "e/o numero documento."));
        esito = 2;
    }
    const bool movimenti = s.movimenti, fatturato = s.fatturato, fatturaTrovata = s.fatturaTrovata;
    const QString &idFattura = s.idFattura;
    const qint64 scaricato = s.fatturaScaricata;
    const bool car = t == QLatin1String("DDTCAR");
    auto nonTrovata = [&] {
        io.Avvisa(car ? QStringLiteral("Impossibile effettuare operazioni nel DDT car. ID ") + idDocumento +
                            QStringLiteral(" perchè risulta fatturato ma ") +
                            QStringLiteral("la relativa fattura non è stata trovata")
                      : QStringLiteral("Impossibile effettuare operazioni nel DDT ID ") + idDocumento +
                            QStringLiteral(" perchè risulta fatturato ma la ") +
                            QStringLiteral("relativa fattura non è stata trovata"));
    };
    auto giaScaricata = [&] {
        io.Avvisa((car ? QStringLiteral("Impossibile effettuare operazioni nel DDT car. ID ")
                       : QStringLiteral("Impossibile effettuare operazioni nel DDT ID ")) +
                  idDocumento + QStringLiteral(" perchè la fattura emessa (ID ") + idFattura +
                  QStringLiteral(") risulta già scaricata."));
    };
    // An invoiced note may still be worked on while its invoice is not posted. Once the invoice is
    // posted it takes the setting "1", which is read only in that case. An invoice with SCARICATO
    // 1 and the setting at "1" therefore passes.
    auto consentito = [&] {
        return scaricato == 0 || ValoreTabX(QStringLiteral("ConsentiManAvanzDDTFatt"), true) == QLatin1String("1");
    };
    if (movimenti) {
        // 6. Posted.
        esito = 1;
        // For a posted note that is also invoiced, 1 is replaced: 4 when the operation is allowed
        // all the same, 2 after a message when the invoice is not found or is posted and the
        // setting does not allow it.
        if (fatturato) {
            esito = 2;
            if (!fatturaTrovata)
                nonTrovata();
            else if (consentito())
                esito = 4;
            else
                giaScaricata();
        }
    } else if (fatturato) {
        // 7. Not posted, invoiced.
        esito = 0;
        // 3 is the counterpart of 4 for a note without movements: invoiced, and allowed to go on.
        if (!fatturaTrovata)
            nonTrovata();
        else if (consentito())
            esito = 3;
        else
            giaScaricata();
    }
    return esito;
}

namespace {

// The note's header and causal for the two reference writers; the refusal
// told when the causal is missing. An unknown table throws.
bool notaPerRiferimenti(db::Database &db, db::Transaction &tr, const QString &tabella, const QString &idTesto,
                        qint64 &id, Nota &n, const platform::Interlocutore &io)
{
    // The name is checked before the header is read because leggiNota puts it into its SQL. A
    // wrong table throws, while a bad id or a missing causal returns false, and the callers then
    // leave without writing.
    const QString t = tabella.trimmed().toUpper();
    if (t != QLatin1String("DDT") && t != QLatin1String("DDTCAR"))
        throw db::Error(QStringLiteral("Tabella di testata non valida: \"%1\" (DDT o DDTCAR)").arg(tabella));
    if (!documents::idDocumento(idTesto, id))
        return false;
    n = leggiNota(db, tr, t, id, true);
    if (n.causale.isEmpty()) {
        io.Avvisa(QStringLiteral("Impossibile effettuare operazioni in ") + tabella + QStringLiteral(" id ") + idTesto +
                  QStringLiteral(" perchè non è settata la causale di magazzino."));
        return false;
    }
    return true;
}

} // namespace

namespace {

// The new error carries the text of the first one after a carriage return, but is built from text
// alone: whoever catches it cannot rely on the database codes of the original.
[[noreturn]] void erroreRiferimenti(const QString &tabella, const QString &idDocumento, const db::Error &e)
{
    throw db::Error(QStringLiteral("Fallito l'aggiornamento dei rif. mov. mag. nella fattura di competenza del ") +
                    tabella + QStringLiteral(" ID ") + idDocumento + QStringLiteral("\r") + e.message());
}

// The references' own transaction committed; a failure thrown as a failed
// update of the references.
void conferma(db::WriteScope &scope, const QString &tabella, const QString &idDocumento)
{
    try {
        scope.commit();
    } catch (const db::Error &e) {
        erroreRiferimenti(tabella, idDocumento, e);
    }
}

} // namespace

// The references are read and written in a transaction of their own,
// begun when asked: the note's movements and the invoice's rows were
// committed by transactions of their own, which the session's snapshot,
// begun earlier, does not see. The session's pending work is left alone.

bool TDataModuleBruvoElab::PopolaRifMovMagFattura(const QString &tabella, const QString &idDocumento,
                                                  const platform::Interlocutore &io)
{
    // Nothing is kept until conferma commits at the end, so each early return below leaves the
    // invoice as it was. In a no-wait transaction a row held by another user raises an error at
    // once instead of blocking the window.
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    qint64 id = 0;
    Nota n;
    if (!notaPerRiferimenti(archivio(), tr, tabella, idDocumento, id, n, io))
        return false;
    // The note's rows as the window shows them, not as saved.
    if (const stock::Documento nota = tabella.trimmed().toUpper() == QLatin1String("DDT") ? stock::Documento::Ddt : stock::Documento::DdtCarico;
        UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, nota, id)) {
        io.Errore(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("aggiornare i riferimenti ai movimenti"), nota, id));
        return false;
    }
    // The invoice is chosen by the side of the note's type, not by the note's table: a goods-in
    // note whose type is not on side F has its rows in a sales invoice. The column in `rif` must
    // follow the same choice.
    const stock::Documento fattura = stock::FatturaDi(stock::LatoDi(n.fornitore));
    const QString righe = stock::TabellaRighe(fattura);
    const QString rif = n.fornitore ? QStringLiteral("RIFDDTCAR") : QStringLiteral("RIFDDT");
    const stock::Documento genere =
        tabella.trimmed().toUpper() == QLatin1String("DDT") ? stock::Documento::Ddt : stock::Documento::DdtCarico;
    const std::vector<Movimento> movimenti = movimentiNota(archivio(), tr, id, n);
    bool ok = true;
    try {
        stock::ScritturaRigheDocumenti righeNota(archivio(), tr);
        // Built once and run again for each article that has several movements. It lists, in row
        // order, the invoice rows that come from this note and hold that article and extension.
        db::Query numeri(archivio(), &tr,
                         db::Sql::Composta(QStringLiteral("SELECT NRIGA FROM %1 WHERE %2=?%3 AND CODICEARTICOLO=? AND "
                                        "COALESCE(ESTENSIONECODICE,'')=? ORDER BY NRIGA")
                             .arg(righe, rif, stock::OrigineNota(fattura, genere, QString()))));
        for (size_t i = 0; ok && i < movimenti.size(); ++i) {
            const Movimento &m = movimenti[i];
            // The note's movements of the same article, and this one's place among them.
            int quanti = 0, posizione = -1;
            // With movements 10, 11 and 12 of articles A, B and A, movement 12 gets `quanti` 2 and
            // `posizione` 1, the second row of A. Movement 11 gets `quanti` 1 and needs no
            // position. Article and extension must both match.
            for (const Movimento &x : movimenti)
                if (x.codice == m.codice && x.estensione == m.estensione) {
                    if (x.id == m.id)
                        posizione = quanti;
                    ++quanti;
                }
            // A single movement for the article leaves no doubt, so it is written without a row
            // number, for the note's rows of that article in the invoice.
            if (quanti < 2) {
                righeNota.SegnaMovimentoRigheNota(fattura, genere, id, m.codice, m.estensione, m.id);
                continue;
            }
            numeri.bind(0, id);
            numeri.bind(1, m.codice);
            numeri.bind(2, m.estensione);
            QVariant nriga;
            int k = 0;
            // Walks to the row at the movement's place among those of its article. If the invoice
            // has fewer such rows than the note has movements, `nriga` stays null: with two
            // movements and one row, the second finds nothing at position 1.
            for (numeri.open(); !numeri.eof(); numeri.next(), ++k)
                if (k == posizione) {
                    nriga = numeri.value(0);
                    break;
                }
            numeri.close();
            if (nriga.isNull()) {
                io.Avvisa(QStringLiteral("Impossibile conciliare le righe ") + tabella + QStringLiteral(" ID ") +
                          idDocumento + QStringLiteral(" con la fattura di competenza per riportare i ") +
                          QStringLiteral("riferimenti mov. mag."));
                // One row that cannot be matched gives up the whole update: the function returns
                // before the commit, and the references written for earlier movements are dropped
                // with it.
                ok = false;
                break;
            }
            righeNota.SegnaMovimentoRigaNota(fattura, genere, id, nriga, m.id);
        }
    } catch (const db::Error &e) {
        erroreRiferimenti(tabella, idDocumento, e);
    }
    if (!ok)
        return false;
    conferma(scope, tabella, idDocumento);
    return true;
}

bool TDataModuleBruvoElab::AzzeraRifMovMagFattura(const QString &tabella, const QString &idDocumento,
                                                  const platform::Interlocutore &io)
{
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    qint64 id = 0;
    Nota n;
    if (!notaPerRiferimenti(archivio(), tr, tabella, idDocumento, id, n, io))
        return false;
    // The note's rows as the window shows them, not as saved.
    if (const stock::Documento nota = tabella.trimmed().toUpper() == QLatin1String("DDT") ? stock::Documento::Ddt : stock::Documento::DdtCarico;
        UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, nota, id)) {
        io.Errore(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("aggiornare i riferimenti ai movimenti"), nota, id));
        return false;
    }
    // The invoice kind must be chosen just as in PopolaRifMovMagFattura, or the references written
    // there would be looked for in the wrong table.
    const stock::Documento fattura = stock::FatturaDi(stock::LatoDi(n.fornitore));
    const stock::Documento genere =
        tabella.trimmed().toUpper() == QLatin1String("DDT") ? stock::Documento::Ddt : stock::Documento::DdtCarico;
    try {
        stock::ScritturaRigheDocumenti righeNota(archivio(), tr);
        // Rows are found by the movement's id, so repeated articles need no matching by position.
        // The ids come from the movements still in MOVMAG: this has to run before those are
        // deleted, or their references stay in the invoice.
        for (const Movimento &m : movimentiNota(archivio(), tr, id, n))
            righeNota.TogliMovimentoRigheNota(fattura, genere, id, m.id);
    } catch (const db::Error &e) {
        erroreRiferimenti(tabella, idDocumento, e);
    }
    conferma(scope, tabella, idDocumento);
    return true;
}

void TDataModuleBruvoElab::RigeneraRifOrd(const QString &tabella, const QString &chiave,
                                          const platform::Interlocutore &io)
{
    const QString t = tabella.trimmed().toUpper(), k = chiave.trimmed().toUpper();
    // Only a document's rows by the document's key: an order's rows have
    // their own writer, and another column would group rows of several
    // documents as one.
    const QString chiaveDocumento = t == QLatin1String("RIGHE") || t == QLatin1String("RIGHEFATTURECAR")
                                        ? QStringLiteral("CODICEFATTURA")
                                        : QStringLiteral("CODICEDOCUMENTO");
    // Both names go into the SQL text below, so they must be a known rows table and its own
    // document key. The columns are checked as well, because the queries and the inserts depend on
    // them.
    const std::optional<stock::Documento> tipo = stock::DocumentoDiRighe(t);
    if (!tipo || k != chiaveDocumento || !archivio().tableExists(t) ||
        !archivio().columnExists(t, k) || !archivio().columnExists(t, "NRIGA") ||
        !archivio().columnExists(t, "DESCRIZIONE") || !archivio().columnExists(t, "RIFMOVORD")) {
        throw db::Error(QStringLiteral("Tabella righe \"%1\" o colonna \"%2\" non valida").arg(tabella, chiave));
    }
    // Read and written in one transaction of its own: committed at the end,
    // or nothing of the run kept.
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &lettura = scope.transaction();
    std::vector<qint64> documenti;
    {
        // Rows numbered 1 to n without gaps have as many numbers as the highest one. Rows 1, 2, 4
        // give 3 against 4 and are listed. Rows 1, 2, 2 give 3 against 2 and are listed too, but
        // the loop below finds nothing to insert there.
        db::Query q(archivio(), &lettura,
                    db::Sql::Composta(QStringLiteral("SELECT %1, MAX(NRIGA) AS MASSIMO FROM %2 GROUP BY %1 HAVING COUNT(NRIGA)<>MAX(NRIGA) "
                                   "ORDER BY %1 ASC")
                        .arg(k, t)));
        for (q.open(); !q.eof(); q.next())
            documenti.push_back(q.value(0).toLongLong());
    }
    if (documenti.empty()) {
        io.Avvisa(QStringLiteral("Nessun documento con rif.to ordine mancante!"));
        return;
    }
    // A gap this run fills may be a number the window's unsaved row takes:
    // the run would stop on it half way, or number beside it.
    for (qint64 d : documenti)
        if (UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, *tipo, d))
            throw db::Error(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("rigenerare i riferimenti agli ordini"), *tipo, d));
    io.Avvisa(QStringLiteral("Trovati ") + QString::number(documenti.size()) +
              QStringLiteral(" documenti con rif.to ordine da rigenerare. Avvio rigenerazione, attendere messaggio di "
                             "fine!"));
    // Rows of sales invoices and delivery notes can take a second text after the order's
    // reference, the one RiportaRifVsOrdine gives for that order.
    const bool conRifCliente = t == QLatin1String("RIGHE") || t == QLatin1String("RIGHEDDT");
    db::Transaction &scrittura = scope.transaction();
    stock::ScritturaRigheDocumenti ins(archivio(), scrittura);
    int rigenerati = 0;
    struct Riga {
        qint64 nriga;
        QString numeroOrdine, dataOrdine;
        QVariant idOrdine;
    };
    for (qint64 d : documenti) {
        std::vector<Riga> righe;
        {
            // The left join keeps rows that have no order movement. With an inner join they would
            // drop out of the list, and their numbers would look like gaps to be filled.
            db::Query q(archivio(), &lettura,
                        db::Sql::Composta(QStringLiteral("SELECT R.NRIGA, R.RIFMOVORD, M.RIFDATADOC, M.RIFNUMDOC, M.RIFIDDOC FROM %1 R "
                                       "LEFT JOIN MOVORD M ON M.ID=R.RIFMOVORD WHERE R.%2=? ORDER BY R.NRIGA")
                            .arg(t, k)));
            q.bind(0, d);
            for (q.open(); !q.eof(); q.next())
                righe.push_back({q.value(0).toLongLong(), testo(q, 3),
                                 q.value(2).isNull() ? QString() : q.value(2).toDate().toString(QStringLiteral("dd/MM/yyyy")),
                                 q.value(4)});
        }
        // `n` is the number expected next. The document's rows were read in full beforehand, so
        // rows inserted in the loop are not met again.
        qint64 n = 1;
        auto scrivi = [&](qint64 numero, const QString &descrizione) {
            ins.InserisciTesto(*tipo, d, numero, descrizione);
        };
        // The index moves on only past a row that exists; at a gap `n` alone advances and the same
        // row is compared again. In a purchase invoice with rows 1 and 4, numbers 2 and 3 are
        // written in two turns, both with the order of row 4, and then row 4 matches.
        for (size_t i = 0; i < righe.size();) {
            const Riga &r = righe[i];
            if (r.nriga == n) {
                ++n;
                ++i;
                continue;
            }
            // Also the normal case after a gap of one number in sales rows, where `n` moves by
            // two. With rows 1, 3, 4 it writes 2 and goes on to 4; row 3 is passed here and row 4
            // matches again.
            if (r.nriga < n) {
                // A number already passed (a duplicate, or below 1): nothing is
                // missing before it.
                ++i;
                continue;
            }
            // n is missing: the reference of the order of the row after the gap.
            try {
                scrivi(n, QStringLiteral("Rif.to a Ordine Numero ") + r.numeroOrdine + QStringLiteral(" del ") +
                              r.dataOrdine);
            } catch (const db::Error &e) {
                // Another user's row in the number (held, or saved after this
                // run read the gap): said as such, never an internal error.
                if (db::perUtente(e))
                    throw;
                if (e.hasCode(db::code::uniqueKeyViolation) || e.hasCode(db::code::noDup))
                    throw db::Error(QStringLiteral("Impossibile rigenerare il rif.to ordine sul documento ID %1: la riga "
                                                   "%2 è stata inserita da un altro utente. Riprovare dopo che le sue "
                                                   "modifiche saranno salvate o annullate.")
                                        .arg(d)
                                        .arg(n));
                throw db::Error(QStringLiteral("Errore interno durante l'inserimento del rif.to ordine su documento ID ") +
                                QString::number(d));
            }
            // Counts the order references alone; the second texts written below are not part of
            // the number told at the end.
            ++rigenerati;
            if (conRifCliente) {
                ++n;
                QString vs;
                // A row after the gap without an order movement has a null order id; `vs` then
                // stays empty and no second text is written.
                if (!r.idOrdine.isNull())
                    RiportaRifVsOrdine(r.idOrdine.toString(), vs);
                // Only into a number still free before the row.
                if (!vs.isEmpty() && n < r.nriga) {
                    // With rows 1 and 4 the reference goes to 2 and this text to 3. With rows 1
                    // and 3, `n` has already reached 3, the number of an existing row, and the
                    // text is left out.
                    try {
                        scrivi(n, vs);
                    } catch (const db::Error &) {
                        // The statement that failed is saved with document, row number and text,
                        // replacing the file's earlier content. If the file cannot be opened the
                        // error is thrown all the same.
                        const QString file = FileErroreSql();
                        QFile f(file);
                        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                            f.write((ins.ultimoTesto() + QStringLiteral("\n-- %1, %2, %3\n").arg(d).arg(n).arg(vs))
                                        .toUtf8());
                        throw db::Error(QStringLiteral("Errore interno durante il riporto dell'ordine ") +
                                        QString::number(d) + QStringLiteral(". Controllare il file ") + file);
                    }
                }
            }
            ++n;
        }
    }
    // A single commit for all the documents: an error on the last one also undoes the rows
    // inserted in the first. The final count is told afterwards, so that it speaks of rows really
    // stored.
    scope.commit();
    io.Avvisa(QStringLiteral("Rigenerati ") + QString::number(rigenerati) + QStringLiteral(" riferimenti a Ordine!"));
}

} // namespace documents
