// The stock data module's single-article recalculation, and the collector's
// one pass over many articles, each against the per-article recalculation.

#include "platform/core/Formats.h"
#include "stock/TRicalcolatoreProgressivi.h"
#include "stock/TDataModuleMagF.h"
#include "tests/stock/Fixture.h"
#include "tests/support/Porta.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <future>

namespace {

using stocktest::d;

// Fixture for the recalculation tests. Each test writes movements and orders first, then runs the
// recalculation through magf and compares PROGMAG with an expected text or with a snapshot taken
// after another routine has done the same work. The helpers split accordingly: ricalcolaDm runs
// the data module and insists on an empty error, tutte takes the snapshot, and libro fills the
// ledger with values computed from the loop indexes, so every run sees the same data.
class Articolo : public stocktest::StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // The entry formats outlive the test, which is why TearDown puts the system's back.
        fmt::setEntryFormats(true);
        // The four settings get a known start, so a test changes just those it is about and does
        // not depend on what the archive holds.
        impostazione("MetodoCalcoloPrezzoMedio", "1");
        impostazione("CriteriCalcoloPrMedPonderato", QString());
        impostazione("RecuperoUbicazioni", QString());
        impostazione("AbilitaSerialiKit", QString());
        magf = std::make_unique<stock::TDataModuleMagF>(nullptr, sessione.get());
        magf->SettaInterlocutore(ui::interlocutore());
    }
    void TearDown() override
    {
        // The module was built on the raw session pointer, so it is released before the base class
        // tears its own things down.
        magf.reset();
        fmt::resetToSystem();
        StockTest::TearDown();
    }
    bool ricalcolaDm(const QString &o, const QString &inizio, const QString &fine, const QString &articolo = "A1",
                     const QString &estensione = QString())
    {
        // The error text is checked here as well as the result. A test that expects a failure
        // therefore has to call magf directly, or this check would fail it.
        QString errore;
        const bool ok = magf->RicalcoloProgMag("1", o, inizio, fine, articolo, estensione, errore);
        EXPECT_EQ(errore, QString());
        return ok;
    }
    // Every PROGMAG row but its ID, in key order.
    QStringList tutte()
    {
        QStringList r;
        // A transaction of its own, reading committed data: whatever is compared through this
        // function must have been committed by the routine under test or by the test itself.
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    "SELECT * FROM PROGMAG ORDER BY MAGAZZINO, IDAPERTURA, CODICE, COALESCE(ESTENSIONE,'')");
        for (q.open(); !q.eof(); q.next()) {
            QStringList c;
            // The ID comes from a generator and differs between two runs that are otherwise equal.
            // NULL becomes "-" so that it does not compare equal to an empty text, which matters
            // for ESTENSIONE and UBICAZIONE.
            for (int i = 0; i < q.fieldCount(); ++i)
                if (q.fields()[size_t(i)].name != "ID")
                    c << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
            r << c.join(' ');
        }
        return r;
    }
    // A varied ledger: `n` articles (every fifth also with extension BLU),
    // every causal, ties within a date and on the document row, opening
    // movements, orders.
    void libro(int n)
    {
        // Picked by (k + i) % 10, so each article starts at a different causal and its fourteen
        // movements go round the whole list at least once.
        const char *causali[] = {"CAR", "VEN", "RES", "PRC", "DIF", "NUL", "CAR", "VEN", "CHI", "XXX"};
        db::Transaction tr(dm->Archivio());
        tr.start();
        db::Query m(dm->Archivio(), &tr,
                    "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, RIFDATADOC, RIFNRIGADOC, CODICEARTICOLO, "
                    "ESTENSIONECODICEART, QUANTITA, PREZZO) VALUES (GEN_ID(IDMOVMAGCOUNTER,1), 1, ?, ?, ?, ?, ?, ?, ?, ?)");
        db::Query o(dm->Archivio(), &tr,
                    "INSERT INTO MOVORD (ID, MAGAZZINO, CAUSALE, DATA, CODICEARTICOLO, ESTENSIONECODICEART, "
                    "QUANTITAORDINATA, QUANTITAEVASA, NOECOMMERCE) VALUES (GEN_ID(IDMOVORDCOUNTER,1), 1, ?, ?, ?, ?, ?, ?, ?)");
        // Binds by position, from 0, in the order of the question marks above; the warehouse is
        // the literal 1 and takes no parameter. A column added to the INSERT shifts these indexes.
        auto movimento = [&](const char *causale, const QDate &data, const QDate &rif, int riga, const QString &codice,
                             const QVariant &est, const QString &qta, const QString &prezzo) {
            m.bind(0, causale);
            m.bind(1, data);
            m.bind(2, rif);
            m.bind(3, riga);
            m.bind(4, codice);
            m.bind(5, est);
            m.bind(6, qta);
            m.bind(7, prezzo);
            m.exec();
        };
        for (int i = 0; i < n; ++i) {
            const QString codice = QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'));
            // Articles 4, 9, 14 and so on get a second set of movements under BLU. The plain one
            // is a NULL extension, not an empty text.
            const QVariantList estensioni = i % 5 == 4 ? QVariantList{QVariant(), "BLU"} : QVariantList{QVariant()};
            for (const QVariant &est : estensioni) {
                // The opening quantity is i % 7, so A00, A07, A14 and A21 open with zero pieces on
                // 1 July.
                movimento("APE", d("2026-07-01"), d("2026-07-01"), 0, codice, est, QString::number(i % 7), "12.5");
                movimento("APE", d("2026-01-01"), d("2026-01-01"), 0, codice, est, "3", "9.75");
                for (int k = 0; k < 14; ++k) {
                    // Offsets run from 0 to 129 days, so dates lie between 20 June and 27 October
                    // 2026: some fall before the 1 July opening, and all are before the 31 October
                    // end one test uses. For A00 with k = 1 the offset is 11, giving a VEN of 1
                    // July, 5.5 pieces at 22.25, on document row 1.
                    const QDate data = d("2026-06-20").addDays((k * 11 + i * 3) % 130);
                    const QString qta = QStringLiteral("%1%2").arg(1 + (k * 13 + i * 7) % 9).arg(k % 4 == 1 ? ".5" : "");
                    const QString prezzo = QStringLiteral("%1.25").arg(5 + (k * 17 + i * 11) % 40);
                    movimento(causali[(k + i) % 10], data, k % 3 ? data : data.addDays(-2), k % 2, codice, est, qta,
                              prezzo);
                }
                // One order for each article and extension, alternating kind. A04, for example,
                // gets an OF of 5 August for 9 pieces with 1 already fulfilled, and the same again
                // for BLU.
                o.bind(0, i % 2 ? "OC" : "OF");
                o.bind(1, d("2026-08-01").addDays(i));
                o.bind(2, codice);
                o.bind(3, est);
                o.bind(4, 5 + i);
                o.bind(5, i % 3);
                o.bind(6, i % 2);
                o.exec();
            }
        }
        // Committed here because the recalculations work from committed movements.
        tr.commit();
    }
    std::unique_ptr<stock::TDataModuleMagF> magf;
};

