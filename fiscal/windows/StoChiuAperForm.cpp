/*
 * Shows the stored list of year closings and reopenings and lets the user undo the last one,
 * recalculate the opening's progressives or add a row by hand. The windows ask, show progress and
 * report; the work itself is done by StoricoChiusure, which signals failure with ErroreChiusura.
 * After an undo or a manual insertion Riapri reloads the list, while a recalculation leaves it as
 * it is. The manual row dialog hands back two dates, and the window inserts them after that dialog
 * is gone. Two entry functions open the window, one blocking until it closes and one returning it
 * to the caller.
 */
#include "fiscal/windows/StoChiuAperForm.h"

#include "fiscal/ChiusuraConti.h"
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

namespace {

// The width is measured on a sample date in the widget's own font, with 14 pixels added for the
// frame and margins, so a whole date fits whatever font is in use.
TEditData *campoData(QWidget *parent, const char *nome)
{
    auto *e = new TEditData(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 14);
    return e;
}

} // namespace

// --- manual row dialog --------------------------------------------------------

TStoChiuAperInsManForm::TStoChiuAperInsManForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("StoChiuAperInsManForm"));
    setWindowTitle(QStringLiteral("Inserimento manuale"));
    dialogs::CaricaIcona(this);
    auto *g = new QGridLayout(this);
    auto *b1 = PulsanteComando(this, "ButtonDataChiusura", QStringLiteral("Data chiusura fittizia"));
    auto *b2 = PulsanteComando(this, "ButtonDataApertura", QStringLiteral("Data apertura fittizia"));
    EditDataChiusura = campoData(this, "EditDataChiusura");
    EditDataApertura = campoData(this, "EditDataApertura");
    g->addWidget(b1, 0, 0);
    g->addWidget(EditDataChiusura, 0, 1);
    g->addWidget(b2, 1, 0);
    g->addWidget(EditDataApertura, 1, 1);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(ButtonOk);
    h->addWidget(ButtonCancel);
    g->addLayout(h, 2, 0, 1, 2);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ControllaManuale gets the two texts together with the DataChiusura and DataApertura members,
// which the caller reads after acceptance. A non-empty return is the message to show: the dialog
// then stays open with the typed text, so the user can correct it.
void TStoChiuAperInsManForm::ButtonOkClick()
{
    const QString errore =
        StoricoChiusure::ControllaManuale(EditDataChiusura->text(), EditDataApertura->text(), DataChiusura, DataApertura);
    if (!errore.isEmpty()) {
        ui::warning(errore);
        return;
    }
    accept();
}

// --- history window ---------------------------------------------------------------

TStoChiuAperForm::TStoChiuAperForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, SituazioneFinestra),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("StoChiuAperForm"));
    TTabXForm *s = m_dm->Sessione();
    QueryLogChiuApeCont = new grid::QXVDataset(s->IBDatabase1, &s->IBTransaction1, this);
    GridLogChiuAperCont = new grid::TQXVGrid(this);
    GridLogChiuAperCont->setObjectName(QStringLiteral("GridLogChiuAperCont"));
    // The grid takes the project code unchanged; the fallback to 519 for a zero code applies to
    // the base class's argument.
    GridLogChiuAperCont->CodiceProgetto = m_dm->CodiceProgetto;
    GridLogChiuAperCont->Utente = s->NumeroUtente;
    GridLogChiuAperCont->setSituazione(SituazioneGriglia);
    GridLogChiuAperCont->NomeTabella = QStringLiteral("LOGCHIUAPECONT");
    GridLogChiuAperCont->TabellaPiccola = true;
    GridLogChiuAperCont->DirectoryBin = s->GetV(QStringLiteral("BinDir"));
    GridLogChiuAperCont->Ditta = s->DittaCorrente;
    GridLogChiuAperCont->setSorgenteDati(QueryLogChiuApeCont);
    // No other line here supplies the list's SQL. The callback has to be in place before
    // Inizializzazione opens the query at the end of the constructor.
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

    // The command handlers catch ErroreChiusura themselves; anything else they throw leaves them
    // and reaches ui::guard, instead of passing straight into Qt's event loop.
    connect(ButtonAnnullaUltimaChiusura, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonAnnullaUltimaChiusuraClick(); }); });
    connect(ButtonRicalcolaProgressivi, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonRicalcolaProgressiviClick(); }); });
    connect(ButtonInserimentoManuale, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonInserimentoManualeClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
    // This comes last because it opens the query, which needs the grid and its source connected,
    // and because restorePosition must follow the default size set above.
    Inizializzazione();
}

TStoChiuAperForm::~TStoChiuAperForm()
{
    // Closing the query stores the grid's layout; the grid goes before its data.
    ui::guard([this] { QueryLogChiuApeCont->close(); });
    // Both objects are also children of the window, and the query was created before the grid.
    // Deleting them by hand fixes the order; each one leaves the parent's child list as it goes,
    // so QObject's destructor does not delete it twice.
    delete GridLogChiuAperCont;
    delete QueryLogChiuApeCont;
}

