// The serial-number registry: the entry check's answers, the load in both
// modes (all of it or nothing), the reference checks of the three steps, one
// serial's whole life through the documents side's calls, the undo of a
// commitment that touches only its own order's serials, the swap of a serial
// on a customer order, and the registry's tables on an older archive.

#include "documents/ArchivioDocumenti.h"
#include "documents/TDataModuleBruvoElab.h"
#include "framework/session/ArchiveUpgrade.h"
#include "platform/core/Formats.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/Riesce.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct Riga {
    int nriga;
    const char *seriale;
    const char *articolo = "LAMP-01";
    const char *ubicazione = nullptr;
    const char *cartone = nullptr;
};

// A registry row's state as the other programs and the steps leave it.
enum class Stato { Codificato, Presente, Impegnato, Uscito };

QVariant t(const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); }

class Seriali : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        fmt::setEntryFormats(false);
        for (const char *tabella : {"ANASERMAG", "ANASERMAGSTORESET", "P_STOINSCAR", "LOGRIPARAAGO"})
            sql(QStringLiteral("DELETE FROM %1").arg(tabella));
        elab = std::make_unique<documents::TDataModuleBruvoElab>(nullptr, sessione.get());
        elab->SettaInterlocutore(ui::interlocutore());
    }
    // The count check as a window shows it: the counts, or the failure.
    bool controllaCarico(const QString &id)
    {
        return qt::riesce([&] {
            ui::information(elab->CheckCaricoAnaSerMagDDTCar(id));
            return true;
        });
    }
    const platform::Interlocutore io = ui::interlocutore();
    void TearDown() override
    {
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        elab.reset();
        DataModuleTest::TearDown();
        fmt::resetToSystem();
    }
    // A statement committed, seen by the session's next reads (its main
    // transaction, a snapshot, starts again).
    void sql(const QString &s, const QVariantList &params = {})
    {
        DataModuleTest::sql(s, params);
        rinnovaSessione();
    }
    // A document with its rows: "DDTCAR", "FATTURECAR", "DDT", "FATTURE" or "ORDC".
    void documento(const QString &testata, qint64 id, const char *linea, std::initializer_list<Riga> righe)
    {
        const bool fattura = testata.startsWith("FATTURE");
        const QString tabRighe = testata == "FATTURE"      ? "RIGHE"
                                 : testata == "FATTURECAR" ? "RIGHEFATTURECAR"
                                                           : "RIGHE" + testata;
        sql(QStringLiteral("INSERT INTO %1 (ID, LINEA) VALUES (?, ?)").arg(testata), {id, t(linea)});
        const bool carico = testata == "DDTCAR";
        for (const Riga &r : righe)
            sql(QStringLiteral("INSERT INTO %1 (%2, NRIGA, CODICEARTICOLO, SERIALE%3) VALUES (?, ?, ?, ?%4)")
                    .arg(tabRighe, fattura ? "CODICEFATTURA" : "CODICEDOCUMENTO",
                         carico ? ", UBICAZIONE, SERIALECARTONE" : "", carico ? ", ?, ?" : ""),
                carico ? QVariantList{id, r.nriga, t(r.articolo), t(r.seriale), t(r.ubicazione), t(r.cartone)}
                       : QVariantList{id, r.nriga, t(r.articolo), t(r.seriale)});
    }
    // A registry row: in stock from goods-in note 701 of series DA, row 1;
    // committed by `ordine` row 1 from web order 55; out by delivery note
    // 901 of series B, row 1.
    void registra(const char *seriale, Stato s, qint64 ordine = 801, const char *articolo = "LAMP-01",
                  const QVariant &web = 55)
    {
        const bool in = s != Stato::Codificato, imp = s == Stato::Impegnato || s == Stato::Uscito,
                   out = s == Stato::Uscito;
        auto se = [](bool c, const QVariant &v) { return c ? v : QVariant(); };
        sql("INSERT INTO ANASERMAG (CODICESERIALE, CODICEARTICOLO, CODICEBARCODE, STATUS, TIPOCREAZIONE, PRESENTE, "
            "RIFLINEADOCINGRESSO, RIFIDDOCINGRESSO, RIFNRIGADOCINGRESSO, RIFIDORDWEB, RIFIDORDIMPEGNO, "
            "RIFNRIGAORDIMPEGNO, RIFLINEADOCUSCITA, RIFIDDOCUSCITA, RIFNRIGADOCUSCITA) "
            "VALUES (GEN_ID(CODICEANASERMAGCOUNTER,1), ?, ?, 0, 7, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {t(articolo), t(seriale), in ? (out ? 0 : 1) : QVariant(), se(in, "DA"), se(in, 701), se(in, 1),
             se(imp, web), se(imp, ordine), se(imp, 1), se(out, "B"), se(out, 901), se(out, 1)});
    }
    // "presente | in series/id/row | web/order/row | out series/id/row"
    QString riga(const char *seriale)
    {
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr, "SELECT * FROM ANASERMAG WHERE CODICEBARCODE=?");
        q.bind(0, t(seriale));
        q.open();
        if (q.eof())
            return "-";
        auto v = [&](const char *c) { return q.isNull(c) ? QStringLiteral("-") : q.asString(c); };
        return QStringLiteral("%1 | %2/%3/%4 | %5/%6/%7 | %8/%9/%10")
            .arg(v("PRESENTE"), v("RIFLINEADOCINGRESSO"), v("RIFIDDOCINGRESSO"), v("RIFNRIGADOCINGRESSO"),
                 v("RIFIDORDWEB"), v("RIFIDORDIMPEGNO"), v("RIFNRIGAORDIMPEGNO"), v("RIFLINEADOCUSCITA"),
                 v("RIFIDDOCUSCITA"))
            .arg(v("RIFNRIGADOCUSCITA"));
    }
    QString ubicazione(const char *seriale)
    {
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    "SELECT MAGUBIC, UBICAZIONE, SERIALEBOXINGRESSO FROM ANASERMAG WHERE CODICEBARCODE=?");
        q.bind(0, t(seriale));
        q.open();
        auto v = [&](const char *c) { return q.isNull(c) ? QStringLiteral("-") : q.asString(c); };
        return v("MAGUBIC") + " " + v("UBICAZIONE") + " " + v("SERIALEBOXINGRESSO");
    }
    // A test trigger refusing to update or delete the registry row of
    // serial BAD.
    void rifiuta()
    {
        sql("CREATE EXCEPTION SERIALE_RIFIUTATO 'seriale rifiutato'");
        sql("CREATE TRIGGER ANASERMAG_PROVA FOR ANASERMAG BEFORE UPDATE OR DELETE AS BEGIN "
            "IF (OLD.CODICEBARCODE = 'BAD') THEN EXCEPTION SERIALE_RIFIUTATO; END");
    }
    qint64 conta(const QString &s, const QVariantList &p = {}) { return scalar(s, p).toLongLong(); }

    std::unique_ptr<documents::TDataModuleBruvoElab> elab;
};

