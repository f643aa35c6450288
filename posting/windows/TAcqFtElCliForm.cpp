/*
 * Previews a folder of electronic invoices and imports the rows of that preview. Codes typed by
 * the user are described beside their fields by single-shot timers, which wait for the typing to
 * pause. The preview fills m_anteprima, the grid is drawn from it and the import is handed the
 * same vector, so the import button stays disabled until a preview finds something to import.
 * After an import the vector holds only the refused rows. The five fields are read from the
 * session's settings at opening and written back at closing.
 */
#include "posting/windows/TAcqFtElCliForm.h"
#include "framework/dbutil/Descrizioni.h"

#include "contracts/QXVDescrittore.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"
#include "posting/LettureAcqFtElCli.h"
#include "posting/windows/AvvisoLavoro.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace posting {

namespace {

constexpr int kProgetto = 519;
const QString kInCorso = QStringLiteral("Elaborazione in corso");

// The settings are matched to the fields by index alone, so this order must be the one of the edit
// arrays in Inizializzazione and closeEvent. Index 2, for example, is the customer in all three.
const char *const kImpostazioni[5] = {"AcqFtElCli_Percorso", "AcqFtElCli_Causale", "AcqFtElCli_Cliente",
                                      "AcqFtElCli_CodIvaN4", "AcqFtElCli_CodIvaN1"};

// Each restart puts off the single timeout, so a code typed quickly is looked up once, 200 ms
// after the last change, and not at each character. The owner deletes the timer.
QTimer *timer(QObject *owner)
{
    auto *t = new QTimer(owner);
    t->setInterval(200);
    t->setSingleShot(true);
    return t;
}

} // namespace