TEST_F(Articolo, ANewArticleGetsItsRowCommittedWithoutLocation)
{
    impostazione("RecuperoUbicazioni", "1");
    // The location X9 sits on opening 1, while the runs below work on opening 2, so it can reach
    // the new row only by being carried over.
    sql("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, UBICAZIONE) VALUES (GEN_ID(IDPROGMAGCOUNTER,1), 1, 1, 'A1', 'X9')");
    mov({"2026-07-01", "APE", "10", "5"});
    mov({"2026-08-01", "CAR", "10", "15"});
    mov({"2026-08-02", "VEN", "4", "30"});
    ASSERT_TRUE(ricalcolaDm("2", "", "31/12/2026"));
    // 10 opening pieces plus 10 loaded less 4 sold leave 16. The average is (10 x 5 + 10 x 15) /
    // 20 = 10, whereas the last purchase price stays 15. The location is still empty after this
    // first run.
    EXPECT_EQ(progmag("A1", 2), QStringList({"16 10 4 0 0 0 0 0 | 0 0 0 0 | 15 01/08/2026 02/08/2026 | 10 10 0 | "}));
    // Now the row exists without location: the earlier opening's is taken.
    ASSERT_TRUE(ricalcolaDm("2", "", "31/12/2026"));
    EXPECT_EQ(progmag("A1", 2), QStringList({"16 10 4 0 0 0 0 0 | 0 0 0 0 | 15 01/08/2026 02/08/2026 | 10 10 0 | X9"}));
    // None found (no opening before the first): the location stays empty.
    ASSERT_TRUE(ricalcolaDm("1", "", "31/12/2026", "A3"));
    // Run twice on purpose: the first call creates the row, and only a run that finds the row
    // there tries to recover a location.
    ASSERT_TRUE(ricalcolaDm("1", "", "31/12/2026", "A3"));
    EXPECT_TRUE(progmag("A3", 1).first().endsWith("| "));
    EXPECT_UI_CLEAN(script);
}

