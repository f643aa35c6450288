// Article codes and values: EAN check digits, random codes handed out once,
// the third code, the useful quantity, the opening values, the latest
// purchase and the predecessor chain.

#include "tests/stock_services/Fixture.h"

#include <QRegularExpression>

namespace {

using servizi::d;
using servizi::ServiziTest;

TEST(CodiciEAN, CheckDigit)
{
    struct Caso {
        const char *codice, *digit, *applicato;
    };
    const Caso casi[] = {
        {"400638133393", "1", "4006381333931"},   // weighted sum 89
        {"100000000003", "0", "1000000000030"},   // a multiple of ten: 0, not 10
        {"978030640615", "7", "9780306406157"},
        {"4006381333931", "1", "40063813339311"}, // a 13th character is kept, not used
        {"000000000000", "0", "0000000000000"},
    };
    for (const Caso &c : casi) {
        QString digit, applicato;
        stock::TDataModuleMagF::CalcolaDigitEAN(c.codice, digit);
        stock::TDataModuleMagF::ApplicaDigitEAN(c.codice, applicato);
        EXPECT_EQ(digit, c.digit) << c.codice;
        EXPECT_EQ(applicato, c.applicato) << c.codice;
    }
    QString x;
    for (const char *sbagliato : {"40063813339", "", "40063813339A", "4006 8133393"})
        EXPECT_THROW(stock::TDataModuleMagF::CalcolaDigitEAN(sbagliato, x), std::runtime_error) << sbagliato;
}

TEST(CodiciRandom, LengthAndAlphabet)
{
    const QRegularExpression forma(QStringLiteral("^[0-9A-Z]{8}$"));
    QSet<QString> visti;
    for (int i = 0; i < 50; ++i) {
        QString c;
        stock::TDataModuleMagF::CreaCodiceRandom(8, c);
        EXPECT_TRUE(forma.match(c).hasMatch()) << c.toStdString();
        visti.insert(c);
    }
    // Drawn one after the other within one tick of the clock, all differ.
    EXPECT_EQ(visti.size(), 50);
    QString c;
    EXPECT_THROW(stock::TDataModuleMagF::CreaCodiceRandom(0, c), std::runtime_error);
}

class Codici : public ServiziTest {
protected:
    void SetUp() override
    {
        ServiziTest::SetUp();
        sql("DELETE FROM RANDOMCODE");
    }
    int registrati() { return scalar("SELECT COUNT(*) FROM RANDOMCODE").toInt(); }
};

TEST_F(Codici, RandomCodesAreHandedOutOnce)
{
    QString a, b;
    mag().GeneraCodiceRandom(6, a);
    mag().GeneraCodiceRandom(6, b);
    EXPECT_EQ(a.size(), 6);
    EXPECT_NE(a, b);
    EXPECT_EQ(righe("SELECT CODICE FROM RANDOMCODE ORDER BY ID"), QStringList({a, b}));

    // Every code of one character taken: the draws end, with a message, an
    // empty code and nothing registered.
    for (const QChar ch : QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        sql("INSERT INTO RANDOMCODE (ID, CODICE) VALUES (GEN_ID(IDRANDOMCODE, 1), ?)", {QString(ch)});
    script.expectMessage(ui::Kind::Error, "Impossibile trovare un codice casuale libero di 1 caratteri");
    QString c = "x";
    mag().GeneraCodiceRandom(1, c);
    EXPECT_UI_CLEAN(script);
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(registrati(), 38);
}

TEST_F(Codici, TheThirdCode)
{
    // Without the customisation: a warning, the text untouched.
    script.expectMessage(ui::Kind::Warning, "Attenzione: personalizzazione GeneraCodice3Random non trovata");
    QString c3 = "prima";
    mag().GeneraCodice3RandomDaCodice1("TAV-NOCE", c3);
    EXPECT_EQ(c3, "prima");
    EXPECT_UI_CLEAN(script);

    impostazione("ModelloPersonalizzazioni", "KELM2012");
    stock::TDataModuleMagF kelm(nullptr, sessione.get());
    kelm.SettaInterlocutore(ui::interlocutore());
    // An article of that code with a third code: that one.
    sql("UPDATE ANAMAG SET CODICE3='K3X9P' WHERE CODICE='SGAB-BAR' AND ESTENSIONE='BLU'");
    kelm.GeneraCodice3RandomDaCodice1("SGAB-BAR", c3);
    EXPECT_EQ(c3, "K3X9P");
    // None: a new registered code of five characters; the article is not
    // changed.
    kelm.GeneraCodice3RandomDaCodice1("TAV-NOCE", c3);
    EXPECT_EQ(c3.size(), 5);
    EXPECT_EQ(righe("SELECT CODICE FROM RANDOMCODE"), QStringList{c3});
    EXPECT_EQ(righe("SELECT CODICE3 FROM ANAMAG WHERE CODICE='TAV-NOCE'"), QStringList{"-"});
    EXPECT_UI_CLEAN(script);
}

TEST_F(Codici, UsefulQuantity)
{
    // Writes stock totals by hand to read the useful quantity from them.
    controllaInvarianti = false;
    // Present 10, pre-loaded 2, pre-unloaded 3, ordered from suppliers 5, by
    // customers 4, defective 1 (opening 2 of warehouse 1, made the current
    // ones).
    sql("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, QUANTITAPRESENTE, QPRECARICATA, QPRESCARICATA, "
        "ORDINIFOR, ORDINICLI, QUANTITADIFETT) VALUES (90, 1, 2, 'TAV-NOCE', 10, 2, 3, 5, 4, 1)");
    sql("INSERT INTO PROGMAG (ID, MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE, QUANTITAPRESENTE, QPRECARICATA) "
        "VALUES (91, 1, 2, 'SGAB-BAR', 'BLU', 6.25, NULL)");
    const char *interruttori[] = {"SommaPrecarichi", "SottraiPrescarichi", "SommaOrdF", "SottraiOrdC", "SottraiDifettosi"};
    struct Caso {
        int accesi; // bit i: interruttori[i]
        const char *tavolo, *sgabello;
    };
    const Caso casi[] = {{0, "10", "6,25"}, {1, "12", "6,25"},  {2, "7", "6,25"}, {4, "15", "6,25"},
                         {8, "6", "6,25"},  {16, "9", "6,25"}, {31, "9", "6,25"}};
    for (const Caso &c : casi) {
        for (int i = 0; i < 5; ++i)
            impostazione(interruttori[i], (c.accesi >> i) & 1 ? "1" : QString());
        stock::TDataModuleMagF m(nullptr, sessione.get());
        m.SettaInterlocutore(ui::interlocutore());
        m.MagazzinoCorrente = "1";
        m.AperturaCorrente = "2";
        QString q;
        m.DecodificaQUtile("TAV-NOCE", "", q);
        EXPECT_EQ(q, c.tavolo) << c.accesi;
        m.DecodificaQUtile("SGAB-BAR", "BLU", q);
        EXPECT_EQ(q, c.sgabello) << c.accesi;
        m.DecodificaQUtileMag("TAV-NOCE", "", "1", "1", q); // no row there
        EXPECT_EQ(q, "0");
        m.DecodificaQUtileMag("SGAB-BAR", "", "1", "2", q);
        EXPECT_EQ(q, "0");
    }
}

TEST_F(Codici, OpeningValues)
{
    // Opening 2 of warehouse 1 on 01/07/2026: 10 at 2.00 and 30 at 4.00;
    // movements of another day, causal or extension do not count.
    mov({.data = "2026-07-01", .causale = "APE", .quantita = "10", .prezzo = "2", .articolo = "TAV-NOCE"});
    mov({.data = "2026-07-01", .causale = "APE", .quantita = "30", .prezzo = "4", .articolo = "TAV-NOCE"});
    mov({.data = "2026-07-02", .causale = "APE", .quantita = "100", .prezzo = "9", .articolo = "TAV-NOCE"});
    mov({.data = "2026-07-01", .causale = "CAR", .quantita = "100", .prezzo = "9", .articolo = "TAV-NOCE"});
    mov({.data = "2026-07-01", .causale = "APE", .quantita = "7", .prezzo = "9", .articolo = "TAV-NOCE",
         .estensione = "BLU"});
    mov({.data = "2026-07-01", .causale = "APE", .quantita = "10", .prezzo = "2", .articolo = "SED-NOCE"});
    mov({.data = "2026-07-01", .causale = "APE", .quantita = "0", .prezzo = "5", .articolo = "SED-NOCE"});
    struct Caso {
        const char *articolo, *estensione, *apertura, *data;
        double quantita, prezzo;
    };
    const Caso casi[] = {
        {"TAV-NOCE", "", "2", "01/07/2026", 40, 3.5},
        {"TAV-NOCE", "", "2", "", 40, 3.5},          // the opening's own date
        {"TAV-NOCE", "BLU", "2", "", 7, 9},
        {"TAV-NOCE", "", "0", "01/07/2026", 0, 0},   // no opening: nothing read
        {"TAV-NOCE", "", "2", "02/07/2026", 100, 9}, // the date given wins
        {"SED-NOCE", "", "2", "", 10, 2.273},        // a movement of no quantity weighs 1: 25 / 11
        {"LAMP-01", "", "2", "", 0, 0},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(QString("%1:%2 %3 %4").arg(c.articolo, c.estensione, c.apertura, c.data).toStdString());
        EXPECT_DOUBLE_EQ(mag().DecodificaGiacenzaIniziale(c.articolo, c.estensione, "1", c.apertura, c.data), c.quantita);
        EXPECT_DOUBLE_EQ(mag().DecodificaPrezzoMedioIniziale(c.articolo, c.estensione, "1", c.apertura, c.data),
                         c.prezzo);
    }
    // An opening that does not exist, without a date: the date is wanting.
    EXPECT_THROW(mag().DecodificaGiacenzaIniziale("TAV-NOCE", "", "1", "9", ""), std::runtime_error);
}

TEST_F(Codici, LatestPurchase)
{
    sql("INSERT INTO DIVISE (CODICE, DESCRIZIONE, CAMBIO) VALUES (840, 'Dollaro USA', 1.08)");
    auto acquisto = [&](const char *data, const char *prezzo, const char *oneri, int valuta, int magazzino = 1,
                        const char *causale = "CAR", const char *estensione = "") {
        const qint64 id = mov({.data = data, .causale = causale, .quantita = "1", .prezzo = prezzo,
                               .articolo = "TAV-NOCE", .estensione = estensione, .magazzino = magazzino});
        sql("UPDATE MOVMAG SET PERCONERI=?, MOVINVALUTA=?, CODICEVALUTA=? WHERE ID=?",
            {QString(oneri), valuta, valuta ? QVariant(840) : QVariant(), id});
    };
    struct Atteso {
        double oneri, costo;
        QString valuta;
    };
    auto leggi = [&](const QString &estensione = QString()) {
        Atteso a{-1, -1, "x"};
        mag().CalcolaInformazioniAggiuntive("TAV-NOCE", estensione, a.oneri, a.costo, a.valuta);
        return a;
    };
    mag().MagazzinoCorrente = "1";
    Atteso a = leggi();
    EXPECT_EQ(a.oneri, 0);
    EXPECT_EQ(a.costo, 0);
    EXPECT_EQ(a.valuta, "");

    acquisto("2026-05-01", "100", "3", 0);
    acquisto("2026-04-01", "80", "10", 1);          // older
    acquisto("2026-06-01", "70", "5", 1, 2);        // another warehouse
    acquisto("2026-06-01", "60", "5", 0, 1, "VEN"); // not a purchase causal
    acquisto("2026-06-01", "90", "2", 1, 1, "CAR", "BLU");
    a = leggi();
    EXPECT_DOUBLE_EQ(a.oneri, 3);
    EXPECT_DOUBLE_EQ(a.costo, 103);
    EXPECT_EQ(a.valuta, "");
    a = leggi("BLU");
    EXPECT_DOUBLE_EQ(a.costo, 91.8);
    EXPECT_EQ(a.valuta, "Dollaro USA");
}

TEST_F(Codici, PredecessorChain)
{
    // A <- B <- C, D alone, E with two bills, F <- G <- F (a cycle), H its
    // own predecessor.
    const std::pair<const char *, const char *> anagrafica[] = {
        {"CAT-A", "CAT-B"}, {"CAT-B", "CAT-C"}, {"CAT-C", nullptr}, {"CAT-D", nullptr}, {"CAT-X", "CAT-E"},
        {"CAT-E", "CAT-C"}, {"CAT-F", "CAT-G"}, {"CAT-G", "CAT-F"}, {"CAT-H", "CAT-H"}};
    for (const auto &[codice, precedente] : anagrafica)
        sql("INSERT INTO ANAMAG (CODICE, CODICEPRECEDENTE) VALUES (?, ?)",
            {QString(codice), precedente ? QVariant(QString(precedente)) : QVariant()});
    // Bills: id, article, sequence, components.
    sql("INSERT INTO DISTLAV (ID, CODICEARTICOLO, SEQUENZA) VALUES (11, 'CAT-A', 1)");
    sql("INSERT INTO DISTLAV (ID, CODICEARTICOLO, SEQUENZA) VALUES (21, 'CAT-B', 1)");
    sql("INSERT INTO DISTLAV (ID, CODICEARTICOLO, SEQUENZA) VALUES (52, 'CAT-E', 2)");
    sql("INSERT INTO DISTLAV (ID, CODICEARTICOLO, SEQUENZA) VALUES (51, 'CAT-E', 1)");
    const std::tuple<int, int, const char *> componenti[] = {{11, 2, "VITE"}, {11, 1, "PIANO"}, {21, 1, "GAMBA"},
                                                              {51, 1, "TELAIO"}, {52, 1, "RUOTA"}};
    for (const auto &[bill, seq, comp] : componenti)
        sql("INSERT INTO DISTART (IDDISTLAV, SEQUENZA, CODICECOMPONENTE) VALUES (?, ?, ?)", {bill, seq, QString(comp)});
    fresca();

    auto catena = [&](const char *codice) {
        stock::TCatenaSarn c;
        c.push_back({"resto", {}});
        mag().ComponiCatenaSarn(codice, c);
        QStringList r;
        for (const stock::TArticoloCatenaSarn &a : c) {
            QStringList distinte;
            for (const stock::TDistLavCatenaSarn &dl : a.DistinteLavorazione)
                distinte << QString("%1(%2)").arg(dl.IDDistLav).arg(dl.Componenti.join(','));
            r << a.CodiceArticolo + (distinte.isEmpty() ? QString() : " " + distinte.join(' '));
        }
        return r.join(" | ");
    };
    struct Caso {
        const char *codice, *attesa;
    };
    const Caso casi[] = {
        {"CAT-A", "CAT-B 21(GAMBA) | CAT-A 11(PIANO,VITE)"}, // oldest first; C has no predecessor
        {"CAT-C", ""},
        {"CAT-D", ""},
        {"NESSUNO", ""},
        {"CAT-X", "CAT-E 51(TELAIO) 52(RUOTA) | CAT-X"},     // two bills end the chain there
        {"CAT-F", "CAT-G | CAT-F"},                          // a cycle ends where it comes back
        {"CAT-H", "CAT-H"},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(catena(c.codice), c.attesa) << c.codice;
}

} // namespace
