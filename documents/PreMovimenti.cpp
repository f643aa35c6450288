// Pre-movements: stock movements a document writes under its type's
// pre-movement causal (TIPIDOC.CAUPREMAG) before it is posted, their
// removal, and the pre-test that tells whether a document's rows still
// match the movements written for it. The writer and the removal run in the
// posting frame (one transaction, all or nothing); the pre-test only reads.

#include "documents/CorniceRegistrazione.h"
#include "documents/GeneriScarico.h"
#include "stock/ScritturaRigheDocumenti.h"
#include "documents/ScritturaMovimenti.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/UnitaFinestra.h"
#include "documents/ValoriDocumenti.h"
#include "framework/session/TTabXForm.h"
#include "platform/ui/Interaction.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TDataModuleVusk.h"

#include <cmath>
#include <stdexcept>
#include <vector>

using documents::CorniceRegistrazione;
using documents::GenereScarico;
using documents::MovimentoMagazzino;
using documents::ScritturaMovimenti;
using platform::Importo;

namespace documents {

namespace {

// The header with its series' warehouse and the causal of its type (the
// type of the same series first).
QString queryTestata(const GenereScarico &g, const QString &colonnaCausale)
{
    // The LEFT JOIN keeps a header whose series has no row in LINEE; MAGAZZINO is then null and
    // magazzinoDi falls back. For the causal, a type defined for series A and C gives C's row to a
    // document of series C, and A's row, the first by name, to a document of series B. The kinds
    // with corrispettivo set get a null under the name CODICEFORNITORE, so the readers can ask for
    // the same columns whatever the kind.
    return QStringLiteral("SELECT A.LINEA, A.TIPODOCUMENTO, A.DATADOCUMENTO, A.NDOCUMENTO, A.CODICECLIENTE, %1, "
                          "A.DIVISA, A.CAMBIO, A.MOSTRAINVALUTA, A.%2 AS DATAMERCE, A.NOTE, B.MAGAZZINOCOLLEGATO AS "
                          "MAGAZZINO, (SELECT FIRST 1 C.%3 FROM TIPIDOC C WHERE C.TIPODOCUMENTO=A.TIPODOCUMENTO ORDER "
                          "BY CASE WHEN C.LINEA=A.LINEA THEN 0 ELSE 1 END, C.LINEA) AS CAUSALE FROM %4 A LEFT JOIN "
                          "LINEE B ON A.LINEA=B.NOME WHERE A.ID=?")
        .arg(g.corrispettivo ? QStringLiteral("CAST(NULL AS VARCHAR(20)) AS CODICEFORNITORE")
                             : QStringLiteral("A.CODICEFORNITORE"),
             g.fornitore ? QStringLiteral("DATAARRIVOMERCE") : QStringLiteral("DATAPARTENZAMERCE"), colonnaCausale,
             g.testata());
}

// The article rows a pre-movement is written for: in the master with a
// status other than 2, quantity not 0, for invoices not taken over from a
// note; ordered by row.
QString queryRighePre(const GenereScarico &g)
{
    // A null quantity counts as 0 and drops the row, while a negative one stays. The master is
    // tested with EXISTS and not joined, so a row can't come out twice. Invoices return the two
    // purchase columns as nulls under the same names, which lets the writer read them without a
    // branch. The order by NRIGA is what the pre-test relies on when it walks rows and movements
    // side by side.
    return QStringLiteral("SELECT B.NRIGA, B.CODICEARTICOLO, B.ESTENSIONECODICE, B.%1 AS QTA, B.PREZZOUNITARIO, "
                          "B.SCONTO, B.SCONTO2, B.SCONTO3, B.SERIALE, B.DATASCADENZA, %2 FROM %3 B WHERE B.%4=? AND "
                          "COALESCE(B.%1,0)<>0%5 AND EXISTS (SELECT 1 FROM ANAMAG C WHERE C.CODICE=B.CODICEARTICOLO "
                          "AND COALESCE(C.ESTENSIONE,'')=COALESCE(B.ESTENSIONECODICE,'') AND COALESCE(C.STATUS,0)<>2) "
                          "ORDER BY B.NRIGA")
        .arg(g.quantita,
             g.fattura ? QStringLiteral("CAST(NULL AS NUMERIC(18,4)) AS PREZZOACQUISTO, CAST(NULL AS NUMERIC(18,4)) AS "
                                        "SCONTOAPPLICATO")
                       : QStringLiteral("B.PREZZOACQUISTO, B.SCONTOAPPLICATO"),
             g.righe(), g.chiave, g.fattura ? QStringLiteral(" AND COALESCE(B.DADDT,0)=0") : QString());
}

// The query must already stand on a header row, as nothing here tests for its end. A null or blank
// linked warehouse gives the module's current one.
QString magazzinoDi(const db::Query &t, stock::TDataModuleMagF *mag)
{
    const QString m = t.isNull("MAGAZZINO") ? QString() : t.asString("MAGAZZINO").trimmed();
    return m.isEmpty() ? mag->MagazzinoCorrente : m;
}

// The flag is needed because toInt also returns 0 on failure, which would pass for warehouse 0.
// Blank or non-numeric text throws, and the callers below don't catch it, so it goes on to whoever
// called them; in the writer this happens before anything is deleted or inserted.
int intero(const QString &magazzino)
{
    bool ok = false;
    const int w = magazzino.toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' non è un codice di magazzino valido").arg(magazzino).toStdString());
    return w;
}

// Picks the movement's date. A setting that is empty, 0 or not a number gives the document's date;
// any other number gives the arrival or departure date, unless that is null, when the document's
// date is used again.
QVariant dataMerce(TTabXForm *s, const GenereScarico &g, const db::Query &t)
{
    const int criterio =
        s->ValoreTabX(g.fornitore ? QStringLiteral("CriteriDataArrivo") : QStringLiteral("CriteriDataPartenza"), false)
            .trimmed()
            .toInt();
    return criterio != 0 && !t.isNull("DATAMERCE") ? t.value(QStringLiteral("DATAMERCE"))
                                                   : t.value(QStringLiteral("DATADOCUMENTO"));
}

// A document's pre-movements, found by the document itself: its id, this
// kind's movements (not another kind's with the same id), under its type's
// pre-movement causal or any causal that moves only the pre-loaded or
// pre-unloaded quantities. A set written before the document moved to
// another series, or before its type's pre-movement causal changed, is
// found as well; its posted movements (causals that move the stock present)
// and a production against an order with the same id are not.
std::vector<CorniceRegistrazione::Movimento> preMovimentiDocumento(CorniceRegistrazione &c, const GenereScarico &g,
                                                                  qint64 id, const QString &causale)
{
    const QStringList altri = operazioniAltriGeneri(g);
    // The markers are positional: the id, the causal, then the operation names of the other kinds.
    // The causal of the type is accepted whatever it moves; any other must leave the present
    // quantity alone and move at least one of the two pre quantities.
    db::Query m(c.archivio(), &c.tr(),
                db::Sql::Composta(QStringLiteral("SELECT ID, MAGAZZINO, CODICEARTICOLO, ESTENSIONECODICEART, NUMEROSERIALE FROM MOVMAG "
                               "WHERE RIFIDDOC=? AND (CAUSALE=? OR CAUSALE IN (SELECT CODICE FROM CAUMAG1 WHERE "
                               "COALESCE(MOVIMENTAQPRESENTE,0)=0 AND (COALESCE(MOVIMENTAQPRECARICATA,0)<>0 OR "
                               "COALESCE(MOVIMENTAQPRESCARICATA,0)<>0)))") +
                    SenzaOperazioniAltrui(altri) + QStringLiteral(" ORDER BY CODICEARTICOLO, ESTENSIONECODICEART")));
    // With two names in altri the positions run 0 for the id, 1 for the causal, 2 and 3 for the
    // names. Changing the order of the conditions in the SQL means changing this order too.
    int k = 0;
    m.bind(k++, id);
    m.bind(k++, causale);
    for (const QString &o : altri)
        m.bind(k++, o);
    // The whole set is read into memory before returning, so the callers delete from MOVMAG with
    // no cursor still open on it, and still have each movement's warehouse and article once its
    // record is gone.
    std::vector<CorniceRegistrazione::Movimento> r;
    for (m.open(); !m.eof(); m.next())
        r.push_back({m.asInt("ID"), int(m.asInt("MAGAZZINO")), m.asString("CODICEARTICOLO"),
                     m.asString("ESTENSIONECODICEART"), m.asString("NUMEROSERIALE"), QString()});
    return r;
}

} // namespace

bool TDataModuleBruvoElab::CreaPreMovElab(const QString &tipo, const QString &id) { return CreaPreMovElabV2(tipo, id); }

// Replaces the document's pre-movements with a set built from its current rows, and returns true
// only after the commit. The other exits return false before it, some with a message (unsaved
// rows, database or recalculation errors) and some silently (unknown kind, bad id, no causal, no
// rows).
bool TDataModuleBruvoElab::CreaPreMovElabV2(const QString &tipo, const QString &idTesto)
{
    const GenereScarico *g = documents::genereDaTabella(tipo);
    if (!g)
        return false;
    qint64 id = 0;
    if (!documents::idDocumento(idTesto, id) || !moduliAssegnati(true))
        return false;
    // Rows the window has not saved would get no pre-movement.
    if (UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, g->documento, id)) {
        Interlocutore().Errore(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("creare i premovimenti"), g->documento, id));
        return false;
    }
    TTabXForm *s = m_session;
    // Every query and writer below works in this frame's transaction, so the deletions,
    // insertions, links and recalculation are committed together by the one commit at the end.
    CorniceRegistrazione c(*this);
    db::Database &db = c.archivio();
    db::Query t(db, &c.tr(), db::Sql::Composta(queryTestata(*g, QStringLiteral("CAUPREMAG"))));
    t.bind(0, id);
    t.open();
    // A missing header and a type without a pre-movement causal end the same way, with false and
    // no message.
    const QString causale = t.eof() ? QString() : t.asString("CAUSALE").trimmed();
    if (causale.isEmpty())
        return false;
    const QString magazzino = magazzinoDi(t, m_mag);
    const int w = intero(magazzino);
    const QString numero = t.asString("NDOCUMENTO");
    // The loop below reads this list by position, from 0 for the warehouse to 12 for the currency
    // flag. The elements are all QVariant, so a swapped pair would still compile and put values in
    // the wrong columns. Position 3 joins the kind's table name and the number: with tipo T and
    // number 15 it is "T 15". The values are taken here because the header query is closed right
    // after.
    const QVariantList testa = {w,
                                causale,
                                dataMerce(s, *g, t),
                                tipo + QStringLiteral(" ") + numero,
                                id,
                                t.value(QStringLiteral("LINEA")),
                                t.value(QStringLiteral("DATADOCUMENTO")),
                                numero,
                                nulloSeVuoto(t.value(QStringLiteral("CODICECLIENTE"))),
                                nulloSeVuoto(t.value(QStringLiteral("CODICEFORNITORE"))),
                                nulloSeVuoto(t.value(QStringLiteral("DIVISA"))),
                                nulloSeVuoto(t.value(QStringLiteral("CAMBIO"))),
                                nulloSeVuoto(t.value(QStringLiteral("MOSTRAINVALUTA")))};
    t.close();

    struct Riga {
        int nriga;
        QString codice, estensione;
        QVariant quantita, prezzo, s1, s2, s3, seriale, scadenza, prezzoAcquisto, sconto;
    };
    // The rows are copied out in a scope of their own, so that the query is gone before the loop
    // below starts linking those same rows to their movements.
    std::vector<Riga> righe;
    {
        db::Query r(db, &c.tr(), db::Sql::Composta(queryRighePre(*g)));
        r.bind(0, id);
        for (r.open(); !r.eof(); r.next())
            righe.push_back({int(r.asInt("NRIGA")), r.asString("CODICEARTICOLO"), r.asString("ESTENSIONECODICE"),
                             r.value(QStringLiteral("QTA")), r.value(QStringLiteral("PREZZOUNITARIO")),
                             r.value(QStringLiteral("SCONTO")), r.value(QStringLiteral("SCONTO2")),
                             r.value(QStringLiteral("SCONTO3")), nulloSeVuoto(r.value(QStringLiteral("SERIALE"))),
                             r.value(QStringLiteral("DATASCADENZA")), r.value(QStringLiteral("PREZZOACQUISTO")),
                             r.value(QStringLiteral("SCONTOAPPLICATO"))});
    }
    // This exit comes before the removal, so with no row to write an earlier set of pre-movements
    // stays as it is; AzzeraPreMovElabV2 is the method that removes a set without writing another.
    if (righe.empty())
        return false;
    ScritturaMovimenti movimenti(db, c.tr());
    stock::ScritturaRigheDocumenti scritturaRighe(db, c.tr());
    const QString errore = QStringLiteral("Errore interno durante la pre-movimentazione dell'ID %1 %2\r").arg(tipo, idTesto);
    // A document is pre-moved once: a set written before goes, in this same
    // unit, and the new one takes its place, so that the stock projection
    // counts the document's rows once. Its articles are recalculated with
    // the new ones, the links to the removed movements cleared before the
    // rows are linked again.
    try {
        // The old movement's own warehouse is queued for recalculation, not the current one: a set
        // written while the series was linked to warehouse 1 must bring warehouse 1 up to date
        // even if the new movements go to warehouse 2.
        for (const CorniceRegistrazione::Movimento &x : preMovimentiDocumento(c, *g, id, causale)) {
            movimenti.eliminaMovimento(x.id);
            c.aggiungi(x.magazzino, x.codice, x.estensione, x.seriale);
        }
        scritturaRighe.TogliMovimentiPersi(g->documento, id);
    } catch (const db::Error &e) {
        c.errore(db::messaggioPasso(errore, e));
        return false;
    }
    const int n = int(righe.size());
    for (int k = 0; k < n; ++k) {
        const Riga &x = righe[size_t(k)];
        // Progress counts from 1, so three rows report 1, 2 and 3 of 3.
        c.avanza(k + 1, n);
        qint64 idMov = 0;
        try {
            MovimentoMagazzino m;
            m.magazzino = testa[0];
            m.causale = testa[1];
            m.data = testa[2];
            m.nomeOperazione = testa[3];
            m.rifIdDoc = testa[4];
            m.rifLineaDoc = testa[5];
            m.rifDataDoc = testa[6];
            m.rifNumDoc = testa[7];
            m.codiceCliente = testa[8];
            m.codiceFornitore = testa[9];
            m.codiceValuta = testa[10];
            m.cambioAdottato = testa[11];
            m.movInValuta = testa[12];
            m.rifNRigaDoc = x.nriga;
            m.codiceArticolo = x.codice;
            m.estensioneCodiceArt = nulloSeVuoto(x.estensione);
            m.quantita = QVariant::fromValue(importoDi(x.quantita));
            // The kind supplies the amount function through a member pointer. The second argument
            // is fixed at 1, so the quantity of the row doesn't enter the price. PreTestMovElabV2
            // repeats this same call to check PREZZO; if the two ever differ, freshly written
            // movements will be reported as not matching.
            m.prezzo = QVariant::fromValue((m_vusk->*g->importo)(importoDi(x.prezzo), Importo::fromInt(1),
                                                                 importoDi(x.s1), importoDi(x.s2), importoDi(x.s3)));
            // Null for invoices, whose row query selects no purchase price or applied discount.
            m.prezzoAcquisto = x.prezzoAcquisto;
            m.scontoApplicato = x.sconto;
            m.numeroSeriale = x.seriale;
            m.dataScadenza = x.scadenza;
            // The new movement's id is needed by the link below, so the insertion has to come
            // first.
            idMov = movimenti.inserisci(m);
        } catch (const db::Error &e) {
            c.errore(db::messaggioPasso(errore, e));
            return false;
        }
        // Queued with the same warehouse the movement was written under; the recalculation itself
        // waits until all rows are in.
        c.aggiungi(w, x.codice, x.estensione, x.seriale.toString());
        try {
            scritturaRighe.SegnaMovimentoRiga(g->documento, id, x.nriga, idMov,
                                              stock::ScritturaRigheDocumenti::Collegamento::PreMovimento);
        } catch (const db::Error &e) {
            c.errore(db::messaggioPasso(errore, e));
            return false;
        }
    }
    // Runs once, after the last row, over the articles of both the removed and the new movements,
    // and before the commit, so a failed recalculation leaves nothing committed. It catches
    // std::exception and not just db::Error, so that other kinds of failure are also reported and
    // return false.
    try {
        c.ricalcola();
    } catch (const std::exception &e) {
        c.errore(QStringLiteral("Fallito il ricalcolo progressivi durante la pre-movimentazione ID %1 %2:\r")
                     .arg(tipo, idTesto) +
                 messaggio(e));
        return false;
    }
    c.commit();
    return true;
}

