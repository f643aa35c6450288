// The contract of the table-window piece, over a small window made for the
// test on a table of its own: the states, the row lock held by another
// attachment, and a store that hits no row.

#include "framework/dbutil/RecordLocker.h"
#include "framework/forms/TTabellaForm.h"
#include "framework/session/TTabXForm.h"
#include "platform/core/Formats.h"
#include "platform/db/WriteScope.h"
#include "tests/support/DataModuleTest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

const char *const kInUso = "in uso da parte di un altro utente";

class FrameVista : public TTabellaEdit1Frame {
public:
    FrameVista() : TTabellaEdit1Frame(nullptr, true)
    {
        Descrizione = new QLabel(Contenuto);
        (new QVBoxLayout(Contenuto))->addWidget(Descrizione);
    }
    void MostraRiga(const TRigaCorrente &riga) override { Descrizione->setText(riga.testo("DESCRIZIONE")); }
    QLabel *Descrizione;
};

class FrameModifica : public TTabellaEdit2Frame {
public:
    FrameModifica()
    {
        Descrizione = new QLineEdit(Contenuto);
        (new QVBoxLayout(Contenuto))->addWidget(Descrizione);
    }
    void SettaPerInserimento(const QString &) override { Descrizione->clear(); }
    void SettaPerEditazione(const TRigaCorrente &riga) override { Descrizione->setText(riga.testo("DESCRIZIONE")); }
    bool Valida() override
    {
        ++validazioni;
        if (!Descrizione->text().isEmpty())
            return true;
        ui::warning(QStringLiteral("Descrizione obbligatoria"));
        return false;
    }
    std::vector<TAssegnazione> Valori() override { return {AssegnaTestoLibero("DESCRIZIONE", Descrizione->text())}; }
    QLineEdit *Descrizione;
    int validazioni = 0;
};

TTabellaForm::Impostazioni impostazioniProva()
{
    TTabellaForm::Impostazioni imp;
    imp.titolo = QStringLiteral("Prova");
    imp.tabella = QStringLiteral("PROVA_TABELLA");
    imp.chiaveNumerica = true;
    imp.duplica = true;
    return imp;
}

// Locks kept by an owner of their own, as the accounting data module keeps
// its tables' locks: a window asks it to lock a row and to write under the
// lock, and never holds the lock's transaction.
class ProprietarioBlocchi {
public:
    explicit ProprietarioBlocchi(db::Database &d) : m_blocco(d, db::TransactionParams::concurrencyNoWait())
    {
        m_locker.Tabella = QStringLiteral("PROVA_TABELLA");
        m_locker.CampiChiave = {QStringLiteral("CODICE")};
        m_locker.ImpostaTransazione(&m_blocco);
    }
    bool blocca(const QString &chiave, bool blocca)
    {
        m_blocco.restart();
        if (!blocca)
            return true;
        m_locker.Parametro(QStringLiteral("CODICE")) = chiave.toLongLong();
        return m_locker.Blocca() != TDBRecordLocker::BloccatoDaAltri;
    }
    void scrivi(const QString &chiave, const QString &inUso, const std::function<void(db::Transaction &)> &scrittura)
    {
        chiavi << chiave;
        if (rifiuta)
            throw db::Error(QStringLiteral("rifiutata dal proprietario"));
        const bool perso = !m_blocco.active();
        db::WriteScope w(m_blocco);
        if (perso && !blocca(chiave, true))
            throw db::Error(inUso);
        scrittura(m_blocco);
        w.commit();
    }
    QStringList chiavi; // the rows written, in order
    bool rifiuta = false;

private:
    db::Transaction m_blocco;
    TDBRecordLocker m_locker;
};

