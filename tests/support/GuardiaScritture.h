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
    bool operator==(const Scrittura &) const = default;
};

// Every write a statement's text makes, read as the engine reads it: any
// case, a double-quoted name, comments and quoted values skipped; the texts
// its EXECUTE STATEMENTs run are read too, and one whose text is known only
// at run time is a write of its own ("EXECUTE STATEMENT", no table) that
// only the database layer may make.
std::vector<Scrittura> scrittureDi(const QString &sql);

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
    explicit GuardiaScritture(ElencoProprietari elenco, QSet<QString> tabelle = {})
        : m_elenco(std::move(elenco)), m_tabelle(std::move(tabelle))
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
    std::mutex m_mutex;
    QHash<QString, QString> m_esiti; // file, line and text -> what is wrong
    QSet<QString> m_segnalati;       // reported in the running test
    const void *m_test = nullptr;
};

} // namespace qt
