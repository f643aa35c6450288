// The header of a document agreeing with the order it receives:
// destination, exemption, payment and bank, expenses, notes, transport data
// and agent.

#include "stock/ScritturaDocumenti.h"
#include "platform/db/InUso.h"
#include "documents/ScritturaRigheOrdine.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/UnitaFinestra.h"
#include "framework/session/TTabXForm.h"
#include "platform/db/ReadScope.h"
#include "platform/core/Interlocutore.h"
#include "platform/db/WriteScope.h"

#include <QFile>
#include <QRegularExpression>

using platform::Importo;

namespace documents {

namespace {
const QString Q = QStringLiteral("\"");

// Leaves a diagnostic text behind, replacing that of the previous failure. A file that cannot be
// opened is passed over silently, so that the database error being handled still reaches the
// caller. A relative name lands in the process's current directory.
void salva(const QString &file, const QString &testo)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(testo.toUtf8());
}

// Replaces each apostrophe with the acute accent character U+00B4, so "L'Aquila" is stored as
// "L´Aquila". The argument is a copy; the caller's string does not change.
QString accento(QString t) { return t.replace(QLatin1Char('\''), QChar(0x00B4)); }

// Null and empty text both come back as an empty string, so the comparisons below see no
// difference between them. Dates get one fixed form, 5 March 2024 becoming 05/03/2024, which
// serves for comparing as well as for the messages.
QString testo(const db::Query &q, const char *c)
{
    const QVariant v = q.value(QLatin1String(c));
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

// The six destination values, or the party's when all six are empty.
struct Destinazione {
    // The position is the meaning: 0 name, 1 address, 2 postal code, 3 city, 4 province, 5
    // country. The column and label arrays in this file follow the same order and must change with
    // it.
    QString v[6];
    bool operator==(const Destinazione &o) const
    {
        for (int i = 0; i < 6; ++i)
            if (v[i] != o.v[i])
                return false;
        return true;
    }
};
// Reads the destination of the current row. The fallback is all or nothing: a document with only
// CAPDEST filled keeps its five empty values and takes nothing from the party. The query must
// therefore supply the P_ columns of campiParte beside its own six.
Destinazione destinazione(const db::Query &q)
{
    Destinazione d;
    const char *propri[6] = {"RAGSOCDEST", "INDIRIZZODEST", "CAPDEST", "CITTADEST", "PROVINCIADEST", "NAZIONEDEST"};
    const char *parte[6] = {"P_RAGSOC", "P_INDIRIZZO", "P_CAP", "P_CITTA", "P_PROVINCIA", "P_NAZIONE"};
    bool vuota = true;
    for (int i = 0; i < 6; ++i) {
        d.v[i] = testo(q, propri[i]);
        vuota = vuota && d.v[i].isEmpty();
    }
    if (vuota)
        for (int i = 0; i < 6; ++i)
            d.v[i] = testo(q, parte[i]);
    return d;
}

// The party's columns under the aliases destinazione reads; the query has to join the party table
// as B. In SQL a concatenation with null is null, so COALESCE drops the comma together with a
// missing house number: "Via Roma" with 12 gives "Via Roma, 12", and without a number just "Via
// Roma".
QString campiParte(bool conCivico)
{
    return QStringLiteral("B.RAGSOC AS P_RAGSOC, ") +
           (conCivico ? QStringLiteral("B.INDIRIZZO||COALESCE(', '||B.NUMEROCIVICO,'') AS P_INDIRIZZO, ")
                      : QStringLiteral("B.INDIRIZZO AS P_INDIRIZZO, ")) +
           QStringLiteral("B.CAP AS P_CAP, B.CITTA AS P_CITTA, B.PROVINCIA AS P_PROVINCIA, B.NAZIONE AS P_NAZIONE");
}

Importo spesa(const db::Query &q, const char *c) { return q.asImporto(QLatin1String(c)); }
// Amounts up to this threshold count as no expense in spese, which spares the user a question over
// a rounding remainder.
const Importo kSoglia = Importo::fromScaled(10); // 0.001

// Expenses: whether to write them, and which values.
bool spese(bool somma, const Importo &ordT, const Importo &ordI, const Importo &docT, const Importo &docI,
           Importo &t, Importo &i, const platform::Interlocutore &io)
{
    // Nothing to write when the caller did not ask for the sum or the order carries neither
    // expense. On every false return t and i are left untouched, so callers must not use them
    // then.
    if (!somma || (ordT <= kSoglia && ordI <= kSoglia))
        return false;
    // The document has no expenses yet, so the order's are taken over without asking.
    if (docT < kSoglia && docI < kSoglia) {
        t = ordT;
        i = ordI;
        return true;
    }
    // Declining keeps the document's expenses as they are; it does not stop the rest of the copy.
    if (!io.Chiedi(QStringLiteral("Integro le spese trasporto e le spese imballo già presenti con quelle dell'ordine "
                                  "corrente?")))
        return false;
    // Each expense is added on its own. An order with 10.00 transport and 2.00 packing on a
    // document with 5.00 and 0.00 gives 15.00 and 2.00.
    t = docT > kSoglia ? ordT + docT : ordT;
    i = docI > kSoglia ? ordI + docI : ordI;
    return true;
}

QString differenza(const QString &etichetta, const QString &ordine, const QString &documento, const QString &sigla)
{
    return etichetta + QStringLiteral("\r\t") + QStringLiteral("Ord. = ") + Q + ordine + Q + QStringLiteral("\r\t") +
           sigla + QStringLiteral(" = ") + Q + documento + Q;
}
} // namespace

// The header and the rows these checks and writes compare the order with
// are those the window shows: read in a transaction of their own, a
// window's unsaved rows or header would not count (an order's goods sent to
// another order's destination). Such a document is saved first.
void TDataModuleBruvoElab::nonSalvatoRifiutato(stock::Documento documento, qint64 id)
{
    // Looks for pending work in the session's main transaction and throws instead of returning a
    // flag. The callers run it before they open a scope of their own, so a refusal leaves nothing
    // to undo.
    if (UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, documento, id))
        throw db::Error(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("riportare i dati dell'ordine"), documento, id));
}

