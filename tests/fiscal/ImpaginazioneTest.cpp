// The page layouts of the VAT register and of the journal book: the print
// data as the recording engine receives it, against golden dumps
// (tests/fiscal/golden; QUADREL_GOLDEN=scrivi writes them anew), and the
// shipped templates rendered by our engine: one header record is one page,
// 99 rows included.

#include "fiscal/LibroGiornale.h"
#include "fiscal/StampaRegistroIva.h"
#include "framework/print/StampaQXVStampa2.h"
#include "tests/print/FakeEngine.h"
#include "tests/support/LeggiPdf.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fiscal;
using platform::Importo;

namespace {

QString cartellaGolden() { return QStringLiteral(QUADREL_SOURCE_DIR "/tests/fiscal/golden/"); }

// The print as the engine got it: one line per page (its header variables)
// and one per row (the row fields that have a value; sums left out).
QString dump(stampa::TStQXVStampa2 &job, qt::FakeEngine &fake)
{
    fake.calls.clear();
    EXPECT_TRUE(job.Esegui(2, QString(), false));
    QString out;
    QStringList campi;
    QMap<QString, QString> variabili; // the header's variables as last defined
    for (const QString &c : fake.calls) {
        if (c.startsWith(QLatin1String("Var "))) {
            const QString nv = c.mid(4).section(QLatin1Char(' '), 0, 0);
            if (nv.startsWith(QLatin1String("NPagina=")) || nv.startsWith(QLatin1String("Riepilogo=")))
                variabili[nv.section(QLatin1Char('='), 0, 0)] = nv;
        } else if (c.startsWith(QLatin1String("Field "))) {
            const QString resto = c.mid(6);
            const int spazio = resto.lastIndexOf(QLatin1Char(' '));
            const QString nv = resto.left(spazio);
            if (nv.startsWith(QLatin1String("Somme.")) || nv.startsWith(QLatin1String("IDTestata=")) || nv.endsWith(QLatin1Char('=')))
                continue;
            campi << nv;
        } else if (c == QLatin1String("Print")) {
            out += QStringLiteral("== ") + QStringList(variabili.values()).join(QLatin1Char(' ')) + QLatin1Char('\n');
        } else if (c == QLatin1String("PrintFields")) {
            out += QStringLiteral("   ") + campi.join(QStringLiteral(" | ")) + QLatin1Char('\n');
            campi.clear();
        }
        if (c.startsWith(QLatin1String("Var ")) || c == QLatin1String("Print"))
            campi.clear();
    }
    return out;
}

void controllaGolden(const QString &nome, const QString &ottenuto)
{
    const QString file = cartellaGolden() + nome + QStringLiteral(".txt");
    if (qEnvironmentVariable("QUADREL_GOLDEN") == QLatin1String("scrivi")) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ottenuto.toUtf8());
        return;
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden dump " << file.toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()), ottenuto) << nome.toStdString();
}

TDatiRegistrazione registrazione(int protocollo, int linee)
{
    TDatiRegistrazione r;
    r.NProtocollo = protocollo;
    r.DataRegistrazione = QDate(2026, 9, protocollo % 28 + 1);
    r.CodicePersona = protocollo % 2 ? QStringLiteral("C001") : QString();
    r.RagSoc = QStringLiteral("Cliente %1").arg(protocollo);
    r.PartitaIva = QStringLiteral("01234560157");
    r.Causale = QStringLiteral("Fattura vendita");
    r.NDocumento = QString::number(protocollo);
    r.DataDocumento = r.DataRegistrazione.toString(QStringLiteral("dd/MM/yyyy"));
    r.ImportoRegistrazione = Importo(122 * linee);
    for (int i = 0; i < linee; ++i)
        r.Movimenti.push_back({QStringLiteral("IVA 22%"), Importo(100), Importo(22)});
    return r;
}

