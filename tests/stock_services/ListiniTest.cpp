// Articles from the suppliers' price lists, read through the session's
// second connection to a price-list database: one row under the caller's
// code (the supplier's brand as extension, the price histories), a range
// under the list's codes, all of it or nothing.

#include "tests/stock_services/Fixture.h"

#include <QFile>

namespace {

using servizi::d;

const QString kErrore = QStringLiteral("Errore interno SQL. Ribaltamento articolo fallito.");

class Listini : public servizi::ServiziTest {
protected:
    void SetUp() override
    {
        ServiziTest::SetUp();
        stock::TDataModuleMagF::setOggi(d("2026-03-10"));
        sql("DELETE FROM LISTSCDTNET");
        sql("DELETE FROM CASEFORN");
        // No history kept unless a test asks for it.
        for (const char *s : {"IDListStoPrVen", "IDListStoPrPubl", "AbilitaScoBasePrVendita"})
            impostazione(s, QString());
        const QString file = qt::copyTemplate("listini", inst.folder() + "dati", "listini.fdb");
        sessione->InserisciQRV("ArchivioListini", file);
        ASSERT_TRUE(sessione->ConnettiDatabase2("ArchivioListini"));
        // Row 2 with a number written in the module's format.
        listino("UPDATE LISTINO SET INFO4='12,5' WHERE ID=2");
    }
    void listino(const QString &s)
    {
        db::Transaction t(sessione->IBDatabase2);
        t.start();
        db::Query(sessione->IBDatabase2, &t, db::Sql::Composta(s)).exec();
        t.commit();
    }
    qint64 generatore() { return scalar("SELECT GEN_ID(IDANAMAGCOUNTER, 0) FROM RDB$DATABASE").toLongLong(); }
    QStringList articolo(const QString &codice)
    {
        return righe("SELECT ID, ESTENSIONE, CODICE2, CODICE3, TIPOARTICOLO, FORNITORE, DESCRIZIONE1, CLASSIFICAZIONE1, "
                     "CLASSIFICAZIONE2, INFO1, INFO4, UDM, CODIVA, NOTE, PREZZOLISTINOFORNITORE, SCONTO1, SCONTO2, "
                     "PREZZOACQUISTONETTO, PERCONERI, NETTOPIUONERI, PERCRICARICOVENDITA, PREZZOVENDITA, STATUS, "
                     "DATACREAZIONE, DATAULTIMAMODIFICA FROM ANAMAG WHERE CODICE=? ORDER BY ESTENSIONE",
                     {codice});
    }
    int articoli(const char *codici)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ANAMAG WHERE CODICE IN (%1)").arg(codici)).toInt();
    }
    QStringList storici()
    {
        return righe("SELECT IDLISTSC, CODICEARTICOLO, ESTCODICE, PREZZO, DATAINIZIOVALIDITA, DATAFINEVALIDITA FROM "
                     "LISTSCDTNET ORDER BY IDLISTSC, CODICEARTICOLO");
    }
};

TEST_F(Listini, OneRowUnderTheCallersCode)
{
    sql("INSERT INTO CASEFORN (CODICEFORNITORE, CASA) VALUES ('F001', 'ACM')");
    fresca();
    struct Caso {
        const char *riga, *codice, *tipo, *estensione;
        bool riuscito;
        const char *estensioneData; // the extension handed back
        const char *articolo;       // its row, from ID on
    };
    const Caso casi[] = {
        // No extension: the supplier's brand.
        {"1", "MENS-80", "A", "", true, "ACM",
         "ACM LN-MR80 - A F001 Mensola in rovere 80 cm MENSOLE ROVERE Spessore 3 cm 80 PZ 22 Staffe comprese 45 10 0 "
         "40.5 3 41.715 80 75 0 10/03/2026 10/03/2026"},
        // An extension given is kept.
        {"1", "MENS-80X", "A", "XL", true, "XL",
         "XL LN-MR80 - A F001 Mensola in rovere 80 cm MENSOLE ROVERE Spessore 3 cm 80 PZ 22 Staffe comprese 45 10 0 "
         "40.5 3 41.715 80 75 0 10/03/2026 10/03/2026"},
        // Type L: status 2; "12,5" of the list written 12.5.
        {"2", "MENS-120", "L", "", true, "ACM",
         "ACM LN-MR120 - L F001 Mensola in rovere 120 cm MENSOLE ROVERE Spessore 3 cm 12.5 PZ 22 Staffe comprese 62.5 "
         "10 0 56.25 3 57.9375 80 104 2 10/03/2026 10/03/2026"},
        // A code already in the master, a row the list does not have.
        {"3", "TAV-NOCE", "A", "-", false, "-", nullptr},
        {"99", "NUOVO", "A", "", false, "", nullptr},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.codice);
        const qint64 prima = generatore();
        QString estensione = QString::fromUtf8(c.estensione) == "-" ? QString() : QString::fromUtf8(c.estensione);
        if (QString(c.codice) == "TAV-NOCE") {
            sql("DELETE FROM CASEFORN");
            fresca();
        }
        QString id, errore;
        EXPECT_EQ(mag().RiversaArtListinoInAnaMag(c.riga, c.codice, c.tipo, estensione, id, errore), c.riuscito);
        EXPECT_EQ(estensione, QString(c.estensioneData) == "-" ? QString() : QString(c.estensioneData));
        if (c.riuscito) {
            EXPECT_TRUE(errore.isEmpty());
            EXPECT_EQ(id.toLongLong(), prima + 1);
            EXPECT_EQ(articolo(c.codice), QStringList{id + " " + c.articolo});
        } else {
            EXPECT_TRUE(errore.startsWith(kErrore)) << errore.toStdString();
        }
    }
    EXPECT_EQ(articolo("TAV-NOCE").size(), 1);
    EXPECT_TRUE(articolo("NUOVO").isEmpty());
    EXPECT_TRUE(storici().isEmpty()); // no history list set
    EXPECT_UI_CLEAN(script);
}

