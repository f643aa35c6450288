/*
 * Runs a session over two databases: the users' one, opened and checked by the constructor, and
 * the firm's archive, connected later from a path held among the in-memory session values. The
 * constructor sets m_userDbOk only after its checks pass, and the methods that work on the user
 * database test that flag first. SetUserPerNum must come before the per-user reads and writes,
 * because they take NumeroUtente and DittaCorrente from it. Settings go to TABX of the archive in
 * transactions apart from the main one. User parameters go to TABQUORVEN, and each write of one
 * also rebuilds the text copy in UTENTI.
 */
#include "framework/session/TTabXForm.h"
#include "platform/db/InUso.h"
#include "platform/core/Testo.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/session/ImpostazioniTabX.h"
#include "platform/core/Paths.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/FineOrdinata.h"
#include "platform/ui/Interaction.h"

#include <QDir>

#include <utility>
#include <vector>

namespace {

// The users' database is known by its own tables and the columns the suite
// reads of them (the host looks for the same): another program's table that
// happens to be named UTENTI is not it.
const std::vector<std::pair<QString, QStringList>> &tabelleUtenti()
{
    static const std::vector<std::pair<QString, QStringList>> tabelle{
        {QStringLiteral("UTENTI"), {QStringLiteral("CODICE"), QStringLiteral("NOMEUTENTE"), QStringLiteral("DITTA")}},
        {QStringLiteral("TABQUORVEN"),
         {QStringLiteral("UTENTE"), QStringLiteral("INTESTAZIONE"), QStringLiteral("PARAMETRO"), QStringLiteral("VALORE")}},
    };
    return tabelle;
}

// The refusal of a user database that is another program's (tables, but
// not the users' ones with their columns); empty for a user database or a
// new empty one. Read before anything is written into it.
QString databaseEstraneo(db::Database &utenti, const QString &cartella)
{
    // Collects whole tables ("TABQUORVEN") and single columns ("UTENTI.DITTA"), to be listed in
    // the refusal.
    QStringList mancano;
    bool tabellaUtenti = false;
    try {
        for (const auto &[tabella, colonne] : tabelleUtenti()) {
            // One catalogue read a table: no columns, no table.
            const QStringList ha = utenti.columnsOf(tabella);
            if (ha.isEmpty()) {
                mancano << tabella;
                continue;
            }
            // Stays true once UTENTI is seen, even if columns of it are missing; it only chooses
            // the wording of the refusal below.
            tabellaUtenti = tabellaUtenti || tabella == QLatin1String("UTENTI");
            for (const QString &c : colonne)
                if (!ha.contains(c))
                    mancano << tabella + QLatin1Char('.') + c;
        }
        if (mancano.isEmpty())
            return QString();
        // Something is missing, so what remains is to tell a new database from a foreign one.
        // TABSCRIPT is left out of the count because ensureTabScript may have created it here in
        // an earlier session; with no other relation the database passes as new.
        db::Transaction t(utenti, db::TransactionParams::readCommitted());
        t.start();
        db::Query altre(utenti, &t,
                        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                        "AND RDB$RELATION_NAME <> 'TABSCRIPT'");
        const bool estraneo = altre.scalar().toLongLong() > 0;
        t.commit();
        if (!estraneo)
            return QString();
    } catch (const db::Error &e) {
        // A failed read also gives a non-empty text, so the constructor refuses the database
        // rather than write into one it could not examine.
        return QStringLiteral("Errore di lettura del database degli utenti %1user.fdb:\n%2").arg(cartella, e.message());
    }
    const QString perche = tabellaUtenti
        ? QStringLiteral("ha una tabella UTENTI, ma non le tabelle e le colonne degli utenti di un'installazione: "
                         "mancano %1").arg(mancano.join(QStringLiteral(", ")))
        : QStringLiteral("non ha la tabella degli utenti");
    return QStringLiteral("Il file %1user.fdb è un database, ma non il database degli utenti di un'installazione (%2): "
                          "il file non è stato modificato.")
        .arg(cartella, perche);
}

} // namespace