QString TDataModuleBruvoElab::tabellaOrdine(const QString &tabella) const
{
    // The name ends up inside SQL text, where it cannot be a parameter, so it must look like a
    // plain identifier and exist as a table. ORDC passes without the lookup. The result is trimmed
    // and in capitals, " ordc " becoming "ORDC", which the callers rely on when they compare it to
    // tell customer orders from supplier ones.
    const QString t = tabella.trimmed().toUpper();
    if (t != QLatin1String("ORDC") && (!QRegularExpression(QStringLiteral("^[A-Z_][A-Z0-9_$]*$")).match(t).hasMatch() ||
                                      !archivio().tableExists(t)))
        throw db::Error(QStringLiteral("Tabella ordini \"%1\" non valida").arg(tabella));
    return t;
}

// Writes the configured exemption code on the order's rows inside the given transaction and does
// not commit: that is left to whoever owns the transaction.
void TDataModuleBruvoElab::codIvaEsenzione(const QString &idOrdine, db::Transaction &tr)
{
    const QString codice = ValoreTabX(QStringLiteral("CodiceIVAEsenzione"), false).trimmed();
    // This is a std::runtime_error and not a db::Error, which is why confrontaEsenzione catches
    // std::exception around the call.
    if (codice.isEmpty())
        throw std::runtime_error(
            "Codice IVA esenzione non configurato (nella pagina 1 delle inizializzazioni documenti)");
    documents::ScritturaRigheOrdine(archivio(), tr).codiceIvaEsenzione(idOrdine.trimmed().toLongLong(), codice);
}

// The form that stands alone: it opens a transaction, assigns the code and commits.
// confrontaEsenzione uses it when its caller has no write transaction to share.
void TDataModuleBruvoElab::EsDocPiuRecente_CheckCodIVA(const QString &idOrdine)
{
    // Every row of the order takes the code: a row the window has not
    // saved would be left without it.
    nonSalvatoRifiutato(stock::Documento::OrdineCliente, idOrdine.trimmed().toLongLong());
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    codIvaEsenzione(idOrdine, scope.transaction());
    scope.commit();
}

// Compares the exemption flag, protocol and protocol date of order and document. It returns true
// when they agree or the user accepts the difference, false when the user declines, and throws
// when the settings leave no choice or the VAT code cannot be assigned. Though it reads like a
// check, it may write to the order's rows.
bool TDataModuleBruvoElab::confrontaEsenzione(bool cliente, const QString &idOrdine, int fOrd, int fDoc,
                                              const QString &pOrd, const QString &pDoc, const QString &dOrd,
                                              const QString &dDoc, db::Transaction *dentro,
                                              const platform::Interlocutore &io)
{
    if (fOrd == fDoc && pOrd == pDoc && dOrd == dDoc)
        return true;
    QString lista = QStringLiteral("Differenze rilevate:");
    auto sino = [](int f) { return f == 1 ? QStringLiteral("Si") : QStringLiteral("No"); };
    if (fOrd != fDoc)
        lista += QStringLiteral("\n") + differenza(QStringLiteral("Genera note esenzione:"), sino(fOrd), sino(fDoc),
                                                   QStringLiteral("DDT"));
    if (pOrd != pDoc)
        lista += QStringLiteral("\n") + differenza(QStringLiteral("Protocollo agenzia entrate:"), pOrd, pDoc,
                                                   QStringLiteral("DDT"));
    if (dOrd != dDoc)
        lista += QStringLiteral("\n") + differenza(QStringLiteral("Data protocollo agenzia entrate:"), dOrd, dDoc,
                                                   QStringLiteral("DDT"));
    // Unless EsDocPiuRecente is 1, a difference ends the operation here, with the list of what
    // differs in the message and no question asked.
    if (ValoreTabX(QStringLiteral("EsDocPiuRecente"), false) != QLatin1String("1")) {
        throw db::Error(QStringLiteral("Impossibile procedere, i dati di esenzione del DDT corrente sono diversi rispetto a "
                                       "quelli dell'ordine da riportare. Creare un nuovo DDT!\r\n") +
                        lista);
    }
    if (!io.Chiedi(platform::Domanda{QStringLiteral("Attenzione: i dati di esenzione del DDT corrente sono diversi "
                                                    "rispetto a quelli dell'ordine da riportare.\r\n") +
                                         lista + QStringLiteral("\r\r\n") + QStringLiteral("Procedere lo stesso?"),
                                     false, true}))
        return false;
    // The note's exemption wins: the order's rows take the exemption VAT
    // code (customer orders; a supplier order's rows are left alone).
    if (cliente && fOrd != 1 && fDoc == 1) {
        // Reached only when the document has the flag at 1 and the customer order does not. With
        // the order at 1 and the document at 0 the user's consent is enough and the rows stay as
        // they are.
        try {
            // With a transaction handed in, the rows' new code is committed or undone together
            // with the caller's header. Going through the other form here would commit the rows
            // even if the header failed afterwards.
            if (dentro)
                codIvaEsenzione(idOrdine, *dentro);
            else
                EsDocPiuRecente_CheckCodIVA(idOrdine);
        } catch (const std::exception &e) {
            // A db::Error carries its text in message(); any other exception offers only the bytes
            // of what(), read here as UTF-8.
            const auto *dbe = dynamic_cast<const db::Error *>(&e);
            throw db::Error(QStringLiteral("Fallita assegnazione cod.IVA alle righe dell'ordine (opzione ") + Q +
                            QStringLiteral("Es. doc. più recente") + Q + QStringLiteral(")") + QStringLiteral("\r") +
                            (dbe ? dbe->message() : QString::fromUtf8(e.what())));
        }
    }
    return true;
}