TEST_F(Articolo, EdgesOfTheDataModulesOwnRules)
{
    // An order of 31/12/1989 does not count; one of 01/01/1990 does.
    ordine("1989-12-31", "OC", "7");
    ordine("1990-01-01", "OF", "3");
    // Period average with method "2", and over 0.005 units it is 0.
    impostazione("MetodoCalcoloPrezzoMedio", "2");
    // Two pieces at 10 and two at 20 give (20 + 40) / 4 = 15, while the last price is 20.
    mov({"2026-08-01", "CAR", "2", "10"});
    mov({"2026-08-02", "CAR", "2", "20"});
    mov({"2026-08-01", "CAR", "0.005", "10", "A2"});
    ASSERT_TRUE(ricalcolaDm("0", "", "31/12/2026"));
    ASSERT_TRUE(ricalcolaDm("0", "", "31/12/2026", "A2"));
    EXPECT_EQ(progmag("A1"), QStringList({"4 4 0 0 0 0 0 0 | 0 3 0 0 | 20 02/08/2026 - | 15 15 0 | "}));
    // The 0.005 pieces show as 0.01 once rounded to two decimals. The averages are 0 all the same,
    // though the last purchase price of 10 is kept.
    EXPECT_EQ(progmag("A2"), QStringList({"0.01 0.01 0 0 0 0 0 0 | 0 0 0 0 | 10 01/08/2026 - | 0 0 0 | "}));
    QString nome;
    // The causal supplies the leading words; the document number and date are appended to them.
    magf->ComponiNomeOperazione("CAR", "F-12", "01/08/2026", nome);
    EXPECT_EQ(nome, "Fattura fornitore F-12 del 01/08/2026");
    EXPECT_UI_CLEAN(script);
}

// Movements still pending in the caller's transaction do not count; an
// empty-text extension is the same article, never a second row.
TEST_F(Articolo, ReadsWhatIsCommittedAndKeepsOneRowPerArticle)
{
    mov({"2026-08-01", "CAR", "5", "10"});
    // The row is stored with an empty text where the call below passes "". If the two were not
    // matched, a second row would appear and the count would be 2.
    sql("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE) VALUES (GEN_ID(IDPROGMAGCOUNTER,1), 1, 0, 'A1', '')");
    db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
    tr.start();
    db::Query q(sessione->IBDatabase1, &tr,
                "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, CODICEARTICOLO, QUANTITA, PREZZO) "
                "VALUES (GEN_ID(IDMOVMAGCOUNTER,1), 1, 'CAR', '2026-08-02', 'A1', 4, 10)");
    q.exec();
    QString errore;
    // Runs in the same transaction that holds the pending load of 4, and still has to arrive at 5.
    ASSERT_TRUE(magf->RicalcoloProgMagV3("1", "0", "", "31/12/2026", "A1", "", errore, tr));
    tr.commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG WHERE CODICE='A1'").toInt(), 1);
    EXPECT_EQ(progmag(), QStringList({"5 5 0 0 0 0 0 0 | 0 0 0 0 | 10 01/08/2026 - | 10 10 0 | "}));
    // The movement committed with the row; the next run (in a main
    // transaction that sees it) counts it.
    sessione->IBTransaction1.commit();
    ASSERT_TRUE(ricalcolaDm("0", "", "31/12/2026"));
    // The same call now gives 5 + 4 = 9, because the second load has been committed and the main
    // transaction was restarted after that.
    EXPECT_EQ(progmag(), QStringList({"9 9 0 0 0 0 0 0 | 0 0 0 0 | 10 01/08/2026 - | 10 10 0 | "}));
    EXPECT_UI_CLEAN(script);
}

