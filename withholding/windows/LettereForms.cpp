/*
 * Drives three windows that print letters to suppliers: the withholding situation of a period, the
 * agents' yearly letter and the ENASARCO yearly letter. Each loads its rows from the database into
 * a member, copies them to a read-only grid and, on "Stampa", prepares a print job that
 * eseguiStampa opens in the designer or the preview. The grid is display only: printing starts
 * from the members and the input fields, so a change of rows must be followed by mostraAnteprima.
 * Two windows also take lines typed by hand, through dialogs that check the text before closing.
 * The functions at the end open the windows over a caller's data module.
 */
#include "withholding/windows/LettereForms.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace withholding::lettere;

namespace withholding {

namespace {

const QString kNessunDato = QStringLiteral("Nessun dato da stampare");

QString titolo(TTabXForm *s, const QString &testo)
{
    return testo + QStringLiteral(" - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") + s->DittaCorrente;
}

// The shared look of the suppliers' list and the previews. It starts with no rows; the callers set
// the row count and fill the cells at each load.
QTableWidget *griglia(QWidget *parent, const char *nome, const QStringList &colonne)
{
    auto *g = new QTableWidget(0, int(colonne.size()), parent);
    g->setObjectName(QString::fromLatin1(nome));
    g->setHorizontalHeaderLabels(colonne);
    // Cells cannot be edited because they are copies: a change made in the grid would not reach
    // the rows that are printed.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // This is only the current row. The suppliers chosen for the letters are kept apart, in
    // m_selezionati, and shown by colour.
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every title shows whole, in its own weight whatever row is current.
    g->horizontalHeader()->setHighlightSections(false);
    // Needs the titles already set. A column 100 pixels wide whose title needs 130 becomes 130;
    // one whose title needs 60 stays at 100.
    for (int c = 0; c < g->columnCount(); ++c)
        g->setColumnWidth(c, std::max(g->columnWidth(c), g->horizontalHeader()->sectionSizeHint(c)));
    g->verticalHeader()->setDefaultSectionSize(20);
    g->verticalHeader()->hide();
    // A few rows always show, however small the window is made.
    g->setMinimumHeight(140);
    return g;
}

// The item belongs to nobody until setItem hands it to the table, which then deletes it.
QTableWidgetItem *cella(const QString &t, bool numero = false)
{
    auto *i = new QTableWidgetItem(t);
    if (numero)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// An absent amount gives an empty cell, while a zero is written out with its two decimals, so the
// two stay distinct. Percentages go through here as well.
QString euro(const std::optional<platform::Importo> &v)
{
    return v ? v->format(QStringLiteral("#,##0.00")) : QString();
}

QString testoData(const QDate &d) { return d.isValid() ? fmt::dateToStr(d) : QString(); }

// A labelled field of a dialog: the caption on the left, the edit on the right.
template <class E> E *campo(QGridLayout *g, QWidget *parent, int riga, const QString &didascalia, const char *nome,
                            int lunghezza, int caratteri)
{
    // `lunghezza` limits what can be typed, `caratteri` only sets how wide the field looks.
    auto *e = new E(parent);
    e->setObjectName(QString::fromLatin1(nome));
    // Zero leaves the limit of the field's own class, as for the dates and nearly all the amounts.
    if (lunghezza > 0)
        e->setMaxLength(lunghezza);
    LarghezzaInCaratteri(e, caratteri);
    g->addWidget(new QLabel(didascalia, parent), riga, 0);
    g->addWidget(e, riga, 1, Qt::AlignLeft);
    return e;
}

// The withholding letter's dialog keeps the "Cancel" it was given; the others
// say "Annulla", as every dialog of the module.
void bottoniOkCancel(QDialog *d, QGridLayout *g, int riga, QPushButton *&ok, QPushButton *&cancel,
                     const QString &annulla = QStringLiteral("Annulla"))
{
    ok = new QPushButton(QStringLiteral("Ok"), d);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    // Enter in a field presses "Ok", and so runs the dialog's checks.
    ok->setDefault(true);
    cancel = new QPushButton(annulla, d);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(ok);
    h->addWidget(cancel);
    g->addLayout(h, riga, 0, 1, 2);
    // Only the cancel button is connected here. "Ok" is left to each dialog, which has to check
    // its fields before it accepts.
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
}

// The print of a letters' window: the notice while the data is loaded,
// then the designer ("Edita report") or the preview; a failure is told.
void eseguiStampa(QWidget *w, bool edita, const std::function<std::unique_ptr<stampa::TStQXVStampa2>()> &prepara)
{
    // `prepara` runs inside the try block, so an error while loading the data is reported like one
    // of the print itself. Exceptions of other types go on to the caller.
    auto avviso = std::make_unique<TComunicazioneForm>(w, QStringLiteral("Caricamento dati stampa in corso"), false);
    avviso->show();
    // The loading that follows blocks the event loop; without this the notice could stay
    // unpainted.
    QCoreApplication::processEvents();
    try {
        std::unique_ptr<stampa::TStQXVStampa2> job = prepara();
        // The notice goes away before the designer or the preview opens, otherwise it would stay
        // over it.
        avviso.reset();
        if (edita)
            job->EditaReport();
        else
            job->Anteprima();
    } catch (const stampa::ErroreStampa &e) {
        // Needed when `prepara` has thrown and the notice is still up; if it was already closed,
        // the reset does nothing.
        avviso.reset();
        ui::error(QStringLiteral("Errore durante la stampa:\r") + e.testo());
    } catch (const db::Error &e) {
        avviso.reset();
        ui::error(QStringLiteral("Errore durante la stampa:\r") + e.message());
    }
}

QPushButton *comando(QWidget *parent, const char *nome, const QString &testo)
{
    return PulsanteComando(parent, QString::fromLatin1(nome), testo);
}

QLabel *testoProcedura(QWidget *parent, const QString &testo)
{
    auto *l = new QLabel(testo, parent);
    // Lets the long sentence break over several lines instead of forcing the window to its width.
    l->setWordWrap(true);
    return l;
}

} // namespace

// --- withholding letters: line typed by hand ----------------------------------------

TStRitAccInsForm::TStRitAccInsForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("StRitAccInsForm"));
    setWindowTitle(QStringLiteral("Nuovo"));
    dialogs::CaricaIcona(this);
    auto *g = new QGridLayout(this);
    // The counter gives each field the next grid row, so a field is added or moved by moving its
    // line; the buttons take the row after the last.
    int r = 0;
    // Codes and numbers as long as the preview keeps them.
    EditFornitore = campo<QLineEdit>(g, this, r++, QStringLiteral("Fornitore:"), "EditFornitore", 10, 11);
    EditDataPagamento = campo<TEditData>(g, this, r++, QStringLiteral("Data Pagamento:"), "EditDataPagamento", 0, 11);
    EditDataFattura = campo<TEditData>(g, this, r++, QStringLiteral("Data Fattura:"), "EditDataFattura", 0, 11);
    EditNumeroFattura = campo<QLineEdit>(g, this, r++, QStringLiteral("Numero Fattura:"), "EditNumeroFattura", 20, 21);
    EditOnorari = campo<TEditVirgola>(g, this, r++, QStringLiteral("Onorari:"), "EditOnorari", 0, 15);
    EditRimborsi = campo<TEditVirgola>(g, this, r++, QStringLiteral("Rimborsi:"), "EditRimborsi", 0, 15);
    EditIva = campo<TEditVirgola>(g, this, r++, QStringLiteral("Iva:"), "EditIva", 0, 15);
    EditTotaleFattura = campo<TEditVirgola>(g, this, r++, QStringLiteral("Totale Fattura:"), "EditTotaleFattura", 0, 15);
    EditImponibileIrpef =
        campo<TEditVirgola>(g, this, r++, QStringLiteral("Imponibile IRPEF:"), "EditImponibileIrpef", 0, 15);
    EditPercRitenuta = campo<TEditVirgola>(g, this, r++, QStringLiteral("Perc. Rit.Acc:"), "EditPercRitenuta", 0, 8);
    EditImportoRitenuta =
        campo<TEditVirgola>(g, this, r++, QStringLiteral("Importo Ritenuta:"), "EditImportoRitenuta", 0, 15);
    EditTotalePagato = campo<TEditVirgola>(g, this, r++, QStringLiteral("Totale Pagato:"), "EditTotalePagato", 0, 15);
    EditTributo = campo<QLineEdit>(g, this, r++, QStringLiteral("Tributo:"), "EditTributo", 4, 5);
    EditEstremiVers = campo<QLineEdit>(g, this, r++, QStringLiteral("Estremi Vers.:"), "EditEstremiVers", 20, 21);
    bottoniOkCancel(this, g, r, ButtonOk, ButtonCancel, QStringLiteral("Cancel"));
    // Not connected to accept directly: ButtonOkClick closes the dialog only when the texts pass
    // the check.
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
}