// Compares the order with the delivery note, collects the columns to change and writes them in one
// update with one commit. A destination that differs on a note already holding goods throws, a
// declined exemption question returns false, and both leave the header as it was. On the customer
// side the agent may follow as a separate step.
bool TDataModuleBruvoElab::SettaDestinazione(const QString &idDocumento, const QString &idOrdine,
                                             const QString &tabella, bool sommaSpese,
                                             const platform::Interlocutore &io)
{
    const QString ordini = tabellaOrdine(tabella);
    // Everything on the document's side follows from this: ORDC leads to DDT, RIGHEDDT and
    // CLIENTI, and any other order table to DDTCAR, RIGHEDDTCAR and FORNITO.
    const bool cliente = ordini == QLatin1String("ORDC");
    const QString documento = cliente ? QStringLiteral("DDT") : QStringLiteral("DDTCAR");
    const QString righe = cliente ? QStringLiteral("RIGHEDDT") : QStringLiteral("RIGHEDDTCAR");
    const QString parti = cliente ? QStringLiteral("CLIENTI") : QStringLiteral("FORNITO");
    const QString colonnaParte = cliente ? QStringLiteral("CODICECLIENTE") : QStringLiteral("CODICEFORNITORE");
    const bool copiaInfo1 = cliente && ValoreTabX(QStringLiteral("Info1OrdCSuDDT"), false) == QLatin1String("1");
    const qint64 idDoc = idDocumento.trimmed().toLongLong(), idOrd = idOrdine.trimmed().toLongLong();
    nonSalvatoRifiutato(cliente ? stock::Documento::Ddt : stock::Documento::DdtCarico, idDoc);
    // The order's rows may take the exemption code: its unsaved rows too.
    nonSalvatoRifiutato(cliente ? stock::Documento::OrdineCliente : stock::Documento::OrdineFornitore, idOrd);
    // Read and written in a transaction of its own: the session's main one
    // holds the windows' pending work and is not this call's to commit.
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();

    // One list for both queries, so that order and document can be compared by the same column
    // name. A column added here must exist in the order and in the document table, on the customer
    // and on the supplier side.
    const QString comuni = QStringLiteral(
        "A.RAGSOCDEST, A.INDIRIZZODEST, A.CAPDEST, A.CITTADEST, A.PROVINCIADEST, A.NAZIONEDEST, A.NOTE, "
        "A.CODICEPAGAMENTO, A.CODICEBANCA, A.BANCA, A.CODICEBANCAABI, A.CODICESPORTELLOCAB, A.NCONTOCORRENTE, "
        "A.SPESETRASPORTO, A.SPESEIMBALLO, A.GENERARENOTEESENZIONE, A.PROTOCOLLOESAGENZIAENTRATE, "
        "A.DATAPROTESAGENZIAENTRATE, A.INFO1, ");
    // Order tables keep the party in CODICECLIENTE even when it is joined to FORNITO; only the
    // document tables change the column's name, hence colonnaParte in the next query. INFO3 is
    // asked for on the customer side alone.
    db::Query o(archivio(), &tr,
                db::Sql::Composta(QStringLiteral("SELECT ") + comuni + (cliente ? QStringLiteral("A.INFO3, ") : QString()) + campiParte(true) +
                    QStringLiteral(" FROM %1 A LEFT JOIN %2 B ON (A.CODICECLIENTE=B.CODICE) WHERE (A.ID=?)")
                        .arg(ordini, parti)));
    o.bind(0, idOrd);
    o.open();
    if (o.eof()) {
        throw db::Error(QStringLiteral("Ordine non trovato"));
    }
    // Besides the header this brings the row count, the count of rows with an article and the
    // total quantity, which decide below how freely the header may change. The outer join on LINEE
    // keeps the document even when its series is not found there.
    db::Query d(archivio(), &tr,
                db::Sql::Composta(QStringLiteral("SELECT ") + comuni + (cliente ? QStringLiteral("A.INFO3, ") : QString()) +
                    QStringLiteral("A.LINEA, C.DISABILITARIPNOTEDAORDADDT, ") + campiParte(true) +
                    QStringLiteral(", (SELECT COUNT(*) FROM %1 WHERE CODICEDOCUMENTO=A.ID) AS TOTRIGHE, "
                                   "(SELECT COUNT(*) FROM %1 WHERE CODICEDOCUMENTO=A.ID AND CODICEARTICOLO IS NOT NULL) "
                                   "AS TOTRIGHEART, (SELECT SUM(QUANTITAINCIFRE) FROM %1 WHERE CODICEDOCUMENTO=A.ID) "
                                   "AS TOTRIGHEQTA FROM %2 A LEFT JOIN %3 B ON (A.%4=B.CODICE) "
                                   "LEFT JOIN LINEE C ON A.LINEA=C.NOME WHERE (A.ID=?)")
                        .arg(righe, documento, parti, colonnaParte)));
    d.bind(0, idDoc);
    d.open();
    if (d.eof()) {
        throw db::Error(QStringLiteral("DDT non trovato"));
    }
    const Destinazione destOrd = destinazione(o), destDoc = destinazione(d);
    // Capitals come first so that the marker is removed however it was typed. The order's note
    // therefore reaches the document in capitals.
    QString notaOrd = testo(o, "NOTE").toUpper();
    notaOrd.remove(QStringLiteral("<PLANNER>"));
    const qint64 totRighe = d.asInt(QStringLiteral("TOTRIGHE")), totArt = d.asInt(QStringLiteral("TOTRIGHEART"));
    // A note counts as without goods when it has no rows, or a single row with no article. One row
    // with an article, or two rows of pure description, already count as goods.
    const bool senzaMerce = totRighe == 0 || (totRighe == 1 && totArt == 0);

    // Destination.
    const bool scriviDest = !(destOrd == destDoc);
    // Once goods are on the note its destination is settled, and another one would redirect them
    // too. Without goods a difference is no obstacle: the order's destination is written further
    // down.
    if (scriviDest && !senzaMerce) {
        const char *etichette[6] = {"Ragione sociale:", "Indirizzo:", "Cap:", "Città:", "Provincia:", "Nazione:"};
        QStringList voci;
        for (int i = 0; i < 6; ++i)
            if (destOrd.v[i] != destDoc.v[i])
                voci << differenza(QString::fromUtf8(etichette[i]), destOrd.v[i], destDoc.v[i], QStringLiteral("DDT"));
        throw db::Error(QStringLiteral("Impossibile procedere, i dati di destinazione del DDT corrente sono diversi "
                                       "rispetto a quelli dell'ordine da riportare. Creare un nuovo DDT!\r\n") +
                        QStringLiteral("Differenze rilevate:\n") + voci.join(QStringLiteral("\r\r")));
    }

    // A refusal or a failure below leaves everything to the scope, which
    // undoes the call's writes when it ends (after the reads are closed).
    // Exemption (the order's rows may take the exemption VAT code, with the header below).
    if (!confrontaEsenzione(cliente, idOrdine, int(o.asInt(QStringLiteral("GENERARENOTEESENZIONE"))),
                            int(d.asInt(QStringLiteral("GENERARENOTEESENZIONE"))),
                            testo(o, "PROTOCOLLOESAGENZIAENTRATE"), testo(d, "PROTOCOLLOESAGENZIAENTRATE"),
                            testo(o, "DATAPROTESAGENZIAENTRATE"), testo(d, "DATAPROTESAGENZIAENTRATE"), &tr, io)) {
        return false;
    }

    // Payment and bank.
    const char *banca[6] = {"CODICEPAGAMENTO", "CODICEBANCA", "BANCA", "CODICEBANCAABI", "CODICESPORTELLOCAB",
                            "NCONTOCORRENTE"};
    // A difference in payment or bank only warns, and only where both sides are filled, because
    // the document's value then stays. Without goods the order's values replace the document's
    // below, so there is nothing to warn about.
    if (!senzaMerce) {
        const char *etichette[6] = {"Pagamento:", "Cod. Banca:", "Banca:", "ABI:", "CAB:", "Conto corrente:"};
        QStringList voci;
        for (int i = 0; i < 6; ++i) {
            const QString a = testo(o, banca[i]), b = testo(d, banca[i]);
            if (!a.isEmpty() && !b.isEmpty() && a != b)
                voci << differenza(QString::fromLatin1(etichette[i]), a, b, QStringLiteral("DDT"));
        }
        if (!voci.isEmpty())
            io.Avvisa(QStringLiteral("Attenzione: sono state rilevate delle differenze tra i dati dell'ordine ed i dati "
                                     "del DDT.\r\n") +
                      voci.join(QStringLiteral("\r\r")));
    }

    // Both amounts are meaningful only when scriviSpese is true.
    Importo trasporto, imballo;
    const bool scriviSpese = spese(sommaSpese, spesa(o, "SPESETRASPORTO"), spesa(o, "SPESEIMBALLO"),
                                   spesa(d, "SPESETRASPORTO"), spesa(d, "SPESEIMBALLO"), trasporto, imballo, io);

    // Two parallel lists, the value at one position belonging to the column at the same position.
    // imposta adds to both at once; adding to one alone would shift every later value to the wrong
    // column.
    QStringList set;
    QVariantList valori;
    auto imposta = [&](const QString &colonna, const QVariant &v) {
        set << colonna;
        valori << v;
    };
    if (scriviDest) {
        const char *colonne[6] = {"RAGSOCDEST", "INDIRIZZODEST", "CAPDEST", "CITTADEST", "PROVINCIADEST", "NAZIONEDEST"};
        // All six are written together, and an empty order value becomes null, so no part of the
        // old destination is left mixed with the new one.
        for (int i = 0; i < 6; ++i)
            imposta(QLatin1String(colonne[i]), destOrd.v[i].isEmpty() ? QVariant() : QVariant(accento(destOrd.v[i])));
    }
    // An empty order value never clears the document's. A filled one goes in where the document
    // has none, or in any case when there are no goods: with payment 30 on the order and 60 on the
    // document, a note with goods keeps 60 and one without takes 30. The first two columns are
    // codes and are copied unaltered.
    for (int i = 0; i < 6; ++i) {
        const QString a = testo(o, banca[i]);
        if (!a.isEmpty() && (testo(d, banca[i]).isEmpty() || senzaMerce))
            imposta(QLatin1String(banca[i]), i < 2 ? a : accento(a));
    }
    if (scriviSpese) {
        imposta(QStringLiteral("SPESETRASPORTO"), QVariant::fromValue(trasporto));
        imposta(QStringLiteral("SPESEIMBALLO"), QVariant::fromValue(imballo));
    }
    // The order's note goes after the document's own, separated by a carriage return, so notes of
    // several orders add up. A series with DISABILITARIPNOTEDAORDADDT at 1 keeps them out.
    if (!notaOrd.isEmpty() && testo(d, "DISABILITARIPNOTEDAORDADDT") != QLatin1String("1")) {
        const QString notaDoc = testo(d, "NOTE");
        imposta(QStringLiteral("NOTE"), accento(notaDoc.isEmpty() ? notaOrd : notaDoc + QStringLiteral("\r") + notaOrd));
    }
    // A filled INFO1 is replaced only while the rows' total quantity rounds to zero, as 0.4 does;
    // with a real quantity on the note the present text stays.
    if (copiaInfo1 && !testo(o, "INFO1").isEmpty() &&
        (testo(d, "INFO1").isEmpty() || d.asImporto(QStringLiteral("TOTRIGHEQTA")).rounded(0).isZero()))
        imposta(QStringLiteral("INFO1"), o.value(QStringLiteral("INFO1")));
    // cliente has to be tested first: the supplier queries do not select INFO3, and the next tests
    // would ask for a column that is not there.
    if (cliente && !testo(o, "INFO3").isEmpty() && testo(d, "INFO3").isEmpty())
        imposta(QStringLiteral("INFO3"), accento(testo(o, "INFO3")));
    // The last values needed from the two rows are in the lists by now, so both reads are closed
    // before the write.
    o.close();
    d.close();
    stock::ScritturaDocumenti testata(archivio(), tr);
    try {
        // The lists may be empty, yet the commit still matters: the exemption code that
        // confrontaEsenzione may have put on the order's rows waits in this same transaction.
        testata.CopiaDaOrdine(cliente ? stock::Documento::Ddt : stock::Documento::DdtCarico, idDoc, set, valori);
        scope.commit();
    } catch (const db::Error &e) {
        // The statement goes to the file with its values in the order of the columns and the
        // document's id last, so that the failure can be reproduced by hand.
        QStringList v;
        for (const QVariant &x : valori)
            v << x.toString();
        v << QString::number(idDoc);
        salva(QStringLiteral("erroreinternosql.txt"),
              testata.ultimoTesto() + QStringLiteral("\n-- ") + v.join(QStringLiteral(", ")) + "\n");
        throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno SQL\r"), e));
    }
    // This has to come after the commit, because SettaAgeDdtDaOrdC updates the same header from
    // its own no-wait transaction and would collide with this one. It also means that a failure
    // there leaves the header already copied.
    if (cliente && ValoreTabX(QStringLiteral("AgganciaAgeOrdRiversamentoDDT"), false) == QLatin1String("1"))
        return SettaAgeDdtDaOrdC(idOrdine, idDocumento, io);
    return true;
}

