// The quarterly communication of the VAT settlements: the field
// conversions, the opening checks from the settlement window, and the two
// files of a monthly payer's second quarter and of a quarterly payer's first
// quarter, written by the window and compared byte for byte with golden
// files (tests/fiscal/golden/comunicazione_*.csv, laid out by hand from the
// record tables: CP1252, CR LF, every field followed by ";").
#include "fiscal/ComunicazioneLiquidazioni.h"
#include "fiscal/windows/IniComLiForm.h"
#include "fiscal/windows/TSLiqIvaFBForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tests/support/DataModuleTest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fiscal::comliq;
using platform::Importo;

namespace {

Importo I(const char *t) { return *Importo::fromCanonical(QString::fromLatin1(t)); }

QByteArray leggi(const QString &percorso)
{
    QFile f(percorso);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << percorso.toStdString();
    return f.readAll();
}

QByteArray golden(const char *nome) { return leggi(QStringLiteral(QUADREL_SOURCE_DIR "/tests/fiscal/golden/") + nome); }

const QString kRagioneSociale = QStringLiteral("Caffè Łódź Società per Azioni di Torrefazione e Distribuzione Bevande");

class Comunicazione : public qt::DataModuleTest {
protected:
    // Through the session: its reads keep their snapshot.
    void imposta(const QString &nome, const QString &valore) { sessione->SettaValoreTabX(nome, valore, false); }
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        imposta("FTE_RagSocCedente", kRagioneSociale);
        imposta("FTE_CFCedente", "80012345678");
        imposta("FTE_PICedente", "02345680413");
        imposta("CFDichiarante", "RSSMRA70A01G479Z");
        imposta("CodiceCarica", "1");
        imposta("CFIncaricato", "VRDLGU65B02H294K");
        imposta("CodIvaEsclusImpVen", "10");
        imposta("CodIvaEsclusImpAcq", "4; 122");
        imposta("PercorsoFiles", cartella.path());
    }
    void mese(const QString &anno, const QString &mese, const QString &colonne = {}, const QVariantList &valori = {})
    {
        sql(QStringLiteral("INSERT INTO IVAMESI (ID, ANNO, MESE, CONSOLIDAMENTO%1) VALUES "
                           "(GEN_ID(IDIVAMESICOUNTER, 1), ?, ?, 1%2)")
                .arg(colonne.isEmpty() ? QString() : QStringLiteral(", ") + colonne,
                     QStringLiteral(", ?").repeated(int(valori.size()))),
            QVariantList{anno, mese} + valori);
    }
    void riassunto(const QString &anno, const QString &mese, const QString &registro, int codice, const char *imponibile,
                   const char *imposta, int percIndetr = 0, const char *detraibile = "0")
    {
        sql("INSERT INTO RIASSIVA (ID, ANNO, MESE, TIPOREGISTRO, NUMEROREGISTRO, CODICEIVA, ALIQUOTA, DESCRIZIONEIVA, "
            "PERCINDETRAIBILITA, IMPONIBILE, IMPOSTA, IMPOSTADETRAIBILE, IMPOSTADETRAIBILEPERC) VALUES "
            "(GEN_ID(IDRIASSIVACOUNTER, 1), ?, ?, ?, 1, ?, 22, 'IVA', ?, ?, ?, 0, ?)",
            {anno, mese, registro, QString::number(codice), percIndetr, QString::fromLatin1(imponibile),
             QString::fromLatin1(imposta), QString::fromLatin1(detraibile)});
    }
    // A monthly payer's second quarter of 2026 with the debts of March to May.
    void secondoTrimestre()
    {
        mese("2026", "03", "IMPOSTADAPAGARE", {"12.40"});
        mese("2026", "04", "IMPOSTADAPAGARE, CREDITOPRECEDENTE, IMPORTOCOMPENSATO", {"25.82", "100", "20"});
        mese("2026", "05", "IMPOSTADAPAGARE, PRORATA, IMPOSTAACREDITOPRORATA, ACCONTOIVADICEMBRE, METODOCALCOLOACCONTOIVA",
             {"0.005", "80", "345.67", "50", 2});
        mese("2026", "06");
        riassunto("2026", "04", "V", 22, "1000", "220");
        riassunto("2026", "04", "V", 10, "100", "10");   // left out of the sales taxable only
        riassunto("2026", "04", "V", 915, "500", "0");   // excluded by its code everywhere
        riassunto("2026", "04", "A", 22, "500", "110", 0, "110");
        riassunto("2026", "04", "A", 122, "45.50", "10.01", 40, "6.01"); // 40 % of 10.01: 4.00 and 6.01
        riassunto("2026", "05", "V", 22, "200", "44");
        riassunto("2026", "05", "A", 22, "100", "22", 0, "22"); // pro-rata: the stored amount wins
    }
    QString nomeDitta() const { return NomeDittaFile(kRagioneSociale); }

