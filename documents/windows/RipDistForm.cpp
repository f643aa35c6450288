/*
 * Lets the user pick how a kit is exploded and closes with the choice as text in Risultato. The
 * constructor builds and connects the widgets, then Inizializzazione reads the components, the
 * customer's notes and the button settings. Grid row and m_componenti entry share the same index;
 * the selection lives in that vector, and each change to it is followed by ridisegna, which
 * recolours the grid. The two supplier combos are filled in step, names in the visible one and
 * codes in the hidden one. A mode button closes the dialog only after quantity and discounts pass
 * their checks.
 */
#include "documents/windows/RipDistForm.h"

#include "documents/LettureRipDist.h"

#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>

using documents::ComponenteDistinta;
using documents::LettureRipDist;
using documents::RegoleRipDist;

namespace documents {

namespace {
// The order must match the header labels given to the grid. NColonne stays last, so that its value
// is the number of columns, 6.
enum Colonna { ColCodice, ColEstensione, ColQuantita, ColDescrizione, ColPrezzo, ColFornitore, NColonne };

} // namespace

// The brightness of this blue is its largest component, 165. Times 1.9 it would be 313, over the
// limit of 255, so Qt caps it and takes the excess off the saturation: the result is a pale blue
// on which black text stays readable.
QColor TRipDistForm::ColoreSfondo() { return QColor(0x3A, 0x6E, 0xA5).lighter(190); }

// The kit's code and extension serve to read its components; they are not written into the two
// edits, which are left to the caller.
TRipDistForm::TRipDistForm(QWidget *owner, TTabXForm *sessione, const QString &codiceArticolo,
                           const QString &estensione, const QString &codiceCliente)
    : QDialog(owner), m_sessione(sessione), m_codice(codiceArticolo), m_estensione(estensione),
      m_cliente(codiceCliente)
{
    setObjectName(QStringLiteral("RipDistForm"));
    resize(935, 675);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);