bool TDataModuleBruvoElab::AzzeraPreMovElab(const QString &tipo, const QString &id) { return AzzeraPreMovElabV2(tipo, id); }

// Removes the document's pre-movements and writes nothing in their place. True means that none are
// left, including when there were none to begin with; the false exits all come before the commit.
bool TDataModuleBruvoElab::AzzeraPreMovElabV2(const QString &tipo, const QString &idTesto)
{
    const GenereScarico *g = documents::genereDaTabella(tipo);
    if (!g)
        return false;
    qint64 id = 0;
    if (!documents::idDocumento(idTesto, id) || !moduliAssegnati(false))
        return false;
    // The rows' links are cleared beside the window's unsaved rows.
    if (UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, g->documento, id)) {
        Interlocutore().Errore(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("eliminare i premovimenti"), g->documento, id));
        return false;
    }
    CorniceRegistrazione c(*this);
    db::Database &db = c.archivio();
    QString causale;
    {
        db::Query t(db, &c.tr(), db::Sql::Composta(queryTestata(*g, QStringLiteral("CAUPREMAG"))));
        t.bind(0, id);
        t.open();
        // The assignment sits inside the condition: at the end of the query the second half isn't
        // evaluated and causale stays empty. The inner scope ends the header query before the
        // deletions begin.
        if (t.eof() || (causale = t.asString("CAUSALE").trimmed()).isEmpty())
            return false;
    }
    using Movimento = CorniceRegistrazione::Movimento;
    const std::vector<Movimento> movimenti = preMovimentiDocumento(c, *g, id, causale);
    // Nothing to remove is a success, and as nothing has been written there is nothing to commit.
    if (movimenti.empty())
        return true;
    ScritturaMovimenti scrittura(db, c.tr());
    const int n = int(movimenti.size());
    for (int k = 0; k < n; ++k) {
        const Movimento &x = movimenti[size_t(k)];
        c.avanza(k + 1, n);
        try {
            scrittura.eliminaMovimento(x.id);
        } catch (const db::Error &e) {
            c.errore(db::messaggioPasso(QStringLiteral("Errore interno durante l'annullamento pre-mov. dell'ID %1 %2\r").arg(tipo, idTesto), e));
            return false;
        }
        // The values come from the list read earlier, since the record itself has just been
        // deleted.
        c.aggiungi(x.magazzino, x.codice, x.estensione, x.seriale);
    }
    // All deletions are done by now, so each article's totals are rebuilt without any of the
    // removed movements.
    try {
        c.ricalcola();
    } catch (const std::exception &e) {
        c.errore(QStringLiteral("Fallito il ricalcolo progressivi durante l'annullamento pre.mov. ID %1 %2:\r")
                     .arg(tipo, idTesto) +
                 messaggio(e));
        return false;
    }
    // The clean-up recognises a lost link by its movement no longer existing, so it must follow
    // the deletions; it is still inside the same transaction.
    try {
        // The links to the movements just removed (and to any other that no
        // longer exists); a row pointing at its posted movement keeps it.
        stock::ScritturaRigheDocumenti(db, c.tr()).TogliMovimentiPersi(g->documento, id);
    } catch (const db::Error &e) {
        c.errore(QStringLiteral("Fallito aggiornamento righe ID %1 %2:\r").arg(tipo, idTesto) + e.message());
        return false;
    }
    c.commit();
    return true;
}

