#pragma once
// Whether the archive a user parameter names is there to be opened, before
// a data module connects to it.

#include <QString>

namespace session {

// Its file is in its folder, or the folder's dati.ini names the server and
// the alias that keep it (the archive moved to the server, only dati.ini
// left in the folder, as the shared server's setup leaves it).
bool ArchivioPresente(const QString &percorso);

} // namespace session
