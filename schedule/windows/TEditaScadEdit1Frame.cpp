/*
 * Lays out one instalment with its party, payment and bank data, together with the command buttons
 * that act on instalments. Inizializza has to come before the first row, because it supplies the
 * data module and the mode that decide which controls are visible or enabled. MostraRiga then
 * takes a function that returns values by column name, fills the fields and looks up descriptions
 * from the codes just written in them. For historical rows it also reads the present states of the
 * same instalment into a separate panel.
 */
#include "schedule/windows/TEditaScadEdit1Frame.h"
#include "schedule/windows/CampiIntScad.h"

namespace schedule {

namespace {

// Null gives empty text, so a missing amount is not shown as zero.
QString testoImporto(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : fmt::formatFloat(QStringLiteral(",0.00"), v.toDouble());
}

} // namespace

using namespace intscad;

TEditaScadEdit1Frame::TEditaScadEdit1Frame(QWidget *parent) : TFrameScadenze(parent)
{
    QVBoxLayout *v = nullptr;
    QHBoxLayout *h = nullptr;
    // grigliaFrame takes v and h besides returning the grid, and both are used below without a
    // check, so it must set them. h receives the state columns beside the fields, v the two rows
    // of buttons.
    QGridLayout *g = grigliaFrame(this, QStringLiteral("FrameEditaScadEdit1_1"), v, h);
    // The fields are only created here; their place on screen comes from the riga calls further
    // down, so a new field needs both steps.
    EditCodiceInterno = CampoTesto(this, QStringLiteral("EditCodiceInterno"), true, 0, 8);
    EditDataDocumento = CampoTesto(this, QStringLiteral("EditDataDocumento"), true, 0, 10);
    EditNumeroDocumento = CampoTesto(this, QStringLiteral("EditNumeroDocumento"), true, 0, 13);
    EditLineaDocumento = CampoTesto(this, QStringLiteral("EditLineaDocumento"), true, 0, 9);
    EditNumeroRata = CampoTesto(this, QStringLiteral("EditNumeroRata"), true, 0, 4);
    EditTotaleRate = CampoTesto(this, QStringLiteral("EditTotaleRate"), true, 0, 4);
    EditCodicePersona = CampoTesto(this, QStringLiteral("EditCodicePersona"), true, 0, 9);
    EditRagSoc = CampoTesto(this, QStringLiteral("EditRagSoc"), true);
    EditDataScadenza = CampoTesto(this, QStringLiteral("EditDataScadenza"), true, 0, 10);
    EditImportoRata = CampoTesto(this, QStringLiteral("EditImportoRata"), true, 0, 13);
    EditImportoDocumento = CampoTesto(this, QStringLiteral("EditImportoDocumento"), true, 0, 13);
    EditCodicePagamento = CampoTesto(this, QStringLiteral("EditCodicePagamento"), true, 0, 7);
    EditDescrizionePagamento = CampoTesto(this, QStringLiteral("EditDescrizionePagamento"), true);
    EditTipoPagamento = CampoTesto(this, QStringLiteral("EditTipoPagamento"), true);
    EditCodiceNsBanca = CampoTesto(this, QStringLiteral("EditCodiceNsBanca"), true, 0, 7);
    EditDescrizioneNsBanca = CampoTesto(this, QStringLiteral("EditDescrizioneNsBanca"), true);
    EditBanca = CampoTesto(this, QStringLiteral("EditBanca"), true);
    EditCodiceIntRaggrupp = CampoTesto(this, QStringLiteral("EditCodiceIntRaggrupp"), true, 0, 8);
    EditNote = CampoTesto(this, QStringLiteral("EditNote"), true);
    EditIDDocumento = CampoTesto(this, QStringLiteral("EditIDDocumento"), true, 0, 8);
    EditIndirizzo = CampoTesto(this, QStringLiteral("EditIndirizzo"), true);
    EditCitta = CampoTesto(this, QStringLiteral("EditCitta"), true);
    EditCodiceBanca = CampoTesto(this, QStringLiteral("EditCodiceBanca"), true, 0, 7);
    EditABI = CampoTesto(this, QStringLiteral("EditABI"), true, 0, 5);
    EditCAB = CampoTesto(this, QStringLiteral("EditCAB"), true, 0, 5);
    EditCIN = CampoTesto(this, QStringLiteral("EditCIN"), true, 0, 2);
    EditNContoCorrente = CampoTesto(this, QStringLiteral("EditNContoCorrente"), true, 0, 12);
    EditIBAN = CampoTesto(this, QStringLiteral("EditIBAN"), true, 0, 27);
    EditIDContabilizzato = CampoTesto(this, QStringLiteral("EditIDContabilizzato"), true, 0, 8);
    EditIDContabIns = CampoTesto(this, QStringLiteral("EditIDContabIns"), true, 0, 8);
    EditIDContabPagIns = CampoTesto(this, QStringLiteral("EditIDContabPagIns"), true, 0, 8);
    EditIDGiro = CampoTesto(this, QStringLiteral("EditIDGiro"), true, 0, 8);
    // These two labels are members, unlike the other captions, because Inizializza changes the
    // text of the first and the visibility of the second.
    LabelCodiceCliFor = etichetta(this, "Cod. Cliente");
    LabelGiro = etichetta(this, "Giro effetto a banca");
    // Row 1 is the exception: it uses LabelCodiceCliFor, already created, in place of a new
    // caption. That is why its call can pass nullptr as text, which never reaches etichetta.
    auto riga = [&](int r, const char *t, std::initializer_list<QWidget *> w) {
        rigaCampi(g, r, r == 1 ? LabelCodiceCliFor : etichetta(this, t), w);
    };
    riga(0, "Documento", {EditCodiceInterno, EditDataDocumento, EditNumeroDocumento, EditLineaDocumento,
                          EditIDDocumento, EditNumeroRata, EditTotaleRate});
    riga(1, nullptr, {EditCodicePersona, EditRagSoc, EditIndirizzo, EditCitta});
    riga(2, "Scadenza", {EditDataScadenza, EditImportoRata, EditImportoDocumento, EditCodiceIntRaggrupp});
    riga(3, "Pagamento", {EditCodicePagamento, EditDescrizionePagamento, EditTipoPagamento});
    // The party's bank on a row of its own, its coordinates on the next (as
    // in the instalment editor): on one row they left the bank's description
    // a few characters wide.
    riga(4, "Banca", {EditCodiceBanca, EditBanca});
    riga(5, "ABI", {EditABI, etichetta(this, "CAB"), EditCAB, etichetta(this, "CIN"), EditCIN,
                    etichetta(this, "c/c"), EditNContoCorrente, etichetta(this, "IBAN"), EditIBAN});
    riga(6, "Ns. Banca", {EditCodiceNsBanca, EditDescrizioneNsBanca});
    // LabelGiro and EditIDGiro close the row, so hiding them for suppliers leaves no gap between
    // the other fields.
    riga(7, "Contab.", {EditIDContabilizzato, etichetta(this, "Ins."), EditIDContabIns, etichetta(this, "Pag. ins."),
                        EditIDContabPagIns, LabelGiro, EditIDGiro});
    riga(8, "Note", {EditNote});

    auto *stati = new QVBoxLayout;
    h->addLayout(stati);
    RadioTipoDoc = radioTipoDoc(this);
    RadioPagato = radioPagato(this);
    // The document type and the paid state are only displayed here: disabled groups take no
    // clicks, while the code can still change what they show.
    RadioTipoDoc->gruppo->setEnabled(false);
    RadioPagato->gruppo->setEnabled(false);
    auto *hr = new QHBoxLayout;
    hr->addWidget(RadioTipoDoc);
    hr->addWidget(RadioPagato);
    stati->addLayout(hr);
    // Has to run before the grid below is filled, since nothing else in this constructor sets the
    // Check pointers added there.
    creaSpunte(this, false);
    auto *gc = new QGridLayout;
    gc->addWidget(CheckEmessa, 0, 0);
    gc->addWidget(CheckRaggruppato, 0, 1);
    gc->addWidget(CheckContabilizzato, 1, 0);
    gc->addWidget(CheckContabIns, 1, 1);
    gc->addWidget(CheckContabPagIns, 2, 0);
    stati->addLayout(gc);
    LabelTotScad = new QLabel(this);
    LabelTotScad->setObjectName(QStringLiteral("LabelTotScad"));
    stati->addWidget(LabelTotScad);

    PanelStatiCorrenti = new QGroupBox(QStringLiteral("STATI CORRENTI"), this);
    auto *sc = new QGridLayout(PanelStatiCorrenti);
    // Adds a caption and an empty value label to one row and returns the value label, which
    // MostraStatiCorrenti fills later. Both belong to the panel, so they appear and disappear with
    // it.
    auto stato = [&](int r, const char *t) {
        sc->addWidget(etichetta(PanelStatiCorrenti, t), r, 0);
        auto *l = new QLabel(PanelStatiCorrenti);
        sc->addWidget(l, r, 1);
        return l;
    };
    LabelStatoEmessa = stato(0, "Emessa rich. pag.:");
    LabelStatoPagato = stato(1, "Pagato:");
    LabelStatoContabilizzato = stato(2, "Contabilizzato:");
    LabelStatoGiro = stato(3, "Giro a banca:");
    // Stays hidden unless Inizializza receives the historical mode.
    PanelStatiCorrenti->hide();
    h->addWidget(PanelStatiCorrenti);

    auto *b = new QHBoxLayout;
    ButtonEdit = PulsanteComando(this, "ButtonEdit", QStringLiteral("Edit &X"));
    ButtonEditaBanche = PulsanteComando(this, "ButtonEditaBanche", QStringLiteral("Edita banche"));
    ButtonProponiNsBanca = PulsanteComando(this, "ButtonProponiNsBanca", QStringLiteral("Proponi Ns. Banca"));
    ButtonRaggruppa = PulsanteComando(this, "ButtonRaggruppa", QStringLiteral("Raggr&uppa"));
    ButtonRagruppaTutto = PulsanteComando(this, "ButtonRagruppaTutto", QStringLiteral("Ragruppa tutto"));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("&Chiudi"));
    for (QPushButton *p : {ButtonEdit, ButtonEditaBanche, ButtonProponiNsBanca, ButtonRaggruppa, ButtonRagruppaTutto})
        b->addWidget(p);
    // The stretch separates the commands from ButtonChiudi, which ends up at the right edge.
    b->addStretch();
    b->addWidget(ButtonChiudi);
    v->addLayout(b);

