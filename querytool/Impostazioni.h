#pragma once
// The query tool's settings file, the maker's "quorven.ini": the file of
// that name in the installation folder, or in its folder "ini_log_err" when
// that folder exists (the place a Windows installation kept in C:\WINDOWS
// and beside the program).

#include <QString>

namespace querytool {

// The settings file of the installation whose folder is `cartella` (the
// host program's folder when empty).
QString PercorsoFileImpostazioni(const QString &cartella = QString());

// The ini file the tool reads: the one asked for, or the settings file when
// none is named or the name is the maker's "c:\windows\quorven.ini".
QString FileImpostazioniQuery(const QString &richiesto);

// A folder read from the settings: empty or the maker's "C:\WINDOWS" is the
// installation folder; others with "/" and a final "/".
QString CartellaImpostazioni(const QString &letta);

} // namespace querytool
