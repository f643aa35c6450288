/*
 * Lets the user filter invoices, analyse them and post the ones the analysis prepared, for sales
 * or purchases as the constructor's modo decides. The analysis turns the fields into a filter,
 * fills the grid and keeps the prepared documents in m_preparati; the posting works on that vector
 * and not on the grid, so the analysis must come first. Changing the posting mode or the
 * instalment check afterwards disables the posting, because both were inputs of the analysis. The
 * due-date check is a separate road that uses the same filter and shows its result in a dialog.
 */
#include "posting/windows/TContFtForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"
#include "posting/ContabilizzazioneFatture.h"
#include "posting/ControlloScadenze.h"
#include "posting/FattureDelFiltro.h"
#include "posting/windows/AvvisoLavoro.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace posting {

namespace {

constexpr int kProgetto = 519;

} // namespace

// A modo of 1 gives purchases and any other value gives sales. The same test picks the argument of
// Situazione, 19 or 18, so the window's situation and m_modo agree.
TContFtForm::TContFtForm(QWidget *owner, int modo, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(), kProgetto, dataModule->Situazione(modo == 1 ? 19 : 18)),
      m_dm(dataModule),
      m_modo(modo == 1 ? TContabilizzazioneDoc::Acquisti : TContabilizzazioneDoc::Vendite)
{
    setObjectName(QStringLiteral("TContFtForm"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    auto *principale = new QVBoxLayout(this);
    auto *alto = new QHBoxLayout;
    principale->addLayout(alto);

    auto *campi = new QGridLayout;
    alto->addLayout(campi, 1);
    ButtonLinea = BottoneDidascalia(this, QStringLiteral("Linea"));
    ComboLinea = new QComboBox(this);
    ButtonDataIniziale = BottoneDidascalia(this, QStringLiteral("Data iniziale"));
    EditDataIniziale = new TEditData(this);
    ButtonDataFinale = BottoneDidascalia(this, QStringLiteral("Data finale"));
    EditDataFinale = new TEditData(this);
    ButtonNumeroIniziale = BottoneDidascalia(this, QStringLiteral("Numero iniziale"));
    EditNumeroIniziale = new QLineEdit(this);
    ButtonNumeroFinale = BottoneDidascalia(this, QStringLiteral("Numero finale"));
    EditNumeroFinale = new QLineEdit(this);
    ButtonFornitoreIniziale = BottoneDidascalia(this, QStringLiteral("Fornitore iniziale"));
    EditFornitoreIniziale = new QLineEdit(this);
    ButtonFornitoreFinale = BottoneDidascalia(this, QStringLiteral("Fornitore finale"));
    EditFornitoreFinale = new QLineEdit(this);
    for (QLineEdit *e : {static_cast<QLineEdit *>(EditDataIniziale), static_cast<QLineEdit *>(EditDataFinale)})
        e->setFixedWidth(90);
    for (QLineEdit *e : {EditNumeroIniziale, EditNumeroFinale, EditFornitoreIniziale, EditFornitoreFinale}) {
        e->setFixedWidth(120);
        e->setMaxLength(20); // the invoices' NDOCUMENTO and CODICEFORNITORE
    }
    ComboLinea->setMinimumWidth(120);
    campi->addWidget(ButtonLinea, 0, 0);
    campi->addWidget(ComboLinea, 0, 1);
    campi->addWidget(ButtonDataIniziale, 1, 0);
    campi->addWidget(EditDataIniziale, 1, 1);
    campi->addWidget(ButtonDataFinale, 1, 2);
    campi->addWidget(EditDataFinale, 1, 3);
    campi->addWidget(ButtonNumeroIniziale, 2, 0);
    campi->addWidget(EditNumeroIniziale, 2, 1);
    campi->addWidget(ButtonNumeroFinale, 2, 2);
    campi->addWidget(EditNumeroFinale, 2, 3);
    campi->addWidget(ButtonFornitoreIniziale, 3, 0);
    campi->addWidget(EditFornitoreIniziale, 3, 1);
    campi->addWidget(ButtonFornitoreFinale, 3, 2);
    campi->addWidget(EditFornitoreFinale, 3, 3);

    RadioTipoFiltro = new QGroupBox(QStringLiteral(" Tipo filtro "), this);
    auto *tf = new QVBoxLayout(RadioTipoFiltro);
    // Both radios have the box as parent, which makes them exclusive of each other and independent
    // of the posting modes.
    RadioFiltroDocumento = new QRadioButton(QStringLiteral("Data doc./num.doc."), RadioTipoFiltro);
    RadioFiltroReceptionTime = new QRadioButton(QStringLiteral("Data rec. time"), RadioTipoFiltro);
    RadioFiltroDocumento->setChecked(true);
    tf->addWidget(RadioFiltroDocumento);
    tf->addWidget(RadioFiltroReceptionTime);
    campi->addWidget(RadioTipoFiltro, 0, 4, 3, 1);

    CheckEscludiControlloTotaleRate = new QCheckBox(QStringLiteral("Escludi controllo totale rate"), this);
    campi->addWidget(CheckEscludiControlloTotaleRate, 4, 0, 1, 3);
    RadioTipoContabilizzazione = new QGroupBox(QStringLiteral(" Tipo contabilizzazione "), this);
    auto *tc = new QVBoxLayout(RadioTipoContabilizzazione);
    // RadioModalita is indexed by the int value of Modalita, so these texts must follow the order
    // of that enum. The saved setting holds the same number.
    const char *modi[3] = {"Documenti ed Effetti", "Solo Documenti", "Solo Effetti"};
    auto *gruppoModi = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        RadioModalita[i] = new QRadioButton(QString::fromUtf8(modi[i]), RadioTipoContabilizzazione);
        gruppoModi->addButton(RadioModalita[i], i);
        tc->addWidget(RadioModalita[i]);
    }
    RadioModalita[0]->setChecked(true);
    campi->addWidget(RadioTipoContabilizzazione, 0, 5, 4, 1);
    auto *avviso = new QLabel(QStringLiteral("Per contabilizza effetti leggi attentamente help"), this);
    avviso->setStyleSheet(QStringLiteral("color: red;"));
    ButtonHelp = new QPushButton(QStringLiteral("?"), this);
    ButtonHelp->setFixedWidth(24);
    auto *riga = new QHBoxLayout;
    riga->addWidget(avviso);
    riga->addWidget(ButtonHelp);
    riga->addStretch();
    campi->addLayout(riga, 4, 4, 1, 2);
    campi->setColumnStretch(6, 1);

    auto *pulsanti = new QVBoxLayout;
    alto->addLayout(pulsanti);
    ButtonAnalizza = new QPushButton(QStringLiteral("&Analizza"), this);
    ButtonGenera = new QPushButton(QStringLiteral("&Contabilizza"), this);
    ButtonAnalisiScadenze = new QPushButton(QStringLiteral("Controllo &scad."), this);
    ButtonChiudi = new QPushButton(QStringLiteral("&Chiudi"), this);
    for (QPushButton *b : {ButtonAnalizza, ButtonGenera, ButtonAnalisiScadenze, ButtonChiudi}) {
        b->setFixedWidth(110);
        pulsanti->addWidget(b);
    }
    auto *versione = new QLabel(QStringLiteral("Ver 21.1"), this);
    QFont piccolo = versione->font();
    piccolo.setPointSize(7);
    versione->setFont(piccolo);
    pulsanti->addWidget(versione);
    pulsanti->addStretch();
    LabelTotaleDocumenti = new QLabel(this);
    principale->addWidget(LabelTotaleDocumenti);

    GridAnteprima = new GrigliaAnteprima(NumeroColonne, this);
    principale->addWidget(GridAnteprima, 3);
    principale->addWidget(new QLabel(QStringLiteral("Esito:"), this));
    MemoEsito = new QPlainTextEdit(this);
    MemoEsito->setReadOnly(true);
    MemoEsito->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    principale->addWidget(MemoEsito, 2);

    connect(ButtonAnalizza, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonAnalizzaClick(); }); });
    connect(ButtonGenera, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonGeneraClick(); }); });
    connect(ButtonAnalisiScadenze, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonAnalisiScadenzeClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { ButtonHelpClick(); });
    // idClicked comes from a click and not from setChecked, which is why Inizializzazione calls
    // the handler itself after restoring the mode.
    connect(gruppoModi, &QButtonGroup::idClicked, this, [this](int) { RadioTipoContabilizzazioneClick(); });
    connect(CheckEscludiControlloTotaleRate, &QCheckBox::clicked, this,
            [this] { CheckEscludiControlloTotaleRateClick(); });
    connect(RadioFiltroDocumento, &QRadioButton::clicked, this, [this] { RadioTipoFiltroClick(); });
    connect(RadioFiltroReceptionTime, &QRadioButton::clicked, this, [this] { RadioTipoFiltroClick(); });
    const std::pair<QPushButton *, QWidget *> fuochi[] = {
        {ButtonLinea, ComboLinea},
        {ButtonDataIniziale, EditDataIniziale},
        {ButtonDataFinale, EditDataFinale},
        {ButtonNumeroIniziale, EditNumeroIniziale},
        {ButtonNumeroFinale, EditNumeroFinale},
        {ButtonFornitoreIniziale, EditFornitoreIniziale},
        {ButtonFornitoreFinale, EditFornitoreFinale}};
    for (const auto &p : fuochi) {
        // Copied because the array is local to the constructor. The field is also the context of
        // the connection, so the handler ends with it.
        QWidget *w = p.second;
        connect(p.first, &QPushButton::clicked, w, [w] { w->setFocus(); });
    }
    Inizializzazione();
}

