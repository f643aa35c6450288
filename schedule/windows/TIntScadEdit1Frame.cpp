/*
 * Shows one stored view of due dates in read-only fields, with the row of commands that act on it.
 * Construction builds fields and buttons; Inizializza has to follow with the data module and the
 * mode, on which the party's caption, the commands allowed and the decoding of codes depend.
 * MostraRiga then takes a reader of one row, puts the stored values into the fields and reads the
 * names behind the party, bank and payment codes through the data module. The buttons get no
 * action here: connecting them is left to the owner.
 */
#include "schedule/windows/TIntScadEdit1Frame.h"
#include "schedule/windows/CampiIntScad.h"

namespace schedule {

using namespace intscad;

TIntScadEdit1Frame::TIntScadEdit1Frame(QWidget *parent) : TFrameScadenze(parent)
{
    QVBoxLayout *v = nullptr;
    QGridLayout *g = grigliaVista(this, QStringLiteral("FrameIntScadEdit1_1"), v);
    EditID = CampoTesto(this, QStringLiteral("EditID"), true, 0, 8);
    EditTitolo = CampoTesto(this, QStringLiteral("EditTitolo"), true);
    EditDataStampa = CampoTesto(this, QStringLiteral("EditDataStampa"), true, 0, 10);
    EditDataScadenzaIniziale = CampoTesto(this, QStringLiteral("EditDataScadenzaIniziale"), true, 0, 10);
    EditDataScadenzaFinale = CampoTesto(this, QStringLiteral("EditDataScadenzaFinale"), true, 0, 10);
    EditDataDocumentoIniziale = CampoTesto(this, QStringLiteral("EditDataDocumentoIniziale"), true, 0, 10);
    EditDataDocumentoFinale = CampoTesto(this, QStringLiteral("EditDataDocumentoFinale"), true, 0, 10);
    EditCodiceCliFor = CampoTesto(this, QStringLiteral("EditCodiceCliFor"), true, 0, 10);
    EditRagSoc = CampoTesto(this, QStringLiteral("EditRagSoc"), true);
    EditPI = CampoTesto(this, QStringLiteral("EditPI"), true, 0, 13);
    EditCF = CampoTesto(this, QStringLiteral("EditCF"), true, 0, 18);
    EditIndirizzo = CampoTesto(this, QStringLiteral("EditIndirizzo"), true);
    EditCitta = CampoTesto(this, QStringLiteral("EditCitta"), true);
    EditCodiceBanca = CampoTesto(this, QStringLiteral("EditCodiceBanca"), true, 0, 7);
    EditDescrizioneBanca = CampoTesto(this, QStringLiteral("EditDescrizioneBanca"), true);
    EditCodicePagamento = CampoTesto(this, QStringLiteral("EditCodicePagamento"), true, 0, 7);
    EditDescrizionePagamento = CampoTesto(this, QStringLiteral("EditDescrizionePagamento"), true);
    EditCodiceNsBanca = CampoTesto(this, QStringLiteral("EditCodiceNsBanca"), true, 0, 7);
    EditDescrizioneNsBanca = CampoTesto(this, QStringLiteral("EditDescrizioneNsBanca"), true);
    EditCodiceTipoPagamento = CampoTesto(this, QStringLiteral("EditCodiceTipoPagamento"), true, 0, 7);
    // Hidden but still in use: MostraRiga writes the type's code here and finds the description
    // shown to the user from it.
    EditCodiceTipoPagamento->hide();
    EditDescrizioneTipoPagamento = CampoTesto(this, QStringLiteral("EditDescrizioneTipoPagamento"), true);
    LabelCodiceCliFor = etichetta(this, "Cod. Cliente");

    // Places a caption, a field and, when given, a description in three neighbouring columns from
    // c on: riga(3, 3, ...) puts the caption in column 3, the bank's code in 4 and its name in 5.
    auto riga = [&](int r, int c, QWidget *a, QWidget *b, QWidget *d = nullptr) {
        g->addWidget(a, r, c);
        g->addWidget(b, r, c + 1);
        if (d)
            g->addWidget(d, r, c + 2);
    };
    rigaTitolo(this, g, EditTitolo, EditID);
    riga(1, 0, etichetta(this, "Data stampa"), EditDataStampa);
    auto *scad = new QHBoxLayout;
    scad->addWidget(EditDataScadenzaIniziale);
    scad->addWidget(EditDataScadenzaFinale);
    scad->addStretch();
    g->addWidget(etichetta(this, "Data scadenza"), 2, 0);
    g->addLayout(scad, 2, 1, 1, 2);
    auto *doc = new QHBoxLayout;
    doc->addWidget(EditDataDocumentoIniziale);
    doc->addWidget(EditDataDocumentoFinale);
    doc->addStretch();
    g->addWidget(etichetta(this, "Data documento"), 3, 0);
    g->addLayout(doc, 3, 1, 1, 2);
    riga(1, 3, LabelCodiceCliFor, EditCodiceCliFor, EditRagSoc);
    auto *pi = new QHBoxLayout;
    pi->addWidget(EditPI);
    pi->addWidget(EditCF);
    pi->addWidget(EditIndirizzo, 1);
    pi->addWidget(EditCitta, 1);
    // The party's details have no caption of their own: they sit right under its code and name, in
    // columns 4 and 5 of row 2, whose left half holds the due dates.
    g->addLayout(pi, 2, 4, 1, 2);
    riga(3, 3, etichetta(this, "Banca"), EditCodiceBanca, EditDescrizioneBanca);
    riga(4, 3, etichetta(this, "Pagamento"), EditCodicePagamento, EditDescrizionePagamento);
    riga(5, 3, etichetta(this, "Cod. Ns. Banca"), EditCodiceNsBanca, EditDescrizioneNsBanca);
    g->addWidget(etichetta(this, "Tipo Pag."), 4, 0);
    g->addWidget(EditDescrizioneTipoPagamento, 4, 1, 1, 2);
    // Spare width goes to the descriptions on the right, so the code and date fields keep their
    // size when the window grows.
    g->setColumnStretch(5, 1);

    opzioniVista(this, v, false);

    auto *b = new QHBoxLayout;
    ButtonNuovo = PulsanteComando(this, "ButtonNuovo", QStringLiteral("&Nuovo"));
    ButtonElimina = PulsanteComando(this, "ButtonElimina", QStringLiteral("&Elimina"));
    ButtonEdit = PulsanteComando(this, "ButtonEdit", QStringLiteral("Edit &X"));
    ButtonAggiorna = PulsanteComando(this, "ButtonAggiorna", QStringLiteral("Aggiorna"));
    ButtonEditaScadenze = PulsanteComando(this, "ButtonEditaScadenze", QStringLiteral("E&dita scadenze"));
    ButtonStoricizza = PulsanteComando(this, "ButtonStoricizza", QStringLiteral("Storici&zza"));
    ButtonStampa = PulsanteComando(this, "ButtonStampa", QStringLiteral("&Stampa"));
    ButtonEsporta = PulsanteComando(this, "ButtonEsporta", QStringLiteral("Espor&ta"));
    ButtonSegnalazioniMail = PulsanteComando(this, "ButtonSegnalazioniMail", QStringLiteral("Segnalaz. &mail"));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("&Chiudi"));
    for (QPushButton *p : {ButtonNuovo, ButtonElimina, ButtonEdit, ButtonAggiorna, ButtonEditaScadenze,
                           ButtonStoricizza, ButtonStampa, ButtonEsporta, ButtonSegnalazioniMail})
        b->addWidget(p);
    b->addStretch();
    b->addWidget(ButtonChiudi);
    v->addLayout(b);
}

