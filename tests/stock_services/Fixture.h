#pragma once
// The stock services' tests: the demo firm over a session of user 1, a
// clean stock ledger (tests/stock's fixture), the stock data module made
// when a test first asks for it (after any change of the schema the test
// makes), the module's formats, and "today" chosen by the test.

#include "platform/core/Formats.h"
#include "stock/TDataModuleMagF.h"
#include "tests/stock/Fixture.h"

namespace servizi {

using stocktest::d;

class ServiziTest : public stocktest::StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        fmt::setEntryFormats(false);
    }
    void TearDown() override
    {
        stock::TDataModuleMagF::setOggi(QDate());
        m_mag.reset();
        StockTest::TearDown();
    }
    stock::TDataModuleMagF &mag()
    {
        if (!m_mag) {
            m_mag = std::make_unique<stock::TDataModuleMagF>(nullptr, sessione.get());
            m_mag->SettaInterlocutore(ui::interlocutore());
        }
        return *m_mag;
    }
    // The session's main transaction sees what the fixture committed since.
    void fresca()
    {
        if (sessione->IBTransaction1.active())
            sessione->IBTransaction1.commit();
        sessione->IBTransaction1.start();
    }
    // The rows of a query, each as its values joined by " " (null "-").
    QStringList righe(const QString &s, const QVariantList &params = {})
    {
        QStringList r;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr, db::Sql::Composta(s));
        for (int i = 0; i < params.size(); ++i)
            q.bind(i, params[i]);
        for (q.open(); !q.eof(); q.next()) {
            QStringList v;
            for (int i = 0; i < q.fieldCount(); ++i) {
                const QVariant x = q.value(i);
                v << (x.isNull()                              ? QStringLiteral("-")
                      : x.typeId() == QMetaType::QDate        ? x.toDate().toString("dd/MM/yyyy")
                      : q.fields()[size_t(i)].kind == db::FieldKind::Decimal ? q.asImporto(i).toCanonical()
                                                                            : x.toString());
            }
            r << v.join(' ');
        }
        return r;
    }

private:
    std::unique_ptr<stock::TDataModuleMagF> m_mag;
};

} // namespace servizi
