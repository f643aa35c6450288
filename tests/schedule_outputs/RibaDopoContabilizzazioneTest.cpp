// The RiBa file after the demo's October sales invoices are posted, in each
// mode of the invoice posting: a bill whose only posting is the bills'
// registration is still to be presented and goes into the file; what was
// collected or returned unpaid stays out, named in the notices.

#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "posting/windows/TContFtForm.h"
#include "schedule/windows/ExpRibaForm.h"
#include "schedule/windows/SegnalazioniScadForm.h"
#include "schedule/windows/TIntScadForm.h"
#include "tests/support/DataModuleTest.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

class RibaDopoContabilizzazioneTest : public qt::DataModuleTest {
protected:
    RibaDopoContabilizzazioneTest() { controllaInvarianti = true; }
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        fmt::setEntryFormats(true);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
        fmt::resetToSystem();
        qt::DataModuleTest::TearDown();
    }
    // The October sales invoices posted in `modo` (0 "Documenti ed
    // Effetti", 1 "Solo Documenti", 2 "Solo Effetti").
    void contabilizzaOttobre(int modo)
    {
        posting::TContFtForm f(nullptr, 0, dm.get());
        f.EditDataIniziale->setText("01/10/2026");
        f.EditDataFinale->setText("31/10/2026");
        f.RadioModalita[modo]->click();
        f.ButtonAnalizza->click();
        script.expectMessage("Avviare la contabilizzazione?", ui::Yes);
        script.expectMessage("Elaborazione terminata");
        f.ButtonGenera->click();
        EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
    }
    // "Esporta" on the demo's view "RiBa clienti da emettere" (not issued,
    // our bank 1), the instalments written marked as issued; the keys the
    // file carried.
    // `avvisi`: what the notices of the excluded bills must say, when any.
    QList<int> esporta(const QStringList &avvisi = {})
    {
        const QString prima = elenco("SELECT CODICEINTERNO FROM SCADCLI WHERE EMESSARICHIESTAPAGAMENTO=1 ORDER BY 1");
        schedule::TIntScadForm w(nullptr, sessione.get(), 0, false);
        EXPECT_TRUE(w.Posiziona(w.IntScad_Grid, "ID", 12));
        script.expectMessage("Confermare generazione", ui::Yes);
        if (!avvisi.isEmpty())
            script.expectModal("TSegnalazioniScadForm", [avvisi](QDialog *d) {
                auto *f = static_cast<schedule::TSegnalazioniScadForm *>(d);
                EXPECT_TRUE(f->windowTitle().startsWith("Avvisi flusso RiBa"));
                QStringList visti;
                for (int i = 0; i < f->ListViewSegnalazioni->topLevelItemCount(); ++i)
                    visti << f->ListViewSegnalazioni->topLevelItem(i)->text(1) + " " +
                                 f->ListViewSegnalazioni->topLevelItem(i)->text(4);
                visti.sort();
                EXPECT_EQ(visti, avvisi);
                f->ButtonChiudi->click();
                return f->result();
            });
        script.expectModal("TExpRibaForm", [&](QDialog *d) {
            auto *f = static_cast<schedule::TExpRibaForm *>(d);
            memo = f->MemoExpRiba->toPlainText();
            f->EditFileDestinazione->setText(dir.filePath("riba.txt"));
            f->CheckEmessaRichiestaPagamento->setChecked(true);
            script.expectMessage(ui::Kind::Information, "Esportazione file terminata");
            f->ButtonEsporta->click();
            return f->result();
        });
        w.FrameIntScadEdit1_1->ButtonEsporta->click();
        QList<int> chiavi;
        db::Database &a = sessione->IBDatabase1;
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(a, &tr, "SELECT CODICEINTERNO FROM SCADCLI WHERE EMESSARICHIESTAPAGAMENTO=1 ORDER BY 1");
        for (q.open(); !q.eof(); q.next())
            chiavi << int(q.asInt("CODICEINTERNO"));
        q.close();
        tr.rollback();
        chiavi.removeOne(1); // issued before: the view leaves it out
        EXPECT_TRUE(prima == "1") << prima.toStdString();
        return chiavi;
    }
    QString elenco(const QString &s) { return scalar("SELECT LIST(CODICEINTERNO) FROM (" + s + ")").toString(); }
    // The bills the view selects: the old open one (4 of 20/10) and every
    // RiBa instalment of the October invoices but invoice 9's, whose
    // payment terms collect it on posting, and the one of 15/10 keyed with
    // number 5 again, paid in cash (not RiBa ones).
    static QList<int> tutte()
    {
        QList<int> k{5};
        for (int i = 101; i <= 118; ++i)
            if (i != 112 && i != 108)
                k << i;
        return k;
    }
    // The file's bills and its trailer's count.
    int bolle() const { return int(memo.split('\n').filter(QRegularExpression("^ 14")).size()); }
    QTemporaryDir dir;
    QString memo;
};

} // namespace

TEST_F(RibaDopoContabilizzazioneTest, DocumentiEdEffetti)
{
    contabilizzaOttobre(0);
    // The bills' registration posted the RiBa instalments (the invoice
    // refused for its protocol has none).
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CONTABILIZZATO=1 AND TIPOPAGAMENTO=3 AND LINEADOCUMENTO='FT'")
                  .toInt(),
              16);
    // Later on, one bill is collected and another comes back unpaid.
    sql("UPDATE SCADCLI SET PAGATO=1 WHERE CODICEINTERNO=101");
    sql("UPDATE SCADCLI SET PAGATO=2 WHERE CODICEINTERNO=102");
    QList<int> attese = tutte();
    attese.removeOne(101);
    attese.removeOne(102);
    // Named by their invoices, 1 and 2.
    EXPECT_EQ(esporta({QString::fromUtf8("1 Rata già pagata: esclusa dal flusso RiBa"),
                       QString::fromUtf8("2 Rata insoluta: esclusa dal flusso RiBa")}),
              attese);
    EXPECT_EQ(bolle(), 15);
}

TEST_F(RibaDopoContabilizzazioneTest, SoloDocumenti)
{
    contabilizzaOttobre(1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CONTABILIZZATO=1 AND LINEADOCUMENTO='FT'").toInt(), 0);
    EXPECT_EQ(esporta(), tutte());
    EXPECT_EQ(bolle(), 17);
}

TEST_F(RibaDopoContabilizzazioneTest, SoloDocumentiPoiSoloEffetti)
{
    contabilizzaOttobre(1);
    contabilizzaOttobre(2);
    EXPECT_GE(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CONTABILIZZATO=1 AND TIPOPAGAMENTO=3 AND LINEADOCUMENTO='FT'")
                  .toInt(),
              16);
    EXPECT_EQ(esporta(), tutte());
    EXPECT_EQ(bolle(), 17);
}