TDatiStampa datiRegistro(const std::vector<int> &linee)
{
    TDatiStampa d;
    int p = 0;
    for (int n : linee)
        d.Registrazioni.push_back(registrazione(++p, n));
    TDatiRiepilogoIVA e;
    e.CodiceIva = QStringLiteral("22");
    e.Descrizione = QStringLiteral("IVA 22%");
    e.Aliquota = 22;
    e.PercIndetraibilita = 40;
    e.Imponibile = Importo(100);
    e.Imposta = Importo(22);
    e.DetraibileMetodo0 = Importo::fromCents(1320);
    e.IndetraibileMetodo0 = Importo::fromCents(880);
    e.DetraibileMetodo1 = Importo(22);
    e.IndetraibileMetodo1 = Importo(0);
    if (!linee.empty())
        d.Riepilogo.push_back(e);
    return d;
}

struct Lavoro {
    qt::FakeEngine fake;
    stampa::TStQXVStampa2 job{nullptr, &fake};
    explicit Lavoro(const char *modello)
    {
        job.Report = QStringLiteral(QUADREL_SOURCE_DIR "/fiscal/Report/") + QLatin1String(modello);
        job.MostraProgressBar = false;
    }
};

} // namespace

TEST(VatRegisterLayout, PagesOfTheRegisterAgainstTheirGoldenDumps)
{
    struct Caso {
        const char *nome;
        std::vector<int> linee;
        int righe, primaPagina, ultimaPagina, metodo;
    };
    const Caso casi[] = {
        // 2, 5 and 4 rows in 10: two on page 1, the third opens page 2
        // filled with 6 filler rows, the summary is page 3.
        {"registro_r10", {1, 5, 4}, 10, 1, 3, 0},
        // No registration: one page of filler rows and the summary page.
        {"registro_vuoto", {}, 10, 7, 8, 0},
        // Longer than a page: a page of its own beyond the rows per page.
        {"registro_lunga", {2, 12, 1}, 10, 1, 4, 1},
        // Exactly R rows: starts a page when rows are used, fills it.
        {"registro_esatta", {3, 10, 2}, 10, 1, 4, 0},
        {"registro_r20", {2, 3, 2, 4, 2, 6, 2, 1, 3}, 20, 40, 42, 1},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Lavoro l("StRegIVA.LST");
        DefinisciCampiRegistroIva(l.job);
        const TDatiStampa d = datiRegistro(c.linee);
        EXPECT_EQ(ImpaginaRegistroIva(l.job, d, c.primaPagina, c.righe, c.metodo), c.ultimaPagina);
        EXPECT_EQ(l.job.Testate.ContaRecord(), c.ultimaPagina - c.primaPagina + 1);
        controllaGolden(QString::fromLatin1(c.nome), dump(l.job, l.fake));
    }
}

namespace {

TDatiRegistrazioneGiornale registrazioneGiornale(int numero, int righe, bool causale = true, QString descrizione = {})
{
    TDatiRegistrazioneGiornale r;
    r.Numero = numero;
    r.DataRegistrazione = QDate(2026, 10, numero % 28 + 1);
    if (causale) {
        r.CodiceCausale = QStringLiteral("1");
        r.DescrizioneCausale = QStringLiteral("Fattura vendita");
        r.NDocumento = QString::number(numero);
    }
    r.DataDocumento = r.DataRegistrazione.toString(QStringLiteral("dd/MM/yyyy"));
    r.DescrizioneSupplementare = descrizione;
    for (int i = 0; i < righe; ++i) {
        TDatiMovimentoGiornale m;
        m.Conto = QStringLiteral("0500100000%1").arg(i % 10);
        m.DescrizioneConto = QStringLiteral("Conto %1").arg(i);
        (i == 0 ? m.Dare : m.Avere) = i == 0 ? Importo(righe - 1) : Importo(1);
        m.DescrizioneSupplementare = i == 1 ? QStringLiteral("Nota riga") : QString();
        r.Movimenti.push_back(m);
    }
    return r;
}

} // namespace

TEST(JournalBookLayout, RowsPerRegistrationFollowTheOptions)
{
    OpzioniLayoutGiornale o;
    TDatiRegistrazioneGiornale sola;
    EXPECT_EQ(RigheRegistrazione(sola, o), 1); // only a first row: one row
    TDatiRegistrazioneGiornale r = registrazioneGiornale(1, 3, true, QStringLiteral("Testata"));
    EXPECT_EQ(RigheRegistrazione(r, o), 4); // first, reason, two further rows
    o.DescrizioneTestata = true;
    EXPECT_EQ(RigheRegistrazione(r, o), 5);
    o.DescrizioneMovimenti = true; // the header's description wins
    EXPECT_EQ(RigheRegistrazione(r, o), 5);
    o.DescrizioneTestata = false;
    EXPECT_EQ(RigheRegistrazione(r, o), 5); // the second row's note
    // Rows with neither account nor description are not printed.
    r.Movimenti[2].Conto.clear();
    r.Movimenti[2].DescrizioneConto.clear();
    EXPECT_EQ(RigheRegistrazione(r, o), 4);
}

