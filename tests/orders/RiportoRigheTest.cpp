// One order row carried into each of the four documents, in the selection's
// mode "S" and the whole order's mode "T": the movement's fulfilment and
// back-order mark, row numbers, VAT code, widths and decimals, production
// rows, and the row, movement and progressive kept together or not at all.

#include "framework/forms/ModuleWindow.h"
#include "module/EntryRoad.h"
#include "stock/TRicalcoloProgMag.h"

#include <QCoreApplication>
#include "tests/orders/Fixture.h"

#include <functional>

namespace {

using namespace ordini;

struct Tipo {
    const char *nome;
    bool cliente;
    const char *tabella;
    bool (documents::TDataModuleBruvoElab::*riporta)(const QString &, const RigaDati &, const QString &);
};
const Tipo kTipi[] = {
    {"delivery note", true, "RIGHEDDT", &documents::TDataModuleBruvoElab::RiportaRigaDDTC},
    {"sales invoice", true, "RIGHE", &documents::TDataModuleBruvoElab::RiportaRigaFTC},
    {"goods-in note", false, "RIGHEDDTCAR", &documents::TDataModuleBruvoElab::RiportaRigaDDTF},
    {"purchase invoice", false, "RIGHEFATTURECAR", &documents::TDataModuleBruvoElab::RiportaRigaFTF},
};

class RiportoRiga : public OrdiniTest {
protected:
    bool riporta(const Tipo &t, const RigaDati &r, const QString &modo = "S")
    {
        return salva((bruvo.get()->*t.riporta)("500", r, modo));
    }
    void pulisci()
    {
        for (const char *t : {"RIGHEDDT", "RIGHE", "RIGHEDDTCAR", "RIGHEFATTURECAR"})
            sql(QStringLiteral("DELETE FROM %1").arg(t));
        sql("DELETE FROM MOVORD");
        sql("DELETE FROM RIGHEORDC");
        sql("DELETE FROM ORDC");
        sql("DELETE FROM RIGHEORDF");
        sql("DELETE FROM ORDF");
    }
};

TEST_F(RiportoRiga, FulfilmentAndBackOrderOfTheMovementForEveryKind)
{
    for (const Tipo &t : kTipi) {
        pulisci();
        ordine(900, t.cliente, t.cliente ? "C001" : "F001", {{"SED-NOCE", "10", "10", "100", "", false, "4"}});
        const qint64 m = movimento(900, 1);
        // 6 of the 10 still open: nothing left, BACKORD 0.
        ASSERT_TRUE(riporta(t, selezione(m, "SED-NOCE", "6", "0", "10", "4", "0", "1"))) << t.nome;
        EXPECT_EQ(mov(m), "10 10 0 0") << t.nome;
        // 5: one left, the user's mark.
        sql("UPDATE MOVORD SET QUANTITAEVASA=4, BACKORD=NULL");
        ASSERT_TRUE(riporta(t, selezione(m, "SED-NOCE", "5", "0", "10", "4", "0", "1"))) << t.nome;
        EXPECT_EQ(mov(m), "10 9 0 1") << t.nome;
        // Nothing to fulfil and 3 to cancel: no row, the cancellation recorded.
        sql("UPDATE MOVORD SET QUANTITAEVASA=4, BACKORD=NULL");
        ASSERT_TRUE(riporta(t, selezione(m, "SED-NOCE", "0", "3", "10", "4", "0", "2"))) << t.nome;
        EXPECT_EQ(mov(m), "10 4 3 2") << t.nome;
        // Mode "T": ordered less cancelled, whatever was fulfilled before.
        sql("UPDATE MOVORD SET QUANTITAEVASA=3, QUANTITAANNULLATA=2, BACKORD=NULL");
        ASSERT_TRUE(riporta(t, dallOrdine(m, "SED-NOCE", "10", "10", "100"), "T")) << t.nome;
        EXPECT_EQ(mov(m), "10 8 2 -") << t.nome;
        const QString iva = "22";
        EXPECT_EQ(righe(t.tabella), (QStringList{"1|SED-NOCE|Sedia SED-NOCE|6|10|60|" + iva + "||M",
                                                 "2|SED-NOCE|Sedia SED-NOCE|5|10|50|" + iva + "||M",
                                                 "3|SED-NOCE|Sedia SED-NOCE|10|10|100|" + iva + "||M"}))
            << t.nome;
        // The ordered article's progressive reflects the movement.
        if (t.cliente) {
            EXPECT_EQ(ordiniCli("SED-NOCE"), "0") << t.nome;
        }
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The back-order mark goes to 0 when nothing of the movement is left open,
// its quantities taken as they are (goods sold by weight or length): 0,5
// then 9,5 of 10 leave nothing; 9,6 leaves 0,4, which keeps the user's mark.
// Quantities typed with a point are read as typed ("9.6" is 9,6).
TEST_F(RiportoRiga, TheBackOrderMarkFollowsTheQuantitiesAsTheyAre)
{
    for (const Tipo &t : kTipi) {
        SCOPED_TRACE(t.nome);
        pulisci();
        ordine(900, t.cliente, t.cliente ? "C001" : "F001", {{"SED-NOCE", "10", "10", "100"}});
        const qint64 m = movimento(900, 1);
        ASSERT_TRUE(riporta(t, selezione(m, "SED-NOCE", "0,5", "0", "10", "0", "0", "1")));
        EXPECT_EQ(mov(m), "10 0.5 0 1");
        ASSERT_TRUE(riporta(t, selezione(m, "SED-NOCE", "9,5", "0", "10", "0,5", "0", "1")));
        EXPECT_EQ(mov(m), "10 10 0 0");
        sql("UPDATE MOVORD SET QUANTITAEVASA=0, BACKORD=NULL");
        ASSERT_TRUE(riporta(t, selezione(m, "SED-NOCE", "9.6", "0", "10", "0", "0", "1")));
        EXPECT_EQ(mov(m), "10 9.6 0 1");
        EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(%1) FROM %2")
                             .arg(t.tabella == QLatin1String("RIGHEFATTURECAR") || t.tabella == QLatin1String("RIGHE")
                                      ? "QUANTITA"
                                      : "QUANTITAINCIFRE",
                                  t.tabella))
                      .toString(),
                  "9.6");
        // More than was open arrives: nothing is left open, no back order,
        // nor when the mark is set afterwards.
        ASSERT_TRUE(riporta(t, selezione(m, "SED-NOCE", "0,5", "0", "10", "9,6", "0", "1")));
        EXPECT_EQ(mov(m), "10 10.1 0 0");
        sql("UPDATE MOVORD SET QUANTITAEVASA=0, BACKORD=NULL");
        ASSERT_TRUE(riporta(t, selezione(m, "SED-NOCE", "12", "0", "10", "0", "0", "1")));
        EXPECT_EQ(mov(m), "10 12 0 0");
        bruvo->MettiBackOrd(RigaDati{{"BACKORD", "1"}, {"ID", QString::number(m)}});
        salva(true);
        EXPECT_EQ(mov(m), "10 12 0 0");
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// A quantity or mark that is no number refuses the row before anything is
// written, with its message (never a failure told after a write).
TEST_F(RiportoRiga, AQuantityOrMarkThatIsNoNumberWritesNothing)
{
    ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100"}});
    const qint64 m = movimento(900, 1);
    const struct {
        const char *evadere, *backord, *campo;
    } casi[] = {{"1.2.3", "1", "Q.EVADERE"}, {"2x", "1", "Q.EVADERE"}, {"2", "1,5x", "BACKORD"}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.evadere);
        script.expectMessage(ui::Kind::Error,
                             QStringLiteral("Valore \"%1\" del campo %2 non numerico")
                                 .arg(QLatin1String(c.campo) == QLatin1String("BACKORD") ? c.backord : c.evadere,
                                      c.campo));
        EXPECT_FALSE(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", c.evadere, "0", "10", "0", "0", c.backord),
                                            "S"));
        EXPECT_TRUE(righe("RIGHEDDT").isEmpty());
        EXPECT_EQ(mov(m), "10 0 0 -");
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The price of a quantity band reads its quantity as the rows do: the
// firm's procedure is asked for 9,6, never 96.
TEST_F(RiportoRiga, ABandPriceReadsItsQuantityAsTyped)
{
    for (const char *p : {"TROVAPREZZICONSCONTIAGEPV", "TROVAPREZZICONSCONTIAGE", "TROVAPREZZICONSCONTI"})
        sql(QStringLiteral("DROP PROCEDURE %1").arg(p));
    // A price that is the quantity asked for.
    sql("CREATE PROCEDURE TROVAPREZZICONSCONTI (FASCIA VARCHAR(10), ARTICOLO VARCHAR(30), ESTENSIONE VARCHAR(3), "
        "QUANTITA NUMERIC(18,4), DATA DATE) RETURNS (PREZZONETTO NUMERIC(18,4)) AS BEGIN "
        "PREZZONETTO = :QUANTITA; SUSPEND; END");
    impostazione("DocAbilitaFasce", "1");
    const struct {
        const char *quantita, *prezzo;
    } casi[] = {{"9.6", "9.6"}, {"9,6", "9.6"}, {"1.234", "1234"}, {"12.34", "12.34"}, {"", "1"}};
    for (const auto &c : casi)
        EXPECT_EQ(bruvo->PrezzoArticoloFascie("3", "SED-NOCE", "", c.quantita, "").toCanonical(), c.prezzo)
            << c.quantita;
}

TEST(NumeroDigitato, ReadAsEveryTypedNumber)
{
    fmt::setEntryFormats(false);
    const struct {
        const char *testo;
        std::optional<double> valore;
    } casi[] = {
        {"9.6", 9.6},      {"9,6", 9.6},       {"1.5", 1.5},   {"12.34", 12.34},    {"1.234", 1234},
        {"1.234,5", 1234.5}, {"0.250", 0.25}, {"-2.5", -2.5}, {"", 0},             {"10", 10},
        {"1..2", {}},      {"1.2.3", {}},      {"12.34,5", {}}, {"abc", {}},         {"7e2", {}},
    };
    for (const auto &c : casi) {
        const auto v = documents::numero(QString::fromUtf8(c.testo));
        ASSERT_EQ(v.has_value(), c.valore.has_value()) << c.testo;
        if (v) {
            EXPECT_EQ(v->toDouble(), *c.valore) << c.testo;
        }
    }
}

TEST_F(RiportoRiga, NumberingVatCodeWidthsAndDecimals)
{
    const QString lunga = QString(60, 'D');
    for (const Tipo &t : kTipi) {
        pulisci();
        const bool fattura = QString(t.tabella).contains("FATTURE") || QString(t.tabella) == "RIGHE";
        for (int n = 1; n <= 7; ++n)
            sql(QStringLiteral("INSERT INTO %1 (%2, NRIGA, DESCRIZIONE) VALUES (500, ?, 'Esistente')")
                    .arg(t.tabella, fattura ? "CODICEFATTURA" : "CODICEDOCUMENTO"),
                {n});
        // No movement, no VAT code, price 0, a 60-character description, 2,5 pieces.
        RigaDati r = selezione(0, "SED-NOCE", "2,5", "0", "", "", "", "", "0");
        r.imposta("CODIVA", "").imposta("DESCRIZIONE", lunga);
        ASSERT_TRUE(riporta(t, r)) << t.nome;
        const QStringList righeScritte = righe(t.tabella);
        ASSERT_EQ(righeScritte.size(), 8) << t.nome;
        // The customer's usual VAT code: always on an invoice, on a delivery note only with a price.
        const QString iva = QString(t.tabella) == "RIGHE" ? "10" : "";
        EXPECT_EQ(righeScritte.last(),
                  "8|SED-NOCE|" + (t.cliente ? lunga.left(50) : lunga) + "|2.5|0|0|" + iva + "||")
            << t.nome;
    }
    // A delivery note's row with a price and no VAT code takes the usual one.
    pulisci();
    RigaDati r = selezione(0, "SED-NOCE", "1", "0", "", "", "", "", "10");
    r.imposta("CODIVA", "0");
    ASSERT_TRUE(salva(bruvo->RiportaRigaDDTC("500", r, "S")));
    EXPECT_EQ(righe("RIGHEDDT"), QStringList{"1|SED-NOCE|Sedia SED-NOCE|1|10|10|10||"});
}

TEST_F(RiportoRiga, TextsWithApostrophesAreStoredAsTheyAre)
{
    for (const Tipo &t : kTipi) {
        pulisci();
        RigaDati r = selezione(0, "SED-NOCE", "1", "0", "", "", "", "");
        r.imposta("DESCRIZIONE", "Sedia d'epoca").imposta("NOTE", "Consegna all'ingresso");
        ASSERT_TRUE(riporta(t, r)) << t.nome;
        EXPECT_EQ(righe(t.tabella), QStringList{"1|SED-NOCE|Sedia d'epoca|1|10|10|22|Consegna all'ingresso|"})
            << t.nome;
    }
}

TEST_F(RiportoRiga, DeliveredQuantityReachesTheProductionRowsOfADeliveryNote)
{
    impostazione("AbilitaRilevazioneTempi", "1");
    ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100"}, {"TAV-NOCE", "1", "500", "500"}});
    sql("INSERT INTO BARCODEUNICILAV (IDLAVORAZIONE, ORDINE, CODICEARTICOLO, CONSEGNATO) VALUES (1, 900, 'SED-NOCE', 1)");
    sql("INSERT INTO BARCODEUNICILAV (IDLAVORAZIONE, ORDINE, CODICEARTICOLO, CONSEGNATO) VALUES (2, 900, 'SED-NOCE', NULL)");
    sql("INSERT INTO BARCODEUNICILAV (IDLAVORAZIONE, ORDINE, CODICEARTICOLO, CONSEGNATO) VALUES (3, 900, 'TAV-NOCE', 0)");
    const qint64 m = movimento(900, 1);
    ASSERT_TRUE(salva(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "6", "0", "10", "0", "0"), "S")));
    ASSERT_TRUE(salva(bruvo->RiportaRigaFTC("500", selezione(m, "SED-NOCE", "2", "0", "10", "6", "0"), "S")));
    auto consegnato = [&](int id) {
        return db::toImporto(scalar("SELECT CONSEGNATO FROM BARCODEUNICILAV WHERE IDLAVORAZIONE=?", {id})).toCanonical();
    };
    EXPECT_EQ(consegnato(1), "7");
    EXPECT_EQ(consegnato(2), "6");
    EXPECT_EQ(consegnato(3), "0");
}

// The progressives are brought up to date once the window saves, in a unit
// of their own. Another user holding the article's row past the wait:
// the window's work is saved, the user told which totals were not brought
// up to date; the next save counts everything.
TEST_F(RiportoRiga, AProgressiveRowAnotherUserHoldsLeavesTheCarryAndTheNextCountsIt)
{
    ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100"}});
    const qint64 m = movimento(900, 1);
    ASSERT_TRUE(salva(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "2", "0", "10", "0", "0"), "S")));
    EXPECT_EQ(ordiniCli("SED-NOCE"), "8");
    // Another user holds the article's progressive row.
    db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
    altra.start();
    db::Query blocco(altro().Archivio(), &altra, "UPDATE PROGMAG SET ID=ID WHERE CODICE='SED-NOCE'");
    blocco.exec();
    ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "3", "0", "10", "2", "0"), "S"));
    script.expectMessage(ui::Kind::Warning, "Attenzione: il documento è stato salvato, ma i progressivi di magazzino "
                                            "di SED-NOCE non sono stati ricalcolati (un altro utente li sta "
                                            "aggiornando)");
    salva(true);
    altra.rollback();
    EXPECT_EQ(righe("RIGHEDDT").size(), 2);
    EXPECT_EQ(mov(m), "10 5 0 1");
    EXPECT_EQ(ordiniCli("SED-NOCE"), "8");
    // The next row goes through and its recalculation counts both.
    ASSERT_TRUE(salva(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "3", "0", "10", "5", "0"), "S")));
    EXPECT_EQ(righe("RIGHEDDT").size(), 3);
    EXPECT_EQ(ordiniCli("SED-NOCE"), "2");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// What a save owes the stock totals is written with the save: a