// Builds the controls, connects them and only then calls Inizializzazione, so that the texts
// restored there already pass through the textChanged handlers and start the decoders.
TAcqFtElCliForm::TAcqFtElCliForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(), kProgetto, dataModule->Situazione(63)),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("TAcqFtElCliForm"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    auto *principale = new QVBoxLayout(this);
    auto *alto = new QHBoxLayout;
    principale->addLayout(alto);
    auto *campi = new QGridLayout;
    alto->addLayout(campi, 1);

    ButtonPercorso = new QPushButton(QStringLiteral("Percorso Files"), this);
    ButtonCausale = new QPushButton(QStringLiteral("Causale appoggio"), this);
    ButtonCliente = new QPushButton(QStringLiteral("Cliente generico"), this);
    ButtonCodIVA_N4 = new QPushButton(QStringLiteral("Cod.IVA esenz. (N4)"), this);
    ButtonCodIVA_N1 = new QPushButton(QStringLiteral("Cod.IVA bollo (N1)"), this);
    EditPercorso = new QLineEdit(this);
    EditCausale = new QLineEdit(this);
    EditCliente = new QLineEdit(this);
    EditCliente->setMaxLength(20); // a customer's code
    EditCodIVA_N4 = new QLineEdit(this);
    EditCodIVA_N1 = new QLineEdit(this);
    StaticCausale = new QLabel(this);
    StaticCodIVA_N4 = new QLabel(this);
    StaticCodIVA_N1 = new QLabel(this);
    MemoRagSoc = new QPlainTextEdit(this);
    MemoRagSoc->setReadOnly(true);
    MemoRagSoc->setFixedHeight(22);
    MemoRagSoc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoRagSoc->setFocusPolicy(Qt::NoFocus);
    for (QPushButton *b : {ButtonPercorso, ButtonCausale, ButtonCliente, ButtonCodIVA_N4, ButtonCodIVA_N1})
        b->setFixedWidth(130);
    for (QLineEdit *e : {EditCausale, EditCliente, EditCodIVA_N4, EditCodIVA_N1})
        e->setFixedWidth(90);
    for (QLabel *l : {StaticCausale, StaticCodIVA_N4, StaticCodIVA_N1}) {
        l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        l->setMinimumWidth(300);
    }
    campi->addWidget(ButtonPercorso, 0, 0);
    campi->addWidget(EditPercorso, 0, 1, 1, 2);
    // Pair i and descrizioni[i] share grid row i + 1, so both arrays keep the same order. The
    // customer, at index 1, has a memo where the others have a label.
    const std::pair<QPushButton *, QLineEdit *> righe[] = {
        {ButtonCausale, EditCausale}, {ButtonCliente, EditCliente}, {ButtonCodIVA_N4, EditCodIVA_N4},
        {ButtonCodIVA_N1, EditCodIVA_N1}};
    QWidget *descrizioni[] = {StaticCausale, MemoRagSoc, StaticCodIVA_N4, StaticCodIVA_N1};
    for (int i = 0; i < 4; ++i) {
        campi->addWidget(righe[i].first, i + 1, 0);
        campi->addWidget(righe[i].second, i + 1, 1);
        campi->addWidget(descrizioni[i], i + 1, 2);
    }
    campi->setColumnStretch(2, 1);

    auto *pulsanti = new QVBoxLayout;
    alto->addLayout(pulsanti);
    ButtonAnteprima = new QPushButton(QStringLiteral("Anteprima"), this);
    ButtonAcquisisci = new QPushButton(QStringLiteral("Acquisisci"), this);
    ButtonChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    for (QPushButton *b : {ButtonAnteprima, ButtonAcquisisci, ButtonChiudi}) {
        b->setFixedWidth(110);
        pulsanti->addWidget(b);
    }
    pulsanti->addStretch();

    GridAnteprima = new GrigliaAnteprima(NumeroColonne, this);
    principale->addWidget(GridAnteprima, 3);
    principale->addWidget(new QLabel(QStringLiteral("Riepilogo:"), this));
    MemoRiepilogo = new QPlainTextEdit(this);
    MemoRiepilogo->setReadOnly(true);
    principale->addWidget(MemoRiepilogo, 1);

    TimerCausale = timer(this);
    TimerCliente = timer(this);
    TimerCodIVA_N4 = timer(this);
    TimerCodIVA_N1 = timer(this);

    // Ties a button to a method of the window through ui::guard. The member pointer is captured by
    // value, since the parameter is gone by the time a click arrives.
    auto clic = [this](QPushButton *b, void (TAcqFtElCliForm::*m)()) {
        connect(b, &QPushButton::clicked, this, [this, m] { ui::guard([this, m] { (this->*m)(); }); });
    };
    clic(ButtonPercorso, &TAcqFtElCliForm::ButtonPercorsoClick);
    clic(ButtonCausale, &TAcqFtElCliForm::ButtonCausaleClick);
    clic(ButtonCliente, &TAcqFtElCliForm::ButtonClienteClick);
    clic(ButtonCodIVA_N4, &TAcqFtElCliForm::ButtonCodIVA_N4Click);
    clic(ButtonCodIVA_N1, &TAcqFtElCliForm::ButtonCodIVA_N1Click);
    clic(ButtonAnteprima, &TAcqFtElCliForm::ButtonAnteprimaClick);
    clic(ButtonAcquisisci, &TAcqFtElCliForm::ButtonAcquisisciClick);
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);

    // A change empties the description and restarts the decoder's timer;
    // the folder, the reason and the customer also disable the import.
    const struct {
        QLineEdit *edit;
        QTimer *timer;
        QWidget *descrizione;
        bool disabilita;
        void (TAcqFtElCliForm::*decodifica)();
    } decoder[] = {{EditCausale, TimerCausale, StaticCausale, true, &TAcqFtElCliForm::TimerCausaleTimer},
                   {EditCliente, TimerCliente, MemoRagSoc, true, &TAcqFtElCliForm::TimerClienteTimer},
                   {EditCodIVA_N4, TimerCodIVA_N4, StaticCodIVA_N4, false, &TAcqFtElCliForm::TimerCodIVA_N4Timer},
                   {EditCodIVA_N1, TimerCodIVA_N1, StaticCodIVA_N1, false, &TAcqFtElCliForm::TimerCodIVA_N1Timer}};
    // The table is local to the constructor, so each handler captures copies of the pointers and
    // the flag, not a reference to the entry.
    for (const auto &d : decoder) {
        QTimer *t = d.timer;
        QWidget *descr = d.descrizione;
        const bool disabilita = d.disabilita;
        connect(d.edit, &QLineEdit::textChanged, this, [this, t, descr, disabilita] {
            t->stop();
            if (auto *l = qobject_cast<QLabel *>(descr))
                l->clear();
            else if (auto *m = qobject_cast<QPlainTextEdit *>(descr))
                m->clear();
            t->start();
            if (disabilita)
                ButtonAcquisisci->setEnabled(false);
        });
        auto m = d.decodifica;
        connect(t, &QTimer::timeout, this, [this, m] { ui::guard([this, m] { (this->*m)(); }); });
    }
    connect(EditPercorso, &QLineEdit::textChanged, this, [this] { ButtonAcquisisci->setEnabled(false); });
    Inizializzazione();
}