TEST(JournalBookLayout, PagesOfTheBookAgainstTheirGoldenDumps)
{
    struct Caso {
        const char *nome;
        std::vector<int> righe; // journal rows of each registration
        int perPagina, primaPagina, ultimaPagina;
    };
    const Caso casi[] = {
        // R = 20: 30 rows start on the current page with 4 or more rows
        // left and go on on the next.
        {"giornale_r20_lunga", {5, 6, 30, 2}, 20, 1, 3},
        // Fewer than 4 rows left: the long registration starts a page.
        {"giornale_r20_lunga_pagina_nuova", {5, 5, 5, 30}, 20, 5, 7},
        // Exactly R rows (R-1 journal rows and the reason's row) fit a page
        // of their own after another registration.
        {"giornale_esatta", {3, 9, 9}, 10, 1, 3},
        {"giornale_r10", {2, 3, 4, 1, 2, 5}, 10, 11, 13},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Lavoro l("StLibGio.LST");
        DefinisciCampiLibroGiornale(l.job);
        TDatiStampaGiornale d;
        int n = 100;
        for (int k : c.righe)
            d.Registrazioni.push_back(registrazioneGiornale(n++, k));
        OpzioniLayoutGiornale o;
        o.PrimaPagina = c.primaPagina;
        o.RighePerPagina = c.perPagina;
        EXPECT_EQ(ImpaginaLibroGiornale(l.job, d, o), c.ultimaPagina);
        EXPECT_EQ(l.job.Testate.ContaRecord(), c.ultimaPagina - c.primaPagina + 1);
        controllaGolden(QString::fromLatin1(c.nome), dump(l.job, l.fake));
    }
}

TEST(FiscalTemplates, OneHeaderIsOnePageAtNinetyNineRows)
{
    if (!qt::strumentiPdf())
        GTEST_SKIP() << "pdfinfo and pdftotext are needed to read the PDF back";
    QTemporaryDir dir;
    {
        // 33 registrations of 3 lines fill 99 rows: one register page and
        // the summary page.
        OpzioniStampaRegistro o;
        o.Anno = 2026;
        o.PrimoMese = 9;
        o.PrimaPagina = 12;
        o.RighePerPagina = 99;
        o.NumeraPagine = o.AggiungiAnno = true;
        int ultima = 0;
        auto job = PreparaStampaRegistroIva(nullptr, nullptr, datiRegistro(std::vector<int>(33, 3)), o, ultima);
        EXPECT_EQ(ultima, 13);
        job->Report = QStringLiteral(QUADREL_SOURCE_DIR "/fiscal/Report/StRegIVA.LST");
        job->MostraProgressBar = false;
        const QString pdf = dir.path() + QStringLiteral("/registro.pdf");
        ASSERT_TRUE(job->EsportaPDF(pdf, false));
        EXPECT_EQ(qt::paginePdf(pdf), 2);
        const QString testo = qt::testoPdf(pdf);
        EXPECT_TRUE(testo.contains(QStringLiteral("Pag. 2026/12"))) << testo.left(600).toStdString();
        EXPECT_TRUE(testo.contains(QStringLiteral("Pag. 2026/13")));
        EXPECT_TRUE(testo.contains(QStringLiteral("Mese di Settembre")));
    }
    {
        TDatiStampaGiornale d;
        for (int i = 0; i < 33; ++i)
            d.Registrazioni.push_back(registrazioneGiornale(i + 1, 2)); // 3 rows each
        OpzioniStampaGiornale o;
        o.Layout.PrimaPagina = 5;
        o.Layout.RighePerPagina = 99;
        o.NumeraPagine = true;
        o.TotaleIniziale = 1000.5;
        int ultima = 0;
        auto job = PreparaStampaGiornale(nullptr, nullptr, d, o, ultima);
        EXPECT_EQ(ultima, 5);
        job->Report = QStringLiteral(QUADREL_SOURCE_DIR "/fiscal/Report/StLibGio.LST");
        job->MostraProgressBar = false;
        const QString pdf = dir.path() + QStringLiteral("/giornale.pdf");
        ASSERT_TRUE(job->EsportaPDF(pdf, false));
        EXPECT_EQ(qt::paginePdf(pdf), 1);
        const QString testo = qt::testoPdf(pdf);
        EXPECT_TRUE(testo.contains(QStringLiteral("Pag. 5"))) << testo.left(600).toStdString();
        // Progressive totals carried from the starting total: 1.000,50 + 33.
        EXPECT_TRUE(testo.contains(QStringLiteral("1.033,50"))) << testo.right(600).toStdString();
    }
}

