// The IBAN and SDI dialogs: the IBAN checks and split as one table over
// several countries, and the dialogs' Ok, question and Cancel roads.

#include "parties/windows/IbanForm.h"
#include "parties/windows/InsSDIForm.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Runs the IBAN and SDI dialogs without a user, by setting their fields and clicking their
// buttons. The IBAN rules are first tried through two static calls, check and then split, with no
// dialog built. The dialog tests then look at what Ok does with that outcome. Each dialog test
// declares its script before the form, queues the expected messages before the click that raises
// them, and checks the script at its end.
struct CasoIban {
    const char *iban;
    const char *messaggio; // empty: valid
    // Compared only when the IBAN is valid, so the fault rows leave them empty. In a valid row an
    // empty string is a real expectation: that country's split yields no such part.
    const char *abi, *cab, *cin;
};

TEST(Iban, ChecksAndSplitOverCountries)
{
    // The faulty rows mostly alter one thing in a valid IBAN. Dropping a digit leaves 26
    // characters, while the row with the hyphen still has 27 and so gets past the length. By the
    // mod 97 rule BE68539007547034 leaves 1; ending in 5 it leaves 28.
    const CasoIban casi[] = {
        {"IT60X0542811101000000123456", "", "05428", "11101", "X"},
        {"SM86U0322509800000000270100", "", "03225", "09800", "U"},
        {"BE68539007547034", "", "539", "", ""},
        {"DE89370400440532013000", "", "37040044", "", ""},
        {"FR1420041010050500013M02606", "", "20041", "01005", ""},
        {"GB29NWBK60161331926819", "", "NWBK", "601613", ""},
        {"ES9121000418450200051332", "", "2100", "0418", ""},
        {"NO9386011117947", "", "8601", "", ""},
        // Faults, in the order they are looked at.
        {"IT60X054281110100000012345", "Non rispettata la lunghezza corretta (27)", "", "", ""},
        {"US60X0542811101000000123456", "Non riconosciuta la sigla nazione", "", "", ""},
        {"1T60X0542811101000000123456", "Non riconosciuta la sigla nazione", "", "", ""},
        {"it60X0542811101000000123456", "Non riconosciuta la sigla nazione", "", "", ""},
        {"IT60X0542811101000000123457", "Codice non valido", "", "", ""},
        {"IT60X05428111010000001234-6", "Codice non valido", "", "", ""},
        {"BE68539007547035", "Codice non valido", "", "", ""},
    };
    for (const CasoIban &c : casi) {
        // Fresh for each row, so a message left by one case cannot pass for the next one's.
        QString msg;
        const bool ok = parties::TIbanForm::VerificaIban(QString::fromLatin1(c.iban), msg);
        EXPECT_EQ(ok, QString::fromUtf8(c.messaggio).isEmpty()) << c.iban;
        EXPECT_EQ(msg, QString::fromUtf8(c.messaggio)) << c.iban;
        if (ok) {
            QString abi, cab, cin;
            parties::TIbanForm::ScomponiIban(QString::fromLatin1(c.iban), abi, cab, cin);
            EXPECT_EQ(abi, QString::fromLatin1(c.abi)) << c.iban;
            EXPECT_EQ(cab, QString::fromLatin1(c.cab)) << c.iban;
            EXPECT_EQ(cin, QString::fromLatin1(c.cin)) << c.iban;
        }
    }
}

TEST(Iban, DialogOkRemovesBlanksAndFillsBankData)
{
    ui::ScriptedInteraction script;
    parties::TIbanForm f;
    EXPECT_EQ(qt::testiInglesi(&f), QStringList());
    EXPECT_EQ(qt::acceleratoriDoppi(&f), QStringList());
    EXPECT_EQ(qt::pulsantiStretti(&f), QStringList());
    // 27 characters and 6 blanks make 33. QLineEdit cuts setText at its maximum length, so the
    // field must accept all 33 for the last digits to survive.
    f.EditCodIBAN->setText("IT60 X054 2811 1010 0000 0123 456");
    f.ButtonOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.EditCodIBAN->text(), "IT60X0542811101000000123456");
    EXPECT_EQ(f.EditCodiceBancaABI->text(), "05428");
    EXPECT_EQ(f.EditCodiceSportelloCAB->text(), "11101");
    EXPECT_EQ(f.EditCIN->text(), "X");
    // No question was scripted: bank fields that start empty do not count as disagreeing.
    EXPECT_UI_CLEAN(script);
}

