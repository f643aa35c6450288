#pragma once
// Whether a home folder holds an installation, as the host looks before it
// calls a function: the module, called over a folder without one, makes an
// empty user database there and fails on its first read of the user.

#include <QString>

namespace host {

// The user database the module leaves when a function is opened before the
// installation was made: created empty, with no table but the session's
// empty TABSCRIPT. It holds nothing to keep; any other file (one that
// cannot be opened included) is taken for an installation.
bool userDbVuoto(const QString &file);

// What the host finds of the user database (user/user.fdb), the last thing
// the making of an installation puts in place.
enum class StatoInstallazione {
    Presente,     // a database with the installation's tables
    Mancante,     // no such file
    Vuoto,        // a file of 0 bytes, or the empty database an earlier start left
    Danneggiato,  // not a database the engine can read
    Estraneo,     // a sound database, but not a user database (another program's)
    NonLeggibile, // this user may not read or write it (or its folder)
    SolaLettura,  // a file the engine may read but not write (read-only to the administrator too)
    InUso,        // held open by another engine instance (a server, another lock folder)
};

// Looks at `home` before anything is prepared there: the file's kind,
// size, rights and first page first, the engine only for a file that
// reads as a database (its configuration then made in a folder of the
// process's own when `home` has none, so that a folder with no usable
// installation gets nothing). `dettaglio` gets what was found, in Italian;
// the engine's text of a failed open goes to the log.
StatoInstallazione esaminaInstallazione(const QString &home, QString *dettaglio = nullptr);

// Whether `home` holds a usable installation.
bool installazionePresente(const QString &home);

// What the host says when `home` holds no installation: how to make one,
// or where to point instead.
QString messaggioSenzaInstallazione(const QString &home);
// What the host says for each state but Presente: what it found and what
// to do.
QString messaggioInstallazione(const QString &home, StatoInstallazione stato, const QString &dettaglio = QString());

} // namespace host