// The window: its own no-wait lock transaction and the framework's row
// locker, or the locks of an owner.
class FinestraProva : public TTabellaForm {
public:
    // Over any data module: the piece only hands it to the frames.
    // `tardivo`: the edit frame is built on first use.
    FinestraProva(QObject *dataModule, TTabXForm *sessione, bool tardivo = false,
                  ProprietarioBlocchi *proprietario = nullptr)
        : TTabellaForm(dataModule, sessione, 519, impostazioniProva()),
          m_blocco(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait()), m_proprietario(proprietario)
    {
        m_locker.Tabella = QStringLiteral("PROVA_TABELLA");
        m_locker.CampiChiave = {QStringLiteral("CODICE")};
        m_locker.ImpostaTransazione(&m_blocco);
        if (tardivo)
            Inizializzazione(vista = new FrameVista, [this] { return modifica = new FrameModifica; });
        else
            Inizializzazione(vista = new FrameVista, modifica = new FrameModifica);
    }
    bool blocca(const QString &chiave) { return Blocca(chiave, true); }
    void rilascia() { Blocca(QString(), false); }
    using TTabellaForm::Riapri;
    QStringList ColonneDuplicazione() const override { return {QStringLiteral("DESCRIZIONE")}; }

    FrameVista *vista;
    FrameModifica *modifica = nullptr;

    // When set, the rows are written through an owner of the table: each
    // write is named here ("+7" placeholder, "=7" store, "-7" delete)
    // before the piece's own statement runs; `storeSenzaRiga` makes the
    // owner's store hit no row.
    QStringList *proprietarioRighe = nullptr;
    bool storeSenzaRiga = false;

    // Runs once, just before the next lock is taken (what another user does
    // in between).
    std::function<void()> primaDelBlocco;

protected:
    bool Blocca(const QString &chiave, bool blocca) override
    {
        if (blocca && primaDelBlocco)
            std::exchange(primaDelBlocco, nullptr)();
        if (m_proprietario)
            return m_proprietario->blocca(chiave, blocca);
        m_blocco.restart();
        if (!blocca)
            return true;
        m_locker.Parametro(QStringLiteral("CODICE")) = chiave.toLongLong();
        return m_locker.Blocca() != TDBRecordLocker::BloccatoDaAltri;
    }
    db::Transaction *TransazioneBlocco() override { return m_proprietario ? nullptr : &m_blocco; }
    qint64 InserisciRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori) override
    {
        if (proprietarioRighe)
            *proprietarioRighe << "+" + valori.front().valore.toString();
        return TTabellaForm::InserisciRiga(tr, valori);
    }
    qint64 AggiornaRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &chiave) override
    {
        if (!proprietarioRighe)
            return TTabellaForm::AggiornaRiga(tr, valori, chiave);
        *proprietarioRighe << "=" + chiave;
        return storeSenzaRiga ? 0 : TTabellaForm::AggiornaRiga(tr, valori, chiave);
    }
    qint64 EliminaRiga(db::Transaction &tr, const QString &chiave) override
    {
        if (proprietarioRighe)
            *proprietarioRighe << "-" + chiave;
        return TTabellaForm::EliminaRiga(tr, chiave);
    }
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override
    {
        if (m_proprietario)
            m_proprietario->scrivi(chiave, TestoInUso(), scrivi);
        else
            TTabellaForm::ScriviSottoBlocco(chiave, scrivi);
    }

private:
    db::Transaction m_blocco;
    TDBRecordLocker m_locker;
    ProprietarioBlocchi *m_proprietario;
};

class TableWindowContractTest : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        fmt::setEntryFormats(false);
        qt::DataModuleTest::SetUp();
        sql("CREATE TABLE PROVA_TABELLA (CODICE INTEGER NOT NULL PRIMARY KEY, DESCRIZIONE VARCHAR(40))");
        for (const auto &[codice, descrizione] : {std::pair{1, "Uno"}, {2, "Due"}, {3, "Tre"}})
            sql("INSERT INTO PROVA_TABELLA VALUES (?, ?)", {codice, descrizione});
        w = std::make_unique<FinestraProva>(dm.get(), sessione.get());
    }
    void TearDown() override
    {
        w.reset();
        qt::DataModuleTest::TearDown();
    }
    qint64 righe(int codice) { return scalar("SELECT COUNT(*) FROM PROVA_TABELLA WHERE CODICE=?", {codice}).toLongLong(); }
    QString descrizione(int codice)
    {
        return scalar("SELECT DESCRIZIONE FROM PROVA_TABELLA WHERE CODICE=?", {codice}).toString();
    }
    // Whether another user could lock the row now.
    bool liberaPerAltri(int codice)
    {
        return sqlAltro("UPDATE PROVA_TABELLA SET CODICE=CODICE WHERE CODICE=?", {codice});
    }
    std::unique_ptr<FinestraProva> w;
};

