// Order commitments: the rows of a customer or supplier order written as
// order movements (MOVORD), the order marked with its warehouse and the
// ordered quantities recalculated into the progressives; and the undo. Each
// in the posting frame: one transaction, all or nothing.

#include "documents/CorniceRegistrazione.h"
#include "documents/GeneriScarico.h"
#include "stock/ScritturaDocumenti.h"
#include "documents/ScritturaMovimenti.h"
#include "documents/TestiRighe.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/UnitaFinestra.h"
#include "documents/ValoriDocumenti.h"
#include "framework/session/TTabXForm.h"
#include "platform/core/Formats.h"
#include "stock/TArticolo.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TDataModuleVusk.h"

#include <stdexcept>
#include <vector>

using documents::CorniceRegistrazione;
using platform::Importo;

namespace documents {

// Gives the operation names under which the commitment of the other kind of order writes its
// movements, so that movimentiDocumento can leave them out. They must match the names impegna
// writes: a customer order excludes "ORD.F. ", a supplier order excludes both "ORD.C. " and the
// "*ORD.C. " of a launch. A new operation name in impegna has to be added here too, or the two
// kinds of order sharing an id and a series would take each other's movements for their own.
QStringList operazioniAltroOrdine(bool cliente)
{
    return cliente ? QStringList{QStringLiteral("ORD.F. ")}
                   : QStringList{QStringLiteral("ORD.C. "), QStringLiteral("*ORD.C. ")};
}

// Reads the header, locks it, refuses an order that already has movements, loads the rows, writes
// one MOVORD movement for each, recalculates the progressives and marks the header last. Only the
// commit at the end makes this last: each earlier return gives up the whole commitment. The launch
// mode needs cliente to be true, because its query reads RIGHEORDC whatever the kind of order,
// while the header and the mark follow cliente.
bool TDataModuleBruvoElab::impegna(bool cliente, const QString &idTesto, bool lancio)
{
    qint64 id = 0;
    if (!documents::idDocumento(idTesto, id, Interlocutore()) || !moduliAssegnati(true))
        return false;
    TTabXForm *s = m_session;
    const stock::Documento ordine = cliente ? stock::Documento::OrdineCliente : stock::Documento::OrdineFornitore;
    // The commitment reads the rows as saved: a row the window has not
    // saved would be left out of it, the order marked committed all the same.
    if (UnitaFinestra::nonSalvato(archivio(), s->IBTransaction1, ordine, id)) {
        Interlocutore().Errore(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("impegnare gli articoli"), ordine, id));
        return false;
    }
    const QString testata = stock::TabellaTestate(ordine);
    const QString righe = cliente ? QStringLiteral("RIGHEORDC") : QStringLiteral("RIGHEORDF");
    const QString sigla = cliente ? QStringLiteral("ID Ord.C. ") : QStringLiteral("ID Ord.F. ");
    CorniceRegistrazione c(*this);
    db::Database &db = c.archivio();

