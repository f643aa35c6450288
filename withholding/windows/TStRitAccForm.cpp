/*
 * Prints the withholding letters of the suppliers paid in a period. The dates and options become a
 * filter, which loads m_fornitori; the user marks suppliers in m_selezionati, and
 * ButtonGeneraClick reads their lines into m_anteprima, where ButtonNuovoClick can add others by
 * hand. ButtonStampaClick prints that preview, not a new read. The grids are only views: after a
 * change to the lists or the selection, mostraSelezione or mostraAnteprima must redraw them.
 * m_periodoElenco ties the amounts to the dates they were read for.
 */
#include "withholding/windows/TStRitAccForm.h"
#include "withholding/windows/CampiLettere.h"

using namespace withholding::lettere;

namespace withholding {

using namespace campilettere;

// The data module is used already in the initialisers, so it must not be null; ShowStRitAccForm
// checks it first. A project code of 0 becomes 519.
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
    // Second half of the check box's caption, on a row of its own.
    gf->addWidget(new QLabel(QStringLiteral("ma anche senza data pagamento"), filtri), 3, 0, 1, 4);
    gf->setColumnStretch(4, 1);

    auto *report = new QGroupBox(QStringLiteral("Report stampa"), this);
    auto *gr = new QVBoxLayout(report);
    GruppoReport = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        auto *b = new QRadioButton(QStringLiteral("Report %1").arg(i + 1), report);
        b->setObjectName(QStringLiteral("RadioReport%1").arg(i + 1));
        // The loop index is the button's id, which ButtonStampaClick reads back: id 1 asks for
        // report 2, id 0 for report 1.
        GruppoReport->addButton(b, i);
        gr->addWidget(b);
    }
    // With one button checked from the start, checkedId() does not return -1 for "none".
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
    // Lets eventFilter see F3 before the table handles the key.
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
        // filtro() depends on these ids: 1 means order by name.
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

    // Takes the handler as a member pointer, so that these commands all run inside ui::guard
    // without repeating the nested lambdas.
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
    // idClicked follows clicks, not setChecked(), so the default chosen above does not start a
    // reload.
    connect(GruppoOrdinamento, &QButtonGroup::idClicked, this,
            [this](int) { ui::guard([this] { OrdinamentoClick(); }); });
    // The cell's coordinates can be ignored: the double click has already made its row the current
    // one, which is what CambiaSelezioneCorrente reads.
    connect(GridFornitori, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { CambiaSelezioneCorrente(); });

    // No dates yet: the suppliers' list is empty.
    ui::guard([this] { caricaFornitori(filtro()); });
    restorePosition();
}

TStRitAccForm::~TStRitAccForm() = default;

QDate TStRitAccForm::DataIniziale() const { return fmt::strToDate(EditDataIniziale->text().trimmed()); }
QDate TStRitAccForm::DataFinale() const { return fmt::strToDate(EditDataFinale->text().trimmed()); }

// Takes the controls as they are now, without checking them: a text that is not a date goes into
// the filter as a null date. Callers that need real dates check them beforehand.
FiltroLettere TStRitAccForm::filtro() const
{
    FiltroLettere f;
    f.Inizio = DataIniziale();
    f.Fine = DataFinale();
    f.AncheSenzaPagamento = CheckSenzaPagamento->isChecked();
    f.PerRagioneSociale = GruppoOrdinamento->checkedId() == 1;
    return f;
}

// Loads the suppliers of a filter and redraws them with their marks. It does not touch
// m_selezionati, so codes chosen earlier stay selected even when the new list does not show them;
// callers that want a fresh selection must clear it.
void TStRitAccForm::caricaFornitori(const FiltroLettere &f)
{
    // Kept for ButtonSelezionaTuttiClick, which reloads with this filter and not with the edits.
    m_ultimoFiltro = f;
    TTabXForm *s = m_dm->Sessione();
    m_fornitori = CaricaFornitori(s->IBDatabase1, f);
    GridFornitori->setRowCount(int(m_fornitori.size()));
    for (int i = 0; i < int(m_fornitori.size()); ++i) {
        GridFornitori->setItem(i, 0, cella(m_fornitori[size_t(i)].Codice));
        GridFornitori->setItem(i, 1, cella(m_fornitori[size_t(i)].RagSoc));
    }
    mostraSelezione();
}

// Row i of the grid must be m_fornitori[i], so this runs after the row count has been set to the
// size of the list.
void TStRitAccForm::mostraSelezione()
{
    const QBrush scelto(QColor(255, 255, 160));
    for (int i = 0; i < GridFornitori->rowCount(); ++i) {
        const bool dentro = m_selezionati.count(m_fornitori[size_t(i)].Codice) > 0;
        // Both columns are coloured so that the whole row looks selected; a default QBrush takes
        // the colour away again.
        for (int c = 0; c < 2; ++c)
            if (QTableWidgetItem *it = GridFornitori->item(i, c))
                it->setBackground(dentro ? scelto : QBrush());
    }
}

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
    // Must come first: it stores the new filter in m_ultimoFiltro, from which the next call
    // reloads the list. Without it "select all" would bring back the previous period.
    caricaFornitori(filtro());
    ButtonSelezionaTuttiClick();
}

// Without two valid dates nothing is reloaded and no warning appears; the chosen order is picked
// up by the next filtro(). With them the list is loaded again and all its suppliers are selected,
// so single suppliers taken out before come back in.
void TStRitAccForm::OrdinamentoClick()
{
    if (DataIniziale().isValid() && DataFinale().isValid())
        ButtonFornitoriClick();
}

