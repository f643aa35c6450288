// The document-processing data module's transfers of orders into documents:
// single order rows, whole orders with their reference and article-note
// rows, the party of a header, the fulfilment marks and the text helpers.

#include "documents/GeneriScarico.h"
#include "documents/RiportoRighe.h"
#include "stock/ScritturaDocumenti.h"
#include "documents/ScritturaMovimenti.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/UnitaFinestra.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "platform/db/ReadScope.h"
#include "stock/TDataModuleMagF.h"

#include <QFile>

using documents::RigaDati;
using documents::RiportoDocumento;
using documents::TipoRiporto;
using platform::Importo;

namespace documents {

namespace {
void salva(const QString &file, const QString &testo)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(testo.toUtf8());
}

} // namespace

// The document a carry writes into, said when it does not exist (neither
// in the window's unit nor committed).
bool TDataModuleBruvoElab::documentoDelRiporto(RiportoDocumento &rd, const QString &idDocumento)
{
    if (!rd.documentoEsiste()) {
        Interlocutore().Errore(QStringLiteral("Impossibile riportare nel documento ID %1: il documento non esiste.")
                                   .arg(idDocumento.trimmed()));
        return false;
    }
    // Goods in an invoice that waits for its number would leave it where
    // no road numbers it any more (the note's transfer refused for its
    // date, the header kept for its rows), or numbered out of its date's
    // order. Its number comes first, with the note it was made from.
    if (rd.numeroInAttesa()) {
        Interlocutore().Errore(QStringLiteral("Impossibile riportare nella fattura ID %1: la fattura non ha ancora un "
                                              "numero, che riceve con il riporto del DDT da cui è stata creata. "
                                              "Riportare prima il DDT nella fattura, poi l'ordine.")
                                   .arg(idDocumento.trimmed()));
        return false;
    }
    return true;
}

bool TDataModuleBruvoElab::riportaRiga(TipoRiporto tipo, const QString &idDocumento, const RigaDati &riga,
                                       const QString &modo)
{
    // In the window's unit: the row joins the window's unsaved header and
    // rows, and is saved or dropped with them.
    UnitaFinestra unita(archivio(), m_session->IBTransaction1, "RIPORTORIGA");
    RiportoDocumento rd(*this, tipo, idDocumento, &unita.transazione());
    if (!documentoDelRiporto(rd, idDocumento) || !rd.riporta(riga, modo) || !rd.ricalcola())
        return false;
    unita.mantieni();
    return true;
}

bool TDataModuleBruvoElab::RiportaRigaDDTC(const QString &id, const RigaDati &r, const QString &m)
{
    return riportaRiga(TipoRiporto::DDTC, id, r, m);
}
bool TDataModuleBruvoElab::RiportaRigaFTC(const QString &id, const RigaDati &r, const QString &m)
{
    return riportaRiga(TipoRiporto::FTC, id, r, m);
}
bool TDataModuleBruvoElab::RiportaRigaDDTF(const QString &id, const RigaDati &r, const QString &m)
{
    return riportaRiga(TipoRiporto::DDTF, id, r, m);
}
bool TDataModuleBruvoElab::RiportaRigaFTF(const QString &id, const RigaDati &r, const QString &m)
{
    return riportaRiga(TipoRiporto::FTF, id, r, m);
}

