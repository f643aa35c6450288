/*
 * Runs the monthly invoice summary from a window: month and year, once confirmed, go to a
 * RiepilogoFatture made for that run, whose reports fill a progress panel and whose lines end up
 * in the memo. The constructor builds and connects the controls, then calls Inizializzazione,
 * which writes the exclusion lists into two labels; each run reads them back from there. The stock
 * data module is owned here but lent to the processing data module, so the link has to be cleared
 * before it is freed. The table buttons call a function resolved from another library.
 */
#include "documents/windows/RiepFatForm.h"

#include "contracts/QXVFormTabella.h"
#include "documents/RiepilogoFatture.h"
#include "documents/TDataModuleBruvoElab.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "platform/core/Library.h"
#include "platform/ui/Interaction.h"
#include "stock/TDataModuleMagF.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace documents {

namespace {
// A width fixes the label for text that is set or grows later: Label10 starts as "0" but keeps 120
// pixels for larger counts. With w = 0 the label shrinks to the text it has now. The parent widget
// owns the label.
QLabel *etichetta(QWidget *p, const QString &testo, int x, int y, int w = 0, bool teal = false)
{
    auto *l = new QLabel(testo, p);
    l->move(x, y);
    if (w)
        l->resize(w, l->sizeHint().height());
    else
        l->adjustSize();
    if (teal)
        l->setStyleSheet(QStringLiteral("color: teal;"));
    return l;
}
} // namespace

// dataModule must not be null: the base class initialiser already asks it for the session.
// ShowRiepFatForm checks this before constructing.
TRiepFatForm::TRiepFatForm(QWidget *owner, TDataModuleBruvoElab *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(), 0, 0), m_dm(dataModule)
{
    m_dm->SettaInterlocutore(ui::interlocutore());
    setObjectName(QStringLiteral("RiepFatForm"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    // The controls are placed by coordinates, without a layout, so the size is fixed to suit them:
    // the memo ends at 16 + 668 = 684 across and 284 + 173 = 457 down, a margin of 16 on both
    // sides.
    setFixedSize(700, 473);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Label1 = etichetta(this, QStringLiteral("In questa sezione vengono aggiornate le anagrafiche clienti e"), 16, 12);
    Label2 = etichetta(this, QStringLiteral("fornitori con il riepilogo delle fatture, con informazioni"), 16, 30);
    Label3 = etichetta(this, QStringLiteral("relative a: Totale Fatture, Totale Imponibile, Totale IVA, e"), 16, 48);
    Label4 = etichetta(this, QStringLiteral("Totale per Tipo Esenzione."), 16, 66);

    ButtonMese = PulsanteComando(this, QString(), QStringLiteral("Mese"));
    ButtonMese->setGeometry(16, 100, 60, 24);
    EditMese = new QLineEdit(this);
    EditMese->setObjectName(QStringLiteral("EditMese"));
    EditMese->setGeometry(80, 100, 50, 24);
    ButtonAnno = PulsanteComando(this, QString(), QStringLiteral("Anno"));
    ButtonAnno->setGeometry(150, 100, 60, 24);
    EditAnno = new QLineEdit(this);
    EditAnno->setObjectName(QStringLiteral("EditAnno"));
    EditAnno->setGeometry(214, 100, 70, 24);

    ButtonElabora = PulsanteComando(this, QString(), QStringLiteral("Elabora"));
    ButtonElabora->setGeometry(479, 12, 205, 28);
    ButtonMostraConsolidamenti = PulsanteComando(this, QString(), QStringLiteral("Mostra consolidamenti cli"));
    ButtonMostraConsolidamenti->setGeometry(479, 46, 205, 28);
    ButtonMostraConsolidamentiFor = PulsanteComando(this, QString(), QStringLiteral("Mostra consolidamenti for"));
    ButtonMostraConsolidamentiFor->setGeometry(479, 80, 205, 28);
    ButtonChiudi = PulsanteComando(this, QString(), QStringLiteral("Ch&iudi"));
    ButtonChiudi->setGeometry(479, 114, 205, 28);

    Label5 = etichetta(this, QStringLiteral("Esclusioni"), 16, 140, 0, true);
    Label11 = etichetta(this, QStringLiteral("Causali:"), 16, 160, 0, true);
    // Created empty, so it needs its width now: adjustSize would fit it to no text, and the list
    // arrives only in Inizializzazione. 110 + 574 = 684 lines it up with the panel's right edge.
    LabelEsclusioniCausali = etichetta(this, QString(), 110, 160, 574, true);
    Label12 = etichetta(this, QStringLiteral("Registri IVA:"), 16, 180, 0, true);
    LabelEsclusioniRegistriIVA = etichetta(this, QString(), 110, 180, 574, true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setGeometry(16, 206, 668, 70);
    // The progress labels are children of the panel: their coordinates count from its corner, and
    // they appear and disappear with it.
    Label6 = etichetta(Panel1, QStringLiteral("Elaborazione in corso ....."), 10, 6, 590);
    Label7 = etichetta(Panel1, QStringLiteral("Tot. record da elaborare:"), 10, 26);
    Label10 = etichetta(Panel1, QStringLiteral("0"), 200, 26, 120);
    Label8 = etichetta(Panel1, QStringLiteral("Tot. record elaborati :"), 10, 46);
    Label9 = etichetta(Panel1, QStringLiteral("0"), 200, 46, 120);
    Panel1->hide();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setGeometry(16, 284, 668, 173);

    // Handlers that can throw go through ui::guard, since Qt does not support exceptions leaving a
    // slot; Chiudi only closes the window and is connected directly.
    connect(ButtonElabora, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonElaboraClick(); }); });
    connect(ButtonMostraConsolidamenti, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonMostraConsolidamentiClick(); }); });
    connect(ButtonMostraConsolidamentiFor, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonMostraConsolidamentiForClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { ButtonChiudiClick(); });

    Inizializzazione();
}