// Hands over the texts just as typed. ControllaRigaManuale checks them on "Ok", and after the
// dialog closes RigaManuale builds the preview row from the same texts.
TestiRigaManuale TStRitAccInsForm::Testi() const
{
    TestiRigaManuale t;
    t.Fornitore = EditFornitore->text();
    t.DataPagamento = EditDataPagamento->text();
    t.DataFattura = EditDataFattura->text();
    t.NumeroFattura = EditNumeroFattura->text();
    t.Onorari = EditOnorari->text();
    t.Rimborsi = EditRimborsi->text();
    t.Iva = EditIva->text();
    t.TotaleFattura = EditTotaleFattura->text();
    t.ImponibileIrpef = EditImponibileIrpef->text();
    t.PercRitenuta = EditPercRitenuta->text();
    t.ImportoRitenuta = EditImportoRitenuta->text();
    t.TotalePagato = EditTotalePagato->text();
    t.Tributo = EditTributo->text();
    t.EstremiVers = EditEstremiVers->text();
    return t;
}

void TStRitAccInsForm::ButtonOkClick()
{
    // An empty answer means no error. After a warning the dialog stays open with what was typed,
    // so only the wrong field needs correcting.
    const QString errore = ControllaRigaManuale(Testi());
    if (!errore.isEmpty()) {
        ui::warning(errore);
        return;
    }
    accept();
}

