/*
 * Runs a VAT register print from a form: the user picks a register and a period, the print history
 * proposes the next period and page, and the print button takes the choice through checks,
 * composition, layout and recording. RegIvaCorrente turns the list selection into a key, and
 * CaricaDatiStoStampa refreshes the proposal from it whenever the register or year changes or a
 * definitive print has been recorded. The year, the liquidation periodicity and the deductible VAT
 * settings are shared by these steps. Inizializzazione must run after the widgets exist, and the
 * period list must be filled before a proposal selects a row in it.
 */
#include "fiscal/windows/SRegIvaFBForm.h"

#include "fiscal/CheckRiassIva.h"
#include "fiscal/ComponiDatiStampa.h"
#include "fiscal/StampaRegistroIva.h"
#include "fiscal/StoricoRegistriIva.h"
#include "fiscal/VerificaProtocolli.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/RegistriIva.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/FinestreContabili.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

using namespace fiscal;

namespace fiscal {

namespace {

// Builds a display field that the user can neither edit nor reach with Tab. The width is measured
// for `caratteri` zeros in the field's own font, plus 14 pixels for frame and margins.
QLineEdit *campoLettura(QWidget *parent, const char *nome, int caratteri)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(caratteri, QLatin1Char('0'))) + 14);
    return e;
}

// One text for two moments: the check before a definitive print starts, and the refusal by
// Registra after it was printed.
QString MsgPagineUsate()
{
    return QStringLiteral("Attenzione: le pagine indicate sono già state utilizzate da una stampa definitiva di questo "
                          "registro IVA");
}

} // namespace

