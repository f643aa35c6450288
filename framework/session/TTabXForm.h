#pragma once
// The session: one per entry-point call. It holds the user of the call, the
// connection to the firm's archive with its main transaction, the connection
// to the user database, the in-memory session values, and the stored
// settings, user parameters, generator values and the host write-back.

#include "platform/db/Database.h"

#include <QObject>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class TTabXForm : public QObject {
    Q_OBJECT
public:
    // Opens (or creates) the user database user/user.fdb beside the host
    // program and adds TABSCRIPT when missing. Failures are shown to the user
    // ("Errore inizializzazione database utenti"); the session then has no
    // user database (userDatabaseOk() is false).
    explicit TTabXForm(QObject *owner = nullptr, int modalita = 0);
    ~TTabXForm() override;

    // --- user ---------------------------------------------------------------
    // Reads the user's name and current company by number. False when the
    // user database has no such user or cannot be read: ErroreUtente() then
    // says which, for the caller to report.
    bool SetUserPerNum(int numero);
    QString ErroreUtente() const { return m_erroreUtente; }
    QString GetNomeUser() const { return NomeUtente; }
    int GetNumUser() const { return NumeroUtente; }
    bool userDatabaseOk() const { return m_userDbOk; }
    QString userFolder() const { return m_userFolder; }

    int Modalita = 0;
    int NumeroUtente = 0;
    QString NomeUtente;
    QString DittaCorrente;

    // --- session values ----------------------------------------------------
    QString GetV(const QString &nome) const;
    bool SetV(const QString &nome, const QString &testo);
    void Inserisci(const QString &tipo, const QString &nome, const QString &numero, const QString &testo,
                   const QString &data, const QString &memo, const QString &livello1, const QString &livello2,
                   const QString &utente);
    // Convenience for the module's own values (type "QRV", this user).
    void InserisciQRV(const QString &nome, const QString &testo);

    // Connects IBDatabase1 to the database whose full path is the session
    // value `nome`; shows "Errore apertura archivio" on failure.
    bool ConnettiDatabase1(const QString &nome);
    // Connects IBDatabase2 to the price-list database whose connection
    // string (a path, or server:path) is the session value `nome`; never
    // creates one. Shows "Errore apertura archivio listini" on failure.
    bool ConnettiDatabase2(const QString &nome);

    // --- stored settings (TABX of the archive) ------------------------------
    QString ValoreTabX(const QString &nome, bool perUtente);
    // The company-wide values of several settings by one read, each as
    // ValoreTabX gives it (a setting without a row: the empty text).
    QHash<QString, QString> ValoriTabX(const QStringList &nomi);
    bool SettaValoreTabX(const QString &nome, const QString &valore, bool perUtente);
    QString ValoreMTabX(const QString &nome, bool perUtente);
    bool SettaValoreMTabX(const QString &nome, const QString &valore, bool perUtente);

    // --- user parameters (TABQUORVEN of the user database) -----------------
    // A read that fails is reported (and gives the empty text); a write whose
    // read of the existing row fails is reported and writes nothing.
    QString CaricaParametro(const QString &nome);
    // Several at once, in their order, through one prepared statement;
    // the same values and messages as reading them one by one.
    QStringList CaricaParametri(const QStringList &nomi);
    void ScriviParametroQuorven(const QString &sezione, const QString &nome, const QString &valore);
    void ScriviQuorven(int utente);

    // --- generators, host ----------------------------------------------------
    QString ValoreGeneratore(const QString &nome);
    bool ScritturaHandleDiApertura(int idFinestra, qint64 handle);

    // --- connections ---------------------------------------------------------
    db::Database IBDatabase1;       // the firm's archive
    db::Transaction IBTransaction1; // main transaction: concurrency, no wait
    // The suppliers' price lists: the caller opens the connection
    // (ConnettiDatabase2); the stock services read it in IBTransaction2.
    db::Database IBDatabase2;
    db::Transaction IBTransaction2; // concurrency, no wait
    db::Database IBDatabase3, IBDatabase4, IBDatabase5; // further slots, unused
    db::Database IBDatabaseUser;    // user/user.fdb
    db::Transaction TransazioneUser;

private:
    struct Valore {
        int codice;
        QString tipo, nome, numero, testo, data, memo, livello1, livello2;
        int utente;
    };
    std::vector<Valore> m_valori;
    int m_nextCodice = 1;
    bool m_userDbOk = false;
    QString m_userFolder;
    QString m_erroreUtente;

    QString readTabX(const QString &column, const QString &nome, bool perUtente);
    bool writeTabX(const QString &column, const QString &nome, const QString &valore, bool perUtente);
    void ensureTabScript();
};
