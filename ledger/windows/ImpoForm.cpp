/*
 * Shows the accounting settings of the current company on tabbed pages and stores the edited ones.
 * The page builders register, under a setting's key, its control and two functions: one loads a
 * stored text, the other gives the text to store. Opening loads the settings and keeps two
 * snapshots, the stored texts and what the controls then give back. Ok runs Controlla and, if it
 * finds nothing wrong, Memorizza, which uses both snapshots to choose what to write in one
 * transaction. Code boxes also look up a description shortly after their text changes.
 */
#include "ledger/windows/ImpoForm.h"
#include "framework/dbutil/Descrizioni.h"
#include "framework/forms/TTabellaForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/session/ImpostazioniTabX.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/EditData.h"
#include "ledger/CampiFornitore.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TRSottoContoForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/db/ReadScope.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>


namespace ledger {

namespace {

// The first four characters of an entry are the value that gets stored, so a new entry must begin
// with its four-character code. The empty first item stands for no choice and is stored as an
// empty text.
const QStringList kRegimiFiscali = {
    QString(),
    QStringLiteral("RF01 Ordinario"),
    QStringLiteral("RF02 Contribuenti minimi"),
    QStringLiteral("RF04 Agricoltura e attività connesse e pesca"),
    QStringLiteral("RF05 Vendita sali e tabacchi"),
    QStringLiteral("RF06 Commercio dei fiammiferi"),
    QStringLiteral("RF07 Editoria"),
    QStringLiteral("RF08 Gestione di servizi di telefonia pubblica"),
    QStringLiteral("RF09 Rivendita di doc. di trasp. pubblico e di sosta"),
    QStringLiteral("RF10 Intrattenimenti, giochi e altre attività"),
    QStringLiteral("RF11 Agenzie di viaggi e turismo "),
    QStringLiteral("RF12 Agriturismo "),
    QStringLiteral("RF13 Vendite a domicilio"),
    QStringLiteral("RF14 Rivendita di beni usati, di oggetti d’arte, ec.."),
    QStringLiteral("RF15 Agenzie di vendite all’asta di oggetti d’arte"),
    QStringLiteral("RF16 IVA per cassa P.A."),
    QStringLiteral("RF17 IVA per cassa"),
    QStringLiteral("RF18 Altro"),
    QStringLiteral("RF19 Forfettario"),
};

// Reading order of the settings at opening.
const char *const kOrdineLettura[] = {
    "FTE_CFCedente", "FTE_PICedente", "FTE_TelefonoCedente", "FTE_EmailCedente", "FTE_RagSocCedente",
    "FTE_CognomeCedente", "FTE_NomeCedente", "FTE_RegimeFiscaleCedente", "FTE_CittaCedente",
    "FTE_IndirizzoCedente", "FTE_CivicoCedente", "FTE_CapCedente", "FTE_ProvinciaCedente",
    "FTE_NazioneCedente", "AnnoCorrente", "TipoLiqIva", "AnnoNPagStampFisc", "MetodoCalcoloIVADetr",
    "ContoErarioIVAAcq", "ContoErarioIVAVen", "FTE_CodAteco_Cedente", "PercProRata", "TipoPercProRata",
    "EvidenziaIntra", "IvaEsigDiff", "AbilitaGestFTFuoriMese", "MessaInCompIva", "DicituraIVAInCompUtil",
    "ContoIvaInComp", "DataRegistrazione", "BloccaReg", "AbilitaBloccoData", "DataLimiteBlocco",
    "CausaleBolleDoga", "CausaleGiroBolleDoga", "CausaleAcqRevChar", "CausaleVenCompRevChar",
    "CausaleGiroRevChar", "CampoRifCliRevChar", "ContoRicaviRevChar", "CodIVAAcqReverse",
    "MetodoComponesiRitAcc", "MetodoDataPagamentoRitAcc", "ModoContabScad", "EffettiSommaUniti",
    "EffettiNoCheckCont", "EffettiCliMultipli", "EffettiCliConScad", "OrdineDescSupp", "ColonnaRiportoSaldo",
    "DataInizioPartitarioDefault", "Mastro1Cli", "Mastro2Cli", "Mastro3Cli", "Mastro4Cli", "Mastro5Cli",
    "Mastro1For", "Mastro2For", "Mastro3For", "Mastro4For", "Mastro5For", "REGISTRI_ESCLUSI_DA_CONS_FT",
    "CAUSALI_ESCLUSE_DA_CONS_FT", "ProfittiPerditeConto", "UtileEsercizioConto", "PerditaEsercizioConto",
    "BilancioChiusuraConto", "BilancioAperturaConto", "CauGiroContiEc", "CauProfPerAUtPer", "CauChiuConPat",
    "CauApConPat"};

// Writing order at "Ok": the reading order, with the grouped-bills criterion
// written before the way the deadlines are posted.
std::vector<const char *> OrdineScrittura()
{
    // The array holds string literals, so copying the pointers is enough and they stay valid after
    // the return. The same array feeds loading and saving: a control registered under a key that
    // is not listed there is neither loaded nor stored.
    std::vector<const char *> r(std::begin(kOrdineLettura), std::end(kOrdineLettura));
    const auto modo = std::find_if(r.begin(), r.end(), [](const char *k) { return qstrcmp(k, "ModoContabScad") == 0; });
    const auto somma = std::find_if(r.begin(), r.end(), [](const char *k) { return qstrcmp(k, "EffettiSommaUniti") == 0; });
    // Moves EffettiSommaUniti into the place of ModoContabScad and shifts what lay between one
    // step on; as the two are neighbours, they swap. Both keys must be in the list, with
    // ModoContabScad first, or the iterators no longer form a valid range.
    std::rotate(modo, somma, somma + 1);
    return r;
}

// The item of a radio group stored as its number: that item when the text
// is a number of the group, else item 0.
std::function<int(const QString &)> indiceNumerico(int voci)
{
    return [voci](const QString &t) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        // With 4 items, "2" gives 2, while "4", "-1", "x" and an empty text give 0.
        return (ok && n >= 0 && n < voci) ? n : 0;
    };
}

// The item whose stored value is the text, else `assente`.
std::function<int(const QString &)> indiceDiValore(const QStringList &valori, int assente)
{
    // The list is captured by value because the returned function is kept with the setting and
    // outlives this call. The comparison is exact, upper and lower case included.
    return [valori, assente](const QString &t) {
        const int i = int(valori.indexOf(t));
        return i >= 0 ? i : assente;
    };
}

QWidget *pagina(QWidget *contenuto)
{
    auto *scorrimento = new QScrollArea;
    // Lets the page grow with the window; without it the content would keep its own size inside
    // the scroll area. setWidget then makes the scroll area the owner of the content.
    scorrimento->setWidgetResizable(true);
    scorrimento->setFrameShape(QFrame::NoFrame);
    scorrimento->setWidget(contenuto);
    return scorrimento;
}

QGroupBox *gruppo(const QString &titolo, QGridLayout *&griglia)
{
    auto *g = new QGroupBox(titolo);
    griglia = new QGridLayout(g);
    // The rows built on this grid put the caption in column 0, the edit in column 1 and, for code
    // boxes, the description in column 2, so the spare width goes to the edits.
    griglia->setColumnStretch(1, 1);
    return g;
}

} // namespace

// ---------------------------------------------------------------------------
const QStringList &TImpoForm::Pagine()
{
    // The order must match the order in which the constructor adds the pages: a tab's index is
    // used as the page's index, and Controlla takes the page name for its message from here by
    // that same index.
    static const QStringList p = {QStringLiteral("Ditta"),           QStringLiteral("Registrazioni"),
                                  QStringLiteral("Contabilizzazione"), QStringLiteral("Partitari"),
                                  QStringLiteral("Conti"),           QStringLiteral("Consolidamenti"),
                                  QStringLiteral("Chiu. Aper.")};
    return p;
}

