// The demo firm's invoices of the documents archive carry the VAT summary
// and the totals that the program computes from their rows and stores.

#include "stock/TDataModuleVusk.h"
#include "tests/support/DataModuleTest.h"

namespace {

class TotaliDemo : public qt::DataModuleTest {
protected:
    // What the documents' and stock roads leave behind keeps the books' invariants.
    TotaliDemo() { controllaInvarianti = true; }
    // The summary's and totals' columns of the invoice, one text each.
    QStringList riepilogo(const QString &tabella, int id)
    {
        QStringList colonne;
        for (int n = 1; n <= 5; ++n)
            for (const char *c : {"IMPONIBILE", "CODIVA", "PERCIVA", "IMPOSTA", "ESENZIONE"})
                colonne << QLatin1String(c) + QString::number(n);
        colonne << "TOTALEMERCE" << "NETTOMERCE" << "TOTALEIMPONIBILE" << "TOTALEIVA" << "TOTALEDOCUMENTO"
                << "TOTNETTODAPAGARE";
        QStringList r;
        for (const QString &c : colonne) {
            const QVariant v = scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(c, tabella), {id});
            r << c + "=" +
                     (v.isNull() ? QStringLiteral("NULL")
                                 : v.typeId() == QMetaType::QString ? v.toString() : db::toImporto(v).toCanonical());
        }
        return r;
    }
};

TEST_F(TotaliDemo, TheDemosInvoicesCarryWhatTheProgramComputes)
{
    struct Caso {
        const char *tabella;
        bool acquisti;
        const char *totale;
    };
    // Sales invoice FTM 0008 and purchase invoice FFM 7781.
    for (const Caso &c : {Caso{"FATTURE", false, "444.08"}, Caso{"FATTURECAR", true, "256.2"}}) {
        SCOPED_TRACE(c.tabella);
        const QStringList demo = riepilogo(c.tabella, 4101);
        EXPECT_TRUE(demo.contains(QStringLiteral("TOTALEDOCUMENTO=") + c.totale)) << demo.join(' ').toStdString();
        stock::TDataModuleVusk vusk(nullptr, sessione.get());
        vusk.SettaInterlocutore(ui::interlocutore());
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
        tr.start();
        ASSERT_TRUE(c.acquisti ? vusk.CalcolaTotaliFatturaCarTr("4101", true, &tr)
                               : vusk.CalcolaTotaliFatturaTr("4101", true, &tr));
        if (tr.active())
            tr.commit();
        EXPECT_EQ(riepilogo(c.tabella, 4101), demo);
    }
}

} // namespace