// --- withholding letters window ------------------------------------------------------

TStRitAccForm::TStRitAccForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, SituazioneFinestra),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("StRitAccForm"));
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(titolo(s, QStringLiteral("Stampa periodica situazione fornitori con ritenuta")));
    dialogs::CaricaIcona(this);

    // The period and the print options.
    auto *filtri = new QGroupBox(this);
    auto *gf = new QGridLayout(filtri);
    gf->addWidget(new QLabel(QStringLiteral("Impostare filtro data pagamento fatture"), filtri), 0, 0, 1, 4);
    EditDataIniziale = new TEditData(filtri);
    EditDataIniziale->setObjectName(QStringLiteral("EditDataIniziale"));
    LarghezzaInCaratteri(EditDataIniziale, 11);
    EditDataFinale = new TEditData(filtri);
    EditDataFinale->setObjectName(QStringLiteral("EditDataFinale"));
    LarghezzaInCaratteri(EditDataFinale, 11);
    gf->addWidget(BottoneDidascalia(filtri, QStringLiteral("Data iniziale"), EditDataIniziale), 1, 0);
    gf->addWidget(EditDataIniziale, 1, 1);
    gf->addWidget(BottoneDidascalia(filtri, QStringLiteral("Data finale"), EditDataFinale), 1, 2);
    gf->addWidget(EditDataFinale, 1, 3);
    CheckSenzaPagamento = new QCheckBox(QStringLiteral("Mostra riferimenti fatture con ritenuta"), filtri);
    CheckSenzaPagamento->setObjectName(QStringLiteral("CheckSenzaPagamento"));
    gf->addWidget(CheckSenzaPagamento, 2, 0, 1, 4);
    gf->addWidget(new QLabel(QStringLiteral("ma anche senza data pagamento"), filtri), 3, 0, 1, 4);
    gf->setColumnStretch(4, 1);

    auto *report = new QGroupBox(QStringLiteral("Report stampa"), this);
    auto *gr = new QVBoxLayout(report);
    GruppoReport = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        auto *b = new QRadioButton(QStringLiteral("Report %1").arg(i + 1), report);
        b->setObjectName(QStringLiteral("RadioReport%1").arg(i + 1));
        // The ids are 0 and 1 while the captions say 1 and 2; ButtonStampaClick makes the
        // conversion.
        GruppoReport->addButton(b, i);
        gr->addWidget(b);
    }
    GruppoReport->button(0)->setChecked(true);
    CheckEditaReport = new QCheckBox(QStringLiteral("Edita report"), this);
    CheckEditaReport->setObjectName(QStringLiteral("CheckEditaReport"));

    auto *alto = new QHBoxLayout;
    alto->addWidget(filtri, 1);
    alto->addWidget(report);
    alto->addWidget(CheckEditaReport, 0, Qt::AlignBottom);

    // The suppliers and their selection.
    GridFornitori = griglia(this, "GridFornitori", {QStringLiteral("Codice"), QStringLiteral("Rag.Soc.")});
    GridFornitori->setColumnWidth(0, 90);
    GridFornitori->horizontalHeader()->setStretchLastSection(true);
    // Sends the grid's key presses through eventFilter, where F3 changes the choice of the current
    // supplier.
    GridFornitori->installEventFilter(this);
    ButtonFornitori = comando(this, "ButtonFornitori", QStringLiteral("&Fornitori"));
    ButtonSelezionaTutti = comando(this, "ButtonSelezionaTutti", QStringLiteral("Seleziona &tutti"));
    ButtonDeselezionaTutti = comando(this, "ButtonDeselezionaTutti", QStringLiteral("&Deseleziona tutti"));
    auto *ordinamento = new QGroupBox(QStringLiteral("Ordinamento"), this);
    auto *go = new QHBoxLayout(ordinamento);
    GruppoOrdinamento = new QButtonGroup(this);
    const QString voci[] = {QStringLiteral("Codice"), QStringLiteral("Rag.Soc.")};
    for (int i = 0; i < 2; ++i) {
        auto *b = new QRadioButton(voci[i], ordinamento);
        b->setObjectName(i == 0 ? QStringLiteral("RadioCodice") : QStringLiteral("RadioRagSoc"));
        // Id 0 orders by code, id 1 by name. filtro() relies on these numbers, so the order of
        // `voci` cannot change alone.
        GruppoOrdinamento->addButton(b, i);
        go->addWidget(b);
    }
    GruppoOrdinamento->button(0)->setChecked(true);
    auto *sinistra = new QVBoxLayout;
    sinistra->addWidget(GridFornitori, 1);
    auto *bf = new QHBoxLayout;
    bf->addWidget(ButtonFornitori);
    bf->addWidget(ButtonSelezionaTutti);
    bf->addWidget(ButtonDeselezionaTutti);
    sinistra->addLayout(bf);
    sinistra->addWidget(ordinamento);

    // The preview.
    GridAnteprima = griglia(
        this, "GridAnteprima",
        {QStringLiteral("Fornitore"), QStringLiteral("Data pag."), QStringLiteral("Data fatt."),
         QStringLiteral("Numero fatt."), QStringLiteral("Compensi"), QStringLiteral("Rimborsi"), QStringLiteral("Iva"),
         QStringLiteral("Totale fatt."), QStringLiteral("Somme non sogg."), QStringLiteral("% da ass."),
         QStringLiteral("Impon. IRPEF"), QStringLiteral("% Rit."), QStringLiteral("Imp. ritenuta"),
         QStringLiteral("Compenso netto"), QStringLiteral("Da pagare"), QStringLiteral("Scad. vers."),
         QStringLiteral("Tributo"), QStringLiteral("Estremi vers.")});
    ButtonGenera = comando(this, "ButtonGenera", QStringLiteral("&Genera riepilogo fornitori con ritenuta d'acconto"));
    ButtonNuovo = comando(this, "ButtonNuovo", QStringLiteral("&Nuovo"));
    ButtonStampa = comando(this, "ButtonStampa", QStringLiteral("&Stampa"));
    ButtonChiudi = comando(this, "ButtonChiudi", QStringLiteral("Ch&iudi"));
    auto *destra = new QVBoxLayout;
    destra->addWidget(GridAnteprima, 1);
    auto *ba = new QHBoxLayout;
    ba->addWidget(ButtonGenera);
    ba->addWidget(ButtonNuovo);
    ba->addWidget(ButtonStampa);
    ba->addStretch(1);
    ba->addWidget(ButtonChiudi);
    destra->addLayout(ba);

    auto *centro = new QHBoxLayout;
    centro->addLayout(sinistra, 1);
    centro->addLayout(destra, 3);
    auto *tutto = new QVBoxLayout(this);
    tutto->addLayout(alto);
    tutto->addLayout(centro, 1);
    resize(1200, 640);

    // Connects a button to a method of the window and runs it under ui::guard, so that an
    // exception does not travel into Qt's event loop. The method pointer is copied into the
    // lambda, as `f` is gone when the constructor ends.
    const auto azione = [this](QAbstractButton *b, void (TStRitAccForm::*f)()) {
        connect(b, &QAbstractButton::clicked, this, [this, f] { ui::guard([this, f] { (this->*f)(); }); });
    };
    azione(ButtonFornitori, &TStRitAccForm::ButtonFornitoriClick);
    azione(ButtonSelezionaTutti, &TStRitAccForm::ButtonSelezionaTuttiClick);
    azione(ButtonDeselezionaTutti, &TStRitAccForm::ButtonDeselezionaTuttiClick);
    azione(ButtonGenera, &TStRitAccForm::ButtonGeneraClick);
    azione(ButtonNuovo, &TStRitAccForm::ButtonNuovoClick);
    azione(ButtonStampa, &TStRitAccForm::ButtonStampaClick);
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
    // idClicked comes from a click and not from setChecked, so setting the initial choice loads
    // nothing.
    connect(GruppoOrdinamento, &QButtonGroup::idClicked, this,
            [this](int) { ui::guard([this] { OrdinamentoClick(); }); });
    // Works on the suppliers already in memory, with no database access.
    connect(GridFornitori, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { CambiaSelezioneCorrente(); });

    // No dates yet: the suppliers' list is empty.
    ui::guard([this] { caricaFornitori(filtro()); });
    // Comes after resize, which would otherwise replace the size it brings back.
    restorePosition();
}