// Builds the pages, then the tabs and buttons, then sizes the window, and loads the settings last,
// when the controls exist. The data module must not be null, since the base class arguments
// already read from it; ShowImpoForm checks that beforehand. Loading reads the database, so the
// constructor can throw a db::Error.
TImpoForm::TImpoForm(QWidget *owner, TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(), dataModule->CodiceProgetto,
                   dataModule->Situazione(SituazioneFinestra)),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("ImpoForm"));

    NotebookImpo = new QStackedWidget(this);
    NotebookImpo->addWidget(pagina(CreaPaginaDitta()));
    NotebookImpo->addWidget(pagina(CreaPaginaRegistrazioni()));
    NotebookImpo->addWidget(pagina(CreaPaginaContabilizzazione()));
    NotebookImpo->addWidget(pagina(CreaPaginaPartitari()));
    NotebookImpo->addWidget(pagina(CreaPaginaConti()));
    NotebookImpo->addWidget(pagina(CreaPaginaConsolidamenti()));
    NotebookImpo->addWidget(pagina(CreaPaginaChiuApe()));

    TabSetImpo = new QTabBar(this);
    TabSetImpo->setShape(QTabBar::RoundedSouth);
    TabSetImpo->setFocusPolicy(Qt::StrongFocus);
    for (const QString &p : Pagine())
        TabSetImpo->addTab(p);
    // Connected after the tabs are added, because adding the first tab already changes the current
    // index and would call the handler for nothing.
    connect(TabSetImpo, &QTabBar::currentChanged, this, [this](int i) { TabSetImpoClick(i); });

    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });

    auto *basso = new QHBoxLayout;
    basso->addWidget(TabSetImpo);
    basso->addStretch();
    basso->addWidget(ButtonOk);
    basso->addWidget(ButtonCancel);
    auto *principale = new QVBoxLayout(this);
    principale->setContentsMargins(8, 8, 8, 8);
    principale->addWidget(NotebookImpo, 1);
    principale->addLayout(basso);

    // Large enough for the widest and tallest page, within the screen.
    QSize pagine;
    for (int i = 0; i < NotebookImpo->count(); ++i)
        if (auto *a = qobject_cast<QScrollArea *>(NotebookImpo->widget(i)))
            pagine = pagine.expandedTo(a->widget()->sizeHint());
    // The pages scroll where a laptop screen is shorter than they are.
    QSize voluto = QSize(pagine.width() + 40, pagine.height() + 70).expandedTo(QSize(920, 640));
    // The screen limit is applied after the 920 x 640 minimum, so it wins on a small screen. A
    // largest page of 900 x 800 asks for 940 x 870; one of 600 x 300 asks for 640 x 370 and gets
    // 920 x 640. The title height is taken off because resize sets the size without the window
    // frame.
    voluto = voluto.boundedTo(QSize(LarghezzaMassima, AltezzaMassima - AltezzaTitolo));
    resize(voluto);
    Inizializzazione();
}

TImpoForm::~TImpoForm() = default;