// --- the VAT settlement print ----------------------------------------------------

#include "fiscal/CalcoloLiquidazione.h"
#include "fiscal/StampaLiquidazione.h"

namespace {

namespace lq = fiscal::liq;

lq::RegistroRiassunto registroLiq(QChar tipo, int numero, bool vendite, int codici, bool intra = false)
{
    lq::RegistroRiassunto r{tipo, numero, QStringLiteral("Registro %1 %2").arg(tipo).arg(numero), intra, vendite, {}};
    for (int i = 0; i < codici; ++i)
        r.righe.push_back({QStringLiteral("IVA %1%").arg(22 - i), Importo(22 - i), Importo(i == 1 ? 40 : 0),
                           Importo(1000), Importo(10 * (22 - i)), Importo(), false});
    return r;
}

struct CasoLiq {
    const char *nome;
    std::vector<lq::RegistroRiassunto> registri;
    lq::OpzioniStampaLiquidazione o;
    int pagine;
};

} // namespace

TEST(VatSettlementLayout, RegisterPagesAndSummaryLinesAgainstTheirGoldenDumps)
{
    // N = 5: a first register of 3 codes takes 7 rows of page 1 with no
    // blank after it; the second (1 code) opens page 2; the summary is 3.
    CasoLiq n5{"liquidazione_n5",
               {registroLiq('A', 1, false, 3), registroLiq('V', 1, true, 1)},
               {},
               3};
    n5.o.Anno = "2026";
    n5.o.Mese = 9;
    n5.o.Periodo = "Settembre";
    n5.o.RighePerPagina = 5;
    n5.o.Valori.creditoPrecedente = 100;
    n5.o.Banca = "Banca X"; // nothing to pay: no payment lines

    // Every conditional line: quarterly, intra, pro-rata as the
    // non-deductible share with the December advance, a refund without a
    // label, an offset, deferred VAT, other-period invoices, the previous
    // credit's notes, interest, a bank with ABI and CAB only, the VAT in
    // offset line.
    CasoLiq tutto{"liquidazione_riepilogo",
                  {registroLiq('A', 1, false, 1), registroLiq('A', 2, false, 1, true), registroLiq('V', 1, true, 2),
                   registroLiq('V', 2, true, 1, true)},
                  {},
                  2};
    lq::OpzioniStampaLiquidazione &o = tutto.o;
    o.Anno = "2026";
    o.Mese = 4;
    o.Periodicita = 2;
    o.Periodo = "2° Trimestre (Apr.-Giu.)";
    o.RighePerPagina = 41;
    o.Impostazioni.periodicita = 2;
    o.Impostazioni.evidenziaIntra = true;
    o.Impostazioni.tipoPercProRata = 1;
    o.Impostazioni.ivaEsigDiff = true;
    o.Impostazioni.gestFTFuoriMese = true;
    o.Valori.proRata = 10;
    o.Valori.accontoDicembre = 50;
    o.Valori.creditoPrecedente = 20;
    o.Valori.rimborsoRichiesto = 5;
    o.Valori.importoCompensato = 7;
    o.Valori.esigDiffDetrazione = 3;
    o.Valori.esigDiffAddizione = 1;
    o.Valori.ftFuoriMeseDetrazione = 2;
    o.Valori.ftFuoriMeseAddizione = 4;
    o.Valori.percInteressi = 1;
    o.Valori.plafondIniziale = 5000;
    o.NoteRimborso = "rimborso trimestrale";
    o.NoteCompensazione = "F24 di maggio";
    o.AnnCredPrec1 = "Credito da dichiarazione";
    o.Banca = "Banca X";
    o.Abi = "01234 ";
    o.Cab = "05678";
    o.PercInteressi = "1";
    o.DicituraIvaInComp = "IVA compensata con credito IVA";
    o.UsaIvaInCompensazione = true;

    CasoLiq senzaBanca{"liquidazione_senza_banca", {registroLiq('V', 1, true, 1)}, {}, 2};
    senzaBanca.o.Anno = "2026";
    senzaBanca.o.Mese = 10;
    senzaBanca.o.Periodo = "Ottobre";
    senzaBanca.o.DataVersamento = "16/11/2026";
    senzaBanca.o.Valori.percInteressi = 1; // monthly: no interest line

    for (CasoLiq *c : {&n5, &tutto, &senzaBanca}) {
        SCOPED_TRACE(c->nome);
        lq::TDatiStampa d;
        lq::CalcoloLiquidazione::Calcola(c->registri, c->o.Impostazioni, c->o.Valori, d);
        c->o.InteressiMostrati = c->o.Periodicita == 2 ? lq::Interessi(d.DaPagare, c->o.Valori.percInteressi) : Importo();
        Lavoro l("StLiqIVA.LST");
        lq::DefinisciCampiLiquidazione(l.job);
        EXPECT_EQ(lq::ImpaginaLiquidazione(l.job, d, c->o), c->pagine);
        EXPECT_EQ(l.job.Testate.ContaRecord(), c->pagine);
        controllaGolden(QString::fromLatin1(c->nome), dump(l.job, l.fake));
    }
}