TRiepFatForm::~TRiepFatForm() = default;

// Icon and title are set even without a connection; in that case the stock data module is not
// created and the exclusion labels stay blank.
void TRiepFatForm::Inizializzazione()
{
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\BRUVODOC.ICO"));
    TTabXForm *s = session();
    setWindowTitle(QStringLiteral("Riepilogo Fatture Clienti / Fornitori - Utente: ") + s->GetNomeUser() +
                   QStringLiteral(" - Ditta: ") + s->DittaCorrente);
    if (!s->IBDatabase1.connected())
        return; // the road has said so; every later query would fail
    // The unique_ptr is the owner; m_dm is handed a bare pointer, which beforeRelease takes back.
    m_mag = std::make_unique<stock::TDataModuleMagF>(nullptr, s);
    m_mag->SettaInterlocutore(ui::interlocutore());
    m_dm->SettaDataModuleMagF(m_mag.get());
    LabelEsclusioniCausali->setText(s->ValoreTabX(QStringLiteral("CAUSALI_ESCLUSE_DA_CONS_FT"), false));
    LabelEsclusioniRegistriIVA->setText(s->ValoreTabX(QStringLiteral("REGISTRI_ESCLUSI_DA_CONS_FT"), false));
}

// Afterwards DataModuleMagF() returns null. The reset does nothing if the missing connection left
// m_mag empty.
void TRiepFatForm::beforeRelease()
{
    // The stock data module goes first, before the data module that refers to it.
    m_dm->SettaDataModuleMagF(nullptr);
    m_mag.reset();
}

// Month and year are passed as typed, and the calculation's own verdict is returned.
bool TRiepFatForm::CalcolaProgressivi(const QString &mese, const QString &anno)
{
    documents::RiepilogoFatture r(session()->IBDatabase1);
    r.SettaEsclusioni(LabelEsclusioniCausali->text(), LabelEsclusioniRegistriIVA->text());
    // The panel appears with the first progress report: a month or year
    // refused before anything runs leaves it hidden, not showing the last
    // run's figures beside the refusal.
    r.Avanzamento = [this](const QString &stato, int totale, int elaborati) {
        // A report with an empty text updates only the counts and leaves the last phase
        // description standing.
        if (!stato.isEmpty())
            Label6->setText(stato);
        Label10->setText(QString::number(totale));
        Label9->setText(QString::number(elaborati));
        Panel1->show();
        // repaint() draws at once; update() would only queue the drawing for the event loop, which
        // is waiting for this handler to return.
        Panel1->repaint();
    };
    // Hides the panel on every way out of this method, an exception from the calculation included.
    struct Nascondi {
        QFrame *p;
        ~Nascondi() { p->hide(); }
    } nascondi{Panel1};
    const bool ok = r.CalcolaProgressivi(mese, anno, ui::interlocutore());
    // Reached whether the result is true or false, but not after an exception. The lines are
    // appended below those of earlier runs.
    for (const QString &riga : r.Memo)
        Memo1->appendPlainText(riga);
    return ok;
}

// Only empty fields are stopped here; whether the text is a usable month or year is left to the
// calculation. The closing message appears only when it returns true.
void TRiepFatForm::ButtonElaboraClick()
{
    if (EditMese->text().isEmpty()) {
        ui::warning(QStringLiteral("Impostare mese"));
        return;
    }
    if (EditAnno->text().isEmpty()) {
        ui::warning(QStringLiteral("Impostare anno"));
        return;
    }
    if (ui::message(ui::Kind::Confirmation, QStringLiteral("Confermare elaborazione Calcolo Progressivi?"),
                    ui::Ok | ui::Cancel, ui::Ok) != ui::Ok)
        return;
    if (CalcolaProgressivi(EditMese->text(), EditAnno->text()))
        ui::information(QStringLiteral("Elaborazione terminata!"));
}

// Does nothing, without a message, if the library or the function in it is not found.
void TRiepFatForm::mostraTabella(const QString &descrizione)
{
    auto lib = platform::Library::load(QString::fromLatin1(QXVFormLibreria));
    if (!lib)
        return;
    // The compiler cannot check this cast: the exported function must have exactly the signature
    // of ShowQXVFormYFn. lib stays in scope during the call because the address is valid only
    // while the library is loaded.
    if (auto fn = reinterpret_cast<ShowQXVFormYFn>(lib->resolve(QXVFormFunzione))) {
        // Held in a named variable so that the buffer behind constData() lives until the call
        // returns.
        const QByteArray testo = descrizione.toUtf8();
        fn(int32_t(session()->GetNumUser()), int32_t(0), testo.constData());
    }
}

// The description is all that tells this button's call from the suppliers' one.
void TRiepFatForm::ButtonMostraConsolidamentiClick() { mostraTabella(documents::DescrizioneConsolidamentiClienti()); }

void TRiepFatForm::ButtonMostraConsolidamentiForClick()
{
    mostraTabella(documents::DescrizioneConsolidamentiFornitori());
}

void TRiepFatForm::ButtonChiudiClick() { close(); }

// Returns null if the object is null or of another class. The session argument is not used: the
// window takes its session from the data module.
ModuleWindow *ShowRiepFatForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<TDataModuleBruvoElab *>(dataModule);
    return dm ? new TRiepFatForm(nullptr, dm) : nullptr;
}

} // namespace documents
