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
#include "siblings/Comune/ProgrammaSuite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString errore;
    const auto argomenti =
        programma::LeggiArgomenti(app.arguments(), programma::FormaArgomenti::TrattinoNomeValore, errore);
    if (!argomenti)
        return programma::Fallisce(1, errore);
    const QMap<QString, QString> &par = *argomenti;
    for (const char *n : {"UTENTE", "DITTA", "TIPOSOGGETTO", "PIVA", "CODICESOGGETTO"})
        if (!par.contains(QLatin1String(n)))
            return programma::Fallisce(1, QStringLiteral("Parametro %1 mancante").arg(QLatin1String(n)));
    const QString tipo = par.value("TIPOSOGGETTO").toUpper();
    if (tipo != "C" && tipo != "F")
        return programma::Fallisce(1, "TIPOSOGGETTO deve essere C o F");

    QString chiave = qEnvironmentVariable("VOSTRAC_APITOKEN");
    if (chiave.isEmpty()) {
        std::string riga;
        std::getline(std::cin, riga);
        chiave = QString::fromStdString(riga).trimmed();
    }

    const QString cartella = QCoreApplication::applicationDirPath();
    QSettings dati(cartella + "/anagrafiche.ini", QSettings::IniFormat);
    if (chiave.isEmpty() || chiave != dati.value("Servizio/Chiave").toString())
        return programma::Fallisce(2, "Chiave di accesso al servizio non valida");
    const QString pi = par.value("PIVA");
    dati.beginGroup(pi);
    if (dati.childKeys().isEmpty())
        return programma::Fallisce(3, "Partita IVA " + pi + " sconosciuta al servizio");

    try {
        // The firm's archive, as the user's parameter names it in the host's folder.
        const QString archivio = programma::ArchivioDitta(QFileInfo(cartella).dir().absolutePath(),
                                                          par.value("UTENTE"), par.value("DITTA"));
        if (archivio.isEmpty())
            return programma::Fallisce(4, "Archivio della ditta non trovato");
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
                    db::Sql::Composta("INSERT INTO " + tabella + " (CODICE, PI, DATACREAZIONE, OP1" +
                        (presenti.isEmpty() ? QString() : ", " + presenti.join(", ")) + ") VALUES (" + segnaposti + ")"));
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
        return programma::Fallisce(4, e.message());
    }
    return 0;
}
