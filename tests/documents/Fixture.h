/*
 * Builds a small demo firm for the document tests and leaves it ready to post from. SetUp runs the
 * base fixture first, then adds document types, opening stock and three wired data modules, and
 * recalculates the two articles so that their progressives match the stock. Tests write headers
 * and rows straight into the tables through the helpers, call the elaboration module under test,
 * and read movements, marks and references back as short strings that compare in one line.
 * TearDown drops the modules in reverse order, since the elaboration module is given plain
 * pointers to the other two.
 */
#pragma once
// The postings' fixture: the demo firm with a clean stock ledger, the three
// data modules wired as the documents side wires them, a fixed "today", the
// document types of every kind with their causals, and helpers that write
// a document with its rows.

#include "documents/TDataModuleBruvoElab.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TDataModuleVusk.h"
#include "tests/stock/Fixture.h"

#include <QDate>

namespace doctest {

using stocktest::d;

// One row of a document: article, extension, quantity, price, discounts,
// description, notes, location, serial, DADDT.
struct Riga {
    // Fields are given by position. Writing {} for one passes an empty value and not its default:
    // Riga{{}, {}, {}, {}, "10"} has no quantity and no price, while Riga{"TAV-NOCE"} has 1 at 10.
    QVariant articolo;
    QVariant estensione = QVariant();
    QVariant quantita = QStringLiteral("1");
    QVariant prezzo = QStringLiteral("10");
    QVariant sconto = QVariant(), sconto2 = QVariant(), sconto3 = QVariant();
    QVariant descrizione = QVariant();
    QVariant note = QVariant();
    QVariant ubicazione = QVariant();
    QVariant seriale = QVariant();
    // Written for the two invoice kinds alone; documento drops it for the other tables, so a 1
    // here makes no difference to a delivery note.
    QVariant daddt = QVariant();
};

// In order: header table, row table, the row column that holds the header's id, the row's quantity
// column, the series and the type code.
struct Tipo {
    const char *testata, *righe, *chiave, *quantita, *linea, *tipo;
};
// The kinds as their tables name them; each type code has its causal.
inline const Tipo kDDT{"DDT", "RIGHEDDT", "CODICEDOCUMENTO", "QUANTITAINCIFRE", "V", "DDT"};
inline const Tipo kCorrisp{"CORRISP", "RCORRISP", "CODICEDOCUMENTO", "QUANTITAINCIFRE", "V", "COR"};
inline const Tipo kDDTCar{"DDTCAR", "RIGHEDDTCAR", "CODICEDOCUMENTO", "QUANTITAINCIFRE", "A", "DDTC"};
// SetUp inserts no type for FT, FF, OC or OF, so these four rely on the archive the base fixture
// opens.
inline const Tipo kFattura{"FATTURE", "RIGHE", "CODICEFATTURA", "QUANTITA", "V", "FT"};
inline const Tipo kFatturaCar{"FATTURECAR", "RIGHEFATTURECAR", "CODICEFATTURA", "QUANTITA", "A", "FF"};
inline const Tipo kOrdC{"ORDC", "RIGHEORDC", "CODICEDOCUMENTO", "QUANTITAINCIFRE", "V", "OC"};
inline const Tipo kOrdF{"ORDF", "RIGHEORDF", "CODICEDOCUMENTO", "QUANTITAINCIFRE", "A", "OF"};

class DocumentiTest : public stocktest::StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // The date is static, shared by all instances of the module, so TearDown has to put it
        // back.
        stock::TDataModuleMagF::setOggi(d("2026-12-31"));
        sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE, CAUMAG) VALUES ('V', 'DDT', 'DDT di vendita', 'VEN')");
        sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE, CAUMAG) VALUES ('V', 'COR', 'Corrispettivo', 'VEN')");
        sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE, CAUMAG) VALUES ('A', 'DDTC', 'DDT di carico', 'CAR')");
        sql("DELETE FROM RIGHEORDC");
        sql("DELETE FROM ORDC");
        sql("DELETE FROM RIGHEORDF");
        sql("DELETE FROM ORDF");
        // Opening stock: 10 tables at 100, 40 chairs at 45 (opening 2).
        apertura("TAV-NOCE", "10", "100", "A01");
        apertura("SED-NOCE", "40", "45", "A02");
        sessione->IBTransaction1.commit();
        sessione->IBTransaction1.start();
        // mag comes first because the two modules built after it are handed its pointer.
        mag = std::make_unique<stock::TDataModuleMagF>(nullptr, sessione.get());
        mag->SettaInterlocutore(ui::interlocutore());
        mag->MagazzinoCorrente = "1";
        mag->CheckUltimaApertura();
        vusk = std::make_unique<stock::TDataModuleVusk>(nullptr, sessione.get());
        vusk->SettaInterlocutore(ui::interlocutore());
        vusk->SettaDataModuleMagF(mag.get());
        vusk->DistinteAbilitate = true;
        elab = std::make_unique<documents::TDataModuleBruvoElab>(nullptr, sessione.get());
        elab->SettaDataModuleMagF(mag.get());
        elab->SettaDataModuleVusk(vusk.get());
        elab->SettaInterlocutore(ui::interlocutore());
        // Runs up to the fixed today, so tests start from 10 tables and 40 chairs in the
        // progressives of opening 2.
        ricalcola(2, d("2026-07-01"), d("2026-12-31"), "TAV-NOCE");
        ricalcola(2, d("2026-07-01"), d("2026-12-31"), "SED-NOCE");
    }
    void TearDown() override
    {
        // Dialogs the script did not expect, or that went missing, fail the test here even when
        // its own checks passed.
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        elab.reset();
        vusk.reset();
        mag.reset();
        stock::TDataModuleMagF::setOggi(QDate());
        StockTest::TearDown();
    }
    void apertura(const char *articolo, const char *q, const char *prezzo, const char *ubicazione)
    {
        mov({"2026-07-01", "APE", q, prezzo, articolo, "", 1, nullptr, 1, nullptr, ubicazione});
    }
    // A document of the kind with its rows; returns its id.
    qint64 documento(const Tipo &t, std::initializer_list<Riga> righe, const QString &numero = "12",
                     const QDate &data = d("2026-11-10"))
    {
        // One counter serves all kinds, from 501 on, so two documents of a test get different ids.
        // A test that needs one id in two kinds rewrites it afterwards.
        const qint64 id = ++m_ultimoId;
        // Matches DDTCAR, FATTURECAR and ORDF. The supplier order still stores its party, F001, in
        // CODICECLIENTE, as the column choice below shows.
        const bool fornitore = QString(t.testata).contains("CAR") || QString(t.testata) == "ORDF";
        sql(QStringLiteral("INSERT INTO %1 (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, %2) "
                           "VALUES (?, ?, ?, ?, ?, ?)")
                .arg(t.testata, fornitore && QString(t.testata) != "ORDF" ? "CODICEFORNITORE" : "CODICECLIENTE"),
            {id, t.linea, t.tipo, data, numero, fornitore ? "F001" : "C001"});
        int n = 0;
        const bool fattura = QString(t.righe).startsWith("RIGHE") && QString(t.chiave) == "CODICEFATTURA";
        for (const Riga &r : righe)
            sql(QStringLiteral("INSERT INTO %1 (%2, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, %3, PREZZOUNITARIO, "
                               "SCONTO, SCONTO2, SCONTO3, DESCRIZIONE, NOTE, UBICAZIONE, SERIALE%4) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?%5)")
                    .arg(t.righe, t.chiave, t.quantita, fattura ? ", DADDT" : "", fattura ? ", ?" : ""),
                fattura ? QVariantList{id, ++n, r.articolo, r.estensione, r.quantita, r.prezzo, r.sconto, r.sconto2,
                                       r.sconto3, r.descrizione, r.note, r.ubicazione, r.seriale, r.daddt}
                        : QVariantList{id, ++n, r.articolo, r.estensione, r.quantita, r.prezzo, r.sconto, r.sconto2,
                                       r.sconto3, r.descrizione, r.note, r.ubicazione, r.seriale});
        return id;
    }
    // The movements of a document: "row article qty price" per movement.
    QStringList movimenti(qint64 id, const QString &tabella = "MOVMAG")
    {
        QStringList r;
        // A transaction of its own, read committed, shows what the module has really committed and
        // not what is pending in the session's.
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        const bool ordini = tabella == "MOVORD";
        db::Query q(dm->Archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT RIFNRIGADOC, CODICEARTICOLO, ESTENSIONECODICEART, %1 AS Q, PREZZO FROM %2 "
                                   "WHERE RIFIDDOC=? ORDER BY RIFNRIGADOC, ID")
                        .arg(ordini ? "QUANTITAORDINATA" : "QUANTITA", tabella)));
        // Filters by id alone: when two kinds share an id, the movements of both come back.
        q.bind(0, id);
        for (q.open(); !q.eof(); q.next())
            r << QStringLiteral("%1 %2%3 %4 %5")
                     .arg(q.asString("RIFNRIGADOC"), q.asString("CODICEARTICOLO"),
                          q.isNull("ESTENSIONECODICEART") ? QString() : ":" + q.asString("ESTENSIONECODICEART"),
                          q.asImporto("Q").toCanonical(), q.asImporto("PREZZO").toCanonical());
        return r;
    }
    QString scaricato(const Tipo &t, qint64 id)
    {
        return scalar(QStringLiteral("SELECT SCARICATO FROM %1 WHERE ID=?").arg(t.testata), {id}).toString();
    }
    // Row number -> RIFMOVMAG ("-" when NULL).
    QStringList riferimenti(const Tipo &t, qint64 id)
    {
        QStringList r;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT NRIGA, RIFMOVMAG FROM %1 WHERE %2=? ORDER BY NRIGA").arg(t.righe, t.chiave)));
        q.bind(0, id);
        for (q.open(); !q.eof(); q.next())
            r << (q.isNull("RIFMOVMAG") ? QStringLiteral("-") : q.asString("RIFMOVMAG"));
        return r;
    }
    // Reads opening 2. "-" means there is no progressive row or no quantity, which differs from a
    // "0".
    QString presente(const QString &articolo, int magazzino = 1)
    {
        const QVariant v = scalar("SELECT QUANTITAPRESENTE FROM PROGMAG WHERE MAGAZZINO=? AND IDAPERTURA=2 AND CODICE=?",
                                  {magazzino, articolo});
        return v.isNull() ? QStringLiteral("-") : db::toImporto(v).toCanonical();
    }

    // Declared in the order SetUp builds them, each before the modules that point to it.
    std::unique_ptr<stock::TDataModuleMagF> mag;
    std::unique_ptr<stock::TDataModuleVusk> vusk;
    std::unique_ptr<documents::TDataModuleBruvoElab> elab;
    qint64 m_ultimoId = 500;
};

} // namespace doctest
