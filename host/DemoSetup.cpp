#include "host/DemoSetup.h"
#include "host/Installazione.h"

#include "module/EntryRoad.h"
#include "platform/db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>

namespace host {

namespace {

// The files every export of the module writes and the program that opens
// them, for every user of the demo firm: the exports work from the first run.
void aggiungiProgrammiExport(const QString &archive, const QString &home)
{
    const QString cartella = home + "/export";
    QDir().mkpath(cartella);
    // The desktop's opener when there is one; none: the file is written and
    // left closed.
    const QString apri = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    db::Database d;
    db::ConnectParams p;
    p.database = archive;
    d.connect(p);
    db::Transaction t(d);
    t.start();
    const struct {
        const char *programma, *contenuto, *file;
    } righe[] = {
        {"EXCEL", "STPARTITARIO", "Partitario.xlsx"},
    };
    for (const auto &r : righe) {
        db::Query q(d, &t,
                    "INSERT INTO PERCORSIPROGRAMMI (IDUTENTE, PROGRAMMA, NOMECONTENUTO, PERCORSOPROGRAMMA, "
                    "PERCORSOCONTENUTO) VALUES (-1, ?, ?, ?, ?)");
        q.bind(0, QString::fromLatin1(r.programma));
        q.bind(1, QString::fromLatin1(r.contenuto));
        q.bind(2, apri.isEmpty() ? QVariant() : QVariant(apri));
        q.bind(3, cartella + "/" + QString::fromLatin1(r.file));
        q.exec();
    }
    t.commit();
}

// The sample electronic invoices the firm issued, copied beside the archive,
// and the demo user's setting of the import window that names their folder.
void addEInvoiceSamples(const QString &archive, const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir samples(from);
    for (const QString &f : samples.entryList(QDir::Files))
        QFile::copy(samples.filePath(f), to + "/" + f);
    db::Database d;
    db::ConnectParams p;
    p.database = archive;
    d.connect(p);
    db::Transaction t(d);
    t.start();
    db::Query q(d, &t,
                "INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) "
                "VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'AcqFtElCli_Percorso', ?, 1)");
    q.bind(0, to);
    q.exec();
    t.commit();
}

// A database made whole beside its final name and put in place only when
// complete: a making that breaks off leaves no half-made file that a later
// start would take for a finished one.
void fattoPerIntero(const QString &finale, const std::function<void(const QString &)> &fai)
{
    const QString nuovo = finale + QStringLiteral(".nuovo");
    try {
        fai(nuovo);
    } catch (...) {
        QFile::remove(nuovo);
        throw;
    }
    if (!QFile::rename(nuovo, finale)) {
        QFile::remove(nuovo);
        throw db::Error(QStringLiteral("impossibile mettere al suo posto %1").arg(finale));
    }
}

} // namespace

bool createDemoInstallation(const QString &home, const QString &schemaDir, QString *message)
{
    const QString userDb = home + "/user/user.fdb";
    const QString archive = home + "/dati/demo/archivio.fdb";
    const QString listini = home + "/dati/demo/listini.fdb";
    QString trovato;
    const StatoInstallazione prima = esaminaInstallazione(home, &trovato);
    if (prima == StatoInstallazione::NonLeggibile || prima == StatoInstallazione::SolaLettura ||
        prima == StatoInstallazione::InUso) {
        // A folder this login cannot read may hold the firm's users.
        *message = messaggioInstallazione(home, prima, trovato);
        return false;
    }
    if (QFileInfo::exists(userDb) || QFileInfo(userDb).isSymLink()) {
        switch (const StatoInstallazione stato = prima) {
        case StatoInstallazione::Presente:
            *message = QStringLiteral("Installazione già presente in %1").arg(home);
            return true;
        case StatoInstallazione::Danneggiato:
        case StatoInstallazione::Estraneo:
        case StatoInstallazione::NonLeggibile:
        case StatoInstallazione::SolaLettura:
        case StatoInstallazione::InUso:
            // What is there may be the firm's users: never made over.
            *message = messaggioInstallazione(home, stato, trovato);
            return false;
        case StatoInstallazione::Mancante:
        case StatoInstallazione::Vuoto:
            break;
        }
        if (!QFile::remove(userDb)) {
            *message = QStringLiteral("Creazione dell'installazione non riuscita: impossibile sostituire %1").arg(userDb);
            return false;
        }
    }
    try {
        // The folders first: one that cannot be made or written into is
        // named, rather than left to the database engine's report on the
        // first file it cannot create.
        for (const QString &cartella : {home + "/user", home + "/dati/demo", home + "/bin/Report", home + "/tmp"}) {
            if (!QDir().mkpath(cartella))
                throw db::Error(QStringLiteral("impossibile creare la cartella %1").arg(cartella));
            if (!QFileInfo(cartella).isWritable())
                throw db::Error(QStringLiteral("impossibile scrivere nella cartella %1").arg(cartella));
        }
        if (!QFile::exists(archive))
            fattoPerIntero(archive, [&](const QString &file) {
                db::createFromSchema(file, {schemaDir + "/archive", schemaDir + "/demo"});
                aggiungiProgrammiExport(file, home);
                addEInvoiceSamples(file, schemaDir + "/demo/fatture_elettroniche",
                                   home + "/dati/demo/fatture_elettroniche");
            });
        if (!QFile::exists(listini))
            fattoPerIntero(listini, [&](const QString &file) { db::createFromSchema(file, {schemaDir + "/listini"}); });
        // The user database last: its presence tells that the installation
        // is there.
        fattoPerIntero(userDb, [&](const QString &file) {
            db::createFromSchema(file, {schemaDir + "/user"});
            db::Database d;
            db::ConnectParams p;
            p.database = file;
            d.connect(p);
            db::Transaction t(d);
            auto run = [&](const QString &sql, const QVariantList &values) {
                db::Query q(d, &t, db::Sql::Composta(sql));
                for (int i = 0; i < values.size(); ++i)
                    q.bind(i, values[i]);
                q.exec();
            };
            run("INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) VALUES (?, ?, NULL, ?)",
                {QStringLiteral("1"), QStringLiteral("admin"), QStringLiteral("DEMO")});
            const QStringList names{"Archivio", "Directory bin", "Directory tabelle temporanee", "MagazzinoCorrente",
                                    "ArchivioListini"};
            const QStringList values{archive, home + "/bin", home + "/tmp", QStringLiteral("1"), listini};
            QString ini = QStringLiteral("[DEMO]\n");
            for (int i = 0; i < names.size(); ++i) {
                run("INSERT INTO TABQUORVEN (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) VALUES (?, ?, ?, ?, ?)",
                    {QStringLiteral("1"), QStringLiteral("DEMO"), names[i], values[i], i + 1});
                ini += names[i] + "=" + values[i] + "\n";
            }
            run("UPDATE UTENTI SET QUORVEN = ? WHERE CODICE = ?", {ini, QStringLiteral("1")});
            for (const entry::FunctionInfo &f : entry::functions())
                run("INSERT INTO BRUVOLOGFUNZ (IDFINESTRA, DESCRIZIONE, MODULO, FUNZIONE) VALUES (?, ?, ?, ?)",
                    {QString::number(f.ordinal), QString::fromUtf8(f.caption), QStringLiteral("Quadrel"),
                     QString::fromUtf8(f.exportName)});
            t.commit();
        });
        *message = QStringLiteral("Creata l'installazione dimostrativa in %1").arg(home);
        return true;
    } catch (const db::Error &e) {
        *message = QStringLiteral("Creazione dell'installazione non riuscita: ") + e.message();
        return false;
    }
}

} // namespace host