// Builds and places the widgets, connects them, and ends with Inizializzazione, which reads the
// settings and writes them into the widgets. Controls shared with the base window come from its
// Crea... methods, so each of those calls has to stand before the lines that place its controls.
TSRegIvaFBForm::TSRegIvaFBForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : TStampaFiscaleForm(owner, dataModule, SituazioneFinestra)
{
    setObjectName(QStringLiteral("SRegIvaFBForm"));
    auto *principale = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    principale->addLayout(g);

    ButtonAnnoCorrente = PulsanteComando(this, "ButtonAnnoCorrente", QStringLiteral("Anno corrente"));
    EditAnnoCorrente = campoLettura(this, "EditAnnoCorrente", 6);
    ButtonTipoLiqIva = PulsanteComando(this, "ButtonTipoLiqIva", QStringLiteral("Tipo liq. IVA"));
    EditTipoLiqIva = campoLettura(this, "EditTipoLiqIva", 12);
    g->addWidget(ButtonAnnoCorrente, 0, 0);
    g->addWidget(EditAnnoCorrente, 0, 1, Qt::AlignLeft);
    g->addWidget(ButtonTipoLiqIva, 0, 2);
    g->addWidget(EditTipoLiqIva, 0, 3, Qt::AlignLeft);

    CreaTipoStampa();
    g->addWidget(RadioGroupTipoStampa, 1, 0, 1, 4);

    ButtonRegIva = PulsanteComando(this, "ButtonRegIva", QStringLiteral("Registro IVA"));
    ListBoxRegIva = new QListWidget(this);
    ListBoxRegIva->setObjectName(QStringLiteral("ListBoxRegIva"));
    // A fixed-pitch font is set before the width is measured, because the minimum width is
    // computed from 40 letters in that font.
    ListBoxRegIva->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ListBoxRegIva->setMinimumWidth(ListBoxRegIva->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('M'))));
    ListBoxRegIva->setFixedHeight(150);
    ButtonPeriodo = PulsanteComando(this, "ButtonPeriodo", QStringLiteral("Mese"));
    ListBoxPeriodo = new QListWidget(this);
    ListBoxPeriodo->setObjectName(QStringLiteral("ListBoxPeriodo"));
    ListBoxPeriodo->setFixedHeight(150);
    // The width is taken from a long quarter label, so the list keeps its size when it switches
    // between months and quarters.
    ListBoxPeriodo->setFixedWidth(ListBoxPeriodo->fontMetrics().horizontalAdvance(QStringLiteral("4° Trimestre (Ott.-Dic.)")) + 40);
    g->addWidget(ButtonRegIva, 2, 0, Qt::AlignTop);
    g->addWidget(ListBoxRegIva, 2, 1);
    g->addWidget(ButtonPeriodo, 2, 2, Qt::AlignTop);
    g->addWidget(ListBoxPeriodo, 2, 3, Qt::AlignLeft);

    auto *dati = new QGridLayout;
    principale->addLayout(dati);
    auto etichetta = [&](int r, int c, const QString &t) {
        dati->addWidget(new QLabel(t, this), r, c);
    };
    etichetta(0, 0, QStringLiteral("Data ultima stampa def."));
    EditDataUltimaStampa = campoLettura(this, "EditDataUltimaStampa", 10);
    dati->addWidget(EditDataUltimaStampa, 0, 1, Qt::AlignLeft);
    etichetta(0, 2, QStringLiteral("N° ultima pagina def."));
    EditUltimaPagina = campoLettura(this, "EditUltimaPagina", 6);
    dati->addWidget(EditUltimaPagina, 0, 3, Qt::AlignLeft);

    // These two calls create the page, date and row controls placed just below. Without them the
    // grid would be given pointers that were not yet set.
    CreaProssimaPagina(0);
    CreaDataStampaERighe();
    dati->addWidget(ButtonProssimaPagina, 1, 0);
    dati->addWidget(SpinProssimaPagina, 1, 1, Qt::AlignLeft);
    dati->addWidget(ButtonDataStampa, 1, 2);
    dati->addWidget(EditDataStampa, 1, 3, Qt::AlignLeft);
    dati->addWidget(ButtonRighePerPagina, 2, 0);
    dati->addWidget(SpinRighePerPagina, 2, 1, Qt::AlignLeft);
    // The buttons beside the two lists act as captions: a click moves the focus to the list and
    // changes no selection.
    connect(ButtonRegIva, &QPushButton::clicked, ListBoxRegIva, [this] { ListBoxRegIva->setFocus(); });
    connect(ButtonPeriodo, &QPushButton::clicked, ListBoxPeriodo, [this] { ListBoxPeriodo->setFocus(); });

    auto *opzioni = new QGroupBox(QStringLiteral("Opzioni"), this);
    auto *vo = new QGridLayout(opzioni);
    // Creates CheckNumeraPagine and CheckAggiungiAnno inside the options box, ahead of their
    // placement in its grid.
    CreaNumerazione(opzioni);
    CheckCompetenza = Opzione(opzioni, QStringLiteral("Considera competenza registrazioni"), "CheckCompetenza");
    CheckStampaPerMese = Opzione(opzioni, QStringLiteral("Stampa per mese"), "CheckStampaPerMese");
    vo->addWidget(CheckNumeraPagine, 0, 0);
    vo->addWidget(CheckAggiungiAnno, 0, 1);
    vo->addWidget(CheckCompetenza, 1, 0);
    vo->addWidget(CheckStampaPerMese, 1, 1);
    principale->addWidget(opzioni);

    auto *comandi = new QHBoxLayout;
    ButtonPersonalizza = PulsanteComando(this, "ButtonPersonalizza", QStringLiteral("Personalizza intestazione"));
    ButtonVerNProt = PulsanteComando(this, "ButtonVerNProt", QStringLiteral("Verifica N° prot. di tutti i reg."));
    ButtonStRegIva = PulsanteComando(this, "ButtonStRegIva", QStringLiteral("Stampa registro IVA"));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("Chiudi"));
    comandi->addWidget(ButtonPersonalizza);
    comandi->addWidget(ButtonVerNProt);
    comandi->addStretch(1);
    comandi->addWidget(ButtonStRegIva);
    comandi->addWidget(ButtonChiudi);
    principale->addLayout(comandi);

    connect(ButtonAnnoCorrente, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonAnnoCorrenteClick(); }); });
    connect(ButtonTipoLiqIva, &QPushButton::clicked, this,
            [] { ui::information(QStringLiteral("Il tipo liquidazione IVA è modificabile nelle impostazioni")); });
    // A click reloads the proposal even when the register was already current, so it also undoes a
    // period or page the user changed by hand.
    connect(ListBoxRegIva, &QListWidget::itemClicked, this,
            [this] { ui::guard([this] { CaricaDatiStoStampa(RegIvaCorrente()); }); });
    // Covers moves with the keyboard. The focus test keeps row changes made by code from loading
    // the history here as well while the list is not focused: SelezionaRegIva and Inizializzazione
    // call the load themselves.
    connect(ListBoxRegIva, &QListWidget::currentRowChanged, this, [this] {
        if (ListBoxRegIva->hasFocus())
            ui::guard([this] { CaricaDatiStoStampa(RegIvaCorrente()); });
    });
    // Uses the clicked signal, which setChecked from code does not raise, so the period list is
    // rebuilt on a user's action alone.
    connect(CheckStampaPerMese, &QCheckBox::clicked, this, [this] { CheckStampaPerMeseClick(); });
    connect(ButtonPersonalizza, &QPushButton::clicked, this, [this] { ButtonPersonalizzaClick(); });
    connect(ButtonVerNProt, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonVerNProtClick(); }); });
    connect(ButtonStRegIva, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonStRegIvaClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);

    // Comes last because it fills the lists, fields and boxes created above.
    Inizializzazione();
}

