#pragma once
#include <QString>

namespace host {
// Creates, when missing, the demo installation under `home`: user/user.fdb
// with user 1 working on firm "DEMO", its parameters, the host's window rows,
// and the firm's archive dati/demo/archivio.fdb with the demo firm. An
// existing installation is left as it is.
bool createDemoInstallation(const QString &home, const QString &schemaDir, QString *message);
}