    // The causal comes from the TIPIDOC row of the order's type and series, or else from the
    // type's first row by LINEA: with rows for series A and B, an order in B takes B's causal and
    // one in C takes A's. The row is chosen before CAUMAG is looked at, so an empty causal on the
    // chosen row is not filled from another. The left join keeps an order whose series is not in
    // LINEE.
    db::Query t(db, &c.tr(),
                db::Sql::Composta(QStringLiteral("SELECT A.TIPODOCUMENTO, A.LINEA, A.DATADOCUMENTO, A.NDOCUMENTO, A.CODICECLIENTE, "
                               "A.DIVISA, A.CAMBIO, A.MOSTRAINVALUTA, A.NOECOMMERCE, B.MAGAZZINOCOLLEGATO AS MAGAZZINO, "
                               "(SELECT FIRST 1 C.CAUMAG FROM TIPIDOC C WHERE C.TIPODOCUMENTO=A.TIPODOCUMENTO ORDER BY "
                               "CASE WHEN C.LINEA=A.LINEA THEN 0 ELSE 1 END, C.LINEA) AS CAUSALE FROM %1 A "
                               "LEFT JOIN LINEE B ON A.LINEA=B.NOME WHERE A.ID=?")
                    .arg(testata)));
    t.bind(0, id);
    t.open();
    // A header that is not found leaves the causal empty as well, so it enters the branch below,
    // where the message carries an empty document type.
    QString causale = t.eof() ? QString() : t.asString("CAUSALE").trimmed();
    if (causale.isEmpty()) {
        const QString testo = QStringLiteral("Causale movimentazione ordini non impostata nel tipo documento \"%1\" (%2%3).")
                                  .arg(t.eof() ? QString() : t.asString("TIPODOCUMENTO"), sigla, idTesto);
        // Without a causal a customer order stops here, while a supplier order goes on with "OF",
        // which must still pass the CAUORD check below like a causal set by hand.
        if (cliente) {
            c.errore(testo);
            return false;
        }
        Interlocutore().Avvisa(testo + QStringLiteral("\rVerrà utilizzata di default la causale \"OF\""));
        causale = QStringLiteral("OF");
    }
    // Only a supplier order can get here without a header row, since the customer branch has
    // already returned. The reads of t below need a current row.
    if (t.eof())
        return false;
    // A causal the order causals lack feeds no open quantity: its
    // movements would count in no commitment while the order stands as
    // committed.
    {
        db::Query k(db, &c.tr(), u"SELECT COUNT(*) FROM CAUORD WHERE CODICE=?");
        k.bind(0, causale);
        if (k.scalar().toLongLong() == 0) {
            c.errore(QStringLiteral("Causale movimentazione ordini \"%1\" non codificata nel tipo documento \"%2\" "
                                    "(%3%4).")
                         .arg(causale, t.asString("TIPODOCUMENTO"), sigla, idTesto));
            return false;
        }
    }
    // The warehouse linked to the order's series wins; the current warehouse serves when the
    // series has none or is not found.
    QString magazzino = t.isNull("MAGAZZINO") ? QString() : t.asString("MAGAZZINO").trimmed();
    if (magazzino.isEmpty())
        magazzino = m_mag->MagazzinoCorrente;
    // The code is kept in two forms: w, the number, goes into the movements, the recalculation and
    // the header's mark, while the text goes to the calls that take a warehouse as a string. A
    // code that is not a whole number leaves the method as an exception, not as a false result, so
    // callers must expect both.
    bool intero = false;
    const int w = magazzino.toInt(&intero);
    if (!intero)
        throw std::runtime_error(QStringLiteral("'%1' non è un codice di magazzino valido").arg(magazzino).toStdString());
    // The opening is needed to pick the right PROGMAG row when the average price is read with the
    // order rows.
    QString apertura;
    AperturaMagazzino(magazzino, apertura);
    const QVariant data = t.value(QStringLiteral("DATADOCUMENTO"));
    const QString numero = t.asString("NDOCUMENTO");
    // The header values shared by all the movements, read below by position: 0 warehouse, 1
    // causal, 2 date, 3 operation name, 4 id, 5 series, 6 date again as the document's reference,
    // 7 number, 8 customer or supplier code (null when empty), 9 currency, 10 exchange rate, 11
    // MOSTRAINVALUTA, 12 NOECOMMERCE. Inserting a value in the middle shifts each use of
    // testa[...]. They are copied here because the query is closed right after.
    const QVariantList testa = {w,
                                causale,
                                data,
                                (cliente ? QStringLiteral("ORD.C. ") : QStringLiteral("ORD.F. ")) + numero,
                                id,
                                t.value(QStringLiteral("LINEA")),
                                data,
                                numero,
                                nulloSeVuoto(t.value(QStringLiteral("CODICECLIENTE"))),
                                t.value(QStringLiteral("DIVISA")),
                                t.value(QStringLiteral("CAMBIO")),
                                t.value(QStringLiteral("MOSTRAINVALUTA")),
                                t.value(QStringLiteral("NOECOMMERCE"))};
    t.close();

