// Whole orders into documents: the guard, the reference rows and their
// templates, the rows in the order's row order, the article-note rows, all
// or nothing; the text helpers; the party of a header; the fulfilment marks.

#include "documents/ArchivioDocumenti.h"
#include "documents/RiportoRighe.h"
#include "tests/orders/Fixture.h"

#include <functional>

namespace {

using namespace ordini;
using documents::TipoRiporto;

class RiportoTutto : public OrdiniTest {
protected:
    void SetUp() override
    {
        OrdiniTest::SetUp();
        sql("UPDATE LINEE SET ABILITARIFVSORDINE='1', RIFINDOCDEST=NULL WHERE NOME='V'");
    }
    void righeAltrui()
    {
        sql("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
            "VALUES (501, 'V', 'DDT', '2026-12-14', '51', 'C001')");
        ordine(906, true, "C001", {{"SED-NOCE", "3"}}, QString(), "16");
        impostazione("CriteriDataPartenza", "1");
        db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
        altra.start();
        db::Query blocco(altro().Archivio(), &altra, "UPDATE DDT SET NOTE='altro utente' WHERE ID=501");
        blocco.exec();
        db::Query bloccoMov(altro().Archivio(), &altra, "UPDATE MOVORD SET ID=ID WHERE RIFIDDOC=906");
        bloccoMov.exec();
        sessione->IBTransaction1.start();
        dm->Archivio().execute("UPDATE DDT SET NOTE='finestra' WHERE ID=500", &sessione->IBTransaction1);
        script.expectMessage(ui::Kind::Error,
                             "Impossibile aggiornare la DDT ID 501: il documento ha modifiche non ancora salvate in "
                             "un'altra sessione");
        EXPECT_FALSE(bruvo->ImpostaCliConDDTC("501", "C002"));
        script.expectMessage(ui::Kind::Error, "Impossibile impostare la data partenza merce del documento ID 501");
        EXPECT_FALSE(bruvo->CheckDataPartenzaDDT("501"));
        script.expectMessage(ui::Kind::Error, "Impossibile riportare il prodotto SED-NOCE: la riga d'ordine o il "
                                              "documento sono in modifica da un altro utente");
        EXPECT_FALSE(bruvo->RiportaTuttoDDTC("500", "906", false, false));
        script.expectMessage(ui::Kind::Error, "Impossibile impostare il back order del prodotto SED-NOCE - Riga 1: la "
                                              "riga d'ordine è in modifica da un altro utente. Riprovare dopo che le "
                                              "modifiche saranno salvate o annullate.");
        bruvo->MettiBackOrd(RigaDati{{"BACKORD", "1"}, {"ID", QString::number(movimento(906, 1))}});
        for (const QString &m : script.log())
            EXPECT_FALSE(m.contains("Errore interno") || m.contains("Controllare il file")) << m.toStdString();
        EXPECT_FALSE(script.log().value(script.log().size() - 1).contains("deadlock"));
        altra.rollback();
        {
            db::Query q(dm->Archivio(), &sessione->IBTransaction1,
                        "SELECT NOTE || ' ' || (SELECT COUNT(*) FROM RIGHEDDT WHERE CODICEDOCUMENTO=500) FROM DDT "
                        "WHERE ID=500");
            EXPECT_EQ(q.scalar().toString(), "finestra 0");
        }
        // Once the other user is gone, the carry goes through in the window's unit.
        ASSERT_TRUE(salva(bruvo->RiportaTuttoDDTC("500", "906", false, false)));
        EXPECT_EQ(mov(movimento(906, 1)), "3 3 0 -");
        EXPECT_EQ(scalar("SELECT NOTE FROM DDT WHERE ID=500").toString(), "finestra");
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    }
    // A window carries a row of an order and has not saved; meanwhile
    // another user posts an invoice of the same article: the posting goes
    // through (the window holds no stock totals), first adding the
    // article's totals row, then bringing it up to date. The window's work
    // dropped leaves the totals as the posting made them; saved, it brings
    // them up to date counting both.
    void caricoEScaricoAltrui()
    {
        ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100"}});
        const qint64 m = movimento(900, 1);
        for (int id : {600, 601}) {
            sql("INSERT INTO FATTURE (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
                "VALUES (?, 'V', 'FT', '2026-12-14', ?, 'C002')",
                {id, QString::number(id)});
            sql("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CODICEARTICOLO, DESCRIZIONE, UDM, QUANTITA, PREZZOUNITARIO, "
                "IMPORTO, CODIVA) VALUES (?, 1, 'SED-NOCE', 'Sedia', 'PZ', 2, 10, 20, 22)",
                {id});
        }
        altro();
        stock::TDataModuleMagF mag2(nullptr, sessione2.get());
        mag2.SettaInterlocutore(ui::interlocutore());
        mag2.MagazzinoCorrente = "1";
        mag2.CheckUltimaApertura();
        stock::TDataModuleVusk vusk2(nullptr, sessione2.get());
        vusk2.SettaInterlocutore(ui::interlocutore());
        vusk2.SettaDataModuleMagF(&mag2);
        documents::TDataModuleBruvoElab elab2(nullptr, sessione2.get());
        elab2.SettaDataModuleMagF(&mag2);
        elab2.SettaDataModuleVusk(&vusk2);
        elab2.SettaInterlocutore(ui::interlocutore());
        auto totali = [&] {
            const QVariant v = scalar("SELECT QUANTITAPRESENTE || ' ' || ORDINICLI FROM PROGMAG WHERE CODICE='SED-NOCE' "
                                      "AND MAGAZZINO=1");
            return v.isNull() ? QStringLiteral("-") : v.toString();
        };
        db::Transaction &finestra = sessione->IBTransaction1;
        ASSERT_EQ(totali(), "-");

        ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "4", "0", "10", "0", "0"), "S"));
        ASSERT_TRUE(elab2.ScaricaArticoliFATTC("600"));
        EXPECT_EQ(totali(), "-2.00 10.00");
        finestra.rollback();
        EXPECT_EQ(totali(), "-2.00 10.00");
        EXPECT_EQ(mov(m), "10 0 0 -");

        ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "4", "0", "10", "0", "0"), "S"));
        ASSERT_TRUE(elab2.ScaricaArticoliFATTC("601"));
        EXPECT_EQ(totali(), "-4.00 10.00");
        finestra.commit();
        EXPECT_EQ(totali(), "-4.00 6.00");
        EXPECT_EQ(mov(m), "10 4 0 1");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG WHERE CODICE='SED-NOCE'").toInt(), 1);
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    }
    // The window's unit reads and writes through the snapshot it began
    // with, which its saves (commits that keep the transaction) keep. An
    // order given back by another user after it began is free: the guard
    // does not refuse it as fulfilled; the movement, saved after the
    // window began, cannot be written by the window's unit, which says to
    // open the document again, not to retry (a retry after a save meets the
    // same). Held by another user's unsaved work: retry once it is saved,
    // the two sentences apart.
    void istantaneaDellaFinestra()
    {
        ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100", QString(), false, "4"}});
        const qint64 m = movimento(900, 1);
        db::Transaction &finestra = sessione->IBTransaction1;
        ASSERT_TRUE(finestra.active());
        const QString riaprire = "Impossibile riportare il prodotto SED-NOCE: la riga d'ordine è stata modificata da "
                                 "un altro utente dopo l'apertura di questo documento. Salvare o annullare le "
                                 "modifiche, chiudere e riaprire il documento, poi riprovare.";
        {
            db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
            altra.start();
            altro().Archivio().execute(db::Sql::Composta(QStringLiteral("UPDATE MOVORD SET QUANTITAEVASA=0 WHERE ID=%1").arg(m)),
                                       &altra);
            altra.commit();
        }
        script.expectMessage(ui::Kind::Error, riaprire);
        EXPECT_FALSE(bruvo->RiportaTuttoDDTC("500", "900", false, false));
        finestra.commitRetaining();
        script.expectMessage(ui::Kind::Error, riaprire);
        EXPECT_FALSE(bruvo->RiportaTuttoDDTC("500", "900", false, false));
        // The document opened again: carried.
        finestra.commit();
        finestra.start();
        ASSERT_TRUE(salva(bruvo->RiportaTuttoDDTC("500", "900", false, false)));
        EXPECT_EQ(mov(m), "10 10 0 -");

        // Another user's unsaved work on a movement: retry once saved; once
        // saved after the window began, open the document again.
        ordine(901, true, "C001", {{"TAV-NOCE", "3"}}, QString(), "13");
        const qint64 m1 = movimento(901, 1);
        db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
        altra.start();
        altro().Archivio().execute(db::Sql::Composta(QStringLiteral("UPDATE MOVORD SET ID=ID WHERE ID=%1").arg(m1)), &altra);
        script.expectMessage(ui::Kind::Error, "la riga d'ordine o il documento sono in modifica da un altro utente. "
                                              "Riprovare dopo che le modifiche saranno salvate o annullate.\n");
        EXPECT_FALSE(bruvo->RiportaTuttoDDTC("500", "901", false, false));
        altra.commit();
        finestra.commitRetaining();
        script.expectMessage(ui::Kind::Error, "Impossibile riportare il prodotto TAV-NOCE: la riga d'ordine è stata "
                                              "modificata da un altro utente dopo l'apertura di questo documento.");
        EXPECT_FALSE(bruvo->RiportaTuttoDDTC("500", "901", false, false));
        finestra.commit();
        finestra.start();
        ASSERT_TRUE(salva(bruvo->RiportaTuttoDDTC("500", "901", false, false)));
        EXPECT_EQ(mov(m1), "3 3 0 -");
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    }
    // Two users carry rows of the same article from two orders into two
    // notes and save one after the other: each save owes the article, the
    // recalculation after each counts what was committed, nothing stays
    // owed and the open orders are counted once.
    void dueUtentiSalvanoLoStessoArticolo()
    {
        ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100"}});
        ordine(901, true, "C001", {{"SED-NOCE", "10", "10", "100"}});
        sql("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
            "VALUES (501, 'V', 'DDT', '2026-12-14', '51', 'C001')");
        const qint64 m900 = movimento(900, 1), m901 = movimento(901, 1);
        altro();
        stock::TDataModuleMagF mag2(nullptr, sessione2.get());
        mag2.SettaInterlocutore(ui::interlocutore());
        mag2.MagazzinoCorrente = "1";
        mag2.CheckUltimaApertura();
        stock::TDataModuleVusk vusk2(nullptr, sessione2.get());
        vusk2.SettaInterlocutore(ui::interlocutore());
        vusk2.SettaDataModuleMagF(&mag2);
        documents::TDataModuleBruvoElab elab2(nullptr, sessione2.get());
        elab2.SettaDataModuleMagF(&mag2);
        elab2.SettaDataModuleVusk(&vusk2);
        elab2.SettaInterlocutore(ui::interlocutore());
        auto ordini = [&] {
            return db::toImporto(scalar("SELECT ORDINICLI FROM PROGMAG WHERE CODICE='SED-NOCE' AND MAGAZZINO=1"))
                .toCanonical();
        };
        ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", selezione(m900, "SED-NOCE", "4", "0", "10", "0", "0"), "S"));
        ASSERT_TRUE(elab2.RiportaRigaDDTC("501", selezione(m901, "SED-NOCE", "3", "0", "10", "0", "0"), "S"));
        sessione->IBTransaction1.commit();
        EXPECT_EQ(ordini(), "16");
        sessione2->IBTransaction1.commit();
        EXPECT_EQ(ordini(), "13");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAGSOSPESI").toInt(), 0);
        EXPECT_EQ(mov(m900), "10 4 0 1");
        EXPECT_EQ(mov(m901), "10 3 0 1");
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    }
    void righeEsistenti(const char *tabella, const char *chiave, int n)
    {
        for (int k = 1; k <= n; ++k)
            sql(QStringLiteral("INSERT INTO %1 (%2, NRIGA, DESCRIZIONE) VALUES (500, ?, 'Esistente')").arg(tabella, chiave),
                {k});
    }
};