TSRegIvaFBForm::~TSRegIvaFBForm() = default;

// Sets the periodicity first, then lists the registers, then loads a proposal. The order matters:
// the proposal selects a row in the period list and reads m_periodicita to decide whether rows
// stand for months or quarters.
void TSRegIvaFBForm::Inizializzazione()
{
    TTabXForm *s = m_dm->Sessione();
    Intesta(QStringLiteral("Stampa registri IVA"));
    // The setting "T" means quarterly; anything else, including an empty value, is treated as
    // monthly. The print-by-month box is shown just for the quarterly case, since a monthly list
    // offers months already.
    if (s->ValoreTabX(QStringLiteral("TipoLiqIva"), false).trimmed() == QLatin1String("T")) {
        m_periodicita = PeriodicitaTrimestrale;
        EditTipoLiqIva->setText(QStringLiteral("TRIMESTRALE"));
        InizializzaSceltaPeriodo(2);
        CheckStampaPerMese->setVisible(true);
    } else {
        m_periodicita = PeriodicitaMensile;
        EditTipoLiqIva->setText(QStringLiteral("MENSILE"));
        InizializzaSceltaPeriodo(1);
        CheckStampaPerMese->setVisible(false);
    }

    // The registers; the key travels with each item.
    ListBoxRegIva->clear();
    for (const auto &r : ledger::RegistriIva(m_dm->Archivio()).Elenco()) {
        auto *item = new QListWidgetItem(r.codice + QLatin1Char(' ') + QString::number(r.numero) + QLatin1Char(' ') +
                                             r.descrizione,
                                         ListBoxRegIva);
        // The key is built from the first letter of the code and the number. A register without a
        // code gets 0, the same value RegIvaCorrente returns when nothing is selected.
        item->setData(Qt::UserRole, r.codice.isEmpty() ? 0 : CodiceNumeroToRegIva(r.codice.at(0), r.numero));
        item->setData(Qt::UserRole + 1, r.descrizione);
    }
    // The history names the register to start with for this year, and 0 means it has none to
    // offer. Then the first row is taken, and with an empty list key 0 just resets the proposal
    // fields.
    const int proposto = StoricoRegistriIva(m_dm->Archivio()).RegistroDaProporre(m_anno);
    if (proposto != 0) {
        SelezionaRegIva(proposto);
    } else if (ListBoxRegIva->count() > 0) {
        ListBoxRegIva->setCurrentRow(0);
        CaricaDatiStoStampa(RegIvaCorrente());
    } else {
        CaricaDatiStoStampa(0);
    }

    LeggiNumerazione();
    CheckCompetenza->setChecked(true);
    EditDataStampa->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // 53 is passed as the fallback number of rows. The same key is written back in beforeRelease.
    SpinRighePerPagina->setValue(Intero(s->ValoreTabX(QStringLiteral("NRighePerPagRegIva"), false), 53));

    m_metodo = Intero(s->ValoreTabX(QStringLiteral("MetodoCalcoloIVADetr"), false), 0);
    m_contoErario = s->ValoreTabX(QStringLiteral("ContoErarioIVAAcq"), false).trimmed();
    // The setting is stored as typed ("05.2.1", "05 002 000001"): the rows
    // are compared with the account it names. A text that names no
    // sottoconto is kept, and matches no row.
    if (!m_contoErario.isEmpty()) {
        // The lookup gets a copy because it may rewrite the text it is given. m_contoErario
        // changes just when the account was found.
        QString codice = m_contoErario, descrizione;
        if (m_dm->DecodificaSottoconto(codice, descrizione))
            m_contoErario = codice;
    }
    // Tests for an empty setting after the lookup, so an account text that could not be resolved
    // is still not empty and raises no warning here.
    if (m_metodo == 1 && m_contoErario.isEmpty())
        ui::warning(QStringLiteral("Attenzione: E' stato impostato il calcolo dell'IVA detraibile in base al valore "
                                   "movimentato sul un conto erario IVA acquisti. Tale conto però non è stato "
                                   "parametrizzato"));
    else
        restorePosition();
}

