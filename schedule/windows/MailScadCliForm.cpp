/*
 * Previews the instalments of a customer view and turns them into reminder contacts.
 * SegnalazioniMail checks the browser's current view, composes its statement and runs the dialog
 * modally on it. The dialog gives that statement both to the preview grid, through a dataset with
 * its own transaction, and to SegnalazioniScadenze, which looks up profiles, counts and generates.
 * Typing or picking a profile number starts a short timer that fills the read-only profile fields.
 * Generation reads the number again by itself and ends by passing the new list to Vimbrost.dll.
 */
#include "schedule/windows/MailScadCliForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Library.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"
#include "schedule/SegnalazioniScadenze.h"
#include "schedule/windows/TIntScadForm.h"
#include "schedule/TDataModuleScadPagF.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace schedule {

// Builds the widgets first, then the signal connections, then the preview dataset, which is opened
// last, once the grid has its settings and its statement source. The statement is copied into
// m_sql, so the caller's object need not outlive the call.
TMailScadCliForm::TMailScadCliForm(QWidget *owner, schedule::TDataModuleScadPagF *dm, const schedule::SqlVista &sql)
    : QDialog(owner), m_dm(dm), m_sql(sql)
{
    setObjectName(QStringLiteral("TMailScadCliForm"));
    TTabXForm &s = *dm->Sessione();
    setWindowTitle(QStringLiteral("Segnalazioni mail - Utente: ") + s.GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s.DittaCorrente);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));

    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    ButtonTitoloOperazione = new QPushButton(QStringLiteral("Titolo operaz."), this);
    ButtonTitoloOperazione->setObjectName(QStringLiteral("ButtonTitoloOperazione"));
    EditTitoloOperazione = new QLineEdit(this);
    EditTitoloOperazione->setObjectName(QStringLiteral("EditTitoloOperazione"));
    EditTitoloOperazione->setMaxLength(200);
    g->addWidget(ButtonTitoloOperazione, 0, 0);
    g->addWidget(EditTitoloOperazione, 0, 1, 1, 3);
    ButtonProfiloSegnalazione = new QPushButton(QStringLiteral("&Profilo segnalaz."), this);
    ButtonProfiloSegnalazione->setObjectName(QStringLiteral("ButtonProfiloSegnalazione"));
    EditIDFraseSegnalazScad = new QLineEdit(this);
    EditIDFraseSegnalazScad->setObjectName(QStringLiteral("EditIDFraseSegnalazScad"));
    EditIDFraseSegnalazScad->setMaximumWidth(90);
    StaticTitoloFraseSegnalazScad = new QLineEdit(this);
    StaticTitoloFraseSegnalazScad->setObjectName(QStringLiteral("StaticTitoloFraseSegnalazScad"));
    StaticTitoloFraseSegnalazScad->setReadOnly(true);
    StaticDescrizioneFraseSegnalazScad = new QLineEdit(this);
    StaticDescrizioneFraseSegnalazScad->setObjectName(QStringLiteral("StaticDescrizioneFraseSegnalazScad"));
    StaticDescrizioneFraseSegnalazScad->setReadOnly(true);
    g->addWidget(ButtonProfiloSegnalazione, 1, 0);
    g->addWidget(EditIDFraseSegnalazScad, 1, 1);
    g->addWidget(StaticTitoloFraseSegnalazScad, 1, 2);
    g->addWidget(StaticDescrizioneFraseSegnalazScad, 1, 3);
    StaticTestoFraseSegnalazScad = new QPlainTextEdit(this);
    StaticTestoFraseSegnalazScad->setObjectName(QStringLiteral("StaticTestoFraseSegnalazScad"));
    StaticTestoFraseSegnalazScad->setReadOnly(true);
    StaticTestoFraseSegnalazScad->setMaximumHeight(90);
    g->addWidget(StaticTestoFraseSegnalazScad, 2, 1, 1, 3);
    g->setColumnStretch(3, 1);
    v->addLayout(g);
    v->addWidget(new QLabel(QStringLiteral("Anteprima scadenze:"), this));
    GridAnteprima = new grid::TQXVGrid(this);
    GridAnteprima->setObjectName(QStringLiteral("GridAnteprima"));
    v->addWidget(GridAnteprima, 1);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    ButtonGeneraSegnalazioni = new QPushButton(QStringLiteral("&Genera segnalaz."), this);
    ButtonGeneraSegnalazioni->setObjectName(QStringLiteral("ButtonGeneraSegnalazioni"));
    ButtonChiudi = new QPushButton(QStringLiteral("&Chiudi"), this);
    ButtonChiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    h->addWidget(ButtonGeneraSegnalazioni);
    h->addWidget(ButtonChiudi);
    v->addLayout(h);

    // Waits for a pause in typing: start() on a running timer restarts it, so entering 125 quickly
    // leads to one lookup, 200 ms after the last digit, and not to three.
    TimerProfiloSegnalazione = new QTimer(this);
    TimerProfiloSegnalazione->setSingleShot(true);
    TimerProfiloSegnalazione->setInterval(200);
    // Handlers that reach the database run inside ui::guard, since Qt does not support exceptions
    // leaving a slot.
    connect(TimerProfiloSegnalazione, &QTimer::timeout, this,
            [this] { ui::guard([this] { TimerProfiloSegnalazioneTimer(); }); });
    // The old profile's texts go at once, so they do not stay beside a number they do not belong
    // to while the timer runs.
    connect(EditIDFraseSegnalazScad, &QLineEdit::textChanged, this, [this] {
        StaticTitoloFraseSegnalazScad->clear();
        StaticDescrizioneFraseSegnalazScad->clear();
        StaticTestoFraseSegnalazScad->clear();
        TimerProfiloSegnalazione->start();
    });
    connect(ButtonTitoloOperazione, &QPushButton::clicked, this, [this] { EditTitoloOperazione->setFocus(); });
    connect(ButtonProfiloSegnalazione, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ProfiloSegnalazioneClick(); }); });
    connect(ButtonGeneraSegnalazioni, &QPushButton::clicked, this,
            [this] { ui::guard([this] { GeneraSegnalazioniClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);

    // The preview reads in a transaction of its own. It must exist before the dataset, which is
    // given its raw pointer, and must still be there when the dataset is closed.
    TransactionAnteprima = std::make_unique<db::Transaction>(dm->Archivio(), db::TransactionParams::readCommitted());
    QueryAnteprima = new grid::QXVDataset(dm->Archivio(), TransactionAnteprima.get(), this);
    GridAnteprima->CodiceProgetto = dm->CodiceProgetto;
    GridAnteprima->Utente = s.GetNumUser();
    GridAnteprima->setSituazione(dm->Situazione(45));
    GridAnteprima->NomeTabella = QStringLiteral("SCADCLI");
    GridAnteprima->TabellaPiccola = true;
    GridAnteprima->DirectoryBin = s.GetV(QStringLiteral("BinDir"));
    GridAnteprima->Ditta = s.DittaCorrente;
    GridAnteprima->setSorgenteDati(QueryAnteprima);
    GridAnteprima->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid may add a sort of its own: the view's statement (with its
    // order) is read as a derived table named as the grid's table.
    const db::Sql anteprima = schedule::SegnalazioniScadenze::SqlAnteprima(m_sql);
    // The lambda holds its own copy of the statement, as the local is gone when the constructor
    // ends, and sets the parameters on each call so that they go with the text it returns.
    GridAnteprima->collegaFinestra([this, anteprima] {
        QueryAnteprima->params = m_sql.parametri;
        return anteprima;
    });
    // The grid sets the statement as it opens (collegaFinestra).
    QueryAnteprima->params = m_sql.parametri;
    QueryAnteprima->open();
    resize(1100, 640);
}

// The dataset and the grid are children of the dialog, so Qt deletes them in the base class
// destructor, after the members, TransactionAnteprima included, are already gone. The query is
// therefore closed here, while its transaction still exists; leaving it to the child deletion
// would close it too late.
TMailScadCliForm::~TMailScadCliForm()
{
    QueryAnteprima->StaccaEventi();
    GridAnteprima->ChiudiLetturaAspetto();
    QueryAnteprima->close();
}

// Fills the profile fields from the number typed. Text that is not an integer, or a number with no
// profile, leaves them as the textChanged handler left them: empty.
void TMailScadCliForm::TimerProfiloSegnalazioneTimer()
{
    bool ok = false;
    const int id = EditIDFraseSegnalazScad->text().trimmed().toInt(&ok);
    if (!ok)
        return;
    if (const auto p = schedule::SegnalazioniScadenze(m_dm->Archivio(), m_sql).Profilo(id)) {
        StaticTitoloFraseSegnalazScad->setText(p->titolo);
        StaticDescrizioneFraseSegnalazScad->setText(p->descrizione);
        StaticTestoFraseSegnalazScad->setPlainText(p->testo);
    }
}

void TMailScadCliForm::ProfiloSegnalazioneClick()
{
    EditIDFraseSegnalazScad->setFocus();
    QString scelto;
    m_dm->RicercaFraseSegnalazScad(EditIDFraseSegnalazScad->text(), scelto);
    // An empty scelto means no choice and keeps the typed number. A different number set here
    // fires textChanged, and the timer then loads the profile's texts.
    if (!scelto.isEmpty())
        EditIDFraseSegnalazScad->setText(scelto);
}

// Checks title and profile, asks for confirmation with the number of instalments, generates, then
// opens the list in the contacts library. It returns 0 when it stops before or during the
// generation. Once Genera has succeeded it returns the list's ID even if the library or its
// function is missing, because the list exists by then.
int32_t TMailScadCliForm::GeneraSegnalazioniClick()
{
    if (EditTitoloOperazione->text().isEmpty()) {
        ui::warning(QStringLiteral("E' necessario inserire un titolo operazione"));
        EditTitoloOperazione->setFocus();
        return 0;
    }
    const QString profilo = EditIDFraseSegnalazScad->text().trimmed();
    if (profilo.isEmpty()) {
        ui::warning(QStringLiteral("E' necessario inserire un profilo segnalazione"));
        EditIDFraseSegnalazScad->setFocus();
        return 0;
    }
    bool ok = false;
    const int idProfilo = profilo.toInt(&ok);
    if (!ok) {
        ui::warning(QStringLiteral("E' necessario inserire un profilo segnalazione valido"));
        EditIDFraseSegnalazScad->setFocus();
        return 0;
    }
    TTabXForm &s = *m_dm->Sessione();
    schedule::SegnalazioniScadenze segnalazioni(m_dm->Archivio(), m_sql);
    // Looked up afresh and not taken from the fields on screen: the timer may not have fired yet
    // when the button is pressed, and Genera needs the whole profile.
    const auto profiloScelto = segnalazioni.Profilo(idProfilo);
    if (!profiloScelto) {
        ui::warning(QStringLiteral("Attenzione: il profilo segnalazione indicato non è codificato"));
        return 0;
    }
    const int conteggio = segnalazioni.Conteggio();
    if (!ui::ask(QStringLiteral("Generare i contatti di segnalazione per le ") +
                 fmt::formatFloat(QStringLiteral("###,###,##0"), conteggio) +
                 QStringLiteral(" scadenze visualizzate in anteprima?")))
        return 0;

    const int utente = s.GetNumUser();
    int32_t idLista = 0;
    {
        // The block bounds the life of the notice, so the early return on failure removes it too.
        // Generation runs in this same thread, hence processEvents, which lets the notice paint
        // before the work starts.
        TComunicazioneForm avviso(this, QStringLiteral("Generazione segnalazioni"), true);
        avviso.show();
        QApplication::processEvents();
        try {
            idLista = segnalazioni.Genera(utente, EditTitoloOperazione->text(), *profiloScelto, conteggio,
                                          [&avviso](int percento) { avviso.SettaProgresso(percento); });
        } catch (const schedule::ErroreSegnalazioni &e) {
            // Only ErroreSegnalazioni is handled here; other exceptions go up to the ui::guard
            // around the click.
            ui::error(e.messaggio());
            return 0;
        }
        avviso.close();
    }
    if (QueryAnteprima->isOpen() && QueryAnteprima->fetchedCount() > 0)
        GridAnteprima->setCurrentIndex(GridAnteprima->model()->index(0, GridAnteprima->PrimaColonnaVisibile()));

    auto lib = platform::Library::load(QStringLiteral("Vimbrost.dll"));
    if (!lib) {
        ui::warning(QStringLiteral("Attenzione: file \"Vimbrost.dll\" mancante"));
        return idLista;
    }
    using Anteprima = void (*)(int32_t, int32_t);
    // A lookup by name checks no signature: the type above must match the exported function in its
    // arguments and calling convention, or the call has undefined behaviour.
    auto f = reinterpret_cast<Anteprima>(lib->resolve("AnteprimaListaSel"));
    if (!f) {
        ui::warning(QStringLiteral("Attenzione: funzione \"AnteprimaListaSel\" non trovata nel file \"Vimbrost.dll\""));
        return idLista;
    }
    f(utente, idLista);
    return idLista;
}

// Refuses, in this order, a missing view, a supplier view and a view with no instalments, each
// with its own warning. The dialog is a local object, so the preview query is closed by its
// destructor when this function ends after execModal.
void SegnalazioniMail(TIntScadForm &browser)
{
    schedule::VistaScadenze vista;
    if (!browser.VistaCorrente(vista)) {
        ui::warning(QStringLiteral("Nessuna interrogazione selezionata"));
        return;
    }
    if (browser.Modo().fornitori()) {
        ui::warning(QStringLiteral("Funzione non disponibile per le scadenze fornitori"));
        return;
    }
    if (browser.EditaSca_ConteggioInterrogazione(false) == 0) {
        ui::warning(browser.Modo().storico
                        ? QStringLiteral("Non sono stati trovati dettagli per questa storicizzazione")
                        : QStringLiteral("Non sono state trovate scadenze con i criteri impostati nell'interrogazione "
                                         "corrente"));
        return;
    }
    const schedule::SqlVista sql = schedule::ComponiSQLInterrogazione(browser.Modo(), vista);
    TMailScadCliForm f(&browser, browser.DataModule(), sql);
    ui::execModal(&f);
}

} // namespace schedule