TEST_F(Listini, ABrandLongerThanTheExtensionIsRefused)
{
    // The extension holds three characters: a four-letter brand is handed
    // back, and the article refused as a whole.
    sql("INSERT INTO CASEFORN (CODICEFORNITORE, CASA) VALUES ('F001', 'ACME')");
    fresca();
    QFile::remove("Errore.sql");
    QString estensione, id, errore;
    EXPECT_FALSE(mag().RiversaArtListinoInAnaMag("1", "MENS-80", "A", estensione, id, errore));
    EXPECT_EQ(estensione, "ACME");
    EXPECT_EQ(errore, kErrore);
    EXPECT_FALSE(id.isEmpty());
    EXPECT_TRUE(articolo("MENS-80").isEmpty());
    EXPECT_TRUE(QFile::exists("Errore.sql"));
}

TEST_F(Listini, ThePriceHistoriesOfANewArticle)
{
    impostazione("IDListStoPrVen", "5");
    impostazione("IDListStoPrPubl", "6");
    struct Caso {
        const char *abilita, *codice;
        QStringList attesi;
    };
    const Caso casi[] = {
        {"0", "MENS-A", {"5 MENS-A 0 75 10/03/2026 -"}},
        {"1", "MENS-B", {"5 MENS-A 0 75 10/03/2026 -", "5 MENS-B 0 75 10/03/2026 -", "6 MENS-B 0 45 10/03/2026 -"}},
    };
    for (const Caso &c : casi) {
        impostazione("AbilitaScoBasePrVendita", c.abilita);
        QString estensione, id, errore;
        EXPECT_TRUE(mag().RiversaArtListinoInAnaMag("1", c.codice, "A", estensione, id, errore));
        EXPECT_EQ(storici(), c.attesi);
    }
    // Without the sale-price list, no history.
    impostazione("IDListStoPrVen", QString());
    impostazione("AbilitaScoBasePrVendita", "0");
    QString estensione, id, errore;
    EXPECT_TRUE(mag().RiversaArtListinoInAnaMag("1", "MENS-C", "A", estensione, id, errore));
    EXPECT_EQ(storici().size(), 3);
    EXPECT_UI_CLEAN(script);
}

TEST_F(Listini, ARangeIsAllOrNothing)
{
    sql("INSERT INTO CASEFORN (CODICEFORNITORE, CASA) VALUES ('F001', 'ACM')");
    impostazione("IDListStoPrVen", "5");
    // The second row's code is taken: none of the three is stored, and the
    // id handed back is the one drawn for the third.
    sql("INSERT INTO ANAMAG (CODICE, DESCRIZIONE) VALUES ('MENS-ROV120', 'Già presente')");
    fresca();
    const qint64 prima = generatore();
    QString id, errore;
    EXPECT_FALSE(mag().RiversaArtMulListinoInAnaMag("1", "3", "A", id, errore));
    EXPECT_EQ(errore, kErrore);
    EXPECT_EQ(id.toLongLong(), prima + 3);
    EXPECT_EQ(articoli("'MENS-ROV80', 'PANCA-NOCE'"), 0);
    EXPECT_EQ(articoli("'MENS-ROV120'"), 1);

    // Once free, the range is stored under the list's codes: no brand, no
    // status, no history.
    sql("DELETE FROM ANAMAG WHERE CODICE='MENS-ROV120'");
    fresca();
    EXPECT_TRUE(mag().RiversaArtMulListinoInAnaMag("1", "3", "A", id, errore));
    EXPECT_TRUE(errore.isEmpty());
    EXPECT_EQ(id.toLongLong(), prima + 6);
    EXPECT_EQ(righe("SELECT CODICE, ESTENSIONE, STATUS, PREZZOVENDITA, ID FROM ANAMAG WHERE FORNITORE='F001' AND "
                    "ID IS NOT NULL ORDER BY ID"),
              QStringList({QString("MENS-ROV80 - - 75 %1").arg(prima + 4), QString("MENS-ROV120 - - 104 %1").arg(prima + 5),
                           QString("PANCA-NOCE - - 325 %1").arg(prima + 6)}));
    EXPECT_TRUE(storici().isEmpty());
    EXPECT_UI_CLEAN(script);
}

TEST_F(Listini, WithoutThePriceListConnection)
{
    sessione->IBDatabase2.disconnect();
    QString estensione, id, errore;
    EXPECT_FALSE(mag().RiversaArtListinoInAnaMag("1", "MENS-80", "A", estensione, id, errore));
    EXPECT_TRUE(errore.startsWith(kErrore));
    EXPECT_FALSE(mag().RiversaArtMulListinoInAnaMag("1", "3", "A", id, errore));
    EXPECT_TRUE(articolo("MENS-80").isEmpty());
}

} // namespace