// Fills the period list so that the row number alone gives the month: row r is month r + 1 in the
// monthly list and month r * 3 + 1 in the quarterly one. ButtonStRegIvaClick and
// CaricaDatiStoStampa rely on this order. Any type other than 2 gives months.
void TSRegIvaFBForm::InizializzaSceltaPeriodo(int tipo)
{
    ListBoxPeriodo->clear();
    if (tipo == 2) {
        // First months of the quarters, for rows 0 to 3.
        for (int m : {1, 4, 7, 10})
            ListBoxPeriodo->addItem(TestoPeriodo(PeriodicitaTrimestrale, m));
        ButtonPeriodo->setText(QStringLiteral("Trimestre"));
    } else {
        // The first eight characters of the monthly text are cut off for the list. A change to the
        // lead text in TestoPeriodo would have to be matched here.
        for (int m = 1; m <= 12; ++m)
            ListBoxPeriodo->addItem(TestoPeriodo(PeriodicitaMensile, m).mid(8));
        ButtonPeriodo->setText(QStringLiteral("Mese"));
    }
    ListBoxPeriodo->setCurrentRow(-1);
}

void TSRegIvaFBForm::SelezionaRegIva(int chiave)
{
    // Clearing the selection first makes an unknown key end with no register selected.
    // RegIvaCorrente then gives 0 and the proposal falls back to its starting values, instead of
    // staying on the previous register.
    ListBoxRegIva->setCurrentRow(-1);
    for (int i = 0; i < ListBoxRegIva->count(); ++i)
        if (ListBoxRegIva->item(i)->data(Qt::UserRole).toInt() == chiave) {
            ListBoxRegIva->setCurrentRow(i);
            break;
        }
    CaricaDatiStoStampa(RegIvaCorrente());
}