void TImpoForm::Inizializzazione()
{
    dialogs::CaricaIcona(this);
    TTabXForm *s = session();
    setWindowTitle(QStringLiteral("Impostazioni - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s->DittaCorrente);
    TabSetImpo->setCurrentIndex(0);
    NotebookImpo->setCurrentIndex(0);
    // The supplier fields must be in their combo before the settings are loaded: the loader of
    // CampoRifCliRevChar looks the stored name up among the items and would find nothing in an
    // empty list.
    CaricaCampiFornito();
    // The width of the column that holds the setting texts, kept for Controlla, which refuses
    // longer values. A result of zero or less turns that check off.
    m_lunghezzaTesto = session::ImpostazioniTabX::lunghezzaColonna(s->IBDatabase1, s->IBTransaction1,
                                                                  QStringLiteral("TESTO"));
    CaricaImpostazioni();
    restorePosition();
}

void TImpoForm::CaricaCampiFornito()
{
    TTabXForm *s = session();
    ComboCampoRifCliRevChar->clear();
    // The empty item lets the user choose no field, and gives an empty stored text something to
    // match. Clearing first keeps a repeated call from doubling the list.
    ComboCampoRifCliRevChar->addItem(QString());
    ComboCampoRifCliRevChar->addItems(ledger::CampiFornitore::Elenco(s->IBDatabase1, s->IBTransaction1));
}

// Fills the controls and takes the two snapshots that Memorizza compares with: m_letti holds the
// stored text of the settings that have a row, m_mostrati what the control gives back once loaded.
// A setting missing from m_letti had no row at this moment.
void TImpoForm::CaricaImpostazioni()
{
    TTabXForm *s = session();
    // Which settings have a row, read with their texts: "Ok" writes back
    // only what differs from them.
    QStringList nomi;
    for (const char *k : kOrdineLettura)
        nomi << QString::fromLatin1(k);
    QSet<QString> presenti;
    {
        // The inner block closes this read scope before the session is asked for the values below.
        db::ReadScope lettura(s->IBDatabase1);
        presenti = session::ImpostazioniTabX::conRiga(s->IBDatabase1, lettura.transaction(), nomi);
    }
    m_letti.clear();
    for (const char *k : kOrdineLettura) {
        const QString chiave = QString::fromLatin1(k);
        const QString testo = s->ValoreTabX(chiave, false);
        if (presenti.contains(chiave))
            m_letti[chiave] = testo;
        CaricaValore(chiave, testo);
        // Read back from the control instead of keeping the stored text, because the two can
        // differ: a flag stored as an empty text comes back as "0". Comparing with the stored text
        // would take such an untouched control for an edit.
        m_mostrati[chiave] = Valore(chiave);
    }
}

// ---------------------------------------------------------------------------
void TImpoForm::Registra(const QString &chiave, QWidget *controllo, std::function<void(const QString &)> carica,
                         std::function<QString()> valore)
{
    // The key doubles as the object name, so a control can be found by its setting. Registering a
    // key a second time replaces the first entry, and the earlier control would then no longer be
    // loaded or stored.
    controllo->setObjectName(chiave);
    m_voci[chiave] = Voce{controllo, std::move(carica), std::move(valore)};
}

// Gives null for a key that was not registered. The two handlers that append to the exclusion
// lists use the result without a test, so those keys must keep their registration.
QWidget *TImpoForm::Controllo(const QString &chiave) const
{
    auto it = m_voci.find(chiave);
    return it == m_voci.end() ? nullptr : it->second.controllo;
}

// The pointer belongs to m_boxes; m_box is just an index by key, and an unknown key gives null.
TImpoForm::BoxCodice *TImpoForm::Box(const QString &chiave)
{
    auto it = m_box.find(chiave);
    return it == m_box.end() ? nullptr : it->second;
}

// An unknown key gives an empty text, the same answer as an empty control, so a mistyped key goes
// unnoticed here.
QString TImpoForm::Valore(const QString &chiave) const
{
    auto it = m_voci.find(chiave);
    return it == m_voci.end() ? QString() : it->second.valore();
}

// Passes a stored text to the loader of its control; an unknown key is ignored. QLineEdit cuts a
// text at its maximum length, so the limit is raised first: a 12-character ATECO code in the box
// limited to 10 raises the limit to 12. Cut, it would look untouched but lose its end as soon as
// the user edited it. The raised limit stays in force for typing.
void TImpoForm::CaricaValore(const QString &chiave, const QString &testo)
{
    auto it = m_voci.find(chiave);
    if (it == m_voci.end())
        return;
    // A stored value is shown whole, even where typing has a limit.
    if (auto *e = qobject_cast<QLineEdit *>(it->second.controllo); e && testo.size() > e->maxLength())
        e->setMaxLength(int(testo.size()));
    it->second.carica(testo);
}

// Pairs the listed keys with the current texts of their controls, in writing order. The length
// check in Controlla and the saving in Memorizza both start from this list, so they look at the
// same texts.
std::vector<std::pair<QString, QString>> TImpoForm::ValoriDaMemorizzare() const
{
    std::vector<std::pair<QString, QString>> r;
    for (const char *k : OrdineScrittura()) {
        const QString chiave = QString::fromLatin1(k);
        r.emplace_back(chiave, Valore(chiave));
    }
    return r;
}

QPushButton *TImpoForm::PulsanteDidascalia(const QString &testo, QWidget *destinazione)
{
    return BottoneDidascalia(nullptr, testo, destinazione, QString(), true);
}

QLineEdit *TImpoForm::RigaTesto(QGridLayout *griglia, int riga, const QString &chiave, const QString &didascalia,
                                int maxLen)
{
    auto *e = new QLineEdit;
    // Zero or less keeps the default limit of QLineEdit.
    if (maxLen > 0)
        e->setMaxLength(maxLen);
    griglia->addWidget(PulsanteDidascalia(didascalia, e), riga, 0);
    griglia->addWidget(e, riga, 1, 1, 2);
    // The functions hold the bare pointer to the edit, so the edit must live as long as its entry
    // in m_voci; the page owns it and is not rebuilt while the window is open.
    Registra(chiave, e, [e](const QString &t) { e->setText(t); }, [e] { return e->text(); });
    return e;
}

QCheckBox *TImpoForm::RigaFlag(QGridLayout *griglia, int riga, const QString &chiave, const QString &didascalia)
{
    auto *c = new QCheckBox(didascalia);
    griglia->addWidget(c, riga, 0, 1, 3);
    // Only a stored "1" ticks the box. Other texts, the empty one included, show as unticked and
    // read back as "0"; Memorizza leaves such a row alone while the box is untouched.
    Registra(chiave, c, [c](const QString &t) { c->setChecked(t == QLatin1String("1")); },
             [c] { return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); });
    return c;
}

// Builds a code row: a button that opens the search, the edit for the code and a read-only
// description. A change of the text clears the description and starts a timer, and the timer calls
// Decodifica. The button runs the search passed by the page, and F4 in the edit presses the button
// through eventFilter.
TImpoForm::BoxCodice &TImpoForm::RigaBox(QGridLayout *griglia, int riga, const QString &chiave,
                                         const QString &didascalia, TipoBox tipo,
                                         std::function<void(BoxCodice &)> ricerca)
{
    // The boxes are allocated one by one because the handlers below and m_box keep their
    // addresses; stored directly in the vector, they would move when it grows.
    m_boxes.push_back(std::make_unique<BoxCodice>());
    BoxCodice &box = *m_boxes.back();
    box.tipo = tipo;
    box.Edit = new QLineEdit;
    LarghezzaInCaratteri(box.Edit, 11);
    box.Edit->setToolTip(QStringLiteral("F4: ricerca"));
    box.Edit->installEventFilter(this);
    box.Descrizione = new QLineEdit;
    box.Descrizione->setReadOnly(true);
    box.Descrizione->setFocusPolicy(Qt::NoFocus);
    // Wide enough for an account's or a reason's description; a longer one
    // shows from its start.
    box.Descrizione->setMinimumWidth(box.Descrizione->fontMetrics().averageCharWidth() * 40 + 14);
    // Setting a text leaves the cursor at its end, which would show the last part of a long
    // description. The tooltip carries the whole text.
    connect(box.Descrizione, &QLineEdit::textChanged, box.Descrizione, [d = box.Descrizione] {
        d->setCursorPosition(0);
        d->setToolTip(d->text());
    });
    box.Pulsante = new QPushButton(didascalia);
    box.Pulsante->setFocusPolicy(Qt::NoFocus);
    box.Pulsante->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 6px;"));
    box.Timer = new QTimer(this);
    box.Timer->setSingleShot(true);
    box.Timer->setInterval(200);
    BoxCodice *p = &box;
    connect(box.Timer, &QTimer::timeout, this, [this, p] { ui::guard([this, p] { Decodifica(*p); }); });
    // Every change restarts the 200 ms wait, so five keys typed 100 ms apart lead to one lookup,
    // 200 ms after the fifth. The signal also comes when the program sets the text, so loaded
    // settings and codes picked in a search get their description the same way. Clearing at once
    // keeps the description of the old code from standing beside the new one.
    connect(box.Edit, &QLineEdit::textChanged, this, [p] {
        p->Timer->stop();
        p->Descrizione->clear();
        // Draws the cleared field immediately instead of waiting for the next turn of the event
        // loop.
        p->Descrizione->repaint();
        p->Timer->start();
    });
    // The search is captured by copy, since the click comes long after the page builder has
    // returned.
    connect(box.Pulsante, &QPushButton::clicked, this, [this, p, ricerca] { ui::guard([&] { ricerca(*p); }); });
    griglia->addWidget(box.Pulsante, riga, 0);
    griglia->addWidget(box.Edit, riga, 1);
    griglia->addWidget(box.Descrizione, riga, 2);
    Registra(chiave, box.Edit, [p](const QString &t) { p->Edit->setText(t); }, [p] { return p->Edit->text(); });
    m_box[chiave] = p;
    return box;
}

QWidget *TImpoForm::GruppoRadio(const QString &chiave, const QString &titolo, const QStringList &voci,
                                const QStringList &valori, std::function<int(const QString &)> indice, int colonne)
{
    auto *g = new QGroupBox(titolo);
    auto *griglia = new QGridLayout(g);
    auto *bg = new QButtonGroup(g);
    bg->setExclusive(true);
    // Rounds the rows up, then fills column after column: 5 items in 2 columns need (5 + 1) / 2 =
    // 3 rows, with items 0 to 2 in the first column and 3 and 4 in the second. Four items in 4
    // columns make a single row. The number of columns must be at least 1.
    const int righe = (int(voci.size()) + colonne - 1) / colonne;
    for (int i = 0; i < voci.size(); ++i) {
        auto *r = new QRadioButton(voci[i]);
        bg->addButton(r, i);
        griglia->addWidget(r, i % righe, i / righe);
    }
    // The group starts with item 0 chosen, so the list of items must not be empty. The stored
    // values run parallel to the items: value i is written when button i is checked.
    bg->button(0)->setChecked(true);
    Registra(chiave, g,
             [bg, indice](const QString &t) {
                 // An index without a button leaves the choice as it was.
                 if (QAbstractButton *b = bg->button(indice(t)))
                     b->setChecked(true);
             },
             [bg, valori] {
                 const int i = bg->checkedId();
                 return (i >= 0 && i < valori.size()) ? valori[i] : QString();
             });
    return g;
}

// ---------------------------------------------------------------------------
// Pages
QWidget *TImpoForm::CreaPaginaDitta()
{
    auto *w = new QWidget;
    auto *colonne = new QHBoxLayout(w);

    QGridLayout *gd = nullptr;
    QGroupBox *ditta = gruppo(QStringLiteral("Dati della ditta"), gd);
    // Row counter of the grid: a new setting takes the next row where its line is inserted, and
    // the rows below move down by themselves.
    int r = 0;
    RigaTesto(gd, r++, "FTE_CFCedente", QStringLiteral("CF"));
    RigaTesto(gd, r++, "FTE_PICedente", QStringLiteral("PI"));
    RigaTesto(gd, r++, "FTE_RagSocCedente", QStringLiteral("Ragione Sociale (Ditta)"));
    RigaTesto(gd, r++, "FTE_CognomeCedente", QStringLiteral("Cognome (Persona fisica)"));
    RigaTesto(gd, r++, "FTE_NomeCedente", QStringLiteral("Nome (Persona fisica)"));
    RigaTesto(gd, r++, "FTE_TelefonoCedente", QStringLiteral("Telefono (opzionale)"));
    RigaTesto(gd, r++, "FTE_EmailCedente", QStringLiteral("E-Mail (opzionale)"));
    ComboRegimeFiscale = new QComboBox;
    ComboRegimeFiscale->addItems(kRegimiFiscali);
    gd->addWidget(PulsanteDidascalia(QStringLiteral("Regime fiscale"), ComboRegimeFiscale), r, 0);
    gd->addWidget(ComboRegimeFiscale, r++, 1, 1, 2);
    {
        QComboBox *c = ComboRegimeFiscale;
        Registra("FTE_RegimeFiscaleCedente", c,
                 [c](const QString &t) {
                     // Compares the text with the four-character codes from item 1 on. An empty or
                     // unlisted code, such as RF03, falls back to the empty item and reads back as
                     // an empty text. Because that is also what m_mostrati records, Memorizza
                     // keeps the stored code until the user chooses another item.
                     int i = 0;
                     for (int n = 1; n < kRegimiFiscali.size(); ++n)
                         if (!t.isEmpty() && kRegimiFiscali[n].left(4) == t)
                             i = n;
                     c->setCurrentIndex(i);
                 },
                 [c] { return c->currentIndex() > 0 ? kRegimiFiscali[c->currentIndex()].left(4) : QString(); });
    }
    RigaTesto(gd, r++, "FTE_CittaCedente", QStringLiteral("Città"));
    RigaTesto(gd, r++, "FTE_IndirizzoCedente", QStringLiteral("Indirizzo"));
    RigaTesto(gd, r++, "FTE_CivicoCedente", QStringLiteral("Civico"));
    RigaTesto(gd, r++, "FTE_CapCedente", QStringLiteral("CAP"));
    RigaTesto(gd, r++, "FTE_ProvinciaCedente", QStringLiteral("Provincia"));
    RigaTesto(gd, r++, "FTE_NazioneCedente", QStringLiteral("Nazione (sigla)"));
    RigaTesto(gd, r++, "FTE_CodAteco_Cedente", QStringLiteral("Codice ATECO"), 10);
    gd->setRowStretch(r, 1);

    auto *destra = new QVBoxLayout;
    QGridLayout *gi = nullptr;
    QGroupBox *iva = gruppo(QStringLiteral("IVA"), gi);
    r = 0;
    QLineEdit *anno = RigaTesto(gi, r++, "AnnoCorrente", QStringLiteral("Anno corrente"));
    anno->setMaximumWidth(anno->fontMetrics().averageCharWidth() * 8);
    // Only a stored "T" selects the quarterly item; an empty or unknown text shows as monthly.
    gi->addWidget(GruppoRadio("TipoLiqIva", QStringLiteral("Tipo liquidazione IVA"),
                              {QStringLiteral("Mensile"), QStringLiteral("Trimestrale")},
                              {QStringLiteral("M"), QStringLiteral("T")},
                              [](const QString &t) { return t == QLatin1String("T") ? 1 : 0; }, 2),
                  r++, 0, 1, 3);
    RigaFlag(gi, r++, "AnnoNPagStampFisc", QStringLiteral("Aggiungi anno corrente al n° pagina stampe fiscali"));
    {
        // Built by hand instead of with GruppoRadio because a wrapped explanation stands beside
        // each button; the buttons themselves carry just their number, which the note below refers
        // to.
        auto *metodo = new QGroupBox(QStringLiteral("Registri iva: Metodo calcolo IVA detraibile"));
        auto *gm = new QGridLayout(metodo);
        auto *bg = new QButtonGroup(metodo);
        const QStringList spiegazioni = {
            QStringLiteral("Calcola l'IVA detraibile dal totale associato ad ogni aliquota in base alla percentuale "
                           "di detraibilità."),
            QStringLiteral("Calcola l'IVA detraibile in base al valore movimentato sul conto erario IVA acquisti")};
        for (int i = 0; i < 2; ++i) {
            auto *rb = new QRadioButton(QString::number(i));
            bg->addButton(rb, i);
            auto *l = new QLabel(spiegazioni[i]);
            l->setWordWrap(true);
            gm->addWidget(rb, i, 0, Qt::AlignTop);
            gm->addWidget(l, i, 1);
        }
        auto *nota = new QLabel(QStringLiteral("La scelta n° 0 mantiene una coerenza fra i valori nel riepilogo per "
                                               "aliquota\nLa scelta n° 1 garantisce la congruenza tra conto erario e "
                                               "importo liquidato."));
        nota->setWordWrap(true);
        gm->addWidget(nota, 2, 0, 1, 2);
        gm->setColumnStretch(1, 1);
        bg->button(0)->setChecked(true);
        Registra("MetodoCalcoloIVADetr", metodo,
                 [bg](const QString &t) {
                     // Clamps instead of falling back to the first item as indiceNumerico does:
                     // "5" selects 1, while "-3", "x" and an empty text select 0.
                     bool ok = false;
                     int n = t.trimmed().toInt(&ok);
                     if (!ok || n < 0)
                         n = 0;
                     if (n > 1)
                         n = 1; // beyond the last item: the last
                     bg->button(n)->setChecked(true);
                 },
                 [bg] { return QString::number(qMax(0, bg->checkedId())); });
        gi->addWidget(metodo, r++, 0, 1, 3);
    }
    RigaBox(gi, r++, "ContoErarioIVAAcq", QStringLiteral("Conto erario IVA acq."), TipoBox::Conto,
            [this](BoxCodice &b) { RicercaSottoconto(b); });
    RigaBox(gi, r++, "ContoErarioIVAVen", QStringLiteral("Conto erario IVA ven."), TipoBox::Conto,
            [this](BoxCodice &b) { RicercaSottoconto(b); });
    {
        auto *pro = new QGroupBox(QStringLiteral("Percentuale Pro Rata"));
        auto *gp = new QGridLayout(pro);
        auto *e = new TEditVirgola;
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 12);
        gp->addWidget(PulsanteDidascalia(QStringLiteral("% Pro Rata"), e), 0, 0);
        gp->addWidget(e, 0, 1);
        Registra("PercProRata", e, [e](const QString &t) { e->setText(t); }, [e] { return e->text(); });
        auto *bg = new QButtonGroup(pro);
        auto *r0 = new QRadioButton(QStringLiteral("La % rappresenta l'imposta detraibile"));
        auto *r1 = new QRadioButton(QStringLiteral("La % rappresenta l'imposta indetraibile"));
        bg->addButton(r0, 0);
        bg->addButton(r1, 1);
        r0->setChecked(true);
        gp->addWidget(r0, 1, 0, 1, 3);
        gp->addWidget(r1, 2, 0, 1, 3);
        gp->setColumnStretch(2, 1);
        // The group box is registered as the control, so Controllo has a widget that sits on this
        // page; the two functions work on the radio buttons themselves.
        Registra("TipoPercProRata", pro,
                 [r0, r1](const QString &t) { (t == QLatin1String("1") ? r1 : r0)->setChecked(true); },
                 [r1] { return r1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); });
        gi->addWidget(pro, r++, 0, 1, 3);
    }
    RigaFlag(gi, r++, "EvidenziaIntra", QStringLiteral("Evidenzia Intra nella liquidazione IVA"));
    RigaFlag(gi, r++, "IvaEsigDiff", QStringLiteral("Abilita gestione iva ad esigibilità differita"));
    RigaFlag(gi, r++, "AbilitaGestFTFuoriMese", QStringLiteral("Abilita Gestione Fatture fuori Mese"));
    RigaFlag(gi, r++, "MessaInCompIva", QStringLiteral("Abilita Messa in compensazione IVA"));
    RigaTesto(gi, r++, "DicituraIVAInCompUtil", QStringLiteral("IVA in compensazione utilizzata con dicitura"), 200);
    RigaBox(gi, r++, "ContoIvaInComp", QStringLiteral("Conto IVA compens."), TipoBox::Conto,
            [this](BoxCodice &b) { RicercaSottoconto(b); });
    gi->setRowStretch(r, 1);
    destra->addWidget(iva);

    colonne->addWidget(ditta, 1);
    colonne->addLayout(destra, 1);
    return w;
}