// --- entry -------------------------------------------------------------------------

TEST_F(Seriali, EntryCheckAnswersByWhatTheRegistryHolds)
{
    struct Caso {
        const char *nome;
        std::vector<std::pair<const char *, Stato>> registro;
        std::initializer_list<Riga> righe;
        const char *messaggio; // nullptr: no dialog
        int risposta;          // the button pressed
        int atteso;
    };
    const Caso casi[] = {
        {"no serial", {}, {{1, nullptr}}, nullptr, 0, 1},
        {"serials not coded", {}, {{1, "N1"}, {2, "N2"}}, nullptr, 0, 1},
        {"coded, not used: yes", {{"C1", Stato::Codificato}}, {{1, "C1"}, {2, "N2"}},
         "Nel documento sono presenti 1 seriali già codificati. Proseguire facendoli entrare?\n\n"
         "(Eventuali altri seriali non codificati verranno creati)",
         ui::Yes, 2},
        {"coded, not used: no", {{"C1", Stato::Codificato}}, {{1, "C1"}}, "seriali già codificati", ui::No, 0},
        {"went out", {{"U1", Stato::Uscito}}, {{1, "U1"}},
         "Nel documento sono presenti 1 seriali già caricati. Proseguire facendoli entrare nuovamente?", ui::Yes, 1},
        {"coded and went out", {{"C1", Stato::Codificato}, {"U1", Stato::Uscito}}, {{1, "C1"}, {2, "U1"}},
         "Nel documento sono presenti 2 seriali già caricati.", ui::Yes, 1},
        {"went out: no", {{"U1", Stato::Uscito}}, {{1, "U1"}}, "già caricati", ui::No, 0},
        {"in stock", {{"P1", Stato::Presente}, {"U1", Stato::Uscito}}, {{1, "P1"}},
         "Attenzione: nel documento sono presenti dei seriali già codificati ma che non risultano usciti", ui::Ok, 0},
        {"committed", {{"I1", Stato::Impegnato}}, {{1, "I1"}}, "non risultano usciti", ui::Ok, 0},
    };
    qint64 id = 700;
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM ANASERMAG");
        for (const auto &[s, st] : c.registro)
            registra(s, st);
        documento("DDTCAR", ++id, "DA", c.righe);
        if (c.messaggio)
            script.expectMessage(QString::fromUtf8(c.messaggio), c.risposta);
        EXPECT_EQ(elab->VerificaCaricaAnaSerMag(QString::number(id), true, io), c.atteso);
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        script.reset();
    }
    // A purchase invoice reads its own rows.
    registra("F1", Stato::Presente);
    documento("FATTURECAR", 790, "FCAR", {{1, "F1"}});
    script.expectMessage("non risultano usciti");
    EXPECT_EQ(elab->VerificaCaricaAnaSerMag("790", false, io), 0);
}

TEST_F(Seriali, VirtualSerialsRefuseAnArticleWithoutItsSerial)
{
    sql("UPDATE ANAMAG SET TIPOARTICOLO='F' WHERE CODICE='LAMP-01'");
    documento("DDTCAR", 701, "DA", {{1, "N1"}, {2, nullptr}, {3, nullptr, "TAV-NOCE"}});
    // Without the setting the row without serial passes.
    EXPECT_EQ(elab->VerificaCaricaAnaSerMag("701", true, io), 1);
    impostazione("AbilitaSerialiVirtuali", "1");
    sessione->IBTransaction1.commit();
    script.expectMessage("Sono presenti 1 articoli senza seriale specificato. Impossibile proseguire.");
    EXPECT_EQ(elab->VerificaCaricaAnaSerMag("701", true, io), 0);
}