TStRitAccForm::~TStRitAccForm() = default;

// Text that is not a date gives an invalid QDate; the callers that need a date test isValid.
QDate TStRitAccForm::DataIniziale() const { return fmt::strToDate(EditDataIniziale->text().trimmed()); }
QDate TStRitAccForm::DataFinale() const { return fmt::strToDate(EditDataFinale->text().trimmed()); }

// Reads the controls at the moment of the call. "Genera" uses it directly, while "Seleziona tutti"
// works with the filter kept by the last load.
FiltroLettere TStRitAccForm::filtro() const
{
    FiltroLettere f;
    f.Inizio = DataIniziale();
    f.Fine = DataFinale();
    f.AncheSenzaPagamento = CheckSenzaPagamento->isChecked();
    // With no button checked the id would be -1, which also means ordering by code.
    f.PerRagioneSociale = GruppoOrdinamento->checkedId() == 1;
    return f;
}

// Grid row i stands for m_fornitori[i]. mostraSelezione and CambiaSelezioneCorrente index the
// vector by grid row, so the two must be refilled together and the grid must not be sorted on its
// own.
void TStRitAccForm::caricaFornitori(const FiltroLettere &f)
{
    // `f` may be m_ultimoFiltro itself, when "Seleziona tutti" calls; the assignment then leaves
    // it as it is.
    m_ultimoFiltro = f;
    TTabXForm *s = m_dm->Sessione();
    m_fornitori = CaricaFornitori(s->IBDatabase1, f);
    // The rows must exist before setItem, which does not place an item outside the table's range.
    GridFornitori->setRowCount(int(m_fornitori.size()));
    for (int i = 0; i < int(m_fornitori.size()); ++i) {
        GridFornitori->setItem(i, 0, cella(m_fornitori[size_t(i)].Codice));
        GridFornitori->setItem(i, 1, cella(m_fornitori[size_t(i)].RagSoc));
    }
    // The cells are new and have no colour yet. The choice is kept by code, so it survives a
    // reload that changes the order.
    mostraSelezione();
}