    QTemporaryDir cartella;
};

} // namespace

TEST(ComunicazioneCampi, AmountsNamesAndLists)
{
    const std::pair<const char *, const char *> importi[] = {
        {"0", "0.00"},           {"1234.5", "1234.50"}, {"0.005", "0.01"},       {"0.0049", "0.00"},
        {"-0.004", "0.00"},      {"-12.345", "-12.35"}, {"1234567.894", "1234567.89"},
        {"25.825", "25.83"},
    };
    for (const auto &[valore, atteso] : importi)
        EXPECT_EQ(ImportoFile(I(valore)), QString::fromLatin1(atteso)) << valore;

    const std::pair<const char *, const char *> ditte[] = {
        {"Alfa S.p.A.", "Alfa_S_p_A_"},
        {"Rossi/Bianchi: *srl* \"A\"", "Rossi_Bianchi___srl___A_"},
        {"a\\b\tc|d<e>f?", "a_b_c_d_e_f_"},
        {"Caffè Nerò", "Caffè_Nerò"},
    };
    for (const auto &[ditta, atteso] : ditte)
        EXPECT_EQ(NomeDittaFile(QString::fromUtf8(ditta)), QString::fromUtf8(atteso)) << ditta;

    const NomiFile m = NomiFileProposti("Alfa S.p.A.", QDate(2026, 7, 3), 1, 2);
    EXPECT_EQ(m.ciCon, "20260703_CON_Alfa_S_p_A_.CSV");
    EXPECT_EQ(m.ciPer, "20260703_PER_MESE04_05_06_Alfa_S_p_A_.CSV");
    EXPECT_EQ(NomiFileProposti("Alfa", QDate(2027, 1, 20), 1, 4).ciPer, "20270120_PER_MESE10_11_12_Alfa.CSV");
    EXPECT_EQ(NomiFileProposti("Alfa", QDate(2027, 1, 20), 2, 4).ciPer, "20270120_PER_TRIM4_Alfa.CSV");

    for (const char *buono : {"20260703_CON_Alfa.CSV", "x.csv"})
        EXPECT_TRUE(NomeFileValido(QString::fromLatin1(buono))) << buono;
    for (const char *cattivo : {"", "  ", "../x.csv", "sub/x.csv", "c:\\x.csv", "a*.csv", "a\nb"})
        EXPECT_FALSE(NomeFileValido(QString::fromLatin1(cattivo))) << cattivo;

    EXPECT_EQ(ListaCodici(" 10; 22 ,,4;"), (QStringList{"10", "22", "4"}));
    EXPECT_TRUE(ListaCodici("").isEmpty());

    // A ";" inside a text would shift every later field.
    EXPECT_EQ(Record({"a;b", "c\r\nd", ""}), "a,b;c  d;;");
    EXPECT_EQ(ContenutoFile({"è€Ł;"}), QByteArray("\xE8\x80?;\r\n"));
}

TEST(ComunicazioneCampi, MonthsOfThePreviousDebts)
{
    using M = std::vector<std::pair<int, int>>;
    EXPECT_EQ(MesiDebitoPrecedente(2026, 1, 1), (M{{2025, 12}, {2026, 1}, {2026, 2}}));
    EXPECT_EQ(MesiDebitoPrecedente(2026, 2, 1), (M{{2026, 3}, {2026, 4}, {2026, 5}}));
    EXPECT_EQ(MesiDebitoPrecedente(2026, 4, 1), (M{{2026, 9}, {2026, 10}, {2026, 11}}));
    EXPECT_EQ(MesiDebitoPrecedente(2026, 1, 2), (M{{2025, 10}}));
    EXPECT_EQ(MesiDebitoPrecedente(2026, 2, 2), (M{{2026, 1}}));
    EXPECT_EQ(MesiDebitoPrecedente(2026, 4, 2), (M{{2026, 7}}));
}