    auto *radice = new QVBoxLayout(this);
    // Top panel: the kit, the quantity, the discounts.
    auto *alto = new QGridLayout;
    auto *label1 = new QLabel(QStringLiteral("Articolo: "), this);
    label1->setObjectName(QStringLiteral("Label1"));
    EditCodiceArticolo = CampoTesto(this, QStringLiteral("EditCodiceArticolo"), true);
    EditEstensioneCodice = CampoTesto(this, QStringLiteral("EditEstensioneCodice"), false);
    // Keeps the field out of the Tab order and stops a click from putting the cursor in it.
    EditEstensioneCodice->setFocusPolicy(Qt::NoFocus);
    EditEstensioneCodice->setMaximumWidth(60);
    for (QLineEdit *e : {EditCodiceArticolo, EditEstensioneCodice}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, ColoreSfondo());
        e->setPalette(p);
    }
    ButtonQuantita = PulsanteComando(this, QStringLiteral("ButtonQuantita"), QStringLiteral("&Quantità"));
    EditQuantita = CampoTesto(this, QStringLiteral("EditQuantita"), false);
    ButtonSconto1 = PulsanteComando(this, QStringLiteral("ButtonSconto1"), QStringLiteral("Sconto&1"));
    ButtonSconto2 = PulsanteComando(this, QStringLiteral("ButtonSconto2"), QStringLiteral("Sconto&2"));
    ButtonSconto3 = PulsanteComando(this, QStringLiteral("ButtonSconto3"), QStringLiteral("Sconto&3"));
    EditSconto1 = CampoTesto(this, QStringLiteral("EditSconto1"), false);
    EditSconto2 = CampoTesto(this, QStringLiteral("EditSconto2"), false);
    EditSconto3 = CampoTesto(this, QStringLiteral("EditSconto3"), false);
    ButtonProvvigione = PulsanteComando(this, QStringLiteral("ButtonProvvigione"), QStringLiteral("Pro&vv."));
    EditProvvigione = CampoTesto(this, QStringLiteral("EditProvvigione"), false);
    // Built like the others but switched off: a caller that wants the field must both enable and
    // show the button and the edit.
    ButtonProvvigione->setEnabled(false);
    ButtonProvvigione->setVisible(false);
    EditProvvigione->setEnabled(false);
    EditProvvigione->setVisible(false);
    alto->addWidget(label1, 0, 0);
    alto->addWidget(EditCodiceArticolo, 0, 1, 1, 3);
    alto->addWidget(EditEstensioneCodice, 0, 4);
    alto->addWidget(ButtonQuantita, 1, 0);
    alto->addWidget(EditQuantita, 1, 1);
    alto->addWidget(ButtonSconto1, 1, 2);
    alto->addWidget(EditSconto1, 1, 3);
    alto->addWidget(ButtonSconto2, 1, 4);
    alto->addWidget(EditSconto2, 1, 5);
    alto->addWidget(ButtonSconto3, 1, 6);
    alto->addWidget(EditSconto3, 1, 7);
    alto->addWidget(ButtonProvvigione, 1, 8);
    alto->addWidget(EditProvvigione, 1, 9);
    radice->addLayout(alto);

    // Middle panel: the components, the selection commands.
    auto *centro = new QHBoxLayout;
    centro->setContentsMargins(17, 0, 17, 0);
    GridDistint = new QTableWidget(0, NColonne, this);
    GridDistint->setObjectName(QStringLiteral("GridDistint"));
    GridDistint->setHorizontalHeaderLabels({QStringLiteral("Codice Comp."), QStringLiteral("Est."),
                                            QStringLiteral("Quantità"), QStringLiteral("Descrizione"),
                                            QStringLiteral("Prezzo"), QStringLiteral("Fornitore")});
    // The grid only displays. Its highlighted row is not the choice of components: that is the
    // `sel` flag in m_componenti, shown by the row's background.
    GridDistint->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridDistint->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDistint->setSelectionMode(QAbstractItemView::SingleSelection);
    GridDistint->setFocusPolicy(Qt::NoFocus);
    GridDistint->verticalHeader()->setVisible(false);
    // The description takes the width left by the other columns, which start from 130 + 45 + 80 +
    // 90 + 180 = 525 pixels.
    GridDistint->horizontalHeader()->setSectionResizeMode(ColDescrizione, QHeaderView::Stretch);
    GridDistint->setColumnWidth(ColCodice, 130);
    GridDistint->setColumnWidth(ColEstensione, 45);
    GridDistint->setColumnWidth(ColQuantita, 80);
    GridDistint->setColumnWidth(ColPrezzo, 90);
    GridDistint->setColumnWidth(ColFornitore, 180);
    centro->addWidget(GridDistint, 1);
    auto *selezione = new QVBoxLayout;
    QFont blu = font();
    blu.setPixelSize(12);
    blu.setBold(true);
    ButtonSelTutto = PulsanteComando(this, QStringLiteral("ButtonSelTutto"), QStringLiteral("Seleziona Tutto"));
    ButtonDeselTutto = PulsanteComando(this, QStringLiteral("ButtonDeselTutto"), QStringLiteral("Deseleziona Tutto"));
    ButtonSelForn = PulsanteComando(this, QStringLiteral("ButtonSelForn"), QStringLiteral("Seleziona Forn. Corrente"));
    ButtonFornitori = PulsanteComando(this, QStringLiteral("ButtonFornitori"), QStringLiteral("Fornitori"));
    ComboFornitori = new QComboBox(this);
    ComboFornitori->setObjectName(QStringLiteral("ComboFornitori"));
    // Editable, so a supplier's name can be typed as well as picked; selezionaFornitore therefore
    // works from the text.
    ComboFornitori->setEditable(true);
    ComboCodiceFornitori = new QComboBox(this);
    ComboCodiceFornitori->setObjectName(QStringLiteral("ComboCodiceFornitori"));
    // Never shown by this class: it serves as a table from a position in ComboFornitori to the
    // supplier's code.
    ComboCodiceFornitori->setVisible(false);
    // The element type is spelled out because buttons and a combo box are mixed, and no common
    // type would be deduced from them.
    for (QWidget *w : std::initializer_list<QWidget *>{ButtonSelTutto, ButtonDeselTutto, ButtonSelForn,
                                                       ButtonFornitori, ComboFornitori}) {
        w->setFont(blu);
        QPalette p = w->palette();
        p.setColor(QPalette::ButtonText, Qt::blue);
        p.setColor(QPalette::Text, Qt::blue);
        w->setPalette(p);
        selezione->addWidget(w);
    }
    selezione->addStretch();
    centro->addLayout(selezione);
    radice->addLayout(centro, 1);

    // Bottom panel: the eight modes, cancel and the default.
    auto *basso = new QGridLayout;
    // Modes count from 1 and the array from 0: PulsantiModo[0] is the button of mode 1,
    // PulsantiModo[7] that of mode 8.
    for (int k = 0; k < 8; ++k) {
        PulsantiModo[size_t(k)] =
            PulsanteComando(this, RegoleRipDist::NomePulsante(k + 1), RegoleRipDist::Didascalia(k + 1));
        PulsantiModo[size_t(k)]->setMinimumWidth(209);
        // A copy made in each turn and captured by value, so that each button keeps its own mode
        // after the loop has ended.
        const int modo = k + 1;
        connect(PulsantiModo[size_t(k)], &QPushButton::clicked, this,
                [this, modo] { ui::guard([&] { pulsanteModo(modo); }); });
    }
    ButtonChiudi = PulsanteComando(this, QStringLiteral("ButtonChiudi"), QStringLiteral("&Annulla"));
    // The text ends in "&" on purpose: Inizializzazione appends the default mode's number, so that
    // "&3" shows a 3 and makes Alt+3 its shortcut.
    ButtonRiportoDefault =
        PulsanteComando(this, QStringLiteral("ButtonRiportoDefault"), QStringLiteral("Riporto default: &"));
    // As the dialog's default button it answers Enter, but only once Inizializzazione has found a
    // default mode and enabled it.
    ButtonRiportoDefault->setDefault(true);
    ButtonRiportoDefault->setEnabled(false);
    ButtonRiportoDefault->setVisible(false);
    basso->addWidget(PulsantiModo[0], 0, 0);
    basso->addWidget(PulsantiModo[1], 0, 1);
    basso->addWidget(ButtonChiudi, 0, 2);
    basso->addWidget(PulsantiModo[2], 1, 0);
    basso->addWidget(PulsantiModo[3], 1, 1);
    basso->addWidget(ButtonRiportoDefault, 1, 2);
    basso->addWidget(PulsantiModo[4], 2, 0);
    basso->addWidget(PulsantiModo[5], 2, 1);
    basso->addWidget(PulsantiModo[6], 3, 0, 1, 2);
    basso->addWidget(PulsantiModo[7], 4, 0, 1, 2);
    radice->addLayout(basso);

    // Esc and the title bar's close button do not pass here: they reject the dialog without
    // writing "CANCEL", so a caller must not rely on that text alone to recognise a cancelled
    // choice.
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] {
        Risultato = QStringLiteral("CANCEL");
        done(QDialog::Rejected);
    });
    // Clicks the mode's own button, so the default gets the same checks and warning, and a mode
    // whose button is disabled stays unavailable, since click() ignores disabled buttons. The
    // range test protects the index: 0 means no default.
    connect(ButtonRiportoDefault, &QPushButton::clicked, this, [this] {
        if (m_default >= 1 && m_default <= 8)
            PulsantiModo[size_t(m_default - 1)]->click();
    });
    // These buttons act as captions with a shortcut: Alt+Q, for instance, moves the cursor to the
    // quantity.
    connect(ButtonQuantita, &QPushButton::clicked, EditQuantita, [this] { EditQuantita->setFocus(); });
    connect(ButtonSconto1, &QPushButton::clicked, EditSconto1, [this] { EditSconto1->setFocus(); });
    connect(ButtonSconto2, &QPushButton::clicked, EditSconto2, [this] { EditSconto2->setFocus(); });
    connect(ButtonSconto3, &QPushButton::clicked, EditSconto3, [this] { EditSconto3->setFocus(); });
    connect(ButtonFornitori, &QPushButton::clicked, ComboFornitori, [this] { ComboFornitori->setFocus(); });
    connect(ButtonSelTutto, &QPushButton::clicked, this, [this] { selezionaTutto(true); });
    connect(ButtonDeselTutto, &QPushButton::clicked, this, [this] { selezionaTutto(false); });
    connect(ButtonSelForn, &QPushButton::clicked, this, [this] { selezionaFornitore(); });
    // The flag is read at each double click, so SettaDoppioClic takes effect at any time. It does
    // not stop code that calls CommutaSelezione directly.
    connect(GridDistint, &QTableWidget::cellDoubleClicked, this, [this](int riga, int) {
        if (m_doppioClic)
            CommutaSelezione(riga);
    });

    Inizializzazione();
}

