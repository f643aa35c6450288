#pragma once
// Reaching a Firebird database from the folder where it lives, guided by the
// dati.ini beside it; window positions in STOPOS1; SQL text helpers.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

class QWidget;

namespace session {

// What ApriDatabase needs of a connection: connect, create, and whether a
// failed connect means "there is no such database file" (the only case in
// which a database may be created).
class Connector {
public:
    enum class Result { Connected, Missing, Failed };
    virtual ~Connector() = default;
    virtual Result connect(const QString &name, const QString &user, const QString &password) = 0;
    virtual bool create(const QString &name, const QString &user, const QString &password) = 0;
    // The reason of the last failure, as the user reads it (the engine's
    // own words go to the log).
    virtual QString lastError() const = 0;
};

// A connector over a db::Database. Local paths count as missing when the
// file does not exist; on a server, when the server could not open the file
// of an absolute path (never for an alias, a refused login or an
// unreachable server): the caller then creates it only where the folder does
// not hold the file either.
class DatabaseConnector : public Connector {
public:
    explicit DatabaseConnector(db::Database &database) : m_db(database) {}
    Result connect(const QString &name, const QString &user, const QString &password) override;
    bool create(const QString &name, const QString &user, const QString &password) override;
    QString lastError() const override { return m_error; }

private:
    db::Database &m_db;
    QString m_error;
};

// Splits "server:path" (a one-letter "server" is a Windows drive, not a server).
bool isRemoteName(const QString &name);

// Connects; creates the database only when the connector says it is truly
// missing (then *missing is set, whether the creation succeeded or not) and
// the caller allows it (`creabile`).
bool ConnettiOCreaDatabase(Connector &c, const QString &path, const QString &server,
                           const QString &drive, const QString &user, const QString &password,
                           bool *missing = nullptr, bool creabile = true);
bool ApriDatabase(Connector &c, const QString &folder, const QString &fileName, const QString &user,
                  const QString &password, QWidget *owner = nullptr);
// Convenience: ApriDatabase over a db::Database.
bool ApriDatabase(db::Database &database, const QString &folder, const QString &fileName,
                  const QString &user = QString(), const QString &password = QString());

struct ServerInfo {
    QString server, drive;
};
// Reads the server from dati.ini, asking for it when none is written there;
// the answer is written into dati.ini only when `scriviRisposta`.
ServerInfo LeggiServerDaDatiIni(const QString &folder, QWidget *owner = nullptr, bool scriviRisposta = true);
void ScriviServerInDatiIni(const QString &folder, const ServerInfo &s);

struct UncResult {
    QString path;
    bool shareHasName = false;
    bool failed = false;
};
UncResult ConvertiPercorsoUNC(const QString &networkFolder, const QString &percorsoNelServer);

// Window positions (table STOPOS1 of the archive), written through the
// grid's store (grid::storeWindowPosition, grid::storeWindowDivider).
void SalvaPosizioneFinestra(QWidget *window, int utente, int situazione, int progetto, db::Database &database);
void CaricaPosizioneFinestra(QWidget *control, int utente, int situazione, int progetto, db::Database &database);
// The size of the first pane of a window's splitter (the pages above its
// grid), kept in INFO1 of the window's own row; SalvaPosizioneFinestra writes
// the row first. Caricare gives 0 when nothing is stored.
void SalvaDivisoreFinestra(int primoRiquadro, int utente, int situazione, int progetto, db::Database &database);
int CaricaDivisoreFinestra(int utente, int situazione, int progetto, db::Database &database);
// Both of a window's row in one read: moves and sizes `control` as stored
// and gives the first pane's size (0 when nothing is stored). An archive
// whose STOPOS1 lacks INFO1 gets the position alone, and 0.
int CaricaPosizioneEDivisore(QWidget *control, int utente, int situazione, int progetto, db::Database &database);

// Day-first quoted dates rewritten month first.
QString ConvertiDateSQL(const QString &sql);
// The module's rule for free text stored through SQL: apostrophes become "´".
QString ApiceAcuto(const QString &text);

} // namespace session
