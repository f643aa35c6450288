#include "host/Installazione.h"

#include "platform/db/Database.h"

#include <QFileInfo>

namespace host {

bool userDbVuoto(const QString &file)
{
    try {
        db::Database d;
        db::ConnectParams p;
        p.database = file;
        d.connect(p);
        db::Transaction t(d);
        db::Query altre(d, &t,
                        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                        "AND RDB$RELATION_NAME <> 'TABSCRIPT'");
        bool vuoto = altre.scalar().toLongLong() == 0;
        if (vuoto && d.tableExists(QStringLiteral("TABSCRIPT"))) {
            db::Query righe(d, &t, "SELECT COUNT(*) FROM TABSCRIPT");
            vuoto = righe.scalar().toLongLong() == 0;
        }
        t.commit();
        return vuoto;
    } catch (const db::Error &) {
        return false;
    }
}

bool installazionePresente(const QString &home)
{
    const QString userDb = home + "/user/user.fdb";
    if (!QFileInfo(userDb).isFile())
        return false;
    // The engine set as the module sets it before its first connection, so
    // that this look does not fix another one for the process.
    db::preparaMotoreCondiviso(home + "/firebird");
    return !userDbVuoto(userDb);
}

QString messaggioSenzaInstallazione(const QString &home)
{
    return QStringLiteral("La cartella %1 non contiene un'installazione (manca il database degli utenti "
                          "user/user.fdb): nessuna funzione può essere aperta.\n"
                          "Per creare l'installazione dimostrativa: quadrel --home %1 --init-demo\n"
                          "Per lavorare su un'installazione esistente: quadrel --home <cartella dell'installazione>")
        .arg(home);
}

} // namespace host