TRipDistForm::~TRipDistForm() = default;

// To be run once, after the widgets exist: rows, combo entries and components are added without
// clearing what is there. The reads use the session's own transaction, which is started here and
// left open.
void TRipDistForm::Inizializzazione()
{
    db::Database &arch = m_sessione->IBDatabase1;
    db::Transaction &tr = m_sessione->IBTransaction1;
    tr.start();
    setWindowTitle(QStringLiteral("Informazione Ripartizione Distinta In Fattura - Ditta: ") +
                   m_sessione->DittaCorrente);
    // The blank entry stands for no supplier. It goes into both combos to keep their positions
    // equal, and it is what the visible one shows at first.
    ComboFornitori->addItem(QString());
    ComboCodiceFornitori->addItem(QString());

    auto cella = [](const QString &t, bool destra = false) {
        auto *i = new QTableWidgetItem(t);
        if (destra)
            i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return i;
    };
    for (const ComponenteDistinta &d : LettureRipDist::Componenti(arch, tr, m_codice, m_estensione)) {
        Componente c;
        c.noStampaFt = d.noStampaFt;
        c.codiceFornitore = d.codiceFornitore;
        // Suppliers are told apart by code: for components of A, B and A, A lands at position 1
        // and B at 2 in both combos. An empty code matches the blank entry and adds nothing. A
        // supplier that was not found is left out of the combos, though its component still gets a
        // row.
        if (d.fornitoreTrovato && ComboCodiceFornitori->findText(d.codiceFornitore, Qt::MatchExactly) < 0) {
            ComboFornitori->addItem(d.ragioneSociale);
            ComboCodiceFornitori->addItem(d.codiceFornitore);
        }
        const int r = GridDistint->rowCount();
        GridDistint->insertRow(r);
        GridDistint->setItem(r, ColCodice, cella(d.codice));
        GridDistint->setItem(r, ColEstensione, cella(d.estensione));
        GridDistint->setItem(r, ColQuantita, cella(d.quantita.toString(), true));
        GridDistint->setItem(r, ColDescrizione, cella(d.descrizione));
        GridDistint->setItem(r, ColPrezzo, cella(d.prezzo.toString(), true));
        GridDistint->setItem(r, ColFornitore, cella(d.ragioneSociale));
        // Added once per row and in the same order, which keeps the indexes equal. `sel` starts
        // true, so the dialog opens with all components selected.
        m_componenti.push_back(c);
    }
    // Only now: ridisegna looks up an entry of m_componenti for each row, so it cannot run between
    // inserting a row and adding its component.
    ridisegna();

    // Put in capitals first, so that the case in which the notes were typed makes no difference to
    // the default mode found.
    const QString note = LettureRipDist::NoteTecnicheCliente(arch, tr, m_cliente).toUpper();
    m_default = RegoleRipDist::TipoEsplosione(note);
    if (m_default > 0) {
        ButtonRiportoDefault->setText(QStringLiteral("Riporto default: &") + QString::number(m_default));
        ButtonRiportoDefault->setEnabled(true);
        ButtonRiportoDefault->setVisible(true);
        // Marks the default mode's button, at position m_default - 1: mode 3 is PulsantiModo[2].
        // The test keeps the index within the eight buttons.
        if (m_default <= 8) {
            QFont f = PulsantiModo[size_t(m_default - 1)]->font();
            f.setBold(true);
            f.setUnderline(true);
            PulsantiModo[size_t(m_default - 1)]->setFont(f);
        }
    }
    // Setting names count from 1 and the array from 0: imp[0] holds AbilitaPulsanteRipDist1. All
    // eight are read even when the general setting is off.
    std::array<QString, 8> imp;
    for (int k = 0; k < 8; ++k)
        imp[size_t(k)] = m_sessione->ValoreTabX(QStringLiteral("AbilitaPulsanteRipDist%1").arg(k + 1), false);
    // Only the exact text "1" turns the general setting on; a missing or different value counts as
    // off. The rule then decides from it and the eight values.
    const auto abilitati = RegoleRipDist::PulsantiAbilitati(
        m_sessione->ValoreTabX(QStringLiteral("AbilitaPersPulsantiRipDist"), false) == QLatin1String("1"), imp);
    for (int k = 0; k < 8; ++k)
        PulsantiModo[size_t(k)]->setEnabled(abilitati[size_t(k)]);
}