TContFtForm::~TContFtForm() = default;

// Each setting has two names, so that sales and purchases keep separate values; the first argument
// is the one for sales.
QString TContFtForm::ImpostazioneNome(const char *vendite, const char *acquisti) const
{
    return QString::fromLatin1(m_modo == TContabilizzazioneDoc::Acquisti ? acquisti : vendite);
}

// Adapts the window to sales or purchases, then restores the user's choices. The controls and
// connections must exist already, so the constructor calls it last.
void TContFtForm::Inizializzazione()
{
    TTabXForm *s = m_dm->Sessione();
    const bool acquisti = m_modo == TContabilizzazioneDoc::Acquisti;
    const QString titolo = acquisti ? QStringLiteral("Contabilizza fatture di carico")
                                    : QStringLiteral("Contabilizza fatture");
    setWindowTitle(titolo + QStringLiteral(" - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s->DittaCorrente);
    // The reception-time filter and the supplier range belong to purchases. Filtro reads them
    // under the same condition, so the hidden fields do not reach the filter of a sales window.
    for (QWidget *w : std::initializer_list<QWidget *>{RadioTipoFiltro, ButtonFornitoreIniziale, ButtonFornitoreFinale,
                                                       EditFornitoreIniziale, EditFornitoreFinale})
        w->setVisible(acquisti);

    // 3. The series of the kind (none while the archive is not connected:
    // the window opens all the same, as the road does not stop there).
    ComboLinea->addItem(QString());
    // Asked once and kept, since it decides both the loading of the series here and the early
    // return below.
    const bool connesso = m_dm->Connesso();
    if (connesso)
        ComboLinea->addItems(posting::LineeFatture(m_dm->Archivio(), acquisti));
    // 4. The preview.
    const QStringList titoli = {"Linea", "Data doc.", "Data ricezione", "Data reg.", "N. prot.", "N° doc.",
                                "Tipo doc.", acquisti ? "Cod. For." : "Cod. Cli.", "Ragione Sociale", "Cau. Contab.",
                                "Pagamento", "Effetti", "Tipo effetti", "Cau. Eff.", "Conti nelle righe", "Tot. da pag.",
                                "Tot. rate", "Avvisi", "Errori", "Status", "ID"};
    GridAnteprima->setHorizontalHeaderLabels(titoli);
    // The state and the identifier are written for each row like the other cells, but stay out of
    // the user's sight.
    GridAnteprima->setColumnHidden(ColStatus, true);
    GridAnteprima->setColumnHidden(ColID, true);
    for (int c : {ColReceptionTime, ColDataRegistrazione, ColNProtocollo})
        GridAnteprima->setColumnHidden(c, !acquisti);
    GridAnteprima->setColumnWidth(ColTotaleDaPagare, 100);
    GridAnteprima->setColumnWidth(ColTotaleRate, 100);
    GridAnteprima->setColumnWidth(ColRagSoc, 180);
    GridAnteprima->setColumnWidth(ColReceptionTime, 130);
    GridAnteprima->setColumnWidth(ColDataRegistrazione, 110);
    ButtonGenera->setEnabled(false);
    m_preparati.clear();
    resize(1024, 700);
    // Settings are read only with a connection. Without one the constructor's defaults stand,
    // documents and bills with the instalment check on, and the saved position is still restored.
    if (!connesso) {
        restorePosition();
        return;
    }
    // 5. The user's settings.
    const QString linea = s->ValoreTabX(ImpostazioneNome("UltimaLineaContFt", "UltimaLineaContFtCar"), true);
    const int i = ComboLinea->findText(linea);
    // findText gives -1 for a series that is not in the list. An empty setting would match the
    // blank entry at index 0, so it is turned into -1 too. In both cases nothing is selected, and
    // Filtro reads an empty series.
    ComboLinea->setCurrentIndex(i >= 0 && !linea.isEmpty() ? i : -1);
    bool ok = false;
    int modalita = s->ValoreTabX(ImpostazioneNome("ContFtTipoContabilizzazione", "ContFtCarTipoContabilizzazione"), true)
                       .trimmed()
                       .toInt(&ok);
    // A missing, non-numeric or out-of-range value falls back to 0. This also guards the array
    // below: a saved 3 would index past the last radio.
    if (!ok || modalita < 0 || modalita > 2)
        modalita = 0;
    RadioModalita[modalita]->setChecked(true);
    RadioTipoContabilizzazioneClick();
    CheckEscludiControlloTotaleRate->setChecked(
        s->ValoreTabX(ImpostazioneNome("ContFtEscludiControlloTotaleRate", "ContFtCarEscludiControlloTotaleRate"), true)
            .trimmed() == "1");
    restorePosition();
}

// Tries the radios one by one; the final return covers the case of none checked and gives the mode
// the constructor starts with.
Modalita TContFtForm::ModalitaScelta() const
{
    for (auto m : {Modalita::DocumentiEdEffetti, Modalita::SoloDocumenti, Modalita::SoloEffetti})
        if (RadioModalita[int(m)]->isChecked())
            return m;
    return Modalita::DocumentiEdEffetti;
}

// Takes the fields as they stand: the series and the dates are trimmed, the numbers and suppliers
// are passed as typed. Dates are not checked here, so both callers run DateValide first.
posting::FiltroFatture TContFtForm::Filtro() const
{
    posting::FiltroFatture f;
    f.Tipo = m_modo;
    f.Linea = ComboLinea->currentText().trimmed();
    f.DataIniziale = fmt::strToDate(EditDataIniziale->text().trimmed());
    f.DataFinale = fmt::strToDate(EditDataFinale->text().trimmed());
    f.NumeroIniziale = EditNumeroIniziale->text();
    f.NumeroFinale = EditNumeroFinale->text();
    if (m_modo == TContabilizzazioneDoc::Acquisti) {
        f.FornitoreIniziale = EditFornitoreIniziale->text();
        f.FornitoreFinale = EditFornitoreFinale->text();
        f.PerReceptionTime = RadioFiltroReceptionTime->isChecked();
    }
    return f;
}

// An empty date is accepted. The order is compared only when both dates are given, and the test is
// strict, so a period that starts and ends on the same day passes. A malformed date gets the
// focus, so the user can correct it at once.
bool TContFtForm::DateValide()
{
    const QString di = EditDataIniziale->text().trimmed(), df = EditDataFinale->text().trimmed();
    if (!di.isEmpty() && !fmt::strToDate(di).isValid()) {
        ui::warning(QStringLiteral("Specificare una data iniziale valida"));
        EditDataIniziale->setFocus();
        return false;
    }
    if (!df.isEmpty() && !fmt::strToDate(df).isValid()) {
        ui::warning(QStringLiteral("Specificare una data finale valida"));
        EditDataFinale->setFocus();
        return false;
    }
    if (!di.isEmpty() && !df.isEmpty() && fmt::strToDate(df) < fmt::strToDate(di)) {
        ui::warning(QStringLiteral("Il periodo indicato non è valido"));
        return false;
    }
    return true;
}

// Joins the messages into one comma-separated cell. A text with a blank, a comma or a quote is put
// in quotes and its own quotes are doubled: the two items a b and c become "a b",c. The cut to 64
// characters comes last and may fall inside a quoted item, so the result is for reading and not
// for splitting again.
QString TContFtForm::TestoVirgole(const QStringList &l)
{
    QStringList parti;
    for (QString s : l) {
        if (s.contains(' ') || s.contains(',') || s.contains('"')) {
            s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            s = '"' + s + '"';
        }
        parti << s;
    }
    return parti.join(',').left(64);
}

void TContFtForm::ButtonAnalizzaClick()
{
    if (!DateValide())
        return;
    // Disabled first, so that an analysis that fails or throws leaves the posting closed; it is
    // enabled again only after CaricaAnteprima returns without an error.
    ButtonGenera->setEnabled(false);
    const QString errore = CaricaAnteprima();
    if (!errore.isEmpty()) {
        // The run ends with what it had shown; nothing can be posted.
        ui::error(errore);
        return;
    }
    ButtonGenera->setEnabled(true);
}

void TContFtForm::AggiungiRigaAnteprima(const RigaAnteprimaFattura &riga)
{
    const TInfoAnteprima &info = riga.Info;
    // The type and the reason of the bills count only for a row that registers bills. Otherwise
    // both become 0, which the cells below show as empty.
    const bool effetti = riga.ConRegEffetti;
    const int tipoEffetti = effetti ? info.TipoEffetti : 0;
    const int causale2 = effetti ? info.CausaleEffetti : 0;
    // A row has a single state, so at most one of the two texts is filled: a row with errors does
    // not show its warnings.
    const QString avvisi = riga.Stato == StatoAnteprima::ConAvvisi ? TestoVirgole(riga.Avvisi) : QString();
    const QString errori = riga.Stato == StatoAnteprima::ConAnomalie ? TestoVirgole(riga.Errori) : QString();
    // By the order of StatoAnteprima.
    using Colore = GrigliaAnteprima::Stato;
    static const Colore colore[] = {Colore::Normale, Colore::Avvisi, Colore::Errori};
    // The array is indexed without a range check, so a state added to StatoAnteprima needs an
    // entry here.
    const auto metti = GridAnteprima->AggiungiRiga(colore[int(riga.Stato)]);
    metti(ColLinea, info.Linea);
    metti(ColDataDocumento, fmt::dateToStr(info.DataDocumento));
    metti(ColReceptionTime, info.ReceptionTime.isValid()
                                ? fmt::formatDateTime(info.ReceptionTime, QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                                : QString());
    metti(ColDataRegistrazione, fmt::dateToStr(info.DataRegistrazione));
    metti(ColNProtocollo, m_modo == TContabilizzazioneDoc::Acquisti ? QString::number(info.NProtocollo) : QString(), true);
    metti(ColNDocumento, info.NDocumento);
    metti(ColTipoDocumento, info.TipoDocumento);
    metti(ColSoggetto, info.CodiceSoggetto);
    metti(ColRagSoc, info.RagSoc.left(64));
    metti(ColCausale1, QString::number(info.CausaleContabile), true);
    metti(ColPagamento, QString::number(info.Pagamento), true);
    metti(ColEffetti, effetti ? QStringLiteral("SI") : QStringLiteral("NO"));
    // Types 1 and 2 have a name; another value, including the 0 of a row without bills, gives an
    // empty cell.
    metti(ColTipoEffetti, tipoEffetti == 1   ? QStringLiteral("Giro cassa")
                          : tipoEffetti == 2 ? QStringLiteral("Incasso")
                                             : QString());
    metti(ColCausale2, causale2 == 0 ? QString() : QString::number(causale2), true);
    metti(ColContiRighe, info.ContiNelleRighe ? QStringLiteral("SI") : QStringLiteral("NO"));
    metti(ColTotaleDaPagare, info.TotaleDaPagare.rounded(2).format(QStringLiteral(",0.00")), true);
    metti(ColTotaleRate, info.TotaleRate.rounded(2).format(QStringLiteral(",0.00")), true);
    metti(ColAvvisi, avvisi);
    metti(ColErrori, errori);
    metti(ColStatus, QString::number(int(riga.Stato)));
    metti(ColID, QString::number(riga.Id));
}

// A new service is built at each use from the current radios and check box. The posting sees the
// choices of the analysis because changing either one disables the posting button. The box
// expresses an exclusion, hence the negation.
ContabilizzazioneFatture TContFtForm::Servizio() const
{
    return ContabilizzazioneFatture(*m_dm, m_modo, ModalitaScelta(), !CheckEscludiControlloTotaleRate->isChecked());
}

// Returns the error text, empty on success. Rows and messages are shown in both cases, but
// m_preparati is filled only without an error, so a failed run can leave rows on screen and
// nothing to post.
QString TContFtForm::CaricaAnteprima()
{
    const Modalita modalita = ModalitaScelta();
    MemoEsito->clear();
    m_preparati.clear();
    GridAnteprima->setRowCount(0);
    EsitoAnalisiFatture esito;
    {
        AvvisoLavoro avviso(this, QStringLiteral("Caricamento anteprima in corso"));
        // Shows the notice at once instead of waiting for the first progress of the analysis. No
        // hook is needed, as the window has been emptied above.
        avviso.Progresso(0);
        esito = Servizio().Analizza(Filtro(), avviso.Interlocutore());
    }
    // Repainting waits until the rows are in, so the grid is not redrawn at each one.
    GridAnteprima->setUpdatesEnabled(false);
    for (const RigaAnteprimaFattura &riga : esito.Righe)
        AggiungiRigaAnteprima(riga);
    GridAnteprima->setUpdatesEnabled(true);
    for (const QString &riga : esito.Memo)
        MemoEsito->appendPlainText(riga);
    if (!esito.Errore.isEmpty())
        return esito.Errore;
    m_preparati = std::move(esito.Preparati);
    LabelTotaleDocumenti->setText(ContabilizzazioneFatture::TestoTotaleDocumenti(modalita, esito.Pronti,
                                                                                  esito.ConEffetti));
    if (GridAnteprima->rowCount() > 0)
        GridAnteprima->setCurrentCell(0, ColLinea);
    return QString();
}

void TContFtForm::ButtonGeneraClick()
{
    std::optional<EsitoContabilizzazioneFatture> esito;
    {
        // The memo is emptied only at the first progress of the posting, so a run refused before
        // that keeps the messages of the analysis. The block hides the notice before the final
        // message opens.
        AvvisoLavoro avviso(this, QStringLiteral("Contabilizzazione in corso"), [this] { MemoEsito->clear(); });
        esito = Servizio().Contabilizza(m_preparati, avviso.Interlocutore());
    }
    // No result leaves the grid, the prepared documents and the button as they were, so the user
    // can start the posting again.
    if (!esito)
        return;
    // The prepared documents have been through the posting and must not go through it twice: grid,
    // vector and button are reset together, and another run needs a new analysis.
    GridAnteprima->setRowCount(0);
    m_preparati.clear();
    ButtonGenera->setEnabled(false);
    for (const QString &riga : esito->Memo)
        MemoEsito->appendPlainText(riga);
    ui::information(QStringLiteral("Elaborazione terminata"));
}

void TContFtForm::ButtonAnalisiScadenzeClick()
{
    if (!DateValide())
        return;
    // Taken once, so that the count, the question and the check concern the same criteria.
    const posting::FiltroFatture filtro = Filtro();
    const int totale = posting::ContaFatture(m_dm->Archivio(), filtro);
    if (totale == 0) {
        ui::warning(QStringLiteral("Nessun documento individuato con i criteri di filtro impostati"));
        return;
    }
    if (!ui::ask(QStringLiteral("Avviare il controllo delle scadenze per i ") +
                 fmt::formatFloat(QStringLiteral("###,###,##0"), totale) + QStringLiteral(" documenti individuati?")))
        return;
    posting::EsitoControlloScadenze esito;
    {
        AvvisoLavoro avviso(this, QStringLiteral("Caricamento anteprima in corso"));
        avviso.Progresso(0);
        // The count made for the question is passed on as the total, and the progress goes
        // straight to the notice, which outlives the call.
        esito = posting::ControllaScadenze(m_dm->Sessione(), filtro, totale, [&](int p) { avviso.Progresso(p); });
    }
    TMemoForm memo(this);
    memo.LabelTitolo->setText(QStringLiteral("Riepilogo:"));
    memo.MemoTesto->setPlainText(esito.Righe.join('\n'));
    ui::execModal(&memo);
}

void TContFtForm::ButtonHelpClick()
{
    ui::information(QStringLiteral("La contabilizzazione degli effetti coinvolge solo le scadenze con tipo pagamento "
                                   "contenente\nla dicitura \"TipoPagamentoRiba=SI\" nelle regole"));
}

void TContFtForm::RadioTipoContabilizzazioneClick()
{
    // The prepared documents were analysed under the previous mode, so a new analysis must precede
    // the posting. With an empty grid there is no analysis on screen to invalidate.
    if (GridAnteprima->rowCount() > 0)
        ButtonGenera->setEnabled(false);
}

void TContFtForm::CheckEscludiControlloTotaleRateClick()
{
    // The same rule as for the mode, since this choice too is handed to the service when it
    // analyses.
    if (GridAnteprima->rowCount() > 0)
        ButtonGenera->setEnabled(false);
}

void TContFtForm::RadioTipoFiltroClick()
{
    // Document numbers go with the document filter and are hidden under the reception time. They
    // are cleared at a click on either radio, because Filtro reads them even when they are hidden.
    const bool numeri = RadioFiltroDocumento->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{ButtonNumeroIniziale, ButtonNumeroFinale, EditNumeroIniziale,
                                                       EditNumeroFinale})
        w->setVisible(numeri);
    EditNumeroIniziale->clear();
    EditNumeroFinale->clear();
}

// Saves the mode as the number that Inizializzazione converts back, and the check as 1 or 0, the
// form compared there. Without a connection nothing is saved and the window just closes.
void TContFtForm::closeEvent(QCloseEvent *e)
{
    m_preparati.clear();
    if (m_dm->Connesso()) {
        TTabXForm *s = m_dm->Sessione();
        s->SettaValoreTabX(ImpostazioneNome("ContFtTipoContabilizzazione", "ContFtCarTipoContabilizzazione"),
                           QString::number(int(ModalitaScelta())), true);
        s->SettaValoreTabX(
            ImpostazioneNome("ContFtEscludiControlloTotaleRate", "ContFtCarEscludiControlloTotaleRate"),
            CheckEscludiControlloTotaleRate->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), true);
    }
    ModuleWindow::closeEvent(e);
}

// Opens the window for sales. A missing connection does not stop it, since Inizializzazione
// provides for that case; null comes back for a data module of another type or after a database
// error, which is shown first.
ModuleWindow *ShowContFtForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    if (!dm)
        return nullptr;
    try {
        return new TContFtForm(nullptr, 0, dm);
    } catch (const db::Error &e) {
        ui::error(e.message());
        return nullptr;
    }
}

// The same road for purchases, with modo 1.
ModuleWindow *ShowContFtCarForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    if (!dm)
        return nullptr;
    try {
        return new TContFtForm(nullptr, 1, dm);
    } catch (const db::Error &e) {
        ui::error(e.message());
        return nullptr;
    }
}

} // namespace posting