// The sums of the summary and the interest of a quarterly payer, one case a
// row: the deductible VAT takes the consolidated amount whenever it differs
// (also 0), the interest is rounded once, at the file's two decimals.
TEST(ComunicazioneCampi, SumsAndInterest)
{
    std::vector<RigaRiassuntoCom> righe = {
        {"22", "D", I("1000"), I("220"), I("0"), I("0")},
        {"10", "D", I("100"), I("10"), I("0"), I("0")},
        {"22", "C", I("500"), I("110"), I("0"), I("110")},
        {"122", "C", I("45.50"), I("10.01"), I("40"), I("6.01")},
        {"750", "C", I("0.10"), I("0.05"), I("50"), I("0.02")}, // 0.05 - 0.03 = 0.02: the same
        {"700", "C", I("10"), I("2.20"), I("100"), I("0")},     // 100 %: nothing deductible
        {"22", "", I("999"), I("99"), I("0"), I("99")},         // a register of no type counts nowhere
    };
    Totali t = SommaRiassunto(righe, {"10"}, {"122"});
    EXPECT_EQ(t.imponibileVendite, I("1000"));
    EXPECT_EQ(t.impostaVendite, I("230"));
    EXPECT_EQ(t.imponibileAcquisti, I("510.10"));
    EXPECT_EQ(t.impostaDetraibile, I("116.03"));
    righe[3].impostaDetr = I("0"); // consolidated 0: it wins over 6.01
    EXPECT_EQ(SommaRiassunto(righe, {}, {}).impostaDetraibile, I("110.02"));

    DatiMese m;
    m.impostaADebito = I("812.50");
    m.impostaACredito = I("500");
    m.creditoPrecedente = I("300");
    m.percInteressi = I("1");
    EXPECT_EQ(InteressiTrimestrali(m, false, false), I("0.13")); // 0.125, where the settlement stores 0.12
    m.percInteressi = I("0");
    EXPECT_EQ(InteressiTrimestrali(m, false, false), I("0"));
    m.percInteressi = I("1.5");
    m.impostaADebito = I("812.33"); // base 12.33: 0.18495 -> 0.18, never 0.1850 -> 0.19
    EXPECT_EQ(InteressiTrimestrali(m, false, false), I("0.18"));
    m.proRata = I("80");
    m.impostaACreditoProRata = I("400"); // base 112.33 -> 1.68495 -> 1.68
    EXPECT_EQ(InteressiTrimestrali(m, false, false), I("1.68"));
    m.ivaEsigDiffDetrazione = I("12.33");
    m.ivaEsigDiffAddizione = I("0.67");
    m.ftFuoriMeseDetrazione = I("1");
    m.ftFuoriMeseAddizione = I("0.33"); // 100.67, then 100.00 with both settings
    EXPECT_EQ(InteressiTrimestrali(m, true, false), I("1.51"));
    EXPECT_EQ(InteressiTrimestrali(m, true, true), I("1.50"));
    m.creditoPrecedente = I("1000"); // below 0: no interest
    EXPECT_EQ(InteressiTrimestrali(m, true, true), I("0"));
}