    // Committed once: the header is locked for this commitment's
    // transaction (a commitment of the same order running now fails on the
    // lock, one committed since this transaction began on the update
    // conflict), then its movements say whether it was committed already:
    // the mark alone does not (it stays 0 for an order committed into
    // warehouse 0, and an order committed when it had no article rows is
    // marked with no movements, which a commitment now writes once).
    try {
        db::Query l(db, &c.tr(), db::Sql::Composta(QStringLiteral("SELECT SCARICATO FROM %1 WHERE ID=? WITH LOCK").arg(testata)));
        l.bind(0, id);
        // The value read is dropped on purpose: fetching the row is what takes the lock.
        l.scalar();
        // Going through toString turns a null series into an empty one, the same form
        // annullaImpegno uses, so both look for the movements under the same key.
        const QVariant serie(testa[5].toString());
        if (!c.movimentiDocumento(QStringLiteral("MOVORD"), QString(), id, serie, QString(),
                                             operazioniAltroOrdine(cliente))
                             .empty()) {
            c.errore(QStringLiteral("Attenzione: l'impegno dell'%1%2 è già stato eseguito").arg(sigla, idTesto));
            return false;
        }
    } catch (const db::Error &e) {
        c.errore(db::messaggioPasso(QStringLiteral("Errore interno durante l'impegno dell'%1%2\r").arg(sigla, idTesto), e));
        return false;
    }

