// Taking order-linked rows out of a delivery note, goods-in note or invoice
// (the quantities given back to the order movements, the orders no longer
// fulfilled, the progressives recalculated, the rows renumbered), deleting
// the rows of an invoice that carry a stock movement, and renumbering a
// document's rows. Each is one transaction: a failure keeps nothing, so a
// retry never gives a quantity back twice.

#include "documents/CorniceRegistrazione.h"
#include "stock/ScritturaDocumenti.h"
#include "stock/ScritturaRigheDocumenti.h"
#include "documents/ScritturaLavorazioni.h"
#include "documents/ScritturaMovimenti.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/UnitaFinestra.h"
#include "documents/ValoriDocumenti.h"
#include "framework/session/TTabXForm.h"
#include "platform/db/WriteScope.h"
#include "stock/TRicalcolatoreProgressivi.h"
#include "stock/TDataModuleMagF.h"

#include <QFile>

#include <algorithm>

#include <map>
#include <memory>
#include <vector>

namespace documents {

namespace {

// A document kind whose rows may be linked to order movements.
struct GenereOrdine {
    stock::Documento documento;
    QString chiave;
    stock::Documento ordini;
    QString quantita;
};

GenereOrdine genereDDT(const QString &tipo)
{
    return tipo == QLatin1String("DDT")
               ? GenereOrdine{stock::Documento::Ddt, "CODICEDOCUMENTO", stock::Documento::OrdineCliente,
                              "QUANTITAINCIFRE"}
               : GenereOrdine{stock::Documento::DdtCarico, "CODICEDOCUMENTO", stock::Documento::OrdineFornitore,
                              "QUANTITAINCIFRE"};
}

GenereOrdine genereFattura(const QString &tipo)
{
    return tipo == QLatin1String("FATTURE")
               ? GenereOrdine{stock::Documento::Fattura, "CODICEFATTURA", stock::Documento::OrdineCliente, "QUANTITA"}
               : GenereOrdine{stock::Documento::FatturaCarico, "CODICEFATTURA", stock::Documento::OrdineFornitore,
                              "QUANTITA"};
}

// The rows of one document numbered 1, 2, 3 ... in the order of their
// numbers, in `tr`, by the rows' writer. A failure throws.
void rinumera(db::Database &db, db::Transaction &tr, stock::Documento tipo, qint64 id)
{
    stock::ScritturaRigheDocumenti(db, tr).Rinumera(tipo, id);
}

} // namespace

bool TDataModuleBruvoElab::EliminaRigheDDT(const QString &idDocumento, const QString &tipo, bool soloImpegni)
{
    return eliminaRigheOrdine(false, idDocumento, tipo, soloImpegni);
}

bool TDataModuleBruvoElab::EliminaRigheOrdFT(const QString &idFattura, const QString &tipo, bool soloImpegni)
{
    return eliminaRigheOrdine(true, idFattura, tipo, soloImpegni);
}

bool TDataModuleBruvoElab::eliminaRigheOrdine(bool daFattura, const QString &idTesto, const QString &tipo,
                                              bool soloImpegni)
{
    const GenereOrdine g = daFattura ? genereFattura(tipo) : genereDDT(tipo);
    const QString righe = stock::TabellaRighe(g.documento), &chiave = g.chiave;
    qint64 id = 0;
    if (!documents::idDocumento(idTesto, id) || !moduliAssegnati(false))
        return false;
    // The window's unsaved rows are not seen by this transaction: they
    // would stay, delivered, while their quantities were given back.
    if (UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, g.documento, id))
        throw db::Error(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("eliminare le righe collegate agli ordini"),
                                                         g.documento, id));
    // 2. A transaction of its own: everything below commits together.
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    db::Database &db = archivio();

    // 3. Only the commitments of the orders the rows point to.
    if (soloImpegni) {
        std::vector<std::pair<QString, QString>> ordini;
        {
            db::Query q(db, &tr,
                        db::Sql::Composta(QStringLiteral("SELECT B.RIFIDDOC, B.CAUSALE FROM %1 A INNER JOIN MOVORD B ON A.RIFMOVORD=B.ID "
                                       "WHERE A.%2=? GROUP BY B.RIFIDDOC, B.CAUSALE")
                            .arg(righe, chiave)));
            q.bind(0, id);
            for (q.open(); !q.eof(); q.next())
                ordini.push_back({q.value(0).toString(), q.value(1).toString()});
        }
        scope.rollback();
        // An undo refused (the order is fulfilled by these very rows) has
        // said why: the operation did not do what it was asked.
        bool tutti = true;
        for (const auto &[ordine, causale] : ordini) {
            if (causale == QLatin1String("OC"))
                tutti = AnnullaImpegnoArticoliOrdC(ordine) && tutti;
            else
                tutti = AnnullaImpegnoArticoliOrdF(ordine) && tutti;
        }
        return tutti;
    }
    // What was done to the document decides: rows that a stock movement or
    // an invoice stands on go only once that is undone. The header is held
    // to the commit, so that no posting or invoicing slips in meanwhile.
    {
        const QString testata = stock::TabellaTestate(g.documento);
        try {
            db::Query l(db, &tr, db::Sql::Composta(QStringLiteral("SELECT ID FROM %1 WHERE ID=? WITH LOCK").arg(testata)));
            l.bind(0, id);
            l.scalar();
        } catch (const db::Error &e) {
            throw db::Error(db::messaggioPasso(QStringLiteral("Impossibile eliminare le righe collegate agli ordini del "
                                                              "documento ID %1:\r").arg(idTesto), e));
        }
        const StatoDocumento stato = LeggiStatoDocumento(id, testata, &tr);
        const QString nome = daFattura ? QStringLiteral("la fattura ID %1").arg(idTesto)
                                       : QStringLiteral("il DDT%1 ID %2")
                                             .arg(g.documento == stock::Documento::DdtCarico ? QStringLiteral(" di carico")
                                                                                              : QString(),
                                                  idTesto);
        if (stato.fatturato)
            throw db::Error(QStringLiteral("Impossibile eliminare le righe collegate agli ordini: %1 è fatturato%2. "
                                           "Eliminare prima le righe del DDT dalla fattura.")
                                .arg(nome, stato.fatturaTrovata
                                               ? QStringLiteral(" (fattura ID %1)").arg(stato.idFattura)
                                               : QString()));
        if (stato.movimenti)
            throw db::Error(QStringLiteral("Impossibile eliminare le righe collegate agli ordini: %1 è %2 in "
                                           "magazzino. Annullare prima lo scarico del documento.")
                                .arg(nome, daFattura ? QStringLiteral("scaricata") : QStringLiteral("scaricato")));
    }
    const QString &colonnaQuantita = g.quantita;
    const bool lavorazioni = g.documento == stock::Documento::Ddt;
    // a-b. The fulfilment update, and the production work rows' one.
    const bool tempi = lavorazioni && ValoreTabX(QStringLiteral("AbilitaRilevazioneTempi"), false) == QLatin1String("1");
    documents::ScritturaMovimenti movimenti(db, tr);
    std::unique_ptr<documents::ScritturaLavorazioni> consegnato;
    if (tempi)
        consegnato = std::make_unique<documents::ScritturaLavorazioni>(db, tr);

    // c. The linked rows, in row order.
    // The order movement's own warehouse and goods location: an order of
    // one warehouse may be carried into a document of another.
    struct Collegata {
        QString codice, estensione;
        QVariant quantita;
        qint64 movimento, ordine;
        int magazzino;
        QString ubicazione;
    };
    std::vector<Collegata> collegate;
    {
        db::Query q(db, &tr,
                    db::Sql::Composta(QStringLiteral("SELECT A.CODICEARTICOLO, A.ESTENSIONECODICE, A.%1 AS QTA, B.ID AS ID_MOVORD, "
                                   "B.RIFIDDOC AS ID_ORD, B.MAGAZZINO, B.UBICAZIONEMERCE "
                                   "FROM %2 A INNER JOIN MOVORD B ON A.RIFMOVORD=B.ID WHERE A.%3=? ORDER BY A.NRIGA")
                        .arg(colonnaQuantita, righe, chiave)));
        q.bind(0, id);
        for (q.open(); !q.eof(); q.next())
            collegate.push_back({q.value(0).isNull() ? QString() : q.value(0).toString(),
                                 q.value(1).isNull() ? QString() : q.value(1).toString(), q.value(2), q.value(3).toLongLong(),
                                 q.value(4).toLongLong(), int(q.value(5).toLongLong()),
                                 q.value(6).isNull() ? QString() : q.value(6).toString().trimmed()});
    }

    // d-e. Quantities given back, the ordered articles collected by the
    // warehouse of the order movement they were given back to.
    std::map<int, std::unique_ptr<stock::TRicalcolatoreProgressivi>> collettori;
    const bool ubicazioni = g.ordini == stock::Documento::OrdineCliente &&
                            ValoreTabX(QStringLiteral("GestioneUbicazioni"), false) == QLatin1String("1");
    std::vector<qint64> elencoOrdini;
    for (const Collegata &c : collegate) {
        if (std::find(elencoOrdini.begin(), elencoOrdini.end(), c.ordine) == elencoOrdini.end())
            elencoOrdini.push_back(c.ordine);
        const QVariant q = c.quantita.isNull() ? QVariant(0) : c.quantita;
        try {
            movimenti.togliEvasa(c.movimento, q);
        } catch (const db::Error &e) {
            throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno durante l'annullamento evasione del movimento ID ") +
                            QString::number(c.movimento) + QStringLiteral("\r:"), e));
        }
        if (consegnato) {
            try {
                consegnato->togliConsegnato(q, c.movimento);
            } catch (const db::Error &e) {
                throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento della quantità consegnata (nella "
                                               "lavorazione) relativa al movimento ID ") +
                                QString::number(c.movimento) + QStringLiteral(":\r"), e));
            }
        }
        auto &collettore = collettori[c.magazzino];
        if (!collettore) {
            collettore = std::make_unique<stock::TRicalcolatoreProgressivi>(nullptr, m_session, tr);
            collettore->SettaMagazzinoData(c.magazzino, stock::TDataModuleMagF::oggi());
        }
        collettore->AggiungiArticolo(c.codice, c.estensione);
        // The quantity committed at the order's goods location.
        if (ubicazioni && !c.ubicazione.isEmpty() &&
            !m_mag->CalcoloUbicazioneGiacenzeV2(QString::number(c.magazzino), c.ubicazione, c.codice, c.estensione, tr))
            return false;
    }
    // f. The progressives, in this transaction.
    try {
        for (auto &[w, collettore] : collettori)
            collettore->Ricalcola(false);
    } catch (const std::exception &e) {
        throw db::Error(messaggioPasso(QStringLiteral("Errore interno durante il ricalcolo progressivi:\r"), e));
    }
    // h. The orders no longer fulfilled.
    if (!elencoOrdini.empty()) {
        try {
            stock::ScritturaDocumenti documenti(db, tr);
            for (qint64 o : elencoOrdini)
                documenti.TogliOrdineEvaso(g.ordini, o);
        } catch (const db::Error &e) {
            throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento dello stato di evasione degli ordini "
                                           "coinvolti:\r"), e));
        }
    }
    // i. The linked rows and the order-reference rows.
    try {
        stock::ScritturaRigheDocumenti(db, tr).EliminaRigheOrdine(g.documento, id);
    } catch (const db::Error &e) {
        throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno durante l'azzeramento delle righe collegate ai movimenti ordini:\r"), e));
    }
    // j. The rest numbered again.
    try {
        rinumera(db, tr, g.documento, id);
    } catch (const db::Error &e) {
        throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno durante la ricompattazione delle righe del documento:\r"), e));
    }
    try {
        scope.commit();
    } catch (const db::Error &e) {
        throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno durante la ricompattazione delle righe del documento:\r"), e));
    }
    return true;
}