// Two users recalculate an article without a row at the same moment, each
// in a transaction of its own, both having found no row: one stores it, the
// other is told and its unit undone; the article keeps one row.
TEST_F(Articolo, AnArticlesFirstRowAddedByTwoUsersAtOnceIsStoredOnce)
{
    mov({"2026-08-01", "CAR", "5", "10"});
    altro();
    stock::TDataModuleMagF magf2(nullptr, sessione2.get());
    magf2.SettaInterlocutore(ui::interlocutore());
    // The gate on PROGMAG has to stand before the threads start; otherwise one of them could
    // finish before the other has looked for the row.
    qt::Porta porta(inst.archivePath(), "PROGMAG");
    // Each thread uses its own module, session and transaction. The returned text tells the
    // outcome, empty for success. The row expected below outlives the rollback here, so an
    // article's first row has to be committed within the call.
    auto ricalcola = [](stock::TDataModuleMagF *m, TTabXForm *s) {
        db::Transaction tr(s->IBDatabase1);
        tr.start();
        QString errore;
        m->RicalcoloProgMagV3("1", "0", "", "31/12/2026", "A1", "", errore, tr);
        tr.rollback();
        return errore;
    };
    auto a = std::async(std::launch::async, ricalcola, magf.get(), sessione.get());
    auto b = std::async(std::launch::async, ricalcola, &magf2, sessione2.get());
    // An EXPECT, so that the gate is opened even when the wait fails. Leaving the test here would
    // block in the destructors of the two futures, whose threads may still be held at the gate.
    EXPECT_TRUE(porta.attendi(2));
    porta.apri();
    const QStringList errori = QStringList{a.get(), b.get()};
    const QString rifiuto = "Il progressivo di magazzino dell'articolo A1 è già stato inserito da un altro utente";
    // Which user wins is not determined, so the errors are counted rather than matched to a
    // thread: one refusal and one empty text.
    EXPECT_EQ(errori.filter(rifiuto).size(), 1) << errori.join(" / ").toStdString();
    EXPECT_EQ(errori.filter(QRegularExpression("^$")).size(), 1) << errori.join(" / ").toStdString();
    EXPECT_EQ(progmag(), QStringList({"5 5 0 0 0 0 0 0 | 0 0 0 0 | 10 01/08/2026 - | 10 10 0 | "}));
    EXPECT_UI_CLEAN(script);
}

TEST_F(Articolo, BadDatesThrowBeforeAnythingIsWrittenAndAFailedWriteIsUndone)
{
    mov({"2026-08-01", "CAR", "5", "10"});
    QString errore;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG").toInt(), 0);
    // A missing date, a day that does not exist and a word: each must throw rather than be taken
    // as "no limit".
    for (const char *fine : {"", "31/02/2026", "domani"}) {
        SCOPED_TRACE(fine);
        EXPECT_THROW(magf->RicalcoloProgMag("1", "0", "", fine, "A1", "", errore), std::runtime_error);
    }
    // An opening that does not exist gives no start for the averages.
    EXPECT_THROW(magf->RicalcoloProgMag("1", "9", "", "31/12/2026", "A1", "", errore), std::runtime_error);
    if (sessione->IBTransaction1.active())
        sessione->IBTransaction1.commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG").toInt(), 0);

    sql("CREATE EXCEPTION E_PROVA 'aggiornamento rifiutato'");
    // Only updates are refused, so the insertion of the new row succeeds and the failure comes at
    // the next step, when the row is filled in. That is the case where an empty row could be left
    // behind.
    sql("CREATE TRIGGER T_PROVA FOR PROGMAG BEFORE UPDATE AS BEGIN EXCEPTION E_PROVA; END");
    // Clears any file of an earlier run, so the one read below can only come from this failure.
    QFile::remove("Errore.sql");
    EXPECT_FALSE(magf->RicalcoloProgMag("1", "0", "", "31/12/2026", "A1", "", errore));
    EXPECT_EQ(errore, "Errore interno SQL. Ricalcolo fallito.");
    QFile f("Errore.sql");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("UPDATE PROGMAG SET"));
    f.close();
    QFile::remove("Errore.sql");
    // The new row went with the failed update.
    if (sessione->IBTransaction1.active())
        sessione->IBTransaction1.commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG").toInt(), 0);
}