// "Esporta comunicaz." of the settlement window: the period's quarter must
// be consolidated month by month (monthly) or at its first month
// (quarterly payers, who may stand only on a quarter's first month).
TEST_F(Comunicazione, OpeningChecksFromTheSettlementWindow)
{
    {
        fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get()); // October, not consolidated
        script.expectMessage(ui::Kind::Warning, "Attenzione: per il 4° trimestre del 2026 manca il consolidamento di ottobre");
        f.ButtonEsportaClick();
        f.CaricaLiqIva(3); // September: July and August consolidated in the demo
        sql("UPDATE IVAMESI SET CONSOLIDAMENTO = 0 WHERE ANNO = '2026' AND MESE IN ('07', '08')");
        script.expectMessage(ui::Kind::Warning, "Attenzione: per il 3° trimestre del 2026 manca il consolidamento di luglio");
        f.ButtonEsportaClick();
        sql("UPDATE IVAMESI SET CONSOLIDAMENTO = 1 WHERE ANNO = '2026' AND MESE = '07'");
        script.expectMessage(ui::Kind::Warning, "manca il consolidamento di agosto");
        f.ButtonEsportaClick();
        sql("DELETE FROM IVAMESI WHERE ANNO = '2026' AND MESE = '08'");
        script.expectMessage(ui::Kind::Warning, "manca il consolidamento di agosto");
        f.ButtonEsportaClick();
        mese("2026", "08");
        script.expectModal("IniComLiForm", [](QDialog *d) {
            auto *c = static_cast<fiscal::comliq::TIniComLiForm *>(d);
            EXPECT_EQ(c->LabelPeriodo->text(), "Periodo liquidazione IVA: 3° Trimestre (Lug.-Set.) 2026");
            EXPECT_EQ(c->Trimestre(), 3);
            EXPECT_EQ(c->Periodicita(), 1);
            return int(QDialog::Rejected);
        });
        f.ButtonEsportaClick();
        EXPECT_UI_CLEAN(script);
    }
    imposta("TipoLiqIva", "T");
    sql("DELETE FROM IVAMESI");
    mese("2026", "02");
    sql("INSERT INTO IVAMESI (ID, ANNO, MESE, CONSOLIDAMENTO) VALUES (GEN_ID(IDIVAMESICOUNTER, 1), '2026', '04', 0)");
    fiscal::liq::TSLiqIvaFBForm f(nullptr, dm.get());
    ASSERT_EQ(f.Periodicita(), 2);
    f.CaricaLiqIva(scalar("SELECT ID FROM IVAMESI WHERE MESE = '02'").toLongLong());
    script.expectMessage(ui::Kind::Warning, "si possono selezionare solo mesi di inizio trimestre");
    f.ButtonEsportaClick();
    f.CaricaLiqIva(scalar("SELECT ID FROM IVAMESI WHERE MESE = '04'").toLongLong());
    script.expectMessage(ui::Kind::Warning, "Attenzione: il trimestre corrente non è consolidato");
    f.ButtonEsportaClick();
    EXPECT_UI_CLEAN(script);
}