// The invoice's counterpart of SettaDestinazione, limited to expenses and exemption data. The tipo
// "FT" means a sales invoice against ORDC; any other value is taken as the name of the order table
// for a purchase invoice, and checked as such.
bool TDataModuleBruvoElab::SettaDestinazioneFT(const QString &idFattura, const QString &idOrdine,
                                               const QString &tipo, bool sommaSpese,
                                               const platform::Interlocutore &io)
{
    const bool vendita = tipo == QLatin1String("FT");
    const QString fattura = vendita ? QStringLiteral("FATTURE") : QStringLiteral("FATTURECAR");
    const QString ordini = vendita ? QStringLiteral("ORDC") : tabellaOrdine(tipo);
    nonSalvatoRifiutato(stock::FatturaDi(stock::LatoDi(!vendita)), idFattura.trimmed().toLongLong());
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    // The exemption columns are selected for sales only, which is why the comparison below stays
    // inside the vendita branch.
    const QString campi = QStringLiteral("SPESETRASPORTO, SPESEIMBALLO") +
                          (vendita ? QStringLiteral(", PROTOCOLLOESAGENZIAENTRATE, DATAPROTESAGENZIAENTRATE") : QString());
    db::Query o(archivio(), &tr, db::Sql::Composta(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(campi, ordini)));
    o.bind(0, idOrdine.trimmed().toLongLong());
    o.open();
    db::Query f(archivio(), &tr, db::Sql::Composta(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(campi, fattura)));
    f.bind(0, idFattura.trimmed().toLongLong());
    f.open();
    // When both rows are missing the message names the order.
    if (o.eof() || f.eof()) {
        throw db::Error(o.eof() ? QStringLiteral("Ordine non trovato") : QStringLiteral("Fattura non trovata"));
    }
    Importo trasporto, imballo;
    const bool scrivi = spese(sommaSpese, spesa(o, "SPESETRASPORTO"), spesa(o, "SPESEIMBALLO"), spesa(f, "SPESETRASPORTO"),
                              spesa(f, "SPESEIMBALLO"), trasporto, imballo, io);
    if (vendita) {
        QString lista = QStringLiteral("Differenze rilevate:");
        bool diverse = false;
        const std::pair<const char *, const char *> voci[] = {
            {"PROTOCOLLOESAGENZIAENTRATE", "Protocollo agenzia entrate:"},
            {"DATAPROTESAGENZIAENTRATE", "Data protocollo agenzia entrate:"}};
        // Unlike on a delivery note, a difference here is not put to the user: whatever the
        // settings, it refuses the order.
        for (const auto &[c, etichetta] : voci)
            if (testo(o, c) != testo(f, c)) {
                diverse = true;
                lista += QStringLiteral("\n") + differenza(QLatin1String(etichetta), testo(o, c), testo(f, c), "FT");
            }
        if (diverse) {
            throw db::Error(QStringLiteral("Impossibile procedere, i dati di esenzione della Fattura corrente sono diversi "
                                           "rispetto a quelli dell'ordine da riportare. Creare una nuova Fattura!\r\n") +
                            lista);
        }
    }
    o.close();
    f.close();
    stock::ScritturaDocumenti testata(archivio(), tr);
    try {
        // The writer is called in both cases; when the expenses are unwanted, absent from the
        // order or declined, it gets empty lists.
        if (scrivi)
            testata.CopiaDaOrdine(stock::FatturaDi(stock::LatoDi(!vendita)), idFattura.trimmed().toLongLong(),
                                  {QStringLiteral("SPESETRASPORTO"), QStringLiteral("SPESEIMBALLO")},
                                  {QVariant::fromValue(trasporto), QVariant::fromValue(imballo)});
        else
            testata.CopiaDaOrdine(stock::FatturaDi(stock::LatoDi(!vendita)), idFattura.trimmed().toLongLong(), {}, {});
        scope.commit();
        return true;
    } catch (const db::Error &e) {
        salva(QStringLiteral("erroreinternosql.txt"), testata.ultimoTesto() + "\n");
        throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno SQL\r"), e));
    }
}