// recalculation that cannot run after it (a held row here, a program
// stopped at the commit alike) leaves the article owed in the archive, and
// the next opening of the documents brings the totals up to date. A
// window dropped owes nothing. The order's own warehouse is the one owed.
// A function of the module opened as the host opens it, its window a probe.
class Sonda : public ModuleWindow {
public:
    Sonda(QObject *dm, TTabXForm *s) : ModuleWindow(nullptr, dm, s, 519, 7) {}
};

void apriFunzione()
{
    entry::registerWindow(entry::Function::Causali, [](QObject *dm, TTabXForm *s) { return new Sonda(dm, s); });
    entry::run(entry::Function::Causali, 1, 23);
    entry::unregisterWindow(entry::Function::Causali);
    for (ModuleWindow *w : ModuleWindow::openWindows())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(RiportoRiga, TotalsOwedAfterASaveAreKeptUntilRecalculated)
{
    ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100"}});
    sql("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (2, 1, '2026-01-01')");
    sql("UPDATE MOVORD SET MAGAZZINO=2 WHERE RIFIDDOC=900");
    const qint64 m = movimento(900, 1);
    auto ordiniCli2 = [&] {
        const QVariant v = scalar("SELECT ORDINICLI FROM PROGMAG WHERE CODICE='SED-NOCE' AND MAGAZZINO=2");
        return v.isNull() ? QString("-") : db::toImporto(v).toCanonical();
    };
    auto dovuti = [&] { return scalar("SELECT COUNT(*) FROM PROGMAGSOSPESI").toInt(); };
    // Dropped with the window: nothing owed, nothing changed.
    ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "2", "0", "10", "0", "0"), "S"));
    sessione->IBTransaction1.rollbackRetaining();
    EXPECT_EQ(dovuti(), 0);
    EXPECT_EQ(mov(m), "10 0 0 -");
    // Saved while another user holds the totals row: owed, and said so;
    // then the next opening clears it, of the documents or of any function
    // of the module.
    struct Apertura {
        const char *nome;
        std::function<void()> apri;
        const char *evasa, *prima, *dopo;
    };
    const Apertura aperture[] = {
        {"the documents", [&] { documents::TDataModuleBruvoElab(nullptr, sessione2.get()); }, "0", "10", "8"},
        {"a function of the journal", apriFunzione, "2", "8", "6"},
    };
    for (const Apertura &a : aperture) {
        SCOPED_TRACE(a.nome);
        db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
        altra.start();
        {
            stock::TRicalcoloProgMag r(nullptr, sessione2.get(), altra);
            r.SettaMagazzinoApertura(2, 1, QDate(2026, 12, 14));
            r.CaricaArticolo(QStringLiteral("SED-NOCE"), QString());
            r.Ricalcola(false);
        }
        ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "2", "0", "10", a.evasa, "0"), "S"));
        script.expectMessage(ui::Kind::Warning, "non sono stati ricalcolati");
        salva(true);
        altra.commit();
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        EXPECT_EQ(ordiniCli2(), a.prima);
        EXPECT_EQ(dovuti(), 1);
        EXPECT_EQ(scalar("SELECT MAGAZZINO FROM PROGMAGSOSPESI").toInt(), 2);
        a.apri();
        EXPECT_EQ(dovuti(), 0);
        EXPECT_EQ(ordiniCli2(), a.dopo);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG WHERE MAGAZZINO=1").toInt(), 0);
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    }
    EXPECT_EQ(mov(m), "10 4 0 1");
}