    // The marks and the postings: a second row.
    auto *b2 = new QHBoxLayout;
    ButtonTuttoRichiesta = PulsanteComando(this, "ButtonTuttoRichiesta", QStringLiteral("Segna tutto Em.&Rich."));
    ButtonTuttoPagato = PulsanteComando(this, "ButtonTuttoPagato", QStringLiteral("S&egna tutto Pagato"));
    ButtonSegnaScadPagata = PulsanteComando(this, "ButtonSegnaScadPagata", QStringLiteral("Segna scad. pagata"));
    ButtonSegnaInsoluto = PulsanteComando(this, "ButtonSegnaInsoluto", QStringLiteral("Segna Insoluto"));
    ButtonSegnaPagInsoluto = PulsanteComando(this, "ButtonSegnaPagInsoluto", QStringLiteral("Segna pag. insoluto"));
    ButtonContabilizzaPagato = PulsanteComando(this, "ButtonContabilizzaPagato", QStringLiteral("&Contab.tutto il pag."));
    ButtonContabilizzaDistinta = PulsanteComando(this, "ButtonContabilizzaDistinta", QStringLiteral("Contabilizza Distinta"));
    ButtonContabilizzaInsoluto = PulsanteComando(this, "ButtonContabilizzaInsoluto", QStringLiteral("Contabilizza Insoluto"));
    ButtonContabPagInsoluto = PulsanteComando(this, "ButtonContabPagInsoluto", QStringLiteral("Contab. pag. insoluto"));
    ButtonGiroEffettiBanca = PulsanteComando(this, "ButtonGiroEffettiBanca", QStringLiteral("Giro effetti a banca"));
    for (QPushButton *p : {ButtonTuttoRichiesta, ButtonTuttoPagato, ButtonSegnaScadPagata, ButtonSegnaInsoluto,
                           ButtonSegnaPagInsoluto, ButtonContabilizzaPagato, ButtonContabilizzaDistinta,
                           ButtonContabilizzaInsoluto, ButtonContabPagInsoluto, ButtonGiroEffettiBanca})
        b2->addWidget(p);
    b2->addStretch();
    v->addLayout(b2);
    // The opposite of the other commands: it appears only in historical mode, where Inizializza
    // shows it.
    ButtonContabilizzaDistinta->hide();
}