TAcqFtElCliForm::~TAcqFtElCliForm() = default;

// Fills what depends on the session: the title, the grid's headings and, when the archive is
// connected, the saved fields. The saved position is restored last, after the default size has
// been set.
void TAcqFtElCliForm::Inizializzazione()
{
    dialogs::CaricaIcona(this);
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(QStringLiteral("Acquisizione fatture elettroniche clienti - Utente: ") + s->GetNomeUser()
                   + QStringLiteral(" - Ditta: ") + s->DittaCorrente);
    const QStringList titoli = {"Data doc.", "N° doc.",        "P.IVA Cli.", "C.F. Cli.",  "Cognome", "Nome",
                                "Rag. Soc.", "Tot. Documento", "Importo N1", "Importo N4", "Status"};
    GridAnteprima->setHorizontalHeaderLabels(titoli);
    // One width per column, in the order of Colonna. The ten columns before the status add up to
    // 1300 pixels, which fits the default window width of 1340.
    const int larghezze[NumeroColonne] = {80, 80, 110, 130, 200, 200, 200, 100, 100, 100, 300};
    for (int c = 0; c < NumeroColonne; ++c)
        GridAnteprima->setColumnWidth(c, larghezze[c]);
    ButtonAcquisisci->setEnabled(false);
    // As wide as the screen allows: the columns up to the amounts show
    // without scrolling (the status, last, takes what is left).
    resize(1340, 680);
    if (m_dm->Connesso()) {
        QLineEdit *edit[5] = {EditPercorso, EditCausale, EditCliente, EditCodIVA_N4, EditCodIVA_N1};
        for (int i = 0; i < 5; ++i)
            edit[i]->setText(s->ValoreTabX(QString::fromLatin1(kImpostazioni[i]), true));
        ButtonAcquisisci->setEnabled(false);
    }
    restorePosition();
}

// --- decoders and searches ---------------------------------------------------------

void TAcqFtElCliForm::TimerCausaleTimer()
{
    // The decoder can also be called directly; stopping the timer then drops the pending timeout,
    // so the same code is not decoded a second time.
    TimerCausale->stop();
    ledger::TCausale c;
    if (!EditCausale->text().trimmed().isEmpty() && m_dm->DecodificaCausale(EditCausale->text().trimmed(), c))
        StaticCausale->setText(c.Descrizione);
}

// The memo is written only when a customer is found; otherwise it stays as the change handler left
// it, empty.
void TAcqFtElCliForm::TimerClienteTimer()
{
    TimerCliente->stop();
    const QString codice = EditCliente->text();
    if (codice.isEmpty())
        return;
    if (const auto ragSoc = posting::RagioneSocialeCliente(m_dm->Archivio(), m_dm->TransazionePrincipale(), codice))
        MemoRagSoc->setPlainText(*ragSoc);
}

void TAcqFtElCliForm::TimerCodIVA_N4Timer()
{
    TimerCodIVA_N4->stop();
    StaticCodIVA_N4->setText(DecodificaCodIva(EditCodIVA_N4->text()));
}

void TAcqFtElCliForm::TimerCodIVA_N1Timer()
{
    TimerCodIVA_N1->stop();
    StaticCodIVA_N1->setText(DecodificaCodIva(EditCodIVA_N1->text()));
}

// The code is looked up as an integer: 22 with blanks around it is read as 22, while 22a fails the
// conversion and gives an empty text without a query.
QString TAcqFtElCliForm::DecodificaCodIva(const QString &codice)
{
    bool ok = false;
    const qint64 n = codice.trimmed().toLongLong(&ok);
    if (codice.trimmed().isEmpty() || !ok)
        return {};
    return dbutil::LeggiDescrizione(m_dm->TransazionePrincipale(), {"CODIVA", "DESCRIZIONEESTESA"}, n).testo();
}