// The shipped template numbers each page from the book's page of the period.
TEST(FiscalTemplates, SettlementPagesCarryTheBookPage)
{
    if (!qt::strumentiPdf())
        GTEST_SKIP() << "pdfinfo and pdftotext are needed to read the PDF back";
    QTemporaryDir dir;
    lq::OpzioniStampaLiquidazione o;
    o.Anno = "2026";
    o.Mese = 9;
    o.Periodo = "Settembre";
    o.NumeroPaginaBollato = 12;
    o.RighePerPagina = 5;
    o.NumeraPagine = true;
    lq::TDatiStampa d;
    lq::CalcoloLiquidazione::Calcola({registroLiq('A', 1, false, 3), registroLiq('V', 1, true, 1)}, {}, o.Valori, d);
    int pagine = 0;
    auto job = lq::PreparaStampaLiquidazione(nullptr, nullptr, d, o, pagine);
    EXPECT_EQ(pagine, 3);
    job->Report = QStringLiteral(QUADREL_SOURCE_DIR "/fiscal/Report/StLiqIVA.LST");
    job->MostraProgressBar = false;
    const QString pdf = dir.path() + QStringLiteral("/liquidazione.pdf");
    ASSERT_TRUE(job->EsportaPDF(pdf, false));
    EXPECT_EQ(qt::paginePdf(pdf), 3);
    const QString testo = qt::testoPdf(pdf);
    for (const char *atteso : {"Pag. 12", "Pag. 13", "Pag. 14", "Registro A 1", "Mese di Settembre",
                               "IVA DA PAGARE", "PLAFOND DISPONIBILE FINALE", "Totale registro"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
}

// What the register and settlement prints show on paper: the register's
// description whole (30 characters), the summary's VAT descriptions with the
// asterisk their footnote explains, and a settlement never printed before
// dated today.
TEST(FiscalTemplates, DescriptionsWholeAndThePrintDate)
{
    if (!qt::strumentiPdf())
        GTEST_SKIP() << "pdfinfo and pdftotext are needed to read the PDF back";
    QTemporaryDir dir;
    const QString registro = QStringLiteral("Registro fatture emesse Italia");
    ASSERT_EQ(registro.size(), 30);
    {
        OpzioniStampaRegistro o;
        o.Anno = 2026;
        o.PrimoMese = 9;
        o.PrimaPagina = 1;
        o.RighePerPagina = 20;
        o.RegistroIva = registro;
        TDatiStampa d = datiRegistro({1});
        TDatiRiepilogoIVA escluso;
        escluso.CodiceIva = QStringLiteral("915");
        escluso.Descrizione = QStringLiteral("Fuori campo art.15*"); // as the composition marks it
        escluso.Escluso = true;
        escluso.Imponibile = Importo(50);
        d.Riepilogo.push_back(escluso);
        d.CodiceEsclusoPresente = true;
        int ultima = 0;
        auto job = PreparaStampaRegistroIva(nullptr, nullptr, d, o, ultima);
        job->Report = QStringLiteral(QUADREL_SOURCE_DIR "/fiscal/Report/StRegIVA.LST");
        job->MostraProgressBar = false;
        const QString pdf = dir.path() + QStringLiteral("/registro.pdf");
        ASSERT_TRUE(job->EsportaPDF(pdf, false));
        const QString testo = qt::testoPdf(pdf);
        EXPECT_TRUE(testo.contains(QStringLiteral("Registro IVA: ") + registro)) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QStringLiteral("Fuori campo art.15*"))) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QStringLiteral("* codice IVA escluso dalla comunicazione IVA")));
    }
    {
        lq::OpzioniStampaLiquidazione o;
        o.Anno = "2026";
        o.Mese = 9;
        o.Periodo = "Settembre";
        o.RighePerPagina = 40;
        lq::RegistroRiassunto r = registroLiq('V', 1, true, 1);
        r.descrizione = registro;
        lq::TDatiStampa d;
        lq::CalcoloLiquidazione::Calcola({r}, {}, o.Valori, d);
        int pagine = 0;
        auto job = lq::PreparaStampaLiquidazione(nullptr, nullptr, d, o, pagine);
        job->Report = QStringLiteral(QUADREL_SOURCE_DIR "/fiscal/Report/StLiqIVA.LST");
        job->MostraProgressBar = false;
        const QString pdf = dir.path() + QStringLiteral("/liquidazione.pdf");
        ASSERT_TRUE(job->EsportaPDF(pdf, false));
        const QString testo = qt::testoPdf(pdf);
        EXPECT_TRUE(testo.contains(QStringLiteral("Registro V 1 - ") + registro)) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QStringLiteral("Data stampa ") +
                                   QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))))
            << testo.toStdString();
    }
}

