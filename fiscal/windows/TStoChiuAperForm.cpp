/*
 * Lists the past closures and reopenings of the accounts in a grid and offers three operations:
 * undoing the last one, recalculating the progressives and adding a record by hand. The work
 * itself is left to StoricoChiusure, created anew for each click, while the window asks, shows the
 * progress and reports the outcome. Failures arrive as ErroreChiusura and their message is shown.
 * The undo and the manual insert finish by reloading the list through Riapri; the recalculation
 * does not. The window opens either through its factory or modally, holding its caller until it is
 * closed.
 */
#include "fiscal/windows/TStoChiuAperForm.h"
#include "fiscal/windows/TStoChiuAperInsManForm.h"

#include "fiscal/StoricoChiusure.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace fiscal::chiusura;

namespace fiscal::chiusura {

TStoChiuAperForm::TStoChiuAperForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, SituazioneFinestra),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("StoChiuAperForm"));
    TTabXForm *s = m_dm->Sessione();
    // The dataset reads through the session's own connection and transaction, not through private
    // ones.
    QueryLogChiuApeCont = new grid::QXVDataset(s->IBDatabase1, &s->IBTransaction1, this);
    GridLogChiuAperCont = new grid::TQXVGrid(this);
    GridLogChiuAperCont->setObjectName(QStringLiteral("GridLogChiuAperCont"));
    GridLogChiuAperCont->CodiceProgetto = m_dm->CodiceProgetto;
    GridLogChiuAperCont->Utente = s->NumeroUtente;
    GridLogChiuAperCont->setSituazione(SituazioneGriglia);
    GridLogChiuAperCont->NomeTabella = QStringLiteral("LOGCHIUAPECONT");
    GridLogChiuAperCont->TabellaPiccola = true;
    GridLogChiuAperCont->DirectoryBin = s->GetV(QStringLiteral("BinDir"));
    GridLogChiuAperCont->Ditta = s->DittaCorrente;
    GridLogChiuAperCont->setSorgenteDati(QueryLogChiuApeCont);
    // The grid gets a function that supplies the query, so the text of the list stays defined in
    // StoricoChiusure alone.
    GridLogChiuAperCont->collegaFinestra([] { return StoricoChiusure::SqlElenco(); });

    ButtonAnnullaUltimaChiusura =
        PulsanteComando(this, "ButtonAnnullaUltimaChiusura", QStringLiteral("Annulla ultima chiusura/apertura"));
    ButtonRicalcolaProgressivi =
        PulsanteComando(this, "ButtonRicalcolaProgressivi", QStringLiteral("Ricalcola progressivi su apertura corrente"));
    ButtonInserimentoManuale =
        PulsanteComando(this, "ButtonInserimentoManuale", QStringLiteral("Inserisci record chiusura/apertura manuale"));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("Chiudi"));
    auto *tutto = new QVBoxLayout(this);
    tutto->addWidget(GridLogChiuAperCont, 1);
    auto *b = new QHBoxLayout;
    b->addWidget(ButtonAnnullaUltimaChiusura);
    b->addWidget(ButtonRicalcolaProgressivi);
    b->addWidget(ButtonInserimentoManuale);
    b->addStretch(1);
    b->addWidget(ButtonChiudi);
    tutto->addLayout(b);
    resize(900, 420);

    connect(ButtonAnnullaUltimaChiusura, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonAnnullaUltimaChiusuraClick(); }); });
    connect(ButtonRicalcolaProgressivi, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonRicalcolaProgressiviClick(); }); });
    connect(ButtonInserimentoManuale, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonInserimentoManualeClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
    // Comes last because it opens the query, which needs the dataset and the grid already linked.
    Inizializzazione();
}

TStoChiuAperForm::~TStoChiuAperForm()
{
    // Closing the query stores the grid's layout; the grid goes before its data.
    ui::guard([this] { QueryLogChiuApeCont->close(); });
    // Left to the window, its children would be deleted in creation order, the dataset first.
    // Deleting a child also detaches it from its parent, so neither is deleted twice.
    delete GridLogChiuAperCont;
    delete QueryLogChiuApeCont;
}

void TStoChiuAperForm::Inizializzazione()
{
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(QStringLiteral("Storico chiusure e riaperture - Utente: ") + s->GetNomeUser() +
                   QStringLiteral(" - Ditta: ") + s->DittaCorrente);
    dialogs::CaricaIcona(this);
    ui::guard([this] { QueryLogChiuApeCont->open(); });
    restorePosition();
}

// Reloads the list after a change. The transaction is restarted before the query runs again, so
// the rows are read in a new one. Closing also stores the grid's layout, as it does in the
// destructor.
void TStoChiuAperForm::Riapri()
{
    m_dm->TransazionePrincipale().restart();
    QueryLogChiuApeCont->close();
    QueryLogChiuApeCont->open();
}