// Starts from the data module's own descriptor for the VAT-code search, narrows it with a filter
// on CODICE and passes it on as text. The answer stays empty when the search sets no code, and the
// two callers then leave their field alone.
QString TAcqFtElCliForm::RicercaCodiceIva(const QString &inizio, const QString &natura)
{
    QXVDescrittore d;
    QXVDescrittore::leggi(m_dm->DescrittoreRicerca(ledger::TipoRicerca::CodiceIva, inizio), d);
    d.CodiceProgettoForm = kProgetto;
    d.CodiceProgetto = kProgetto;
    d.ConFiltro = true;
    // The nature is one of the window's two constants, never typed text.
    d.FiltroValore = posting::FiltroCodiciIvaSenzaAliquota(natura);
    d.FiltroCampo = QStringLiteral("CODICE");
    QString risposta;
    m_dm->RicercaQXVForm(d.testo(), risposta);
    return risposta;
}

void TAcqFtElCliForm::ButtonPercorsoClick()
{
    TSelDirForm f(this, EditPercorso->text());
    // An accepted dialog with an empty path counts as no choice, so the field keeps its folder. A
    // different folder fires textChanged, which disables the import until the next preview.
    if (ui::execModal(&f) == QDialog::Accepted && !f.Percorso.isEmpty())
        EditPercorso->setText(f.Percorso);
}

void TAcqFtElCliForm::ButtonCausaleClick()
{
    // The search writes its answer here, and an empty one leaves the field untouched. A different
    // code starts the decoder and disables the import through textChanged.
    QString codice;
    m_dm->RicercaCausale(EditCausale->text(), codice);
    if (!codice.isEmpty())
        EditCausale->setText(codice);
}

void TAcqFtElCliForm::ButtonClienteClick()
{
    QString codice;
    m_dm->RicercaCliente(EditCliente->text(), codice);
    if (!codice.isEmpty())
        EditCliente->setText(codice);
}

void TAcqFtElCliForm::ButtonCodIVA_N4Click()
{
    // Choosing a VAT code does not disable the import, here or for N1: the preview does not take
    // these codes, and Acquisisci receives them as they stand when it is called.
    const QString codice = RicercaCodiceIva(EditCodIVA_N4->text(), QStringLiteral("N4"));
    if (!codice.isEmpty())
        EditCodIVA_N4->setText(codice);
}

void TAcqFtElCliForm::ButtonCodIVA_N1Click()
{
    const QString codice = RicercaCodiceIva(EditCodIVA_N1->text(), QStringLiteral("N1"));
    if (!codice.isEmpty())
        EditCodIVA_N1->setText(codice);
}

// --- preview -------------------------------------------------------------------------

void TAcqFtElCliForm::ButtonAnteprimaClick()
{
    std::optional<posting::EsitoAnteprimaFtEl> esito;
    {
        // The inner block destroys the notice before the messages below, so it is hidden before a
        // dialog opens. The hook empties the old preview at the first progress and not at the
        // click, since a run refused earlier must leave it on screen.
        AvvisoLavoro avviso(this, kInCorso, [this] {
            MemoRiepilogo->clear();
            SvuotaAnteprima();
        });
        esito = posting::AcquisizioneFtElCli(*m_dm).Anteprima(EditPercorso->text().trimmed(),
                                                              EditCausale->text().trimmed(), avviso.Interlocutore());
    }
    if (!esito)
        return;
    if (!esito->Errore.isEmpty()) {
        // The preview stopped on the database's failure: the error is what
        // the user reads, never a completion; nothing is left to import.
        MemoRiepilogo->appendPlainText(QStringLiteral("Inizio caricamento anteprima"));
        MemoRiepilogo->appendPlainText(QStringLiteral("Caricamento anteprima non completato: ") + esito->Errore);
        ButtonAcquisisci->setEnabled(false);
        ui::error(esito->Errore);
        return;
    }
    // Only a preview without an error stores its rows. They are moved in before MostraAnteprima,
    // which draws from m_anteprima and not from the result.
    m_anteprima = std::move(esito->Righe);
    for (const QString &riga : esito->Memo)
        MemoRiepilogo->appendPlainText(riga);
    MostraAnteprima();
    // Rows alone are not enough: a preview of 10 documents with DaAcquisire at 0 is shown but
    // leaves the import disabled.
    ButtonAcquisisci->setEnabled(esito->DaAcquisire > 0);
    ui::information(QStringLiteral("Caricamento anteprima completato"));
}

// Empties the vector and the grid together, so that what the user sees and what an import would
// receive stay the same.
void TAcqFtElCliForm::SvuotaAnteprima()
{
    m_anteprima.clear();
    GridAnteprima->setRowCount(0);
}

