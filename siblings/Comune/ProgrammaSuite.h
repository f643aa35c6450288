#pragma once
// What the suite's stand-in programs share: their exit with a message, the
// command line read into named values, and the firm's archive as the host's
// user database names it.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace programma {

// Writes the message on standard error and returns the exit code.
int Fallisce(int codice, const QString &messaggio);

// How a program's caller writes its values on the command line.
enum class FormaArgomenti {
    NomeUgualeValore,   // Nome=valore
    TrattinoNomeValore, // -NOME valore
};

// The values after the program's name, keyed by their names in upper case.
// An argument of another form is refused with the message "Argomento non
// riconosciuto: <argument>" (nullopt).
std::optional<QMap<QString, QString>> LeggiArgomenti(const QStringList &argomenti, FormaArgomenti forma,
                                                     QString &errore);

// The firm's archive for a user: the parameter "Archivio" of the user and
// firm in the user database of the host folder (<host>/user/user.fdb),
// empty when there is none. Every process of an installation shares the
// embedded database files, so the shared engine (<host>/firebird) is
// prepared first. Database failures pass (db::Error).
QString ArchivioDitta(const QString &cartellaHost, const QString &utente, const QString &ditta);

} // namespace programma