// Stores the mode through impostaModo, then adapts the controls in two independent steps:
// customers or suppliers decides what is visible, historical or not decides what is enabled. A
// historical supplier view therefore gets both sets of changes.
void TEditaScadEdit1Frame::Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo)
{
    impostaModo(dm, modo);
    LabelCodiceCliFor->setText(modo.fornitori() ? QStringLiteral("Cod. Fornitore") : QStringLiteral("Cod. Cliente"));
    // The label and its field must change together, or one would be left alone in the row.
    LabelGiro->setVisible(!modo.fornitori());
    EditIDGiro->setVisible(!modo.fornitori());
    // Unpaid bills are the customers' own.
    for (QPushButton *p : {ButtonSegnaInsoluto, ButtonContabilizzaInsoluto, ButtonSegnaPagInsoluto,
                           ButtonContabPagInsoluto, ButtonGiroEffettiBanca})
        p->setVisible(!modo.fornitori());
    // Historical rows cannot be edited, grouped or marked from here, so those commands are turned
    // off but remain in place. In exchange the bill posting command and the panel of current
    // states appear.
    if (modo.storico) {
        for (QPushButton *p : {ButtonEdit, ButtonEditaBanche, ButtonRaggruppa, ButtonRagruppaTutto, ButtonProponiNsBanca,
                               ButtonSegnaInsoluto, ButtonContabilizzaInsoluto, ButtonSegnaScadPagata,
                               ButtonSegnaPagInsoluto, ButtonContabPagInsoluto})
            p->setEnabled(false);
        ButtonContabilizzaDistinta->show();
        PanelStatiCorrenti->show();
    }
}