    // One row to commit, filled by position in the push_back below, so the order of the fields
    // must stay that of the list there. The QVariant fields carry a database null through to the
    // movement, where a plain string or number would lose it.
    struct Riga {
        int nriga;
        QString codice, estensione;
        QVariant quantita, prezzo, s1, s2, s3, seriale, ubicazione, scadenza, cartone, serialeCartone, assegnato,
            prezzoMedio;
        bool kit = false;
    };
    // The rows are all loaded before the first movement is written: the loop then knows its total
    // for the progress, and an order with nothing to commit is recognised before any write.
    std::vector<Riga> elenco;
    {
        // Unless this setting is "1", articles with status 2 are left out of the commitment. It
        // acts on the normal query only; a launch does not look at the status.
        const bool stato2 = s->ValoreTabX(QStringLiteral("ImpegnaArtStatus2"), false) == QLatin1String("1");
        // The correlated subquery refers to the rows as U, so both queries below must keep that
        // alias. COALESCE on the two sides lets a null extension match an empty one.
        const QString prezzoMedio = QStringLiteral(
            "(SELECT FIRST 1 D.PREZZOMEDIO FROM PROGMAG D WHERE D.MAGAZZINO=:MAG AND D.IDAPERTURA=:APE AND "
            "D.CODICE=U.CODICEARTICOLO AND COALESCE(D.ESTENSIONE,'')=COALESCE(U.ESTENSIONECODICE,'')) AS PREZZOMEDIO");
        QString sql;
        // A kit header packs its data in the description: "***" in characters 1 to 3, the article
        // code in 4 to 18, the extension in 20 to 22 and the quantity from 26 on. An extension of
        // "0" becomes null. The quantity counts only when made entirely of digits: "12" gives 12,
        // while "12,5" or nothing gives 0. The two halves of the union must list the same columns
        // in the same order.
        if (lancio) {
            // The article rows, and the kit-header rows standing for their
            // kit article (no master, status or quantity filter).
            sql = QStringLiteral(
                      "SELECT U.*, %1 FROM (SELECT B.NRIGA, B.CODICEARTICOLO, B.ESTENSIONECODICE, B.QUANTITAINCIFRE, "
                      "B.PREZZOUNITARIO, B.SCONTO, B.SCONTO2, B.SCONTO3, B.SERIALE, B.UBICAZIONE, B.DATASCADENZA, 0 AS KIT, "
                      "CAST(NULL AS VARCHAR(1000)) AS TESTATA "
                      "FROM RIGHEORDC B WHERE B.CODICEDOCUMENTO=:ID AND B.CODICEARTICOLO IS NOT NULL UNION ALL "
                      "SELECT B.NRIGA, TRIM(SUBSTRING(B.DESCRIZIONE FROM 4 FOR 15)), "
                      "NULLIF(TRIM(SUBSTRING(B.DESCRIZIONE FROM 20 FOR 3)), '0'), "
                      "CASE WHEN SUBSTRING(B.DESCRIZIONE FROM 26) SIMILAR TO '[0-9]+' THEN "
                      "CAST(SUBSTRING(B.DESCRIZIONE FROM 26) AS DECIMAL(15,2)) ELSE 0 END, NULL, B.SCONTO, B.SCONTO2, "
                      "B.SCONTO3, NULL, NULL, NULL, 1, B.DESCRIZIONE FROM RIGHEORDC B WHERE B.CODICEDOCUMENTO=:ID AND "
                      "POSITION('***' IN B.DESCRIZIONE)>0 AND CHAR_LENGTH(B.DESCRIZIONE)>3) U ORDER BY U.NRIGA")
                      .arg(prezzoMedio);
        } else {
            // The normal commitment takes only rows with a quantity other than zero and an article
            // present in ANAMAG. KIT is a constant 0, so the TESTATA column, absent here, is never
            // asked for. Only customer orders read an assigned carton serial; supplier orders get
            // a typed null under the same name.
            sql = QStringLiteral("SELECT U.NRIGA, U.CODICEARTICOLO, U.ESTENSIONECODICE, U.QUANTITAINCIFRE, U.PREZZOUNITARIO, "
                                 "U.SCONTO, U.SCONTO2, U.SCONTO3, U.SERIALE, U.UBICAZIONE, U.DATASCADENZA, U.CODICECARTONE, "
                                 "U.SERIALECARTONE, %1 AS ASSEGNATO, 0 AS KIT, %2 FROM %3 U WHERE U.CODICEDOCUMENTO=:ID AND "
                                 "COALESCE(U.QUANTITAINCIFRE,0)<>0 AND EXISTS (SELECT 1 FROM ANAMAG C WHERE "
                                 "C.CODICE=U.CODICEARTICOLO AND COALESCE(C.ESTENSIONE,'')=COALESCE(U.ESTENSIONECODICE,'')%4) "
                                 "ORDER BY U.NRIGA")
                      .arg(cliente ? QStringLiteral("U.SERIALECARTONEASSEGNATO") : QStringLiteral("CAST(NULL AS VARCHAR(40))"),
                           prezzoMedio, righe, stato2 ? QString() : QStringLiteral(" AND COALESCE(C.STATUS,0)<>2"));
        }
        db::Query r(db, &c.tr(), db::Sql::Composta(sql));
        r.bind(QStringLiteral("MAG"), w);
        r.bind(QStringLiteral("APE"), apertura.toLongLong());
        r.bind(QStringLiteral("ID"), id);
        // Returns null for a column the query does not have: the launch query selects no carton
        // columns, and this lets one push_back serve both queries.
        auto campo = [&](const char *nome) {
            const int i = r.fieldIndex(QString::fromLatin1(nome));
            return i < 0 ? QVariant() : r.value(i);
        };
        for (r.open(); !r.eof(); r.next()) {
            // A text row is a kit header only in the header's format: "***"
            // inside a free text ("*** Ordine cliente n. 12345") names no kit.
            if (r.asInt("KIT") == 1) {
                const TestataLetta k = LeggiTestataKit(r.asString("TESTATA"));
                if (!k.valida || k.apertura != QLatin1String("***"))
                    continue;
            }
            // The values follow the field order of Riga. Empty texts become null here, and the
            // location test in the writing loop relies on it, since it checks isNull and not an
            // empty string.
            elenco.push_back({int(r.asInt("NRIGA")), r.asString("CODICEARTICOLO"), r.asString("ESTENSIONECODICE"),
                              campo("QUANTITAINCIFRE"), campo("PREZZOUNITARIO"), campo("SCONTO"), campo("SCONTO2"),
                              campo("SCONTO3"), nulloSeVuoto(campo("SERIALE")), nulloSeVuoto(campo("UBICAZIONE")),
                              campo("DATASCADENZA"), nulloSeVuoto(campo("CODICECARTONE")),
                              nulloSeVuoto(campo("SERIALECARTONE")), nulloSeVuoto(campo("ASSEGNATO")), campo("PREZZOMEDIO"),
                              r.asInt("KIT") == 1});
        }
    }
    // With no row to commit the method ends without a message, and the header is left unmarked.
    if (elenco.empty())
        return false;

