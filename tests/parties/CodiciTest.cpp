// The next free customer and supplier code: the rules of the ranges as one
// table of cases, and the new-code dialog's Ok.

#include "parties/windows/TNuovoCliForForm.h"
#include "parties/windows/TNuovoDaPIParamForm.h"
#include "platform/core/Segreto.h"
#include "tests/parties/Fixture.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

struct Caso {
    const char *nome;
    bool clienti;
    QStringList codici;             // present besides the demo's
    QList<QPair<QString, QString>> impostazioni;
    int indice;
    QString atteso;                 // empty: no code, `errore` holds the reason
    QString errore;
};

class Codici : public parti::PartiTest {};

TEST_F(Codici, ProposalTable)
{
    QStringList sequenza;
    for (int i = 1; i <= 41; ++i)
        sequenza << QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    QStringList pieno;
    for (int i = 1; i <= 99; ++i)
        pieno << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    const QList<QPair<QString, QString>> larghezza2{{"CaratteriRiempimentoClienti", "2"},
                                                    {"CaratteriRiempimentoFornitori", "2"}};
    const Caso casi[] = {
        {"empty, width 4", true, {}, {}, 0, "0001", {}},
        {"0001..0041", true, sequenza, {}, 0, "0042", {}},
        {"compared as text", true, {"0001", "0002", "10"}, {}, 0, "0011", {}},
        {"quick mode ignores shorter codes", true, {"0001", "0002", "10"}, {{"ModoRapidoCarRiempiCliFor", "1"}}, 0, "0003", {}},
        {"underscore never counts", true, {"0001", "0099_X"}, {}, 0, "0002", {}},
        {"range 1 empty", true, {"0001"}, {{"InizioRangeClienti1", "500"}, {"FineRangeClienti1", "599"}}, 1, "0500", {}},
        {"range 1 next", true, {"0500", "0501"}, {{"InizioRangeClienti1", "500"}, {"FineRangeClienti1", "599"}}, 1, "0502", {}},
        // Past the last code of the width: customers cut the next number,
        // suppliers keep it whole; a code in use is never proposed.
        {"9999 present", true, {"9999", "0001", "0002"}, {}, 0, "1000", {}},
        {"9999 present, suppliers", false, {"9999", "0001"}, {}, 0, "10000", {}},
        {"9999 and 1000 present", true, {"9999", "1000", "0001"}, {}, 0, "0002", {}},
        {"range 1 past its end", true, {"0599"}, {{"InizioRangeClienti1", "500"}, {"FineRangeClienti1", "599"}}, 1, "0500", {}},
        {"not a number", true, {"00AB"}, {}, 0, "0000", {}},
        {"not a number, suppliers", false, {"00AB"}, {}, 0, "0000", {}},
        {"0000 taken", true, {"0000"}, {{"InizioRangeClienti2", "0"}, {"FineRangeClienti2", "50"}}, 2, "0001", {}},
        {"0000 taken, suppliers", false, {"0000"}, {{"InizioRangeFornitori2", "0"}, {"FineRangeFornitori2", "50"}}, 2, "0001", {}},
        {"range full", true, pieno, larghezza2, 0, {}, "non ci sono più codici liberi di 2 cifre (da 01 a 99)"},
        {"range 3 full", false, {"05", "06"}, {{"CaratteriRiempimentoFornitori", "2"}, {"InizioRangeFornitori3", "5"}, {"FineRangeFornitori3", "6"}}, 3, {}, "il Range 3 non ha più codici liberi (da 05 a 06)"},
        {"range not configured", true, {}, {}, 2, {}, "Il Range 2 non è configurato correttamente"},
    };
    const QStringList chiavi{"CaratteriRiempimentoClienti", "CaratteriRiempimentoFornitori", "ModoRapidoCarRiempiCliFor",
                             "InizioRangeClienti1", "FineRangeClienti1", "InizioRangeClienti2", "FineRangeClienti2",
                             "InizioRangeFornitori2", "FineRangeFornitori2", "InizioRangeFornitori3", "FineRangeFornitori3"};
    for (const Caso &c : casi) {
        const QString tabella = c.clienti ? "CLIENTI" : "FORNITO";
        sql("DELETE FROM " + tabella + " WHERE CODICE NOT STARTING WITH 'C' AND CODICE NOT STARTING WITH 'F'");
        for (const QString &k : chiavi)
            imposta(k, QString());
        for (const auto &[k, v] : c.impostazioni)
            imposta(k, v);
        for (const QString &codice : c.codici)
            sql("INSERT INTO " + tabella + " (CODICE) VALUES (?)", {codice});
        QString codice, errore;
        const bool ok = c.clienti ? cf->NuovoCodiceClienteTipo(c.indice, codice, errore)
                                  : cf->NuovoCodiceFornitoreTipo(c.indice, codice, errore);
        EXPECT_EQ(codice, c.atteso) << c.nome;
        EXPECT_EQ(ok, !c.atteso.isEmpty()) << c.nome;
        if (!c.errore.isEmpty()) {
            EXPECT_TRUE(errore.contains(c.errore)) << c.nome << ": " << errore.toStdString();
        }
    }
}