// Returns true if the four texts pass. Otherwise it shows the error, puts the cursor in the field
// concerned and returns false, leaving the dialog open.
bool TRipDistForm::VerificaDati()
{
    int campo = 0;
    const QString errore = RegoleRipDist::VerificaDati(EditQuantita->text(), EditSconto1->text(), EditSconto2->text(),
                                                       EditSconto3->text(), &campo);
    if (errore.isEmpty())
        return true;
    ui::message(ui::Kind::Information, errore, ui::Ok);
    // Same order as the arguments of the check, because `campo` is used as the position: 0 is the
    // quantity, 2 the second discount.
    QLineEdit *edits[4] = {EditQuantita, EditSconto1, EditSconto2, EditSconto3};
    edits[campo]->setFocus();
    return false;
}

// Nothing is written and the dialog stays open if the checks fail. The warning that some modes
// carry offers only Ok, so it informs but does not stop the choice.
void TRipDistForm::pulsanteModo(int modo)
{
    if (!VerificaDati())
        return;
    if (RegoleRipDist::ConAvviso(modo))
        ui::message(ui::Kind::Warning, RegoleRipDist::Avviso(), ui::Ok);
    // Set before done(), which ends the dialog and emits its closing signals: whoever reacts to
    // them already finds the result.
    Risultato = RegoleRipDist::Risultato(modo);
    done(QDialog::Accepted);
}