TEST_F(TableWindowContractTest, NewStoresThroughItsLockAndCancelRemovesThePlaceholder)
{
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(w->windowTitle(), "Prova - Utente: mario - Ditta: DEMO");
    EXPECT_EQ(w->RigheQuery(), 3);
    EXPECT_FALSE(w->NotebookEdit->isTabEnabled(1));
    EXPECT_EQ(w->vista->Descrizione->text(), "Uno");
    EXPECT_EQ(w->vista->DataModuleObject, dm.get()) << "the frames get the window's data module";
    EXPECT_EQ(w->modifica->Sessione, sessione.get());

    // A code in use is refused and asked again.
    script.expectInput({"2"}).expectMessage(ui::Kind::Warning, "Il codice inserito è già stato usato").expectInput({"7"});
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    EXPECT_EQ(righe(7), 1) << "the placeholder";
    EXPECT_FALSE(liberaPerAltri(7)) << "the placeholder is locked";
    EXPECT_FALSE(w->NotebookEdit->isTabEnabled(0));

    script.expectMessage(ui::Kind::Warning, "Memorizzare o annullare le modifiche in corso prima di chiudere la finestra");
    w->show();
    w->close();
    EXPECT_TRUE(w->isVisible());

    // A failed check keeps the state, the placeholder and the lock.
    script.expectMessage(ui::Kind::Warning, "Descrizione obbligatoria");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Inserimento);
    EXPECT_FALSE(liberaPerAltri(7));

    w->modifica->Descrizione->setText("L'ultima");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(descrizione(7), "L´ultima");
    EXPECT_EQ(w->RigaCorrente().testo("CODICE"), "7");
    EXPECT_TRUE(liberaPerAltri(7)) << "the store ends the lock";

    script.expectInput({"8"});
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    w->Annulla();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(righe(8), 0);
    EXPECT_UI_CLEAN(script);
}

// Another user takes the new placeholder before this window locks it: the
// insert does not start, and a placeholder that cannot be removed is named
// to the user rather than left behind unsaid.
TEST_F(TableWindowContractTest, ANewPlaceholderTakenByAnotherUserIsRemovedOrNamed)
{
    db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
    w->primaDelBlocco = [&] {
        altra.start();
        db::Query(altro().Archivio(), &altra, "UPDATE PROVA_TABELLA SET CODICE=CODICE WHERE CODICE=9").exec();
    };
    script.expectInput({"9"});
    script.expectMessage(ui::Kind::Warning, kInUso);
    script.expectMessage(ui::Kind::Error, "cancellare manualmente il record con ");
    w->Nuovo();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_UI_CLEAN(script);
    altra.rollback();
    EXPECT_EQ(righe(9), 1) << "left behind, and named";
}