// In a Qt list an item can be current without being selected, so both are tested. Otherwise a
// print could start for a register that is not highlighted.
int TSRegIvaFBForm::RegIvaCorrente() const
{
    const QListWidgetItem *item = ListBoxRegIva->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

// Proposes period and page for a register. It first resets the fields to the first period, page 1
// and no last print, so an invalid key or a register without a definitive print in the year leaves
// a clean start.
void TSRegIvaFBForm::CaricaDatiStoStampa(int chiave)
{
    ListBoxPeriodo->setCurrentRow(0);
    EditDataUltimaStampa->clear();
    EditUltimaPagina->clear();
    SpinProssimaPagina->setValue(1);
    if (!ChiaveRegIvaValida(chiave))
        return;
    const auto ultima = StoricoRegistriIva(m_dm->Archivio()).UltimaStampa(chiave, m_anno);
    if (!ultima)
        return;
    const int mese = StoricoRegistriIva::MeseSuccessivo(ultima->Mese.toInt(), ultima->Periodicita);
    // True when the list currently shows quarters. The print-by-month box counts too, as it puts
    // months in the list although the regime is quarterly.
    const bool trimestri = m_periodicita == PeriodicitaTrimestrale && !CheckStampaPerMese->isChecked();
    // Turns the following month into a row. Month 4 selects row 3 in the monthly list and row 1 in
    // the quarterly one; in the quarterly list a month that starts no quarter, such as 5, selects
    // row 0.
    if (!trimestri)
        ListBoxPeriodo->setCurrentRow(mese - 1);
    else
        ListBoxPeriodo->setCurrentRow(mese == 1 ? 0 : mese == 4 ? 1 : mese == 7 ? 2 : mese == 10 ? 3 : 0);
    EditDataUltimaStampa->setText(ultima->DataStampa.toString(QStringLiteral("dd/MM/yyyy")));
    EditUltimaPagina->setText(QString::number(ultima->UltimaPagina));
    // Page numbers run on within the year: a last page of 12 proposes 13.
    SpinProssimaPagina->setValue(ultima->UltimaPagina + 1);
}

void TSRegIvaFBForm::ButtonAnnoCorrenteClick()
{
    // The proposal follows the year: its last definitive print, or page 1.
    if (ChiediAnno())
        CaricaDatiStoStampa(RegIvaCorrente());
}

// Swaps the period list between months and quarters. Printing by month also fixes the print type
// on the first choice and locks the group. Both switches leave no period selected, so the user has
// to pick one before printing.
void TSRegIvaFBForm::CheckStampaPerMeseClick()
{
    if (CheckStampaPerMese->isChecked()) {
        InizializzaSceltaPeriodo(1);
        GruppoTipoStampa->button(0)->setChecked(true);
        RadioGroupTipoStampa->setEnabled(false);
    } else {
        InizializzaSceltaPeriodo(2);
        RadioGroupTipoStampa->setEnabled(true);
    }
}

void TSRegIvaFBForm::ButtonPersonalizzaClick()
{
    ledger::PersonalizzaIntestazioni(this, m_dm, ledger::tipostampa::RegistriIva);
}

// Copies the form's choices into the print options, shows the dialog and reports through the
// reference arguments what was done with the pages. Printing and PDF export count alike as
// printed; a preview counts just when neither happened.
bool TSRegIvaFBForm::AvviaStampa(const TDatiStampa &dati, int primaPagina, int periodicita, int primoMese,
                                 int &ultimaPagina, bool &stampata, bool &soloAnteprima)
{
    OpzioniStampaRegistro o;
    const QListWidgetItem *item = ListBoxRegIva->currentItem();
    // The second data role holds the bare description, while the visible text also carries code
    // and number.
    o.RegistroIva = item ? item->data(Qt::UserRole + 1).toString().trimmed() : QString();
    o.Anno = m_anno;
    // Taken from the argument and not from m_periodicita, because a quarterly business can print a
    // single month.
    o.Periodicita = periodicita;
    o.PrimoMese = primoMese;
    o.DataStampa = EditDataStampa->text();
    o.PrimaPagina = primaPagina;
    o.RighePerPagina = SpinRighePerPagina->value();
    o.NumeraPagine = CheckNumeraPagine->isChecked();
    o.AggiungiAnno = CheckAggiungiAnno->isChecked();
    o.Metodo = m_metodo;
    std::unique_ptr<stampa::TStQXVStampa2> job = PreparaStampaRegistroIva(m_dm, Motore, dati, o, ultimaPagina);
    job->MostraDialogo(this);
    // The flags are read after the dialog has closed, while the job still exists.
    stampata = job->Stampata || job->PDFEsportato;
    soloAnteprima = !stampata && job->Visualizzata;
    return true;
}

// Checks the input, asks for confirmation, composes the data, consolidates the summary, prints,
// and for a definitive print records the result. A return before the recording leaves the register
// history unchanged, so the same period can be run again.
void TSRegIvaFBForm::ButtonStRegIvaClick()
{
    const int chiave = RegIvaCorrente();
    if (!ChiaveRegIvaValida(chiave)) {
        ui::warning(QStringLiteral("Selezionare un registro IVA"));
        return;
    }
    const int indice = ListBoxPeriodo->currentRow();
    // The row is tested first, so currentItem is not dereferenced when no row is current.
    if (indice < 0 || !ListBoxPeriodo->currentItem()->isSelected()) {
        ui::warning(QStringLiteral("Selezionare un periodo"));
        return;
    }
    if (SpinProssimaPagina->value() <= 0) {
        ui::warning(QStringLiteral("Impostare un N° prossima pagina def. valido"));
        return;
    }
    QDate dataStampa;
    if (!DataStampaValida(dataStampa))
        return;
    // The visibility test makes the box count only where it is offered, which is the quarterly
    // regime.
    const bool perMese = CheckStampaPerMese->isVisible() && CheckStampaPerMese->isChecked();
    // The first month of the chosen period. Row 2 gives month 3 in a monthly list and month 7, the
    // start of the third quarter, in a quarterly one.
    const int mese = (perMese || m_periodicita == PeriodicitaMensile) ? indice + 1 : indice * 3 + 1;
    const int periodicita = perMese ? PeriodicitaMensile : m_periodicita;
    const QString lettera = periodicita == PeriodicitaTrimestrale ? QStringLiteral("T") : QStringLiteral("M");
    StoricoRegistriIva storico(m_dm->Archivio());
    const bool def = definitiva();
    // Refuses a period already recorded before time is spent on composing it. Trial prints skip
    // this check and may be repeated.
    if (def && storico.GiaStampato(chiave, m_anno, mese)) {
        ui::warning(QStringLiteral("Attenzione: è già stata effettuata la stampa definitiva di questo registro IVA nel "
                                   "periodo indicato"));
        return;
    }
    // Start and end are both the first page, because the number of pages is unknown until the
    // layout is done. The full range goes to Registra later.
    if (def && storico.PagineUsate(chiave, m_anno, SpinProssimaPagina->value(), SpinProssimaPagina->value())) {
        ui::warning(MsgPagineUsate());
        return;
    }
    bool conferma;
    // A definitive print has No as its default button, so pressing Enter does not start it.
    if (def)
        conferma = ui::message(ui::Kind::Warning, QStringLiteral("Avviare la stampa definitiva?"), ui::Yes | ui::No,
                               ui::No) == ui::Yes;
    else if (perMese)
        conferma = ui::ask(QStringLiteral("Avviare la stampa?\nNota: in regime trimestrale, la stampa mensile non "
                                          "consolida il riassunto IVA"));
    else
        conferma = ui::ask(QStringLiteral("Avviare la stampa?"));
    if (!conferma)
        return;

    TDatiStampa dati;
    // Bound to `dati` and declared after it, so it is destroyed first, while the data still
    // exists, on whichever path the method ends.
    SvuotaDatiStampa<TDatiStampa> svuota{dati};
    ComponiConAvviso([&](const std::function<void(int)> &avanza) {
        ComponiDatiStampa componi(m_dm->Archivio(), m_metodo, m_contoErario, CheckCompetenza->isChecked());
        // Receives the effective periodicity and the first month, so one quarterly row covers its
        // whole quarter. Differences found while composing are shown as a warning and do not stop
        // the print.
        const QString differenze = componi.Esegui(chiave, m_anno, dati, avanza, periodicita, mese);
        if (!differenze.isEmpty())
            ui::warning(differenze);
    });
    // An empty period is announced but not refused: the print still opens, and a definitive one
    // can still be recorded.
    if (dati.Registrazioni.empty())
        ui::warning(QStringLiteral("Nessuna registrazione trovata"));
    // A single month printed in the quarterly regime must not touch the consolidated summary, as
    // the confirmation text tells the user.
    if (!perMese)
        CheckRiassIva(m_dm->Archivio()).Esegui(chiave, m_anno, mese, dati.Riepilogo, ui::interlocutore());

    // A trial print of a period already recorded is numbered as that book.
    int primaPagina = SpinProssimaPagina->value();
    // If the period was recorded from page 5, a trial print starts at 5 even when the field
    // proposes 13. The letter is part of the lookup, so a month and a quarter that start together
    // are told apart.
    if (!def)
        if (const auto registrata = storico.StampaDelPeriodo(chiave, m_anno, mese, lettera))
            primaPagina = registrata->PrimaPagina;

    int ultimaPagina = 0;
    bool stampata = false, soloAnteprima = false;
    // A trial print ends here, and nothing below runs for it.
    if (!AvviaStampa(dati, primaPagina, periodicita, mese, ultimaPagina, stampata, soloAnteprima) || !def)
        return;
    if (!RegistraDefinitiva(stampata, soloAnteprima))
        return;
    StampaDefinitivaRegistro s;
    s.Anno = QString::number(m_anno);
    // The month is stored as two digits, so 4 becomes "04"; CaricaDatiStoStampa converts it back
    // to a number.
    s.Mese = QString::number(mese).rightJustified(2, QLatin1Char('0'));
    s.Periodicita = m_periodicita == PeriodicitaTrimestrale ? QStringLiteral("T") : QStringLiteral("M");
    s.DataStampa = dataStampa;
    s.PrimaPagina = primaPagina;
    s.UltimaPagina = ultimaPagina;
    // Collects the internal codes of the composed registrations, so that the history entry is
    // saved together with exactly the rows that were printed.
    std::vector<qint64> stampate;
    for (const TDatiRegistrazione &r : dati.Registrazioni)
        stampate.push_back(r.CodiceInterno);
    if (!AggiornaStorico([&] {
            // The print dialog may have stayed open for a while, so the outcome is examined again
            // although period and page were checked before. Both refusals use the same words as
            // those earlier checks.
            const StoricoRegistriIva::Esito esito = storico.Registra(chiave, s, stampate);
            if (esito == StoricoRegistriIva::Esito::PeriodoStampato)
                ui::warning(QStringLiteral("Attenzione: è già stata effettuata la stampa definitiva di questo registro "
                                           "IVA nel periodo indicato"));
            else if (esito == StoricoRegistriIva::Esito::PagineUsate)
                ui::warning(MsgPagineUsate());
        }))
        return;
    // Reloads the proposal, so the form moves on to the next period and page.
    CaricaDatiStoStampa(chiave);
}

void TSRegIvaFBForm::ButtonVerNProtClick()
{
    if (!ui::ask(QStringLiteral("Avviare la verifica dei numeri protocollo di tutti i registri IVA per l'anno ") +
                 QString::number(m_anno) + QStringLiteral("?")))
        return;
    // The progress notice exists only while this window is visible. The callback therefore has to
    // cope with an empty pointer.
    std::unique_ptr<TComunicazioneForm> avviso;
    if (isVisible()) {
        avviso = std::make_unique<TComunicazioneForm>(this, QString(), true);
        avviso->show();
    }
    const EsitoVerificaProtocolli esito =
        VerificaProtocolli(m_dm->Archivio()).Esegui(m_anno, [&avviso](const QString &testo, int p) {
            if (!avviso)
                return;
            // An empty text means that just the percentage changed, and the message already shown
            // stays.
            if (!testo.isEmpty())
                avviso->SettaMessaggio(testo);
            avviso->SettaProgresso(p);
            // The check runs on the interface thread, so events are processed here to let the
            // notice repaint.
            QCoreApplication::processEvents();
        });
    // Closes the notice before the result appears, so that it does not stay open beside the modal
    // window.
    avviso.reset();
    if (esito.Testo.isEmpty()) {
        ui::information(QStringLiteral("Elaborazione completata: nessuna segnalazione"));
        return;
    }
    auto *memo = new TMemoForm(this);
    memo->LabelTitolo->setText(QStringLiteral("Esito:"));
    // A copy is made because replace changes the string in place and the result is constant. Line
    // ends are reduced to a single newline for the text box.
    memo->MemoTesto->setPlainText(QString(esito.Testo).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    ui::execModal(memo);
    // The memo has this window as parent and would otherwise stay in memory until the window is
    // destroyed.
    delete memo;
}

// Stores the rows per page for the next opening. The other choices on the form are proposed afresh
// each time.
void TSRegIvaFBForm::beforeRelease()
{
    m_dm->Sessione()->SettaValoreTabX(QStringLiteral("NRighePerPagRegIva"), QString::number(SpinRighePerPagina->value()),
                                      false);
}

// Returns null when the object is not the expected data module, so the caller must be ready for no
// window.
ModuleWindow *ShowSRegIvaFBForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TSRegIvaFBForm(nullptr, dm) : nullptr;
}

} // namespace fiscal
