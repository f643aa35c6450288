// Stand-in for the suite's photo viewer. Command line:
//   JyxScanViewer Utente=<n> Ditta=<firm> JyxViewerCall=<call id>
// The firm's archive is the user's parameter "Archivio" for that firm in
// the host's user database (user/user.fdb in the viewer's own folder, the
// host's). The viewer reads the call row, lists the photos of its item
// (JYXITEMPHOTO rows with the row's CODICEITEM) and, unless the row is
// view-only (IDFOTOSCELTA = -1), writes the chosen photo's ID into the row
// and commits before it ends.
//
// The user chooses in a small window. Where no one can (automatic runs),
// JYXSCANVIEWER_SCELTA answers instead: "1", "2", ... the n-th photo of the
// list, "nessuna" closes without a choice, "errore" ends with exit code 3,
// "attendi" keeps the viewer open until it is ended from outside.
//
// Exit codes: 0 ended normally (with or without a choice), 1 bad command
// line, 2 archive or call row not found, 3 asked to fail, 4 database error.

#include "platform/core/Paths.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <iostream>

namespace {

int fallisce(int codice, const QString &m)
{
    std::cerr << m.toStdString() << std::endl;
    return codice;
}

struct Foto {
    qint64 id = 0;
    QString testo;
};

// The row chosen in the window: -1 when the user closed it without one.
int sceltaUtente(const QString &item, const QList<Foto> &foto, bool soloVisualizzazione)
{
    QDialog d;
    d.setWindowTitle(QStringLiteral("Foto di %1").arg(item));
    auto *v = new QVBoxLayout(&d);
    v->addWidget(new QLabel(foto.isEmpty() ? QStringLiteral("Nessuna foto per %1.").arg(item)
                                           : QStringLiteral("Foto di %1:").arg(item),
                            &d));
    auto *lista = new QListWidget(&d);
    for (const Foto &f : foto)
        lista->addItem(f.testo);
    if (!foto.isEmpty())
        lista->setCurrentRow(0);
    v->addWidget(lista);
    auto *b = new QDialogButtonBox(&d);
    if (!soloVisualizzazione && !foto.isEmpty())
        b->addButton(QStringLiteral("Scegli"), QDialogButtonBox::AcceptRole);
    b->addButton(soloVisualizzazione ? QStringLiteral("Chiudi") : QStringLiteral("Annulla"),
                 QDialogButtonBox::RejectRole);
    QObject::connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(lista, &QListWidget::itemDoubleClicked, &d, [&d, soloVisualizzazione] {
        if (!soloVisualizzazione)
            d.accept();
    });
    v->addWidget(b);
    d.resize(420, 320);
    return d.exec() == QDialog::Accepted ? lista->currentRow() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMap<QString, QString> par;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        const int uguale = a[i].indexOf(QLatin1Char('='));
        if (uguale <= 0)
            return fallisce(1, "Argomento non riconosciuto: " + a[i]);
        par.insert(a[i].left(uguale).toUpper(), a[i].mid(uguale + 1));
    }
    bool ok = false;
    const qint64 chiamata = par.value("JYXVIEWERCALL").toLongLong(&ok);
    if (!ok || !par.contains("UTENTE") || !par.contains("DITTA"))
        return fallisce(1, "Uso: JyxScanViewer Utente=<n> Ditta=<ditta> JyxViewerCall=<id>");
    const QString risposta = qEnvironmentVariable("JYXSCANVIEWER_SCELTA").trimmed().toLower();
    if (risposta == QLatin1String("errore"))
        return fallisce(3, "Fine con errore richiesta");
    if (risposta == QLatin1String("attendi"))
        return app.exec(); // no window, no end: only the caller can stop it

    try {
        // Every process of the installation shares the embedded database files.
        const QString host = platform::hostFolder();
        db::preparaMotoreCondiviso(host + "firebird");
        db::Database utenti;
        db::ConnectParams pu;
        pu.database = host + "user/user.fdb";
        utenti.connect(pu);
        QString archivio;
        {
            db::Transaction t(utenti, db::TransactionParams::readCommitted());
            t.start();
            db::Query q(utenti, &t,
                        "SELECT VALORE FROM TABQUORVEN WHERE (UTENTE = ?) AND (INTESTAZIONE = ?) AND (PARAMETRO = ?)");
            q.bind(0, par.value("UTENTE"));
            q.bind(1, par.value("DITTA"));
            q.bind(2, QStringLiteral("Archivio"));
            archivio = q.scalar().toString();
        }
        utenti.disconnect();
        if (archivio.isEmpty())
            return fallisce(2, "Archivio della ditta non trovato");
        db::Database d;
        db::ConnectParams pa;
        pa.database = archivio;
        d.connect(pa);
        db::Transaction t(d, db::TransactionParams::readCommitted());
        t.start();
        QString item;
        bool soloVisualizzazione = false;
        {
            db::Query q(d, &t, "SELECT CODICEITEM, IDFOTOSCELTA FROM JYXVIEWERCALL WHERE ID = ?");
            q.bind(0, chiamata);
            q.open();
            if (q.eof())
                return fallisce(2, QStringLiteral("Chiamata %1 non trovata").arg(chiamata));
            item = q.asString("CODICEITEM");
            soloVisualizzazione = !q.isNull("IDFOTOSCELTA") && q.asInt("IDFOTOSCELTA") == -1;
        }
        QList<Foto> foto;
        {
            db::Query q(d, &t, "SELECT ID, PERCORSOFOTO, NOMEFILE FROM JYXITEMPHOTO WHERE CODICEITEM = ? ORDER BY ID");
            q.bind(0, item);
            for (q.open(); !q.eof(); q.next())
                foto.append({q.asInt("ID"), q.asString("PERCORSOFOTO") + " - " + q.asString("NOMEFILE")});
        }
        int scelta = -1;
        if (risposta.isEmpty()) {
            scelta = sceltaUtente(item, foto, soloVisualizzazione);
        } else if (risposta != QLatin1String("nessuna")) {
            const int n = risposta.toInt(&ok);
            if (!ok || n < 1 || n > foto.size())
                return fallisce(1, "JYXSCANVIEWER_SCELTA: foto " + risposta + " inesistente");
            scelta = n - 1;
        }
        if (scelta >= 0 && !soloVisualizzazione) {
            db::Query q(d, &t, "UPDATE JYXVIEWERCALL SET IDFOTOSCELTA = ? WHERE ID = ?");
            q.bind(0, foto[scelta].id);
            q.bind(1, chiamata);
            q.exec();
        }
        t.commit();
    } catch (const db::Error &e) {
        return fallisce(4, e.message());
    }
    return 0;
}