QWidget *TImpoForm::CreaPaginaRegistrazioni()
{
    auto *w = new QWidget;
    auto *colonne = new QHBoxLayout(w);
    auto *sinistra = new QVBoxLayout;
    auto *destra = new QVBoxLayout;

    // The four stored values are passed twice, once for writing and once for finding the item at
    // loading. Both lists must hold the same words in the same order as the captions, or a loaded
    // choice would be stored as another one.
    sinistra->addWidget(GruppoRadio(
        "DataRegistrazione", QStringLiteral("Data registrazione proposta durante l'inserimento"),
        {QStringLiteral("Giorno corrente"), QStringLiteral("Data dell'ultima registrazione nell'ordinamento cronologico"),
         QStringLiteral("Data dell'ultima registrazione nella sequenza di immissione dell'utente"),
         QStringLiteral("Data dell'ultima immissione nella schermata dell'utente")},
        {QStringLiteral("GiornoCorrente"), QStringLiteral("UltimaRegistrazione"),
         QStringLiteral("UltimaRegistrazioneUtente"), QStringLiteral("UltimaRegistrazioneScherm")},
        indiceDiValore({QStringLiteral("GiornoCorrente"), QStringLiteral("UltimaRegistrazione"),
                        QStringLiteral("UltimaRegistrazioneUtente"), QStringLiteral("UltimaRegistrazioneScherm")},
                       0)));
    // Four items in 4 columns give one row; the stored text is the item's number.
    sinistra->addWidget(GruppoRadio("BloccaReg", QStringLiteral("Opzioni blocco registrazioni"),
                                    {QStringLiteral("Nessun blocco"), QStringLiteral("Solo giornale"),
                                     QStringLiteral("Solo reg.iva"), QStringLiteral("Giornale e reg.iva")},
                                    {"0", "1", "2", "3"}, indiceNumerico(4), 4));
    {
        QGridLayout *g = nullptr;
        QGroupBox *limite = gruppo(QStringLiteral("Data limite"), g);
        auto *c = new QCheckBox(QStringLiteral("Impedisci di modificare/eliminare le registrazioni con data fino a:"));
        // Registered by hand because RigaFlag spreads its box over three columns, and here the
        // date has to stand beside it.
        Registra("AbilitaBloccoData", c, [c](const QString &t) { c->setChecked(t == QLatin1String("1")); },
                 [c] { return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); });
        auto *d = new TEditData;
        d->setMaxLength(10);
        d->setMaximumWidth(d->fontMetrics().averageCharWidth() * 14);
        Registra("DataLimiteBlocco", d,
                 [d](const QString &t) {
                     // Shows the date in one fixed form: a stored text read as 1 February 2024
                     // appears as 01/02/2024, and one that is not a date appears blank. m_mostrati
                     // keeps the form shown, so a differently written date is not stored again
                     // unless the user changes it.
                     const QDate data = fmt::strToDate(t.trimmed());
                     d->setText(data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString());
                 },
                 [d] { return d->text(); });
        g->addWidget(c, 0, 0);
        g->addWidget(d, 0, 1);
        // Undoes the stretch that gruppo gives to column 1 and hands it to the empty column 2, so
        // the date stays next to its check box.
        g->setColumnStretch(1, 0);
        g->setColumnStretch(2, 1);
        sinistra->addWidget(limite);
    }
    {
        QGridLayout *g = nullptr;
        QGroupBox *doga = gruppo(QStringLiteral("Giro bolla doganale"), g);
        RigaBox(g, 0, "CausaleBolleDoga", QStringLiteral("Causale bolle doganali"), TipoBox::Causale,
                [this](BoxCodice &b) { RicercaCausaleDecodifica(b); });
        RigaBox(g, 1, "CausaleGiroBolleDoga", QStringLiteral("Causale giro"), TipoBox::Causale,
                [this](BoxCodice &b) { RicercaCausaleDecodifica(b); });
        sinistra->addWidget(doga);
    }
    {
        QGridLayout *g = nullptr;
        QGroupBox *rit = gruppo(QStringLiteral("Opzioni per scadenzario rit. acc."), g);
        g->addWidget(GruppoRadio("MetodoComponesiRitAcc", QStringLiteral("Metodo per popolare il campo COMPENSI"),
                                 {QStringLiteral("Considera valore su IMPONIBILE e detrai BOLLO quando rilevato"),
                                  QStringLiteral("Considera valore su IMPONIBILE")},
                                 {"0", "1"}, indiceNumerico(2)),
                     0, 0, 1, 3);
        g->addWidget(GruppoRadio("MetodoDataPagamentoRitAcc",
                                 QStringLiteral("Metodo per popolare il campo DATA PAGAMENTO"),
                                 {QStringLiteral("Manuale"), QStringLiteral("Assegna data fattura")}, {"0", "1"},
                                 indiceNumerico(2), 2),
                     1, 0, 1, 3);
        sinistra->addWidget(rit);
    }
    sinistra->addStretch();

    {
        QGridLayout *g = nullptr;
        QGroupBox *rc = gruppo(QStringLiteral("Reverse Charge"), g);
        int r = 0;
        RigaBox(g, r++, "CausaleAcqRevChar", QStringLiteral("Causale acquisto"), TipoBox::Causale,
                [this](BoxCodice &b) { RicercaCausaleDecodifica(b); });
        RigaBox(g, r++, "CausaleVenCompRevChar", QStringLiteral("Causale vendita"), TipoBox::Causale,
                [this](BoxCodice &b) { RicercaCausaleDecodifica(b); });
        RigaBox(g, r++, "CausaleGiroRevChar", QStringLiteral("Causale giro"), TipoBox::Causale,
                [this](BoxCodice &b) { RicercaCausaleDecodifica(b); });
        ComboCampoRifCliRevChar = new QComboBox;
        g->addWidget(PulsanteDidascalia(QStringLiteral("Campo rif. cliente"), ComboCampoRifCliRevChar), r, 0);
        g->addWidget(ComboCampoRifCliRevChar, r++, 1, 1, 2);
        {
            QComboBox *c = ComboCampoRifCliRevChar;
            // A stored field that is no longer in the list gives index -1: the combo shows no
            // choice and reads back as an empty text. Untouched, the stored name survives Ok.
            Registra("CampoRifCliRevChar", c, [c](const QString &t) { c->setCurrentIndex(c->findText(t, Qt::MatchExactly)); },
                     [c] { return c->currentIndex() >= 0 ? c->currentText() : QString(); });
        }
        RigaBox(g, r++, "ContoRicaviRevChar", QStringLiteral("Conto ricavi"), TipoBox::Conto,
                [this](BoxCodice &b) { RicercaSottoconto(b); });
        RigaTesto(g, r, "CodIVAAcqReverse", QStringLiteral("Cod. IVA acq. reverse"), 200);
        g->addWidget(new QLabel(QStringLiteral("(Elenco separato da virgola)")), r + 1, 1, 1, 2);
        destra->addWidget(rc);
    }
    destra->addStretch();
    colonne->addLayout(sinistra, 1);
    colonne->addLayout(destra, 1);
    return w;
}