// Repaints the whole list from m_selezionati, which alone decides what is chosen. Each method that
// changes the set, or refills the grid, has to end here.
void TStRitAccForm::mostraSelezione()
{
    const QBrush scelto(QColor(255, 255, 160));
    for (int i = 0; i < GridFornitori->rowCount(); ++i) {
        // The lookup goes by supplier code, not by row number, so chosen codes that are not in the
        // list simply colour nothing.
        const bool dentro = m_selezionati.count(m_fornitori[size_t(i)].Codice) > 0;
        for (int c = 0; c < 2; ++c)
            if (QTableWidgetItem *it = GridFornitori->item(i, c))
                it->setBackground(dentro ? scelto : QBrush());
    }
}

// Needs both ends of the period. A new list begins with all its suppliers chosen, whatever was
// chosen before.
void TStRitAccForm::ButtonFornitoriClick()
{
    if (!DataIniziale().isValid()) {
        ui::warning(QStringLiteral("Specificare una data iniziale valida"));
        return;
    }
    if (!DataFinale().isValid()) {
        ui::warning(QStringLiteral("Specificare una data finale valida"));
        return;
    }
    // This load stores the filter just read from the controls; ButtonSelezionaTuttiClick then
    // works from that stored filter.
    caricaFornitori(filtro());
    ButtonSelezionaTuttiClick();
}

void TStRitAccForm::OrdinamentoClick()
{
    // Without a complete period there is nothing to reorder, and a click on the order should not
    // raise a warning about dates. With one, the list is loaded again in the new order and all its
    // suppliers are chosen.
    if (DataIniziale().isValid() && DataFinale().isValid())
        ButtonFornitoriClick();
}

// Loads the list again with the last filter used, not with the dates now in the fields: a period
// typed since then counts only after "Fornitori".
void TStRitAccForm::ButtonSelezionaTuttiClick()
{
    m_selezionati.clear();
    caricaFornitori(m_ultimoFiltro);
    for (const FornitoreLettera &f : m_fornitori)
        m_selezionati.insert(f.Codice);
    mostraSelezione();
}

void TStRitAccForm::ButtonDeselezionaTuttiClick()
{
    // The list itself does not change, so emptying the set and repainting is enough.
    m_selezionati.clear();
    mostraSelezione();
}

// Reached by double click and by F3; both act on the grid's current row.
void TStRitAccForm::CambiaSelezioneCorrente()
{
    const int r = GridFornitori->currentRow();
    // currentRow is -1 when no row is current, as in an empty list.
    if (r < 0 || r >= int(m_fornitori.size()))
        return;
    const QString &codice = m_fornitori[size_t(r)].Codice;
    // erase returns how many elements it removed: 1 means the supplier was chosen and now is not,
    // 0 means it was missing and is added.
    if (!m_selezionati.erase(codice))
        m_selezionati.insert(codice);
    mostraSelezione();
}

bool TStRitAccForm::eventFilter(QObject *o, QEvent *e)
{
    // The event type is tested before the cast, since only a key press is a QKeyEvent. Returning
    // true keeps F3 from the grid; the rest goes to the base class.
    if (o == GridFornitori && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        CambiaSelezioneCorrente();
        return true;
    }
    return ModuleWindow::eventFilter(o, e);
}

// Takes the period from the fields as they are now and the suppliers from m_selezionati, then puts
// the result in m_anteprima, from which the grid and the print both read.
void TStRitAccForm::ButtonGeneraClick()
{
    if (m_selezionati.empty()) {
        ui::warning(QStringLiteral("Nessun fornitore selezionato"));
        return;
    }
    // A local object, so the notice goes away on every exit, an exception included.
    TComunicazioneForm avviso(this, QStringLiteral("Caricamento anteprima"), true);
    avviso.show();
    QCoreApplication::processEvents();
    // The progress function refers to `avviso` on the stack, so it must not be kept beyond this
    // call.
    m_anteprima.Imposta(GeneraAnteprima(m_dm->Sessione()->IBDatabase1, filtro(), m_selezionati,
                                        [&avviso](int p) { avviso.SettaProgresso(p); }));
    mostraAnteprima();
}

