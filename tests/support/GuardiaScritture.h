#pragma once
// The tables' owners checked at run time, under the tests: every statement a
// test program runs that writes a table (db::setWriteObserver) is checked
// against the owners' list, schema/owners.txt, by the source file that
// spelled it. The build's writers check reads the sources; this one reads
// what runs, so a table named at run time is seen with its real name. A
// write outside the table's owners fails the running test, naming the table,
// the file and line, and the statement.
//
// The list's lines, as the build's check reads them:
//   <TABLE> <file> [<file> ...]              the files that may write the table
//   runtime <file> <TABLE> [<TABLE> ...]     a file that composes the table's
//                                            name at run time
//   mark <TABLE> <COLUMN>[,<COLUMN>...] <file> [<file> ...]
//                                            a file that may only UPDATE the
//                                            table setting only those columns
//   lock <file> <TABLE>|* [<TABLE> ...]      a file that only locks rows: its
//                                            writes are UPDATE <t> SET <k>=<k>
//                                            WHERE ... of those tables ("*": any)
//   created <file>                           a file that fills only work tables
//                                            of its own (none of the schema's)
//   upgrade <file>                           a one-time step (the archive
//                                            upgrade, the demo set-up): any write
// Files not looked at by the build's check (the tests, the benchmarks, the
// schema, the stand-ins of other programs) are not looked at here either.
//
// What the engine runs on the statement's behalf is read from the schema's
// scripts (Catalogo): a write through a view is a write of each of its base
// tables; a statement that names one of the schema's procedures, functions
// or package bodies (a SELECT from a selectable procedure, a function in an
// expression, EXECUTE PROCEDURE), or a view that does, makes each write that
// routine makes (through the routines and views it names in turn), as a
// write of the file that spelled the statement: that file must be allowed
// each of them as if it spelled them itself. A procedure, function, trigger,
// view or package made or changed (CREATE, CREATE OR ALTER, RECREATE, ALTER)
// is allowed in the "upgrade" files alone.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>
#include <utility>
#include <vector>

namespace qt {

// One write of a statement: INSERT, UPDATE, DELETE, MERGE or UPDATE OR INSERT
// (keywords as the engine reads them, upper-cased and single-spaced), the
// table upper-cased, and for an UPDATE the columns its SET assigns.
struct Scrittura {
    QString tipo;
    QString tabella;
    QStringList colonne;
    // A row lock's shape: "UPDATE <t> SET <k>=<k>[, ...] WHERE ...".
    bool blocco = false;
    // What makes the write when the statement does not spell it ("the view
    // V", "the procedure P"); empty when spelled.
    QString via = {};
    bool operator==(const Scrittura &) const = default;
};

// Every write a statement's text makes, read as the engine reads it: any
// case, a double-quoted name, comments and quoted values skipped; the texts
// its EXECUTE STATEMENTs run are read too, and one whose text is known only
// at run time is a write of its own ("EXECUTE STATEMENT", no table) that
// only the database layer may make.
std::vector<Scrittura> scrittureDi(const QString &sql);

// Every procedure, function, trigger, view or package a statement's text
// makes or changes: tipo the DDL ("CREATE OR ALTER PROCEDURE", "ALTER
// TRIGGER", "CREATE <kind composed>" when its kind is composed at run time),
// tabella the object's name, also in the texts its EXECUTE STATEMENTs run.
std::vector<Scrittura> oggettiDi(const QString &sql);

// Whether a Scrittura is the DDL of a routine or a view (oggettiDi).
bool ddlDiOggetto(const Scrittura &s);

// The views, procedures, functions and package bodies of the schema's
// scripts, with what each writes and what each names.
class Catalogo {
public:
    // Adds the objects a script makes (its statements read with SET TERM).
    void leggi(const QString &script);

    // The base tables of a view (through the views it reads); empty when
    // `nome` names no view.
    QStringList tabelleDi(const QString &nome) const;

    // The writes the engine makes for a statement's text that the text does
    // not spell: those of each routine or view it names, in turn of those
    // they name; each with its `via`.
    std::vector<Scrittura> attraverso(const QString &sql) const;

private:
    struct Oggetto {
        QString tipo; // "view", "procedure", "function", "package"
        std::vector<Scrittura> scritture;
        QSet<QString> nomi;    // the words of its text
        QStringList tabelle;   // a view's FROM and JOIN names
    };
    void raccogli(const QSet<QString> &nomi, QSet<QString> &visti, std::vector<Scrittura> &out) const;
    QHash<QString, Oggetto> m_oggetti;
};

// A source file's place in the checkout ("stock/ScritturaDocumenti.cpp")
// from the name the compiler gave it (absolute, or relative to the build
// folder); empty when it is no file of the checkout (a library's header).
QString fileDelCheckout(const QString &nomeCompilato);

// Whether the build's writers check leaves the file out (tests, schema, ...).
bool fuoriDalControllo(const QString &file);

// The tables a schema script creates, upper-cased.
QSet<QString> tabelleCreate(const QString &script);

class ElencoProprietari {
public:
    static ElencoProprietari leggi(const QString &testo);

    // Why `file` may not make the write; empty when it may.
    QString rifiuto(const Scrittura &s, const QString &file) const;

private:
    struct Marca {
        QString file;
        QSet<QString> colonne;
    };
    QHash<QString, QSet<QString>> m_proprietari;      // table -> files
    QHash<QString, QSet<QString>> m_runtime;          // file -> tables ("*")
    QHash<QString, std::vector<Marca>> m_marche;      // table -> marks
    QSet<QString> m_aggiornamenti;                    // upgrade files
    QHash<QString, QSet<QString>> m_blocchi;          // file -> tables ("*")
    QSet<QString> m_create;                           // files of "created" lines
};

class GuardiaScritture {
public:
    // The guard over schema/owners.txt of this checkout.
    static GuardiaScritture &istanza();

    // `tabelle`: the tables the schema declares (none: every table is
    // checked); a write of another table (one a test made for itself) is
    // not checked.
    // `catalogo`: the schema's views and routines.
    explicit GuardiaScritture(ElencoProprietari elenco, QSet<QString> tabelle = {}, Catalogo catalogo = {})
        : m_elenco(std::move(elenco)), m_tabelle(std::move(tabelle)), m_catalogo(std::move(catalogo))
    {
    }

    // What is wrong with `sql` spelled at file:line (the compiler's name of
    // the file); empty when nothing.
    QString controlla(const QString &sql, const QString &nomeCompilato, unsigned riga);

    // Fails the running test when `sql` is wrong (each wrong statement once
    // a test).
    void osserva(const QString &sql, const QString &nomeCompilato, unsigned riga);

private:
    ElencoProprietari m_elenco;
    QSet<QString> m_tabelle;
    Catalogo m_catalogo;
    std::mutex m_mutex;
    QHash<QString, QString> m_esiti; // file, line and text -> what is wrong
    QSet<QString> m_segnalati;       // reported in the running test
    const void *m_test = nullptr;
};

} // namespace qt
