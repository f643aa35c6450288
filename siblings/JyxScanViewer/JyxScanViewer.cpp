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
#include "siblings/Comune/ProgrammaSuite.h"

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
    QString errore;
    const auto argomenti = programma::LeggiArgomenti(app.arguments(), programma::FormaArgomenti::NomeUgualeValore, errore);
    if (!argomenti)
        return programma::Fallisce(1, errore);
    const QMap<QString, QString> &par = *argomenti;
    bool ok = false;
    const qint64 chiamata = par.value("JYXVIEWERCALL").toLongLong(&ok);
    if (!ok || !par.contains("UTENTE") || !par.contains("DITTA"))
        return programma::Fallisce(1, "Uso: JyxScanViewer Utente=<n> Ditta=<ditta> JyxViewerCall=<id>");
    const QString risposta = qEnvironmentVariable("JYXSCANVIEWER_SCELTA").trimmed().toLower();
    if (risposta == QLatin1String("errore"))
        return programma::Fallisce(3, "Fine con errore richiesta");
    if (risposta == QLatin1String("attendi"))
        return app.exec(); // no window, no end: only the caller can stop it

    try {
        const QString archivio =
            programma::ArchivioDitta(platform::hostFolder(), par.value("UTENTE"), par.value("DITTA"));
        if (archivio.isEmpty())
            return programma::Fallisce(2, "Archivio della ditta non trovato");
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
                return programma::Fallisce(2, QStringLiteral("Chiamata %1 non trovata").arg(chiamata));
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
                return programma::Fallisce(1, "JYXSCANVIEWER_SCELTA: foto " + risposta + " inesistente");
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
        return programma::Fallisce(4, e.message());
    }
    return 0;
}