    documents::ScritturaMovimenti movimenti(db, c.tr());
    const int n = int(elenco.size());
    for (int k = 0; k < n; ++k) {
        const Riga &x = elenco[size_t(k)];
        c.avanza(k + 1, n);
        // A kit's price is the price the firm's procedure finds for the
        // customer (0 when it finds none: never the previous kit's).
        Importo unitario = importoDi(x.prezzo);
        if (x.kit) {
            // The kit header row has no price of its own, its query column being null, so the
            // price is looked up by customer, order date and quantity. The price list module of
            // m_vusk is preferred and m_mag stands in when there is none. PrezzoVendita is read
            // only when the lookup succeeds.
            stock::TArticolo a;
            a.Codice = x.codice;
            a.Estensione = x.estensione;
            stock::TDataModuleMagF *prezzi = m_vusk->DataModuleMagF() ? m_vusk->DataModuleMagF() : m_mag;
            unitario = prezzi->PrezzoArticolo(testa[8].toString(), fmt::dateToStr(testa[2].toDate()),
                                              fmt::floatToStr(importoDi(x.quantita).toDouble()), QString(), a)
                           ? a.PrezzoVendita
                           : Importo();
        }
        try {
            // The row amount is asked for a quantity of 1, so the movement stores a unit price
            // worked out with the row's three discounts; the ordered quantity is stored apart.
            // Customer and supplier orders each have their own calculation.
            const Importo prezzo =
                cliente ? m_vusk->CalcolaImportoRigaOrdC(unitario, Importo::fromInt(1), importoDi(x.s1),
                                                         importoDi(x.s2), importoDi(x.s3))
                        : m_vusk->CalcolaImportoRigaOrdF(unitario, Importo::fromInt(1), importoDi(x.s1),
                                                         importoDi(x.s2), importoDi(x.s3));
            documents::MovimentoOrdine m;
            m.magazzino = testa[0];
            m.causale = testa[1];
            m.data = testa[2];
            // In a launch the name tells the two kinds of row apart: for order 15 the kit gets
            // "ORD.C. 15" and an article row "*ORD.C. 15". A normal commitment uses the name
            // prepared in testa. These prefixes are the ones operazioniAltroOrdine lists.
            m.nomeOperazione =
                lancio ? QVariant((x.kit ? QStringLiteral("ORD.C. ") : QStringLiteral("*ORD.C. ")) + numero) : testa[3];
            m.rifIdDoc = testa[4];
            m.rifLineaDoc = testa[5];
            m.rifDataDoc = testa[6];
            m.rifNumDoc = testa[7];
            (cliente ? m.codiceCliente : m.codiceFornitore) = testa[8];
            m.codiceValuta = testa[9];
            m.cambioAdottato = testa[10];
            m.movInValuta = testa[11];
            m.noEcommerce = testa[12];
            m.rifNRigaDoc = x.nriga;
            m.codiceArticolo = x.codice;
            m.estensioneCodiceArt = nulloSeVuoto(x.estensione);
            // Fulfilled and cancelled quantities start at zero, so the whole ordered quantity is
            // open at first.
            m.quantitaOrdinata = QVariant::fromValue(importoDi(x.quantita));
            m.quantitaEvasa = 0;
            m.quantitaAnnullata = 0;
            m.prezzo = QVariant::fromValue(prezzo);
            m.numeroSeriale = x.seriale;
            m.ubicazioneMerce = x.ubicazione;
            m.dataScadenzaMerce = x.scadenza;
            // A launch reads no carton data, so these fields keep the defaults of the movement.
            if (!lancio) {
                m.codiceCartone = x.cartone;
                m.serialeCartone = x.serialeCartone;
            }
            if (cliente && !lancio)
                m.serialeCartoneAssegnato = x.assegnato;
            // On a customer order the purchase price is the warehouse's average price read with
            // the row, null when PROGMAG has no matching line.
            if (cliente)
                m.prezzoAcquisto = x.prezzoMedio;
            movimenti.inserisci(m);
        } catch (const db::Error &e) {
            c.errore(db::messaggioPasso(QStringLiteral("Errore interno durante l'impegno dell'%1%2\r").arg(sigla, idTesto), e));
            return false;
        }
        // Hands the article to the frame for the recalculation after the loop. A launch gives no
        // serial here, although the movement itself keeps the one on the row.
        c.aggiungi(w, x.codice, x.estensione, lancio ? QString() : x.seriale.toString());
        // Location stock is recalculated at once, inside the same transaction so that it sees the
        // movement just inserted. It concerns normal customer commitments with a location on the
        // row; a failure abandons the whole commitment, movements already written included.
        if (cliente && !lancio && c.gestioneUbicazioni() && !x.ubicazione.isNull() &&
            !m_mag->CalcoloUbicazioneGiacenzeV2(magazzino, x.ubicazione.toString(), x.codice, x.estensione, c.tr()))
            return false;
    }
    // Runs once after the loop, when the movements of all the rows are in place. It catches
    // std::exception and not just db::Error, so other failures of the recalculation also end in a
    // message and a false result.
    try {
        c.ricalcola();
    } catch (const std::exception &e) {
        c.errore(QStringLiteral("Fallito il ricalcolo progressivi durante l'impegno %1%2:\r").arg(sigla, idTesto) +
                 messaggio(e));
        return false;
    }
    try {
        // The mark stores the warehouse number. Zero rows updated means the header is gone, and
        // the throw sends that case through the same handler as a database error, so that no
        // movements are committed for an order that does not exist.
        if (stock::ScritturaDocumenti(db, c.tr()).SegnaScaricato(ordine, id, w) == 0)
            throw db::Error(QStringLiteral("l'ordine non esiste più"));
    } catch (const db::Error &e) {
        c.errore(QStringLiteral("Fallito aggiornamento %1%2:\r").arg(sigla, idTesto) + e.message());
        return false;
    }
    // The only commit of the method: movements, progressives and mark become final together.
    c.commit();
    return true;
}