// Switches the commands on or off as a block, for instance around a long operation, without
// undoing what Inizializza decided for the mode.
void TEditaScadEdit1Frame::AbilitaControlli(bool on)
{
    // In historical mode these buttons are skipped: setEnabled(true) would bring back the editing
    // commands that Inizializza turned off. For suppliers the unpaid bill buttons are switched
    // too, with nothing to see, because enabling a hidden button does not show it.
    if (!m_modo.storico) {
        for (QPushButton *p : {ButtonEdit, ButtonRaggruppa, ButtonTuttoRichiesta, ButtonTuttoPagato,
                               ButtonContabilizzaPagato, ButtonSegnaInsoluto, ButtonContabilizzaInsoluto,
                               ButtonSegnaScadPagata, ButtonSegnaPagInsoluto, ButtonContabPagInsoluto})
            p->setEnabled(on);
        if (!m_modo.fornitori())
            ButtonGiroEffettiBanca->setEnabled(on);
    }
    // These two follow the argument in both modes.
    ButtonContabilizzaDistinta->setEnabled(on);
    ButtonChiudi->setEnabled(on);
}

void TEditaScadEdit1Frame::SettaTotScadenze(int n)
{
    // The final 0 of the format keeps a digit for an empty list, which reads "Tot. Scad.: 0";
    // larger counts get a thousands separator.
    LabelTotScad->setText(QStringLiteral("Tot. Scad.: ") + fmt::formatFloat(QStringLiteral("###,##0"), n));
}