QString TImpoForm::TestoAiutoEffetti()
{
    return QStringLiteral("Modalità cliente/banca") + QLatin1Char('\n') +
           QStringLiteral("Quando contabilizziamo le fatture, effettuiamo anche una registrazione contabile in "
                          "corrispondenza delle scadenze. La causale d'appoggio viene specificata in tipiDoc. In sede "
                          "di contabilizzazione fatture vengono segnate contabilizzate anche le scadenze (il programma "
                          "assume che i clienti siano stati chiusi con giro a banca)") +
           QStringLiteral("\n\n") + QStringLiteral("Modalità cliente/effetti/banca") + QLatin1Char('\n') +
           QStringLiteral("Come prima, con la contabilizzazione fatture viene effettuata una registrazione contabile in "
                          "corrispondenza delle scadenze, però il programma non segna le scadenze contabilizzate, in "
                          "quanto si aspetta che il cliente sia stato girato a cassa effetti e successivamente si "
                          "aspetta che avvenga un'altra registrazione in corrispondenza dell'incasso reale. "
                          "Quest'ultima registrazione verrà effettuata dallo scadenzario pagamenti, questa "
                          "registrazione metterà il check contabilizzato, essa si appoggerà sulla causale specificata "
                          "nella sezione CAUSALI PAGAMENTI CLIENTI dello scadenzario.");
}