// Undoes a commitment in the same frame: it refuses when the order is already being fulfilled,
// deletes the order's movements one by one, recalculates what they touched and takes the mark off
// the header. Launches need no mode of their own, because the movements are found by document and
// series whatever rows they came from.
bool TDataModuleBruvoElab::annullaImpegno(bool cliente, const QString &idTesto)
{
    qint64 id = 0;
    if (!documents::idDocumento(idTesto, id, Interlocutore()) || !moduliAssegnati(false))
        return false;
    // The undo clears the rows' links beside the window's unsaved rows.
    if (const stock::Documento ordine = cliente ? stock::Documento::OrdineCliente : stock::Documento::OrdineFornitore;
        UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, ordine, id)) {
        Interlocutore().Errore(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("annullare l'impegno"), ordine, id));
        return false;
    }
    const stock::Documento ordine = cliente ? stock::Documento::OrdineCliente : stock::Documento::OrdineFornitore;
    const QString testata = stock::TabellaTestate(ordine);
    const QString sigla = cliente ? QStringLiteral("ID Ord.C. ") : QStringLiteral("ID Ord.F. ");
    CorniceRegistrazione c(*this);
    db::Database &db = c.archivio();
    // An order that documents already fulfil keeps its movements: their
    // rows point at them. Asked once the frame's transaction has begun, so
    // that a carry committed later meets this undo on the movements.
    {
        QString motivo;
        // A private Interlocutore catches the warning of VerificaImpegnato in motivo instead of
        // showing it, so the user gets one message with both the reason and what to do. The lambda
        // holds motivo by reference, so motivo must outlive the call.
        platform::Interlocutore raccolta;
        raccolta.avvisa = [&](const QString &t) { motivo = t; };
        if (VerificaImpegnato(idTesto, cliente ? QStringLiteral("C") : QStringLiteral("F"), raccolta) == 2) {
            c.errore(motivo + QStringLiteral("\rEliminare prima dai documenti di evasione le righe collegate all'ordine."));
            return false;
        }
    }
    QVariant linea;
    {
        db::Query t(db, &c.tr(), db::Sql::Composta(QStringLiteral("SELECT LINEA FROM %1 WHERE ID=?").arg(testata)));
        t.bind(0, id);
        // An order without a series: its movements are found under the
        // empty series, which takes those written under none.
        linea = QVariant(t.scalar().toString());
    }
    // The order's movements; those the commitment of the other kind of
    // order wrote are not its own (customer and supplier orders are numbered
    // apart and may share an id and a series).
    using Movimento = CorniceRegistrazione::Movimento;
    // The location column is named here, while impegna passes an empty name: there it only matters
    // whether movements exist, here the loop needs each one's location.
    const std::vector<Movimento> movimenti =
        c.movimentiDocumento(QStringLiteral("MOVORD"), QStringLiteral("UBICAZIONEMERCE"), id, linea, QString(),
                             operazioniAltroOrdine(cliente));
    // With no movements to remove nothing is changed, the header's mark included, and the caller
    // gets false without a message.
    if (movimenti.empty())
        return false;
    documents::ScritturaMovimenti scrittura(db, c.tr());
    const int n = int(movimenti.size());
    for (int k = 0; k < n; ++k) {
        const Movimento &x = movimenti[size_t(k)];
        c.avanza(k + 1, n);
        try {
            scrittura.eliminaOrdine(x.id);
        } catch (const db::Error &e) {
            c.errore(db::messaggioPasso(QStringLiteral("Errore interno durante l'annullamento impegno dell'%1%2\r").arg(sigla, idTesto), e));
            return false;
        }
        // Warehouse, article and serial come from the deleted movement, not from the order as it
        // is now, so the recalculation reaches the warehouse that was committed even if the series
        // has since been linked to another.
        c.aggiungi(x.magazzino, x.codice, x.estensione, x.seriale);
        // Called after the deletion and in its transaction, so the location stock is worked out
        // without the movement. The location is a plain string here, hence isEmpty where impegna
        // tests isNull.
        if (cliente && c.gestioneUbicazioni() && !x.ubicazione.isEmpty() &&
            !m_mag->CalcoloUbicazioneGiacenzeV2(QString::number(x.magazzino), x.ubicazione, x.codice, x.estensione,
                                                c.tr()))
            return false;
    }
    try {
        // Placed after the loop so that none of the deleted movements is still counted.
        c.ricalcola();
    } catch (const std::exception &e) {
        c.errore(QStringLiteral("Fallito il ricalcolo progressivi durante l'impegno %1%2:\r").arg(sigla, idTesto) +
                 messaggio(e));
        return false;
    }
    // The mark goes only once the quantities have been recalculated. Customer orders also lose
    // their fulfilled state; supplier orders have no such step here.
    try {
        stock::ScritturaDocumenti documenti(db, c.tr());
        documenti.TogliScaricato(ordine, id);
        if (cliente)
            documenti.TogliOrdineEvaso(ordine, id);
    } catch (const db::Error &e) {
        c.errore(QStringLiteral("Fallito aggiornamento %1%2:\r").arg(sigla, idTesto) + e.message());
        return false;
    }
    c.commit();
    return true;
}

