#pragma once
// A host installation with the demo firm, a session of user 1 and its
// accounting data module; helpers to run SQL on the archive and to read
// what is committed.

#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

#include <memory>

namespace twb {

// Runs the event loop for `ms` milliseconds (timers fire).
inline void attendi(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Types `testo` into a widget key by key, as the keyboard does.
inline void digita(QWidget *w, const QString &testo)
{
    for (const QChar c : testo) {
        const int tasto = c == QLatin1Char('.') ? Qt::Key_Period : c == QLatin1Char(',') ? Qt::Key_Comma : c.toUpper().unicode();
        QKeyEvent p(QEvent::KeyPress, tasto, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &p);
        QKeyEvent r(QEvent::KeyRelease, tasto, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &r);
    }
}

class FinestreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fmt::setEntryFormats(true);
        sessione = std::make_unique<TTabXForm>();
        sessione->SetUserPerNum(1);
        dm = std::make_unique<TDataModuleQuadrel>(nullptr, sessione.get());
        ASSERT_TRUE(dm->Connesso());
    }
    void TearDown() override
    {
        dm2.reset();
        sessione2.reset();
        dm.reset();
        sessione.reset();
    }
    // A second user's data module on its own attachment.
    TDataModuleQuadrel &altro()
    {
        if (!dm2) {
            sessione2 = std::make_unique<TTabXForm>();
            sessione2->SetUserPerNum(1);
            dm2 = std::make_unique<TDataModuleQuadrel>(nullptr, sessione2.get());
        }
        return *dm2;
    }
    // Runs a statement on the archive, committed.
    void sql(const QString &s, const QVariantList &params = {})
    {
        db::Transaction tr(dm->Archivio());
        tr.start();
        db::Query q(dm->Archivio(), &tr, s);
        for (int i = 0; i < params.size(); ++i)
            q.bind(i, params[i]);
        q.exec();
        tr.commit();
    }
    // What is committed now.
    QVariant scalar(const QString &s, const QVariantList &params = {})
    {
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr, s);
        for (int i = 0; i < params.size(); ++i)
            q.bind(i, params[i]);
        return q.scalar();
    }
    QString tabx(const QString &nome)
    {
        return scalar("SELECT TESTO FROM TABX WHERE NOME = ?", {nome}).toString();
    }
    bool tabxPresente(const QString &nome)
    {
        return scalar("SELECT COUNT(*) FROM TABX WHERE NOME = ?", {nome}).toInt() > 0;
    }

    qt::TestInstallation inst{"demo"};
    ui::ScriptedInteraction script;
    std::unique_ptr<TTabXForm> sessione, sessione2;
    std::unique_ptr<TDataModuleQuadrel> dm, dm2;
};

} // namespace twb