// Reloads the list with the last filter used, so dates typed since then have no effect here.
void TStRitAccForm::ButtonSelezionaTuttiClick()
{
    // Drops also the codes left from an earlier list, which the loop below would not remove.
    m_selezionati.clear();
    caricaFornitori(m_ultimoFiltro);
    for (const FornitoreLettera &f : m_fornitori)
        m_selezionati.insert(f.Codice);
    mostraSelezione();
}

void TStRitAccForm::ButtonDeselezionaTuttiClick()
{
    m_selezionati.clear();
    mostraSelezione();
}

void TStRitAccForm::CambiaSelezioneCorrente()
{
    // The current row is -1 when the grid has none, for instance while the list is empty.
    const int r = GridFornitori->currentRow();
    if (r < 0 || r >= int(m_fornitori.size()))
        return;
    const QString &codice = m_fornitori[size_t(r)].Codice;
    // erase() returns how many codes it removed: 1 for a selected supplier, which is then out, 0
    // for one not selected, which is then inserted. The reference stays valid because it points
    // into m_fornitori, not into the set.
    if (!m_selezionati.erase(codice))
        m_selezionati.insert(codice);
    mostraSelezione();
}

// Handles F3 only when it is pressed on the suppliers' grid, and returns true so that the key goes
// no further. The event type is tested before the cast, which is valid only for key events.
bool TStRitAccForm::eventFilter(QObject *o, QEvent *e)
{
    if (o == GridFornitori && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        CambiaSelezioneCorrente();
        return true;
    }
    return ModuleWindow::eventFilter(o, e);
}

// Combines the selected suppliers with the dates and options as they are now, which may differ
// from those the suppliers' list was loaded with. The new list replaces the preview.
void TStRitAccForm::ButtonGeneraClick()
{
    if (m_selezionati.empty()) {
        ui::warning(QStringLiteral("Nessun fornitore selezionato"));
        return;
    }
    TComunicazioneForm avviso(this, QStringLiteral("Caricamento anteprima"), true);
    avviso.show();
    // The read below keeps the event loop busy, so the notice is given a chance to paint first.
    QCoreApplication::processEvents();
    // Read once, so that the period stored below is the one the amounts were read for, whatever
    // the edits hold later.
    const FiltroLettere f = filtro();
    m_anteprima.Imposta(GeneraAnteprima(m_dm->Sessione()->IBDatabase1, f, m_selezionati,
                                        [&avviso](int p) { avviso.SettaProgresso(p); }));
    // Stored only after the read has succeeded: if it throws, the previous list keeps its own
    // period.
    m_periodoElenco = std::make_pair(f.Inizio, f.Fine);
    mostraAnteprima();
}

// The dialog is created once, outside the loop, so after a duplicate it opens again with the typed
// values still there. Cancel leaves the preview as it was. A typed line does not set
// m_periodoElenco.
void TStRitAccForm::ButtonNuovoClick()
{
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

// Rebuilds the whole grid from m_anteprima.
void TStRitAccForm::mostraAnteprima()
{
    const auto &righe = m_anteprima.Righe();
    GridAnteprima->setRowCount(int(righe.size()));
    for (int i = 0; i < int(righe.size()); ++i) {
        const RigaAnteprimaRitenuta &r = righe[size_t(i)];
        // The running column must follow the order of the headers given in the constructor: 0 to 3
        // here, 4 to 14 for the eleven figures of the loop, 15 to 17 for the last three. A field
        // added to one side only would shift the columns after it.
        int c = 0;
        GridAnteprima->setItem(i, c++, cella(r.Fornitore));
        GridAnteprima->setItem(i, c++, cella(testoData(r.DataPagamento)));
        GridAnteprima->setItem(i, c++, cella(testoData(r.DataFattura)));
        GridAnteprima->setItem(i, c++, cella(r.NumeroFattura));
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
    // The letters print the year of the period their amounts were read for:
    // dates changed since the list was built are refused.
    if (m_periodoElenco && (DataIniziale() != m_periodoElenco->first || DataFinale() != m_periodoElenco->second)) {
        // A list can be generated without valid dates, so the message needs a text for a missing
        // one.
        const auto gg = [](const QDate &d) { return d.isValid() ? testoData(d) : QStringLiteral("(nessuna)"); };
        ui::warning(QStringLiteral("Le date sono state cambiate dopo la generazione del riepilogo, che riporta le "
                                   "ritenute dei pagamenti dal %1 al %2: rigenerare il riepilogo con \"Genera "
                                   "riepilogo fornitori con ritenuta d'acconto\" prima di stampare")
                        .arg(gg(m_periodoElenco->first), gg(m_periodoElenco->second)));
        return;
    }
    // Past the check above, a generated list has the same start date as the edit. With typed lines
    // only, there is no stored period and the edit's date is used as it is.
    const QDate inizio = m_periodoElenco ? m_periodoElenco->first : DataIniziale();
    eseguiStampa(this, CheckEditaReport->isChecked(), [this, &inizio] {
        return PreparaStampaLettere(*m_dm->Sessione(), Motore, m_anteprima.Righe(), inizio,
                                    GruppoReport->checkedId() == 1 ? 2 : 1);
    });
}

// The session argument is not used, as the window takes it from the data module. An object of
// another type gives a null window.
ModuleWindow *ShowStRitAccForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TStRitAccForm(nullptr, dm) : nullptr;
}

} // namespace withholding