bool TDataModuleBruvoElab::riportaTutto(TipoRiporto tipo, const QString &idDocumento, const QString &idOrdine,
                                        bool tutte, bool noteArticoli)
{
    const bool cliente = tipo == TipoRiporto::DDTC || tipo == TipoRiporto::FTC;
    const QString ordini = cliente ? QStringLiteral("ORDC") : QStringLiteral("ORDF");
    const QString righeOrdine = cliente ? QStringLiteral("RIGHEORDC") : QStringLiteral("RIGHEORDF");
    const qint64 ordine = idOrdine.trimmed().toLongLong();
    // The carry runs in the window's unit, under a savepoint: it sees the
    // header and rows the window has not saved yet, numbers its rows after
    // them, and commits nothing; a refusal undoes only what it wrote.
    UnitaFinestra unita(archivio(), m_session->IBTransaction1, "RIPORTOORDINE");
    db::Transaction &tr = unita.transazione();
    auto fine = [&](bool ok) {
        if (ok)
            unita.mantieni();
        else
            unita.annulla();
        return ok;
    };
    {
        // The order, its rows and its movements are read as committed now,
        // not through the session's snapshot: the commitment that wrote the
        // movements committed in a transaction of its own (this user's or
        // another's), which a snapshot begun before it does not see, and
        // the rows would be carried without their movements, the order left
        // open to be delivered again. A movement the session's transaction
        // cannot fulfil stops the whole carry.
        db::ReadScope lettura(archivio());
        db::Transaction &letta = lettura.transaction();
        // Guard: no movement of the order fulfilled or cancelled yet, as
        // committed now (another user's carry) nor in the window's unit (a
        // carry of this window not saved yet). Through the unit only what
        // it wrote: the rest it sees as its snapshot began, which may be
        // older than another user's giving a delivery back, or this
        // window's own linked-row delete, and would refuse a free order.
        const QString movimentiOrdine =
            QStringLiteral("FROM MOVORD M JOIN %1 O ON O.ID=M.RIFIDDOC AND O.LINEA=M.RIFLINEADOC "
                           "JOIN TIPIDOC T ON T.LINEA=O.LINEA AND T.TIPODOCUMENTO=O.TIPODOCUMENTO AND M.CAUSALE=T.CAUMAG ")
                .arg(ordini);
        for (db::Transaction *t : {&letta, &tr}) {
            db::Query g(archivio(), t,
                        db::Sql::Composta(QStringLiteral("SELECT FIRST 1 1 ") + movimentiOrdine +
                            QStringLiteral("WHERE M.RIFIDDOC=? AND (COALESCE(M.QUANTITAEVASA,0)<>0 OR "
                                           "COALESCE(M.QUANTITAANNULLATA,0)<>0)") +
                            (t == &tr ? QStringLiteral(" AND M.RDB$RECORD_VERSION=CURRENT_TRANSACTION") : QString())));
            g.bind(0, ordine);
            if (!g.scalar().isNull()) {
                Interlocutore().Errore((cliente ? QStringLiteral("Impossibile riportare i prodotti dell'ordine ")
                                   : QStringLiteral("Impossibile riportare i prodotti dell'ordine fornitori ")) +
                          idOrdine + QStringLiteral(", alcuni sono già stati evasi o annullati"));
                return fine(false);
            }
        }
        // The source rows, in the order's row order. A movement is the
        // order's by its id and its series: the other kind of order is
        // numbered apart and may hold the same id, in the same series too,
        // so the movements its commitment wrote are left out.
        const QStringList altrui = operazioniAltroOrdine(cliente);
        const QString campiRiga = QStringLiteral(
            "R.CODICEARTICOLO, R.DESCRIZIONE, R.NUMERATA, R.UDM, R.QUANTITAINCIFRE, R.PREZZOUNITARIO, R.SCONTO, "
            "R.SCONTO2, R.SCONTO3, R.IMPORTO, R.PERCPROVVIGIONE, R.AGENTE, R.CODIVA, R.NOTE, R.CODICECARTONE, "
            "R.SERIALECARTONE, R.SERIALECARTONEASSEGNATO, M.ID, M.NUMEROSERIALE, M.UBICAZIONEMERCE, M.DATASCADENZAMERCE, ");
        const QString sql =
            tutte ? QStringLiteral("SELECT ") + campiRiga +
                        QStringLiteral("R.ESTENSIONECODICE AS ESTENSIONECODICEART, O.DATADOCUMENTO "
                                       "FROM %1 O JOIN %2 R ON (O.ID=R.CODICEDOCUMENTO) "
                                       "LEFT JOIN MOVORD M ON (M.RIFIDDOC=O.ID AND M.RIFLINEADOC=O.LINEA AND M.RIFNRIGADOC=R.NRIGA"
                                       "%3) WHERE O.ID=? ORDER BY R.NRIGA, M.ID")
                            .arg(ordini, righeOrdine, SenzaOperazioniAltrui(altrui, QStringLiteral("M.NOMEOPERAZIONE")))
                  : QStringLiteral("SELECT ") + campiRiga + QStringLiteral("M.ESTENSIONECODICEART, M.RIFDATADOC ") +
                        movimentiOrdine +
                        QStringLiteral("JOIN %1 R ON (M.RIFIDDOC=R.CODICEDOCUMENTO AND M.RIFNRIGADOC=R.NRIGA) "
                                       "WHERE M.RIFIDDOC=? ORDER BY R.NRIGA, M.ID")
                            .arg(righeOrdine);
        std::vector<RigaDati> sorgente;
        {
            db::Query q(archivio(), &letta, db::Sql::Composta(sql));
            int k = 0;
            if (tutte)
                for (const QString &o : altrui)
                    q.bind(k++, o);
            q.bind(k, ordine);
            for (q.open(); !q.eof(); q.next())
                sorgente.push_back(RigaDati::daQuery(q));
        }
        QString dataOrdine, numeroOrdine;
        {
            db::Query q(archivio(), &letta, db::Sql::Composta(QStringLiteral("SELECT DATADOCUMENTO,NDOCUMENTO FROM %1 WHERE ID=?").arg(ordini)));
            q.bind(0, ordine);
            q.open();
            if (!q.eof()) {
                dataOrdine = q.isNull(QStringLiteral("DATADOCUMENTO"))
                                 ? QString()
                                 : q.asDate(QStringLiteral("DATADOCUMENTO")).toString(QStringLiteral("dd/MM/yyyy"));
                numeroOrdine = q.asString(QStringLiteral("NDOCUMENTO"));
            }
        }

        RiportoDocumento rd(*this, tipo, idDocumento, &tr);
        if (!documentoDelRiporto(rd, idDocumento))
            return fine(false);
        const QString file = FileErroreSql();
        const QString erroreRif = QStringLiteral("Errore interno durante il riporto dell'ordine ") + numeroOrdine +
                                  QStringLiteral(" del ") + dataOrdine + QStringLiteral(". Controllare il file ") + file;
        bool ok = true;
        if (cliente) {
            QString testo;
            ComponiRigaRifOrd(idOrdine, testo);
            if (!testo.isEmpty()) {
                ok = rd.inserisciTesto(testo, QString(), erroreRif, file);
                if (tipo == TipoRiporto::FTC)
                    rd.saltaRiga();
            }
            RiportaRifVsOrdine(idOrdine, testo);
            if (!testo.isEmpty())
                ok = rd.inserisciTesto(testo, QString(), erroreRif, file) && ok;
        } else {
            ok = rd.inserisciTesto(QStringLiteral("Rif.to a Ordine Numero ") + numeroOrdine + QStringLiteral(" del ") +
                                       dataOrdine,
                                   QString(), erroreRif, file);
        }
        const bool tagNote = noteArticoli && ValoreTabX(QStringLiteral("AbilitaTagRiportoNoteArt"), false) ==
                                                 QLatin1String("1");
        for (size_t i = 0; ok && i < sorgente.size(); ++i) {
            const RigaDati &r = sorgente[i];
            ok = rd.riporta(r, QStringLiteral("T"));
            if (!ok || tipo != TipoRiporto::DDTC || tutte || !noteArticoli)
                continue;
            // The article's note as description rows.
            const QString est = r[QStringLiteral("ESTENSIONECODICEART")];
            db::Query n(archivio(), &tr,
                        db::Sql::Composta(est.isEmpty() ? QStringLiteral("SELECT NOTE FROM ANAMAG WHERE (CODICE=?) AND(ESTENSIONE IS NULL)")
                                      : QStringLiteral("SELECT NOTE FROM ANAMAG WHERE (CODICE=?) AND(ESTENSIONE=?)")));
            n.bind(0, r[QStringLiteral("CODICEARTICOLO")]);
            if (!est.isEmpty())
                n.bind(1, est);
            QString nota = n.scalar().toString();
            if (!nota.isEmpty() && tagNote) {
                const qsizetype a = nota.indexOf(QLatin1String("<DESCRAGG>"), 0, Qt::CaseInsensitive);
                const qsizetype b = nota.indexOf(QLatin1String("</DESCRAGG>"), 0, Qt::CaseInsensitive);
                nota = a >= 0 && b >= 0 && b >= a + 10 ? nota.mid(a + 10, b - a - 10) : QString();
            }
            QStringList righe;
            DividiTesto(nota, 50, righe);
            for (const QString &riga : righe) {
                ok = rd.inserisciTesto(riga, QStringLiteral("<DESC. AGG.>"),
                                       QStringLiteral("Errore interno durante il riporto de prodotti. Controllare il "
                                                      "file DMBruvoElab.sql"),
                                       QStringLiteral("DMBruvoElab.sql"));
                if (!ok)
                    break;
            }
        }
        // A failure thrown leaves the unit to undo the carry.
        return fine(ok && rd.ricalcola());
    }
}