// Each early return below leaves m_userDbOk false: the object exists and can still connect
// archives, but its user database methods give empty or false results. The two archive
// transactions do not wait on a lock: a conflict with another connection fails at once instead of
// blocking the window.
TTabXForm::TTabXForm(QObject *owner, int modalita)
    : QObject(owner), Modalita(modalita),
      IBTransaction1(IBDatabase1, db::TransactionParams::concurrencyNoWait()),
      IBTransaction2(IBDatabase2, db::TransactionParams::concurrencyNoWait()),
      TransazioneUser(IBDatabaseUser)
{
    IBDatabase1.setDefaultTransaction(&IBTransaction1);
    IBDatabase2.setDefaultTransaction(&IBTransaction2);
    IBDatabaseUser.setDefaultTransaction(&TransazioneUser);
    const QString host = platform::hostFolder();
    m_userFolder = host + "user/";
    // The folder must exist before ApriDatabase, which may have to create user.fdb in it.
    QDir().mkpath(m_userFolder);
    // Before the first connection of the process: every process of the
    // installation shares its embedded database files with the others.
    db::preparaMotoreCondiviso(host + "firebird");
    if (!session::ApriDatabase(IBDatabaseUser, m_userFolder, QStringLiteral("user.fdb"))) {
        ui::error(QStringLiteral("Errore inizializzazione database utenti"));
        return;
    }
    // Ended while the creation was being said: the session does no more.
    if (ui::fineInCorso())
        return;
    // Another program's database in the user database's place is named as
    // such and left as it is: nothing is created in it.
    if (const QString estraneo = databaseEstraneo(IBDatabaseUser, m_userFolder); !estraneo.isEmpty()) {
        ui::error(estraneo);
        return;
    }
    // Set before ensureTabScript: a failure to create TABSCRIPT is shown, but users and parameters
    // stay readable.
    m_userDbOk = true;
    ensureTabScript();
}


// The body runs before the members are destroyed, so the connections are closed while their
// transaction objects still exist.
TTabXForm::~TTabXForm()
{
    IBDatabase1.disconnect();
    IBDatabase2.disconnect();
    IBDatabaseUser.disconnect();
}

void TTabXForm::ensureTabScript()
{
    try {
        // The table is created once for the life of the database; later sessions leave here
        // without writing.
        if (IBDatabaseUser.tableExists(QStringLiteral("TABSCRIPT")))
            return;
        db::WriteScope scrittura(TransazioneUser);
        db::Query q(IBDatabaseUser, &TransazioneUser,
                    "CREATE TABLE TABSCRIPT(\n"
                    "PROGETTO VARCHAR(15) NOT NULL,\n"
                    "SCRIPTFORM VARCHAR(15) NOT NULL,\n"
                    "CONTESTO SMALLINT NOT NULL,\n"
                    "UTENTE VARCHAR(15) NOT NULL,\n"
                    "DESCRIZIONESITUAZIONE BLOB,\n"
                    "SCRIPT BLOB,\n"
                    "MODIFICATODAUTENTE SMALLINT,\n"
                    "DATAULTIMAMODIFICA DATE,\n"
                    "STATUS SMALLINT,\n"
                    "CONSTRAINT YZOTAB_CHIAVEPRIMARIA PRIMARY KEY (PROGETTO,SCRIPTFORM,CONTESTO,UTENTE));");
        q.exec();
        scrittura.commit();
    } catch (const db::Error &) {
        ui::error(QStringLiteral("Errore interno di CREATE: impossibile creare la tabella TABSCRIPT"));
    }
}

// The number is kept even when the user is not found, while name and firm are cleared first, so a
// failed call never leaves the former user's firm beside the new number. Failures are not shown
// here: the text goes into m_erroreUtente for the caller.
bool TTabXForm::SetUserPerNum(int numero)
{
    NumeroUtente = numero;
    NomeUtente.clear();
    DittaCorrente.clear();
    m_erroreUtente.clear();
    if (!m_userDbOk) {
        m_erroreUtente = QStringLiteral("Errore inizializzazione database utenti");
        return false;
    }
    // Name and firm are both read by the user's number: two users with the
    // same name never get each other's firm. The stored password is not
    // read: nothing in the module uses it.
    try {
        TransazioneUser.restart();
        db::Query q(IBDatabaseUser, &TransazioneUser, "SELECT NOMEUTENTE, DITTA FROM UTENTI WHERE CODICE = :C");
        q.bind("C", QString::number(numero));
        q.open();
        // Taken before the query is closed, since the result is needed after it.
        const bool trovato = !q.eof();
        if (trovato) {
            NomeUtente = q.asString("NOMEUTENTE");
            DittaCorrente = q.asString("DITTA");
        }
        q.close();
        if (!trovato)
            m_erroreUtente = QStringLiteral("Attenzione: l'utente numero %1 non esiste nel database utenti.").arg(numero);
        return trovato;
    } catch (const db::Error &e) {
        m_erroreUtente = QStringLiteral("Errore di lettura dell'utente numero %1 dal database utenti:").arg(numero) +
                         QLatin1Char('\n') + e.message();
        return false;
    }
}

