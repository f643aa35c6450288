// The invoice-posting window driven headless over the demo firm, the filter
// of its purchases by reception time, and the check of stored instalments.

#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "posting/ControlloScadenze.h"
#include "posting/windows/TContFtForm.h"
#include "tests/posting/Fixture.h"
#include "tests/support/Acceleratori.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace posting_test;

class FinestraTest : public PostingTest {
protected:
    void TearDown() override
    {
        delete finestra;
        PostingTest::TearDown();
    }
    posting::TContFtForm *apri(int modo)
    {
        delete finestra;
        finestra = new posting::TContFtForm(nullptr, modo, dm.get());
        return finestra;
    }
    QStringList colonna(int c)
    {
        QStringList l;
        for (int r = 0; r < finestra->GridAnteprima->rowCount(); ++r)
            l << finestra->GridAnteprima->item(r, c)->text();
        return l;
    }
    posting::TContFtForm *finestra = nullptr;
};

TEST_F(FinestraTest, AnalisiEContabilizzazioneDelleFattureDellaDitta)
{
    posting::TContFtForm *f = apri(0);
    EXPECT_EQ(f->ComboLinea->count(), 2); // the empty item and FT
    EXPECT_FALSE(f->EditFornitoreIniziale->isVisibleTo(f));
    f->EditDataIniziale->setText("01/10/2026");
    f->EditDataFinale->setText("31/10/2026");
    f->ButtonAnalizza->click();
    EXPECT_UI_CLEAN(script);
    // "&Contabilizza" and "&Chiudi" share Alt+C by their given captions.
    EXPECT_EQ(qt::acceleratoriDoppi(f),
              QStringList{QStringLiteral("Alt+C: QPushButton \"&Contabilizza\", QPushButton \"&Chiudi\"")});
    EXPECT_EQ(f->GridAnteprima->rowCount(), 15);
    const QStringList status = colonna(posting::TContFtForm::ColStatus);
    EXPECT_EQ(status.count("2"), 1);
    EXPECT_EQ(status.count("1"), 1);
    EXPECT_EQ(status.count("0"), 13);
    EXPECT_EQ(f->GridAnteprima->item(status.indexOf("2"), posting::TContFtForm::ColErrori)->text(),
              "\"N° protocollo 5 già impegnato\"");
    EXPECT_EQ(colonna(posting::TContFtForm::ColTipoEffetti).count("Incasso"), 1);
    EXPECT_EQ(f->LabelTotaleDocumenti->text(),
              "Totale documenti per i quali è possibile la contabilizzazione: 14 (di cui 14 con effetti)");
    EXPECT_TRUE(f->MemoEsito->toPlainText().endsWith("> Totale documenti con avvisi: 1\n"
                                                     "> Totale documenti con anomalie: 1\n"
                                                     "> Totale documenti pronti per la contabilizzazione: 14\n"
                                                     "> Totale documenti con effetti da contabilizzare: 14"))
        << f->MemoEsito->toPlainText().toStdString();
    ASSERT_TRUE(f->ButtonGenera->isEnabled());

    // A changed check needs a new analysis.
    f->CheckEscludiControlloTotaleRate->click();
    EXPECT_FALSE(f->ButtonGenera->isEnabled());
    f->CheckEscludiControlloTotaleRate->click();
    f->ButtonAnalizza->click();

    const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
    script.expectMessage("Avviare la contabilizzazione?", ui::Yes);
    script.expectMessage("Elaborazione terminata");
    f->ButtonGenera->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima + 28);
    EXPECT_TRUE(f->MemoEsito->toPlainText().endsWith("> Totale registrazioni generate: 28\n"
                                                     "> Totale registrazioni fallite: 0"));
    EXPECT_EQ(f->GridAnteprima->rowCount(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FATTURE WHERE REGISTRATO=1").toInt(), 14);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CONTABILIZZATO=1 AND CODICEINTERNO>100").toInt(), 17);
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE NUMERODOCUMENTO='9' AND LINEADOCUMENTO='FT'").toInt(), 1);
    // Invoice 5 of 12/10, a sale under reverse charge: no VAT, and its bill's
    // transfer closes the customer's account for it.
    EXPECT_EQ(scalar("SELECT COALESCE(SUM(M.IMPOSTA),0) FROM PNOTA P JOIN PNOTAMOV M ON M.CODICEREGISTRAZIONE="
                     "P.CODICEINTERNO WHERE P.NDOCUMENTO='5' AND P.LINEADOCUMENTO='FT'")
                  .toDouble(),
              0.0);
    EXPECT_EQ(scalar("SELECT SUM(IIF(M.DAREAVERE='D', M.IMPORTOTOTALE, -M.IMPORTOTOTALE)) FROM PNOTA P JOIN PNOTAMOV M "
                     "ON M.CODICEREGISTRAZIONE=P.CODICEINTERNO WHERE P.NDOCUMENTO='5' AND P.LINEADOCUMENTO='FT' AND "
                     "M.CONTO='05001000001'")
                  .toDouble(),
              0.0);

    // Posted invoices are not shown again: the one refused for its protocol
    // is; "Solo Effetti" shows only those with bills still to post, and
    // that one, paid in cash, has no RiBa bill.
    f->ButtonAnalizza->click();
    EXPECT_EQ(f->GridAnteprima->rowCount(), 1);
    f->RadioModalita[2]->click();
    f->ButtonAnalizza->click();
    EXPECT_EQ(f->GridAnteprima->rowCount(), 0);
    EXPECT_UI_CLEAN(script);
}