// Update mode keeps a coded serial's row and its other columns; re-entry
// mode moves the old row into the history and writes a fresh one. The
// locations come from the series' warehouse, else the user's current one.
TEST_F(Seriali, LoadInUpdateAndReEntryMode)
{
    registra("C1", Stato::Codificato);
    const qint64 codiceC1 = conta("SELECT CODICESERIALE FROM ANASERMAG WHERE CODICEBARCODE='C1'");
    documento("DDTCAR", 701, "DA", {{1, "C1", "LAMP-01", "A05", "BOX-9"}, {2, "N2", "LAMP-01", nullptr, ""}, {3, nullptr}});
    ASSERT_TRUE(elab->CaricaSerialeAnaSerMag("701", true, 2));
    EXPECT_EQ(riga("C1"), "1 | DA/701/1 | -/-/- | -/-/-");
    EXPECT_EQ(conta("SELECT CODICESERIALE FROM ANASERMAG WHERE CODICEBARCODE='C1'"), codiceC1);
    EXPECT_EQ(conta("SELECT TIPOCREAZIONE FROM ANASERMAG WHERE CODICEBARCODE='C1'"), 7);
    EXPECT_EQ(ubicazione("C1"), "1 A05 BOX-9");
    EXPECT_EQ(riga("N2"), "1 | DA/701/2 | -/-/- | -/-/-");
    EXPECT_EQ(ubicazione("N2"), "- - -");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ANASERMAGSTORESET"), 0);
    script.expectMessage(ui::Kind::Information, "Totale seriali caricati: 2\n"
                                                "Totale seriali aggiunti/aggiornati su Ana.Ser.Mag.: 2");
    EXPECT_TRUE(controllaCarico("701"));

    // The serial went out; a new goods-in note of a series without its own
    // warehouse brings it in again, twice on one note, with a new serial
    // stored at the user's current warehouse.
    sql("UPDATE ANASERMAG SET PRESENTE=0, RIFLINEADOCUSCITA='B', RIFIDDOCUSCITA=901, RIFNRIGADOCUSCITA=1 "
        "WHERE CODICEBARCODE='C1'");
    sql("INSERT INTO LINEE (NOME, DESCRIZIONE) VALUES ('DS', 'Carichi senza magazzino')");
    sessione->ScriviParametroQuorven(sessione->DittaCorrente, "MagazzinoCorrente", "2");
    documento("DDTCAR", 702, "DS", {{4, "C1", "LAMP-01", "B07"}, {6, "C1"}, {8, "N8", "LAMP-01", "B09"}});
    ASSERT_TRUE(elab->CaricaSerialeAnaSerMag("702", true, 1));
    EXPECT_EQ(riga("C1"), "1 | DS/702/6 | -/-/- | -/-/-");
    EXPECT_EQ(ubicazione("C1"), "- - -");
    EXPECT_EQ(ubicazione("N8"), "2 B09 -");
    EXPECT_NE(conta("SELECT CODICESERIALE FROM ANASERMAG WHERE CODICEBARCODE='C1'"), codiceC1);
    EXPECT_EQ(conta("SELECT TIPOCREAZIONE FROM ANASERMAG WHERE CODICEBARCODE='C1'"), 0);
    // The history: the row that went out, then the one row 4 wrote.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ANASERMAGSTORESET WHERE CODICEBARCODE='C1' AND IDDOCINGRESSO=702"), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ANASERMAGSTORESET WHERE CODICESERIALE=? AND RIFIDDOCUSCITA=901 "
                    "AND TIPOCREAZIONE=7 AND DATAORA IS NOT NULL",
                    {codiceC1}),
              1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ANASERMAGSTORESET WHERE RIFIDDOCINGRESSO=702 AND RIFNRIGADOCINGRESSO=4"), 1);
}

// A purchase invoice has no locations; a document without serials changes
// nothing and succeeds.
TEST_F(Seriali, LoadOfAPurchaseInvoiceAndOfADocumentWithoutSerials)
{
    documento("FATTURECAR", 703, "FCAR", {{1, "F1"}, {2, nullptr}});
    ASSERT_TRUE(elab->CaricaSerialeAnaSerMag("703", false, 1));
    EXPECT_EQ(riga("F1"), "1 | FCAR/703/1 | -/-/- | -/-/-");
    EXPECT_EQ(ubicazione("F1"), "- - -");
    documento("DDTCAR", 704, "DA", {{1, nullptr}});
    EXPECT_TRUE(elab->CaricaSerialeAnaSerMag("704", true, 2));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ANASERMAG"), 1);
    // An undo of a load that entered nothing deletes nothing.
    EXPECT_TRUE(elab->AnnullaCaricaSerialeAnaSerMag("704", "DDTCAR", io));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ANASERMAG"), 1);
}

// A statement that fails midway leaves the registry as it was: neither the
// rows before it nor those after it; its text goes to erroreAnaSerMag.sql.
// The session's pending work is neither committed nor lost.
TEST_F(Seriali, AFailedLoadKeepsNothing)
{
    QTemporaryDir cartella;
    const QString prima = QDir::currentPath();
    QDir::setCurrent(cartella.path());
    registra("U1", Stato::Uscito);
    registra("BAD", Stato::Uscito);
    rifiuta();
    documento("DDTCAR", 705, "DA", {{1, "N1"}, {2, "U1"}, {3, "BAD"}, {4, "N4"}});
    // The session's pending work is on another note: on this one the load is
    // refused until it is saved.
    sql("INSERT INTO DDTCAR (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO) VALUES (706, 'DA', 'DDTF', "
        "'2026-12-14', '706')");
    dm->Archivio().execute("UPDATE DDTCAR SET NOTE='in sospeso' WHERE ID=706", &sessione->IBTransaction1);

    script.expectMessage(ui::Kind::Error, "Errore eliminazione vecchio seriale in ANASERMAG:\n");
    EXPECT_FALSE(qt::riesce([&] { return elab->CaricaSerialeAnaSerMag("705", true, 1); }));
    EXPECT_TRUE(script.log().last().contains("si prega di controllare il file \"erroreAnaSerMag.sql\""));
    QFile f(cartella.filePath("erroreAnaSerMag.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("DELETE FROM ANASERMAG"));
    QDir::setCurrent(prima);
    // Pending, not committed, still there.
    EXPECT_EQ(scalar("SELECT NOTE FROM DDTCAR WHERE ID=706").toString(), "");
    db::Query n(dm->Archivio(), &sessione->IBTransaction1, "SELECT NOTE FROM DDTCAR WHERE ID=706");
    EXPECT_EQ(n.scalar().toString(), "in sospeso");
    sessione->IBTransaction1.commit();
    EXPECT_EQ(riga("N1"), "-");
    EXPECT_EQ(riga("U1"), "0 | DA/701/1 | 55/801/1 | B/901/1");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ANASERMAG"), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ANASERMAGSTORESET"), 0);

    // The count check sees the note's serials missing from the registry.
    script.expectMessage(ui::Kind::Error, "Totale seriali caricati: 4\nTotale seriali aggiunti/aggiornati su "
                                          "Ana.Ser.Mag.: 0\n\nAnnullare e ripetere il carico");
    EXPECT_FALSE(controllaCarico("705"));
}