bool TDataModuleBruvoElab::EliminaRigheFattura(const QString &idFattura, const QString &tipo, int movimenti)
{
    qint64 id = 0;
    if (!documents::idDocumento(idFattura, id))
        return false;
    const bool vendita = tipo == QLatin1String("FATTURE");
    const stock::Documento fattura = vendita ? stock::Documento::Fattura : stock::Documento::FatturaCarico;
    const QString righe = stock::TabellaRighe(fattura);
    const stock::Documento note = vendita ? stock::Documento::Ddt : stock::Documento::DdtCarico;
    if (UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, fattura, id))
        throw db::Error(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("eliminare le righe con movimenti di magazzino"),
                                                         fattura, id));
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    db::Database &db = archivio();

    // 1. The stock movements of the invoice's rows. The note a row came from
    // is the invoice's note whose movement the row carries (its id and
    // series on the movement): another note of the same series made into
    // the invoice keeps its mark while its rows stay. A note without a
    // series has its movements under the empty one. A sales document's rows
    // may come from a goods-in note too (a credit note), numbered apart from
    // the delivery notes: each is found in its own kind.
    struct Movimento {
        qint64 id;
        QVariant linea, idNota, idCarico;
        int daDdt, magazzino;
        QString codice, estensione, seriale, ubicazione;
    };
    std::vector<Movimento> elenco;
    {
        db::Query q(db, &tr,
                    db::Sql::Composta(QStringLiteral("SELECT DISTINCT M.ID, M.RIFIDDOC, M.RIFLINEADOC, COALESCE(R.DADDT,0) AS DADDT, "
                                   "D.ID AS IDDDT, M.MAGAZZINO, M.CODICEARTICOLO, M.ESTENSIONECODICEART, M.NUMEROSERIALE, "
                                   "M.UBICAZIONE, %3 AS IDCARICO "
                                   "FROM %1 R LEFT JOIN MOVMAG M ON M.ID=R.RIFMOVMAG LEFT JOIN %2 D ON "
                                   "D.IDFATTURA=R.CODICEFATTURA AND D.ID=M.RIFIDDOC AND "
                                   "COALESCE(D.LINEA,'')=COALESCE(M.RIFLINEADOC,'')%4 WHERE R.CODICEFATTURA=? AND "
                                   "M.RIFIDDOC IS NOT NULL ORDER BY M.ID")
                        .arg(righe, stock::TabellaTestate(note),
                             vendita ? QStringLiteral("K.ID") : QStringLiteral("CAST(NULL AS INTEGER)"),
                             vendita ? QStringLiteral(" LEFT JOIN DDTCAR K ON K.IDFATTURA=R.CODICEFATTURA AND "
                                                      "K.ID=M.RIFIDDOC AND COALESCE(K.LINEA,'')="
                                                      "COALESCE(M.RIFLINEADOC,'')")
                                     : QString())));
        q.bind(0, id);
        for (q.open(); !q.eof(); q.next())
            elenco.push_back({q.value(0).toLongLong(), q.value(2), q.value(4), q.value(10), int(q.value(3).toLongLong()),
                              int(q.value(5).toLongLong()), q.value(6).isNull() ? QString() : q.value(6).toString(),
                              q.value(7).isNull() ? QString() : q.value(7).toString(),
                              q.value(8).isNull() ? QString() : q.value(8).toString(),
                              q.value(9).isNull() ? QString() : q.value(9).toString().trimmed()});
    }
    // Without the movement flag a movement stays only where a note's own row
    // still points at it once the invoice's rows go: the invoice's own unload
    // left behind with no row, the invoice read as not unloaded, would be
    // unloaded twice by its next posting. Refused before anything is written.
    if (movimenti != 1) {
        // Movements are numbered once for every kind: a row of either kind
        // of note pointing at one is that note's own.
        db::Query nota(db, &tr,
                       u"SELECT IIF(EXISTS (SELECT 1 FROM RIGHEDDT WHERE RIFMOVMAG=?) OR EXISTS (SELECT 1 FROM "
                        "RIGHEDDTCAR WHERE RIFMOVMAG=?), 1, NULL) FROM RDB$DATABASE");
        for (const Movimento &m : elenco) {
            nota.bind(0, m.id);
            nota.bind(1, m.id);
            if (!nota.scalar().isNull())
                continue;
            throw db::Error(
                vendita ? QStringLiteral("Impossibile eliminare le righe lasciando i loro movimenti di magazzino: la "
                                         "fattura ID %1 è scaricata in magazzino e i movimenti resterebbero senza la "
                                         "loro riga. Annullare prima lo scarico della fattura, o eliminare le righe "
                                         "insieme ai movimenti.")
                                  .arg(idFattura)
                        : QStringLiteral("Impossibile eliminare le righe lasciando i loro movimenti di magazzino: la "
                                         "fattura d'acquisto ID %1 è caricata in magazzino e i movimenti resterebbero "
                                         "senza la loro riga. Annullare prima il carico della fattura, o eliminare le "
                                         "righe insieme ai movimenti.")
                                  .arg(idFattura));
        }
    }
    // 2. The marks cleared, the movements deleted with their articles collected.
    std::map<int, std::unique_ptr<stock::TRicalcolatoreProgressivi>> collettori;
    const bool ubicazioni = ValoreTabX(QStringLiteral("GestioneUbicazioni"), false) == QLatin1String("1");
    {
        stock::ScritturaDocumenti documenti(db, tr);
        documents::ScritturaMovimenti scrittura(db, tr);
        for (const Movimento &m : elenco) {
            try {
                // A movement of a note no longer among the invoice's has no
                // note to give back.
                if (m.daDdt == 1) {
                    if (!m.idNota.isNull())
                        documenti.TogliNotaFatturata(note, m.idNota.toLongLong());
                    else if (!m.idCarico.isNull())
                        documenti.TogliNotaFatturata(stock::Documento::DdtCarico, m.idCarico.toLongLong());
                } else {
                    documenti.TogliScaricato(fattura, id);
                }
            } catch (const db::Error &e) {
                throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno durante l'annullamento impegno dell'fattura ID ") + idFattura +
                                QStringLiteral("\r"), e));
            }
            if (movimenti != 1)
                continue;
            try {
                scrittura.eliminaMovimento(m.id, m.linea);
            } catch (const db::Error &e) {
                throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno durante l'annullamento impegno dell'ordine ID ") + idFattura +
                                QStringLiteral("\r"), e));
            }
            auto &c = collettori[m.magazzino];
            if (!c) {
                c = std::make_unique<stock::TRicalcolatoreProgressivi>(nullptr, m_session, tr);
                c->SettaMagazzinoData(m.magazzino, stock::TDataModuleMagF::oggi());
            }
            c->AggiungiArticolo(m.codice, m.estensione);
            if (!m.seriale.isEmpty())
                c->AggiungiSeriale(m.seriale);
            // The location the deleted movement moved, as the posting's undo
            // brings it back.
            if (ubicazioni && !m.ubicazione.isEmpty() &&
                (!moduliAssegnati(false) || !m_mag->CalcoloUbicazioneGiacenzeV2(QString::number(m.magazzino), m.ubicazione, m.codice, m.estensione,
                                                     tr)))
                return false;
        }
    }
    // 3. The rows that carry a movement.
    {
        stock::ScritturaRigheDocumenti scrittura(db, tr);
        try {
            scrittura.EliminaRigheMovimentate(fattura, id);
        } catch (const db::Error &) {
            const QString file = FileErroreSql();
            QFile f(file);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write((scrittura.ultimoTesto() + QStringLiteral("\n-- ") + idFattura + QStringLiteral("\n")).toUtf8());
            throw db::Error(QStringLiteral("Errore interno durante l'eliminazione delle righe DDT ID ") + idFattura +
                            QStringLiteral(". Controllare il file ") + file);
        }
    }
    // The deleted movements' progressives, in the same transaction.
    {
        try {
            for (auto &[w, c] : collettori)
                c->Ricalcola(false);
        } catch (const std::exception &e) {
            throw db::Error(messaggioPasso(QStringLiteral("Errore interno durante il ricalcolo progressivi:\r"), e));
        }
    }
    // 5. The rows renumbered.
    {
        try {
            rinumera(db, tr, fattura, id);
        } catch (const db::Error &e) {
            throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento numerazione righe ") + righe +
                            QStringLiteral(" ID ") + idFattura + QStringLiteral("\r"), e));
        }
    }
    collettori.clear();
    try {
        scope.commit();
    } catch (const db::Error &e) {
        throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno durante l'eliminazione delle righe DDT ID ") + idFattura +
                        QStringLiteral("\r"), e));
    }
    return true;
}