// The number and supplier bounds take no more than the invoices' number and
// supplier columns hold (20 characters): a longer text typed or pasted stops
// there, and the analysis runs instead of meeting the archive's error.
TEST_F(FinestraTest, IRangeDiNumeroEFornitorePrendonoQuantoLeColonne)
{
    posting::TContFtForm *f = apri(1);
    for (QLineEdit *e :
         {f->EditNumeroIniziale, f->EditNumeroFinale, f->EditFornitoreIniziale, f->EditFornitoreFinale}) {
        e->insert(QString(25, QLatin1Char('9'))); // typed or pasted
        EXPECT_EQ(e->text(), QString(20, QLatin1Char('9'))) << e->objectName().toStdString();
    }
    f->ButtonAnalizza->click();
    EXPECT_EQ(f->GridAnteprima->rowCount(), 0);
    EXPECT_UI_CLEAN(script);
}

TEST_F(FinestraTest, SoloEffettiMostraLeFattureRegistrateConRateDaContabilizzare)
{
    // Invoice 6 registered by hand, its bill still open; 7 registered
    // with both bills posted.
    sql("UPDATE FATTURE SET REGISTRATO=1 WHERE LINEA='FT' AND NDOCUMENTO IN ('6', '7')");
    sql("UPDATE SCADCLI SET CONTABILIZZATO=1 WHERE NUMERODOCUMENTO='7' AND LINEADOCUMENTO='FT'");
    posting::TContFtForm *f = apri(0);
    f->RadioModalita[2]->click();
    f->EditNumeroIniziale->setText("6");
    f->EditNumeroFinale->setText("8");
    f->ButtonAnalizza->click();
    EXPECT_EQ(colonna(posting::TContFtForm::ColNDocumento), (QStringList{"6", "8"}));
    EXPECT_EQ(f->Preparati().size(), 2u);
    EXPECT_FALSE(f->Preparati()[0].Documento.PNota.DataRegistrazione.isValid());
    // Numbers compare as text: 13 to 2 takes 13, 14 and 2, not 3.
    f->RadioModalita[1]->click();
    f->EditNumeroIniziale->setText("13");
    f->EditNumeroFinale->setText("2");
    f->ButtonAnalizza->click();
    QStringList numeri = colonna(posting::TContFtForm::ColNDocumento);
    numeri.sort();
    EXPECT_EQ(numeri, (QStringList{"13", "14", "2"}));
    f->EditNumeroIniziale->setText("8");
    f->EditNumeroFinale->setText("9");
    f->ButtonAnalizza->click();
    EXPECT_EQ(colonna(posting::TContFtForm::ColNDocumento), (QStringList{"8", "9"}));
    EXPECT_EQ(colonna(posting::TContFtForm::ColEffetti), (QStringList{"NO", "NO"}));
    EXPECT_EQ(f->LabelTotaleDocumenti->text(), "Totale documenti per i quali è possibile la contabilizzazione: 2");
    EXPECT_UI_CLEAN(script);
}