// --- reference checks ----------------------------------------------------------------

TEST_F(Seriali, ReferenceChecksOfTheThreeSteps)
{
    enum Controllo { Impegno, AnnullaImpegno, Scarico };
    struct Caso {
        const char *seriale;
        std::optional<Stato> stato; // none: not in the registry
        const char *attesi[3];      // nullptr: the check passes
    };
    const char *nonCodificato = "Seriale \"S\" non codificato in anagrafica seriali magazzino: impossibile procedere";
    const Caso casi[] = {
        {"S", std::nullopt, {nonCodificato, nonCodificato, nonCodificato}},
        {"S",
         Stato::Codificato,
         {"Il seriale \"S\" non ha il rif. linea doc. ingresso", "Il seriale \"S\" non ha il rif. linea doc. ingresso",
          "Il seriale \"S\" non ha il rif. linea doc. ingresso"}},
        {"S",
         Stato::Presente,
         {nullptr, "Il seriale \"S\" non ha il rif. ID ord. web", "Il seriale \"S\" non ha il rif. ID ord. web"}},
        {"S", Stato::Impegnato, {"Il seriale \"S\" ha già il rif. ID ord. web", nullptr, nullptr}},
        {"S",
         Stato::Uscito,
         {"Il seriale \"S\" ha già il rif. ID ord. web", "Il seriale \"S\" ha già il rif. linea doc. uscita",
          "Il seriale \"S\" ha già il rif. linea doc. uscita"}},
    };
    documento("ORDC", 801, "OC", {{1, "S"}, {2, nullptr}});
    documento("DDT", 901, "B", {{1, "S"}});
    documento("FATTURE", 902, "VM", {{1, "S"}});
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.stato ? int(*c.stato) : -1);
        sql("DELETE FROM ANASERMAG");
        if (c.stato)
            registra(c.seriale, *c.stato);
        for (int k = Impegno; k <= Scarico; ++k) {
            SCOPED_TRACE(k);
            const int volte = k == Scarico ? 2 : 1;
            for (int i = 0; i < volte && c.attesi[k]; ++i)
                script.expectMessage(ui::Kind::Warning, QString::fromUtf8(c.attesi[k]));
            const bool ok = k == Impegno          ? elab->VerificaImpegnoAnaSerMag("801", io)
                            : k == AnnullaImpegno ? elab->VerificaAnnullaImpegnoAnaSerMag("801", io)
                                                  : elab->VerificaScaricaAnaSerMag("901", "DDT", io);
            EXPECT_EQ(ok, c.attesi[k] == nullptr);
            if (k == Scarico) {
                EXPECT_EQ(elab->VerificaScaricaAnaSerMag("902", "FATTURE", io), c.attesi[k] == nullptr);
            }
            EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
            script.reset();
        }
    }
    // Each reference is read on its own; a stored 0 is present.
    sql("DELETE FROM ANASERMAG");
    registra("S", Stato::Impegnato, 801, "LAMP-01", 0);
    EXPECT_TRUE(elab->VerificaAnnullaImpegnoAnaSerMag("801", io));
    sql("UPDATE ANASERMAG SET RIFNRIGADOCINGRESSO=NULL");
    script.expectMessage(ui::Kind::Warning, "Il seriale \"S\" non ha il rif. n° riga doc. ingresso");
    EXPECT_FALSE(qt::riesce([&] { return elab->VerificaScaricaAnaSerMag("901", "DDT", io); }));
    sql("UPDATE ANASERMAG SET RIFNRIGADOCINGRESSO=1, RIFNRIGADOCUSCITA=3");
    script.expectMessage(ui::Kind::Warning, "Il seriale \"S\" ha già il rif. n° riga doc. uscita");
    EXPECT_FALSE(qt::riesce([&] { return elab->VerificaScaricaAnaSerMag("901", "DDT", io); }));
    // A document without serials passes every check.
    documento("ORDC", 802, "OC", {{1, nullptr}});
    EXPECT_TRUE(elab->VerificaImpegnoAnaSerMag("802", io));
    EXPECT_TRUE(elab->VerificaAnnullaImpegnoAnaSerMag("802", io));
    // An unknown kind of exit document is refused.
    script.expectMessage(ui::Kind::Error, "Tipo di documento non valido");
    EXPECT_FALSE(qt::riesce([&] { return elab->VerificaScaricaAnaSerMag("901", "DDT; DELETE FROM ANASERMAG", io); }));
}

// --- one serial's life ------------------------------------------------------------------