// ---------------------------------------------------------------------------
QString TTabXForm::GetV(const QString &nome) const
{
    // Only the name is compared, while Inserisci also tells entries apart by type and user: of two
    // entries with one name, the one inserted first answers. A missing name and an empty text look
    // the same here; SetV returns false for the first.
    for (const Valore &v : m_valori)
        if (v.nome == nome)
            return v.testo;
    return QString();
}

bool TTabXForm::SetV(const QString &nome, const QString &testo)
{
    // Changes the text alone and adds nothing: a name must have gone through Inserisci before SetV
    // can reach it.
    for (Valore &v : m_valori)
        if (v.nome == nome) {
            v.testo = testo;
            return true;
        }
    return false;
}

void TTabXForm::Inserisci(const QString &tipo, const QString &nome, const QString &numero, const QString &testo,
                          const QString &data, const QString &memo, const QString &livello1,
                          const QString &livello2, const QString &utente)
{
    // An empty or non-numeric user becomes 0.
    const int u = utente.toInt();
    // Texts are kept whole (an archive path may be longer than 128 characters).
    for (Valore &v : m_valori)
        if (v.tipo == tipo && v.nome == nome && v.utente == u) {
            // The entry is overwritten in place and keeps its codice and its position, so the
            // order in which GetV searches does not change.
            v.numero = numero;
            v.testo = testo;
            v.data = data;
            v.memo = memo;
            v.livello1 = livello1;
            v.livello2 = livello2;
            return;
        }
    m_valori.push_back({m_nextCodice++, platform::primiCaratteri(tipo, 10), platform::primiCaratteri(nome, 64), numero, testo, data, memo, livello1, livello2, u});
}

void TTabXForm::InserisciQRV(const QString &nome, const QString &testo)
{
    // The entry is filed under the current NumeroUtente, which is 0 until SetUserPerNum is called.
    // Calling again for the same name and user replaces the text.
    Inserisci(QStringLiteral("QRV"), nome, QString(), testo, QString(), QString(), QString(), QString(),
              QString::number(NumeroUtente));
}

bool TTabXForm::ConnettiDatabase1(const QString &nome)
{
    QString folder, file;
    platform::splitPath(GetV(nome), folder, file);
    // The old connection is closed first, so after a failure the session is not left working on
    // the previous archive.
    IBDatabase1.disconnect();
    if (!session::ApriDatabase(IBDatabase1, folder, file)) {
        ui::error(QStringLiteral("Errore apertura archivio"));
        return false;
    }
    return true;
}