// Has to run before the first MostraRiga that should decode anything, since m_dm and m_modo come
// from here. In the history the commands that create, delete, change or archive a view go off, and
// the one on instalments gets a caption for details.
void TIntScadEdit1Frame::Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo)
{
    impostaModo(dm, modo);
    LabelCodiceCliFor->setText(modo.fornitori() ? QStringLiteral("Cod. Fornitore") : QStringLiteral("Cod. Cliente"));
    if (modo.storico) {
        for (QPushButton *p : {ButtonNuovo, ButtonElimina, ButtonEdit, ButtonStoricizza})
            p->setEnabled(false);
        ButtonEditaScadenze->setText(QStringLiteral("&Dettagli scad."));
    }
}

// The four commands that change views need both on and a mode outside the history. The form
// switches this frame off and on again at each change of page or state, so without the second
// condition they would come back to life in the history.
void TIntScadEdit1Frame::AbilitaControlli(bool on)
{
    for (QPushButton *p : {ButtonEsporta, ButtonEditaScadenze, ButtonStampa, ButtonSegnalazioniMail, ButtonChiudi})
        p->setEnabled(on);
    for (QPushButton *p : {ButtonNuovo, ButtonElimina, ButtonEdit, ButtonStoricizza})
        p->setEnabled(on && !m_modo.storico);
    // Stays available for either value of on, so the list can be read again even while the other
    // commands are off.
    ButtonAggiorna->setEnabled(true);
}

// An empty c means no row: v then answers a null QVariant for every name, and SELEZIONE counts as
// 0.
void TIntScadEdit1Frame::MostraRiga(const CampoRiga &c)
{
    auto v = [&](const char *n) { return c ? c(QString::fromLatin1(n)) : QVariant(); };
    // Has to come before the decoding below, which takes the codes from the edit fields and not
    // from the row.
    mostraVista(this, v, v("SELEZIONE").toInt());
    EditCodiceTipoPagamento->setText(testo(v("CODICETIPOPAGAMENTO")));
    RadioOrdinamento->gruppo->setEnabled(false);

    // Cleared first because a row without a party code skips the lookup, and would otherwise keep
    // the name and address of the row shown before.
    for (QLineEdit *e : {EditRagSoc, EditPI, EditCF, EditIndirizzo, EditCitta})
        e->clear();
    if (m_dm && !EditCodiceCliFor->text().isEmpty())
        decodificaSoggetto(m_dm, m_modo, EditCodiceCliFor->text(), [&](const auto &s) {
            EditRagSoc->setText(s.RagSoc);
            EditPI->setText(s.PI);
            EditCF->setText(s.CF);
            EditIndirizzo->setText(s.Indirizzo);
            EditCitta->setText(s.Citta);
        });
    // Unlike the party, banks and payment go to their helpers even when the code is empty; each
    // helper is handed the description field to fill.
    if (m_dm) {
        decodificaBanca(m_dm, EditCodiceBanca->text(), EditDescrizioneBanca);
        decodificaBanca(m_dm, EditCodiceNsBanca->text(), EditDescrizioneNsBanca);
        decodificaPagamento(m_dm, EditCodicePagamento->text(), EditDescrizionePagamento);
    }
    // m_codiciTipi and m_descrizioniTipi run in parallel: with codes 1, 4, 7 a row holding 4 gives
    // i = 1 and shows the second description. A code not in the list gives -1 and a blank
    // description.
    const int i = m_codiciTipi.indexOf(EditCodiceTipoPagamento->text());
    EditDescrizioneTipoPagamento->setText(i >= 0 ? m_descrizioniTipi[i] : QString());
}

} // namespace schedule