int TDataModuleBruvoElab::PreTestMovElab(const QString &tipo, const QString &id, bool definitivo)
{
    return PreTestMovElabV2(tipo, id, definitivo);
}

// Returns 1 when rows and movements agree one by one, 0 when there are no movements or something
// differs, and -1 when the comparison can't be made: unknown kind, non-numeric id, modules not
// assigned, header not found or no causal. Callers must not treat the result as a boolean, because
// -1 would count as true.
int TDataModuleBruvoElab::PreTestMovElabV2(const QString &tipo, const QString &idTesto, bool definitivo)
{
    const GenereScarico *g = documents::genereDaTabella(tipo);
    bool numero = false;
    const qint64 id = idTesto.trimmed().toLongLong(&numero);
    // m_mag is needed for the fallback warehouse and m_vusk for the kit setting and the price, so
    // both are checked before any query.
    if (!g || !numero || !m_mag || !m_vusk)
        return -1;
    TTabXForm *s = m_session;
    db::Database &db = archivio();
    // The test opens a transaction of its own, apart from the posting frame, and writes nothing in
    // it.
    db::Transaction tr(db, db::TransactionParams::readCommitted());
    tr.start();
    db::Query t(db, &tr, db::Sql::Composta(queryTestata(*g, definitivo ? QStringLiteral("CAUMAG") : QStringLiteral("CAUPREMAG"))));
    t.bind(0, id);
    t.open();
    const QString causale = t.eof() ? QString() : t.asString("CAUSALE").trimmed();
    if (causale.isEmpty())
        return -1;
    const QString magazzino = magazzinoDi(t, m_mag);
    const int w = intero(magazzino);
    // The structure is filled by position, so the initialisers must keep the order of the fields.
    // A null exchange rate becomes 0, as it does on the movement's side of the comparison. The
    // charges are read from the notes only for supplier kinds.
    struct Testata {
        QDate data;
        QString numero, cliente, fornitore, divisa, inValuta;
        double cambio;
        double oneri;
    } h{t.asDate("DATADOCUMENTO"),
        t.asString("NDOCUMENTO"),
        t.asString("CODICECLIENTE"),
        t.asString("CODICEFORNITORE"),
        t.asString("DIVISA"),
        t.asString("MOSTRAINVALUTA"),
        t.isNull("CAMBIO") ? 0.0 : t.asDouble("CAMBIO"),
        g->fornitore ? EstraiPercOneri(t.asString("NOTE")) : 0.0};
    // A document without a series has its movements under the empty series
    // or under none: both are its own.
    const QVariant linea = QVariant(t.value(QStringLiteral("LINEA")).toString());
    t.close();

    // The document's movements; those of another kind of document with the
    // same id and series are not its own.
    const QStringList altri = operazioniAltriGeneri(*g);
    // Narrower than the search used for removal: series, causal and warehouse must be the current
    // ones. A set written before the document changed series is therefore not found here and gives
    // 0, although the writer and the removal would still find it. The order by row number matches
    // that of the document's rows.
    db::Query m(db, &tr,
                db::Sql::Composta(QStringLiteral("SELECT * FROM MOVMAG WHERE RIFIDDOC=? AND COALESCE(RIFLINEADOC,'')=? AND CAUSALE=? AND MAGAZZINO=?") +
                    SenzaOperazioniAltrui(altri) + QStringLiteral(" ORDER BY RIFNRIGADOC, ID")));
    m.bind(0, id);
    m.bind(1, linea);
    m.bind(2, causale);
    m.bind(3, w);
    for (qsizetype k = 0; k < altri.size(); ++k)
        m.bind(int(4 + k), altri[k]);
    m.open();
    // Tested before the rows are read, so a document with neither rows nor movements gives 0 and
    // never reaches the 1 in the loop.
    if (m.eof())
        return 0;
    // The rows as the writer of those movements selects them: the posting's
    // rows for the definitive movements, the article rows for pre-movements.
    QString sqlRighe;
    if (definitivo) {
        // Kits count only if they are enabled in the module and the setting isn't exactly "1".
        const bool conKit = m_vusk->DistinteAbilitate &&
                            s->ValoreTabX(QStringLiteral("DisabilitaDistinteDDT"), false) != QLatin1String("1");
        sqlRighe = documents::queryRighe(*g, conKit);
    } else {
        sqlRighe = queryRighePre(*g);
    }
    db::Query r(db, &tr, db::Sql::Composta(sqlRighe));
    // The posting's query takes named parameters and the pre-movement one a single positional id,
    // hence the two ways of binding. The opening is passed as a number, and text that isn't one
    // becomes 0.
    if (definitivo) {
        QString apertura;
        AperturaMagazzino(magazzino, apertura);
        r.bind(QStringLiteral("ID"), id);
        r.bind(QStringLiteral("MAG"), w);
        r.bind(QStringLiteral("APE"), apertura.toLongLong());
    } else {
        r.bind(0, id);
    }
    r.open();
    // Makes values of different types comparable as text: null becomes empty, so null and empty
    // count as equal, and dates take the ISO form on both sides.
    auto testo = [](const QVariant &v) {
        if (v.isNull())
            return QString();
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        return v.toString();
    };
    auto numeroDi = [](const QVariant &v) { return v.isNull() ? 0.0 : db::toImporto(v).toDouble(); };
    // The small addition absorbs binary rounding, so a difference equal to the tolerance still
    // passes: with 0.009, 1.259 against 1.25 is accepted and 1.26 is not.
    auto vicini = [](double a, double b, double tolleranza) { return std::fabs(a - b) <= tolleranza + 1e-12; };
    // The two row queries may name the same columns differently, so the name is chosen by what the
    // open query has. Pre-movement rows have QTA but neither CODART nor EST, and use the longer
    // names for those two.
    const QString colQta = r.fieldIndex(QStringLiteral("QTA")) >= 0 ? QStringLiteral("QTA") : QStringLiteral("QUANTITA");
    const QString colArticolo =
        r.fieldIndex(QStringLiteral("CODART")) >= 0 ? QStringLiteral("CODART") : QStringLiteral("CODICEARTICOLO");
    const QString colEst = r.fieldIndex(QStringLiteral("EST")) >= 0 ? QStringLiteral("EST") : QStringLiteral("ESTENSIONECODICE");
    // Rows and movements advance in step and the first difference ends the test; there is no
    // search for a later match. Three rows against two movements match twice, then stop with 0
    // because the movements have run out; two rows against three movements also give 0, as a
    // movement is left over.
    for (;;) {
        if (r.eof())
            return m.eof() ? 1 : 0;
        if (m.eof())
            return 0;
        // The header, as the writer copied it.
        if (m.asDate("RIFDATADOC") != h.data || m.asString("RIFNUMDOC") != h.numero ||
            m.asString("CODICECLIENTE") != h.cliente || (!g->corrispettivo && m.asString("CODICEFORNITORE") != h.fornitore) ||
            m.asString("CODICEVALUTA") != h.divisa ||
            !vicini(m.isNull("CAMBIOADOTTATO") ? 0.0 : m.asDouble("CAMBIOADOTTATO"), h.cambio, 0.009) ||
            m.asString("MOVINVALUTA") != h.inValuta)
            return 0;
        // The row.
        const Importo prezzo =
            (m_vusk->*g->importo)(importoDi(r.value(QStringLiteral("PREZZOUNITARIO"))), Importo::fromInt(1),
                                  importoDi(r.value(QStringLiteral("SCONTO"))), importoDi(r.value(QStringLiteral("SCONTO2"))),
                                  importoDi(r.value(QStringLiteral("SCONTO3"))));
        // Prices are held to a tighter tolerance than quantities: 10.0005 against 10 passes as a
        // price and 10.005 doesn't, while 2.005 against 2 passes as a quantity.
        if (m.asInt("RIFNRIGADOC") != r.asInt("NRIGA") || m.asString("CODICEARTICOLO") != r.asString(colArticolo) ||
            m.asString("ESTENSIONECODICEART") != r.asString(colEst) ||
            !vicini(numeroDi(m.value(QStringLiteral("QUANTITA"))), numeroDi(r.value(colQta)), 0.009) ||
            !vicini(numeroDi(m.value(QStringLiteral("PREZZO"))), prezzo.toDouble(), 0.0009) ||
            m.asString("NUMEROSERIALE") != testo(r.value(QStringLiteral("SERIALE"))) ||
            testo(m.value(QStringLiteral("DATASCADENZA"))) != testo(r.value(QStringLiteral("DATASCADENZA"))))
            return 0;
        if (definitivo) {
            // The supplier kinds' order link and charges, as the posting writes them.
            if (g->fornitore) {
                // The row's own charges come first and the header's fill in when the row gives 0:
                // with 4 on the header, a row with none is expected at 4 and a row with 2.5 at
                // 2.5.
                double oneri = EstraiPercOneri(r.asString("NOTE"));
                if (oneri == 0)
                    oneri = h.oneri;
                if (m.asString("RIFMOVORD") != testo(r.value(QStringLiteral("RIFMOVORD"))) ||
                    !vicini(numeroDi(m.value(QStringLiteral("PERCONERI"))), oneri, 0.009))
                    return 0;
            }
        } else if (!g->fattura) {
            // Invoices are left out because their pre-movements are written with these two columns
            // null.
            if (!vicini(numeroDi(m.value(QStringLiteral("PREZZOACQUISTO"))), numeroDi(r.value(QStringLiteral("PREZZOACQUISTO"))),
                        0.009) ||
                !vicini(numeroDi(m.value(QStringLiteral("SCONTOAPPLICATO"))),
                        numeroDi(r.value(QStringLiteral("SCONTOAPPLICATO"))), 0.009))
                return 0;
        }
        // Both move on only after the pair has matched in full, which keeps the two lists aligned.
        r.next();
        m.next();
    }
}

} // namespace documents