TEST_F(RiportoTutto, ReferenceRowsThenTheRowsInTheOrdersRowOrder)
{
    const QString nota = "Consegna al piano terra\r\n***Rif. vs ordine 55/B del 28/11\r\nGrazie";
    // Rows written in another order than their numbers.
    ordine(900, true, "C001", {{"SED-NOCE", "4", "10", "40"}, {"", "1", "0", "0", "Solo testo"}, {"TAV-NOCE", "1", "500", "500"}},
           nota);
    sql("UPDATE RIGHEORDC SET NRIGA=NRIGA+10 WHERE CODICEDOCUMENTO=900 AND NRIGA=1");
    sql("UPDATE MOVORD SET RIFNRIGADOC=11 WHERE RIFIDDOC=900 AND RIFNRIGADOC=1");
    righeEsistenti("RIGHEDDT", "CODICEDOCUMENTO", 3);
    righeEsistenti("RIGHE", "CODICEFATTURA", 3);

    ASSERT_TRUE(salva(bruvo->RiportaTuttoDDTC("500", "900", true, false)));
    EXPECT_EQ(righe("RIGHEDDT").mid(3),
              (QStringList{"4||Rif.to a Ordine Numero 12 del 01/12/2026||||||", "5||Rif. vs ordine 55/B del 28/11||||||",
                           "6||Solo testo|1|0|0|22||", "7|TAV-NOCE|Riga 3|1|500|500|22||M",
                           "8|SED-NOCE|Riga 1|4|10|40|22||M"}));
    // An invoice skips one number between the two references; only the rows with a movement.
    sql("UPDATE MOVORD SET QUANTITAEVASA=0");
    ASSERT_TRUE(salva(bruvo->RiportaTuttoFTC("500", "900", false)));
    EXPECT_EQ(righe("RIGHE").mid(3),
              (QStringList{"4||Rif.to a Ordine Numero 12 del 01/12/2026||||||", "6||Rif. vs ordine 55/B del 28/11||||||",
                           "7|TAV-NOCE|Riga 3|1|500|500|22||M", "8|SED-NOCE|Riga 1|4|10|40|22||M"}));
    EXPECT_EQ(mov(movimento(900, 11)), "4 4 0 -");
    EXPECT_EQ(ordiniCli("SED-NOCE"), "0");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(RiportoTutto, TemplatesAndTheCustomersReference)
{
    // The fixture takes order headers away by hand and leaves the demo's rows.
    controllaInvarianti = false;
    struct Caso {
        const char *modello;
        const char *nota;
        const char *esclusione;
        QString rif, vs;
    };
    const Caso casi[] = {
        {"Vs. ordine del DATADOC n. NUMERODOC", "", nullptr, "Vs. ordine del 01/12/2026 n. 12", ""},
        {"Ordine cliente", "***Rif ultimo rigo", nullptr, "Ordine cliente", "Rif ultimo rigo"},
        {nullptr, "prima\r\nseconda ***Rif. 9\r\nterza", "1", "", "Rif. 9"},
        {nullptr, "nessun riferimento", "1", "", ""},
        {nullptr, "l'ordine d'acquisto\n***Rif. dell'ufficio", nullptr, "Rif.to a Ordine Numero 12 del 01/12/2026",
         "Rif. dell'ufficio"},
    };
    for (const Caso &c : casi) {
        sql("DELETE FROM ORDC");
        sql("UPDATE LINEE SET RIFINDOCDEST=? WHERE NOME='V'", {c.modello ? QVariant(c.modello) : QVariant()});
        impostazione("EscludiRifOrdInDDTFT", c.esclusione ? QString(c.esclusione) : QString());
        ordine(900, true, "C001", {}, c.nota);
        QString rif, vs;
        bruvo->ComponiRigaRifOrd("900", rif);
        bruvo->RiportaRifVsOrdine("900", vs);
        EXPECT_EQ(rif, c.rif) << c.nota;
        EXPECT_EQ(vs, c.vs) << c.nota;
    }
    // The series does not enable the customer's reference.
    sql("UPDATE LINEE SET ABILITARIFVSORDINE='0' WHERE NOME='V'");
    QString vs;
    bruvo->RiportaRifVsOrdine("900", vs);
    EXPECT_EQ(vs, "");
}

// An order committed by another transaction after the session's snapshot
// began gives both its references, as committed when asked.
TEST_F(RiportoTutto, TheReferencesOfAnOrderCommittedSinceTheSessionsSnapshot)
{
    ASSERT_TRUE(sqlAltro("INSERT INTO ORDC (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, NOTE) "
                         "VALUES (902, 'V', 'OC', '2026-12-01', '14', 'C001', 'Consegna\r\n***Rif. 7/B')"));
    QString rif, vs;
    bruvo->ComponiRigaRifOrd("902", rif);
    bruvo->RiportaRifVsOrdine("902", vs);
    EXPECT_EQ(rif, "Rif.to a Ordine Numero 14 del 01/12/2026");
    EXPECT_EQ(vs, "Rif. 7/B");
}

TEST_F(RiportoTutto, SupplierOrderGetsItsFixedReference)
{
    impostazione("EscludiRifOrdInDDTFT", "1");
    ordine(901, false, "F001", {{"TAV-NOCE", "2", "300", "600"}});
    righeEsistenti("RIGHEDDTCAR", "CODICEDOCUMENTO", 2);
    ASSERT_TRUE(salva(bruvo->RiportaTuttoDDTF("500", "901", false)));
    EXPECT_EQ(righe("RIGHEDDTCAR").mid(2), (QStringList{"3||Rif.to a Ordine Numero 12 del 01/12/2026||||||",
                                                        "4|TAV-NOCE|Riga 1|2|300|600|22||M"}));
    ASSERT_TRUE(salva(bruvo->ImpostaFornConFTF("500", "F002")));
    sql("UPDATE MOVORD SET QUANTITAEVASA=0");
    ASSERT_TRUE(salva(bruvo->RiportaTuttoFTF("500", "901", true)));
    EXPECT_EQ(righe("RIGHEFATTURECAR"), (QStringList{"1||Rif.to a Ordine Numero 12 del 01/12/2026||||||",
                                                     "2|TAV-NOCE|Riga 1|2|300|600|22||M"}));
}

// Customer and supplier orders are numbered apart, so an order of each kind
// may share an id and a row number, and a series too: the whole order
// carries its own movements only, once, and leaves the other kind's movement
// as it was.
TEST_F(RiportoTutto, AllRowsTakeTheOrdersOwnMovementsOnly)
{
    // The fixture writes order movements by hand, their totals left as they were.
    controllaInvarianti = false;
    struct Caso {
        bool cliente, stessaSerie;
        const char *documento, *riga;
        const char *proprio, *altro; // the customer's and the supplier's movement afterwards
    };
    const Caso casi[] = {
        {true, false, "RIGHEDDT", "1|SED-NOCE|Riga 1|4|10|40|22||M", "4 4 0 -", "7 0 0 -"},
        {false, false, "RIGHEDDTCAR", "2|TAV-NOCE|Riga 1|7|300|2100|22||M", "4 0 0 -", "7 7 0 -"},
        {true, true, "RIGHEDDT", "1|SED-NOCE|Riga 1|4|10|40|22||M", "4 4 0 -", "7 0 0 -"},
        {false, true, "RIGHEDDTCAR", "2|TAV-NOCE|Riga 1|7|300|2100|22||M", "4 0 0 -", "7 7 0 -"},
    };
    impostazione("EscludiRifOrdInDDTFT", "1");
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.documento) + (c.stessaSerie ? " one series" : ""));
        for (const char *t : {"MOVORD", "RIGHEORDC", "RIGHEORDF", "ORDC", "ORDF"})
            sql(QStringLiteral("DELETE FROM %1").arg(t));
        sql(QStringLiteral("DELETE FROM %1 WHERE CODICEDOCUMENTO=500").arg(c.documento));
        ordine(900, true, "C001", {{"SED-NOCE", "4", "10", "40"}});
        ordine(900, false, "F001", {{"TAV-NOCE", "7", "300", "2100"}});
        if (c.stessaSerie) {
            // Both orders of series V, their movements named as the
            // commitments name them.
            sql("UPDATE ORDF SET LINEA='V'");
            sql("UPDATE MOVORD SET RIFLINEADOC='V', NOMEOPERAZIONE=IIF(CAUSALE='OC', 'ORD.C. 12', 'ORD.F. 12')");
        }
        ASSERT_TRUE(c.cliente ? salva(bruvo->RiportaTuttoDDTC("500", "900", true, false))
                              : salva(bruvo->RiportaTuttoDDTF("500", "900", true)));
        const QStringList r = righe(c.documento);
        EXPECT_EQ(r.filter("|M").join("\n"), QString(c.riga));
        auto di = [&](const char *causale) {
            return mov(scalar("SELECT ID FROM MOVORD WHERE RIFIDDOC=900 AND CAUSALE=?", {causale}).toLongLong());
        };
        EXPECT_EQ(di("OC"), QString(c.proprio));
        EXPECT_EQ(di("OF"), QString(c.altro));
    }
}