// Tells beforehand whether the order may go into the delivery note, without touching the note.
// Acceptance of an exemption difference can still change and commit the VAT code on the order's
// rows, so a true result may have had an effect.
bool TDataModuleBruvoElab::VerificaDestinazione(const QString &idDocumento, const QString &idOrdine,
                                                const QString &tabella, const platform::Interlocutore &io)
{
    const QString ordini = tabellaOrdine(tabella);
    const bool cliente = ordini == QLatin1String("ORDC");
    const QString documento = cliente ? QStringLiteral("DDT") : QStringLiteral("DDTCAR");
    const QString parti = cliente ? QStringLiteral("CLIENTI") : QStringLiteral("FORNITO");
    nonSalvatoRifiutato(cliente ? stock::Documento::Ddt : stock::Documento::DdtCarico, idDocumento.trimmed().toLongLong());
    // The checks read what is committed when asked, never the session's
    // snapshot: a header made in a transaction of its own, or rows another
    // user carried into the note, since that snapshot began count.
    db::ReadScope lettura(archivio());
    db::Transaction &tr = lettura.transaction();
    // campiParte(false) leaves the house number out of a party's address on both sides alike.
    const QString dest = QStringLiteral("A.RAGSOCDEST, A.INDIRIZZODEST, A.CAPDEST, A.CITTADEST, A.PROVINCIADEST, "
                                        "A.NAZIONEDEST, A.GENERARENOTEESENZIONE, A.PROTOCOLLOESAGENZIAENTRATE, "
                                        "A.DATAPROTESAGENZIAENTRATE, ") +
                         campiParte(false);
    db::Query d(archivio(), &tr,
                db::Sql::Composta(QStringLiteral("SELECT ") + dest +
                    QStringLiteral(" FROM %1 A LEFT JOIN %2 B ON A.%3=B.CODICE WHERE A.ID=?")
                        .arg(documento, parti, cliente ? "CODICECLIENTE" : "CODICEFORNITORE")));
    d.bind(0, idDocumento.trimmed().toLongLong());
    d.open();
    if (d.eof()) {
        throw db::Error(QStringLiteral("DDT non trovato"));
    }
    db::Query o(archivio(), &tr,
                db::Sql::Composta(QStringLiteral("SELECT ") + dest +
                    QStringLiteral(" FROM %1 A LEFT JOIN %2 B ON A.CODICECLIENTE=B.CODICE WHERE A.ID=?").arg(ordini, parti)));
    o.bind(0, idOrdine.trimmed().toLongLong());
    o.open();
    if (o.eof()) {
        throw db::Error(QStringLiteral("Ordine non trovato"));
    }
    const Destinazione dd = destinazione(d), od = destinazione(o);
    // The numbers are positions in Destinazione::v. Position 4, the province, takes no part in
    // this comparison.
    const std::pair<int, const char *> confronti[] = {
        {0, "Ragione sociale: ord= "}, {1, "Indirizzo: ord= "}, {2, "Cap: ord= "}, {3, "Citta: ord= "}, {5, "Nazione: ord= "}};
    QString lista = QStringLiteral("Differenze rilevate:\n");
    bool diverse = false;
    for (const auto &[i, etichetta] : confronti)
        if (od.v[i] != dd.v[i]) {
            diverse = true;
            lista += QLatin1String(etichetta) + od.v[i] + QStringLiteral(" ddt= ") + dd.v[i] + QStringLiteral("\n");
        }
    // A different destination matters only if the note already has goods, so the rows are counted
    // just in that case.
    if (diverse) {
        const QString righe = cliente ? QStringLiteral("RIGHEDDT") : QStringLiteral("RIGHEDDTCAR");
        db::Query c(archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT COUNT(NRIGA), MAX(CODICEARTICOLO) FROM %1 WHERE CODICEDOCUMENTO=?").arg(righe)));
        c.bind(0, idDocumento.trimmed().toLongLong());
        c.open();
        const qint64 n = c.value(0).toLongLong();
        // With a single row, MAX gives that row's article, or null when it is descriptive. So one
        // descriptive row lets the order through, while one row with an article or any two rows
        // refuse it.
        if (n > 1 || (n == 1 && !c.value(1).toString().isEmpty())) {
            // The refusal and then its differences, as two messages.
            io.Errore(QStringLiteral("Impossibile procedere, i dati di destinazione del DDT corrente sono diversi rispetto "
                                     "a quelli del Ordine da riportare. Creare un nuovo DDT!"));
            io.Avvisa(lista);
            return false;
        }
    }
    // The supplier side ends with the destination; its exemption data were read but are not
    // compared.
    if (!cliente)
        return true;
    // No transaction is passed, since this one serves only for reading: if the rows need the
    // exemption code, EsDocPiuRecente_CheckCodIVA opens and commits its own.
    return confrontaEsenzione(true, idOrdine, int(o.asInt(QStringLiteral("GENERARENOTEESENZIONE"))),
                              int(d.asInt(QStringLiteral("GENERARENOTEESENZIONE"))), testo(o, "PROTOCOLLOESAGENZIAENTRATE"),
                              testo(d, "PROTOCOLLOESAGENZIAENTRATE"), testo(o, "DATAPROTESAGENZIAENTRATE"),
                              testo(d, "DATAPROTESAGENZIAENTRATE"), nullptr, io);
}

// Compares protocol and date of a sales invoice with those of a customer order. It returns true or
// throws, so a caller gets the refusal as an exception and not as false.
bool TDataModuleBruvoElab::VerificaDestinazioneFt(const QString &idFattura, const QString &idOrdine)
{
    nonSalvatoRifiutato(stock::Documento::Fattura, idFattura.trimmed().toLongLong());
    db::ReadScope lettura(archivio());
    db::Transaction &tr = lettura.transaction();
    // Fills the two strings from one header. A row that is not found leaves them empty, which
    // compares like a header without exemption data.
    auto leggi = [&](const QString &tabella, const QString &id, QString &prot, QString &data) {
        db::Query q(archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT PROTOCOLLOESAGENZIAENTRATE, DATAPROTESAGENZIAENTRATE FROM %1 WHERE ID=?")
                        .arg(tabella)));
        q.bind(0, id.trimmed().toLongLong());
        q.open();
        if (!q.eof()) {
            prot = testo(q, "PROTOCOLLOESAGENZIAENTRATE");
            data = testo(q, "DATAPROTESAGENZIAENTRATE");
        }
    };
    QString pf, df, po, dor;
    leggi(QStringLiteral("FATTURE"), idFattura, pf, df);
    leggi(QStringLiteral("ORDC"), idOrdine, po, dor);
    if (pf == po && df == dor)
        return true;
    QString lista = QStringLiteral("Differenze rilevate:");
    if (po != pf)
        lista += QStringLiteral("\n") + differenza(QStringLiteral("Protocollo agenzia entrate:"), po, pf, "FT");
    if (dor != df)
        lista += QStringLiteral("\n") + differenza(QStringLiteral("Data protocollo agenzia entrate:"), dor, df, "FT");
    throw db::Error(QStringLiteral("Impossibile procedere, i dati di esenzione della fattura corrente sono diversi "
                                   "rispetto a quelli dell'ordine da riportare. Creare una nuova Fattura!\r\n") +
                    lista);
}

