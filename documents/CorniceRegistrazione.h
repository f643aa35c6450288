#pragma once
// The frame every posting into the stock or order ledger shares, and its
// undo: the progress window (shown modeless, its cancel button hidden, the
// bar moved per row), a concurrency, no-wait transaction of its own in which
// every read and write of the document runs, the collectors that recalculate
// the touched progressives in that same transaction before the single
// commit, the failure message (progress hidden first), and the rollback of
// everything when the posting does not reach its commit: no movement, row
// reference, mark or progressive of a failed posting survives.
//
// The collectors are kept per warehouse, so that an undo recalculates the
// warehouse each deleted movement names.

#include "platform/core/Interlocutore.h"
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

#include <QVariant>

#include <map>
#include <memory>
#include <vector>

namespace documents { class TDataModuleBruvoElab; }
class TInfoElabForm;
namespace stock { class TRicalcolatoreProgressivi; }

namespace documents {

class CorniceRegistrazione {
public:
    explicit CorniceRegistrazione(TDataModuleBruvoElab &dm);
    // Rolls back what was not committed, frees the window.
    ~CorniceRegistrazione();
    CorniceRegistrazione(const CorniceRegistrazione &) = delete;
    CorniceRegistrazione &operator=(const CorniceRegistrazione &) = delete;

    db::Database &archivio();
    db::Transaction &tr() { return *m_tr; }

    // The bar at k of n rows: k / n x 100, rounded to the nearest integer
    // (halves to the even one); the data module reports it to its observers.
    void avanza(int k, int n);
    static int percento(int k, int n);

    // The collector of a warehouse (created at first use, set to today).
    stock::TRicalcolatoreProgressivi &collettore(int magazzino);
    // Hands an article (and, when the collector keeps serials with the
    // minimised recalculation, its serial) to the warehouse's collector.
    void aggiungi(int magazzino, const QString &codice, const QString &estensione, const QString &seriale);
    // Recalculates every collected warehouse; a failure throws.
    void ricalcola();

    // The progress window hidden, then the error told to the data module's
    // listener.
    void errore(const QString &testo);
    // The full commit.
    void commit();

    // A movement of the document being undone, as the undo needs it.
    struct Movimento {
        qint64 id = 0;
        int magazzino = 0;
        QString codice, estensione, seriale, ubicazione;
    };
    // The movements of a document (RIFIDDOC, RIFLINEADOC) in `tabella`
    // (MOVMAG or MOVORD: a name of the code's own), in article order, read in
    // the frame's transaction (an empty series also takes the movements
    // written under none); `colonnaUbicazione` names the location column
    // (none when empty); a non-empty `causale` keeps that causal's only; the
    // movements whose operation name starts with one of `altrui` are left
    // out (another kind of document wrote them: documents of different kinds
    // are numbered apart and may share an id and a series), and so are those
    // of a causal of `causaliAltrui` (the production of an order with the
    // same id and series). Those whose operation name starts with one of
    // `propri` are the document's whatever series they name (written before
    // the document moved to another series).
    std::vector<Movimento> movimentiDocumento(const QString &tabella, const QString &colonnaUbicazione, qint64 id,
                                              const QVariant &linea, const QString &causale = QString(),
                                              const QStringList &altrui = QStringList(),
                                              const QStringList &causaliAltrui = QStringList(),
                                              const QStringList &propri = QStringList());

    // Company settings the frame reads once per posting.
    bool gestioneUbicazioni() const { return m_gestioneUbicazioni; }
    bool serialiMinimizzati() const { return m_serialiMinimizzati; }

private:
    TDataModuleBruvoElab &m_dm;
    std::unique_ptr<db::Transaction> m_tr;
    TInfoElabForm *m_finestra = nullptr;
    std::map<int, std::unique_ptr<stock::TRicalcolatoreProgressivi>> m_collettori;
    bool m_gestioneUbicazioni = false;
    bool m_serialiMinimizzati = false;
};

// The document id as the operations receive it: a decimal text. Anything
// else is refused (false), the refusal told to `io`; without it, shown on
// the screen.
bool idDocumento(const QString &testo, qint64 &id, const platform::Interlocutore &io);
bool idDocumento(const QString &testo, qint64 &id);

} // namespace documents