// The label's counts are grouped by thousands, as the memo's are (the
// entry points' formats: "." between thousands).
TEST_F(FinestraTest, TotaleDocumentiConSeparatoreDelleMigliaia)
{
    fmt::setEntryFormats(true);
    for (int i = 0; i < 1000; ++i) {
        Fattura a;
        a.data = QDate(2027, 2, 10);
        fattura(a);
    }
    posting::TContFtForm *f = apri(0);
    f->EditDataIniziale->setText("10/02/2027");
    f->EditDataFinale->setText("10/02/2027");
    f->RadioModalita[1]->click();
    f->ButtonAnalizza->click();
    ASSERT_EQ(f->GridAnteprima->rowCount(), 1000);
    EXPECT_EQ(f->LabelTotaleDocumenti->text(), "Totale documenti per i quali è possibile la contabilizzazione: 1.000");
    EXPECT_TRUE(f->MemoEsito->toPlainText().endsWith("> Totale documenti pronti per la contabilizzazione: 1.000"));
    EXPECT_UI_CLEAN(script);
}

// An invoice another user changed after the analysis is refused on
// "Contabilizza" with what to do; the run posts the others.
TEST_F(FinestraTest, UnaFatturaModificataDopoLAnalisiVieneSaltata)
{
    // The invoice is changed by hand after the analysis: its totals no longer follow its rows on purpose.
    controllaInvarianti = false;
    Fattura a, b;
    a.rate = b.rate = {{QDate(2026, 12, 31), "610"}, {QDate(2027, 1, 31), "610"}};
    const int ia = fattura(a), ib = fattura(b);
    posting::TContFtForm *f = apri(0);
    f->EditDataIniziale->setText("01/11/2026");
    f->EditDataFinale->setText("30/11/2026");
    f->ButtonAnalizza->click();
    ASSERT_EQ(f->Preparati().size(), 2u);
    ASSERT_TRUE(sqlAltro("UPDATE FATTURE SET IMPONIBILE1=1100, IMPOSTA1=242 WHERE ID=?", {ia}));
    script.expectMessage("Avviare la contabilizzazione?", ui::Yes);
    script.expectMessage("Elaborazione terminata");
    f->ButtonGenera->click();
    EXPECT_UI_CLEAN(script);
    const QString memo = f->MemoEsito->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("Doc. n° %1 del 05/11/2026, linea FT\nAnomalie:\n"
                                             "Errore durante l'aggiornamento del documento da contabilizzare\n"
                                             "Il documento è stato modificato da un altro utente dopo l'analisi: la "
                                             "registrazione non è stata memorizzata. Ripetere l'analisi")
                                  .arg(800 + ia)))
        << memo.toStdString();
    EXPECT_TRUE(memo.endsWith("> Totale registrazioni generate: 2\n> Totale registrazioni fallite: 1"))
        << memo.toStdString();
    EXPECT_EQ(scalar("SELECT COALESCE(REGISTRATO,0) FROM FATTURE WHERE ID=?", {ia}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT REGISTRATO FROM FATTURE WHERE ID=?", {ib}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO>1000 AND CONTABILIZZATO=1").toInt(), 2);
}