void TStRitAccForm::ButtonNuovoClick()
{
    // One dialog serves all the attempts: when the references are already in the preview, it opens
    // again with the fields as typed. Cancelling leaves the preview unchanged.
    TStRitAccInsForm f(this);
    for (;;) {
        if (ui::execModal(&f) != QDialog::Accepted)
            return;
        if (m_anteprima.AggiungiManuale(RigaManuale(f.Testi())))
            break;
        ui::warning(QStringLiteral("Attenzione: riferimenti già presenti"));
    }
    mostraAnteprima();
}

// Rebuilds the whole grid. The cells are placed by a running counter, so their order must match
// the 18 titles given in the constructor: a column added in one place has to be added in the
// other.
void TStRitAccForm::mostraAnteprima()
{
    const auto &righe = m_anteprima.Righe();
    GridAnteprima->setRowCount(int(righe.size()));
    for (int i = 0; i < int(righe.size()); ++i) {
        const RigaAnteprimaRitenuta &r = righe[size_t(i)];
        int c = 0;
        GridAnteprima->setItem(i, c++, cella(r.Fornitore));
        GridAnteprima->setItem(i, c++, cella(testoData(r.DataPagamento)));
        GridAnteprima->setItem(i, c++, cella(testoData(r.DataFattura)));
        GridAnteprima->setItem(i, c++, cella(r.NumeroFattura));
        // The eleven numeric values share one treatment and fill columns 4 to 14; the due date,
        // the tax code and the payment details follow in 15, 16 and 17. Pointers avoid copying the
        // amounts.
        for (const auto *v : {&r.Compensi, &r.Rimborsi, &r.Iva, &r.TotaleFattura, &r.AltreSommeNonSogg,
                              &r.PercDaAssARitenuta, &r.ImponibileIrpef, &r.PercRitenuta, &r.ImportoRitenuta,
                              &r.CompensoNetto, &r.ImportoDaPagare})
            GridAnteprima->setItem(i, c++, cella(euro(*v), true));
        GridAnteprima->setItem(i, c++, cella(testoData(r.DataScadenzaVers)));
        GridAnteprima->setItem(i, c++, cella(r.Tributo));
        GridAnteprima->setItem(i, c++, cella(r.EstremiVers));
    }
}

void TStRitAccForm::ButtonStampaClick()
{
    if (m_anteprima.Vuota()) {
        ui::warning(kNessunDato);
        return;
    }
    // The job is prepared inside the function passed on, so the loading happens with the notice on
    // screen and its errors are reported there.
    eseguiStampa(this, CheckEditaReport->isChecked(), [this] {
        // Turns the button id into the report number: id 1 gives 2, any other gives 1.
        return PreparaStampaLettere(*m_dm->Sessione(), Motore, m_anteprima.Righe(), DataIniziale(),
                                    GruppoReport->checkedId() == 1 ? 2 : 1);
    });
}

// --- agents' letters ------------------------------------------------------------------

TStRappresInsForm::TStRappresInsForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("StRappresInsForm"));
    setWindowTitle(QStringLiteral("Nuovo"));
    dialogs::CaricaIcona(this);
    auto *g = new QGridLayout(this);
    EditFornitore = campo<QLineEdit>(g, this, 0, QStringLiteral("Fornitore:"), "EditFornitore", 10, 11);
    EditImponibile = campo<TEditVirgola>(g, this, 1, QStringLiteral("Imponibile Irpef:"), "EditImponibile", 12, 15);
    EditRitenuta = campo<TEditVirgola>(g, this, 2, QStringLiteral("Importo Ritenuta:"), "EditRitenuta", 0, 15);
    EditTributo = campo<QLineEdit>(g, this, 3, QStringLiteral("Tributo:"), "EditTributo", 4, 5);
    // The buttons take the row after the last field; adding a field means moving this number too.
    bottoniOkCancel(this, g, 4, ButtonOk, ButtonCancel);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
}

TestiRappresentante TStRappresInsForm::Testi() const
{
    // The values are matched by position with the members of TestiRappresentante, so their order
    // here must follow the declaration.
    return {EditFornitore->text(), EditImponibile->text(), EditRitenuta->text(), EditTributo->text()};
}

void TStRappresInsForm::ButtonOkClick()
{
    // The same texts are read again by ButtonNuovoClick once the dialog has been accepted.
    const QString errore = ControllaRappresentante(Testi());
    if (!errore.isEmpty()) {
        ui::warning(errore);
        return;
    }
    accept();
}