// The data module's routines give the row the progressive recalculation
// gives, over a varied ledger and both kinds of range.
TEST_F(Articolo, AgreesWithTheProgressiveRecalculation)
{
    // Six articles, A00 to A05, of which just A04 also has BLU; hence the separate call for it on
    // both sides of the comparison.
    libro(6);
    impostazione("MetodoCalcoloPrezzoMedio", "0");
    const struct {
        const char *o, *inizio;
        int apertura;
        // The progressive recalculation is handed the start date itself. For opening 2 the data
        // module gets an empty start and must find 1 July from the opening, while for opening 1 it
        // is given 1 January explicitly.
        QDate dal;
    } casi[] = {{"0", "", 0, QDate()}, {"2", "", 2, d("2026-07-01")}, {"1", "01/01/2026", 1, d("2026-01-01")}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.o);
        sql("DELETE FROM PROGMAG");
        for (int i = 0; i < 6; ++i)
            ricalcola(c.apertura, c.dal, d("2026-10-31"), QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')));
        ricalcola(c.apertura, c.dal, d("2026-10-31"), "A04", "BLU");
        const QStringList attese = tutte();
        sql("DELETE FROM PROGMAG");
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(ricalcolaDm(c.o, c.inizio, "31/10/2026", QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(ricalcolaDm(c.o, c.inizio, "31/10/2026", "A04", "BLU"));
        EXPECT_EQ(tutte(), attese);
    }
}

// The collector's one pass over many articles writes, row by row, what the
// per-article recalculation writes, under every averaging setting, with
// rows already there (initial defective stock, locations) and in the
// caller's transaction.
TEST_F(Articolo, OnePassOverManyArticlesEqualsThePerArticleRecalculation)
{
    // Writes stock totals of its own to compare two recalculations.
    controllaInvarianti = false;
    libro(24);
    const struct {
        const char *metodo, *criteri, *recupero;
        int apertura;
        // A null end date means no upper limit. The last case stops on 30 June, so most of the
        // ledger lies outside its range.
        QDate dal, al;
    } casi[] = {
        {"1", "", "", 0, QDate(), QDate()},
        {"0", "", "1", 2, d("2026-07-01"), QDate()},
        {"1", "1", "1", 2, d("2026-07-01"), d("2026-09-30")},
        {"2", "", "", 1, d("2026-01-01"), d("2026-06-30")},
    };
    // Called before each of the two recalculations, since the first one changes these rows and
    // both must start from the same state. The rows cover an earlier opening with a location, an
    // existing row without one, a BLU row and an empty-text extension.
    auto righeEsistenti = [&] {
        sql("DELETE FROM PROGMAG");
        sql("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, GIACENZAINIZIALEDIF, UBICAZIONE) "
            "VALUES (GEN_ID(IDPROGMAGCOUNTER,1), 1, 1, 'A03', 2, 'K1')");
        sql("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, GIACENZAINIZIALEDIF, UBICAZIONE) "
            "VALUES (GEN_ID(IDPROGMAGCOUNTER,1), 1, 2, 'A05', 1.5, NULL)");
        sql("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, GIACENZAINIZIALEDIF) "
            "VALUES (GEN_ID(IDPROGMAGCOUNTER,1), 1, 2, 'A09', 'BLU', 3)");
        sql("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, GIACENZAINIZIALEDIF, UBICAZIONE) "
            "VALUES (GEN_ID(IDPROGMAGCOUNTER,1), 1, 0, 'A07', '', 1, 'Z0')");
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.metodo, c.criteri, c.recupero).arg(c.apertura).toStdString());
        impostazione("MetodoCalcoloPrezzoMedio", c.metodo);
        impostazione("CriteriCalcoloPrMedPonderato", c.criteri);
        impostazione("RecuperoUbicazioni", c.recupero);
        std::vector<std::pair<QString, QString>> articoli;
        // Articles are handed over in descending order, so the collector cannot rely on receiving
        // them in key order.
        for (int i = 23; i >= 0; --i) {
            articoli.emplace_back(QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')), QString());
            if (i % 5 == 4)
                articoli.emplace_back(articoli.back().first, "BLU");
        }
        // An article with no movements and no orders, to compare how both ways treat one that the
        // ledger does not know.
        articoli.emplace_back("NESSUNO", QString());

        righeEsistenti();
        {
            stock::TRicalcoloProgMag r(nullptr, sessione.get());
            r.SettaParametri(1, c.apertura, c.dal, c.al);
            for (const auto &[codice, est] : articoli) {
                r.CaricaArticolo(codice, est);
                r.Ricalcola(false);
            }
            // One commit after all the articles; without it the snapshot that follows would not
            // see the rows.
            r.Transazione().commit();
        }
        const QStringList attese = tutte();
        // The list has 24 plain articles, 4 with BLU and NESSUNO, 29 in all. The check keeps two
        // empty or partial tables from passing as equal.
        ASSERT_GE(attese.size(), 29);

        righeEsistenti();
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
        tr.start();
        stock::TRicalcolatoreProgressivi collettore(nullptr, sessione.get(), tr);
        collettore.SettaMagazzinoApertura(1, c.apertura, c.al);
        // SettaMagazzinoApertura reads the start from the opening.
        ASSERT_EQ(collettore.Inizio(), c.dal);
        // Articles are only gathered here; the single Ricalcola after the loop does the work for
        // the whole list, unlike the loop above, which recalculates after each one.
        for (const auto &[codice, est] : articoli)
            collettore.AggiungiArticolo(codice, est);
        collettore.Ricalcola(false);
        tr.commit();
        EXPECT_EQ(tutte(), attese);
    }
}

} // namespace