TEST(Iban, DisagreeingBankDataAskFirst)
{
    {
        // A Belgian IBAN derives no CAB: a CAB already there is a difference;
        // Yes empties it.
        ui::ScriptedInteraction script;
        script.expectMessage("Vuoi sostituire i dati di ABI, CAB e CIN", ui::Yes);
        parties::TIbanForm f;
        f.EditCodiceSportelloCAB->setText("12345");
        f.EditCodIBAN->setText("BE68539007547034");
        f.ButtonOk->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(f.EditCodiceBancaABI->text(), "539");
        EXPECT_EQ(f.EditCodiceSportelloCAB->text(), "");
        EXPECT_UI_CLEAN(script);
    }
    {
        // No empties the IBAN and the dialog stays open.
        ui::ScriptedInteraction script;
        script.expectMessage("Vuoi sostituire", ui::No);
        parties::TIbanForm f;
        f.EditCodiceBancaABI->setText("03069");
        f.EditCodIBAN->setText("IT60X0542811101000000123456");
        f.ButtonOk->click();
        // A QDialog's result starts at 0, the value of Rejected, so a dialog still open is
        // recognised by not being Accepted.
        EXPECT_NE(f.result(), QDialog::Accepted);
        EXPECT_EQ(f.EditCodIBAN->text(), "");
        EXPECT_EQ(f.EditCodiceBancaABI->text(), "03069");
        EXPECT_UI_CLEAN(script);
    }
}

TEST(Iban, FaultsKeepTheDialogOpen)
{
    ui::ScriptedInteraction script;
    // One warning for two clicks on Ok: the empty IBAN must stay silent, the one of 26 characters
    // must not.
    script.expectMessage(ui::Kind::Warning, "Non rispettata la lunghezza corretta (27)");
    parties::TIbanForm f;
    f.ButtonOk->click(); // empty: nothing happens
    EXPECT_NE(f.result(), QDialog::Accepted);
    f.EditCodIBAN->setText("IT60X054281110100000012345");
    f.ButtonOk->click();
    EXPECT_NE(f.result(), QDialog::Accepted);
    f.ButtonCancel->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_UI_CLEAN(script);
}

TEST(Sdi, OnlySevenCharactersConfirm)
{
    ui::ScriptedInteraction script;
    for (int i = 0; i < 3; ++i) // one warning for each text below
        script.expectMessage(ui::Kind::Warning, "I caratteri non sono 7");
    parties::TInsSDIForm f;
    EXPECT_EQ(qt::testiInglesi(&f), QStringList());
    EXPECT_EQ(qt::acceleratoriDoppi(&f), QStringList());
    EXPECT_EQ(qt::pulsantiStretti(&f), QStringList());
    // Lengths 0, 8 and 6. Unlike the IBAN dialog, an empty text is warned about too.
    for (const char *c : {"", "ABC1234X", "ABC123"}) {
        f.SetSDI(QString::fromLatin1(c));
        f.ButtonOk->click();
        EXPECT_NE(f.result(), QDialog::Accepted) << c;
        // The refused text stays as entered, neither cleared nor cut to 7.
        EXPECT_EQ(f.GetSDI(), QString::fromLatin1(c));
    }
    // 3 + 1 + 3 = 7, and the blank is kept in the result, where the IBAN dialog would remove it.
    // The same form accepts after three refusals.
    f.SetSDI("ABC 123"); // a blank counts
    f.ButtonOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.GetSDI(), "ABC 123");
    EXPECT_UI_CLEAN(script);
}

} // namespace