bool TDataModuleBruvoElab::SistemaNumerazioneRighe(const QString &idDocumento, const QString &tabellaRighe)
{
    qint64 id = 0;
    if (!documents::idDocumento(idDocumento, id))
        return false;
    const QString t = tabellaRighe.trimmed().toUpper();
    const QString chiave = t == QLatin1String("RIGHE") || t == QLatin1String("RIGHEFATTURECAR")
                               ? QStringLiteral("CODICEFATTURA")
                               : QStringLiteral("CODICEDOCUMENTO");
    // Only a document's rows: another table's rows (an order's) have their
    // own writer.
    const std::optional<stock::Documento> tipo = stock::DocumentoDiRighe(t);
    if (!tipo || !archivio().tableExists(t) ||
        !archivio().columnExists(t, chiave) || !archivio().columnExists(t, "NRIGA")) {
        throw db::Error(QStringLiteral("Tabella righe non valida: \"%1\"").arg(tabellaRighe));
    }
    // Numbered apart from the window's unsaved rows, two rows would share a number.
    if (UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, *tipo, id))
        throw db::Error(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("rinumerare le righe"), *tipo, id));
    try {
        db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
        rinumera(archivio(), scope.transaction(), *tipo, id);
        scope.commit();
    } catch (const db::Error &e) {
        throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento numerazione righe ") + t + QStringLiteral(" ID ") +
                        idDocumento + QStringLiteral("\r"), e));
    }
    return true;
}

} // namespace documents