int TRipDistForm::Componenti() const { return int(m_componenti.size()); }
// A row outside the list throws std::out_of_range here and in Fornitore, whereas CommutaSelezione
// ignores it.
bool TRipDistForm::Selezionato(int riga) const { return m_componenti.at(size_t(riga)).sel; }
QString TRipDistForm::Fornitore(int riga) const { return m_componenti.at(size_t(riga)).codiceFornitore; }

void TRipDistForm::CommutaSelezione(int riga)
{
    if (riga < 0 || riga >= Componenti())
        return;
    m_componenti[size_t(riga)].sel = !m_componenti[size_t(riga)].sel;
    ridisegna();
}

// The flags are changed first and the grid is redrawn once at the end, not for each row.
void TRipDistForm::selezionaTutto(bool sel)
{
    for (Componente &c : m_componenti)
        c.sel = sel;
    ridisegna();
}

// Adds to the selection and deselects nothing. With components of A, B and A all deselected,
// choosing A selects rows 0 and 2; with all still selected, as at opening, nothing changes.
void TRipDistForm::selezionaFornitore()
{
    const QString nome = ComboFornitori->currentText();
    if (nome.isEmpty() || m_componenti.empty())
        return;
    // The chosen name's position in the list gives the code; a name typed
    // that is not in the list selects nothing.
    const int i = ComboFornitori->findText(nome, Qt::MatchExactly);
    // -1 is a name not found and 0 the blank entry; neither stands for a supplier.
    if (i <= 0)
        return;
    const QString codice = ComboCodiceFornitori->itemText(i);
    for (Componente &c : m_componenti)
        if (c.codiceFornitore == codice)
            c.sel = true;
    ridisegna();
}

// Colours the whole grid from the `sel` flags alone, so it can be repeated at will. The flags are
// indexed by row without a check: there must be a component for each row.
void TRipDistForm::ridisegna()
{
    for (int r = 0; r < GridDistint->rowCount(); ++r)
        for (int c = 0; c < NColonne; ++c)
            if (QTableWidgetItem *i = GridDistint->item(r, c)) {
                // An unselected row gets the grid's own base colour back, which also wipes the
                // mark of an earlier selection.
                i->setBackground(m_componenti[size_t(r)].sel ? ColoreSfondo() : GridDistint->palette().base().color());
                i->setForeground(Qt::black);
            }
}

} // namespace documents