bool TDataModuleBruvoElab::RiportaTuttoDDTC(const QString &d, const QString &o, bool tutte, bool note)
{
    return riportaTutto(TipoRiporto::DDTC, d, o, tutte, note);
}
bool TDataModuleBruvoElab::RiportaTuttoFTC(const QString &d, const QString &o, bool tutte)
{
    return riportaTutto(TipoRiporto::FTC, d, o, tutte, false);
}
bool TDataModuleBruvoElab::RiportaTuttoDDTF(const QString &d, const QString &o, bool tutte)
{
    return riportaTutto(TipoRiporto::DDTF, d, o, tutte, false);
}
bool TDataModuleBruvoElab::RiportaTuttoFTF(const QString &d, const QString &o, bool tutte)
{
    return riportaTutto(TipoRiporto::FTF, d, o, tutte, false);
}

void TDataModuleBruvoElab::ComponiRigaRifOrd(const QString &idOrdine, QString &testo)
{
    testo.clear();
    if (ValoreTabX(QStringLiteral("EscludiRifOrdInDDTFT"), false) == QLatin1String("1"))
        return;
    testo = QStringLiteral("Rif.to a Ordine Numero NUMERODOC del DATADOC");
    db::Transaction tr(archivio(), db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(archivio(), &tr,
                u"SELECT A.DATADOCUMENTO, A.NDOCUMENTO, B.RIFINDOCDEST FROM ORDC A "
                 "LEFT JOIN LINEE B ON A.LINEA=B.NOME WHERE A.ID=?");
    q.bind(0, idOrdine.trimmed().toLongLong());
    q.open();
    QString numero, data;
    if (!q.eof()) {
        if (!q.asString(QStringLiteral("RIFINDOCDEST")).isEmpty())
            testo = q.asString(QStringLiteral("RIFINDOCDEST"));
        numero = q.asString(QStringLiteral("NDOCUMENTO"));
        data = q.isNull(QStringLiteral("DATADOCUMENTO"))
                   ? QString()
                   : q.asDate(QStringLiteral("DATADOCUMENTO")).toString(QStringLiteral("dd/MM/yyyy"));
    }
    testo.replace(QLatin1String("NUMERODOC"), numero);
    testo.replace(QLatin1String("DATADOC"), data);
}

void TDataModuleBruvoElab::RiportaRifVsOrdine(const QString &idOrdine, QString &testo)
{
    testo.clear();
    try {
        // As committed when asked, as the order's own reference is: the
        // order may have been committed after the session's snapshot began.
        db::ReadScope lettura(archivio());
        db::Query q(archivio(), &lettura.transaction(),
                    u"SELECT L.ABILITARIFVSORDINE,O.NOTE FROM LINEE L INNER JOIN ORDC O ON "
                     "(L.NOME=O.LINEA) WHERE O.ID=?");
        q.bind(0, idOrdine.trimmed().toLongLong());
        q.open();
        if (q.eof() || q.asString(QStringLiteral("ABILITARIFVSORDINE")) != QLatin1String("1"))
            return;
        const QString nota = q.asString(QStringLiteral("NOTE"));
        const qsizetype i = nota.indexOf(QLatin1String("***Rif"));
        if (i < 0)
            return;
        qsizetype f = i + 3;
        while (f < nota.size() && nota[f] != QLatin1Char('\r') && nota[f] != QLatin1Char('\n'))
            ++f;
        testo = nota.mid(i + 3, f - i - 3);
    } catch (...) {
        testo.clear();
    }
}

void TDataModuleBruvoElab::DividiTesto(const QString &testo, int larghezza, QStringList &righe)
{
    righe.clear();
    if (testo.isEmpty())
        return;
    // Every line break ends a line (EstraiRigaTesto reads CR LF, LF and CR).
    const QString &t = testo;
    const int w = larghezza < 1 ? 1 : larghezza;
    const int n = int(t.size());
    int pos = 0;
    QString riga;
    for (;;) {
        const int consumati = EstraiRigaTesto(t, riga, pos, w);
        righe << riga;
        // The text ended with this line (it consumed no line break or blank).
        if (consumati == riga.size() && pos + consumati >= n)
            break;
        pos += consumati > 0 ? consumati : 1;
        if (pos > n)
            break;
    }
}

bool TDataModuleBruvoElab::impostaParte(bool cliente, stock::Documento testata, const QString &idDocumento,
                                        const QString &codice, const QString &messaggio, const QString &documento,
                                        bool erroreSql)
{
    if (codice.isEmpty())
        return false;
    // The party as committed now, not as the session's snapshot saw it
    // before: an address changed since would be written stale.
    db::ReadScope lettura(archivio());
    db::Query p(archivio(), &lettura.transaction(),
                db::Sql::Composta(QStringLiteral("SELECT CODICE,RAGSOC,INDIRIZZO||COALESCE(', '||NUMEROCIVICO,'') AS INDIRIZZO,CAP,CITTA,"
                               "PROVINCIA,NAZIONE FROM %1 WHERE (CODICE=?)")
                    .arg(cliente ? QStringLiteral("CLIENTI") : QStringLiteral("FORNITO"))));
    p.bind(0, codice);
    p.open();
    if (p.eof()) {
        Interlocutore().Errore((cliente ? QStringLiteral("Cliente ") : QStringLiteral("Fornitore ")) + codice +
                  QStringLiteral(" inesistente: impossibile aggiornare il documento ID ") + idDocumento);
        return false;
    }
    auto v = [&](const char *c) {
        const QString t = p.asString(QLatin1String(c));
        return t.isEmpty() && p.isNull(QLatin1String(c)) ? QVariant() : QVariant(QString(t).replace('\'', QChar(0x00B4)));
    };
    const QVariantList valori = {v("CODICE"), v("RAGSOC"),    v("INDIRIZZO"), v("CAP"),
                                 v("CITTA"),  v("PROVINCIA"), v("NAZIONE")};
    p.close();
    // The header is written in the window's unit, under a savepoint: the
    // window may have just made it and not saved it; the party is saved or
    // dropped with the window's work.
    UnitaFinestra unita(archivio(), m_session->IBTransaction1, "IMPOSTAPARTE");
    stock::ScritturaDocumenti scrittura(archivio(), unita.transazione());
    const QString rifiuto = QStringLiteral("Impossibile aggiornare %1 ID %2: ").arg(documento, idDocumento.trimmed());
    try {
        if (scrittura.ImpostaParte(testata, idDocumento.trimmed().toLongLong(), valori) == 0) {
            unita.annulla();
            // Committed by another transaction after the window's began: the
            // window must take it up first.
            db::ReadScope ora(archivio());
            db::Query c(archivio(), &ora.transaction(),
                        db::Sql::Composta(QStringLiteral("SELECT 1 FROM %1 WHERE ID=?").arg(stock::TabellaTestate(testata))));
            c.bind(0, idDocumento.trimmed().toLongLong());
            Interlocutore().Errore(rifiuto + (c.scalar().isNull()
                                                  ? QStringLiteral("il documento non esiste.")
                                                  : QStringLiteral("il documento è stato salvato da un'altra sessione "
                                                                   "dopo l'inizio di questa. Salvare o annullare le "
                                                                   "modifiche, poi riprovare.")));
            return false;
        }
        unita.mantieni();
        return true;
    } catch (const db::Error &e) {
        unita.annulla();
        if (e.isLockConflict()) {
            Interlocutore().Errore(rifiuto + QStringLiteral("il documento ha modifiche non ancora salvate in un'altra "
                                                            "sessione. Riprovare dopo che saranno salvate o annullate."));
            return false;
        }
        if (erroreSql) {
            QStringList t;
            for (const QVariant &x : valori)
                t << x.toString();
            t << QString::number(idDocumento.trimmed().toLongLong());
            salva(QStringLiteral("errore.sql"), scrittura.ultimoTesto() + QStringLiteral("\n-- ") + t.join(QStringLiteral(", ")) +
                                                    QStringLiteral("\n-- ") + e.message() + QStringLiteral("\n"));
        }
        Interlocutore().Errore(db::messaggioPasso(messaggio + idDocumento + QStringLiteral("\r"), e));
        return false;
    }
}

bool TDataModuleBruvoElab::ImpostaCliConDDTC(const QString &id, const QString &codice)
{
    return impostaParte(true, stock::Documento::Ddt, id, codice,
                        QStringLiteral("Errore interno durante l'aggiornamento della DDT ID, consulta il file errore.sql "),
                        QStringLiteral("la DDT"), true);
}
bool TDataModuleBruvoElab::ImpostaFornConDDTF(const QString &id, const QString &codice)
{
    return impostaParte(false, stock::Documento::DdtCarico, id, codice,
                        QStringLiteral("Errore interno durante l'aggiornamento del DDT di carico ID "),
                        QStringLiteral("il DDT di carico"), false);
}
bool TDataModuleBruvoElab::ImpostaCliConFTC(const QString &id, const QString &codice)
{
    return impostaParte(true, stock::Documento::Fattura, id, codice,
                        QStringLiteral("Errore interno durante l'aggiornamento della FATTURA ID "),
                        QStringLiteral("la fattura"), false);
}
bool TDataModuleBruvoElab::ImpostaFornConFTF(const QString &id, const QString &codice)
{
    return impostaParte(false, stock::Documento::FatturaCarico, id, codice,
                        QStringLiteral("Errore interno durante l'aggiornamento delle fatture di carico ID "),
                        QStringLiteral("la fattura di carico"), false);
}
bool TDataModuleBruvoElab::ImpostaCliConFATTC(const QString &id, const QString &codice)
{
    return ImpostaCliConFTC(id, codice);
}
bool TDataModuleBruvoElab::ImpostaCliConFATTF(const QString &id, const QString &codice)
{
    return ImpostaFornConFTF(id, codice);
}

void TDataModuleBruvoElab::MettiBackOrd(const RigaDati &riga)
{
    const QString b = riga[QStringLiteral("BACKORD")].trimmed();
    const QString id = riga[QStringLiteral("ID")].trimmed();
    // The mark is read as every typed number; one that is none is refused
    // before anything is written.
    const auto v = documents::numero(b);
    if (!v) {
        Interlocutore().Errore(QStringLiteral("Valore \"%1\" del campo BACKORD non numerico").arg(b));
        return;
    }
    // In the window's unit, as the carries: the movement the window has just
    // carried is held by its unsaved work, and the mark is saved or dropped
    // with it; nothing is committed here.
    UnitaFinestra unita(archivio(), m_session->IBTransaction1, "BACKORD");
    db::Transaction &tr = unita.transazione();
    documents::ScritturaMovimenti movimenti(archivio(), tr);
    try {
        if (movimenti.impostaBackOrder(id.toLongLong(), b.isEmpty() ? QVariant() : QVariant::fromValue(*v)) == 0) {
            unita.annulla();
            Interlocutore().Errore(QStringLiteral("Il movimento d'ordine ID %1 non esiste").arg(id));
            return;
        }
        unita.mantieni();
    } catch (const db::Error &e) {
        unita.annulla();
        QString codice, descrizione;
        try {
            db::Query m(archivio(), &tr,
                        u"SELECT M.CODICEARTICOLO, COALESCE(C.DESCRIZIONE, F.DESCRIZIONE) FROM MOVORD M "
                         "LEFT JOIN RIGHEORDC C ON M.CODICECLIENTE IS NOT NULL AND C.CODICEDOCUMENTO=M.RIFIDDOC AND "
                         "C.NRIGA=M.RIFNRIGADOC "
                         "LEFT JOIN RIGHEORDF F ON M.CODICECLIENTE IS NULL AND F.CODICEDOCUMENTO=M.RIFIDDOC AND "
                         "F.NRIGA=M.RIFNRIGADOC WHERE M.ID=?");
            m.bind(0, id.toLongLong());
            m.open();
            if (!m.eof()) {
                codice = m.value(0).toString();
                descrizione = m.value(1).toString();
            }
        } catch (const db::Error &) {
        }
        if (e.isLockConflict()) {
            Interlocutore().Errore(
                QStringLiteral("Impossibile impostare il back order del prodotto %1 - %2: la riga d'ordine è in "
                               "modifica da un altro utente. Riprovare dopo che le modifiche saranno salvate o "
                               "annullate.")
                    .arg(codice, descrizione));
            return;
        }
        const QString file = FileErroreSql();
        salva(file, movimenti.ultimoTesto() + QStringLiteral("\n-- ") + b + QStringLiteral(", ") + id + QStringLiteral("\n-- ") +
                        e.message() + QStringLiteral("\n"));
        Interlocutore().Errore(db::messaggioPasso(QStringLiteral("Errore interno durante il settaggio di backord per il prodotto ") + codice +
                  QStringLiteral(" - ") + descrizione + QStringLiteral(". Controllare il file ") + file +
                  QStringLiteral("\r"), e));
    }
}

bool TDataModuleBruvoElab::EvadiCompleto(const QString &idOrdine, const QString &tabella)
{
    if (tabella != QLatin1String("ORDC") && tabella != QLatin1String("ORDF"))
        return true;
    const stock::Documento ordine = stock::DocumentoDi(tabella);
    db::Transaction &tr = m_session->IBTransaction1;
    tr.start();
    const qint64 id = idOrdine.trimmed().toLongLong();
    db::Query q(archivio(), &tr,
                db::Sql::Composta(QStringLiteral("SELECT FIRST 1 1 FROM MOVORD M JOIN %1 O ON O.ID=M.RIFIDDOC AND O.LINEA=M.RIFLINEADOC "
                               "JOIN TIPIDOC T ON T.LINEA=O.LINEA AND T.TIPODOCUMENTO=O.TIPODOCUMENTO AND "
                               "M.CAUSALE=T.CAUMAG WHERE M.RIFIDDOC=? AND COALESCE(M.QUANTITAORDINATA,0)<>"
                               "COALESCE(M.QUANTITAEVASA,0)+COALESCE(M.QUANTITAANNULLATA,0)")
                    .arg(tabella)));
    q.bind(0, id);
    if (!q.scalar().isNull())
        return false;
    stock::ScritturaDocumenti documenti(archivio(), tr);
    try {
        // No open movement and no order: nothing to mark, and no fault of
        // the archive's.
        if (documenti.SegnaOrdineEvaso(ordine, id) == 0) {
            Interlocutore().Errore(QStringLiteral("L'ordine %1 ID %2 non esiste")
                                       .arg(tabella == QLatin1String("ORDC") ? QStringLiteral("cliente")
                                                                             : QStringLiteral("fornitore"),
                                            idOrdine.trimmed()));
            return false;
        }
        return true;
    } catch (const db::Error &e) {
        const QString file = FileErroreSql();
        salva(file, documenti.ultimoTesto() + QStringLiteral("\n-- ") + idOrdine + QStringLiteral("\n-- ") +
                        e.message() + QStringLiteral("\n"));
        Interlocutore().Errore(db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento dell'ordine ") + idOrdine +
                  QStringLiteral(" a completato. Controllare il file ") + file + QStringLiteral("\r"), e));
        return false;
    }
}