void TStoChiuAperForm::Inizializzazione()
{
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(QStringLiteral("Storico chiusure e riaperture - Utente: ") + s->GetNomeUser() +
                   QStringLiteral(" - Ditta: ") + s->DittaCorrente);
    dialogs::CaricaIcona(this);
    // The open has a guard of its own, separate from the steps around it: the title is set before
    // it and the position is restored after it.
    ui::guard([this] { QueryLogChiuApeCont->open(); });
    restorePosition();
}

// Called after the log has been changed. The transaction is restarted before the query is opened
// again, and the close is needed because a query left open would keep the rows it has already
// fetched.
void TStoChiuAperForm::Riapri()
{
    m_dm->TransazionePrincipale().restart();
    QueryLogChiuApeCont->close();
    QueryLogChiuApeCont->open();
}

// The undo has two phases. PreparaAnnullamento fills the record and returns a text if the undo
// cannot go on; Domanda builds the question from that record, and Annulla receives the same
// record, so what the user confirms is what is undone.
void TStoChiuAperForm::ButtonAnnullaUltimaChiusuraClick()
{
    StoricoChiusure storico(m_dm);
    StoricoChiusure::Annullamento a;
    const QString avviso = storico.PreparaAnnullamento(a);
    if (!avviso.isEmpty()) {
        ui::warning(avviso);
        return;
    }
    if (!ui::ask(StoricoChiusure::Domanda(a)))
        return;
    // The unique_ptr also removes the progress window when an exception other than ErroreChiusura
    // leaves this method.
    auto com = std::make_unique<TComunicazioneForm>(this, QStringLiteral("Inizializzazione"), false);
    com->show();
    // Annulla calls this to announce its steps. The total of 3 is fixed in the text, so a change
    // in the number of steps there must be made here too: step 2 titled "Saldi" shows "Saldi" and
    // below it "(step 2 di 3)". The work runs on the interface thread, so without processEvents
    // the new text might not be painted before the step ends.
    const auto passo = [&](int i, const QString &titolo) {
        com->SettaMessaggio(titolo + "\r(step " + QString::number(i) + " di 3)");
        com->MostraBarra(true);
        QCoreApplication::processEvents();
    };
    try {
        storico.Annulla(a, passo, com->BarraProgresso);
    } catch (const ErroreChiusura &e) {
        // The progress window goes before the message appears, so the two are not on screen
        // together. The list is not reloaded on this path.
        com.reset();
        ui::error(e.messaggio);
        return;
    }
    com.reset();
    Riapri();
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
        // The bar belongs to the progress window, which therefore has to stay alive until this
        // call returns; both paths reset it afterwards.
        StoricoChiusure(m_dm).RicalcolaProgressivi(com->BarraProgresso);
    } catch (const ErroreChiusura &e) {
        com.reset();
        ui::error(e.messaggio);
        return;
    }
    com.reset();
    ui::information(QStringLiteral("Ricalcolo completato"));
}

void TStoChiuAperForm::ButtonInserimentoManualeClick()
{
    QDate chiusura, apertura;
    {
        // The inner block destroys the dialog before the insertion starts, so the dates are copied
        // out first. Any result other than Accepted leaves without touching the log.
        TStoChiuAperInsManForm f(this);
        if (ui::execModal(&f) != QDialog::Accepted)
            return;
        chiusura = f.DataChiusura;
        apertura = f.DataApertura;
    }
    try {
        StoricoChiusure(m_dm).InserisciManuale(chiusura, apertura);
    } catch (const ErroreChiusura &e) {
        ui::error(e.messaggio);
        return;
    }
    Riapri();
}

// The owner argument is ignored and the window has no parent. The local event loop makes the call
// block until closedForGood arrives, and the signal is connected before show so that it cannot be
// missed. The unique_ptr destroys the window on return. The data module must not be null, since
// the constructor uses it at once.
void MostraStoChiuAperModale(QWidget *, ledger::TDataModuleQuadrel *dataModule)
{
    auto f = std::make_unique<TStoChiuAperForm>(nullptr, dataModule);
    f->setWindowModality(Qt::ApplicationModal);
    QEventLoop attesa;
    QObject::connect(f.get(), &ModuleWindow::closedForGood, &attesa, &QEventLoop::quit);
    f->show();
    attesa.exec();
}

ModuleWindow *ShowStoChiuAperForm(QObject *dataModule, TTabXForm *)
{
    // The cast gives null both for a null pointer and for an object of another type, and the
    // caller then gets null instead of a window. The window is created without a parent, so the
    // caller must see to its lifetime. The session argument is not used: the window takes the
    // session from the data module.
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TStoChiuAperForm(nullptr, dm) : nullptr;
}

} // namespace fiscal::chiusura