// A monthly payer's second quarter: the proposals, every check of
// "Esporta" in order, the files byte for byte, the settings stored on
// closing.
TEST_F(Comunicazione, MonthlySecondQuarterFiles)
{
    secondoTrimestre();
    fiscal::comliq::TIniComLiForm f(nullptr, dm.get(), 1, 2, 2026);
    EXPECT_EQ(f.LabelPeriodo->text(), "Periodo liquidazione IVA: 2° Trimestre (Apr.-Giu.) 2026");
    EXPECT_EQ(f.windowTitle(), "Comunicazione liquidazione IVA - Utente: mario - Ditta: DEMO");
    const QString oggi = QDate::currentDate().toString("yyyyMMdd");
    EXPECT_EQ(nomeDitta(), "Caffè_Łódź_Società_per_Azioni_di_Torrefazione_e_Distribuzione_Bevande");
    EXPECT_EQ(f.EditNomeFileCICON->text(), oggi + "_CON_" + nomeDitta() + ".CSV");
    EXPECT_EQ(f.EditNomeFileCIPER->text(), oggi + "_PER_MESE04_05_06_" + nomeDitta() + ".CSV");
    EXPECT_EQ(f.EditDataPresentazione->text(), QDate::currentDate().toString("dd/MM/yyyy"));
    // March's 12.40 and May's 0.005 are below 25.82; April's 25.82 is not.
    EXPECT_EQ(f.EditDebitoMese1->text(), "12,4");
    EXPECT_EQ(f.EditDebitoMese2->text(), "");
    EXPECT_EQ(f.EditDebitoMese3->text(), "0,005");
    EXPECT_EQ(f.PagineDebiti->currentIndex(), 0);
    EXPECT_FALSE(f.PagineDebiti->isTabVisible(1));
    // April carries a credit: ticked, but only a January record moves it.
    EXPECT_TRUE(f.CheckRiportoCredito->isChecked());
    EXPECT_EQ(f.CheckRiportoCredito->text(), "Riporto credito prec. gennaio come credito anno prec.");
    EXPECT_EQ(f.EditCodiciEsclusi->text(), "915");
    EXPECT_EQ(f.EditCFDichiarante->text(), "RSSMRA70A01G479Z");

    // The checks, in order, each stopping the export.
    const QString percorso = f.EditPercorsoFiles->text();
    struct Caso {
        std::function<void()> prima;
        const char *messaggio;
        std::function<void()> dopo;
    };
    const Caso casi[] = {
        {[&] { f.EditPercorsoFiles->setText(""); }, "Impostare un percorso files", {}},
        {[&] { f.EditPercorsoFiles->setText(percorso + "/manca"); }, "non esiste",
         [&] { f.EditPercorsoFiles->setText(percorso); }},
        {[&] { f.EditNomeFileCICON->setText(" "); }, "Attenzione: è necessario impostare un Nome file CI-CON",
         [&] { f.EditNomeFileCICON->setText("../con.csv"); }},
        {{}, "Nome file CI-CON deve essere un nome di file", [&] { f.EditNomeFileCICON->setText("con.csv"); }},
        {[&] { f.EditNomeFileCIPER->setText(""); }, "Attenzione: è necessario impostare un Nome file CI-PER",
         [&] { f.EditNomeFileCIPER->setText("per.csv"); }},
        {[&] { f.EditDataPresentazione->setText(""); }, "E' necessario impostare la Data presentazione",
         [&] { f.EditDataPresentazione->setText("31/02/2026"); }},
        {{}, "E' necessario impostare una Data presentazione valida",
         [&] { f.EditDataPresentazione->setText("16/07/2026"); }},
        {[&] { f.EditCFDichiarante->setText(""); }, "E' necessario impostare il C.F. Dichiarante",
         [&] { f.EditCFDichiarante->setText("RSSMRA70A01G479Z"); }},
        {[&] { f.EditCodiceCarica->setText(""); }, "E' necessario impostare il Codice carica",
         [&] { f.EditCodiceCarica->setText("1"); }},
        {[&] { f.EditCFIncaricato->setText(""); }, "E' necessario impostare il C.F. Incaricato",
         [&] { f.EditCFIncaricato->setText("VRDLGU65B02H294K"); }},
        {[&] { f.EditDebitoMese2->setText("12,3,4"); },
         "Attenzione: il debito precedente Mese 2 non è un valore numerico valido",
         [&] { f.EditDebitoMese2->setText("25,83"); }},
        {{}, "Attenzione: il debito precedente mese 2 da riportare non deve superare il valore 25,82",
         [&] { f.EditDebitoMese2->setText("25,82"); }},
    };
    for (const Caso &c : casi) {
        if (c.prima)
            c.prima();
        script.expectMessage(ui::Kind::Warning, QString::fromUtf8(c.messaggio));
        EXPECT_FALSE(f.ButtonEsportaClick()) << c.messaggio;
        if (c.dopo)
            c.dopo();
    }
    script.expectMessage(ui::Kind::Confirmation, "Effettuare l'esportazione?", ui::No);
    EXPECT_FALSE(f.ButtonEsportaClick());
    EXPECT_TRUE(QDir(percorso).isEmpty());

    script.expectMessage(ui::Kind::Confirmation, "Effettuare l'esportazione?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Esportazione effettuata");
    ASSERT_TRUE(f.ButtonEsportaClick());
    EXPECT_EQ(leggi(percorso + "/con.csv"), golden("comunicazione_con.csv"));
    EXPECT_EQ(leggi(percorso + "/per.csv"), golden("comunicazione_per_mensile.csv"));

    f.EditMailDestinatario->setText("intermediario@example.com");
    f.EditCodIvaEsclusImpVen->setText("10;4");
    f.ButtonChiudi->click();
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'MailDestinatario'").toString(), "intermediario@example.com");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'CodIvaEsclusImpVen'").toString(), "10;4");
    EXPECT_UI_CLEAN(script);
}