bool TTabXForm::ConnettiDatabase2(const QString &nome)
{
    IBDatabase2.disconnect();
    const QString percorso = GetV(nome).trimmed();
    try {
        // Thrown only to reach the catch below, so that an unset path is reported in the same
        // message as a failed connection.
        if (percorso.isEmpty())
            throw db::Error(QStringLiteral("archivio listini non impostato (%1)").arg(nome));
        db::ConnectParams p;
        p.database = percorso;
        IBDatabase2.connect(p);
    } catch (const db::Error &e) {
        ui::error(QStringLiteral("Errore apertura archivio listini\r") + e.message());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
QString TTabXForm::readTabX(const QString &column, const QString &nome, bool perUtente)
{
    // The callers in this class pass "TESTO" or "MEMO" as the column; it goes into the text, so it
    // must never come from user input. Without perUtente there is no condition on the user, and
    // the first row of the name answers, whoever it belongs to. A database error is not caught
    // here and reaches the caller.
    QString sql = QStringLiteral("SELECT %1 FROM TABX WHERE (NOME = :NOME)").arg(column);
    if (perUtente)
        sql += QStringLiteral(" AND (UTENTE = :UTENTE)");
    // Settings are read again and again: kept prepared on the connection,
    // read committed, so that a setting stored a moment ago (in a
    // transaction of its own) is read as stored.
    db::Query &q = IBDatabase1.keptStatement(db::Sql::Composta(sql), IBDatabase1.keptReadTransaction());
    // The statement is shared between calls, so its parameters are bound anew each time.
    q.bind("NOME", nome);
    if (perUtente)
        q.bind("UTENTE", NumeroUtente);
    q.open();
    // Copied before the close. A missing row and a NULL both give the empty text.
    QString r = q.eof() ? QString() : q.value(0).toString();
    q.close();
    return r;
}

bool TTabXForm::writeTabX(const QString &column, const QString &nome, const QString &valore, bool perUtente)
{
    // A transaction of its own: storing a setting commits nothing of the
    // work a window has pending in the session's main transaction.
    try {
        db::WriteScope scrittura(IBDatabase1, db::TransactionParams::concurrencyNoWait());
        // The writer lives for this one statement. If it throws, because the value is too long or
        // the database fails, the commit below is not reached and the caller gets false without a
        // message, so it has to check the result.
        session::ImpostazioniTabX(IBDatabase1, scrittura.transaction(), column)
            .scrivi(nome, valore, perUtente, NumeroUtente);
        scrittura.commit();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

QString TTabXForm::ValoreTabX(const QString &nome, bool perUtente) { return readTabX("TESTO", nome, perUtente); }

QHash<QString, QString> TTabXForm::ValoriTabX(const QStringList &nomi)
{
    QHash<QString, QString> valori;
    if (nomi.isEmpty())
        return valori;
    QStringList segnaposto;
    for (qsizetype i = 0; i < nomi.size(); ++i)
        segnaposto << QStringLiteral("?");
    // The text depends on how many names are asked, not on which ones: two lists of three names
    // use the same "IN (?,?,?)" statement, while a list of four has its own.
    db::Query &q = IBDatabase1.keptStatement(
        db::Sql::Composta(QStringLiteral("SELECT NOME, TESTO FROM TABX WHERE NOME IN (%1)").arg(segnaposto.join(QLatin1Char(',')))),
        IBDatabase1.keptReadTransaction());
    for (qsizetype i = 0; i < nomi.size(); ++i)
        q.bind(int(i), nomi[i]);
    // The first row of a name, as ValoreTabX reads it; names matched as the
    // archive's collation and a padded column may match them (case and
    // trailing blanks aside).
    QHash<QString, QString> lette;
    for (q.open(); !q.eof(); q.next()) {
        // The folded name is the key: a row stored as "LOGO  " becomes "logo" and answers a
        // request for "Logo".
        const QString nome = q.value(0).toString().trimmed().toCaseFolded();
        if (!lette.contains(nome))
            lette.insert(nome, q.value(1).toString());
    }
    q.close();
    // Keyed by the name as the caller wrote it, so each requested name has an entry, empty when no
    // row was found. A name given twice simply overwrites its own entry.
    for (const QString &n : nomi)
        valori.insert(n, lette.value(n.toCaseFolded()));
    return valori;
}
bool TTabXForm::SettaValoreTabX(const QString &nome, const QString &valore, bool perUtente)
{
    return writeTabX("TESTO", nome, valore, perUtente);
}
QString TTabXForm::ValoreMTabX(const QString &nome, bool perUtente) { return readTabX("MEMO", nome, perUtente); }
bool TTabXForm::SettaValoreMTabX(const QString &nome, const QString &valore, bool perUtente)
{
    return writeTabX("MEMO", nome, valore, perUtente);
}

// ---------------------------------------------------------------------------
QString TTabXForm::CaricaParametro(const QString &nome)
{
    // The section searched is the current firm, so a parameter that ScriviParametroQuorven stored
    // under another section is not found here.
    if (!m_userDbOk)
        return QString();
    try {
        db::Query q(IBDatabaseUser, &TransazioneUser,
                    "SELECT VALORE FROM TABQUORVEN WHERE (UTENTE = :U) AND (INTESTAZIONE = :I) AND (PARAMETRO = :P)");
        q.bind("U", QString::number(NumeroUtente));
        q.bind("I", DittaCorrente);
        q.bind("P", nome);
        q.open();
        // A parameter without a row gives the empty text silently; only a failed read shows a
        // message.
        QString r = q.eof() ? QString() : q.value(0).toString();
        q.close();
        return r;
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno di SELECT: impossibile leggere il parametro %1 "
                                                    "dalla tabella dei parametri")
                                             .arg(nome) +
                                         QLatin1Char('\n'),
                                     e));
        return QString();
    }
}

QStringList TTabXForm::CaricaParametri(const QStringList &nomi)
{
    QStringList valori;
    if (!m_userDbOk) {
        // The result has as many entries as nomi even without a database, so callers can match the
        // two lists by index.
        for (qsizetype i = 0; i < nomi.size(); ++i)
            valori << QString();
        return valori;
    }
    try {
        // Every data module reads them as it is made: kept prepared.
        db::Query &q = IBDatabaseUser.keptStatement(
            u"SELECT VALORE FROM TABQUORVEN WHERE (UTENTE = :U) AND (INTESTAZIONE = :I) AND (PARAMETRO = :P)",
            TransazioneUser);
        // A value is appended only once it has been read, so on an error the length of valori is
        // the index of the first name still to read: with five names and a failure on the third,
        // it is 2 and the catch resumes at nomi[2].
        for (const QString &nome : nomi) {
            q.bind("U", QString::number(NumeroUtente));
            q.bind("I", DittaCorrente);
            q.bind("P", nome);
            q.open();
            valori << (q.eof() ? QString() : q.value(0).toString());
            q.close();
        }
    } catch (const db::Error &) {
        // The rest one by one, each failure with its message.
        while (valori.size() < nomi.size())
            valori << CaricaParametro(nomi[valori.size()]);
    }
    return valori;
}

// Updates the row of this user, section and name, or inserts it when there is none, then rebuilds
// the user's text copy. The existence check comes first and alone, because its failure must stop
// the whole write.
void TTabXForm::ScriviParametroQuorven(const QString &sezione, const QString &nome, const QString &valore)
{
    if (!m_userDbOk)
        return;
    const QString u = QString::number(NumeroUtente);
    bool exists = false;
    try {
        TransazioneUser.restart();
        db::Query sel(IBDatabaseUser, &TransazioneUser,
                      "SELECT COUNT(*) FROM TABQUORVEN WHERE (UTENTE = :U) AND (INTESTAZIONE = :I) AND (PARAMETRO = :P)");
        sel.bind("U", u);
        sel.bind("I", sezione);
        sel.bind("P", nome);
        exists = sel.scalar().toInt() > 0;
    } catch (const db::Error &e) {
        // Not knowing whether the row exists, an insert could add a second
        // one: nothing is written, the table and its copy stay as they are.
        try {
            // An error of the rollback itself is dropped, so that the user sees the one that
            // caused it.
            TransazioneUser.rollback();
        } catch (const db::Error &) {
        }
        ui::error(db::messaggioPasso(
            QStringLiteral("Errore interno di SELECT: impossibile leggere la tabella dei parametri") + QLatin1Char('\n'),
            e));
        return;
    }
    if (!exists) {
        try {
            db::WriteScope scrittura(TransazioneUser);
            db::Query mx(IBDatabaseUser, &TransazioneUser, "SELECT MAX(PROGRESSIVO) FROM TABQUORVEN WHERE (UTENTE = :U)");
            mx.bind("U", u);
            QVariant m = mx.scalar();
            // PROGRESSIVO numbers the rows of one user across all sections: the first row gets 1,
            // and after a highest value of 7 the new one gets 8. ScriviQuorven sorts by it, so new
            // parameters come last in their section.
            const int progressivo = m.isNull() ? 1 : m.toInt() + 1;
            db::Query ins(IBDatabaseUser, &TransazioneUser,
                          "INSERT INTO TABQUORVEN (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) "
                          "VALUES (:U, :I, :P, :V, :N)");
            ins.bind("U", u);
            ins.bind("I", sezione);
            ins.bind("P", nome);
            // An empty value is stored as NULL, here and in the update below; reading it back
            // gives the empty text in both cases.
            ins.bind("V", valore.isEmpty() ? QVariant() : QVariant(valore));
            ins.bind("N", progressivo);
            ins.exec();
            scrittura.commit();
        } catch (const db::Error &e) {
            // A message meant for the user is shown as it is; any other error is replaced by a
            // general sentence.
            ui::error(!db::perUtente(e)
                          ? QStringLiteral("Errore interno di INSERT: impossibile aggiornare la tabella dei parametri")
                          : e.message());
        }
    } else {
        try {
            db::WriteScope scrittura(TransazioneUser);
            db::Query upd(IBDatabaseUser, &TransazioneUser,
                          "UPDATE TABQUORVEN SET VALORE = :V WHERE (UTENTE = :U) AND (INTESTAZIONE = :I) AND (PARAMETRO = :P)");
            upd.bind("V", valore.isEmpty() ? QVariant() : QVariant(valore));
            upd.bind("U", u);
            upd.bind("I", sezione);
            upd.bind("P", nome);
            upd.exec();
            scrittura.commit();
        } catch (const db::Error &e) {
            ui::error(!db::perUtente(e)
                          ? QStringLiteral("Errore interno di UPDATE: impossibile aggiornare la tabella dei parametri")
                          : e.message());
        }
    }
    // Reached even when the insert or update failed and was reported. The copy is rebuilt from the
    // rows the table really holds, not from the value passed in.
    ScriviQuorven(NumeroUtente);
}

// Writes the user's parameters as one text in the INI manner into UTENTI.QUORVEN. Rows (A, x, 1),
// (A, y, 2) and (B, z, 3) become "[A]", "x=1", "y=2", "[B]", "z=3", each on its own line. Reading
// and writing share one transaction, committed at the end.
void TTabXForm::ScriviQuorven(int utente)
{
    if (!m_userDbOk)
        return;
    try {
        db::WriteScope scrittura(TransazioneUser);
        db::Query q(IBDatabaseUser, &TransazioneUser,
                    "SELECT INTESTAZIONE, PARAMETRO, VALORE FROM TABQUORVEN WHERE (UTENTE = :U) AND "
                    "(INTESTAZIONE IS NOT NULL) ORDER BY INTESTAZIONE, PROGRESSIVO, UTENTE");
        q.bind("U", QString::number(utente));
        QString text;
        QString section;
        bool first = true;
        for (q.open(); !q.eof(); q.next()) {
            const QString s = q.asString("INTESTAZIONE");
            // The rows come sorted by section, so a change of name is enough to open a new
            // heading. `first` is needed because an empty first section would equal the initial
            // empty `section` and get no heading.
            if (first || s != section) {
                if (s.isEmpty() && !first)
                    continue; // an empty section after another one adds nothing
                text += "[" + s + "]\n";
                section = s;
                first = false;
            }
            const QString name = q.asString("PARAMETRO");
            // A row without a parameter name stands for a blank line in the text.
            if (name.isEmpty())
                text += "\n";
            else
                text += name + "=" + q.asString("VALORE") + "\n";
        }
        q.close();
        db::Query upd(IBDatabaseUser, &TransazioneUser, "UPDATE UTENTI SET QUORVEN = :T WHERE CODICE = :U");
        // With no rows left the copy becomes NULL, so old text does not outlive the parameters.
        upd.bind("T", text.isEmpty() ? QVariant() : QVariant(text));
        upd.bind("U", QString::number(utente));
        upd.exec();
        scrittura.commit();
    } catch (const db::Error &e) {
        ui::error(!db::perUtente(e)
                      ? QStringLiteral("Errore interno di UPDATE: impossibile aggiornare i parametri quorven dell'utente")
                      : e.message());
    }
}

QString TTabXForm::ValoreGeneratore(const QString &nome)
{
    // Firebird generators stand outside transaction control: a value taken here is not given back
    // if IBTransaction1 rolls back, so the numbers are unique but may have gaps. A database error
    // passes to the caller.
    return QString::number(IBDatabase1.nextGeneratorValue(nome, 1, &IBTransaction1));
}

// Records a window's handle in the row that BRUVOLOGFUNZ has for it. True means that the statement
// ran and was committed, not that a row matched: the number of updated rows is not looked at. A
// failure gives false without a message.
bool TTabXForm::ScritturaHandleDiApertura(int idFinestra, qint64 handle)
{
    if (!m_userDbOk)
        return false;
    try {
        TransazioneUser.restart();
        db::Query q(IBDatabaseUser, &TransazioneUser,
                    "UPDATE BRUVOLOGFUNZ SET HANDLEFINESTRA = :H WHERE IDFINESTRA = :I");
        q.bind("H", QString::number(handle));
        q.bind("I", QString::number(idFinestra));
        q.exec();
        // Makes the update permanent, and so visible to other connections, while the transaction
        // stays usable for the next statement.
        TransazioneUser.commitRetaining();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}