TEST_F(Codici, InUseIsPerTable)
{
    EXPECT_TRUE(cf->CodiceClienteGiaInUso("C001"));
    EXPECT_FALSE(cf->CodiceClienteGiaInUso("F001"));
    EXPECT_TRUE(cf->CodiceFornitoreGiaInUso("F001"));
    EXPECT_FALSE(cf->CodiceClienteGiaInUso("x' OR '1'='1"));
}

TEST_F(Codici, BankLinkedFromAbiAndCab)
{
    sql("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB) VALUES (77, 'Banca dell''Adda', '08441', '32900')");
    EXPECT_TRUE(cf->AgganciaBancaDaAbiECab("C002", "08441", "32900", "CLIENTI"));
    EXPECT_EQ(scalar("SELECT CODICEBANCA FROM CLIENTI WHERE CODICE='C002'").toString().trimmed(), "77");
    EXPECT_EQ(scalar("SELECT DESCRIZIONEBANCA FROM CLIENTI WHERE CODICE='C002'").toString(), QString::fromUtf8("Banca dell´Adda"));
    EXPECT_TRUE(cf->AgganciaBancaDaAbiECab("F002", "08441", "32900", "FORNITO"));
    EXPECT_EQ(scalar("SELECT CODICEBANCA FROM FORNITO WHERE CODICE='F002'").toString().trimmed(), "77");
    // No bank with them: nothing written.
    const QVariant prima = scalar("SELECT CODICEBANCA FROM CLIENTI WHERE CODICE='C001'");
    EXPECT_TRUE(cf->AgganciaBancaDaAbiECab("C001", "99999", "32900", "CLIENTI"));
    EXPECT_EQ(scalar("SELECT CODICEBANCA FROM CLIENTI WHERE CODICE='C001'"), prima);
    EXPECT_UI_CLEAN(script);
}

// A bank linked to a party that is not there (deleted meanwhile, or a code
// of the other table) is a failure told to the user, and writes nothing.
TEST_F(Codici, BankLinkedToAMissingPartyFails)
{
    sql("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB) VALUES (77, 'Banca dell''Adda', '08441', '32900')");
    QTemporaryDir cartella; // the failed statement is saved in the current folder
    ASSERT_TRUE(cartella.isValid());
    const QString prima = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cartella.path()));
    const struct {
        const char *codice, *tabella, *messaggio;
    } casi[] = {
        {"C999", "CLIENTI", "Errore nell'associazione della banca per il cliente C999, verifica il file DMCliForF.sql"},
        {"C002", "FORNITO", "Errore nell'associazione della banca per il fornitore C002, verifica il file DMCliForF.sql"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.codice);
        script.expectMessage(ui::Kind::Error, QString::fromUtf8(c.messaggio));
        EXPECT_FALSE(cf->AgganciaBancaDaAbiECab(c.codice, "08441", "32900", c.tabella));
        EXPECT_UI_CLEAN(script);
        EXPECT_TRUE(QFile::exists(cartella.filePath("DMCliForF.sql")));
    }
    QDir::setCurrent(prima);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTI WHERE CODICEBANCA = '77'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FORNITO WHERE CODICEBANCA = '77'").toInt(), 0);
}

TEST_F(Codici, ClipboardTag)
{
    EXPECT_EQ(parties::TDataModuleCliForF::EstraiValore("a<RAGSOC>Rossi Srl</RAGSOC>b", "RAGSOC"), "Rossi Srl");
    EXPECT_EQ(parties::TDataModuleCliForF::EstraiValore("Rossi Srl</RAGSOC>", "RAGSOC"), "");
}