// Copies the order's transport data into a document that has none yet. It returns true also when
// there was nothing to do, so true does not mean that something was written; a failed write
// throws.
bool TDataModuleBruvoElab::popolaTrasporto(stock::Documento documento, const QString &idDocumento,
                                           const QString &ordini, const QString &idOrdine)
{
    nonSalvatoRifiutato(documento, idDocumento.trimmed().toLongLong());
    // A transaction of its own: the session's main one holds the windows'
    // pending work and is not this call's to commit.
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    // The array drives the loops and the text below it feeds the queries. Values are fetched by
    // name, so a column added to one must be added to the other.
    const char *campi[10] = {"DATAINIZIOTRASP", "ORAINIZIOTRASP", "TRASPORTOACURA", "VETTORE",        "PORTO",
                             "PESO",            "COLLI",          "ASPETTOBENI",    "SPESETRASPORTO", "SPESEIMBALLO"};
    const QString elenco = QStringLiteral("DATAINIZIOTRASP, ORAINIZIOTRASP, TRASPORTOACURA, VETTORE, PORTO, PESO, COLLI, "
                                          "ASPETTOBENI, SPESETRASPORTO, SPESEIMBALLO");
    db::Query d(archivio(), &tr, db::Sql::Composta(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(elenco, stock::TabellaTestate(documento))));
    d.bind(0, idDocumento.trimmed().toLongLong());
    d.open();
    if (d.eof())
        return true;
    // One filled field is enough to leave the document alone: a note with only the carrier set
    // receives neither weight nor packages, and so never mixes two sources.
    for (const char *c : campi)
        if (!d.value(QLatin1String(c)).isNull() && !d.value(QLatin1String(c)).toString().isEmpty())
            return true;
    d.close();
    db::Query o(archivio(), &tr, db::Sql::Composta(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(elenco, ordini)));
    o.bind(0, idOrdine.trimmed().toLongLong());
    o.open();
    if (o.eof())
        return true;
    QStringList set;
    QVariantList valori;
    // Only the order's filled columns join the update, in their original type and without the
    // accent replacement used for the destination.
    for (const char *c : campi) {
        const QVariant v = o.value(QLatin1String(c));
        if (v.isNull() || v.toString().isEmpty())
            continue;
        set << QLatin1String(c);
        valori << v;
    }
    o.close();
    stock::ScritturaDocumenti testata(archivio(), tr);
    try {
        testata.CopiaDaOrdine(documento, idDocumento.trimmed().toLongLong(), set, valori);
        scope.commit();
        return true;
    } catch (const db::Error &e) {
        // The file keeps the statement and the database's message, because the general error
        // thrown below tells the user neither.
        salva(QStringLiteral("erroreinternosql.txt"), testata.ultimoTesto() + QStringLiteral("\n-- ") + e.message() + "\n");
        // A refusal of the archive (one of its exceptions) is its sentence.
        if (db::perUtente(e))
            throw;
        throw db::Error(QStringLiteral("Errore interno SQL"));
    }
}