// An export whose CI-PER cannot be written leaves the folder as it was: the
// mailing attaches the two files found there, and a new CI-CON beside the
// CI-PER of an earlier export would send halves of two different exports.
TEST_F(Comunicazione, AFailedExportLeavesTheEarlierPairWhole)
{
    secondoTrimestre();
    fiscal::comliq::TIniComLiForm f(nullptr, dm.get(), 1, 2, 2026);
    const QDir dir(f.EditPercorsoFiles->text());
    // A CI-PER that cannot be replaced, as on a full or read-only disk: a
    // link to a file in a folder nobody can create files in.
    const QString bloccato = QStringLiteral("/proc/version");
    ASSERT_TRUE(QFileInfo(bloccato).isFile());

    // No earlier export: no CI-CON is left behind either.
    ASSERT_TRUE(QFile::link(bloccato, dir.filePath("per0.csv")));
    f.EditNomeFileCICON->setText("con0.csv");
    f.EditNomeFileCIPER->setText("per0.csv");
    script.expectMessage(ui::Kind::Confirmation, "Effettuare l'esportazione?", ui::Yes);
    script.expectMessage(ui::Kind::Error, "per0.csv");
    EXPECT_FALSE(f.ButtonEsportaClick());
    EXPECT_FALSE(QFile::exists(dir.filePath("con0.csv")));

    // An earlier export, then another declarant whose CI-PER fails: the
    // earlier CI-CON is back.
    f.EditNomeFileCICON->setText("con.csv");
    f.EditNomeFileCIPER->setText("per.csv");
    script.expectMessage(ui::Kind::Confirmation, "Effettuare l'esportazione?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Esportazione effettuata");
    ASSERT_TRUE(f.ButtonEsportaClick());
    const QByteArray con = leggi(dir.filePath("con.csv")), per = leggi(dir.filePath("per.csv"));
    ASSERT_TRUE(QFile::remove(dir.filePath("per.csv")));
    ASSERT_TRUE(QFile::link(bloccato, dir.filePath("per.csv")));
    f.EditCFDichiarante->setText("BNCLRA80A41H501X");
    script.expectMessage(ui::Kind::Confirmation, "Effettuare l'esportazione?", ui::Yes);
    script.expectMessage(ui::Kind::Error, "per.csv");
    EXPECT_FALSE(f.ButtonEsportaClick());
    EXPECT_EQ(leggi(dir.filePath("con.csv")), con);
    EXPECT_EQ(dir.entryList(QDir::Files, QDir::Name), QStringList({"con.csv", "per.csv", "per0.csv"}));

    // With a CI-PER that can be written the export goes through whole.
    ASSERT_TRUE(QFile::remove(dir.filePath("per.csv")));
    script.expectMessage(ui::Kind::Confirmation, "Effettuare l'esportazione?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Esportazione effettuata");
    ASSERT_TRUE(f.ButtonEsportaClick());
    EXPECT_TRUE(leggi(dir.filePath("con.csv")).contains("BNCLRA80A41H501X"));
    EXPECT_EQ(leggi(dir.filePath("per.csv")), per);
    EXPECT_UI_CLEAN(script);
}

// Closing stores the settings its user changed; the others stay as stored:
// what another user stored while the window was open, a list longer than
// its field shows.
TEST_F(Comunicazione, ClosingKeepsTheSettingsNotTouched)
{
    const QString lunga = QStringLiteral("1;").repeated(110);
    imposta("CodIvaEsclusImpAcq", lunga);
    auto primo = std::make_unique<TIniComLiForm>(nullptr, dm.get(), 1, 3, 2026);
    {
        TIniComLiForm altro(nullptr, dm.get(), 1, 3, 2026);
        altro.EditCFDichiarante->setText("BNCLRA80A41H501X");
        altro.EditMailDestinatario->setText("altro@example.com");
        altro.ButtonChiudi->click();
    }
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'CFDichiarante'").toString(), "BNCLRA80A41H501X");
    primo->EditCodiceCarica->setText("2");
    primo->ButtonChiudi->click();
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'CodiceCarica'").toString(), "2");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'CFDichiarante'").toString(), "BNCLRA80A41H501X");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'MailDestinatario'").toString(), "altro@example.com");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'CodIvaEsclusImpAcq'").toString(), lunga);
    EXPECT_UI_CLEAN(script);
}