TEST_F(Codici, DialogOkStoresTheRangeAndRefusesAnUnconfiguredOne)
{
    imposta("InizioRangeFornitori1", "700");
    imposta("FineRangeFornitori1", "799");
    imposta("NomeRangeFornitori2", "Esteri");
    {
        parties::TNuovoCliForForm f(nullptr, cf.get(), 'F');
        EXPECT_FALSE(f.CheckNuovoDaPI->isVisibleTo(&f));
        EXPECT_EQ(f.ButtonCancel->text(), "&Annulla");
        EXPECT_EQ(qt::testiInglesi(&f), QStringList());
        EXPECT_EQ(qt::acceleratoriDoppi(&f), QStringList());
        EXPECT_EQ(qt::pulsantiStretti(&f), QStringList());
        EXPECT_EQ(f.Criteri[2]->text(), "Esteri");
        script.expectMessage(ui::Kind::Warning, "Il Range 2 non è configurato correttamente");
        f.Criteri[2]->setChecked(true);
        f.ButtonOk->click();
        EXPECT_NE(f.result(), QDialog::Accepted);
        f.Criteri[1]->setChecked(true);
        f.ButtonOk->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(f.Codice(), "0700");
    }
    sessione->IBTransaction1.commitRetaining();
    parties::TNuovoCliForForm g(nullptr, cf.get(), 'F');
    EXPECT_EQ(g.Criterio(), 1); // the last choice of this user comes back
    EXPECT_UI_CLEAN(script);
}

