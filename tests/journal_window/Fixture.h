#pragma once
// The journal-entry window's fixtures over the demo firm (entry formats, the
// data module of user 1). After each test every hook into later areas is
// empty again and the library folder is the configured one, whatever the
// test filled or where it stopped. `StradeFinestraTest` fills the hooks as
// the library does before each test.

#include "journal/FinestreEsterne.h"
#include "journal/windows/PartitaEdit1Frame.h"
#include "journal/windows/PartitaEdit2Frame.h"
#include "journal/windows/PartitaForm.h"
#include "ledger/AssegnazioneProtocollo.h"
#include "module/JournalHooks.h"
#include "module/SharedWindows.h"
#include "platform/core/Formats.h"
#include "platform/core/Library.h"
#include "tests/support/DataModuleTest.h"

#include <QTableWidget>

#include <memory>

namespace journaltest {

class FinestraPartitaTest : public qt::DataModuleTest {
protected:
    FinestraPartitaTest() { controllaInvarianti = true; }
    void SetUp() override
    {
        fmt::setEntryFormats(false);
        qt::DataModuleTest::SetUp();
    }
    void TearDown() override
    {
        journal::finestraSoggetto() = {};
        journal::finestraScadenze() = {};
        journal::archivioRitenute() = {};
        journal::registrazioneInsoluti() = {};
        journal::incassoPagamento() = {};
        journal::listaFattureRitenuta() = {};
        journal::stampaPartitario() = {};
        journal::codiciClienti() = {};
        platform::setLibraryFolderOverride(QString());
        qt::DataModuleTest::TearDown();
    }
    // The window over the fixture's data module, shown.
    std::unique_ptr<journal::TPartitaForm> apri()
    {
        auto w = std::make_unique<journal::TPartitaForm>(nullptr, dm.get());
        w->show();
        return w;
    }
    // Shows the stored entry `chiave`, its view page filled.
    void posiziona(journal::TPartitaForm &w, int chiave)
    {
        ASSERT_TRUE(w.Posiziona(QString::number(chiave)));
        w.FramePartitaEdit1_1->EseguiPendenti();
    }
};

class StradeFinestraTest : public FinestraPartitaTest {
protected:
    void SetUp() override
    {
        FinestraPartitaTest::SetUp();
        entry::registerJournalHooks();
        entry::registerSharedWindows();
    }
    // The entry's party corrected as an accountant does it: the header and
    // the row of the party's account together.
    void correggiSoggetto(journal::TPartitaForm &w, const QString &nuovo)
    {
        auto *f = w.FramePartitaEdit2_1;
        const bool fornitore = nuovo.startsWith(QLatin1Char('F'));
        const char *anagrafica = fornitore ? "FORNITO" : "CLIENTI";
        const auto conto = [&](const QString &codice) {
            return scalar(QStringLiteral("SELECT CONTO FROM %1 WHERE CODICE=?").arg(QLatin1String(anagrafica)), {codice})
                .toString()
                .trimmed();
        };
        const QString prima = conto(f->EditPersona->text().trimmed());
        f->EditPersona->setText(nuovo);
        using F = journal::TPartitaEdit2Frame;
        for (int r = 0; r < f->GridMovimenti1->rowCount(); ++r)
            if (!prima.isEmpty() && f->Cella1(r, F::C1Conto).trimmed() == prima)
                f->ImpostaCella1(r, F::C1Conto, conto(nuovo));
    }
    // The other user gives the entry its protocol number, waiting at most
    // two seconds for the register's turn: the number, or the error's text.
    QString numeraAltroUtente(const QString &codiceInterno)
    {
        ledger::TDataModuleQuadrel &altroDm = altro();
        db::Transaction t(altroDm.Archivio(), db::TransactionParams::readCommitted());
        t.start();
        ledger::AssegnazioneProtocollo a(altroDm.Archivio(), altroDm.TransazionePrincipale(), t);
        a.AttesaSecondi = 2;
        try {
            const int n = a.Assegna(codiceInterno, false);
            t.commit();
            return QString::number(n);
        } catch (const db::Error &e) {
            t.rollback();
            return e.message();
        }
    }
};

} // namespace journaltest