TEST_F(TableWindowContractTest, EditHoldsTheRowDeleteAsksAndDuplicateCopies)
{
    ASSERT_TRUE(w->Posiziona("2"));
    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_EQ(w->modifica->Descrizione->text(), "Due");
    EXPECT_FALSE(liberaPerAltri(2));
    w->modifica->Descrizione->setText("Secondo");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(descrizione(2), "Secondo");
    EXPECT_EQ(w->vista->Descrizione->text(), "Secondo");
    EXPECT_TRUE(liberaPerAltri(2));

    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    w->Annulla();
    EXPECT_TRUE(liberaPerAltri(2)) << "cancel releases the lock";

    ASSERT_TRUE(w->Posiziona("3"));
    script.expectMessage(ui::Kind::Confirmation, "Confermare l'eliminazione del record?", ui::No);
    w->Elimina();
    EXPECT_EQ(righe(3), 1);
    EXPECT_TRUE(liberaPerAltri(3)) << "giving up releases the lock";
    script.expectMessage(ui::Kind::Confirmation, "Confermare l'eliminazione del record?", ui::Yes);
    w->Elimina();
    EXPECT_EQ(righe(3), 0);
    EXPECT_EQ(w->RigheQuery(), 2);

    ASSERT_TRUE(w->Posiziona("1"));
    script.expectInput({"9"});
    w->Duplica();
    EXPECT_EQ(descrizione(9), "Uno");
    EXPECT_EQ(w->RigaCorrente().testo("CODICE"), "9");
    EXPECT_UI_CLEAN(script);
}

TEST_F(TableWindowContractTest, ARowLockedByAnotherAttachmentCanBeNeitherEditedNorDeleted)
{
    db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
    altra.start();
    db::Query blocco(altro().Archivio(), &altra, "UPDATE PROVA_TABELLA SET CODICE=CODICE WHERE CODICE=2");
    blocco.exec();

    ASSERT_TRUE(w->Posiziona("2"));
    script.expectMessage(ui::Kind::Warning, kInUso);
    w->Edit();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    script.expectMessage(ui::Kind::Warning, kInUso);
    w->Elimina();
    EXPECT_EQ(righe(2), 1);
    script.expectMessage(ui::Kind::Warning, kInUso);
    w->Duplica();

    altra.rollback();
    w->Edit();
    EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

// A delete the database refuses (a rule of another program of the suite)
// is told with the window's head and the database's reason; the row stays,
// its lock ends and the window stays in browse.
TEST_F(TableWindowContractTest, ADeleteTheDatabaseRefusesIsToldWithItsReason)
{
    w.reset();
    sql("CREATE EXCEPTION PROVA_IN_USO 'riga usata da un altro programma'");
    sql("CREATE TRIGGER PROVA_NO_DEL FOR PROVA_TABELLA BEFORE DELETE AS BEGIN EXCEPTION PROVA_IN_USO; END");
    w = std::make_unique<FinestraProva>(dm.get(), sessione.get());
    ASSERT_TRUE(w->Posiziona("2"));
    script.expectMessage(ui::Kind::Confirmation, "Confermare l'eliminazione del record?", ui::Yes);
    script.expectMessage(ui::Kind::Error, "riga usata da un altro programma");
    w->EditFrame1->ButtonElimina->click();
    EXPECT_UI_CLEAN(script);
    ASSERT_FALSE(script.log().isEmpty());
    // The archive's refusal is told as its sentence alone.
    EXPECT_EQ(script.log().last(), "error: riga usata da un altro programma") << script.log().last().toStdString();
    EXPECT_EQ(righe(2), 1);
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_TRUE(liberaPerAltri(2));
}

TEST_F(TableWindowContractTest, AStoreThatHitsNoRowFailsAndWritesNothing)
{
    ASSERT_TRUE(w->Posiziona("2"));
    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    // The lock lost, and the row deleted by another user.
    w->rilascia();
    ASSERT_TRUE(sqlAltro("DELETE FROM PROVA_TABELLA WHERE CODICE=2"));
    w->modifica->Descrizione->setText("Secondo");
    script.expectMessage(ui::Kind::Error, "è già stato eliminato");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);

    // Locked again after the delete: the update hits no row, and says so.
    ASSERT_TRUE(w->blocca("2"));
    script.expectMessage(ui::Kind::Error, "Il record con CODICE \"2\" non esiste più");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_EQ(righe(2), 0) << "nothing is written";
    w->Annulla();
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_UI_CLEAN(script);
}