void TAcqFtElCliForm::MostraAnteprima()
{
    // Repainting is suspended while the rows are added and resumed at the end, so a long preview
    // is not redrawn row by row.
    GridAnteprima->setUpdatesEnabled(false);
    GridAnteprima->setRowCount(0);
    const QString formato = QStringLiteral(",0.00");
    for (const posting::RigaAnteprimaFtEl &a : m_anteprima) {
        using Colore = GrigliaAnteprima::Stato;
        const auto metti = GridAnteprima->AggiungiRiga(a.Errore() ? Colore::Errori : Colore::Normale);
        metti(ColDataDoc, fmt::dateToStr(a.DataDoc));
        metti(ColNumeroDoc, a.NumeroDoc);
        metti(ColPICli, a.PICli);
        metti(ColCFCli, a.CFCli);
        metti(ColCognome, a.Cognome);
        metti(ColNome, a.Nome);
        metti(ColRagSoc, a.RagSoc);
        metti(ColTotaleDocumento, a.TotaleDocumento.format(formato), true);
        metti(ColImportoN1, a.ImportoN1.format(formato), true);
        metti(ColImportoN4, a.ImportoN4.format(formato), true);
        metti(ColStatus, a.Status);
    }
    if (!m_anteprima.empty())
        GridAnteprima->setCurrentCell(0, 0);
    GridAnteprima->setUpdatesEnabled(true);
}

// --- import ----------------------------------------------------------------------------

void TAcqFtElCliForm::ButtonAcquisisciClick()
{
    std::optional<posting::EsitoAcquisizione> esito;
    {
        // The hook empties only the summary: the rows are the input of the import and must still
        // be there if it is refused.
        AvvisoLavoro avviso(this, kInCorso, [this] { MemoRiepilogo->clear(); });
        esito = posting::AcquisizioneFtElCli(*m_dm).Acquisisci(EditCausale->text().trimmed(), EditCliente->text(),
                                                               EditCodIVA_N4->text(), EditCodIVA_N1->text(),
                                                               m_anteprima, avviso.Interlocutore());
    }
    if (!esito)
        return;
    // The old rows go first, whatever the outcome, then the refused ones take their place in both
    // the vector and the grid.
    SvuotaAnteprima();
    // What the writer refused stays on screen, red with its reason, so the
    // user sees which documents are still to be booked; it is no preview to
    // import again.
    m_anteprima = std::move(esito->NonAcquisite);
    MostraAnteprima();
    if (!m_anteprima.empty())
        ButtonAcquisisci->setEnabled(false);
    for (const QString &riga : esito->Memo)
        MemoRiepilogo->appendPlainText(riga);
    // A write the archive stopped ends the import there: it is no completion.
    if (esito->Interrotta)
        ui::error(QStringLiteral("Elaborazione interrotta"));
    // The documents are written, their register's last protocol is not:
    // the next numbering would start below them.
    else if (!esito->RegistroNonAggiornato.isEmpty())
        ui::warning(QStringLiteral("Documenti acquisiti, ma l'ultimo protocollo del registro IVA non è stato "
                                   "aggiornato: %1\r\rControllare l'ultimo protocollo del registro prima di "
                                   "protocollare altri documenti.")
                        .arg(esito->RegistroNonAggiornato));
    else
        ui::information(QStringLiteral("Elaborazione completata"));
}

// Saves the five fields under the names they were read from, only while the archive is connected,
// then passes the event to the base class.
void TAcqFtElCliForm::closeEvent(QCloseEvent *e)
{
    if (m_dm->Connesso()) {
        TTabXForm *s = m_dm->Sessione();
        QLineEdit *edit[5] = {EditPercorso, EditCausale, EditCliente, EditCodIVA_N4, EditCodIVA_N1};
        ui::guard([&] {
            for (int i = 0; i < 5; ++i)
                s->SettaValoreTabX(QString::fromLatin1(kImpostazioni[i]), edit[i]->text(), true);
        });
    }
    ModuleWindow::closeEvent(e);
}

// Gives null when the data module is of another type or not connected, and also when the
// constructor throws a database error, which is shown to the user first.
ModuleWindow *ShowAcqFtElCliForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    if (!dm || !dm->Connesso())
        return nullptr;
    try {
        return new TAcqFtElCliForm(nullptr, dm);
    } catch (const db::Error &e) {
        ui::error(e.message());
        return nullptr;
    }
}

} // namespace posting