bool TDataModuleBruvoElab::PopolaTraspDDT(const QString &idDocumento, const QString &idOrdine, const QString &tabella)
{
    // The name is checked before it reaches the SQL of popolaTrasporto, and it also picks the
    // document: ORDC means a DDT, any other order table a DDTCAR.
    const QString ordini = tabellaOrdine(tabella);
    return popolaTrasporto(ordini == QLatin1String("ORDC") ? stock::Documento::Ddt : stock::Documento::DdtCarico,
                           idDocumento, ordini, idOrdine);
}

bool TDataModuleBruvoElab::PopolaTraspFT(const QString &idFattura, const QString &idOrdine, const QString &tabella)
{
    // Same choice as for delivery notes, with FATTURE for ORDC and FATTURECAR for the rest.
    const QString ordini = tabellaOrdine(tabella);
    return popolaTrasporto(ordini == QLatin1String("ORDC") ? stock::Documento::Fattura : stock::Documento::FatturaCarico,
                           idFattura, ordini, idOrdine);
}

// Gives the delivery note the order's agent or, failing that, the customer's. An agent counts only
// if AGENTI lists its code. The user is told what is being assigned but not asked, and a valid
// agent already on the note is replaced.
bool TDataModuleBruvoElab::SettaAgeDdtDaOrdC(const QString &idOrdine, const QString &idDdt,
                                             const platform::Interlocutore &io)
{
    struct Agente {
        QString codice, nome;
        // 0 means no agent, 1 a code that AGENTI does not have, 2 a code found there. Only 2 makes
        // an agent usable, and only then is the name filled.
        int stato = 0;
    };
    auto agente = [](const db::Query &q, const char *codice, const char *codificato, const char *nome) {
        Agente a;
        const QString c = testo(q, codice).trimmed();
        // A code of "0" is treated like an empty one.
        if (!c.isEmpty() && c != QLatin1String("0")) {
            a.codice = c;
            a.stato = q.asInt(QLatin1String(codificato)) == 1 ? 2 : 1;
            if (a.stato == 2)
                a.nome = testo(q, nome);
        }
        return a;
    };
    nonSalvatoRifiutato(stock::Documento::Ddt, idDdt.trimmed().toLongLong());
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    // The outer join returns the note even if its agent is unknown, and CODIFICATO tells the two
    // cases apart. A missing note ends up as state 0, like one without an agent.
    db::Query d(archivio(), &tr,
                u"SELECT A.AGENTE, IIF(B.CODICE IS NULL, 0, 1) AS CODIFICATO, B.DESCRIZIONE AS NOME "
                 "FROM DDT A LEFT JOIN AGENTI B ON B.CODICE=A.AGENTE WHERE A.ID=?");
    d.bind(0, idDdt.trimmed().toLongLong());
    d.open();
    const Agente ddt = d.eof() ? Agente() : agente(d, "AGENTE", "CODIFICATO", "NOME");
    d.close();
    // A single row brings both candidates: B is the agent on the order's header, D the one of the
    // order's customer.
    db::Query o(archivio(), &tr,
                u"SELECT A.AGENTE AS ORDINE_AGENTE, IIF(B.CODICE IS NULL, 0, 1) AS ORDINE_CODIFICATO, "
                 "B.DESCRIZIONE AS ORDINE_NOME, C.AGENTE AS CLIENTE_AGENTE, "
                 "IIF(D.CODICE IS NULL, 0, 1) AS CLIENTE_CODIFICATO, D.DESCRIZIONE AS CLIENTE_NOME "
                 "FROM ORDC A LEFT JOIN AGENTI B ON B.CODICE=A.AGENTE "
                 "LEFT JOIN CLIENTI C ON C.CODICE=A.CODICECLIENTE LEFT JOIN AGENTI D ON D.CODICE=C.AGENTE "
                 "WHERE A.ID=?");
    o.bind(0, idOrdine.trimmed().toLongLong());
    o.open();
    Agente ordine, cliente;
    if (!o.eof()) {
        ordine = agente(o, "ORDINE_AGENTE", "ORDINE_CODIFICATO", "ORDINE_NOME");
        cliente = agente(o, "CLIENTE_AGENTE", "CLIENTE_CODIFICATO", "CLIENTE_NOME");
    }
    o.close();
    Agente scelto;
    bool dalCliente = false;
    // The order has precedence over the customer. With an unlisted agent 12 on the order and a
    // listed 7 on the customer, 7 is chosen and dalCliente records where it came from, for the
    // messages below.
    if (ordine.stato == 2)
        scelto = ordine;
    else if (cliente.stato == 2) {
        scelto = cliente;
        dalCliente = true;
    } else {
        // With no usable candidate the note keeps what it has, and the result is still true: a
        // missing agent must not stop the order from being carried over.
        io.Avvisa(QStringLiteral("Attenzione: In base alle impostazioni avrei dovuto assegnare al DDT l'agente impostato "
                                 "su testata ordine o sul cliente collegato. In entrambe i casi ho trovato un valore "
                                 "nullo o non valido. Non verrà pertanto effettuata nessuna valorizzazione integrativa"));
        return true;
    }
    // From here on scelto is a listed agent, and the branches choose the message. Only an equal
    // code leaves without writing; the other three go on to the update.
    if (ddt.stato < 2) {
        io.Avvisa(QStringLiteral("Sto assegnando al DDT l'agente ") + Q + scelto.nome + Q +
                  (dalCliente ? QStringLiteral(" preso dall'anagrafica cliente (agente testata ordine con valore nullo o "
                                               "non valido).")
                              : QStringLiteral(" preso dalla testata ordine.")) +
                  QStringLiteral(" Sul DDT ho trovato un agente con valore nullo o non valido"));
    } else if (ddt.codice == scelto.codice) {
        return true;
    } else if (!dalCliente) {
        io.Avvisa(QStringLiteral("Sto assegnando al DDT l'agente ") + Q + scelto.nome + Q +
                  QStringLiteral(" preso dalla testata ordine diverso dall'agente ") + Q + ddt.nome + Q +
                  QStringLiteral(" precedentemente assegnato"));
    } else {
        io.Avvisa(QStringLiteral("In base alle impostazioni avrei dovuto assegnare al DDT l'agente impostato su testata "
                                 "ordine. Ho trovato un valore nullo o non valido. Quindi assegno agente ") +
                  Q + scelto.nome + Q + QStringLiteral(" preso dall'anagrafica cliente"));
    }
    try {
        // Only the code is stored, since the name served for the messages alone.
        stock::ScritturaDocumenti(archivio(), tr)
            .CopiaDaOrdine(stock::Documento::Ddt, idDdt.trimmed().toLongLong(), {QStringLiteral("AGENTE")},
                           {scelto.codice});
        scope.commit();
        return true;
    } catch (const db::Error &e) {
        // The scope ends without its commit, so the note keeps its previous agent. When
        // SettaDestinazione made the call, the header it copied before is already committed and
        // stays.
        throw db::Error(QStringLiteral("Assegnazione agente fallita:\r") + e.message());
    }
}

} // namespace documents