// A window whose locks have an owner holds no lock transaction: the store,
// the insert and the delete each ask the owner to write under the lock, and
// a write the owner refuses is told and leaves the row as it was.
TEST_F(TableWindowContractTest, AWindowWhoseLocksHaveAnOwnerWritesThroughIt)
{
    ProprietarioBlocchi proprietario(sessione->IBDatabase1);
    w.reset();
    w = std::make_unique<FinestraProva>(dm.get(), sessione.get(), false, &proprietario);

    ASSERT_TRUE(w->Posiziona("2"));
    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_FALSE(liberaPerAltri(2));
    w->modifica->Descrizione->setText("Secondo");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(descrizione(2), "Secondo");
    EXPECT_TRUE(liberaPerAltri(2)) << "the owner's commit ends the lock";

    script.expectInput({"7"});
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    EXPECT_FALSE(liberaPerAltri(7));
    w->modifica->Descrizione->setText("Sette");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(descrizione(7), "Sette");

    ASSERT_TRUE(w->Posiziona("3"));
    script.expectMessage(ui::Kind::Confirmation, "Confermare l'eliminazione del record?", ui::Yes);
    w->Elimina();
    EXPECT_EQ(righe(3), 0);
    EXPECT_EQ(proprietario.chiavi, QStringList({"2", "7", "3"}));

    ASSERT_TRUE(w->Posiziona("1"));
    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    proprietario.rifiuta = true;
    w->modifica->Descrizione->setText("Primo");
    script.expectMessage(ui::Kind::Error, "rifiutata dal proprietario");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_EQ(descrizione(1), "Uno");
    EXPECT_FALSE(liberaPerAltri(1)) << "the row stays protected while the user corrects";
    proprietario.rifiuta = false;
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(descrizione(1), "Primo");
    EXPECT_UI_CLEAN(script);
}

// A window whose table has its owner in a domain: every write of its rows
// (the placeholder, its removal, the store, the delete) goes through the
// owner, in the transaction that holds the lock; the piece still checks the
// rows the owner hit.
TEST_F(TableWindowContractTest, AWindowWhoseTableHasAnOwnerWritesItsRowsThroughIt)
{
    QStringList scritte;
    w->proprietarioRighe = &scritte;

    script.expectInput({"7"});
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    w->Annulla();
    EXPECT_EQ(righe(7), 0);

    script.expectInput({"8"});
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    w->modifica->Descrizione->setText("Otto");
    EXPECT_TRUE(w->Memorizzazione());
    EXPECT_EQ(descrizione(8), "Otto");

    ASSERT_TRUE(w->Posiziona("3"));
    script.expectMessage(ui::Kind::Confirmation, "Confermare l'eliminazione del record?", ui::Yes);
    w->Elimina();
    EXPECT_EQ(righe(3), 0);
    EXPECT_EQ(scritte, QStringList({"+7", "-7", "+8", "=8", "-3"}));

    // An owner's store that hits no row is a failure: told, nothing kept,
    // the row still protected.
    ASSERT_TRUE(w->Posiziona("2"));
    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    w->storeSenzaRiga = true;
    w->modifica->Descrizione->setText("Secondo");
    script.expectMessage(ui::Kind::Error, "Il record con CODICE \"2\" non esiste più");
    EXPECT_FALSE(w->Memorizzazione());
    EXPECT_EQ(w->Stato(), TTabellaForm::Modifica);
    EXPECT_EQ(descrizione(2), "Due");
    EXPECT_FALSE(liberaPerAltri(2));
    w->Annulla();
    EXPECT_UI_CLEAN(script);
}

TEST_F(TableWindowContractTest, PositioningReadsOnOnlyAsFarAsTheRow)
{
    sql("EXECUTE BLOCK AS DECLARE I INTEGER = 10; BEGIN WHILE (I < 2500) DO BEGIN "
        "INSERT INTO PROVA_TABELLA VALUES (:I, 'Riga ' || :I); I = I + 1; END END");
    w->Riapri();
    const int primaLettura = w->RigheQuery();
    ASSERT_LT(primaLettura, 2000) << "the window reads the first rows only";
    // A row past several batches is found, and the window shows it.
    ASSERT_TRUE(w->Posiziona("2400"));
    EXPECT_EQ(w->vista->Descrizione->text(), "Riga 2400");
    EXPECT_EQ(w->RigaCorrente().testo("CODICE"), "2400");
    EXPECT_FALSE(w->Posiziona("77777"));
    EXPECT_EQ(w->RigheQuery(), 2493) << "a key that is not there reads to the end";
    // After a reopen, a row among the first ones leaves the rest unread.
    w->Riapri();
    ASSERT_TRUE(w->Posiziona("12"));
    EXPECT_EQ(w->vista->Descrizione->text(), "Riga 12");
    EXPECT_EQ(w->RigheQuery(), primaLettura);
}