QWidget *TImpoForm::CreaPaginaContabilizzazione()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    {
        auto *g = GruppoRadio(
            "EffettiSommaUniti", QStringLiteral("Criteri per la contabilizzazione di effetti sommati di più fatture"),
            {QStringLiteral("Contabilizza come se non ci fosse stata la somma (default senza note cred.)"),
             QStringLiteral("Contabilizza un unico effetto in corrispondenza della fattura master")},
            {"0", "1"}, indiceNumerico(2));
        auto *nota =
            new QLabel(QStringLiteral("Nota: quando in una somma compare una nota di cred. vale sempre il secondo caso."));
        // The cast holds because GruppoRadio lays its buttons out on a QGridLayout. Two choices
        // use rows 0 and 1 at the most, so row 2 is free for the note.
        static_cast<QGridLayout *>(g->layout())->addWidget(nota, 2, 0);
        v->addWidget(g);
    }
    {
        auto *riga = new QHBoxLayout;
        riga->addWidget(GruppoRadio("EffettiNoCheckCont", QStringLiteral("Modalità di registrazione incasso riba"),
                                    {QStringLiteral("Cliente/banca"), QStringLiteral("Cliente/effetti/banca")},
                                    {"0", "1"}, indiceNumerico(2), 2),
                        1);
        ButtonEffettiNoCheckContHelp = new QPushButton(QStringLiteral("?"));
        ButtonEffettiNoCheckContHelp->setObjectName(QStringLiteral("ButtonEffettiNoCheckContHelp"));
        ButtonEffettiNoCheckContHelp->setFixedWidth(ButtonEffettiNoCheckContHelp->fontMetrics().averageCharWidth() * 5);
        connect(ButtonEffettiNoCheckContHelp, &QPushButton::clicked, this,
                [this] { ui::guard([this] { ButtonEffettiNoCheckContHelpClick(); }); });
        riga->addWidget(ButtonEffettiNoCheckContHelp, 0, Qt::AlignVCenter);
        v->addLayout(riga);
    }
    {
        QGridLayout *g = nullptr;
        QGroupBox *eff = gruppo(QStringLiteral("Effetti"), g);
        RigaFlag(g, 0, "EffettiCliMultipli",
                 QStringLiteral("Movimenta il conto di un cliente per ogni effetto di una stessa fattura"));
        RigaFlag(g, 1, "EffettiCliConScad",
                 QStringLiteral("Riporta la data scadenza effetto sul movimento del conto cliente."));
        v->addWidget(eff);
    }
    // The stored values are "1" and "2" while the items count from 0, so indiceNumerico would be
    // off by one. Only "1" selects the first item; an empty or unknown text selects the second.
    v->addWidget(GruppoRadio("ModoContabScad", QStringLiteral("Modo contabilità scadenzario"),
                             {QStringLiteral("Firebird"), QStringLiteral("Paradox")}, {"1", "2"},
                             [](const QString &t) { return t == QLatin1String("1") ? 0 : 1; }, 2));
    v->addStretch();
    return w;
}

QWidget *TImpoForm::CreaPaginaPartitari()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->addWidget(GruppoRadio(
        "OrdineDescSupp", QStringLiteral("Ordine riporto descrizioni supplementari nella stampa partitari"),
        {QStringLiteral("Metti prima la descr. in testata e poi quella nella riga del conto"),
         QStringLiteral("Metti prima quella nella riga del conto e poi quella in testata"),
         QStringLiteral("Metti quanto esiste quella nella riga conto altrimenti descr. testata")},
        {"0", "1", "2"}, indiceNumerico(3)));
    v->addWidget(GruppoRadio("ColonnaRiportoSaldo", QStringLiteral("Scelta colonna dove riportare il saldo nei partitari"),
                             {QStringLiteral("Riportare il saldo sotto la colonna con importo minore"),
                              QStringLiteral("Riportare il saldo sotto la colonna con importo maggiore")},
                             {"0", "1"}, indiceNumerico(2)));
    {
        auto *riga = new QGridLayout;
        auto *d = new TEditData;
        d->setMaxLength(10);
        d->setMaximumWidth(d->fontMetrics().averageCharWidth() * 14);
        riga->addWidget(PulsanteDidascalia(QStringLiteral("Data inizio proposta di default"), d), 0, 0);
        riga->addWidget(d, 0, 1);
        riga->setColumnStretch(2, 1);
        // Unlike the limit date on the second page, the stored text goes to the edit without being
        // parsed. A text that is not a date therefore stays visible, and Controlla refuses it at
        // Ok.
        Registra("DataInizioPartitarioDefault", d, [d](const QString &t) { d->setText(t); }, [d] { return d->text(); });
        v->addLayout(riga);
    }
    v->addStretch();
    return w;
}

QWidget *TImpoForm::CreaPaginaConti()
{
    auto *w = new QWidget;
    auto *colonne = new QHBoxLayout(w);
    // The keys are put together from the row number and the suffix: row 3 of the customers' group
    // is Mastro3Cli. The results must match the keys in kOrdineLettura letter for letter, or the
    // boxes are neither loaded nor stored.
    for (const auto &[titolo, suffisso] : {std::pair{QStringLiteral("Mastri e conti CLIENTI"), QStringLiteral("Cli")},
                                           std::pair{QStringLiteral("Mastri e conti FORNITORI"), QStringLiteral("For")}}) {
        QGridLayout *g = nullptr;
        QGroupBox *gb = gruppo(titolo, g);
        for (int i = 1; i <= 5; ++i)
            RigaBox(g, i - 1, QStringLiteral("Mastro%1").arg(i) + suffisso, QStringLiteral("Mastro %1").arg(i),
                    TipoBox::Mastro, [this](BoxCodice &b) { RicercaMastro(b); });
        // The five boxes take rows 0 to 4, so the spare height goes to row 5.
        g->setRowStretch(5, 1);
        colonne->addWidget(gb, 1);
    }
    return w;
}

QWidget *TImpoForm::CreaPaginaConsolidamenti()
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    // Holds a list of registers, each followed by a semicolon. The button appends a chosen one,
    // and the list can also be edited as text.
    auto *reg = new QLineEdit;
    ButtonRegIvaEsclusi = new QPushButton(QStringLiteral("Reg. Iva esclusi"));
    ButtonRegIvaEsclusi->setObjectName(QStringLiteral("ButtonRegIvaEsclusi"));
    Registra("REGISTRI_ESCLUSI_DA_CONS_FT", reg, [reg](const QString &t) { reg->setText(t); }, [reg] { return reg->text(); });
    auto *cau = new QLineEdit;
    ButtonCausaliEscluse = new QPushButton(QStringLiteral("Causali escluse"));
    ButtonCausaliEscluse->setObjectName(QStringLiteral("ButtonCausaliEscluse"));
    Registra("CAUSALI_ESCLUSE_DA_CONS_FT", cau, [cau](const QString &t) { cau->setText(t); }, [cau] { return cau->text(); });
    connect(ButtonRegIvaEsclusi, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonRegIvaEsclusiClick(); }); });
    connect(ButtonCausaliEscluse, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonCausaliEscluseClick(); }); });
    g->addWidget(ButtonRegIvaEsclusi, 0, 0);
    g->addWidget(reg, 0, 1);
    g->addWidget(ButtonCausaliEscluse, 1, 0);
    g->addWidget(cau, 1, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(2, 1);
    return w;
}