TEST_F(Seriali, OneSerialsWholeLife)
{
    documento("DDTCAR", 701, "DA", {{1, "L9", "LAMP-01", "A05"}});
    // Entry: not coded, loaded, counted.
    EXPECT_EQ(elab->VerificaCaricaAnaSerMag("701", true, io), 1);
    ASSERT_TRUE(elab->CaricaSerialeAnaSerMag("701", true, 1));
    EXPECT_EQ(riga("L9"), "1 | DA/701/1 | -/-/- | -/-/-");
    script.expectMessage(ui::Kind::Information, "Totale seriali caricati: 1");
    EXPECT_TRUE(controllaCarico("701"));
    // Commitment by a web customer order.
    documento("ORDC", 801, "OC", {{1, nullptr, "TAV-NOCE"}, {2, "L9"}});
    documento("DDT", 901, "B", {{3, "L9"}});
    sql("UPDATE ORDC SET RIFIDWEB=55 WHERE ID=801");
    script.expectMessage(ui::Kind::Warning, "Il seriale \"L9\" non ha il rif. ID ord. web");
    EXPECT_FALSE(qt::riesce([&] { return elab->VerificaScaricaAnaSerMag("901", "DDT", io); }));
    ASSERT_TRUE(elab->VerificaImpegnoAnaSerMag("801", io));
    ASSERT_TRUE(elab->ImpegnoArticoliAnaSerMag("801"));
    EXPECT_EQ(riga("L9"), "1 | DA/701/1 | 55/801/2 | -/-/-");
    // The load cannot be undone once the serial moved.
    script.expectMessage(ui::Kind::Warning,
                         "Impossibile rimuovere il seriale da AnaSerMag in quanto è già stato movimentato!");
    EXPECT_FALSE(qt::riesce([&] { return elab->AnnullaCaricaSerialeAnaSerMag("701", "DDTCAR", io); }));
    // Exit by a delivery note; the commitment stays on the row.
    ASSERT_TRUE(elab->VerificaScaricaAnaSerMag("901", "DDT", io));
    ASSERT_TRUE(elab->ScaricaSerialeAnaSerMag("901", "DDT"));
    EXPECT_EQ(riga("L9"), "0 | DA/701/1 | 55/801/2 | B/901/3");
    script.expectMessage(ui::Kind::Warning, "ha già il rif. linea doc. uscita");
    EXPECT_FALSE(qt::riesce([&] { return elab->VerificaAnnullaImpegnoAnaSerMag("801", io); }));
    // The exit undone, then the commitment.
    ASSERT_TRUE(elab->AnnullaScaricaSerialeAnaSerMag("901", "DDT"));
    EXPECT_EQ(riga("L9"), "1 | DA/701/1 | 55/801/2 | -/-/-");
    ASSERT_TRUE(elab->VerificaAnnullaImpegnoAnaSerMag("801", io));
    ASSERT_TRUE(elab->AnnullaImpegnoArticoliAnaSerMag("801"));
    EXPECT_EQ(riga("L9"), "1 | DA/701/1 | -/-/- | -/-/-");
    // Committed again by an order without web reference, out by an invoice.
    sql("UPDATE ORDC SET RIFIDWEB=NULL WHERE ID=801");
    ASSERT_TRUE(elab->ImpegnoArticoliAnaSerMag("801"));
    EXPECT_EQ(riga("L9"), "1 | DA/701/1 | -/801/2 | -/-/-");
    documento("FATTURE", 902, "VM", {{1, "L9"}});
    script.expectMessage(ui::Kind::Warning, "Il seriale \"L9\" non ha il rif. ID ord. web");
    EXPECT_FALSE(qt::riesce([&] { return elab->VerificaScaricaAnaSerMag("902", "FATTURE", io); }));
    sql("UPDATE ORDC SET RIFIDWEB=56 WHERE ID=801");
    ASSERT_TRUE(elab->ImpegnoArticoliAnaSerMag("801"));
    ASSERT_TRUE(elab->VerificaScaricaAnaSerMag("902", "FATTURE", io));
    ASSERT_TRUE(elab->ScaricaSerialeAnaSerMag("902", "FATTURE"));
    EXPECT_EQ(riga("L9"), "0 | DA/701/1 | 56/801/2 | VM/902/1");
    // It comes back on a purchase invoice: re-entry, the old row kept.
    documento("FATTURECAR", 703, "FCAR", {{2, "L9"}});
    script.expectMessage(ui::Kind::Confirmation, "seriali già caricati", ui::Yes);
    ASSERT_EQ(elab->VerificaCaricaAnaSerMag("703", false, io), 1);
    ASSERT_TRUE(elab->CaricaSerialeAnaSerMag("703", false, 1));
    EXPECT_EQ(riga("L9"), "1 | FCAR/703/2 | -/-/- | -/-/-");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ANASERMAGSTORESET WHERE CODICEBARCODE='L9' AND RIFIDDOCUSCITA=902"), 1);
    // Its first load's undo finds nothing of it any more; the new one removes it.
    EXPECT_TRUE(elab->AnnullaCaricaSerialeAnaSerMag("701", "DDTCAR", io));
    EXPECT_EQ(riga("L9"), "1 | FCAR/703/2 | -/-/- | -/-/-");
    EXPECT_TRUE(elab->AnnullaCaricaSerialeAnaSerMag("703", "FATTURECAR", io));
    EXPECT_EQ(riga("L9"), "-");
}

