/*
 * Gives command-line programs their error exit, argument parsing and lookup of a firm's archive.
 * Parsing reports a refusal through its result and an error text, while the lookup lets database
 * exceptions through to the caller.
 */
#include "siblings/Comune/ProgrammaSuite.h"

#include "platform/core/Paths.h"
#include "platform/db/Database.h"

#include <iostream>

namespace programma {

int Fallisce(int codice, const QString &messaggio)
{
    std::cerr << messaggio.toStdString() << std::endl;
    return codice;
}

std::optional<QMap<QString, QString>> LeggiArgomenti(const QStringList &argomenti, FormaArgomenti forma,
                                                     QString &errore)
{
    QMap<QString, QString> valori;
    if (forma == FormaArgomenti::NomeUgualeValore) {
        for (int i = 1; i < argomenti.size(); ++i) {
            const int uguale = argomenti[i].indexOf(QLatin1Char('='));
            // Both a missing equals sign (-1) and an empty name (0) are refused. Only the first
            // sign splits, so "a=b=c" gives A the value "b=c".
            if (uguale <= 0) {
                errore = QStringLiteral("Argomento non riconosciuto: ") + argomenti[i];
                return std::nullopt;
            }
            // A name given twice keeps its last value, also when the two differ only in case.
            valori.insert(argomenti[i].left(uguale).toUpper(), argomenti[i].mid(uguale + 1));
        }
    } else {
        for (int i = 1; i + 1 < argomenti.size(); i += 2) {
            if (!argomenti[i].startsWith(QLatin1Char('-'))) {
                errore = QStringLiteral("Argomento non riconosciuto: ") + argomenti[i];
                return std::nullopt;
            }
            valori.insert(argomenti[i].mid(1).toUpper(), argomenti[i + 1]);
        }
    }
    return valori;
}

QString ArchivioDitta(const QString &cartellaHost, const QString &utente, const QString &ditta)
{
    const QString host = platform::withSlash(cartellaHost);
    // The shared engine has to be prepared before the connection below is opened.
    db::preparaMotoreCondiviso(host + QStringLiteral("firebird"));
    db::Database utenti;
    db::ConnectParams pu;
    pu.database = host + QStringLiteral("user/user.fdb");
    utenti.connect(pu);
    QString archivio;
    {
        // The block ends the query and then the transaction before the database is disconnected.
        db::Transaction t(utenti, db::TransactionParams::readCommitted());
        t.start();
        db::Query q(utenti, &t,
                    "SELECT VALORE FROM TABQUORVEN WHERE (UTENTE = ?) AND (INTESTAZIONE = ?) AND (PARAMETRO = ?)");
        q.bind(0, utente);
        q.bind(1, ditta);
        q.bind(2, QStringLiteral("Archivio"));
        archivio = q.scalar().toString();
    }
    utenti.disconnect();
    return archivio;
}

} // namespace programma