QWidget *TImpoForm::CreaPaginaChiuApe()
{
    auto *w = new QWidget;
    auto *colonne = new QHBoxLayout(w);
    {
        QGridLayout *g = nullptr;
        QGroupBox *conti = gruppo(QStringLiteral("Conti"), g);
        // Key and caption of the rows, from top to bottom. Controlla names the same keys in its
        // own table, so a row added here needs an entry there to be checked.
        const std::pair<const char *, QString> voci[] = {
            {"ProfittiPerditeConto", QStringLiteral("Profitti Perdite")},
            {"UtileEsercizioConto", QStringLiteral("Utile Esercizio")},
            {"PerditaEsercizioConto", QStringLiteral("Perdita Esercizio")},
            {"BilancioChiusuraConto", QStringLiteral("Bilancio Chiusura")},
            {"BilancioAperturaConto", QStringLiteral("Bilancio Apertura")}};
        int r = 0;
        for (const auto &[k, d] : voci)
            RigaBox(g, r++, QString::fromLatin1(k), d, TipoBox::Conto, [this](BoxCodice &b) { RicercaSottoconto(b); });
        g->setRowStretch(r, 1);
        colonne->addWidget(conti, 1);
    }
    {
        QGridLayout *g = nullptr;
        QGroupBox *causali = gruppo(QStringLiteral("Causali"), g);
        const std::pair<const char *, QString> voci[] = {
            {"CauGiroContiEc", QStringLiteral("Giro conti Econom.a Prof.Perd.")},
            {"CauProfPerAUtPer", QStringLiteral("Giro Prof.Perd. a Utile/Perdita")},
            {"CauChiuConPat", QStringLiteral("Chiusura conti Patrimoniali")},
            {"CauApConPat", QStringLiteral("Apertura conti Patrimoniali")}};
        int r = 0;
        // These boxes use the plain search, which just sets the code; the timer of the box then
        // brings the description.
        for (const auto &[k, d] : voci)
            RigaBox(g, r++, QString::fromLatin1(k), d, TipoBox::Causale,
                    [this](BoxCodice &b) { RicercaCausaleSemplice(b); });
        g->setRowStretch(r, 1);
        colonne->addWidget(causali, 1);
    }
    return w;
}

// ---------------------------------------------------------------------------
// Code boxes
QString TImpoForm::DecodificaConto(const QString &codice)
{
    // Serves the Mastro boxes, by reading the description stored in PCONTI under the code. The
    // Conto boxes go through the method of the same name in the data module instead.
    return dbutil::LeggiDescrizione(m_dm->Archivio(), {"PCONTI"}, codice).testo();
}

void TImpoForm::Decodifica(BoxCodice &box)
{
    // Stops a wait still running, so a direct call, as after a search, is not followed by a second
    // lookup of the same code.
    box.Timer->stop();
    const QString testo = box.Edit->text();
    // An empty code needs no lookup, and its description was already cleared when the text
    // changed. A reason or account that is not found stays blank in the same way.
    if (testo.isEmpty())
        return;
    switch (box.tipo) {
    case TipoBox::Causale: {
        TCausale c;
        if (m_dm->DecodificaCausale(testo, c))
            box.Descrizione->setText(c.Descrizione);
        break;
    }
    case TipoBox::Conto: {
        // A copy, because the call takes the code by reference: whatever it leaves there does not
        // reach the edit.
        QString codice = testo, descrizione;
        if (m_dm->DecodificaConto(codice, descrizione))
            box.Descrizione->setText(descrizione);
        break;
    }
    case TipoBox::Mastro:
        box.Descrizione->setText(DecodificaConto(testo));
        break;
    }
}

void TImpoForm::RicercaCausaleDecodifica(BoxCodice &box)
{
    // On success the description is looked up at once, without the 200 ms wait; Decodifica stops
    // the timer that the new text may have started.
    if (ledger::CercaNelCampo(*m_dm, &TDataModuleQuadrel::RicercaCausale, box.Edit))
        Decodifica(box);
}

void TImpoForm::RicercaCausaleSemplice(BoxCodice &box)
{
    QString codice;
    m_dm->RicercaCausale(box.Edit->text(), codice);
    // An empty result keeps the code already in the box. A new code sets off textChanged, and with
    // it the delayed lookup of the description.
    if (!codice.isEmpty())
        box.Edit->setText(codice);
}

void TImpoForm::RicercaMastro(BoxCodice &box)
{
    QString codice;
    // Searches at the tipoconto::Conto level, unlike RicercaSottoconto, which uses the search
    // window for the lowest level of the chart.
    m_dm->RicercaConto(box.Edit->text(), tipoconto::Conto, codice);
    if (!codice.isEmpty())
        box.Edit->setText(codice);
}

void TImpoForm::RicercaSottoconto(BoxCodice &box)
{
    QString codice;
    RicercaSottoConto(this, *m_dm, box.Edit->text(), codice);
    // As in the other searches, an empty result changes nothing.
    if (!codice.isEmpty())
        box.Edit->setText(codice);
}

// Makes F4 in a code edit press the button of its row, so keyboard and mouse run the same search.
// Returning true consumes the key; other keys, and F4 pressed in other widgets, go on to the base
// class.
bool TImpoForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F4) {
        for (auto &b : m_boxes)
            if (b->Edit == o) {
                b->Pulsante->click();
                return true;
            }
    }
    return ModuleWindow::eventFilter(o, e);
}

// ---------------------------------------------------------------------------
// Handlers
void TImpoForm::TabSetImpoClick(int indice)
{
    // The tab bar reports -1 when it has no current tab, so the index is checked before it is used
    // as a page number.
    if (indice >= 0 && indice < NotebookImpo->count())
        NotebookImpo->setCurrentIndex(indice);
}

void TImpoForm::ButtonEffettiNoCheckContHelpClick() { ui::information(TestoAiutoEffetti()); }

void TImpoForm::ButtonRegIvaEsclusiClick()
{
    QString tipo, numero;
    // Without a chosen register the list stays as it is.
    if (!m_dm->RicercaRegIva(tipo, numero) || tipo.isEmpty())
        return;
    // The cast relies on the Consolidamenti page having registered a QLineEdit under this key.
    auto *e = static_cast<QLineEdit *>(Controllo(QStringLiteral("REGISTRI_ESCLUSI_DA_CONS_FT")));
    // Appends to the end: "A1;" with type "B" and number "2" becomes "A1;B2;". The closing
    // semicolon keeps the next entry apart.
    e->setText(e->text() + tipo + numero + QLatin1Char(';'));
}

void TImpoForm::ButtonCausaliEscluseClick()
{
    QString codice;
    // The search starts from an empty code because the field holds a list, which would match no
    // single reason.
    m_dm->RicercaCausale(QString(), codice);
    if (codice.isEmpty())
        return;
    auto *e = static_cast<QLineEdit *>(Controllo(QStringLiteral("CAUSALI_ESCLUSE_DA_CONS_FT")));
    e->setText(e->text() + codice + QLatin1Char(';'));
}

