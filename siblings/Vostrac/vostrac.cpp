// Stand-in importer: creates the CLIENTI (kind C) or FORNITO (kind F) row
// with the given code and VAT number, filled from the lookup file
// "anagrafiche.ini" beside the program:
//
//   [Servizio]
//   Chiave=<the access key the service accepts>
//   [01234560157]
//   RAGSOC=...
//   INDIRIZZO=... CAP=... CITTA=... PROVINCIA=... CF=...
//
// Command line: -UTENTE n -DITTA firm -TIPOSOGGETTO C|F -PIVA number
// -CODICESOGGETTO code. The access key comes on the first line of standard
// input (or in $VOSTRAC_APITOKEN), never on the command line. The firm's
// archive is the user's parameter "Archivio" for that firm in the host's
// user database (user/user.fdb beside the "Vostrac" folder).
//
// Exit codes: 0 done, 1 bad command line, 2 key refused, 3 VAT number
// unknown to the service, 4 database failure.

#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

namespace {
int fallisce(int codice, const QString &m)
{
    std::cerr << m.toStdString() << std::endl;
    return codice;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QMap<QString, QString> par;
    const QStringList a = app.arguments();
    for (int i = 1; i + 1 < a.size(); i += 2) {
        if (!a[i].startsWith(QLatin1Char('-')))
            return fallisce(1, "Argomento non riconosciuto: " + a[i]);
        par.insert(a[i].mid(1).toUpper(), a[i + 1]);
    }
    for (const char *n : {"UTENTE", "DITTA", "TIPOSOGGETTO", "PIVA", "CODICESOGGETTO"})
        if (!par.contains(QLatin1String(n)))
            return fallisce(1, QStringLiteral("Parametro %1 mancante").arg(QLatin1String(n)));
    const QString tipo = par.value("TIPOSOGGETTO").toUpper();
    if (tipo != "C" && tipo != "F")
        return fallisce(1, "TIPOSOGGETTO deve essere C o F");

    QString chiave = qEnvironmentVariable("VOSTRAC_APITOKEN");
    if (chiave.isEmpty()) {
        std::string riga;
        std::getline(std::cin, riga);
        chiave = QString::fromStdString(riga).trimmed();
    }

    const QString cartella = QCoreApplication::applicationDirPath();
    QSettings dati(cartella + "/anagrafiche.ini", QSettings::IniFormat);
    if (chiave.isEmpty() || chiave != dati.value("Servizio/Chiave").toString())
        return fallisce(2, "Chiave di accesso al servizio non valida");
    const QString pi = par.value("PIVA");
    dati.beginGroup(pi);
    if (dati.childKeys().isEmpty())
        return fallisce(3, "Partita IVA " + pi + " sconosciuta al servizio");

    try {
        // The firm's archive, as the user's parameter names it.
        const QString host = QFileInfo(cartella).dir().absolutePath();
        // Every process of the installation shares the embedded database files.
        db::preparaMotoreCondiviso(host + "/firebird");
        db::Database utenti;
        db::ConnectParams pu;
        pu.database = host + "/user/user.fdb";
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
        if (archivio.isEmpty())
            return fallisce(4, "Archivio della ditta non trovato");
        db::Database d;
        db::ConnectParams pa;
        pa.database = archivio;
        d.connect(pa);
        db::Transaction t(d, db::TransactionParams::concurrencyNoWait());
        t.start();
        const QStringList colonne{"RAGSOC", "INDIRIZZO", "NUMEROCIVICO", "CAP", "CITTA", "PROVINCIA", "CF",
                                  "CODICEPAESE", "NAZIONE", "PEC_PERFATTURAELETTRONICA", "SDI_PERFATTURAELETTRONICA"};
        QStringList presenti;
        for (const QString &c : colonne)
            if (dati.contains(c))
                presenti << c;
        const QString tabella = tipo == "C" ? QStringLiteral("CLIENTI") : QStringLiteral("FORNITO");
        QString segnaposti = "?, ?, CURRENT_DATE, ?";
        for (int i = 0; i < presenti.size(); ++i)
            segnaposti += ", ?";
        db::Query q(d, &t,
                    "INSERT INTO " + tabella + " (CODICE, PI, DATACREAZIONE, OP1" +
                        (presenti.isEmpty() ? QString() : ", " + presenti.join(", ")) + ") VALUES (" + segnaposti + ")");
        int k = 0;
        q.bind(k++, par.value("CODICESOGGETTO"));
        q.bind(k++, pi);
        q.bind(k++, par.value("UTENTE").toInt());
        for (const QString &c : presenti) {
            QString v = dati.value(c).toString();
            if (c == "RAGSOC" || c == "INDIRIZZO" || c == "CITTA")
                v.replace(QLatin1Char('\''), QChar(0x00B4)); // stored texts carry "´" for apostrophes
            q.bind(k++, v);
        }
        q.exec();
        t.commit();
    } catch (const db::Error &e) {
        return fallisce(4, e.message());
    }
    return 0;
}