TEST_F(RiportoTutto, AnOrderPartlyFulfilledOrCancelledIsRefused)
{
    for (const char *caso : {"evasa", "annullata"}) {
        sql("DELETE FROM MOVORD");
        sql("DELETE FROM RIGHEORDC");
        sql("DELETE FROM ORDC");
        Riga r{"SED-NOCE", "10"};
        (QString(caso) == "evasa" ? r.evasa : r.annullata) = "1";
        ordine(900, true, "C001", {{"TAV-NOCE", "1"}, r});
        script.expectMessage(ui::Kind::Error,
                             "Impossibile riportare i prodotti dell'ordine 900, alcuni sono già stati evasi o annullati");
        EXPECT_FALSE(salva(bruvo->RiportaTuttoDDTC("500", "900", true, false))) << caso;
        EXPECT_TRUE(righe("RIGHEDDT").isEmpty()) << caso;
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(RiportoTutto, AFailureOnTheLastRowLeavesOrderAndDocumentAsBefore)
{
    ordine(900, true, "C001", {{"SED-NOCE", "4"}, {"TAV-NOCE", "1"}, {"SGAB-BAR", "2"}}, "***Rif. 7");
    const qint64 ultimo = movimento(900, 3);
    // Another user holds the last row's movement.
    db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
    altra.start();
    db::Query blocco(altro().Archivio(), &altra, "UPDATE MOVORD SET ID=ID WHERE ID=?");
    blocco.bind(0, ultimo);
    blocco.exec();
    script.expectMessage(ui::Kind::Error, "Impossibile riportare il prodotto SGAB-BAR: la riga d'ordine o il documento "
                                          "sono in modifica da un altro utente");
    EXPECT_FALSE(salva(bruvo->RiportaTuttoDDTC("500", "900", false, false)));
    altra.rollback();
    EXPECT_TRUE(righe("RIGHEDDT").isEmpty());
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(mov(movimento(900, n)).split(' ').value(1), "0") << n;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG").toInt(), 0);
    // Once the lock is gone the whole order goes through.
    ASSERT_TRUE(salva(bruvo->RiportaTuttoDDTC("500", "900", false, false)));
    EXPECT_EQ(righe("RIGHEDDT").size(), 5);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The session's main transaction reads a snapshot begun before the order's
// commitment was committed in a transaction of its own (this user's, or
// another user's movement): the order is carried with its movements
// fulfilled, or refused with nothing written; never carried, or said
// carried, with its movements left open to be delivered again.
TEST_F(RiportoTutto, AnOrderCommittedSinceTheSessionsSnapshotIsNotLeftOpen)
{
    struct Caso {
        TipoRiporto tipo;
        bool tutte;
        const char *documento;
        bool impegno; // this user's commitment, else another user's movement
    };
    const Caso casi[] = {{TipoRiporto::DDTC, true, "RIGHEDDT", true},      {TipoRiporto::DDTC, true, "RIGHEDDT", false},
                         {TipoRiporto::FTC, false, "RIGHE", true},         {TipoRiporto::FTC, false, "RIGHE", false},
                         {TipoRiporto::DDTF, true, "RIGHEDDTCAR", false},  {TipoRiporto::DDTF, false, "RIGHEDDTCAR", true},
                         {TipoRiporto::FTF, false, "RIGHEFATTURECAR", true}, {TipoRiporto::FTF, true, "RIGHEFATTURECAR", false}};
    for (const Caso &c : casi) {
        const bool cliente = c.tipo == TipoRiporto::DDTC || c.tipo == TipoRiporto::FTC;
        SCOPED_TRACE(std::string(c.documento) + (c.tutte ? " all rows" : "") + (c.impegno ? " commitment" : " other user"));
        for (const char *t : {"MOVORD", "PROGMAG", "RIGHEORDC", "RIGHEORDF", "ORDC", "ORDF", "RIGHEDDT", "RIGHE",
                              "RIGHEDDTCAR", "RIGHEFATTURECAR"})
            sql(QStringLiteral("DELETE FROM %1").arg(t));
        script.reset();
        // The order and its rows, seen by the session; no movement yet.
        ordine(900, cliente, cliente ? "C001" : "F001", {{"SED-NOCE", "2", "10", "20", "", true}});
        if (c.impegno)
            ASSERT_TRUE(cliente ? bruvo->ImpegnoArticoliOrdC("900") : bruvo->ImpegnoArticoliOrdF("900"));
        else
            ASSERT_TRUE(sqlAltro(QStringLiteral("INSERT INTO MOVORD (ID, MAGAZZINO, CAUSALE, DATA, RIFIDDOC, "
                                                "RIFLINEADOC, RIFDATADOC, RIFNUMDOC, RIFNRIGADOC, CODICEARTICOLO, "
                                                "QUANTITAORDINATA, QUANTITAEVASA, QUANTITAANNULLATA) VALUES "
                                                "(GEN_ID(IDMOVORDCOUNTER, 1), 1, ?, '2026-12-01', 900, ?, "
                                                "'2026-12-01', '12', 1, 'SED-NOCE', 2, 0, 0)"),
                                 {cliente ? "OC" : "OF", cliente ? "V" : "A"}));
        const qint64 m = movimento(900, 1);
        ASSERT_NE(m, 0);

        bool ok = false;
        switch (c.tipo) {
        case TipoRiporto::DDTC: ok = salva(bruvo->RiportaTuttoDDTC("500", "900", c.tutte, false)); break;
        case TipoRiporto::FTC: ok = salva(bruvo->RiportaTuttoFTC("500", "900", c.tutte)); break;
        case TipoRiporto::DDTF: ok = salva(bruvo->RiportaTuttoDDTF("500", "900", c.tutte)); break;
        case TipoRiporto::FTF: ok = salva(bruvo->RiportaTuttoFTF("500", "900", c.tutte)); break;
        }
        const QStringList r = righe(c.documento);
        if (ok) {
            EXPECT_EQ(r.filter("|SED-NOCE|").join("\n").section('|', -1), "M") << r.join("\n").toStdString();
            EXPECT_EQ(mov(m), "2 2 0 -");
        } else {
            EXPECT_TRUE(r.isEmpty()) << r.join("\n").toStdString();
            EXPECT_EQ(mov(m), "2 0 0 -");
            EXPECT_FALSE(script.log().isEmpty());
        }
    }
}

// A header committed by a transaction of its own after the session's
// snapshot began (as an invoice made from a note is): the rows carried into
// it take its customer's usual VAT code, not none.
TEST_F(RiportoTutto, AHeaderCommittedSinceTheSessionsSnapshotGivesItsCustomersVatCode)
{
    impostazione("EscludiRifOrdInDDTFT", "1");
    sql("UPDATE LINEE SET ABILITARIFVSORDINE='0' WHERE NOME='V'");
    struct Caso {
        const char *testata, *righe, *tipo, *numero;
    };
    const Caso casi[] = {{"DDT", "RIGHEDDT", "DDT", "51"}, {"FATTURE", "RIGHE", "FT", "0051"}};
    int id = 501;
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.testata);
        for (const char *t : {"MOVORD", "RIGHEORDC", "ORDC"})
            sql(QStringLiteral("DELETE FROM %1").arg(t));
        ordine(900, true, "C001", {{"SED-NOCE", "2", "10", "20"}});
        sql("UPDATE RIGHEORDC SET CODIVA=NULL");
        ASSERT_TRUE(sqlAltro(QStringLiteral("INSERT INTO %1 (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, "
                                            "CODICECLIENTE) VALUES (?, 'V', ?, '2026-12-14', ?, 'C001')")
                                 .arg(c.testata),
                             {id, c.tipo, c.numero}));
        ASSERT_TRUE(QString(c.testata) == "DDT" ? salva(bruvo->RiportaTuttoDDTC(QString::number(id), "900", true, false))
                                                : salva(bruvo->RiportaTuttoFTC(QString::number(id), "900", true)));
        EXPECT_EQ(righe(c.righe, id), QStringList{"1|SED-NOCE|Riga 1|2|10|20|10||M"});
        ++id;
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The same header: the progressives recalculated are those of the warehouse
// its series names, whose order movements were fulfilled.
TEST_F(RiportoTutto, AHeaderCommittedSinceTheSessionsSnapshotRecalculatesItsSeriesWarehouse)
{
    sql("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (2, 3, '2026-07-01')");
    sql("UPDATE LINEE SET MAGAZZINOCOLLEGATO=2 WHERE NOME='V'");
    ordine(900, true, "C001", {{"SED-NOCE", "2", "10", "20", "", true}});
    ASSERT_TRUE(bruvo->ImpegnoArticoliOrdC("900"));
    rinnovaSessione();
    auto progressivi = [&] {
        return scalar("SELECT LIST(MAGAZZINO || ':' || IDAPERTURA || ':' || ORDINICLI, ' ') FROM "
                      "(SELECT * FROM PROGMAG WHERE CODICE='SED-NOCE' ORDER BY MAGAZZINO)")
            .toString();
    };
    ASSERT_EQ(progressivi(), "2:3:2.00");
    ASSERT_TRUE(sqlAltro("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
                         "VALUES (501, 'V', 'DDT', '2026-12-14', '51', 'C001')"));
    ASSERT_TRUE(salva(bruvo->RiportaTuttoDDTC("501", "900", true, false)));
    EXPECT_EQ(mov(movimento(900, 1)), "2 2 0 -");
    EXPECT_EQ(progressivi(), "2:3:0.00");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(RiportoTutto, ArticleNotesBecomeDescriptionRows)
{
    impostazione("AbilitaTagRiportoNoteArt", "0");
    sql("UPDATE ANAMAG SET NOTE=? WHERE CODICE='TAV-NOCE'",
        {"Piano in noce massello, finitura a cera. <descragg>Montaggio incluso</DESCRAGG> fine"});
    ordine(900, true, "C001", {{"TAV-NOCE", "1", "500", "500"}});
    ASSERT_TRUE(salva(bruvo->RiportaTuttoDDTC("500", "900", false, true)));
    EXPECT_EQ(righe("RIGHEDDT"),
              (QStringList{"1||Rif.to a Ordine Numero 12 del 01/12/2026||||||", "2|TAV-NOCE|Riga 1|1|500|500|22||M",
                           "3||Piano in noce massello, finitura a cera.|||||<DESC. AGG.>|",
                           "4||<descragg>Montaggio incluso</DESCRAGG> fine|||||<DESC. AGG.>|"}));
    // With the tag setting only the text between the tags; an opening tag alone carries nothing.
    impostazione("AbilitaTagRiportoNoteArt", "1");
    for (const char *nota : {"x <DESCRAGG>Montaggio incluso</descragg> y", "solo <DESCRAGG>apertura"}) {
        sql("DELETE FROM RIGHEDDT");
        sql("UPDATE MOVORD SET QUANTITAEVASA=0");
        sql("UPDATE ANAMAG SET NOTE=? WHERE CODICE='TAV-NOCE'", {nota});
        ASSERT_TRUE(salva(bruvo->RiportaTuttoDDTC("500", "900", false, true)));
        const QStringList r = righe("RIGHEDDT");
        EXPECT_EQ(r.mid(2), QString(nota).contains("</") ? QStringList{"3||Montaggio incluso|||||<DESC. AGG.>|"}
                                                          : QStringList{})
            << nota;
    }
}

TEST(DividiTesto, LinesAtBlanksBreaksAndWidth)
{
    struct Caso {
        QString testo;
        int larghezza;
        QStringList righe;
    };
    const QString sessanta = QString(60, 'x');
    const std::vector<Caso> casi = {
        {"", 50, {}},
        {"parola\r\n", 50, {"parola", ""}},
        {sessanta, 50, {sessanta.left(50), sessanta.mid(50)}},
        {"abc\ndef", 50, {"abc", "def"}},
        {"Nota\r\nriga due\nriga tre", 50, {"Nota", "riga due", "riga tre"}},
        {"a\n\nb", 50, {"a", "", "b"}},
        {"parola\n", 50, {"parola", ""}},
        {"uno due tre", 7, {"uno due", "tre"}},
        {"uno due tre", 6, {"uno", "due", "tre"}},
        {"  rientro\rseguito", 50, {"  rientro", "seguito"}},
        {"a\r\n\r\nb", 50, {"a", "", "b"}},
        {QString(3000, 'y'), 1200, {QString(1200, 'y'), QString(1200, 'y'), QString(600, 'y')}},
        {"ab cd", 0, {"a", "b", "c", "d"}},
    };
    for (const Caso &c : casi) {
        QStringList r{"vecchia"};
        documents::TDataModuleBruvoElab::DividiTesto(c.testo, c.larghezza, r);
        EXPECT_EQ(r, c.righe) << c.testo.left(20).toStdString() << " / " << c.larghezza;
        for (const QString &l : r)
            EXPECT_LE(l.size(), std::max(1, c.larghezza));
    }
}

TEST_F(RiportoTutto, PartyOntoTheHeader)
{
    sql("UPDATE CLIENTI SET RAGSOC='L''Arredo S.r.l.', NUMEROCIVICO=NULL WHERE CODICE='C002'");
    EXPECT_FALSE(salva(bruvo->ImpostaCliConDDTC("500", "")));
    ASSERT_TRUE(salva(bruvo->ImpostaCliConDDTC("500", "C002")));
    ASSERT_TRUE(salva(bruvo->ImpostaCliConFTC("500", "C001")));
    auto testata = [&](const char *t) {
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT %1, RAGSOCDEST, INDIRIZZODEST, CAPDEST, CITTADEST, PROVINCIADEST, "
                                   "COALESCE(NAZIONEDEST,'-') FROM %2 WHERE ID=500")
                        .arg(QString(t) == "DDTCAR" || QString(t) == "FATTURECAR" ? "CODICEFORNITORE" : "CODICECLIENTE", t)));
        q.open();
        QStringList r;
        for (int i = 0; i < q.fieldCount(); ++i)
            r << q.value(i).toString();
        return r.join('|');
    };
    EXPECT_EQ(testata("DDT"), QString::fromUtf8("C002|L´Arredo S.r.l.|Piazza Maggiore|40124|Bologna|BO|-"));
    EXPECT_EQ(testata("FATTURE"), "C001|Rossi Arredamenti S.r.l.|Via Torino, 45|20123|Milano|MI|-");
    ASSERT_TRUE(salva(bruvo->ImpostaFornConDDTF("500", "F003")));
    EXPECT_EQ(testata("DDTCAR"), "F003|Energia Tirrena S.p.A.|Via Aurelia, 300|00165|Roma|RM|-");
    // An unknown party is refused and the header keeps its party.
    script.expectMessage(ui::Kind::Error, "inesistente");
    EXPECT_FALSE(salva(bruvo->ImpostaCliConDDTC("500", "C999")));
    EXPECT_EQ(testata("DDT").section('|', 0, 0), "C002");
    // The party as committed when asked: an address another user changed
    // since the session's snapshot began, a party registered since.
    ASSERT_TRUE(sqlAltro("UPDATE CLIENTI SET INDIRIZZO='Via Nuova', NUMEROCIVICO='9' WHERE CODICE='C001'"));
    ASSERT_TRUE(salva(bruvo->ImpostaCliConFTC("500", "C001")));
    EXPECT_EQ(testata("FATTURE"), "C001|Rossi Arredamenti S.r.l.|Via Nuova, 9|20123|Milano|MI|-");
    ASSERT_TRUE(sqlAltro("INSERT INTO FORNITO (CODICE, RAGSOC, INDIRIZZO, CAP, CITTA, PROVINCIA) "
                         "VALUES ('F777', 'Nuovo Fornitore', 'Via Nuova', '10100', 'Torino', 'TO')"));
    ASSERT_TRUE(salva(bruvo->ImpostaFornConDDTF("500", "F777")));
    EXPECT_EQ(testata("DDTCAR"), "F777|Nuovo Fornitore|Via Nuova|10100|Torino|TO|-");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// A documents window keeps its edits uncommitted in the session's main
// transaction, and runs the documents operations over them: each runs in
// that unit under a savepoint. It sees the window's unsaved header and
// rows; a refusal undoes only its own writes; a success commits nothing, so
// that its writes are saved or dropped with the window's.
TEST_F(RiportoTutto, TheOperationsRunInTheWindowsUnit)
{
    impostazione("CriteriDataPartenza", "1");
    ordine(903, true, "C001", {{"SED-NOCE", "1"}}, QString(), "13");
    ordine(904, true, "C001", {{"TAV-NOCE", "1"}}, QString(), "14");
    ordine(905, true, "C001", {{"SGAB-BAR", "2"}}, QString(), "15");
    ordine(906, true, "C001", {{"SED-NOCE", "3"}}, QString(), "16");
    db::Transaction &finestra = sessione->IBTransaction1;
    finestra.start();
    auto nellaFinestra = [&](const QString &sql) {
        db::Query q(dm->Archivio(), &finestra, db::Sql::Composta(sql));
        return q.scalar();
    };
    auto committed = [&](const QString &sql) { return scalar(sql); };

    // (a) A note the window has made and not saved: the party, the whole
    // order, one row and the goods date go into it, and nothing is committed.
    dm->Archivio().execute("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
                           "VALUES (777, 'V', 'DDT', '2026-12-14', '77', 'C001')",
                           &finestra);
    ASSERT_TRUE(bruvo->ImpostaCliConDDTC("777", "C002"));
    ASSERT_TRUE(bruvo->RiportaTuttoDDTC("777", "904", false, false));
    ASSERT_TRUE(bruvo->RiportaRigaDDTC("777", selezione(movimento(906, 1), "SED-NOCE", "1", "0", "3", "0", "0"), "S"));
    ASSERT_TRUE(bruvo->CheckDataPartenzaDDT("777"));
    EXPECT_EQ(nellaFinestra("SELECT CODICECLIENTE FROM DDT WHERE ID=777").toString(), "C002");
    EXPECT_FALSE(nellaFinestra("SELECT DATAPARTENZAMERCE FROM DDT WHERE ID=777").isNull());
    EXPECT_EQ(nellaFinestra("SELECT COUNT(*) FROM RIGHEDDT WHERE CODICEDOCUMENTO=777 AND CODICEARTICOLO IS NOT NULL")
                  .toInt(),
              2);
    EXPECT_EQ(nellaFinestra(QStringLiteral("SELECT QUANTITAEVASA FROM MOVORD WHERE ID=%1").arg(movimento(904, 1)))
                  .toString(),
              "1");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM RIGHEDDT WHERE CODICEDOCUMENTO=777").toInt(), 0);
    EXPECT_EQ(mov(movimento(904, 1)), "1 0 0 -");
    EXPECT_EQ(mov(movimento(906, 1)), "3 0 0 -");
    // The window drops its note: nothing of the operations stays.
    finestra.rollback();
    EXPECT_EQ(committed("SELECT COUNT(*) FROM RIGHEDDT WHERE CODICEDOCUMENTO=777").toInt(), 0);
    EXPECT_EQ(mov(movimento(904, 1)), "1 0 0 -");
    EXPECT_EQ(mov(movimento(906, 1)), "3 0 0 -");

    // (b) A row the window added to note 500 and has not saved: the carry
    // numbers its rows after it, and the window's save keeps both.
    finestra.start();
    dm->Archivio().execute("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, DESCRIZIONE) VALUES (500, 1, 'Della finestra')",
                           &finestra);
    ASSERT_TRUE(bruvo->RiportaTuttoDDTC("500", "905", false, false));
    finestra.commit();
    EXPECT_EQ(righe("RIGHEDDT").filter("SGAB-BAR").join("").section('|', 0, 0), "3");
    EXPECT_EQ(righe("RIGHEDDT").first(), "1||Della finestra||||||");
    EXPECT_EQ(mov(movimento(905, 1)), "2 2 0 -");

    // (c) The window holds an unsaved change of the order's movement: the
    // carry sees it and goes through in the same unit. Another user holding
    // the movement: refused whole, in Italian, the window's change kept.
    finestra.start();
    dm->Archivio().execute(db::Sql::Composta(QStringLiteral("UPDATE MOVORD SET PREZZO=11 WHERE ID=%1").arg(movimento(903, 1))), &finestra);
    db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
    altra.start();
    db::Query blocco(altro().Archivio(), &altra, "UPDATE MOVORD SET ID=ID WHERE ID=?");
    blocco.bind(0, movimento(906, 1));
    blocco.exec();
    const int prima = nellaFinestra("SELECT COUNT(*) FROM RIGHEDDT WHERE CODICEDOCUMENTO=500").toInt();
    script.expectMessage(ui::Kind::Error, "Impossibile riportare il prodotto SED-NOCE: la riga d'ordine o il documento "
                                          "sono in modifica da un altro utente");
    EXPECT_FALSE(bruvo->RiportaTuttoDDTC("500", "906", false, false));
    EXPECT_FALSE(script.log().last().contains("Errore interno"));
    EXPECT_EQ(nellaFinestra("SELECT COUNT(*) FROM RIGHEDDT WHERE CODICEDOCUMENTO=500").toInt(), prima);
    script.expectMessage(ui::Kind::Error, "in modifica da un altro utente");
    EXPECT_FALSE(bruvo->RiportaRigaDDTC("500", selezione(movimento(906, 1), "SED-NOCE", "1", "0", "3", "0", "0"), "S"));
    altra.rollback();
    ASSERT_TRUE(bruvo->RiportaTuttoDDTC("500", "903", false, false));
    EXPECT_EQ(nellaFinestra(QStringLiteral("SELECT PREZZO || ' ' || QUANTITAEVASA FROM MOVORD WHERE ID=%1")
                                .arg(movimento(903, 1)))
                  .toString(),
              "11.0000 1.0000");
    EXPECT_EQ(mov(movimento(903, 1)), "1 0 0 -");

    // (d) A document that does not exist: said in Italian, nothing written.
    script.expectMessage(ui::Kind::Error, "Impossibile riportare nel documento ID 987654: il documento non esiste.");
    EXPECT_FALSE(bruvo->RiportaTuttoDDTC("987654", "906", false, false));
    script.expectMessage(ui::Kind::Error, "Impossibile riportare nel documento ID 987654: il documento non esiste.");
    EXPECT_FALSE(bruvo->RiportaRigaFTC("987654", selezione(movimento(906, 1), "SED-NOCE", "1", "0", "3", "0", "0"), "S"));
    script.expectMessage(ui::Kind::Error, "Impossibile aggiornare la DDT ID 987654: il documento non esiste.");
    EXPECT_FALSE(bruvo->ImpostaCliConDDTC("987654", "C002"));
    EXPECT_TRUE(bruvo->CheckDataPartenzaDDT("987654"));
    EXPECT_EQ(nellaFinestra("SELECT COUNT(*) FROM RIGHE WHERE CODICEFATTURA=987654").toInt(), 0);
    EXPECT_EQ(mov(movimento(906, 1)), "3 0 0 -");
    // The window drops its work: the carry of order 903 goes with it.
    finestra.rollback();
    EXPECT_EQ(mov(movimento(903, 1)), "1 0 0 -");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM RIGHEDDT WHERE CODICEDOCUMENTO=500 AND CODICEARTICOLO='SED-NOCE'").toInt(),
              0);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The party of a header another user is changing, and an order movement
// another user holds: said in Italian, the window's work kept; on the
// embedded engine and through a server.
TEST_F(RiportoTutto, APartyOntoAHeaderAnotherUserHoldsIsRefused)
{
    righeAltrui();
}

class RiportoTuttoServer : public RiportoTutto {
protected:
    RiportoTuttoServer() { suServer = true; }
};

TEST_F(RiportoTuttoServer, APartyOntoAHeaderAnotherUserHoldsIsRefused)
{
    righeAltrui();
}

TEST_F(RiportoTutto, AMovementSavedAfterTheWindowBeganSaysToOpenTheDocumentAgain)
{
    istantaneaDellaFinestra();
}

TEST_F(RiportoTuttoServer, AMovementSavedAfterTheWindowBeganSaysToOpenTheDocumentAgain)
{
    istantaneaDellaFinestra();
}

TEST_F(RiportoTutto, AnUnsavedCarryHoldsNoStockTotalsAnotherUsersPostingNeeds)
{
    caricoEScaricoAltrui();
}

TEST_F(RiportoTuttoServer, AnUnsavedCarryHoldsNoStockTotalsAnotherUsersPostingNeeds)
{
    caricoEScaricoAltrui();
}

// The whole order carried twice into one unsaved window: the second is
// refused as when the first was saved, and so is a row of it.
TEST_F(RiportoTutto, AnOrderCarriedTwiceInOneUnsavedWindowIsRefused)
{
    struct Caso {
        bool cliente;
        const char *tabella;
        bool (documents::TDataModuleBruvoElab::*tutto)(const QString &, const QString &, bool);
        bool (documents::TDataModuleBruvoElab::*riga)(const QString &, const RigaDati &, const QString &);
        const char *messaggio;
    };
    const Caso casi[] = {
        {true, "RIGHE", &documents::TDataModuleBruvoElab::RiportaTuttoFTC, &documents::TDataModuleBruvoElab::RiportaRigaFTC,
         "Impossibile riportare i prodotti dell'ordine 900, alcuni sono già stati evasi o annullati"},
        {false, "RIGHEDDTCAR", &documents::TDataModuleBruvoElab::RiportaTuttoDDTF,
         &documents::TDataModuleBruvoElab::RiportaRigaDDTF,
         "Impossibile riportare i prodotti dell'ordine fornitori 900, alcuni sono già stati evasi o annullati"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.tabella);
        ordine(900, c.cliente, c.cliente ? "C001" : "F001", {{"SED-NOCE", "10", "10", "100"}});
        const qint64 m = movimento(900, 1);
        ASSERT_TRUE((bruvo.get()->*c.tutto)("500", "900", false));
        script.expectMessage(ui::Kind::Error, QString::fromUtf8(c.messaggio));
        EXPECT_FALSE((bruvo.get()->*c.tutto)("500", "900", false));
        script.expectMessage(ui::Kind::Error, "Impossibile riportare il prodotto SED-NOCE: la riga d'ordine risulta "
                                              "evasa per 10");
        EXPECT_FALSE((bruvo.get()->*c.riga)("500", selezione(m, "SED-NOCE", "4", "0", "10", "0", "0"), "S"));
        sessione->IBTransaction1.commit();
        EXPECT_EQ(righe(c.tabella).filter("SED-NOCE").size(), 1);
        EXPECT_EQ(mov(m), "10 10 0 -");
        if (c.cliente)
            EXPECT_EQ(ordiniCli("SED-NOCE"), "0");
        sql("DELETE FROM MOVORD");
        sql(c.cliente ? "DELETE FROM RIGHEORDC" : "DELETE FROM RIGHEORDF");
        sql(c.cliente ? "DELETE FROM ORDC" : "DELETE FROM ORDF");
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The back-order mark of a row just carried joins the window's unit: set
// over the window's unsaved fulfilment, saved or dropped with it. An
// unknown movement is said so; a movement with nothing left open keeps no
// mark.
TEST_F(RiportoTutto, TheBackOrderMarkJoinsTheWindowsUnit)
{
    ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100"}});
    const qint64 m = movimento(900, 1);
    auto segna = [&](const char *b, const QString &id) { bruvo->MettiBackOrd(RigaDati{{"BACKORD", b}, {"ID", id}}); };
    ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "4", "0", "10", "0", "0", "1"), "S"));
    segna("2", QString::number(m));
    EXPECT_EQ(mov(m), "10 0 0 -");
    sessione->IBTransaction1.commit();
    EXPECT_EQ(mov(m), "10 4 0 2");

    ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "2", "0", "10", "4", "0", "1"), "S"));
    segna("3", QString::number(m));
    sessione->IBTransaction1.rollback();
    EXPECT_EQ(mov(m), "10 4 0 2");

    script.expectMessage(ui::Kind::Error, "Il movimento d'ordine ID 987654 non esiste");
    segna("1", "987654");
    const QString detto = script.log().value(script.log().size() - 1);
    EXPECT_FALSE(detto.contains("Errore interno") || detto.contains("Controllare il file")) << detto.toStdString();

    ASSERT_TRUE(bruvo->RiportaRigaDDTC("500", selezione(m, "SED-NOCE", "6", "0", "10", "4", "0", "1"), "S"));
    segna("1", QString::number(m));
    sessione->IBTransaction1.commit();
    EXPECT_EQ(mov(m), "10 10 0 0");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(RiportoTutto, FulfilmentMarks)
{
    struct Caso {
        const char *evasa, *annullata;
        bool completo;
    };
    const Caso casi[] = {{"3", "2", true}, {"3", "1", false}, {"5", "0", true}};
    for (const Caso &c : casi) {
        sql("DELETE FROM MOVORD");
        sql("DELETE FROM RIGHEORDC");
        sql("DELETE FROM ORDC");
        ordine(900, true, "C001", {{"SED-NOCE", "5", "10", "50", "", false, c.evasa, c.annullata}});
        EXPECT_EQ(bruvo->EvadiCompleto("900", "ORDC"), c.completo) << c.evasa << "/" << c.annullata;
        sessione->IBTransaction1.commitRetaining();
        EXPECT_EQ(scalar("SELECT FATTURATO FROM ORDC WHERE ID=900").toInt(), c.completo ? 1 : 0);
    }
    // An order without movements of its type's causal is complete; a table
    // name in small letters is no order table.
    sql("DELETE FROM MOVORD");
    sql("UPDATE ORDC SET FATTURATO=0");
    EXPECT_TRUE(bruvo->EvadiCompleto("900", "ordc"));
    sessione->IBTransaction1.commitRetaining();
    EXPECT_EQ(scalar("SELECT FATTURATO FROM ORDC WHERE ID=900").toInt(), 0);
    EXPECT_TRUE(bruvo->EvadiCompleto("900", "ORDC"));

    ordine(901, false, "F001", {{"TAV-NOCE", "5"}});
    const qint64 m = movimento(901, 1);
    bruvo->MettiBackOrd(RigaDati{{"BACKORD", "2,5"}, {"ID", QString::number(m)}});
    sessione->IBTransaction1.commitRetaining();
    EXPECT_EQ(mov(m), "5 0 0 2.5");
    bruvo->MettiBackOrd(RigaDati{{"BACKORD", "1.5"}, {"ID", QString::number(m)}});
    sessione->IBTransaction1.commitRetaining();
    EXPECT_EQ(mov(m), "5 0 0 1.5");

    // An order that does not exist: said so, no fault of the archive's.
    for (const auto &[tabella, messaggio] : {std::pair{"ORDC", "L'ordine cliente ID 987654 non esiste"},
                                             {"ORDF", "L'ordine fornitore ID 987654 non esiste"}}) {
        script.expectMessage(ui::Kind::Error, QString::fromUtf8(messaggio));
        EXPECT_FALSE(bruvo->EvadiCompleto("987654", tabella));
        EXPECT_FALSE(script.log().last().contains("Errore interno")) << script.log().last().toStdString();
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

} // namespace

namespace {

// An archive of another program without the production side's work rows
// and the transfers' columns gets them from the upgrade; its own kept.
TEST_F(RiportoTutto, TheUpgradeAddsWhatTheTransfersNeed)
{
    sql("DROP TABLE BARCODEUNICILAV");
    sql("ALTER TABLE RIGHEDDT DROP AGENTE");
    sql("ALTER TABLE LINEE DROP RIFINDOCDEST");
    sessione->IBTransaction1.commit();
    dm->Archivio().releaseKeptStatements();
    const session::UpgradeResult r = session::upgradeArchive(dm->Archivio(), documents::documentsAdditions());
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(r.added.join(',').contains("BARCODEUNICILAV")) << r.added.join(',').toStdString();
    EXPECT_TRUE(dm->Archivio().tableExists("BARCODEUNICILAV"));
    EXPECT_TRUE(dm->Archivio().columnExists("RIGHEDDT", "AGENTE"));
    EXPECT_TRUE(dm->Archivio().columnExists("LINEE", "RIFINDOCDEST"));
    // Done once: nothing more to add.
    EXPECT_TRUE(session::upgradeArchive(dm->Archivio(), documents::documentsAdditions()).added.isEmpty());
}

} // namespace

TEST_F(RiportoTutto, TwoUsersSavingTheSameArticleLeaveNothingOwed)
{
    dueUtentiSalvanoLoStessoArticolo();
}

TEST_F(RiportoTuttoServer, TwoUsersSavingTheSameArticleLeaveNothingOwed)
{
    dueUtentiSalvanoLoStessoArticolo();
}

namespace {

// The window's own "elimina righe collegate" gives the order back in a unit
// of its own: the whole-order guard does not refuse the order as fulfilled
// after it; the window's snapshot, older than that give-back, says to open
// the document again, and once opened again the order is carried.
TEST_F(RiportoTutto, AfterTheWindowsOwnLinkedRowsDeleteTheOrderIsFree)
{
    ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100", QString(), false, "4"}});
    const qint64 m = movimento(900, 1);
    sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE, RIFMOVORD) "
        "VALUES (500, 1, 'SED-NOCE', 'Sedia', 4, ?)",
        {m});
    db::Transaction &finestra = sessione->IBTransaction1;
    finestra.commit();
    finestra.start();
    ASSERT_TRUE(bruvo->EliminaRigheDDT("500", "DDT", false));
    EXPECT_EQ(mov(m), "10 0 0 -");
    script.expectMessage(ui::Kind::Error, "chiudere e riaprire il documento");
    EXPECT_FALSE(bruvo->RiportaTuttoDDTC("500", "900", false, false));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    finestra.commit();
    finestra.start();
    ASSERT_TRUE(salva(bruvo->RiportaTuttoDDTC("500", "900", false, false)));
    EXPECT_EQ(mov(m), "10 10 0 -");
}

} // namespace