// A quarterly payer's first quarter: the previous quarter's debt, January's
// credit moved from field 15 to 16, the interest unrounded until the file.
TEST_F(Comunicazione, QuarterlyFirstQuarterFile)
{
    imposta("TipoLiqIva", "T");
    mese("2025", "10", "IMPOSTADAPAGARE", {"7.50"});
    mese("2026", "01",
         "CREDITOPRECEDENTE, IMPOSTAADEBITO, IMPOSTAACREDITO, PERCINTERESSI, IMPORTOCOMPENSATO, IMPOSTADAPAGARE",
         {"300", "812.50", "500", "1", "0", "12.62"});
    riassunto("2026", "01", "V", 22, "2000", "440");
    riassunto("2026", "01", "A", 22, "300", "66", 0, "66");
    riassunto("2026", "02", "V", 22, "9999", "999"); // a month of the quarter not keyed: never read
    fiscal::comliq::TIniComLiForm f(nullptr, dm.get(), 2, 1, 2026);
    EXPECT_EQ(f.EditNomeFileCIPER->text(), QDate::currentDate().toString("yyyyMMdd") + "_PER_TRIM1_" + nomeDitta() + ".CSV");
    EXPECT_EQ(f.PagineDebiti->currentIndex(), 1);
    EXPECT_EQ(f.EditDebitoTrimestre->text(), "7,5");
    EXPECT_TRUE(f.CheckRiportoCredito->isChecked());
    EXPECT_EQ(f.CheckRiportoCredito->text(), "Riporto credito prec. come credito anno prec.");

    f.EditNomeFileCICON->setText("con.csv");
    f.EditNomeFileCIPER->setText("per.csv");
    f.EditDebitoTrimestre->setText("x");
    script.expectMessage(ui::Kind::Warning, "Attenzione: il debito precedente non è un valore numerico valido");
    EXPECT_FALSE(f.ButtonEsportaClick());
    f.EditDebitoTrimestre->setText("25,83");
    script.expectMessage(ui::Kind::Warning, "Attenzione: il debito precedente da riportare non deve superare il valore 25,82");
    EXPECT_FALSE(f.ButtonEsportaClick());
    f.EditDebitoTrimestre->setText("7,5");
    script.expectMessage(ui::Kind::Confirmation, "Effettuare l'esportazione?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Esportazione effettuata");
    ASSERT_TRUE(f.ButtonEsportaClick());
    const QString percorso = f.EditPercorsoFiles->text();
    EXPECT_EQ(leggi(percorso + "/con.csv"), golden("comunicazione_con.csv"));
    EXPECT_EQ(leggi(percorso + "/per.csv"), golden("comunicazione_per_trimestrale.csv"));

    // Unticked: the credit stays in field 15.
    f.CheckRiportoCredito->setChecked(false);
    script.expectMessage(ui::Kind::Confirmation, "Effettuare l'esportazione?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Esportazione effettuata");
    ASSERT_TRUE(f.ButtonEsportaClick());
    EXPECT_EQ(leggi(percorso + "/per.csv"),
              QByteArray("80012345678;;2026;O;T;01;;;;2000.00;300.00;440.00;66.00;7.50;300.00;;;0.00;0.13;;;;\r\n"));
    EXPECT_UI_CLEAN(script);
}

// Another user stores the declarant's data while this window is open: closing
// the window writes back what its user changed, not the values it read at
// opening over the other user's.
TEST_F(Comunicazione, ClosingKeepsTheSettingsAnotherUserStoredMeanwhile)
{
    auto f = std::make_unique<fiscal::comliq::TIniComLiForm>(nullptr, dm.get(), 1, 2, 2026);
    EXPECT_EQ(f->EditCFIncaricato->text(), "VRDLGU65B02H294K");
    TTabXForm *altra = altro().Sessione();
    ASSERT_TRUE(altra->SettaValoreTabX("CFIncaricato", "BNCGNN80A01F205X", false));
    ASSERT_TRUE(altra->SettaValoreTabX("CodIvaEsclusImpAcq", "4", false));
    f->EditMailDestinatario->setText("studio@example.com");
    f->EditCodIvaEsclusImpVen->setText("10;12");
    f->ButtonChiudi->click();
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'CFIncaricato'").toString(), "BNCGNN80A01F205X");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'CodIvaEsclusImpAcq'").toString(), "4");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'MailDestinatario'").toString(), "studio@example.com");
    EXPECT_EQ(scalar("SELECT TESTO FROM TABX WHERE NOME = 'CodIvaEsclusImpVen'").toString(), "10;12");
    EXPECT_UI_CLEAN(script);
}