namespace {

// The year edit with its caption button, the procedure's text and the
// "Edita report" box, as both yearly letters' windows show them.
QHBoxLayout *rigaAnno(QWidget *w, QLineEdit *&anno, QCheckBox *&edita)
{
    // Both widgets are returned through the reference parameters, so that the window can keep them
    // in its members. The layout gets its owner when the caller adds it to its own.
    anno = CampoTesto(w, QStringLiteral("EditAnno"), false, 4, 6);
    edita = new QCheckBox(QStringLiteral("Edita report"), w);
    edita->setObjectName(QStringLiteral("CheckEditaReport"));
    auto *h = new QHBoxLayout;
    h->addWidget(BottoneDidascalia(w, QStringLiteral("Anno di riferimento"), anno));
    h->addWidget(anno);
    h->addStretch(1);
    h->addWidget(edita);
    return h;
}

} // namespace

TStRappresForm::TStRappresForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, 0),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("StRappresForm"));
    setWindowTitle(titolo(m_dm->Sessione(), QStringLiteral("Lettera riepilogativa rappresentanti")));
    dialogs::CaricaIcona(this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(testoProcedura(
        this, QStringLiteral("Questa procedura effettua la stampa della lettera riepilogativa annuale dei rappresentanti.")));
    v->addLayout(rigaAnno(this, EditAnno, CheckEditaReport));
    GridAnteprima = griglia(this, "GridAnteprima",
                            {QStringLiteral("Fornitore"), QStringLiteral("Rag.Soc."), QStringLiteral("Tributo"),
                             QStringLiteral("Causale rit."), QStringLiteral("Imponibile"), QStringLiteral("Ritenuta")});
    // Replaces the width set by griglia, because company names are much longer than the column's
    // title.
    GridAnteprima->setColumnWidth(1, 260);
    v->addWidget(GridAnteprima, 1);
    ButtonGenera = comando(this, "ButtonGenera", QStringLiteral("&Genera elenco"));
    ButtonNuovo = comando(this, "ButtonNuovo", QStringLiteral("&Nuovo"));
    ButtonStampa = comando(this, "ButtonStampa", QStringLiteral("&Stampa"));
    ButtonChiudi = comando(this, "ButtonChiudi", QStringLiteral("&Chiudi"));
    auto *h = new QHBoxLayout;
    h->addWidget(ButtonGenera);
    h->addWidget(ButtonNuovo);
    h->addWidget(ButtonStampa);
    h->addStretch(1);
    h->addWidget(ButtonChiudi);
    v->addLayout(h);
    resize(820, 520);
    connect(ButtonGenera, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonGeneraClick(); }); });
    connect(ButtonNuovo, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonNuovoClick(); }); });
    connect(ButtonStampa, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonStampaClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
}

void TStRappresForm::ButtonGeneraClick()
{
    int anno = 0;
    const QString errore = ControllaAnno(EditAnno->text(), anno);
    if (!errore.isEmpty()) {
        ui::warning(errore);
        return;
    }
    // The new list takes the place of the old one, lines typed by hand included. If the loading
    // throws, the assignment does not happen and the previous lines stay.
    m_righe = GeneraRappresentanti(m_dm->Sessione()->IBDatabase1, anno);
    m_aperta = true;
    mostraAnteprima();
}

void TStRappresForm::ButtonNuovoClick()
{
    TStRappresInsForm f(this);
    // Accepted means that ControllaRappresentante found no error, so the texts can be converted
    // below.
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    TTabXForm *s = m_dm->Sessione();
    // The dialog does not ask for the company name; the function passed here looks it up in the
    // database from the supplier code.
    m_righe.push_back(RappresentanteManuale(
        f.Testi(), [s](const QString &codice) { return RagioneSocialeFornitore(s->IBDatabase1, codice); }));
    // A line typed by hand is enough to have a list to print, even if "Genera" was never pressed.
    m_aperta = true;
    mostraAnteprima();
}

void TStRappresForm::mostraAnteprima()
{
    GridAnteprima->setRowCount(int(m_righe.size()));
    for (int i = 0; i < int(m_righe.size()); ++i) {
        const RigaRappresentante &r = m_righe[size_t(i)];
        GridAnteprima->setItem(i, 0, cella(r.Fornitore));
        GridAnteprima->setItem(i, 1, cella(r.RagSoc));
        GridAnteprima->setItem(i, 2, cella(r.CodiceTributo));
        // The reason is optional: when absent the cell stays empty instead of showing a zero.
        GridAnteprima->setItem(i, 3, cella(r.CausaleRitenuta ? QString::number(*r.CausaleRitenuta) : QString(), true));
        GridAnteprima->setItem(i, 4, cella(euro(r.Imponibile), true));
        GridAnteprima->setItem(i, 5, cella(euro(r.Ritenuta), true));
    }
}

void TStRappresForm::ButtonStampaClick()
{
    // The flag tells that a list was made, the second test that it has lines: a year without
    // agents passes the first and stops at the second.
    if (!m_aperta || m_righe.empty()) {
        ui::warning(kNessunDato);
        return;
    }
    eseguiStampa(this, CheckEditaReport->isChecked(), [this] {
        return PreparaStampaRappresentanti(*m_dm->Sessione(), Motore, m_righe, EditAnno->text());
    });
}