// The firm's own heading lines for the journal book, when set, print in
// place of the company block: the firm's name is on the page once; without
// them the company block prints.
TEST(FiscalTemplates, TheJournalBookNamesTheFirmOnce)
{
    if (!qt::strumentiPdf())
        GTEST_SKIP() << "pdfinfo and pdftotext are needed to read the PDF back";
    QTemporaryDir dir;
    const QString ditta = QStringLiteral("Bottega Adriatica S.r.l.");
    for (const bool intestazione : {true, false}) {
        SCOPED_TRACE(intestazione);
        TDatiStampaGiornale d;
        d.Registrazioni.push_back(registrazioneGiornale(1, 2));
        OpzioniStampaGiornale o;
        o.Layout.PrimaPagina = 1;
        o.Layout.RighePerPagina = 20;
        int ultima = 0;
        auto job = PreparaStampaGiornale(nullptr, nullptr, d, o, ultima);
        for (int i = 0; i < job->Costanti.Conta(); ++i) {
            stampa::TStQXVDato *c = job->Costanti.Dato(i);
            const QString nome = c->Definizione().Nome;
            if (nome == QLatin1String("RagSoc") || (intestazione && nome == QLatin1String("Intestazione1")))
                c->SetAsString(ditta);
            if (intestazione && nome == QLatin1String("Intestazione2"))
                c->SetAsString(QStringLiteral("Viale della Repubblica 12 - 61121 Pesaro (PU)"));
        }
        job->Report = QStringLiteral(QUADREL_SOURCE_DIR "/fiscal/Report/StLibGio.LST");
        job->MostraProgressBar = false;
        const QString pdf = dir.path() + QStringLiteral("/giornale.pdf");
        ASSERT_TRUE(job->EsportaPDF(pdf, false));
        const QString testo = qt::testoPdf(pdf);
        EXPECT_EQ(testo.count(ditta), 1) << testo.toStdString();
    }
}