// The window has been open a while (the session's snapshot began before)
// when another user's recalculation adds the article's progressive row:
// the recalculation after the window's save begins after it and brings
// that row up to date; a carry left unsaved changes no totals.
TEST_F(RiportoRiga, TheRecalculationSeesTheProgressiveRowAnotherUserAdded)
{
    ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100"}});
    ordine(901, true, "C001", {{"TAV-NOCE", "2", "500", "1000"}, {"SED-NOCE", "4", "10", "40"}}, QString(), "13");
    const qint64 m = movimento(900, 1);
    ASSERT_TRUE(sessione->IBTransaction1.active());
    altro();
    {
        stock::TRicalcoloProgMag r(nullptr, sessione2.get());
        r.SettaMagazzinoApertura(1, mag->AperturaCorrente.toInt(), QDate(2026, 12, 14));
        r.CaricaArticolo(QStringLiteral("SED-NOCE"), QString());
        r.Ricalcola(true);
    }
    EXPECT_EQ(ordiniCli("SED-NOCE"), "14");
    ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "4", "0", "10", "0", "0"), "S"));
    EXPECT_EQ(ordiniCli("SED-NOCE"), "14");
    salva(true);
    EXPECT_EQ(mov(m), "10 4 0 1");
    EXPECT_EQ(ordiniCli("SED-NOCE"), "10");

    // Two carries in one window: one recalculation once saved.
    ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "1", "0", "10", "4", "0"), "S"));
    ASSERT_TRUE(salva(bruvo->RiportaTuttoDDTC("500", "901", true, false)));
    EXPECT_EQ(ordiniCli("SED-NOCE"), "5");
    EXPECT_EQ(ordiniCli("TAV-NOCE"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG").toInt(), 2);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(RiportoRiga, AMissingFieldStopsTheRowBeforeAnythingIsWritten)
{
    ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100"}});
    const qint64 m = movimento(900, 1);
    RigaDati r{{"CODICE", "SED-NOCE"}, {"EST", ""}, {"Q.EVADERE", "1"}, {"ID", QString::number(m)}};
    EXPECT_THROW(salva(bruvo->RiportaRigaDDTC("500", r, "S")), std::runtime_error);
    EXPECT_TRUE(righe("RIGHEDDT").isEmpty());
    EXPECT_EQ(mov(m), "10 0 0 -");
}

} // namespace

namespace {

using namespace ordini;

TEST_F(RiportoRiga, ASupplierRowKeepsTheQuantityAndDiscountsItsAmountAndMovementWereFiguredOn)
{
    // 1,255 kg at 10.1234 less 33,333%: the goods-in row, the amount and the
    // order movement all speak of the same 1.255 kg and 33.333%.
    for (const Tipo &t : kTipi) {
        if (t.cliente)
            continue;
        pulisci();
        ordine(900, false, "F001", {{"SED-NOCE", "10", "10", "100"}});
        const qint64 m = movimento(900, 1);
        RigaDati r = selezione(m, "SED-NOCE", "1,255", "0", "10", "0", "0", "1", "10,1234");
        r.imposta("SCONTO", "33,333");
        ASSERT_TRUE(riporta(t, r)) << t.nome;
        // 1.255 x 10.1234 = 12.704867, less 33.333% = 8.4700 -> 8.47
        EXPECT_EQ(righe(t.tabella), QStringList{"1|SED-NOCE|Sedia SED-NOCE|1.255|10.1234|8.47|22||M"}) << t.nome;
        EXPECT_EQ(db::toImporto(scalar(QStringLiteral("SELECT SCONTO FROM %1").arg(t.tabella))).toCanonical(),
                  "33.333")
            << t.nome;
        EXPECT_EQ(mov(m), "10 1.255 0 1") << t.nome;
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

} // namespace

namespace {

using namespace ordini;

// What the window carried and has not saved counts as carried: the same
// selection again is refused before anything is written, a selection made
// through the window (seeing its own carry) goes on. Another user's carry
// saved after the window's snapshot began counts too.
TEST_F(RiportoRiga, AnUnsavedCarryCountsAsCarried)
{
    // The fixture takes orders away and fulfils a movement by hand, their totals left as they were.
    controllaInvarianti = false;
    for (const Tipo &t : kTipi) {
        SCOPED_TRACE(t.nome);
        pulisci();
        ordine(900, t.cliente, t.cliente ? "C001" : "F001", {{"SED-NOCE", "10", "10", "100"}});
        const qint64 m = movimento(900, 1);
        auto nellaFinestra = [&](const RigaDati &r) { return (bruvo.get()->*t.riporta)("500", r, "S"); };
        const RigaDati primo = selezione(m, "SED-NOCE", "4", "0", "10", "0", "0", "1");
        ASSERT_TRUE(nellaFinestra(primo));
        script.expectMessage(ui::Kind::Error, "Impossibile riportare il prodotto SED-NOCE: la riga d'ordine risulta "
                                              "evasa per 4");
        EXPECT_FALSE(nellaFinestra(primo));
        EXPECT_TRUE(script.log().value(script.log().size() - 1).endsWith("dopo la selezione; ripetere la selezione"));
        ASSERT_TRUE(nellaFinestra(selezione(m, "SED-NOCE", "6", "0", "10", "4", "0", "1")));
        EXPECT_EQ(mov(m), "10 0 0 -");
        salva(true);
        EXPECT_EQ(righe(t.tabella).size(), 2);
        EXPECT_EQ(mov(m), "10 10 0 0");
    }
    pulisci();
    ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100"}});
    const qint64 m = movimento(900, 1);
    ASSERT_TRUE(sessione->IBTransaction1.active());
    ASSERT_TRUE(sqlAltro("UPDATE MOVORD SET QUANTITAEVASA=3 WHERE ID=?", {m}));
    script.expectMessage(ui::Kind::Error, "la riga d'ordine risulta evasa per 3");
    EXPECT_FALSE(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "4", "0", "10", "0", "0", "1"), "S"));
    salva(true);
    EXPECT_TRUE(righe("RIGHEDDT").isEmpty());
    EXPECT_EQ(mov(m), "10 3 0 -");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(RiportoRiga, ASelectionCarriedAgainAfterTheMovementMovedIsRefused)
{
    for (const Tipo &t : kTipi) {
        pulisci();
        ordine(900, t.cliente, t.cliente ? "C001" : "F001", {{"SED-NOCE", "10", "10", "100"}});
        const qint64 m = movimento(900, 1);
        const RigaDati primo = selezione(m, "SED-NOCE", "6", "0", "10", "0", "0", "1");
        ASSERT_TRUE(riporta(t, primo)) << t.nome;
        // The same selection again (a second click): it still says nothing
        // was fulfilled, the movement holds 6.
        script.expectMessage(ui::Kind::Error, "dopo la selezione");
        EXPECT_FALSE(riporta(t, primo)) << t.nome;
        EXPECT_EQ(righe(t.tabella).size(), 1) << t.nome;
        EXPECT_EQ(mov(m), "10 6 0 1") << t.nome;
        // Another user cancelled 1 since this selection was made.
        const RigaDati secondo = selezione(m, "SED-NOCE", "4", "0", "10", "6", "0", "0");
        sql("UPDATE MOVORD SET QUANTITAANNULLATA=1 WHERE ID=?", {m});
        script.expectMessage(ui::Kind::Error, "dopo la selezione");
        EXPECT_FALSE(riporta(t, secondo)) << t.nome;
        EXPECT_EQ(mov(m), "10 6 1 1") << t.nome;
        // A selection made now: the rest is delivered, the order complete.
        ASSERT_TRUE(riporta(t, selezione(m, "SED-NOCE", "3", "0", "10", "6", "1", "1"))) << t.nome;
        EXPECT_EQ(mov(m), "10 9 1 0") << t.nome;
        EXPECT_TRUE(bruvo->EvadiCompleto("900", t.cliente ? "ORDC" : "ORDF")) << t.nome;
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

} // namespace

namespace {

using namespace ordini;

TEST_F(RiportoRiga, WithThreeDecimalsTheAmountIsRoundedOnceToWhatTheRowKeeps)
{
    // 1 x 8.4746: to the cent 8.47 (not 8.475 and then 8.48); a supplier's
    // row keeps the three decimals, as computed or as ordered (8.475).
    mag->Decimali = 3;
    for (const Tipo &t : kTipi) {
        pulisci();
        ASSERT_TRUE(riporta(t, selezione(0, "SED-NOCE", "1", "0", "", "", "", "", "8,4746"))) << t.nome;
        ASSERT_TRUE(riporta(t, dallOrdine(0, "SED-NOCE", "1", "8,4746", "8,475"), "T")) << t.nome;
        QStringList importi;
        for (const QString &riga : righe(t.tabella))
            importi << riga.section('|', 5, 5);
        EXPECT_EQ(importi, t.cliente ? (QStringList{"8.47", "8.48"}) : (QStringList{"8.475", "8.475"})) << t.nome;
    }
}

} // namespace