// Works in two phases around one Annullamento: PreparaAnnullamento fills it or returns the reason
// to stop, Domanda words the question from it, and Annulla carries out exactly what the user
// confirmed.
void TStoChiuAperForm::ButtonAnnullaUltimaChiusuraClick()
{
    StoricoChiusure storico(*m_dm);
    StoricoChiusure::Annullamento a;
    const QString avviso = storico.PreparaAnnullamento(a);
    if (!avviso.isEmpty()) {
        ui::warning(avviso);
        return;
    }
    if (!ui::ask(StoricoChiusure::Domanda(a)))
        return;
    // Held by pointer so that it can be removed before a message box opens, not only at the end of
    // the method.
    auto com = std::make_unique<TComunicazioneForm>(this, QStringLiteral("Inizializzazione"), false);
    com->show();
    // Every step of the undo runs a loop that tells its percentage.
    const auto passo = [&](PassoAnnullamento, int i, const QString &titolo) {
        // For i = 2 the text ends in "(step 2 di N)", N being PassiAnnullamento.
        com->SettaMessaggio(titolo + "\r(step " + QString::number(i) + " di " + QString::number(PassiAnnullamento) + ")");
        com->MostraBarra(true);
        // The undo runs on the interface thread, so without this call the new text would not be
        // painted until the work ended.
        QCoreApplication::processEvents();
    };
    const auto avanzamento = [&](int percento) {
        com->BarraProgresso->setValue(percento);
        QCoreApplication::processEvents();
    };
    QString annullata;
    try {
        annullata = storico.Annulla(a, passo, avanzamento);
    } catch (const ErroreChiusura &e) {
        // The progress box goes before the error is shown. The list is not reloaded on this path.
        com.reset();
        ui::error(e.messaggio);
        return;
    }
    com.reset();
    // The list is reloaded before the returned text is looked at, so it is refreshed also when the
    // undo ends with a warning instead of the completion message.
    Riapri();
    if (!annullata.isEmpty()) {
        ui::warning(annullata);
        return;
    }
    ui::information(QStringLiteral("Elaborazione completata"));
}

void TStoChiuAperForm::ButtonRicalcolaProgressiviClick()
{
    if (!ui::ask(QStringLiteral("Confermare il ricalcolo dei progressivi per l'apertura corrente?")))
        return;
    auto com = std::make_unique<TComunicazioneForm>(this, QStringLiteral("Preparazione elaborazione"), true);
    com->show();
    try {
        com->SettaMessaggio(QStringLiteral("Ricalcolo"));
        // The temporary StoricoChiusure lives until the whole call has returned, so the callback
        // can run throughout the recalculation. It captures com by reference, which is still alive
        // then.
        StoricoChiusure(*m_dm).RicalcolaProgressivi([&](int percento) {
            com->BarraProgresso->setValue(percento);
            QCoreApplication::processEvents();
        });
    } catch (const ErroreChiusura &e) {
        // Only ErroreChiusura is handled here; any other exception leaves the method, and the
        // pointer still removes the progress box.
        com.reset();
        ui::error(e.messaggio);
        return;
    }
    com.reset();
    ui::information(QStringLiteral("Ricalcolo completato"));
}

void TStoChiuAperForm::ButtonInserimentoManualeClick()
{
    // The dates are declared outside the block so that they outlive the input form, which is
    // destroyed before the insert starts. Any result other than Accepted leaves with nothing
    // written.
    QDate chiusura, apertura;
    {
        TStoChiuAperInsManForm f(this);
        if (ui::execModal(&f) != QDialog::Accepted)
            return;
        chiusura = f.DataChiusura;
        apertura = f.DataApertura;
    }
    try {
        StoricoChiusure(*m_dm).InserisciManuale(chiusura, apertura);
    } catch (const ErroreChiusura &e) {
        ui::error(e.messaggio);
        return;
    }
    // Reached only after a successful insert, so that the new record shows in the list.
    Riapri();
}

// Blocks the caller although show() returns at once: the local event loop runs until the window
// emits closedForGood, and the pointer then deletes the form. The owner argument is ignored and
// the window has no parent.
void MostraStoChiuAperModale(QWidget *, ledger::TDataModuleQuadrel *dataModule)
{
    auto f = std::make_unique<TStoChiuAperForm>(nullptr, dataModule);
    // Must precede show(), since a change of modality has no effect on a window already visible.
    f->setWindowModality(Qt::ApplicationModal);
    QEventLoop attesa;
    // Connected before the window is shown, so the signal that ends the wait cannot be missed.
    QObject::connect(f.get(), &ModuleWindow::closedForGood, &attesa, &QEventLoop::quit);
    f->show();
    attesa.exec();
}

// Returns null when the object is null or not the expected data module. The session argument is
// unused, as the form asks the data module for it.
ModuleWindow *ShowStoChiuAperForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TStoChiuAperForm(nullptr, dm) : nullptr;
}

} // namespace fiscal::chiusura