namespace {

// An order whose movement was committed after the window's unit began is
// none the unit can see: the carry says to open the document again, as the
// whole-order guard says of an old snapshot, never an internal error; once
// opened again the row is carried.
TEST_F(RiportoTutto, AnOrderSavedAfterTheWindowBeganSaysToOpenTheDocumentAgain)
{
    ordine(900, true, "C001", {{"SED-NOCE", "10", "10", "100"}});
    const qint64 m = movimento(900, 1);
    db::Transaction &finestra = sessione->IBTransaction1;
    finestra.commit();
    finestra.start();
    const qint64 nuovo = m + 1000;
    // Another user's save, after the window's unit began.
    DataModuleTest::sql("UPDATE MOVORD SET ID=? WHERE ID=?", {nuovo, m});
    script.expectMessage(ui::Kind::Error, "chiudere e riaprire il documento");
    EXPECT_FALSE(bruvo->RiportaRigaDDTC("500", dallOrdine(nuovo, "SED-NOCE", "10", "10", "100"), "T"));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    EXPECT_FALSE(script.log().last().contains("Errore interno")) << script.log().last().toStdString();
    EXPECT_EQ(mov(nuovo), "10 0 0 -");
    finestra.rollback();
    finestra.start();
    ASSERT_TRUE(salva(bruvo->RiportaRigaDDTC("500", dallOrdine(nuovo, "SED-NOCE", "10", "10", "100"), "T")));
    EXPECT_EQ(mov(nuovo), "10 10 0 -");
}

} // namespace