// --- ENASARCO letters -----------------------------------------------------------------

TStEnasarcoForm::TStEnasarcoForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, 0),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("StEnasarcoForm"));
    setWindowTitle(titolo(m_dm->Sessione(), QStringLiteral("Lettera riepilogativa ENASARCO")));
    dialogs::CaricaIcona(this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(testoProcedura(
        this,
        QStringLiteral("Questa procedura effettua la stampa della lettera riepilogativa annuale del versamento ENASARCO.")));
    v->addLayout(rigaAnno(this, EditAnno, CheckEditaReport));
    GridAnteprima = griglia(this, "GridAnteprima",
                            {QStringLiteral("Codice"), QStringLiteral("Rag.Soc."), QStringLiteral("Importo ENASARCO"),
                             QStringLiteral("% ENASARCO")});
    GridAnteprima->setColumnWidth(1, 280);
    GridAnteprima->setColumnWidth(2, 140);
    v->addWidget(GridAnteprima, 1);
    ButtonGenera = comando(this, "ButtonGenera", QStringLiteral("&Genera elenco"));
    ButtonStampa = comando(this, "ButtonStampa", QStringLiteral("&Stampa"));
    ButtonChiudi = comando(this, "ButtonChiudi", QStringLiteral("&Chiudi"));
    auto *h = new QHBoxLayout;
    h->addWidget(ButtonGenera);
    h->addWidget(ButtonStampa);
    h->addStretch(1);
    h->addWidget(ButtonChiudi);
    v->addLayout(h);
    resize(720, 480);
    connect(ButtonGenera, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonGeneraClick(); }); });
    connect(ButtonStampa, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonStampaClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
}

void TStEnasarcoForm::ButtonGeneraClick()
{
    int anno = 0;
    const QString errore = ControllaAnno(EditAnno->text(), anno);
    if (!errore.isEmpty()) {
        ui::warning(errore);
        return;
    }
    // Closed until the loading succeeds: if GeneraEnasarco throws, the old lines may still be on
    // screen but "Stampa" refuses them.
    m_aperta = false;
    TTabXForm *s = m_dm->Sessione();
    m_righe = GeneraEnasarco(s->IBDatabase1, anno);
    // Stored after the loading, so m_anno is the year of the lines held and not just the last one
    // typed.
    m_anno = anno;
    m_aperta = true;
    mostraAnteprima();
}

// Column order follows the titles in the constructor; absent amounts and percentages show as empty
// cells.
void TStEnasarcoForm::mostraAnteprima()
{
    GridAnteprima->setRowCount(int(m_righe.size()));
    for (int i = 0; i < int(m_righe.size()); ++i) {
        const RigaEnasarco &r = m_righe[size_t(i)];
        GridAnteprima->setItem(i, 0, cella(r.Codice));
        GridAnteprima->setItem(i, 1, cella(r.RagSoc));
        GridAnteprima->setItem(i, 2, cella(euro(r.ImportoEnasarco), true));
        GridAnteprima->setItem(i, 3, cella(euro(r.PercEnasarco), true));
    }
}

void TStEnasarcoForm::ButtonStampaClick()
{
    if (!m_aperta || m_righe.empty()) {
        ui::warning(kNessunDato);
        return;
    }
    // The letters of the list shown (its year), "Anno" as typed now.
    std::unique_ptr<stampa::TStQXVStampa2> job =
        PreparaStampaEnasarco(*m_dm->Sessione(), Motore, m_anno, EditAnno->text());
    // Prepared before eseguiStampa because there may be no job at all: a list can have lines and
    // yet none with an amount above 0, and that case has its own message.
    if (!job) {
        ui::warning(QStringLiteral("Nessuna lettera con importo maggiore di 0"));
        return;
    }
    // The function gives the job away, so it can be called only once, which is what eseguiStampa
    // does.
    eseguiStampa(this, CheckEditaReport->isChecked(), [&job] { return std::move(job); });
}

// --- entry points -----------------------------------------------------------------------

ModuleWindow *ShowStRitAccForm(QObject *dataModule, TTabXForm *)
{
    // The cast gives null for an object of another class as well as for a null pointer, and the
    // caller then gets no window. The session parameter is unused: the window takes the session
    // from the data module.
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TStRitAccForm(nullptr, dm) : nullptr;
}

ModuleWindow *ShowStRappresForm(QObject *dataModule, TTabXForm *)
{
    // As above, a data module of another class gives a null result instead of a window.
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TStRappresForm(nullptr, dm) : nullptr;
}

ModuleWindow *ShowStEnasarcoForm(QObject *dataModule, TTabXForm *)
{
    // The caller has to test the result here too before showing the window.
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TStEnasarcoForm(nullptr, dm) : nullptr;
}

} // namespace withholding
