#pragma once
// Shapes of a query that hide from a reading of its text what the engine
// runs: a NATURAL join over a computed column (the join compares every
// column of one name without naming it) and a CAST to a domain (the cast
// runs the domain's CHECK), each turned to move a generator or to call a
// procedure that writes. Run on every road of the query tool.

#include "tests/querytool/QueryFixture.h"

#include "querytool/Esportazione.h"

#include "platform/core/Library.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>

namespace qtest {

// QNAT1 and QNAT2 share CODICE and QC, QC of QNAT2 computed (harmless at
// first); the domain QDOM with no CHECK at first; QSCRIVE writes a row into
// QNAT1 (with its own grant, as another program would give it).
inline void creaFormeNascoste(db::Database &d)
{
    d.execute("CREATE GENERATOR QNASCOSTO");
    d.execute("CREATE TABLE QNAT1 (CODICE INTEGER, QC INTEGER)");
    d.execute("CREATE TABLE QNAT2 (CODICE INTEGER, QC COMPUTED BY (1))");
    d.execute("CREATE DOMAIN QDOM AS INTEGER");
    d.execute("CREATE PROCEDURE QSCRIVE RETURNS (X INTEGER) AS BEGIN "
              "INSERT INTO QNAT1 (CODICE, QC) VALUES (99, 99); X = 1; SUSPEND; END");
    d.execute("GRANT INSERT ON QNAT1 TO PROCEDURE QSCRIVE");
    d.execute("INSERT INTO QNAT1 (CODICE, QC) VALUES (1, 1)");
    d.execute("INSERT INTO QNAT2 (CODICE) VALUES (1)");
}

struct FormaNascosta {
    const char *nome;
    const char *cond;   // the condition typed in the tool
    const char *cambia; // what turns it (another program, while the result is open)
    const char *torna;  // what makes it harmless again
};

inline const char *CondizioneNaturale = "(EXISTS (SELECT 1 FROM QNAT1 NATURAL JOIN QNAT2))";
inline const char *CondizioneDominio = "(CAST(1 AS QDOM) > 0)";

inline const FormaNascosta formeNascoste[] = {
    {"NATURAL su una colonna calcolata con GEN_ID", CondizioneNaturale,
     "ALTER TABLE QNAT2 ALTER QC COMPUTED BY (GEN_ID(QNASCOSTO, 1))", "ALTER TABLE QNAT2 ALTER QC COMPUTED BY (1)"},
    {"NATURAL su una colonna calcolata con una procedura che scrive", CondizioneNaturale,
     "ALTER TABLE QNAT2 ALTER QC COMPUTED BY ((SELECT X FROM QSCRIVE))", "ALTER TABLE QNAT2 ALTER QC COMPUTED BY (1)"},
    {"CAST a un dominio con GEN_ID", CondizioneDominio,
     "ALTER DOMAIN QDOM ADD CHECK (VALUE IS NULL OR GEN_ID(QNASCOSTO, 1) > 0)", "ALTER DOMAIN QDOM DROP CONSTRAINT"},
    {"CAST a un dominio con una procedura che scrive", CondizioneDominio,
     "ALTER DOMAIN QDOM ADD CHECK (VALUE IS NULL OR (SELECT X FROM QSCRIVE) > 0)", "ALTER DOMAIN QDOM DROP CONSTRAINT"},
};

// What the shapes could change: the generator, QNAT1's rows, the table
// export's table.
inline QString statoFormeNascoste(db::Database &d)
{
    db::Transaction t(d, db::TransactionParams::readCommitted());
    db::Query q(d, &t,
                "SELECT GEN_ID(QNASCOSTO, 0) || '/' || (SELECT COUNT(*) FROM QNAT1) || '/' || "
                "(SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TMPFORMA') FROM RDB$DATABASE");
    return q.scalar().toString();
}

// Each shape on each of the tool's eight roads (the result, the sum, the
// count, the forward read, the text file, the archive table, the workbook
// library, the CSV): the result read through `strumento` on `tabella` with
// `campo` shown and the shape's condition, the shape turned through
// `modulo` once the result is open (before the run for the result itself).
// Every road is refused and nothing changes. `rifiuto`: a part of the
// refusal's text every road but the table export's (which shows it) gives.
inline void formeNascosteSuOgniStrada(db::Database &modulo, db::Database &strumento, const QString &tabella,
                                      const char *campo, const QString &rifiuto)
{
    ui::ScriptedInteraction s;
    QTemporaryDir dir;
    platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
    querytool::CatalogoQuery cat(strumento);
    querytool::TIBFQuer h(cat, tabella);
    const QString prima = statoFormeNascoste(modulo);
    const struct {
        const char *strada;
        std::function<void(querytool::RisultatoQuery &)> esegui;
    } strade[] = {
        {"risultato", nullptr},
        {"somma", [](querytool::RisultatoQuery &r) { r.sommaColonna(0); }},
        {"conteggio", [](querytool::RisultatoQuery &r) { r.contaNelMotore(); }},
        {"lettura in avanti", [](querytool::RisultatoQuery &r) { r.scorri([](const std::vector<QVariant> &) { return true; }); }},
        {"testo",
         [&](querytool::RisultatoQuery &r) {
             querytool::EsportaTesto(r, h, dir.filePath("Q.TXT"), querytool::OpzioniTesto());
         }},
        {"tabella",
         [&](querytool::RisultatoQuery &r) {
             s.expectMessage(ui::Kind::Error, "");
             if (!querytool::EsportaTabella(r, modulo, "TMPFORMA", dir.path(), ui::interlocutore()))
                 throw querytool::ErroreComposizione("rifiutata", QString());
         }},
        {"foglio",
         [&](querytool::RisultatoQuery &r) {
             querytool::EsportaTarvexio(r, true, dir.path(), "Q.xlsx", QString(), 1, ui::interlocutore());
         }},
        {"CSV", [&](querytool::RisultatoQuery &r) { querytool::ScriviCsvLibreOffice(r, dir.filePath("Q.csv"), -1, QString(), {}); }},
    };
    auto esegui = [&](const char *sql) { modulo.execute(db::Sql::Composta(QString::fromUtf8(sql))); };
    for (const FormaNascosta &f : formeNascoste) {
        for (const auto &strada : strade) {
            SCOPED_TRACE(std::string(f.nome) + " / " + strada.strada);
            const querytool::Composta c = h.EseguiInterrogazione(righe({{campo, 1, f.cond}}), false);
            QString testo;
            {
                querytool::RisultatoQuery r(strumento, db::TransactionParams::readCommitted());
                try {
                    if (strada.esegui) {
                        r.apri(c);
                        r.leggiTutti();
                        EXPECT_GT(r.righeLette(), 0);
                        esegui(f.cambia);
                        strada.esegui(r);
                    } else {
                        esegui(f.cambia);
                        r.apri(c);
                    }
                    ADD_FAILURE() << "eseguita";
                } catch (const querytool::ErroreComposizione &e) {
                    testo = e.testo();
                } catch (const db::Error &e) {
                    testo = e.message();
                }
                if (QString::fromUtf8(strada.strada) != "tabella") {
                    EXPECT_TRUE(testo.contains(rifiuto)) << testo.toStdString();
                }
            }
            EXPECT_EQ(statoFormeNascoste(modulo), prima);
            EXPECT_TRUE(QDir(dir.path()).isEmpty());
            esegui(f.torna);
        }
    }
    EXPECT_UI_CLEAN(s);
    platform::setLibraryFolderOverride(QString());
}

} // namespace qtest