// The preview asks the writer's period rules: an invoice the writer would
// refuse (here dated on the block date) is red with the rule's message
// before the question, and the posting writes only the other one. In
// "Solo Effetti" the rule is asked of the bills' entry.
TEST_F(FinestraTest, LAnteprimaMostraInRossoUnaFatturaInUnPeriodoChiuso)
{
    Fattura a, b;
    a.numero = "901";
    a.data = QDate(2026, 11, 4);
    b.numero = "902";
    const int ia = fattura(a), ib = fattura(b);
    imposta("AbilitaBloccoData", "1");
    imposta("DataLimiteBlocco", "04/11/2026");
    const QString regola = "Attenzione: la registrazione presenta una data precedente alla data blocco 04/11/2026";
    for (const int modalita : {2, 0}) {
        SCOPED_TRACE(modalita);
        posting::TContFtForm *f = apri(0);
        f->RadioModalita[modalita]->click();
        f->EditDataIniziale->setText("01/11/2026");
        f->EditDataFinale->setText("30/11/2026");
        f->ButtonAnalizza->click();
        EXPECT_UI_CLEAN(script);
        ASSERT_EQ(colonna(posting::TContFtForm::ColNDocumento), QStringList({"901", "902"}));
        EXPECT_EQ(colonna(posting::TContFtForm::ColStatus), QStringList({"2", "0"}));
        // The errors' comma text, cut to its field's 64 characters.
        EXPECT_EQ(f->GridAnteprima->item(0, posting::TContFtForm::ColErrori)->text(), ('"' + regola).left(64));
        const QString memo = f->MemoEsito->toPlainText();
        EXPECT_TRUE(memo.contains("Doc. n° 901 del 04/11/2026, linea FT\nAnomalie:\n- " + regola +
                                  " - Registrazione del 04/11/2026 (documento n° 901 del 04/11/2026)"))
            << memo.toStdString();
        ASSERT_EQ(f->Preparati().size(), 1u);
        EXPECT_EQ(f->Preparati()[0].Id, QString::number(ib));
    }
    script.expectMessage("Avviare la contabilizzazione?", ui::Yes);
    script.expectMessage("Elaborazione terminata");
    finestra->ButtonGenera->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_TRUE(finestra->MemoEsito->toPlainText().endsWith("> Totale registrazioni generate: 2\n"
                                                            "> Totale registrazioni fallite: 0"))
        << finestra->MemoEsito->toPlainText().toStdString();
    EXPECT_EQ(scalar("SELECT COALESCE(REGISTRATO,0) FROM FATTURE WHERE ID=?", {ia}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT REGISTRATO FROM FATTURE WHERE ID=?", {ib}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE NDOCUMENTO='901'").toInt(), 0);
}

TEST_F(FinestraTest, ImpostazioniPerUtenteEDateNonValide)
{
    posting::TContFtForm *f = apri(0);
    f->RadioModalita[1]->click();
    f->CheckEscludiControlloTotaleRate->setChecked(true);
    f->close();
    EXPECT_EQ(sessione->ValoreTabX("ContFtTipoContabilizzazione", true), "1");
    EXPECT_EQ(sessione->ValoreTabX("ContFtEscludiControlloTotaleRate", true), "1");
    sessione->SettaValoreTabX("UltimaLineaContFt", "FT", true);
    f = apri(0);
    EXPECT_TRUE(f->RadioModalita[1]->isChecked());
    EXPECT_TRUE(f->CheckEscludiControlloTotaleRate->isChecked());
    EXPECT_EQ(f->ComboLinea->currentText(), "FT");
    // The purchases' settings are their own.
    posting::TContFtForm *c = new posting::TContFtForm(nullptr, 1, dm.get());
    EXPECT_TRUE(c->RadioModalita[0]->isChecked());
    EXPECT_TRUE(c->EditFornitoreIniziale->isVisibleTo(c));
    delete c;

    f->EditDataIniziale->setText("31/02/2026");
    script.expectMessage("Specificare una data iniziale valida");
    f->ButtonAnalizza->click();
    f->EditDataIniziale->setText("01/11/2026");
    f->EditDataFinale->setText("01/10/2026");
    script.expectMessage("Il periodo indicato non è valido");
    f->ButtonAnalizza->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_FALSE(f->ButtonGenera->isEnabled());
}

// The mode is remembered as its number, the form other programs of the
// suite read; a number that names no mode opens on the first.
TEST_F(FinestraTest, LaModalitaRestaMemorizzataComeNumero)
{
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        apri(1)->RadioModalita[i]->click();
        finestra->close();
        EXPECT_EQ(sessione->ValoreTabX("ContFtCarTipoContabilizzazione", true), QString::number(i));
        EXPECT_TRUE(apri(1)->RadioModalita[i]->isChecked());
    }
    for (const char *fuori : {"3", "-1", "x"}) {
        sessione->SettaValoreTabX("ContFtCarTipoContabilizzazione", fuori, true);
        EXPECT_TRUE(apri(1)->RadioModalita[0]->isChecked()) << fuori;
    }
}

TEST_F(FinestraTest, UnErroreDelDatabaseNellAnalisiLasciaContabilizzaSpento)
{
    posting::TContFtForm *f = apri(0);
    sql("ALTER TABLE TIPIDOC DROP SCSUTOTMERCEDA");
    script.expectMessage(ui::Kind::Error, "SCSUTOTMERCEDA");
    f->ButtonAnalizza->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_FALSE(f->ButtonGenera->isEnabled());
    EXPECT_TRUE(f->Preparati().empty());
}