// Shows one row, or blanks the amounts when c is empty. The order matters: codes first, then the
// descriptions looked up from the text of those fields.
void TEditaScadEdit1Frame::MostraRiga(const CampoRiga &c)
{
    // With no function in c each column reads as an invalid QVariant, so the same statements serve
    // for a row and for no row.
    auto v = [&](const char *n) { return c ? c(QString::fromLatin1(n)) : QVariant(); };
    // Must come first: the party, payment, bank and instalment codes read below are taken from the
    // fields, and no other statement here fills them.
    mostraScadenza(this, v, m_modo.fornitori());
    EditImportoRata->setText(testoImporto(v("IMPORTORATA")));
    EditImportoDocumento->setText(testoImporto(v("IMPORTODOCUMENTO")));
    EditBanca->setText(testo(v("DESCRIZIONEBANCA")));
    EditNote->setText(testo(v("NOTE")));
    // The two lists are parallel: a code found at position 2 is described by m_descrizioniTipi[2].
    // An unknown code gives -1, which must not be used as an index, so the field is emptied.
    const int i = m_codiciTipi.indexOf(testo(v("TIPOPAGAMENTO")));
    EditTipoPagamento->setText(i >= 0 ? m_descrizioniTipi[i] : QString());
    // Cleared before the lookup because the callback may not run, as with an empty party code; the
    // name and address of the previous row would otherwise remain beside the new one.
    EditRagSoc->clear();
    EditIndirizzo->clear();
    EditCitta->clear();
    // The callback is generic, so it accepts any record type that has RagSoc, Indirizzo and Citta;
    // the mode goes along with the code to select the kind of party.
    if (m_dm && !EditCodicePersona->text().isEmpty())
        decodificaSoggetto(m_dm, m_modo, EditCodicePersona->text(), [this](const auto &r) {
            EditRagSoc->setText(r.RagSoc);
            EditIndirizzo->setText(r.Indirizzo);
            EditCitta->setText(r.Citta);
        });
    if (m_dm) {
        // Unlike the party, payment and bank are passed on even when the code is empty, so what an
        // empty code displays is up to these helpers.
        decodificaPagamento(m_dm, EditCodicePagamento->text(), EditDescrizionePagamento);
        decodificaBanca(m_dm, EditCodiceNsBanca->text(), EditDescrizioneNsBanca);
    }
    // Done only for historical rows, at the cost of one more read for each row shown.
    if (m_modo.storico)
        MostraStatiCorrenti(EditCodiceInterno->text());
}

// Tells apart three outcomes for each state: "SI" and "NO" when the instalment is found, blank
// when there is nothing to report.
void TEditaScadEdit1Frame::MostraStatiCorrenti(const QString &codiceInterno)
{
    // Cleared before the early return, so a row without a usable code does not keep the states of
    // the one shown before.
    for (QLabel *l : {LabelStatoEmessa, LabelStatoPagato, LabelStatoContabilizzato, LabelStatoGiro})
        l->clear();
    const auto n = intero(codiceInterno);
    // n has to be tested before *n is used in the query below.
    if (!m_dm || !n)
        return;
    // When no states come back the labels stay blank; writing "NO" would claim that the instalment
    // exists and is, for example, unpaid.
    if (const auto s = schedule::VisteScadenze(m_dm->Archivio(), m_modo).StatiCorrenti(*n)) {
        auto si = [](bool b) { return b ? QStringLiteral("SI") : QStringLiteral("NO"); };
        LabelStatoEmessa->setText(si(s->emessa));
        LabelStatoPagato->setText(si(s->pagata));
        LabelStatoContabilizzato->setText(si(s->contabilizzata));
        LabelStatoGiro->setText(si(s->girata));
    }
}

} // namespace schedule