// The web service's key is kept sealed. Ok of its dialog with the key left
// as it showed leaves the stored text as it is, also where this computer
// cannot open it (sealed with another computer's key: shown empty), and
// seals one still in the clear; a key typed replaces it.
TEST_F(Codici, TheServiceKeyLeftAsShownStaysAsStored)
{
    const auto memorizzata = [&] { return scalar("SELECT TESTO FROM TABX WHERE NOME = 'ChiaveOpenAPI'").toString(); };
    struct Ripristina {
        ~Ripristina() { platform::setSegretoKeyFileOverride(QString()); }
    } ripristina;
    QTemporaryDir computer1, computer2;
    platform::setSegretoKeyFileOverride(computer1.path() + "/segreti.key");
    const QString sigillata = platform::sigillaSegreto("chiave-di-prova");
    for (const QString &stored : {sigillata, QStringLiteral("chiave-in-chiaro")}) {
        imposta("ChiaveOpenAPI", stored);
        parties::TNuovoDaPIParamForm p(nullptr, cf.get());
        EXPECT_EQ(p.EditChiaveOpenAPI->text(), platform::apriSegreto(stored));
        p.ButtonOk->click();
        EXPECT_EQ(p.result(), QDialog::Accepted);
        if (platform::segretoSigillato(stored)) {
            EXPECT_EQ(memorizzata(), stored);
        } else { // a key still in the clear is sealed
            EXPECT_TRUE(platform::segretoSigillato(memorizzata()));
            EXPECT_EQ(parties::TNuovoDaPIParamForm::LeggiChiave(cf.get()), stored);
        }
    }

    imposta("ChiaveOpenAPI", sigillata);
    platform::setSegretoKeyFileOverride(computer2.path() + "/segreti.key");
    {
        parties::TNuovoDaPIParamForm p(nullptr, cf.get());
        EXPECT_EQ(p.EditChiaveOpenAPI->text(), "");
        p.ButtonOk->click();
        EXPECT_EQ(p.result(), QDialog::Accepted);
    }
    EXPECT_EQ(memorizzata(), sigillata);
    {
        parties::TNuovoDaPIParamForm p(nullptr, cf.get());
        p.EditChiaveOpenAPI->setText("nuova-chiave");
        p.ButtonOk->click();
        EXPECT_EQ(p.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(platform::segretoSigillato(memorizzata()));
    EXPECT_EQ(parties::TNuovoDaPIParamForm::LeggiChiave(cf.get()), "nuova-chiave");
    EXPECT_UI_CLEAN(script);
}

// A key still in the clear when the dialog opened, left as it showed, is
// sealed as it is stored at Ok: one another user stored meanwhile (sealed,
// or in the clear by an older version) is not put back to the old one.
TEST_F(Codici, TheServiceKeyAnotherUserStoredMeanwhileIsNotPutBack)
{
    for (const bool sigillata : {true, false}) {
        SCOPED_TRACE(sigillata);
        imposta("ChiaveOpenAPI", "chiave-vecchia");
        parties::TNuovoDaPIParamForm p(nullptr, cf.get());
        ASSERT_EQ(p.EditChiaveOpenAPI->text(), "chiave-vecchia");
        imposta("ChiaveOpenAPI", sigillata ? platform::sigillaSegreto("chiave-nuova") : QStringLiteral("chiave-nuova"));
        p.ButtonOk->click();
        EXPECT_EQ(p.result(), QDialog::Accepted);
        const QString memorizzata = scalar("SELECT TESTO FROM TABX WHERE NOME = 'ChiaveOpenAPI'").toString();
        EXPECT_TRUE(platform::segretoSigillato(memorizzata));
        EXPECT_EQ(parties::TNuovoDaPIParamForm::LeggiChiave(cf.get()), "chiave-nuova");
    }
    EXPECT_UI_CLEAN(script);
}

// The service key is sealed with the firm's key beside its archive, as the
// firm's passwords: typed on one workstation, it opens on every other. One
// sealed with a workstation's own key (as it was stored before) does not open
// on another: the dialog and the creation say so and ask to type it again,
// rather than tell of a missing key.
TEST_F(Codici, TheServiceKeyOpensOnEveryWorkstationOfTheFirm)
{
    struct Ripristina {
        ~Ripristina() { platform::setSegretoKeyFileOverride(QString()); }
    } ripristina;
    QTemporaryDir postazione1, postazione2;
    platform::setSegretoKeyFileOverride(postazione1.path() + "/segreti.key");
    {
        parties::TNuovoDaPIParamForm p(nullptr, cf.get());
        p.EditChiaveOpenAPI->setText("chiave-della-ditta");
        p.ButtonOk->click();
        ASSERT_EQ(p.result(), QDialog::Accepted);
    }
    const QString propria = platform::sigillaSegreto("chiave-della-postazione");

    platform::setSegretoKeyFileOverride(postazione2.path() + "/segreti.key");
    {
        bool apribile = false;
        EXPECT_EQ(parties::TNuovoDaPIParamForm::LeggiChiave(cf.get(), &apribile), "chiave-della-ditta");
        EXPECT_TRUE(apribile);
        parties::TNuovoDaPIParamForm p(nullptr, cf.get());
        EXPECT_EQ(p.EditChiaveOpenAPI->text(), "chiave-della-ditta");
        EXPECT_FALSE(p.LabelChiaveNonApribile->isVisibleTo(&p));
    }
    imposta("ChiaveOpenAPI", propria);
    {
        parties::TNuovoDaPIParamForm p(nullptr, cf.get());
        EXPECT_EQ(p.EditChiaveOpenAPI->text(), "");
        EXPECT_TRUE(p.LabelChiaveNonApribile->isVisibleTo(&p));
        EXPECT_TRUE(p.LabelChiaveNonApribile->text().contains("Digitarla di nuovo"));
    }
    parties::TNuovoCliForForm f(nullptr, cf.get(), 'C');
    f.EditPI->setText("09876543210");
    script.expectMessage(ui::Kind::Warning, "La chiave OPEN API memorizzata non si può aprire su questa postazione");
    EXPECT_FALSE(f.NuovoDaPI("0999"));
    EXPECT_UI_CLEAN(script);
}

// The key of the VAT-number service: shown hidden, stored sealed, and the
// dialog speaks Italian down to its buttons.
TEST_F(Codici, VatNumberServiceKeyDialog)
{
    ASSERT_TRUE(parties::TNuovoDaPIParamForm::ScriviChiave(cf.get(), "chiave-di-prova"));
    parties::TNuovoDaPIParamForm f(nullptr, cf.get());
    EXPECT_EQ(f.EditChiaveOpenAPI->text(), "chiave-di-prova");
    EXPECT_EQ(f.ButtonCancel->text(), "&Annulla");
    EXPECT_EQ(qt::testiInglesi(&f), QStringList());
    EXPECT_EQ(qt::acceleratoriDoppi(&f), QStringList());
    EXPECT_EQ(qt::pulsantiStretti(&f), QStringList());
    f.ButtonCancel->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_UI_CLEAN(script);
}

TEST_F(Codici, VatNumberFormatAndExistence)
{
    parties::TNuovoCliForForm f(nullptr, cf.get(), 'C');
    const QPair<QString, QString> casi[] = {
        {"", "Nessuna partita IVA specificata"},
        {"0123456789", "La partita IVA deve essere di 11 cifre"},
        {"0123456789A", "La partita IVA deve contenere solo cifre"},
    };
    for (const auto &[pi, msg] : casi) {
        try {
            f.VerificaFormatoPI(pi);
            ADD_FAILURE() << pi.toStdString();
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), msg);
        }
    }
    try {
        f.VerificaEsistenzaPI("01234560157");
        ADD_FAILURE();
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Esiste il cliente codice C001, Rag. Soc. \"Rossi"));
    }
}

} // namespace