// Undoing an order's commitment clears only what that order committed: a
// serial of its rows since committed by another order keeps that order.
TEST_F(Seriali, UndoingACommitmentClearsOnlyThisOrdersSerials)
{
    registra("A1", Stato::Impegnato, 801);
    registra("A2", Stato::Impegnato, 802);
    registra("A3", Stato::Presente);
    documento("ORDC", 801, "OC", {{1, "A1"}, {2, "A2"}, {3, "A3"}, {4, "A1"}});
    ASSERT_TRUE(elab->AnnullaImpegnoArticoliAnaSerMag("801"));
    EXPECT_EQ(riga("A1"), "1 | DA/701/1 | -/-/- | -/-/-");
    EXPECT_EQ(riga("A2"), "1 | DA/701/1 | 55/802/1 | -/-/-");
    EXPECT_EQ(riga("A3"), "1 | DA/701/1 | -/-/- | -/-/-");
}

// A write that fails reports it and changes nothing; a serial that is not
// in the registry is passed over by the exit write.
TEST_F(Seriali, WritesReportTheirFailures)
{
    registra("A1", Stato::Presente);
    registra("BAD", Stato::Presente);
    rifiuta();
    documento("ORDC", 801, "OC", {{1, "A1"}, {2, "BAD"}});
    script.expectMessage(ui::Kind::Error, "Fallito aggiornamento anagrafica seriali magazzino:\n");
    EXPECT_FALSE(qt::riesce([&] { return elab->ImpegnoArticoliAnaSerMag("801"); }));
    EXPECT_EQ(riga("A1"), "1 | DA/701/1 | -/-/- | -/-/-");
    documento("DDT", 901, "B", {{1, "A1"}, {2, "ZZ"}});
    ASSERT_TRUE(elab->ScaricaSerialeAnaSerMag("901", "DDT"));
    EXPECT_EQ(riga("A1"), "0 | DA/701/1 | -/-/- | B/901/1");
    EXPECT_EQ(riga("ZZ"), "-");
    script.expectMessage(ui::Kind::Error, "Identificativo di documento non valido");
    EXPECT_FALSE(qt::riesce([&] { return elab->AnnullaScaricaSerialeAnaSerMag("901 OR 1=1", "DDT"); }));
    script.expectMessage(ui::Kind::Error, "Tabella di testata non valida");
    EXPECT_FALSE(qt::riesce([&] { return elab->AnnullaCaricaSerialeAnaSerMag("701", "ANASERMAG", io); }));
}

// A goods-in note and a purchase invoice are numbered apart: one of each may
// hold the same id in the same series. The undo of either load deletes, and
// checks, the serials it entered only; the other's stay, moved or not.
TEST_F(Seriali, UndoingALoadLeavesTheOtherKindsSerialsWithTheSameIdAndSeries)
{
    documento("DDTCAR", 705, "DA", {{1, "G1"}, {2, "G2"}});
    documento("FATTURECAR", 705, "DA", {{1, "F1"}, {3, "F3"}});
    ASSERT_TRUE(elab->CaricaSerialeAnaSerMag("705", true, 1));
    ASSERT_TRUE(elab->CaricaSerialeAnaSerMag("705", false, 1));
    // F3 was committed by an order since: the invoice's load can no longer
    // be undone, the note's can.
    sql("UPDATE ANASERMAG SET RIFIDORDIMPEGNO=801, RIFNRIGAORDIMPEGNO=1 WHERE CODICEBARCODE='F3'");
    ASSERT_TRUE(elab->AnnullaCaricaSerialeAnaSerMag("705", "DDTCAR", io));
    EXPECT_EQ(riga("G1") + " " + riga("G2"), "- -");
    EXPECT_EQ(riga("F1"), "1 | DA/705/1 | -/-/- | -/-/-");
    EXPECT_EQ(riga("F3"), "1 | DA/705/3 | -/801/1 | -/-/-");
    script.expectMessage(ui::Kind::Warning, "Impossibile rimuovere il seriale da AnaSerMag");
    EXPECT_FALSE(qt::riesce([&] { return elab->AnnullaCaricaSerialeAnaSerMag("705", "FATTURECAR", io); }));
    EXPECT_EQ(riga("F1"), "1 | DA/705/1 | -/-/- | -/-/-");
    // The note loaded again; the invoice's undo, once F3 is free, leaves it.
    ASSERT_TRUE(elab->CaricaSerialeAnaSerMag("705", true, 1));
    sql("UPDATE ANASERMAG SET RIFIDORDIMPEGNO=NULL, RIFNRIGAORDIMPEGNO=NULL WHERE CODICEBARCODE='F3'");
    ASSERT_TRUE(elab->AnnullaCaricaSerialeAnaSerMag("705", "FATTURECAR", io));
    EXPECT_EQ(riga("F1") + " " + riga("F3"), "- -");
    EXPECT_EQ(riga("G1"), "1 | DA/705/1 | -/-/- | -/-/-");
    EXPECT_EQ(riga("G2"), "1 | DA/705/2 | -/-/- | -/-/-");
}

// A delivery note and an invoice of one series may hold the same id: the
// undo of either one's exit puts back in stock the serials it took out only.
TEST_F(Seriali, UndoingAnExitLeavesTheOtherKindsSerialsWithTheSameIdAndSeriesOut)
{
    for (const char *s : {"U1", "U2", "U3"})
        registra(s, Stato::Impegnato);
    documento("DDT", 906, "B", {{1, "U1"}});
    documento("FATTURE", 906, "B", {{1, "U2"}, {2, "U3"}});
    ASSERT_TRUE(elab->ScaricaSerialeAnaSerMag("906", "DDT"));
    ASSERT_TRUE(elab->ScaricaSerialeAnaSerMag("906", "FATTURE"));
    ASSERT_TRUE(elab->AnnullaScaricaSerialeAnaSerMag("906", "DDT"));
    EXPECT_EQ(riga("U1"), "1 | DA/701/1 | 55/801/1 | -/-/-");
    EXPECT_EQ(riga("U2"), "0 | DA/701/1 | 55/801/1 | B/906/1");
    EXPECT_EQ(riga("U3"), "0 | DA/701/1 | 55/801/1 | B/906/2");
    ASSERT_TRUE(elab->ScaricaSerialeAnaSerMag("906", "DDT"));
    ASSERT_TRUE(elab->AnnullaScaricaSerialeAnaSerMag("906", "FATTURE"));
    EXPECT_EQ(riga("U1"), "0 | DA/701/1 | 55/801/1 | B/906/1");
    EXPECT_EQ(riga("U2"), "1 | DA/701/1 | 55/801/1 | -/-/-");
    EXPECT_EQ(riga("U3"), "1 | DA/701/1 | 55/801/1 | -/-/-");
}

