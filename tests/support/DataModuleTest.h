#pragma once
// A fixture for the accounting module: a host installation with the demo
// firm and one data module over a session of user 1; `altro()` gives a second
// user's data module on its own attachment to the same archive. Statements
// run on the archive and are committed; reads see what is committed.

#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace qt {

class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    ledger::TDataModuleQuadrel &altro();
    // Runs a statement on the archive, committed.
    void sql(const QString &s, const QVariantList &params = {});
    // A company setting (TABX), in place of whatever the demo firm holds;
    // a null value removes it. Committed; the session's reads see it when
    // their transaction reads committed rows.
    void impostazione(const QString &nome, const QString &valore);
    // The session's main transaction (a snapshot) committed and started
    // again: the session's next reads see what is committed now.
    void rinnovaSessione();
    // What is committed now.
    QVariant scalar(const QString &s, const QVariantList &params = {});
    // A statement run by the other user, without waiting for locks; false
    // when a lock refused it.
    bool sqlAltro(const QString &s, const QVariantList &params = {});
    // The demo firm without its journal: no entries, no withholding records,
    // the registers' last numbers and the chart's running totals at 0, the
    // instalments open and without posting marks.
    void svuotaGiornale();

    // The books' invariants (tests/support/Invarianti.h), checked at the end
    // of each test when set: the fixtures of the roads that write entries
    // set it; a test that builds a broken archive on purpose clears it.
    bool controllaInvarianti = false;

    // Set by a fixture's constructor: the archive is served by a Firebird
    // server of its own (tests/support/FirebirdServer.h) and every
    // attachment, the data modules' and the statements', goes through it.
    bool suServer = false;
    // The archive as an attachment names it: its path, or the server's
    // alias of it when it is served.
    QString archivio() const;

    TestInstallation inst{"demo"};
    ui::ScriptedInteraction script;
    std::unique_ptr<ArchivioServito> servito;
    std::unique_ptr<TTabXForm> sessione, sessione2;
    std::unique_ptr<ledger::TDataModuleQuadrel> dm, dm2;
};

// Answers the next sub-account search: `partenza` gets the code of the row it
// opened on, then the row of `scelto` is chosen with "Ritorna".
void sceltaSottoConto(ui::ScriptedInteraction &script, QString &partenza, const QString &scelto);

} // namespace qt