// The names without V2 only forward to their V2 counterparts, which fix the kind of order and the
// mode. Changing a V2 method therefore changes both entry points.
bool TDataModuleBruvoElab::ImpegnoArticoliOrdF(const QString &id) { return ImpegnoArticoliOrdFV2(id); }
bool TDataModuleBruvoElab::ImpegnoArticoliOrdFV2(const QString &id) { return impegna(false, id, false); }
bool TDataModuleBruvoElab::ImpegnoArticoliOrdC(const QString &id) { return ImpegnoArticoliOrdCV2(id); }
bool TDataModuleBruvoElab::ImpegnoArticoliOrdCV2(const QString &id) { return impegna(true, id, false); }
bool TDataModuleBruvoElab::ImpegnoArticoliOrdCLancio(const QString &id) { return ImpegnoArticoliOrdCLancioV2(id); }
bool TDataModuleBruvoElab::ImpegnoArticoliOrdCLancioV2(const QString &id) { return impegna(true, id, true); }
bool TDataModuleBruvoElab::AnnullaImpegnoArticoliOrdC(const QString &id) { return AnnullaImpegnoArticoliOrdCV2(id); }
bool TDataModuleBruvoElab::AnnullaImpegnoArticoliOrdCV2(const QString &id) { return annullaImpegno(true, id); }
bool TDataModuleBruvoElab::AnnullaImpegnoArticoliOrdF(const QString &id) { return AnnullaImpegnoArticoliOrdFV2(id); }
bool TDataModuleBruvoElab::AnnullaImpegnoArticoliOrdFV2(const QString &id) { return annullaImpegno(false, id); }

} // namespace documents
