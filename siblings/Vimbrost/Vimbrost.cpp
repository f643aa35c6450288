// The contacts library: AnteprimaListaSel(user, list) opens the user's firm
// archive and shows the contacts of the list (code, customer, name, title,
// file, notes) in a modal window; sending them is this library's business,
// which the stand-in leaves out.

#include "platform/core/Paths.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdint>

namespace {

// The user's firm archive: the parameter "Archivio" of the user's current
// company in the host's user database.
QString archivioUtente(int utente)
{
    // Without the user database the answer is empty, the same as for a parameter with no value;
    // the caller turns both into one warning.
    const QString userDb = platform::hostFolder() + "user/user.fdb";
    if (!QFileInfo::exists(userDb))
        return QString();
    db::Database u;
    db::ConnectParams p;
    p.database = userDb;
    u.connect(p);
    db::Transaction tr(u, db::TransactionParams::readCommitted());
    tr.start();
    // Two steps: the user's current firm first, then the parameter stored for that user and firm
    // together. User 7 with DITTA 3 reads the row with UTENTE 7, INTESTAZIONE 3 and PARAMETRO
    // Archivio.
    db::Query d(u, &tr, "SELECT DITTA FROM UTENTI WHERE CODICE = ?");
    d.bind(0, QString::number(utente));
    const QString ditta = d.scalar().toString();
    db::Query a(u, &tr, "SELECT VALORE FROM TABQUORVEN WHERE UTENTE = ? AND INTESTAZIONE = ? AND PARAMETRO = ?");
    a.bind(0, QString::number(utente));
    a.bind(1, ditta);
    a.bind(2, QStringLiteral("Archivio"));
    const QString archivio = a.scalar().toString();
    tr.commit();
    return archivio;
}

} // namespace

extern "C" {

// Tests hand the library the interaction they drive (null gives the screen
// back to the Qt one).
__attribute__((visibility("default"))) void VimbrostImpostaInterazione(ui::Interaction *interaction)
{
    ui::install(interaction);
}

__attribute__((visibility("default"))) void AnteprimaListaSel(int32_t utente, int32_t lista)
{
    // Callers reach this through a C interface, so database errors are caught here and shown as a
    // message instead of passing out of the function.
    try {
        const QString archivio = archivioUtente(utente);
        // Checked before connecting, so a missing archive gives a plain warning rather than a
        // connection error.
        if (archivio.isEmpty() || !QFileInfo::exists(archivio)) {
            ui::warning(QStringLiteral("Attenzione: archivio dell'utente non trovato"));
            return;
        }
        db::Database d;
        db::ConnectParams p;
        p.database = archivio;
        d.connect(p);
        db::Transaction tr(d, db::TransactionParams::readCommitted());
        tr.start();
        db::Query t(d, &tr, "SELECT TITOLO FROM CONTATT_LISTE WHERE ID = ?");
        t.bind(0, lista);
        const QString titolo = t.scalar().toString();
        // The inner join leaves out list entries whose contact no longer exists, and ordering by
        // L.ID keeps the entries in the sequence of their ids. The six columns must stay in the
        // order of the grid's headings, as they are copied by position.
        db::Query q(d, &tr,
                    "SELECT C.CODICE, C.CODICECLIFOR, C.RAGSOC, C.TITOLO, C.PRATICA, C.NOTE FROM CONTATT_LISTE_DETT L "
                    "JOIN CONTATT C ON C.CODICE = L.CODICECONTATTO WHERE L.IDLISTA = ? ORDER BY L.ID");
        q.bind(0, lista);

        // The window lives on the stack and owns its child widgets, so they are destroyed with it
        // when the block ends.
        QDialog w;
        w.setObjectName(QStringLiteral("ListaContattiForm"));
        w.setWindowTitle(QStringLiteral("Lista contatti n. %1").arg(lista));
        auto *v = new QVBoxLayout(&w);
        v->addWidget(new QLabel(titolo, &w));
        auto *g = new QTableWidget(0, 6, &w);
        g->setObjectName(QStringLiteral("GrigliaContatti"));
        g->setHorizontalHeaderLabels({QStringLiteral("Codice"), QStringLiteral("Cliente"),
                                      QStringLiteral("Ragione sociale"), QStringLiteral("Titolo"),
                                      QStringLiteral("Pratica"), QStringLiteral("Testo")});
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->horizontalHeader()->setStretchLastSection(true);
        for (q.open(); !q.eof(); q.next()) {
            // The row count before inserting is the index of the new last row: 0 for the first
            // contact, 1 for the second.
            const int r = g->rowCount();
            g->insertRow(r);
            for (int c = 0; c < 6; ++c)
                g->setItem(r, c, new QTableWidgetItem(q.value(c).toString()));
        }
        // The grid holds its own copies of the texts by now, so the transaction ends before the
        // window opens and does not stay open while the user reads.
        tr.commit();
        v->addWidget(g, 1);
        auto *b = new QDialogButtonBox(QDialogButtonBox::Close, &w);
        b->button(QDialogButtonBox::Close)->setText(QStringLiteral("Chiudi"));
        // The Close button has the reject role, so the box emits rejected, and that is what closes
        // the window.
        QObject::connect(b, &QDialogButtonBox::rejected, &w, &QDialog::reject);
        v->addWidget(b);
        w.resize(1000, 500);
        // Goes through the ui layer, like the messages, so that an interaction installed with
        // VimbrostImpostaInterazione can drive the window.
        ui::execModal(&w);
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore nella lista contatti:\r\n") + QString::fromUtf8(e.what()));
    }
}
}