TEST_F(FinestraTest, FiltroDegliAcquistiPerReceptionTime)
{
    posting::FiltroFatture filtro;
    filtro.Tipo = posting::TContabilizzazioneDoc::Acquisti;
    filtro.PerReceptionTime = true;
    filtro.DataIniziale = QDate(2024, 3, 1);
    filtro.DataFinale = QDate(2024, 3, 31);
    filtro.FornitoreIniziale = "F'001";
    QVariantList p;
    const QString sql = filtro.Sql(p);
    EXPECT_EQ(p, (QVariantList{QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0)), "F'001",
                               QDateTime(QDate(2024, 4, 1), QTime(0, 0, 0))}));
    EXPECT_FALSE(sql.contains("F'001"));
    EXPECT_TRUE(sql.contains("ORDER BY\n  A.RECEPTION_TIME"));

    const char *momenti[] = {"2024-02-29 23:59:59", "2024-03-01 00:00:00", "2024-03-31 23:59:59",
                             "2024-04-01 00:00:00", "2024-03-31 23:59:59.5000"};
    int id = 900;
    for (const char *m : momenti)
        this->sql("INSERT INTO FATTURECAR (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE, RECEPTION_TIME) "
                  "VALUES (?, 'FCAR', '2024-02-20', ?, 'F001', ?)",
                  {++id, QString::number(id), QString::fromLatin1(m)});
    posting::TContFtForm *f = apri(1);
    f->RadioFiltroReceptionTime->click();
    EXPECT_FALSE(f->EditNumeroIniziale->isVisibleTo(f));
    f->EditDataIniziale->setText("01/03/2024");
    f->EditDataFinale->setText("31/03/2024");
    f->ButtonAnalizza->click();
    // The invoice received in the last second's fractions is of March, not
    // of no month at all.
    EXPECT_EQ(colonna(posting::TContFtForm::ColNDocumento), (QStringList{"902", "903", "905"}));
    f->EditDataIniziale->setText("01/04/2024");
    f->EditDataFinale->setText("30/04/2024");
    f->ButtonAnalizza->click();
    EXPECT_EQ(colonna(posting::TContFtForm::ColNDocumento), QStringList{"904"});
}

// A series that wants its invoices posted to the stock first offers every
// invoice posted into a warehouse: the stock posting's mark holds the
// warehouse's code, so an invoice posted into warehouse 2 is as posted as
// one of warehouse 1.
TEST_F(FinestraTest, UnaLineaCheVuoleIlMagazzinoOffreLeFattureScaricateInOgniMagazzino)
{
    sql("INSERT INTO LINEE (NOME, DESCRIZIONE, TIPO, OBBLIGOMOVMAG) VALUES ('MAG', 'Con magazzino', 'FT', 1)");
    const struct {
        int id;
        QVariant scaricato;
        bool offerta;
    } casi[] = {{951, 0, false}, {952, QVariant(), false}, {953, 1, true}, {954, 2, true}, {955, 3, true}};
    for (const auto &c : casi)
        sql("INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE, SCARICATO) "
            "VALUES (?, 'MAG', '2024-03-01', ?, 'C001', ?)",
            {c.id, QString::number(c.id), c.scaricato});
    posting::FiltroFatture filtro;
    filtro.Linea = "MAG";
    QVariantList p;
    db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(dm->Archivio(), &tr, db::Sql::Composta(filtro.Sql(p)));
    for (int i = 0; i < p.size(); ++i)
        q.bind(i, p[i]);
    QList<int> offerte;
    for (q.open(); !q.eof(); q.next())
        offerte << int(q.asInt("ID"));
    QList<int> attese;
    for (const auto &c : casi)
        if (c.offerta)
            attese << c.id;
    EXPECT_EQ(offerte, attese);
}

