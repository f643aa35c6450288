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

// Whether `home` holds an installation: its user database, the last thing
// the making of one puts in place, other than the empty one an earlier
// start may have left. Looking creates nothing under a folder without one.
bool installazionePresente(const QString &home);

// What the host says when `home` holds no installation: how to make one,
// or where to point instead.
QString messaggioSenzaInstallazione(const QString &home);

} // namespace host