// Returns the message for the first check that fails, or an empty text when they pass, and changes
// nothing. The checks follow the order of the pages and read the controls through Valore, so they
// see the texts that Memorizza would store.
QString TImpoForm::Controlla()
{
    auto testo = [this](const char *k) { return Valore(QString::fromLatin1(k)); };
    // An empty box is accepted, since these settings are optional; just a code that the data
    // module cannot decode counts as unknown. The same rule holds for the accounts and the dates
    // below.
    auto causaleIgnota = [&](const char *k) {
        const QString t = testo(k);
        if (t.isEmpty())
            return false;
        TCausale c;
        return !m_dm->DecodificaCausale(t, c);
    };
    auto contoIgnoto = [&](const char *k) {
        QString codice = testo(k), descrizione;
        if (codice.isEmpty())
            return false;
        return !m_dm->DecodificaConto(codice, descrizione);
    };
    auto dataErrata = [&](const char *k) {
        const QString t = testo(k);
        return !t.isEmpty() && !fmt::strToDate(t).isValid();
    };

    {
        const QString t = testo("AnnoCorrente");
        // Starts as valid so that an empty year passes; "20x4" fails the conversion.
        bool ok = true;
        if (!t.isEmpty())
            t.toInt(&ok);
        if (!ok)
            return QStringLiteral("Attenzione: l'anno corrente (Ditta) impostato non è valido");
    }
    {
        // A percentage: above 100 or below 0 the settlement would credit a
        // multiple of the VAT on purchases, or turn it into a debt.
        const QString t = testo("PercProRata");
        bool ok = true;
        if (!t.isEmpty()) {
            // An empty percentage passes. 0 and 100 are accepted, while -1, 101 and a text that
            // cannot be parsed as an amount are refused.
            const std::optional<platform::Importo> v = platform::Importo::parseTyped(t);
            ok = v && !v->isNegative() && *v <= platform::Importo(100);
        }
        if (!ok)
            return QStringLiteral("Attenzione: la percentuale Pro Rata (Ditta) impostata non è valida");
    }
    if (dataErrata("DataLimiteBlocco"))
        return QStringLiteral("Attenzione: la data limite blocco (Registrazioni) impostata non è valida.");
    const std::pair<const char *, const char *> causaliReg[] = {
        {"CausaleBolleDoga", "Attenzione: la causale bolle doganali (Registrazioni) non è codificata"},
        {"CausaleGiroBolleDoga", "Attenzione: la causale giro bolle doganali (Registrazioni) non è codificata"},
        {"CausaleAcqRevChar", "Attenzione: la causale acquisto reverse charge (Registrazioni) non è codificata"},
        {"CausaleVenCompRevChar", "Attenzione: la causale vendita reverse charge (Registrazioni) non è codificata"},
        {"CausaleGiroRevChar", "Attenzione: la causale giro reverse charge (Registrazioni) non è codificata"}};
    // The messages are plain char literals with accented letters in UTF-8, so they need fromUtf8;
    // the keys are pure ASCII.
    for (const auto &[k, m] : causaliReg)
        if (causaleIgnota(k))
            return QString::fromUtf8(m);
    if (contoIgnoto("ContoRicaviRevChar"))
        return QStringLiteral("Attenzione: il conto ricavi reverse charge (Registrazioni) non è codificato");
    if (dataErrata("DataInizioPartitarioDefault"))
        return QStringLiteral("Attenzione: Data inizio proposta di default (Partitari) non è valida");
    const std::pair<const char *, const char *> conti[] = {
        {"ProfittiPerditeConto", "Attenzione: il conto profitti perdite (Chiu. Aper.) non è codificato"},
        {"UtileEsercizioConto", "Attenzione: il conto utile esercizio (Chiu. Aper.) non è codificato"},
        {"PerditaEsercizioConto", "Attenzione: il conto perdita esercizio (Chiu. Aper.) non è codificato"},
        {"BilancioChiusuraConto", "Attenzione: il conto bilancio chiusura (Chiu. Aper.) non è codificato"},
        {"BilancioAperturaConto", "Attenzione: il conto bilancio apertura (Chiu. Aper.) non è codificato"}};
    for (const auto &[k, m] : conti)
        if (contoIgnoto(k))
            return QString::fromUtf8(m);
    const std::pair<const char *, const char *> causaliChiu[] = {
        {"CauGiroContiEc", "Attenzione: la causale Giro conti Econom.a Prof.Perd. (Chiu. Aper.) non è codificata"},
        {"CauProfPerAUtPer", "Attenzione: la causale Giro Prof.Perd. a Utile/Perdita (Chiu. Aper.) non è codificata"},
        {"CauChiuConPat", "Attenzione: la causale Chiusura conti Patrimoniali (Chiu. Aper.) non è codificata"},
        {"CauApConPat", "Attenzione: la causale Apertura conti Patrimoniali (Chiu. Aper.) non è codificata"}};
    for (const auto &[k, m] : causaliChiu)
        if (causaleIgnota(k))
            return QString::fromUtf8(m);
    if (m_lunghezzaTesto > 0)
        for (const auto &[chiave, valore] : ValoriDaMemorizzare())
            if (valore.size() > m_lunghezzaTesto) {
                // Finds which page holds the control, so that the message can name it: a too long
                // FTE_RagSocCedente is reported with Ditta. The index works for the names because
                // pages and Pagine share one order.
                QString pagina;
                for (int i = 0; i < NotebookImpo->count(); ++i)
                    if (NotebookImpo->widget(i)->isAncestorOf(Controllo(chiave)))
                        pagina = Pagine().value(i);
                return QStringLiteral("Attenzione: il valore di %1 (%2) supera i %3 caratteri che l'archivio può "
                                      "contenere")
                    .arg(chiave, pagina)
                    .arg(m_lunghezzaTesto);
            }
    return QString();
}

// Sorts the settings into three cases. One without a row at the opening is written even if
// untouched, so that it gets its row. One with a row is written if its control now shows something
// else and the text differs from the stored one. The rest are left alone: a flag stored as "S"
// shows unticked, and stays "S" until the user ticks it. Returns false, after showing the error,
// when the database refuses the writing.
bool TImpoForm::Memorizza()
{
    // A setting still holding the text read at the opening, or still showing
    // what its control showed then, is left alone: another user may have
    // stored a new value for it since, which writing the old one back would
    // undo, and a control shows some stored texts in its own form (a code
    // its list lacks, a date completed, a flag or a choice stored otherwise),
    // which the user did not ask to store.
    std::vector<std::pair<QString, QString>> valori;
    // Settings that had no row at the opening and still show what the
    // window showed then: their first row, unless another user stored one
    // meanwhile.
    QStringList nuoveNonToccate;
    for (auto &[chiave, valore] : ValoriDaMemorizzare()) {
        const auto mostrato = m_mostrati.find(chiave);
        // A setting with no recorded text counts as touched. One changed and then put back to what
        // it showed counts as untouched.
        const bool toccata = mostrato == m_mostrati.end() || mostrato->second != valore;
        const auto letto = m_letti.find(chiave);
        if (letto == m_letti.end()) {
            valori.emplace_back(chiave, valore);
            if (!toccata)
                nuoveNonToccate << chiave;
        } else if (toccata && letto->second != session::ApiceAcuto(valore)) {
            valori.emplace_back(chiave, valore);
        }
    }
    db::Database &archivio = m_dm->Archivio();
    // All the settings or none: one transaction of the window's own, so that
    // a failure halfway leaves every stored setting as it was. Each setting
    // is stored as the session stores it.
    try {
        db::WriteScope scrittura(archivio, db::TransactionParams::concurrencyNoWait());
        // Asked inside the writing transaction, just before the writes, so that a row stored by
        // someone else since the opening is noticed. Only the untouched settings are asked about:
        // a value the user typed is written even if a row has appeared meanwhile.
        const QSet<QString> altrui =
            session::ImpostazioniTabX::conRiga(archivio, scrittura.transaction(), nuoveNonToccate);
        // Drops the settings that gained a row and keeps the others in their writing order.
        std::erase_if(valori, [&](const auto &v) { return altrui.contains(v.first); });
        session::ImpostazioniTabX impostazioni(archivio, scrittura.transaction());
        for (const auto &[chiave, valore] : valori)
            impostazioni.scrivi(chiave, valore, false);
        // Must stay the last step in the block: an error in an earlier write jumps to the catch
        // without passing here.
        scrittura.commit();
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante il salvataggio dei dati:\n"), e));
        return false;
    }
    // Brings the snapshots up to date only after the commit. After a failure they still describe
    // the opening state, so pressing Ok again picks out the same settings. m_letti takes the form
    // given by ApiceAcuto because that is the form the comparison above uses, while m_mostrati
    // takes the plain text of the control.
    for (const auto &[chiave, valore] : valori) {
        m_letti[chiave] = session::ApiceAcuto(valore);
        m_mostrati[chiave] = valore;
    }
    return true;
}

// Checks, stores and closes, in that order. A warning or a failed save returns early, so the
// window stays open with what the user has typed.
void TImpoForm::ButtonOkClick()
{
    const QString avviso = Controlla();
    if (!avviso.isEmpty()) {
        ui::warning(avviso);
        return;
    }
    if (!Memorizza())
        return;
    close();
}

// Needs no undoing: what was typed lives in the controls alone until Ok.
void TImpoForm::ButtonCancelClick() { close(); }

// ---------------------------------------------------------------------------
ModuleWindow *ShowImpoForm(QObject *dataModule, TTabXForm *)
{
    // The session parameter is not used, because the window takes its session from the data
    // module. An object of another type, or null, gives null instead of a window.
    auto *dm = qobject_cast<TDataModuleQuadrel *>(dataModule);
    if (!dm)
        return nullptr;
    // The constructor reads the settings, so a database error can surface here; it is shown to the
    // user and the caller receives null, which it must expect. The window is created without an
    // owner widget.
    try {
        return new TImpoForm(nullptr, dm);
    } catch (const db::Error &e) {
        ui::error(e.message());
        return nullptr;
    }
}

} // namespace ledger