// --- serial swap -------------------------------------------------------------------------------

TEST_F(Seriali, RiparaAgoSwapsForAFreeSiblingAndLogsEveryAttempt)
{
    // S1 on order 801 (web session 55, in the cart); siblings of the same
    // article and series: S2 on another order, S3 in a cart, S4 out, S5 of
    // another series, S6 free. S1's article has no extension.
    registra("S1", Stato::Presente);
    for (const char *s : {"S2", "S3", "S4", "S5", "S6", "S7"})
        registra(s, s == QLatin1String("S4") ? Stato::Uscito : Stato::Presente);
    sql("UPDATE ANASERMAG SET RIFLINEADOCINGRESSO='A' WHERE CODICEBARCODE='S5'");
    sql("UPDATE ANASERMAG SET CODICEARTICOLO='TAV-NOCE' WHERE CODICEBARCODE='S7'");
    documento("ORDC", 801, "OC", {{1, nullptr, "TAV-NOCE"}, {3, "S1"}});
    documento("ORDC", 802, "OC", {{1, "S2"}});
    sql("UPDATE ORDC SET RIFIDWEB=55 WHERE ID=801");
    sql("INSERT INTO P_STOINSCAR (IDINSERIMENTO, IDSESSIONE, CODICEBARCODE) VALUES (10, 55, 'S1')");
    sql("INSERT INTO P_STOINSCAR (IDINSERIMENTO, IDSESSIONE, CODICEBARCODE) VALUES (11, 60, 'S3')");
    EXPECT_TRUE(elab->RiparaAgo("801", "S1"));
    EXPECT_EQ(scalar("SELECT SERIALE FROM RIGHEORDC WHERE CODICEDOCUMENTO=801 AND NRIGA=3").toString(), "S6");
    EXPECT_EQ(scalar("SELECT CODICEBARCODE FROM P_STOINSCAR WHERE IDINSERIMENTO=10").toString(), "S6");
    EXPECT_EQ(scalar("SELECT CODICEBARCODE FROM P_STOINSCAR WHERE IDINSERIMENTO=11").toString(), "S3");
    // The registry is untouched until the commitment is written again.
    EXPECT_EQ(riga("S6"), "1 | DA/701/1 | -/-/- | -/-/-");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGRIPARAAGO WHERE IDORDINE=801 AND NRIGA=3 AND SERIALEINIZIALE='S1' "
                    "AND SERIALEFINALE='S6' AND IDPSTOINSCAR=10 AND DATAORA IS NOT NULL"),
              1);
    // S7, on order 802, has no sibling at all.
    sql("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, SERIALE) VALUES (802, 2, 'TAV-NOCE', 'S7')");
    EXPECT_FALSE(elab->RiparaAgo("802", "S7"));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOGRIPARAAGO WHERE IDORDINE=802 AND SERIALEINIZIALE='S7' "
                    "AND SERIALEFINALE='' AND NRIGA=0 AND IDPSTOINSCAR=0"),
              1);
    EXPECT_EQ(scalar("SELECT SERIALE FROM RIGHEORDC WHERE CODICEDOCUMENTO=802 AND NRIGA=2").toString(), "S7");
    // A free serial (S1 again) found for a serial that this order does not
    // carry: nothing is swapped.
    script.expectMessage("RiparaAgo: Impossibile aggiornare riga ordine corrente");
    EXPECT_FALSE(elab->RiparaAgo("802", "S6"));
    EXPECT_EQ(scalar("SELECT SERIALE FROM RIGHEORDC WHERE CODICEDOCUMENTO=802 AND NRIGA=1").toString(), "S2");
    EXPECT_EQ(scalar("SELECT SERIALE FROM RIGHEORDC WHERE CODICEDOCUMENTO=801 AND NRIGA=3").toString(), "S6");
}

// The log comes with the archive upgrade only: on an archive without it the
// swap still happens, the log is reported as not saved, and nothing is
// created in the middle of the operation.
TEST_F(Seriali, RiparaAgoOnAnArchiveWithoutTheLogSwapsAndSaysTheLogWasNotSaved)
{
    registra("S1", Stato::Presente);
    registra("S6", Stato::Presente);
    documento("ORDC", 801, "OC", {{3, "S1"}});
    sessione->IBTransaction1.commit();
    dm->Archivio().releaseKeptStatements();
    sql("DROP TABLE LOGRIPARAAGO");
    script.expectMessage("Impossibile salvare storico RiparaAgo");
    EXPECT_TRUE(elab->RiparaAgo("801", "S1"));
    EXPECT_EQ(scalar("SELECT SERIALE FROM RIGHEORDC WHERE CODICEDOCUMENTO=801 AND NRIGA=3").toString(), "S6");
    EXPECT_FALSE(dm->Archivio().tableExists("LOGRIPARAAGO"));
}