// An edit frame built on first use: nothing of it exists while the user
// browses; editing, or showing its page, builds it once, working as one
// built at the start (in its page, disabled between states, its buttons
// wired).
TEST_F(TableWindowContractTest, AnEditFrameBuiltOnFirstUseWorksAsOneBuiltAtOnce)
{
    w.reset();
    w = std::make_unique<FinestraProva>(dm.get(), sessione.get(), true);
    EXPECT_EQ(w->modifica, nullptr);
    EXPECT_EQ(w->EditFrame2, nullptr);
    EXPECT_EQ(w->NotebookEdit->count(), 2);
    EXPECT_EQ(w->NotebookEdit->tabText(1), "Inserimento");
    EXPECT_FALSE(w->NotebookEdit->isTabEnabled(1));
    EXPECT_EQ(w->vista->Descrizione->text(), "Uno");

    // Edit builds it in its page, filled with the row, enabled.
    ASSERT_TRUE(w->PosizionaRiga(1));
    w->Edit();
    ASSERT_EQ(w->Stato(), TTabellaForm::Modifica);
    ASSERT_NE(w->modifica, nullptr);
    EXPECT_EQ(w->EditFrame2, w->modifica);
    EXPECT_EQ(w->FrameEditazione(), w->modifica);
    EXPECT_EQ(w->modifica->Sessione, sessione.get());
    EXPECT_EQ(w->modifica->DataModuleObject, dm.get());
    EXPECT_TRUE(w->NotebookEdit->widget(1)->isAncestorOf(w->modifica));
    EXPECT_EQ(w->modifica->Descrizione->text(), "Due");
    EXPECT_TRUE(w->modifica->ButtonMemorizza->isEnabled());
    EXPECT_FALSE(liberaPerAltri(2)) << "the row is locked as with a frame built at once";

    // Its store button stores once.
    w->modifica->Descrizione->setText("Seconda");
    w->modifica->ButtonMemorizza->click();
    EXPECT_EQ(w->modifica->validazioni, 1);
    EXPECT_EQ(w->Stato(), TTabellaForm::Consultazione);
    EXPECT_EQ(descrizione(2), "Seconda");
    EXPECT_FALSE(w->modifica->ButtonMemorizza->isEnabled());
    EXPECT_TRUE(liberaPerAltri(2));

    // Another window: showing the edit page builds the frame, disabled.
    w.reset();
    w = std::make_unique<FinestraProva>(dm.get(), sessione.get(), true);
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->modifica, nullptr);
    w->NotebookEdit->widget(1)->show();
    w->NotebookEdit->widget(0)->hide();
    ASSERT_NE(w->modifica, nullptr);
    EXPECT_FALSE(w->modifica->ButtonMemorizza->isEnabled());
    EXPECT_FALSE(w->modifica->ButtonAnnulla->isEnabled());
    EXPECT_TRUE(w->modifica->isVisible());
    // New then works on it.
    script.expectInput({"9"});
    w->Nuovo();
    ASSERT_EQ(w->Stato(), TTabellaForm::Inserimento);
    EXPECT_TRUE(w->modifica->ButtonMemorizza->isEnabled());
    w->modifica->Descrizione->setText("Nove");
    ASSERT_TRUE(w->Memorizzazione());
    EXPECT_EQ(descrizione(9), "Nove");
    EXPECT_UI_CLEAN(script);
}

} // namespace