// The check of stored instalments over invoices of its own.
TEST_F(FinestraTest, ControlloDelleScadenzeMemorizzate)
{
    // RiBa 30/60 (code 7): two instalments, at the end of November and December.
    struct Caso {
        const char *numero;
        int pagamento;
        std::vector<std::pair<QDate, QString>> rate;
        const char *riga; // the finding, empty when none
    } casi[] = {
        {"701", 7, {{QDate(2026, 11, 30), "610"}, {QDate(2026, 12, 31), "610"}}, nullptr},
        {"702", 7, {{QDate(2026, 11, 30), "610"}}, "manca scadenza della 2° rata"},
        {"703", 7, {{QDate(2026, 11, 30), "610"}, {QDate(2026, 12, 30), "610"}}, "data scadenza 2° rata non corretta"},
        {"704", 7, {{QDate(2026, 11, 30), "600"}, {QDate(2026, 12, 31), "610"}}, "importo scadenza 1° rata non corretta"},
        {"705", 7,
         {{QDate(2026, 11, 30), "610"}, {QDate(2026, 12, 31), "610"}, {QDate(2027, 1, 31), "0"}},
         "rilevate delle scadenze in eccedenza rispetto a quelle previste dal pagamento 7"},
        {"706", 99, {}, "Pagamento 99 non riconosciuto"},
        // The instalments share the net to pay: 1,220 less 200 withheld;
        // 1,000 without the split-payment VAT.
        {"707", 7, {{QDate(2026, 11, 30), "510"}, {QDate(2026, 12, 31), "510"}}, nullptr},
        {"708", 7, {{QDate(2026, 11, 30), "500"}, {QDate(2026, 12, 31), "500"}}, nullptr},
    };
    for (const Caso &c : casi) {
        Fattura f;
        f.numero = c.numero;
        f.data = QDate(2026, 10, 20);
        f.pagamento = c.pagamento;
        f.rate = c.rate;
        if (c.pagamento == 99)
            f.campi["DECORRENZAPAGAMENTO"] = "2026-10-31";
        if (QLatin1String(c.numero) == QLatin1String("707"))
            f.campi["RITACC"] = "200";
        if (QLatin1String(c.numero) == QLatin1String("708"))
            f.iva = {{"1000", "822", "220"}};
        fattura(f);
    }
    posting::FiltroFatture filtro;
    filtro.NumeroIniziale = "701";
    filtro.NumeroFinale = "708";
    const posting::EsitoControlloScadenze e = posting::ControllaScadenze(sessione.get(), filtro, 8);
    QStringList attese;
    for (const Caso &c : casi)
        if (c.riga)
            attese << QStringLiteral("Documento n° \"%1\" del 20/10/2026 (linea FT): %2").arg(c.numero, c.riga);
    attese << QString() << "Analizzate 15 scadenze";
    EXPECT_EQ(e.Righe, attese);
    EXPECT_EQ(e.Analizzate, 15);

    // The demo's invoice 6: 1,220 less 200 withheld, one instalment of 1,020.
    filtro.NumeroIniziale = filtro.NumeroFinale = "6";
    EXPECT_EQ(posting::ControllaScadenze(sessione.get(), filtro, 1).Righe,
              QStringList{"Analizzate 1 scadenze: nessuna anomalia rilevata"});
}

// An invoice and a credit note numbered apart with the same number and date:
// each is checked against its own instalments.
TEST_F(FinestraTest, ControlloDelleScadenzeDiUnaFatturaEDiUnaNotaDelloStessoNumero)
{
    Fattura f;
    f.numero = "721";
    f.data = QDate(2026, 10, 20);
    f.pagamento = 7;
    f.rate = {{QDate(2026, 11, 30), "610"}, {QDate(2026, 12, 31), "610"}};
    fattura(f);
    Fattura nota = f;
    nota.tipo = tipoDocumento({{"FATTURANOTACREDITO", "N"}});
    nota.iva = {{"100", "22", "22"}};
    nota.rate = {{QDate(2026, 11, 30), "61"}, {QDate(2026, 12, 31), "61"}};
    fattura(nota);
    sql("UPDATE SCADCLI SET TIPODOC=1 WHERE CODICEINTERNO>?", {m_scad - 2});
    posting::FiltroFatture filtro;
    filtro.NumeroIniziale = filtro.NumeroFinale = "721";
    EXPECT_EQ(posting::ControllaScadenze(sessione.get(), filtro, 2).Righe,
              QStringList{"Analizzate 4 scadenze: nessuna anomalia rilevata"});
}