// Two users swap serials of the same article on two orders at once: the
// free serial the first one takes is not given to the second one's order
// too; the second one gets the next free serial.
TEST_F(Seriali, RiparaAgoGivesAFreeSerialToOneOrderOnly)
{
    for (const char *s : {"S1", "S2", "S6", "S8"})
        registra(s, Stato::Presente);
    documento("ORDC", 801, "OC", {{3, "S1"}});
    documento("ORDC", 802, "OC", {{1, "S2"}});
    sessione->IBTransaction1.commit();
    dm->Archivio().releaseKeptStatements();
    // Without the log each swap shows a message between its search and its
    // write: the other user's swap runs while the first one's is on screen.
    sql("DROP TABLE LOGRIPARAAGO");
    altro();
    documents::TDataModuleBruvoElab elab2(nullptr, sessione2.get());
    elab2.SettaInterlocutore(ui::interlocutore());
    bool secondo = false;
    script.expectMessage(ui::Kind::Information, "Impossibile salvare storico RiparaAgo", ui::Ok,
                         [&] { secondo = elab2.RiparaAgo("802", "S2"); });
    script.expectMessage(ui::Kind::Information, "Impossibile salvare storico RiparaAgo");
    EXPECT_TRUE(elab->RiparaAgo("801", "S1"));
    EXPECT_TRUE(secondo);
    EXPECT_EQ(scalar("SELECT LIST(CODICEDOCUMENTO || ' ' || SERIALE, ', ') FROM (SELECT * FROM RIGHEORDC WHERE "
                     "CODICEDOCUMENTO IN (801, 802) ORDER BY CODICEDOCUMENTO)")
                  .toString(),
              "801 S6, 802 S8");
}

// The registry's writes run in transactions of their own: work a window has
// pending in the session's main transaction stays pending (it can still be
// undone), and a failed load leaves nothing written.
TEST_F(Seriali, TheRegistryCommitsOnlyItsOwnWork)
{
    documento("DDTCAR", 701, "DA", {{1, "A1"}, {2, "A2"}});
    documento("ORDC", 802, "OC", {{1, "X1"}});
    db::Query(dm->Archivio(), &sessione->IBTransaction1,
              "UPDATE RIGHEORDC SET CODICEARTICOLO='TAV-NOCE' WHERE CODICEDOCUMENTO=802 AND NRIGA=1")
        .exec();
    ASSERT_TRUE(elab->CaricaSerialeAnaSerMag("701", true, 1));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ANASERMAG WHERE RIFIDDOCINGRESSO=701"), 2);
    sessione->IBTransaction1.rollback();
    EXPECT_EQ(scalar("SELECT CODICEARTICOLO FROM RIGHEORDC WHERE CODICEDOCUMENTO=802 AND NRIGA=1").toString(),
              "LAMP-01");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM ANASERMAG WHERE RIFIDDOCINGRESSO=701"), 2);
}

// The registry, its history and the cart belong to other programs: an
// archive without them gets them with their indexes; one with its own
// registry keeps it as it is.
TEST_F(Seriali, TheUpgradeCreatesTheOtherProgramsTablesOnlyWhenMissing)
{
    sessione->IBTransaction1.commit();
    elab.reset();
    dm->Archivio().releaseKeptStatements();
    sql("DROP TABLE ANASERMAG");
    sql("DROP TABLE P_STOINSCAR");
    sql("DROP TABLE LOGRIPARAAGO");
    sql("CREATE TABLE ANASERMAG (CODICESERIALE INTEGER NOT NULL, CODICEBARCODE VARCHAR(60), PRESENTE SMALLINT)");
    const session::UpgradeResult r = session::upgradeArchive(dm->Archivio(), documents::registroSeriali());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const QString aggiunte = r.added.join(',');
    EXPECT_TRUE(aggiunte.contains("tabella P_STOINSCAR")) << aggiunte.toStdString();
    EXPECT_TRUE(aggiunte.contains("tabella LOGRIPARAAGO")) << aggiunte.toStdString();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME='P_STOINSCAR_BARCODE'"), 1);
    EXPECT_EQ(dm->Archivio().columnsOf("ANASERMAG"), (QStringList{"CODICESERIALE", "CODICEBARCODE", "PRESENTE"}));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME='ANASERMAG'"), 0);
    EXPECT_TRUE(session::upgradeArchive(dm->Archivio(), documents::registroSeriali()).added.isEmpty());
}

// A serial the order window holds on a row it has not saved is not free:
// the swap passes over it, so that no two rows carry one serial once the
// window saves.
TEST_F(Seriali, RiparaAgoPassesOverASerialTheWindowHoldsUnsaved)
{
    for (const char *s : {"S1", "S6", "S8"})
        registra(s, Stato::Presente);
    documento("ORDC", 801, "OC", {{3, "S1"}});
    documento("ORDC", 802, "OC", {{1, nullptr, "TAV-NOCE"}});
    if (sessione->IBTransaction1.active())
        sessione->IBTransaction1.commit();
    sessione->IBTransaction1.start();
    dm->Archivio().execute("INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, SERIALE) "
                           "VALUES (802, 2, 'SED-NOCE', 'S6')",
                           &sessione->IBTransaction1);
    EXPECT_TRUE(elab->RiparaAgo("801", "S1"));
    sessione->IBTransaction1.commit();
    EXPECT_EQ(scalar("SELECT LIST(CODICEDOCUMENTO || ' ' || SERIALE, ', ') FROM (SELECT * FROM RIGHEORDC WHERE "
                     "SERIALE IS NOT NULL AND CODICEDOCUMENTO IN (801, 802) ORDER BY CODICEDOCUMENTO)")
                  .toString(),
              "801 S8, 802 S6");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

} // namespace