Importo TDataModuleBruvoElab::PrezzoArticoloFascie(const QString &fascia, const QString &codice,
                                                   const QString &estensione, const QString &quantita,
                                                   const QString &agente)
{
    if (ValoreTabX(QStringLiteral("DocAbilitaFasce"), false) != QLatin1String("1") || fascia.isEmpty())
        return Importo();
    Importo q = 1;
    if (!quantita.trimmed().isEmpty() && quantita.trimmed() != QLatin1String("0")) {
        const auto v = documents::numero(quantita);
        q = v ? *v : Importo(1);
    }
    db::Transaction &tr = m_session->IBTransaction1;
    tr.start();
    db::Query p(archivio(), &tr,
                u"SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME='TROVAPREZZICONSCONTIAGE'");
    const bool conAgente = !p.scalar().isNull();
    const QString procedura = conAgente ? QStringLiteral("TROVAPREZZICONSCONTIAGE") : QStringLiteral("TROVAPREZZICONSCONTI");
    try {
        // The procedure's inputs in its own order, bound by name.
        db::Query par(archivio(), &tr,
                      u"SELECT TRIM(RDB$PARAMETER_NAME) FROM RDB$PROCEDURE_PARAMETERS WHERE "
                       "RDB$PROCEDURE_NAME=? AND RDB$PARAMETER_TYPE=0 ORDER BY RDB$PARAMETER_NUMBER");
        par.bind(0, procedura);
        QStringList nomi;
        for (par.open(); !par.eof(); par.next())
            nomi << par.value(0).toString();
        if (nomi.isEmpty())
            return Importo();
        QStringList segnaposto(nomi.size(), QStringLiteral("?"));
        db::Query x(archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT PREZZONETTO FROM %1(%2)").arg(procedura, segnaposto.join(QLatin1Char(',')))));
        for (int i = 0; i < nomi.size(); ++i) {
            const QString &n = nomi[i];
            QVariant v;
            if (n == QLatin1String("FASCIA"))
                v = fascia;
            else if (n == QLatin1String("ARTICOLO"))
                v = codice;
            else if (n == QLatin1String("ESTENSIONE"))
                v = estensione.isEmpty() ? QStringLiteral("0") : estensione;
            else if (n == QLatin1String("QUANTITA"))
                v = QVariant::fromValue(q);
            else if (n == QLatin1String("DATA"))
                v = stock::TDataModuleMagF::oggi();
            else if (n == QLatin1String("AGENTE"))
                v = agente.isEmpty() ? QStringLiteral("-1") : agente;
            x.bind(i, v);
        }
        const QVariant prezzo = x.scalar();
        if (prezzo.isNull())
            return Importo();
        const int dec = DataModuleMagF() ? DataModuleMagF()->Decimali : 2;
        return Arrotonda(dec, db::toImporto(prezzo));
    } catch (const std::exception &) {
        return Importo();
    }
}

} // namespace documents
