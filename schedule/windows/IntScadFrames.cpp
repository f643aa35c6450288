// The four frames of the schedule browser: view browser and editor, session
// browser and instalment editor.
#include "schedule/windows/IntScadForm.h"

#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/VisteScadenze.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace schedule {

namespace {

// The session frames' layout: the fields' grid (returned) and, beside it in
// `h`, the states and buttons; `v` takes the rows below.
QGridLayout *grigliaFrame(QWidget *frame, const QString &nome, QVBoxLayout *&v, QHBoxLayout *&h)
{
    // The caller gets the grid back and fills v and h by reference. Rows added to v after this
    // call end up under the fields, and widgets added to h end up on their right.
    frame->setObjectName(nome);
    v = new QVBoxLayout(frame);
    v->setContentsMargins(2, 2, 2, 2);
    // The row is created without a parent because addLayout gives it one. Its grid takes stretch
    // 1, so a wider window widens the fields and leaves the states column at its natural width.
    h = new QHBoxLayout;
    v->addLayout(h);
    auto *g = new QGridLayout;
    h->addLayout(g, 1);
    return g;
}

// Builds a date field owned by p. What is typed here stays plain text: the Memorizza methods turn
// it into a date with fmt::strToDate, and a wrong date is reported only then.
TEditData *campoData(QWidget *p, const char *nome)
{
    auto *e = new TEditData(p);
    e->setFixedWidth(90);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

QLabel *etichetta(QWidget *p, const char *testo) { return new QLabel(QString::fromUtf8(testo), p); }

// Null and invalid values both become an empty string, so an absent date shows as a blank field.
// The pattern follows fmt's own notation, with lower-case mm for the month, where QDate::toString
// would read mm as minutes. The editors parse the same text back when storing, so the order day,
// month, year has to match on both sides.
QString testoData(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : fmt::formatDate(v.toDate(), QStringLiteral("dd/mm/yyyy"));
}

// Null, invalid and all-blank values all give an empty string, so callers can test isEmpty() to
// learn that a column holds nothing. Trimming matters for codes too: they are compared with
// m_codiciTipi by exact text.
QString testo(const QVariant &v) { return v.isNull() || !v.isValid() ? QString() : v.toString().trimmed(); }

// For display only, since the pattern groups the thousands. The instalment editor formats its
// amounts without grouping, because decimale refuses a text that contains a point.
QString testoImporto(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : fmt::formatFloat(QStringLiteral(",0.00"), v.toDouble());
}

// The codes and descriptions of the payment types, by description.
void caricaTipiPagamento(schedule::TDataModuleScadPagF *dm, QStringList &codici, QStringList &descrizioni)
{
    // Fills two parallel lists: position i in codici and position i in descrizioni are the same
    // payment type. The frames rely on this when they turn a code into a description or a combo
    // position into a code, so neither list may be sorted or filtered alone.
    schedule::VisteScadenze(dm->Archivio(), {}).TipiPagamento(codici, descrizioni);
}

// Whole text or nothing: " 12 " gives 12, while an empty text, "12a" or a number beyond 64 bits
// gives nullopt. A sign is accepted, so "-3" gives -3. Callers that need a 32 or 16 bit value must
// check the range themselves.
std::optional<qint64> intero(const QString &t)
{
    bool ok = false;
    const qint64 n = t.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// A decimal typed with a comma as separator ("12,5"); a thousands point or
// anything else is refused.
std::optional<Importo> decimale(const QString &t)
{
    // Traced: "12,5" becomes "12.5" and is converted; "1.234,50" stops at the test for a point;
    // "1,2,3" becomes "1.2.3" and stops at the count of points.
    QString s = t.trimmed();
    if (s.isEmpty() || s.contains(QLatin1Char('.')))
        return std::nullopt;
    // The points were refused above, so each point in s from here on was typed as a comma. Without
    // that refusal "1.234" would pass as a little more than one instead of a thousand and more.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (s.count(QLatin1Char('.')) > 1)
        return std::nullopt;
    return Importo::fromCanonical(s);
}

// Shows the description of a typed bank code, or leaves the field blank. Clearing comes first, so
// that a code that is empty, not a number or unknown cannot keep the description of the previous
// one. Nothing is reported here: the check with a message belongs to the Memorizza methods.
void decodificaBanca(schedule::TDataModuleScadPagF *dm, const QString &codice, QLineEdit *descrizione)
{
    descrizione->clear();
    // The range is tested before the cast to int32_t: 3000000000 fits in the 64 bits of intero but
    // would be narrowed to another number, and another bank could be shown. Zero and negative
    // codes are not looked up.
    const auto n = intero(codice);
    schedule::TBanca b;
    if (n && *n > 0 && *n <= INT32_MAX && dm->DecodificaBanca(int32_t(*n), b))
        descrizione->setText(b.Descrizione);
}

// Same method as decodificaBanca, on the payment terms: blank first, then the description only for
// a code between 1 and INT32_MAX that the data module finds.
void decodificaPagamento(schedule::TDataModuleScadPagF *dm, const QString &codice, QLineEdit *descrizione)
{
    descrizione->clear();
    const auto n = intero(codice);
    schedule::TPagamento p;
    if (n && *n > 0 && *n <= INT32_MAX && dm->DecodificaPagamento(int32_t(*n), p))
        descrizione->setText(p.Descrizione);
}

} // namespace

// --- radio groups ----------------------------------------------------------------

RadioValori::RadioValori(QWidget *parent, const QString &titolo, const QStringList &testi, const QList<int> &v)
    : QWidget(parent), valori(v)
{
    // testi and v run in parallel: the button at position i stands for the value v[i]. The rest of
    // the class works on positions and translates through valori, so a caption added in the middle
    // needs its value at the same place in the other list.
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    gruppo = new QGroupBox(titolo, this);
    l->addWidget(gruppo);
    auto *g = new QVBoxLayout(gruppo);
    g->setSpacing(0);
    g->setContentsMargins(4, 2, 4, 2);
    // The button group makes the choice exclusive. It is a child of this widget, like the group
    // box, so both go when the widget goes.
    auto *bg = new QButtonGroup(this);
    for (int i = 0; i < testi.size(); ++i) {
        auto *r = new QRadioButton(testi[i], gruppo);
        g->addWidget(r);
        bg->addButton(r, i);
        voci << r;
        // Changing the choice toggles two buttons, one off and one on. Only the one going on emits
        // cambiato, so listeners are told once for each change.
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                emit cambiato();
        });
    }
    // One option is selected from the start. The signal this raises reaches nobody, since the
    // caller can connect to cambiato only after the constructor has returned; a state that depends
    // on the choice has to be set explicitly the first time.
    if (!voci.isEmpty())
        voci.first()->setChecked(true);
}

// Position of the selected button. With nothing selected, or with no buttons, it answers 0, the
// same as for the first option.
int RadioValori::indice() const
{
    for (int i = 0; i < voci.size(); ++i)
        if (voci[i]->isChecked())
            return i;
    return 0;
}

// A position out of range is ignored and the selection stays as it was. Selecting the button that
// is already on toggles nothing, so cambiato is not emitted in that case.
void RadioValori::setIndice(int i)
{
    if (i >= 0 && i < voci.size())
        voci[i]->setChecked(true);
}

// The value to store, not the position. value() instead of an index keeps an empty or shorter list
// from being read out of bounds: it gives 0 there.
int RadioValori::valore() const { return valori.value(indice()); }

// A value that is not in the list selects the first option. For the order group, whose values are
// 0, 2 and 3, a stored 1 gives indexOf -1, then position 0, and valore() then answers 0. A row
// loaded in an editor and stored again is therefore written with the first option's value.
void RadioValori::setValore(int v)
{
    const int i = valori.indexOf(v);
    setIndice(i < 0 ? 0 : i);
}

namespace {

// The values start at 1, so an empty column, read as 0, shows as "Standard". The value 3,
// "Totali", is the one RadioTipoReportApplicaModifica tests to lock the order.
RadioValori *radioTipoReport(QWidget *p)
{
    return new RadioValori(p, QStringLiteral("Tipo Report"),
                           {QStringLiteral("Standard"), QStringLiteral("Con note"), QStringLiteral("Totali"),
                            QStringLiteral("Bonifici")},
                           {1, 2, 3, 4});
}
// The values have a gap: position 1 is value 2 and position 2 is value 3. Storing indice() in
// place of valore() would write the wrong order for the last two options.
RadioValori *radioOrdinamento(QWidget *p)
{
    return new RadioValori(p, QStringLiteral("Ordinamento"),
                           {QStringLiteral("Data Scad."), QStringLiteral("Rag. Soc."), QStringLiteral("Nr. Fatt.")},
                           {0, 2, 3});
}
// Values 1 to 4, one more than the position. An empty column reads as 0, which is not in the list,
// and so selects the first option.
RadioValori *radioSelezione(QWidget *p)
{
    return new RadioValori(p, QStringLiteral("Selezione"),
                           {QStringLiteral("Solo non emessa rich.pag."), QStringLiteral("Solo non pagato"),
                            QStringLiteral("Solo non contabilizzato"), QStringLiteral("Tutto")},
                           {1, 2, 3, 4});
}
// Here values and positions coincide, and an empty column, read as 0, is the same as "Solo
// fatture".
RadioValori *radioSelezione1(QWidget *p)
{
    return new RadioValori(p, QStringLiteral("Selezione1"),
                           {QStringLiteral("Solo fatture"), QStringLiteral("Solo note di credito"),
                            QStringLiteral("Fatture e note di credito")},
                           {0, 1, 2});
}

} // namespace

// --- view browser ---------------------------------------------------------------

TIntScadEdit1Frame::TIntScadEdit1Frame(QWidget *parent) : QWidget(parent)
{
    // The frame shows the view on which the browser stands and lets nothing be typed. The object
    // names repeat the member names, so a renamed field should have both changed together.
    setObjectName(QStringLiteral("FrameIntScadEdit1_1"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    auto *g = new QGridLayout;
    v->addLayout(g);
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
    // Never seen by the user: MostraRiga writes the type's code here and reads it back to find the
    // description, which is the field actually laid out.
    EditCodiceTipoPagamento->hide();
    EditDescrizioneTipoPagamento = CampoTesto(this, QStringLiteral("EditDescrizioneTipoPagamento"), true);
    LabelCodiceCliFor = etichetta(this, "Cod. Cliente");

    // The grid is two blocks side by side: caption, field and description in columns 0 to 2 on the
    // left and 3 to 5 on the right. The third widget is optional because the rows with no
    // description, such as the print date, have only two.
    auto riga = [&](int r, int c, QWidget *a, QWidget *b, QWidget *d = nullptr) {
        g->addWidget(a, r, c);
        g->addWidget(b, r, c + 1);
        if (d)
            g->addWidget(d, r, c + 2);
    };
    // Title and ID share one cell that spans columns 1 to 5, so the title can use the whole width
    // without widening a single column of the rows below.
    auto *titolo = new QHBoxLayout;
    titolo->addWidget(EditTitolo, 1);
    titolo->addWidget(etichetta(this, "ID"));
    titolo->addWidget(EditID);
    g->addWidget(etichetta(this, "Titolo"), 0, 0);
    g->addLayout(titolo, 0, 1, 1, 5);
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
    g->addLayout(pi, 2, 4, 1, 2);
    riga(3, 3, etichetta(this, "Banca"), EditCodiceBanca, EditDescrizioneBanca);
    riga(4, 3, etichetta(this, "Pagamento"), EditCodicePagamento, EditDescrizionePagamento);
    riga(5, 3, etichetta(this, "Cod. Ns. Banca"), EditCodiceNsBanca, EditDescrizioneNsBanca);
    g->addWidget(etichetta(this, "Tipo Pag."), 4, 0);
    g->addWidget(EditDescrizioneTipoPagamento, 4, 1, 1, 2);
    // The descriptions on the right take the spare width; without a stretch on column 5 the grid
    // would spread it over the other columns as well.
    g->setColumnStretch(5, 1);

    auto *radio = new QHBoxLayout;
    RadioTipoReport = radioTipoReport(this);
    RadioOrdinamento = radioOrdinamento(this);
    RadioSelezione = radioSelezione(this);
    RadioSelezione1 = radioSelezione1(this);
    for (RadioValori *r : {RadioTipoReport, RadioOrdinamento, RadioSelezione, RadioSelezione1}) {
        // Only the inner group box is disabled. The user cannot change the choice, while setValore
        // still can, because setChecked works on disabled buttons; MostraRiga depends on that.
        r->gruppo->setEnabled(false);
        radio->addWidget(r);
    }
    CheckNoteCreditoDetr = new QCheckBox(QStringLiteral("Note credito detr."), this);
    CheckNoteCreditoDetr->setObjectName(QStringLiteral("CheckNoteCreditoDetr"));
    CheckNoteCreditoDetr->setEnabled(false);
    radio->addWidget(CheckNoteCreditoDetr);
    radio->addStretch();
    v->addLayout(radio);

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
    // ButtonChiudi is left out of this loop on purpose of layout: it is added after the stretch,
    // which pushes it to the right edge, away from the commands on the view.
    for (QPushButton *p : {ButtonNuovo, ButtonElimina, ButtonEdit, ButtonAggiorna, ButtonEditaScadenze,
                           ButtonStoricizza, ButtonStampa, ButtonEsporta, ButtonSegnalazioniMail})
        b->addWidget(p);
    b->addStretch();
    b->addWidget(ButtonChiudi);
    v->addLayout(b);
}

// Must run before MostraRiga can decode anything: it sets the data module, the mode and the
// payment types. The pointer is kept as it is and not owned, so the module has to outlive the
// frame's use of it.
void TIntScadEdit1Frame::Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo)
{
    m_dm = dm;
    m_modo = modo;
    caricaTipiPagamento(dm, m_codiciTipi, m_descrizioniTipi);
    LabelCodiceCliFor->setText(modo.fornitori() ? QStringLiteral("Cod. Fornitore") : QStringLiteral("Cod. Cliente"));
    // A historical schedule can be looked at but not changed, so the commands that create, delete,
    // edit or archive a view are disabled, and the button on the instalments speaks of details
    // instead of editing.
    if (modo.storico) {
        for (QPushButton *p : {ButtonNuovo, ButtonElimina, ButtonEdit, ButtonStoricizza})
            p->setEnabled(false);
        ButtonEditaScadenze->setText(QStringLiteral("&Dettagli scad."));
    }
}

// Called to switch the commands off and on again as a whole. The mode is kept out of the caller's
// hands, since it is combined with the flag below.
void TIntScadEdit1Frame::AbilitaControlli(bool on)
{
    for (QPushButton *p : {ButtonEsporta, ButtonEditaScadenze, ButtonStampa, ButtonSegnalazioniMail, ButtonChiudi})
        p->setEnabled(on);
    // Combined with the mode: switching the commands on again in a historical schedule must not
    // undo what Inizializza disabled.
    for (QPushButton *p : {ButtonNuovo, ButtonElimina, ButtonEdit, ButtonStoricizza})
        p->setEnabled(on && !m_modo.storico);
    // Refreshing stays possible whatever the flag, so the user can still reload when the other
    // commands are off, for example after a call with false.
    ButtonAggiorna->setEnabled(true);
}

// Fills the fields from the row read through c, then decodes the codes found in it. An empty c is
// the case of no current row, and the same path then blanks the frame.
void TIntScadEdit1Frame::MostraRiga(const CampoRiga &c)
{
    // Without a row each column reads as an invalid QVariant. The text helpers turn it into an
    // empty string and toInt() into 0, so no separate clearing code is needed.
    auto v = [&](const char *n) { return c ? c(QString::fromLatin1(n)) : QVariant(); };
    EditID->setText(testo(v("ID")));
    EditTitolo->setText(testo(v("TITOLO")));
    EditDataStampa->setText(testoData(v("DATASTAMPA")));
    EditDataScadenzaIniziale->setText(testoData(v("DATASCADENZAINIZIALE")));
    EditDataScadenzaFinale->setText(testoData(v("DATASCADENZAFINALE")));
    EditDataDocumentoIniziale->setText(testoData(v("DATADOCUMENTOINIZIALE")));
    EditDataDocumentoFinale->setText(testoData(v("DATADOCUMENTOFINALE")));
    EditCodiceCliFor->setText(testo(v("CODICECLIFOR")));
    EditCodiceBanca->setText(testo(v("CODICEBANCA")));
    EditCodicePagamento->setText(testo(v("CODICEPAGAMENTO")));
    EditCodiceNsBanca->setText(testo(v("CODICENSBANCA")));
    EditCodiceTipoPagamento->setText(testo(v("CODICETIPOPAGAMENTO")));
    // setValore goes back to the first option for values it does not know, which covers an empty
    // column and the case of no row.
    RadioTipoReport->setValore(v("TIPOREPORT").toInt());
    RadioOrdinamento->setValore(v("ORDINAMENTO").toInt());
    RadioSelezione->setValore(v("SELEZIONE").toInt());
    RadioSelezione1->setValore(v("SELEZIONE1").toInt());
    CheckNoteCreditoDetr->setChecked(v("NOTECREDITODETR").toInt() == 1);
    RadioOrdinamento->gruppo->setEnabled(false);

    // Cleared before the lookup, so a subject that is not found shows blank details and not those
    // of the row displayed before.
    for (QLineEdit *e : {EditRagSoc, EditPI, EditCF, EditIndirizzo, EditCitta})
        e->clear();
    if (m_dm && !EditCodiceCliFor->text().isEmpty()) {
        // A generic lambda because customers and suppliers are two unrelated types that share
        // these field names; the one body serves both branches below.
        auto mostra = [&](const auto &s) {
            EditRagSoc->setText(s.RagSoc);
            EditPI->setText(s.PI);
            EditCF->setText(s.CF);
            EditIndirizzo->setText(s.Indirizzo);
            EditCitta->setText(s.Citta);
        };
        if (m_modo.fornitori()) {
            schedule::TFornitore f;
            if (m_dm->DecodificaFornitore(EditCodiceCliFor->text(), f))
                mostra(f);
        } else {
            schedule::TCliente cl;
            if (m_dm->DecodificaCliente(EditCodiceCliFor->text(), cl))
                mostra(cl);
        }
    }
    // Both bank fields, the counterpart's and our own, are decoded from the same bank table
    // through the same helper.
    if (m_dm) {
        decodificaBanca(m_dm, EditCodiceBanca->text(), EditDescrizioneBanca);
        decodificaBanca(m_dm, EditCodiceNsBanca->text(), EditDescrizioneNsBanca);
        decodificaPagamento(m_dm, EditCodicePagamento->text(), EditDescrizionePagamento);
    }
    // The code's position in m_codiciTipi is the position of its description. A code that is not
    // in the list gives -1 and an empty description, not an error.
    const int i = m_codiciTipi.indexOf(EditCodiceTipoPagamento->text());
    EditDescrizioneTipoPagamento->setText(i >= 0 ? m_descrizioniTipi[i] : QString());
}

// --- view editor ----------------------------------------------------------------

TIntScadEdit2Frame::TIntScadEdit2Frame(QWidget *parent) : QWidget(parent)
{
    // Field, lookup and storing work as a loop here: a code typed or chosen goes into its field,
    // textChanged blanks the descriptions, the timer calls decodifica, and Memorizza checks the
    // text again from scratch.
    setObjectName(QStringLiteral("FrameIntScadEdit2_1"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    auto *g = new QGridLayout;
    v->addLayout(g);
    EditTitolo = CampoTesto(this, "EditTitolo", false);
    // The length is capped while typing, so a title that is too long does not have to be cut or
    // refused when storing.
    EditTitolo->setMaxLength(40);
    EditID = CampoTesto(this, QStringLiteral("EditID"), true, 0, 8);
    EditDataStampa = campoData(this, "EditDataStampa");
    EditDataScadenzaIniziale = campoData(this, "EditDataScadenzaIniziale");
    EditDataScadenzaFinale = campoData(this, "EditDataScadenzaFinale");
    EditDataDocumentoIniziale = campoData(this, "EditDataDocumentoIniziale");
    EditDataDocumentoFinale = campoData(this, "EditDataDocumentoFinale");
    EditCodiceCliFor = CampoTesto(this, "EditCodiceCliFor", false);
    EditCodiceCliFor->setFixedWidth(90);
    EditCodiceBanca = CampoTesto(this, "EditCodiceBanca", false);
    EditCodiceBanca->setFixedWidth(60);
    EditCodicePagamento = CampoTesto(this, "EditCodicePagamento", false);
    EditCodicePagamento->setFixedWidth(60);
    EditCodiceNsBanca = CampoTesto(this, "EditCodiceNsBanca", false);
    EditCodiceNsBanca->setFixedWidth(60);
    EditRagSoc = CampoTesto(this, QStringLiteral("EditRagSoc"), true);
    EditDescrizioneBanca = CampoTesto(this, QStringLiteral("EditDescrizioneBanca"), true);
    EditDescrizionePagamento = CampoTesto(this, QStringLiteral("EditDescrizionePagamento"), true);
    EditDescrizioneNsBanca = CampoTesto(this, QStringLiteral("EditDescrizioneNsBanca"), true);
    ComboTipoPagamento = new QComboBox(this);
    ComboTipoPagamento->setObjectName(QStringLiteral("ComboTipoPagamento"));
    ButtonCodiceCliFor = PulsanteComando(this, "ButtonCodiceCliFor", QStringLiteral("Cod. &Cliente"));
    ButtonBanca = PulsanteComando(this, "ButtonBanca", QStringLiteral("Banca"));
    ButtonPagamento = PulsanteComando(this, "ButtonPagamento", QStringLiteral("Pagamento"));
    ButtonNsBanca = PulsanteComando(this, "ButtonNsBanca", QStringLiteral("Cod. Ns. Banca"));
    auto *bDataStampa = PulsanteComando(this, "ButtonDataStampa", QStringLiteral("Data stampa"));
    auto *bDataScad = PulsanteComando(this, "ButtonDataScadenza", QStringLiteral("Data scadenza"));
    auto *bDataDoc = PulsanteComando(this, "ButtonDataDocumento", QStringLiteral("Data documento"));
    auto *bTipo = PulsanteComando(this, "ButtonTipoPagamento", QStringLiteral("Tipo Pag."));
    // These captions are buttons only to give the fields a place to click: each one moves the
    // focus to its field, the first of the two for a range of dates.
    connect(bDataStampa, &QPushButton::clicked, EditDataStampa, [this] { EditDataStampa->setFocus(); });
    connect(bDataScad, &QPushButton::clicked, this, [this] { EditDataScadenzaIniziale->setFocus(); });
    connect(bDataDoc, &QPushButton::clicked, this, [this] { EditDataDocumentoIniziale->setFocus(); });
    connect(bTipo, &QPushButton::clicked, this, [this] { ComboTipoPagamento->setFocus(); });

    auto *titolo = new QHBoxLayout;
    titolo->addWidget(EditTitolo, 1);
    titolo->addWidget(etichetta(this, "ID"));
    titolo->addWidget(EditID);
    g->addWidget(etichetta(this, "Titolo"), 0, 0);
    g->addLayout(titolo, 0, 1, 1, 5);
    g->addWidget(bDataStampa, 1, 0);
    g->addWidget(EditDataStampa, 1, 1);
    // One row for a range: caption in column 0, then start and end date side by side across the
    // next two columns.
    auto coppia = [&](int r, QWidget *b, QWidget *a, QWidget *c) {
        auto *h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(c);
        h->addStretch();
        g->addWidget(b, r, 0);
        g->addLayout(h, r, 1, 1, 2);
    };
    coppia(2, bDataScad, EditDataScadenzaIniziale, EditDataScadenzaFinale);
    coppia(3, bDataDoc, EditDataDocumentoIniziale, EditDataDocumentoFinale);
    g->addWidget(bTipo, 4, 0);
    g->addWidget(ComboTipoPagamento, 4, 1, 1, 2);
    // One row of the right-hand block: search button in column 3, code in column 4, description in
    // column 5.
    auto codice = [&](int r, QWidget *b, QWidget *e, QWidget *d) {
        g->addWidget(b, r, 3);
        g->addWidget(e, r, 4);
        g->addWidget(d, r, 5);
    };
    codice(1, ButtonCodiceCliFor, EditCodiceCliFor, EditRagSoc);
    codice(2, ButtonBanca, EditCodiceBanca, EditDescrizioneBanca);
    codice(3, ButtonPagamento, EditCodicePagamento, EditDescrizionePagamento);
    codice(4, ButtonNsBanca, EditCodiceNsBanca, EditDescrizioneNsBanca);
    g->setColumnStretch(5, 1);
    // Tab down the left column, then down the codes on the right, then the
    // options: the captions' commands are reached by their key or a click.
    for (QPushButton *b : {ButtonCodiceCliFor, ButtonBanca, ButtonPagamento, ButtonNsBanca, bDataStampa, bDataScad,
                           bDataDoc, bTipo})
        b->setFocusPolicy(Qt::NoFocus);
    {
        // The array is the tab sequence itself, and each pair of neighbours is linked in turn. The
        // links have to be made in this order, from first to last, or the chain comes out broken;
        // a new field goes into the array at its place.
        QWidget *ordine[] = {EditTitolo, EditDataStampa, EditDataScadenzaIniziale, EditDataScadenzaFinale,
                             EditDataDocumentoIniziale, EditDataDocumentoFinale, ComboTipoPagamento,
                             EditCodiceCliFor, EditCodiceBanca, EditCodicePagamento, EditCodiceNsBanca};
        for (size_t i = 1; i < std::size(ordine); ++i)
            QWidget::setTabOrder(ordine[i - 1], ordine[i]);
    }

    auto *radio = new QHBoxLayout;
    RadioTipoReport = radioTipoReport(this);
    RadioOrdinamento = radioOrdinamento(this);
    RadioSelezione = radioSelezione(this);
    RadioSelezione1 = radioSelezione1(this);
    for (RadioValori *r : {RadioTipoReport, RadioOrdinamento, RadioSelezione, RadioSelezione1})
        radio->addWidget(r);
    CheckNoteCreditoDetr = new QCheckBox(QStringLiteral("Note credito detr."), this);
    CheckNoteCreditoDetr->setObjectName(QStringLiteral("CheckNoteCreditoDetr"));
    radio->addWidget(CheckNoteCreditoDetr);
    radio->addStretch();
    v->addLayout(radio);
    // Only a change made after this point is followed. Where the value may be set without
    // changing, the two Setta methods call RadioTipoReportApplicaModifica themselves.
    connect(RadioTipoReport, &RadioValori::cambiato, this, [this] { RadioTipoReportApplicaModifica(); });

    auto *b = new QHBoxLayout;
    ButtonMemorizza = PulsanteComando(this, "ButtonMemorizza", QStringLiteral("&Memorizza"));
    ButtonAnnulla = PulsanteComando(this, "ButtonAnnulla", QStringLiteral("&Annulla"));
    b->addWidget(ButtonMemorizza);
    b->addWidget(ButtonAnnulla);
    b->addStretch();
    v->addLayout(b);

    // Typing a code restarts this single-shot timer at each key, so the lookups run once, 200 ms
    // after the last change: typing "125" quickly costs one round of lookups and not three.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, [this] { decodifica(); });
    // A change in one code blanks all four descriptions, not just its own, because decodifica
    // fills them all again. Until it runs, no description can stand beside a code it does not
    // belong to.
    for (QLineEdit *e : {EditCodiceCliFor, EditCodiceBanca, EditCodicePagamento, EditCodiceNsBanca})
        connect(e, &QLineEdit::textChanged, this, [this] {
            for (QLineEdit *d : {EditRagSoc, EditDescrizioneBanca, EditDescrizionePagamento, EditDescrizioneNsBanca})
                d->clear();
            m_timer->start();
        });
    // Connects a search button to its field. The pointers and the search function are captured by
    // value because the click comes long after the constructor's locals are gone. The text already
    // typed is passed to the search as its starting point.
    auto ricerca = [this](QPushButton *p, QLineEdit *e, std::function<void(const QString &, QString &)> f) {
        connect(p, &QPushButton::clicked, this, [this, e, f] {
            ui::guard([&] {
                QString scelto;
                f(e->text(), scelto);
                // An empty result means nothing was chosen, and the field keeps what the user had
                // typed.
                if (!scelto.isEmpty()) {
                    e->setText(scelto);
                    e->setFocus();
                    // setText has just restarted the timer through textChanged. Decoding at once
                    // shows the description without the delay, and decodifica stops the timer so
                    // that it is not done twice.
                    decodifica();
                }
            });
        });
    };
    // The mode is read when the button is clicked, not here: the constructor runs before
    // Inizializza has set m_modo and m_dm, so a choice made at this point would be made too early.
    ricerca(ButtonCodiceCliFor, EditCodiceCliFor, [this](const QString &t, QString &s) {
        if (m_modo.fornitori())
            m_dm->RicercaFornitore(t, s);
        else
            m_dm->RicercaCliente(t, s);
    });
    ricerca(ButtonBanca, EditCodiceBanca, [this](const QString &t, QString &s) { m_dm->RicercaBanca(t, s); });
    ricerca(ButtonPagamento, EditCodicePagamento, [this](const QString &t, QString &s) { m_dm->RicercaPagamento(t, s); });
    ricerca(ButtonNsBanca, EditCodiceNsBanca, [this](const QString &t, QString &s) { m_dm->RicercaBanca(t, s); });
}

// Fills the four descriptions from the codes as they stand. It is reached from the timer, from a
// search and from SettaPerEditazione, and a code that is not found simply leaves its description
// blank.
void TIntScadEdit2Frame::decodifica()
{
    // A pending run is cancelled, since this one reads the same fields. The timer may also fire
    // before Inizializza, hence the test on m_dm that follows.
    m_timer->stop();
    if (!m_dm)
        return;
    EditRagSoc->clear();
    const QString c = EditCodiceCliFor->text().trimmed();
    if (!c.isEmpty()) {
        if (m_modo.fornitori()) {
            schedule::TFornitore f;
            if (m_dm->DecodificaFornitore(c, f))
                EditRagSoc->setText(f.RagSoc);
        } else {
            schedule::TCliente cl;
            if (m_dm->DecodificaCliente(c, cl))
                EditRagSoc->setText(cl.RagSoc);
        }
    }
    decodificaBanca(m_dm, EditCodiceBanca->text(), EditDescrizioneBanca);
    decodificaBanca(m_dm, EditCodiceNsBanca->text(), EditDescrizioneNsBanca);
    decodificaPagamento(m_dm, EditCodicePagamento->text(), EditDescrizionePagamento);
}

// Needed before the Setta methods, which use the data module and the list of types. The combo
// shows the descriptions in the order of m_codiciTipi, so its current index can be used directly
// as an index in the codes.
void TIntScadEdit2Frame::Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo)
{
    m_dm = dm;
    m_modo = modo;
    QStringList descrizioni;
    caricaTipiPagamento(dm, m_codiciTipi, descrizioni);
    ComboTipoPagamento->clear();
    ComboTipoPagamento->addItems(descrizioni);
    // Filling an empty combo makes Qt select the first entry. Index -1 puts back "no type", which
    // Memorizza stores as null.
    ComboTipoPagamento->setCurrentIndex(-1);
    ButtonCodiceCliFor->setText(modo.fornitori() ? QStringLiteral("Cod. &Fornitore") : QStringLiteral("Cod. &Cliente"));
}

void TIntScadEdit2Frame::AbilitaControlli(bool on)
{
    ButtonMemorizza->setEnabled(on);
    ButtonAnnulla->setEnabled(on);
}

// A totals report, value 3, has a fixed order: the group goes to value 0 and is locked. Leaving
// that report only unlocks the group; the order chosen earlier is not remembered and stays at the
// first option.
void TIntScadEdit2Frame::RadioTipoReportApplicaModifica()
{
    if (RadioTipoReport->valore() == 3) {
        RadioOrdinamento->setValore(0);
        RadioOrdinamento->gruppo->setEnabled(false);
    } else {
        RadioOrdinamento->gruppo->setEnabled(true);
    }
}

// Prepares the editor for a view whose id is already assigned: the proposed title is read from the
// archive by that id, and Memorizza, for state 1, removes the row with this id if storing fails.
void TIntScadEdit2Frame::SettaPerInserimento(qint64 id)
{
    // The list type is spelled out because it mixes plain line edits and date edits; without it
    // the compiler could not deduce one common element type.
    for (QLineEdit *e : std::initializer_list<QLineEdit *>{
             EditTitolo, EditCodiceCliFor, EditCodiceBanca, EditCodicePagamento, EditCodiceNsBanca, EditDataStampa,
             EditDataScadenzaIniziale, EditDataScadenzaFinale, EditDataDocumentoIniziale, EditDataDocumentoFinale})
        e->clear();
    ComboTipoPagamento->setCurrentIndex(-1);
    for (RadioValori *r : {RadioTipoReport, RadioOrdinamento, RadioSelezione, RadioSelezione1})
        r->setIndice(0);
    CheckNoteCreditoDetr->setChecked(false);
    EditTitolo->setText(schedule::VisteScadenze(m_dm->Archivio(), m_modo).Titolo(id));
    EditID->setText(QString::number(id));
    EditDataStampa->setText(fmt::formatDate(QDate::currentDate(), QStringLiteral("dd/mm/yyyy")));
    // Called explicitly: if the report was already on the first option, setIndice(0) emitted no
    // signal and the order group would keep whatever lock it had.
    RadioTipoReportApplicaModifica();
}

// Loads an existing view. Unlike MostraRiga it calls c without testing it, so the caller must have
// a current row.
void TIntScadEdit2Frame::SettaPerEditazione(const CampoRiga &c)
{
    auto v = [&](const char *n) { return c(QString::fromLatin1(n)); };
    EditID->setText(testo(v("ID")));
    EditTitolo->setText(testo(v("TITOLO")));
    EditDataStampa->setText(testoData(v("DATASTAMPA")));
    EditDataScadenzaIniziale->setText(testoData(v("DATASCADENZAINIZIALE")));
    EditDataScadenzaFinale->setText(testoData(v("DATASCADENZAFINALE")));
    EditDataDocumentoIniziale->setText(testoData(v("DATADOCUMENTOINIZIALE")));
    EditDataDocumentoFinale->setText(testoData(v("DATADOCUMENTOFINALE")));
    EditCodiceCliFor->setText(testo(v("CODICECLIFOR")));
    EditCodiceBanca->setText(testo(v("CODICEBANCA")));
    EditCodicePagamento->setText(testo(v("CODICEPAGAMENTO")));
    EditCodiceNsBanca->setText(testo(v("CODICENSBANCA")));
    // A type that is null or no longer in the list gives -1, which leaves the combo without a
    // selection; storing the view then writes a null type.
    ComboTipoPagamento->setCurrentIndex(m_codiciTipi.indexOf(testo(v("CODICETIPOPAGAMENTO"))));
    RadioTipoReport->setValore(v("TIPOREPORT").toInt());
    RadioOrdinamento->setValore(v("ORDINAMENTO").toInt());
    const int sel = v("SELEZIONE").toInt();
    // Values outside 2 to 4 are shown as 1: a stored 0 or 7 selects the first option, a stored 3
    // stays 3.
    RadioSelezione->setValore(sel >= 2 && sel <= 4 ? sel : 1);
    RadioSelezione1->setValore(v("SELEZIONE1").toInt());
    CheckNoteCreditoDetr->setChecked(v("NOTECREDITODETR").toInt() == 1);
    // Has to follow the order's setValore above: a view stored as a totals report must end up with
    // order 0 and the group locked, whatever order its row carried.
    RadioTipoReportApplicaModifica();
    // Setting the codes has started the timer if any of them changed. Decoding now shows the
    // descriptions together with the rest of the row.
    decodifica();
}

// Checks all fields, then writes the view. It has three outcomes: true when the view is committed,
// false after a warning that leaves the focus on the field at fault, and an exception when the
// database refuses. The first failing check ends the method, so nothing is written unless every
// check passes.
bool TIntScadEdit2Frame::Memorizza(qint64 id, int stato)
{
    // A field still being edited gets its focus-out handling here, before its text is read below.
    // This matters when storing is started without leaving the field.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    // Returns false so that each check can warn, move the focus and leave the method in a single
    // return statement.
    auto avviso = [](QWidget *w, const QString &t) {
        ui::warning(t);
        w->setFocus();
        return false;
    };
    struct Data {
        TEditData *edit;
        const char *nome;
    };
    // The order is a contract: the same positions are read from valoriDate when the view is
    // filled, 0 for the print date, 1 and 2 for the due dates, 3 and 4 for the document dates.
    const Data date[] = {{EditDataStampa, "Data stampa"},
                         {EditDataScadenzaIniziale, "Data scadenza inizio"},
                         {EditDataScadenzaFinale, "Data scadenza fine"},
                         {EditDataDocumentoIniziale, "Data documento inizio"},
                         {EditDataDocumentoFinale, "Data documento fine"}};
    QVariant valoriDate[5];
    for (int i = 0; i < 5; ++i) {
        const QString t = date[i].edit->text().trimmed();
        // A blank date is allowed. Its entry stays an invalid QVariant, which goes into the view
        // as no value.
        if (t.isEmpty())
            continue;
        const QDate d = fmt::strToDate(t);
        if (!d.isValid())
            return avviso(date[i].edit,
                          QStringLiteral("Attenzione: impostare una data valida per ") + QString::fromLatin1(date[i].nome));
        valoriDate[i] = d;
    }
    const QString persona = EditCodiceCliFor->text().trimmed();
    schedule::VisteScadenze viste(m_dm->Archivio(), m_modo);
    // The subject's code is kept as text and not converted to a number, so only its existence is
    // checked. A blank one means no subject and is stored as null.
    if (!persona.isEmpty() && !viste.EsisteSoggetto(persona))
        return avviso(EditCodiceCliFor, m_modo.fornitori() ? QStringLiteral("Attenzione: il fornitore impostato non esiste")
                                                            : QStringLiteral("Attenzione: il cliente impostato non esiste"));
    struct Codice {
        QLineEdit *edit;
        bool banca;
        const char *nonValido, *inesistente;
        QVariant valore;
    };
    // Three codes with the same checks and different messages. The flag banca selects which table
    // is asked, and the order is read back below: 0 bank, 1 payment, 2 our bank.
    Codice codici[] = {
        {EditCodiceBanca, true, "Attenzione: impostare un codice valido per Banca",
         "Attenzione: la banca impostata non esiste", {}},
        {EditCodicePagamento, false, "Attenzione: impostare un codice valido per Pagamento",
         "Attenzione: il pagamento impostato non esiste", {}},
        {EditCodiceNsBanca, true, "Attenzione: impostare un codice valido per Cod. Ns. Banca",
         "Attenzione: la ns. banca impostata non esiste", {}},
    };
    // Taken by reference, because the accepted number is written into the entry itself; with a
    // copy the view would be stored with all three codes null.
    for (Codice &c : codici) {
        const QString t = c.edit->text().trimmed();
        if (t.isEmpty())
            continue;
        const auto n = intero(t);
        // Two steps with two messages: text that is not a 32 bit integer is invalid, a proper
        // number with no row behind it does not exist. For example "12x" stops here, while a
        // well-formed code of a deleted bank stops at the next test.
        if (!n || *n < INT32_MIN || *n > INT32_MAX)
            return avviso(c.edit, QString::fromUtf8(c.nonValido));
        if (!(c.banca ? viste.EsisteBanca(*n) : viste.EsistePagamento(*n)))
            return avviso(c.edit, QString::fromUtf8(c.inesistente));
        c.valore = *n;
    }
    const QString titolo = EditTitolo->text().trimmed();
    if (titolo.isEmpty())
        return avviso(EditTitolo, QStringLiteral("Attenzione: specificare un titolo"));
    // The view's own id is passed along with the title, and a single match is enough to refuse.
    // The title is compared after trimming, in the form in which it will be stored.
    if (viste.AltreConTitolo(id, titolo) >= 1)
        return avviso(EditTitolo, QStringLiteral("Attenzione: il titolo inserito è già stato usato"));
    const int tipo = ComboTipoPagamento->currentIndex();
    schedule::VistaScadenze vista;
    vista.id = id;
    vista.titolo = titolo;
    vista.dataStampa = valoriDate[0];
    vista.dataScadenzaIniziale = valoriDate[1];
    vista.dataScadenzaFinale = valoriDate[2];
    vista.dataDocumentoIniziale = valoriDate[3];
    vista.dataDocumentoFinale = valoriDate[4];
    vista.codiceCliFor = persona.isEmpty() ? QVariant() : QVariant(persona);
    vista.codiceBanca = codici[0].valore;
    vista.codicePagamento = codici[1].valore;
    vista.codiceNsBanca = codici[2].valore;
    vista.codiceTipoPagamento =
        tipo >= 0 && tipo < m_codiciTipi.size() ? QVariant(m_codiciTipi[tipo].toLongLong()) : QVariant();
    vista.tipoReport = RadioTipoReport->valore();
    vista.ordinamento = RadioOrdinamento->valore();
    vista.selezione = RadioSelezione->valore();
    vista.selezione1 = RadioSelezione1->valore();
    vista.noteCreditoDetr = CheckNoteCreditoDetr->isChecked() ? 1 : 0;
    // The write itself, shared by the two branches below so that both keep the same rule: exactly
    // one row must be affected. Any other count throws inside the transaction, so the commit is
    // not reached and the user is told that the view is gone.
    auto memorizza = [&](db::Transaction &tr) {
        if (viste.Memorizza(tr, vista) != 1)
            throw db::Error(QStringLiteral("l'interrogazione %1 non esiste più").arg(id));
    };
    try {
        // An edited view is written under its lock, so the lock lasts until
        // the row is stored and goes with the commit.
        if (stato == 2) {
            m_dm->ScriviVistaSottoBlocco(m_modo.fornitori(), id, memorizza);
        } else {
            // A view that is not being edited under a lock needs only an ordinary write
            // transaction; the commit has to be explicit and comes after the count has been
            // checked.
            db::WriteScope w(m_dm->Archivio());
            memorizza(w.transaction());
            w.commit();
        }
    } catch (const db::Error &e) {
        // State 1 is a view just being created, whose row exists already under this id. If its
        // data cannot be stored the row is removed, so that no half-made view remains in the list.
        if (stato == 1) {
            try {
                viste.Elimina(id);
            } catch (const db::Error &e2) {
                // The removal failed as well, so the user gets the id of the row to delete by
                // hand. This exception takes the place of the one thrown further down.
                throw std::runtime_error((QStringLiteral("Errore interno durante l'annullamento:\r") + e2.message()
                                          + QStringLiteral("\r\rCancellare manualmente il record con ID ")
                                          + QString::number(id))
                                             .toStdString());
            }
        }
        // The database error is passed on as a std::runtime_error with a message for the user.
        // Callers therefore see an exception for a failed write and false for a field to correct.
        throw std::runtime_error(
            (QStringLiteral("Errore interno durante il salvataggio dei dati:\r") + e.message()).toStdString());
    }
    return true;
}

// --- session browser --------------------------------------------------------------

TEditaScadEdit1Frame::TEditaScadEdit1Frame(QWidget *parent) : QWidget(parent)
{
    // grigliaFrame sets both pointers by reference; they are null only up to the next statement.
    // The states go to h, the rows of buttons to v.
    QVBoxLayout *v = nullptr;
    QHBoxLayout *h = nullptr;
    QGridLayout *g = grigliaFrame(this, QStringLiteral("FrameEditaScadEdit1_1"), v, h);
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
    // One row of the form: caption in column 0, and in column 1 a layout of its own, so that the
    // field widths of one row do not have to line up with those of the others.
    auto riga = [&](int r, const char *t, std::initializer_list<QWidget *> w) {
        g->addWidget(etichetta(this, t), r, 0);
        auto *l = new QHBoxLayout;
        // A widget with a fixed width has a small maximum and gets no stretch; one without a limit
        // has Qt's default maximum of 16777215 and takes the spare width. So a 90 pixel field
        // keeps its size and a description grows.
        for (QWidget *x : w)
            l->addWidget(x, x->maximumWidth() < 1000 ? 0 : 1);
        g->addLayout(l, r, 1);
    };
    riga(0, "Documento", {EditCodiceInterno, EditDataDocumento, EditNumeroDocumento, EditLineaDocumento,
                          EditNumeroRata, EditTotaleRate});
    riga(1, "Soggetto", {EditCodicePersona, EditRagSoc});
    riga(2, "Scadenza", {EditDataScadenza, EditImportoRata, EditImportoDocumento, EditCodiceIntRaggrupp});
    riga(3, "Pagamento", {EditCodicePagamento, EditDescrizionePagamento, EditTipoPagamento});
    riga(4, "Ns. Banca", {EditCodiceNsBanca, EditDescrizioneNsBanca, EditBanca});
    riga(5, "Note", {EditNote});

    auto *stati = new QVBoxLayout;
    h->addLayout(stati);
    RadioTipoDoc = new RadioValori(this, QStringLiteral("Tipo documento"),
                                   {QStringLiteral("Fattura"), QStringLiteral("Nota di credito")}, {0, 1});
    RadioPagato = new RadioValori(this, QStringLiteral("Pagamento"),
                                  {QStringLiteral("Da pagare"), QStringLiteral("Pagato"), QStringLiteral("Insoluto"),
                                   QStringLiteral("Insoluto pagato")},
                                  {0, 1, 2, 3});
    // Display only: the choice follows the current row through setValore, which works on a
    // disabled group.
    RadioTipoDoc->gruppo->setEnabled(false);
    RadioPagato->gruppo->setEnabled(false);
    auto *hr = new QHBoxLayout;
    hr->addWidget(RadioTipoDoc);
    hr->addWidget(RadioPagato);
    stati->addLayout(hr);
    // Creates a check box that reports a state of the row. It is disabled from the start and only
    // MostraRiga changes it.
    auto spunta = [&](const char *t, const char *n) {
        auto *c = new QCheckBox(QString::fromUtf8(t), this);
        c->setObjectName(QString::fromLatin1(n));
        c->setEnabled(false);
        return c;
    };
    CheckEmessa = spunta("Emessa rich. pag.", "CheckEmessa");
    CheckRaggruppato = spunta("Raggruppato", "CheckRaggruppato");
    CheckContabilizzato = spunta("Contabilizzato", "CheckContabilizzato");
    CheckContabIns = spunta("Contab. Ins.", "CheckContabIns");
    CheckContabPagIns = spunta("Contab. Pag. Ins.", "CheckContabPagIns");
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
    // Adds a caption and an empty label on one row and returns the label, which is the part that
    // MostraStatiCorrenti fills later.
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
    // Hidden by default; only Inizializza in historical mode shows it. The same holds for
    // ButtonContabilizzaDistinta, hidden at the end of this constructor.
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
    ButtonContabilizzaDistinta->hide();
}

// Sets the data module, the mode and the payment types, then adapts the buttons to the mode. It
// has to come before MostraRiga, which decodes through these members, and before AbilitaControlli,
// which reads the mode.
void TEditaScadEdit1Frame::Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo)
{
    m_dm = dm;
    m_modo = modo;
    caricaTipiPagamento(dm, m_codiciTipi, m_descrizioniTipi);
    // Unpaid bills are the customers' own.
    for (QPushButton *p : {ButtonSegnaInsoluto, ButtonContabilizzaInsoluto, ButtonSegnaPagInsoluto,
                           ButtonContabPagInsoluto, ButtonGiroEffettiBanca})
        p->setVisible(!modo.fornitori());
    // In historical mode these commands are disabled once, here, and stay so because
    // AbilitaControlli leaves them alone in that mode. In exchange, the posting of the slip and
    // the panel of the current states appear.
    if (modo.storico) {
        for (QPushButton *p : {ButtonEdit, ButtonEditaBanche, ButtonRaggruppa, ButtonRagruppaTutto, ButtonProponiNsBanca,
                               ButtonSegnaInsoluto, ButtonContabilizzaInsoluto, ButtonSegnaScadPagata,
                               ButtonSegnaPagInsoluto, ButtonContabPagInsoluto})
            p->setEnabled(false);
        ButtonContabilizzaDistinta->show();
        PanelStatiCorrenti->show();
    }
}

// Switches the commands off and on around an operation. In historical mode only the slip's posting
// and the close button follow the flag, so a call with true does not bring back the commands that
// Inizializza disabled.
void TEditaScadEdit1Frame::AbilitaControlli(bool on)
{
    if (!m_modo.storico) {
        for (QPushButton *p : {ButtonEdit, ButtonRaggruppa, ButtonTuttoRichiesta, ButtonTuttoPagato,
                               ButtonContabilizzaPagato, ButtonSegnaInsoluto, ButtonContabilizzaInsoluto,
                               ButtonSegnaScadPagata, ButtonSegnaPagInsoluto, ButtonContabPagInsoluto})
            p->setEnabled(on);
        // Suppliers do not have this command: Inizializza has hidden it, and its enabled state is
        // left untouched.
        if (!m_modo.fornitori())
            ButtonGiroEffettiBanca->setEnabled(on);
    }
    ButtonContabilizzaDistinta->setEnabled(on);
    ButtonChiudi->setEnabled(on);
}

// Shows the number of instalments as the caller gives it, grouped by thousands; nothing is counted
// here.
void TEditaScadEdit1Frame::SettaTotScadenze(int n)
{
    LabelTotScad->setText(QStringLiteral("Tot. Scad.: ") + fmt::formatFloat(QStringLiteral("###,##0"), n));
}

// Shows the session's current row and decodes its codes. As in the view browser, an empty c means
// no row and blanks the frame through the same path.
void TEditaScadEdit1Frame::MostraRiga(const CampoRiga &c)
{
    auto v = [&](const char *n) { return c ? c(QString::fromLatin1(n)) : QVariant(); };
    EditCodiceInterno->setText(testo(v("CODICEINTERNO")));
    EditDataDocumento->setText(testoData(v("DATADOCUMENTO")));
    EditNumeroDocumento->setText(testo(v("NUMERODOCUMENTO")));
    EditLineaDocumento->setText(testo(v("LINEADOCUMENTO")));
    EditNumeroRata->setText(testo(v("NUMERORATA")));
    EditTotaleRate->setText(testo(v("TOTALERATE")));
    EditCodicePersona->setText(testo(v("CODICEPERSONA")));
    EditDataScadenza->setText(testoData(v("DATASCADENZA")));
    EditImportoRata->setText(testoImporto(v("IMPORTORATA")));
    EditImportoDocumento->setText(testoImporto(v("IMPORTODOCUMENTO")));
    EditCodicePagamento->setText(testo(v("CODICEPAGAMENTO")));
    EditCodiceNsBanca->setText(testo(v("CODICENSBANCA")));
    // The counterpart's bank is taken from the description stored in the row and is not looked up,
    // whereas our own bank is decoded from its code further down.
    EditBanca->setText(testo(v("DESCRIZIONEBANCA")));
    EditCodiceIntRaggrupp->setText(testo(v("CODICEINTRAGGRUPP")));
    EditNote->setText(testo(v("NOTE")));
    RadioTipoDoc->setValore(v("TIPODOC").toInt());
    // One column carries four states: 0 to be paid, 1 paid, 2 unpaid bill, 3 unpaid bill later
    // paid. An empty column reads as 0 and shows as still to be paid.
    RadioPagato->setValore(v("PAGATO").toInt());
    CheckEmessa->setChecked(v("EMESSARICHIESTAPAGAMENTO").toInt() == 1);
    CheckRaggruppato->setChecked(v("RAGGRUPPATO").toInt() == 1);
    CheckContabilizzato->setChecked(v("CONTABILIZZATO").toInt() == 1);
    CheckContabIns->setChecked(v("CONTABILIZZATO_INS").toInt() == 1);
    CheckContabPagIns->setChecked(v("CONTABILIZZATO_PAGINS").toInt() == 1);
    const int i = m_codiciTipi.indexOf(testo(v("TIPOPAGAMENTO")));
    EditTipoPagamento->setText(i >= 0 ? m_descrizioniTipi[i] : QString());
    // Blank first, so a subject that is not found does not keep the name of the previous row.
    EditRagSoc->clear();
    if (m_dm && !EditCodicePersona->text().isEmpty()) {
        if (m_modo.fornitori()) {
            schedule::TFornitore f;
            if (m_dm->DecodificaFornitore(EditCodicePersona->text(), f))
                EditRagSoc->setText(f.RagSoc);
        } else {
            schedule::TCliente cl;
            if (m_dm->DecodificaCliente(EditCodicePersona->text(), cl))
                EditRagSoc->setText(cl.RagSoc);
        }
    }
    if (m_dm) {
        decodificaPagamento(m_dm, EditCodicePagamento->text(), EditDescrizionePagamento);
        decodificaBanca(m_dm, EditCodiceNsBanca->text(), EditDescrizioneNsBanca);
    }
    // Historical mode adds a query for each row shown, for the panel that is visible only there.
    // The internal code just written into the field is the key.
    if (m_modo.storico)
        MostraStatiCorrenti(EditCodiceInterno->text());
}

// Reads the instalment's present states from the archive, beside those carried by the row. Blank
// labels and "NO" mean different things: blank is no valid code or no instalment found, "NO" is an
// instalment found whose state is off.
void TEditaScadEdit1Frame::MostraStatiCorrenti(const QString &codiceInterno)
{
    for (QLabel *l : {LabelStatoEmessa, LabelStatoPagato, LabelStatoContabilizzato, LabelStatoGiro})
        l->clear();
    const auto n = intero(codiceInterno);
    if (!m_dm || !n)
        return;
    // The result is tested before use: when nothing is found the labels keep the blank set above.
    if (const auto s = schedule::VisteScadenze(m_dm->Archivio(), m_modo).StatiCorrenti(*n)) {
        auto si = [](bool b) { return b ? QStringLiteral("SI") : QStringLiteral("NO"); };
        LabelStatoEmessa->setText(si(s->emessa));
        LabelStatoPagato->setText(si(s->pagata));
        LabelStatoContabilizzato->setText(si(s->contabilizzata));
        LabelStatoGiro->setText(si(s->girata));
    }
}

// --- instalment editor -------------------------------------------------------------

TEditaScadEdit2Frame::TEditaScadEdit2Frame(QWidget *parent) : QWidget(parent)
{
    // Many of the fields below that the user cannot type in are still part of what is stored:
    // Memorizza reads the document's data, the grouping code and the posting ids back from their
    // text. Changing how one is displayed changes what is written.
    QVBoxLayout *v = nullptr;
    QHBoxLayout *h = nullptr;
    QGridLayout *g = grigliaFrame(this, QStringLiteral("FrameEditaScadEdit2_1"), v, h);
    EditCodiceInterno = CampoTesto(this, QStringLiteral("EditCodiceInterno"), true, 0, 8);
    EditCodicePersona = CampoTesto(this, QStringLiteral("EditCodicePersona"), true, 0, 9);
    EditRagSoc = CampoTesto(this, QStringLiteral("EditRagSoc"), true);
    EditDataDocumento = CampoTesto(this, QStringLiteral("EditDataDocumento"), true, 0, 10);
    EditNumeroDocumento = CampoTesto(this, QStringLiteral("EditNumeroDocumento"), true, 0, 13);
    EditLineaDocumento = CampoTesto(this, QStringLiteral("EditLineaDocumento"), true, 0, 9);
    EditIDDocumento = CampoTesto(this, QStringLiteral("EditIDDocumento"), true, 0, 8);
    EditNumeroRata = CampoTesto(this, QStringLiteral("EditNumeroRata"), true, 0, 4);
    EditCodiceIntRaggrupp = CampoTesto(this, QStringLiteral("EditCodiceIntRaggrupp"), true, 0, 8);
    EditIDContabilizzato = CampoTesto(this, QStringLiteral("EditIDContabilizzato"), true, 0, 8);
    EditIDContabIns = CampoTesto(this, QStringLiteral("EditIDContabIns"), true, 0, 8);
    EditIDContabPagIns = CampoTesto(this, QStringLiteral("EditIDContabPagIns"), true, 0, 8);
    EditIDGiro = CampoTesto(this, QStringLiteral("EditIDGiro"), true, 0, 8);
    EditCodicePersonaAlternativo = CampoTesto(this, QStringLiteral("EditCodicePersonaAlternativo"), true, 0, 9);
    EditDataScadenza = campoData(this, "EditDataScadenza");
    EditTotaleRate = CampoTesto(this, "EditTotaleRate", false);
    EditTotaleRate->setFixedWidth(40);
    EditImportoRata = CampoTesto(this, "EditImportoRata", false);
    EditImportoRata->setFixedWidth(110);
    EditImportoDocumento = CampoTesto(this, "EditImportoDocumento", false);
    EditImportoDocumento->setFixedWidth(110);
    EditCodiceBanca = CampoTesto(this, "EditCodiceBanca", false);
    EditCodiceBanca->setFixedWidth(60);
    EditDescrizioneBanca = CampoTesto(this, "EditDescrizioneBanca", false);
    // The same 55 characters at which uscitaBanca cuts the description it proposes and Memorizza
    // the one it stores; the three have to change together.
    EditDescrizioneBanca->setMaxLength(55);
    EditABI = CampoTesto(this, "EditABI", false);
    EditABI->setFixedWidth(60);
    EditCAB = CampoTesto(this, "EditCAB", false);
    EditCAB->setFixedWidth(60);
    EditCIN = CampoTesto(this, "EditCIN", false);
    EditCIN->setFixedWidth(30);
    EditNContoCorrente = CampoTesto(this, "EditNContoCorrente", false);
    EditNContoCorrente->setFixedWidth(110);
    EditIBAN = CampoTesto(this, "EditIBAN", false);
    EditCodicePagamento = CampoTesto(this, "EditCodicePagamento", false);
    EditCodicePagamento->setFixedWidth(60);
    EditDescrizionePagamento = CampoTesto(this, QStringLiteral("EditDescrizionePagamento"), true);
    EditCodiceNsBanca = CampoTesto(this, "EditCodiceNsBanca", false);
    EditCodiceNsBanca->setFixedWidth(60);
    EditDescrizioneNsBanca = CampoTesto(this, QStringLiteral("EditDescrizioneNsBanca"), true);
    MemoNote = new QPlainTextEdit(this);
    MemoNote->setObjectName(QStringLiteral("MemoNote"));
    MemoNote->setFixedHeight(44);
    ComboTipoPagamento = new QComboBox(this);
    ComboTipoPagamento->setObjectName(QStringLiteral("ComboTipoPagamento"));
    ButtonBanca = PulsanteComando(this, "ButtonBanca", QStringLiteral("Banca"));
    ButtonPagamento = PulsanteComando(this, "ButtonPagamento", QStringLiteral("Pagamento"));
    ButtonNsBanca = PulsanteComando(this, "ButtonNsBanca", QStringLiteral("Cod. Ns. Banca"));
    // These two captions are kept as members because they are shown or hidden together with their
    // fields: the first by mode, the second by the row's content.
    LabelGiro = etichetta(this, "Giro");
    LabelCodicePersonaAlternativo = etichetta(this, "CLI. SCAD. ALT.:");

    // As in the session browser, but the caption is passed as a widget, so that a search button
    // can stand where other rows have a label.
    auto riga = [&](int r, QWidget *t, std::initializer_list<QWidget *> w) {
        g->addWidget(t, r, 0);
        auto *l = new QHBoxLayout;
        for (QWidget *x : w)
            l->addWidget(x, x->maximumWidth() < 1000 ? 0 : 1);
        g->addLayout(l, r, 1);
    };
    riga(0, etichetta(this, "Documento"),
         {EditCodiceInterno, EditDataDocumento, EditNumeroDocumento, EditLineaDocumento, EditIDDocumento,
          EditNumeroRata});
    riga(1, etichetta(this, "Soggetto"),
         {EditCodicePersona, EditRagSoc, LabelCodicePersonaAlternativo, EditCodicePersonaAlternativo});
    riga(2, etichetta(this, "Data scadenza"),
         {EditDataScadenza, etichetta(this, "Tot.rate"), EditTotaleRate, etichetta(this, "Importo rata"),
          EditImportoRata, etichetta(this, "Importo doc."), EditImportoDocumento});
    riga(3, ButtonBanca, {EditCodiceBanca, EditDescrizioneBanca});
    riga(4, etichetta(this, "ABI"),
         {EditABI, etichetta(this, "CAB"), EditCAB, etichetta(this, "CIN"), EditCIN, etichetta(this, "c/c"),
          EditNContoCorrente, etichetta(this, "IBAN"), EditIBAN});
    riga(5, ButtonPagamento, {EditCodicePagamento, EditDescrizionePagamento, etichetta(this, "Tipo pag."),
                              ComboTipoPagamento});
    riga(6, ButtonNsBanca, {EditCodiceNsBanca, EditDescrizioneNsBanca});
    riga(7, etichetta(this, "Note"), {MemoNote});
    riga(8, etichetta(this, "Raggrupp."),
         {EditCodiceIntRaggrupp, etichetta(this, "Contab."), EditIDContabilizzato, etichetta(this, "Ins."),
          EditIDContabIns, etichetta(this, "Pag. ins."), EditIDContabPagIns, LabelGiro, EditIDGiro});

    auto *stati = new QVBoxLayout;
    h->addLayout(stati);
    RadioTipoDoc = new RadioValori(this, QStringLiteral("Tipo documento"),
                                   {QStringLiteral("Fattura"), QStringLiteral("Nota di credito")}, {0, 1});
    RadioPagato = new RadioValori(this, QStringLiteral("Pagamento"),
                                  {QStringLiteral("Da pagare"), QStringLiteral("Pagato"), QStringLiteral("Insoluto"),
                                   QStringLiteral("Insoluto pagato")},
                                  {0, 1, 2, 3});
    // The payment state cannot be changed in this editor, but it is still read: Memorizza tests it
    // against the grouping flag and writes it back.
    RadioPagato->gruppo->setEnabled(false);
    stati->addWidget(RadioTipoDoc);
    stati->addWidget(RadioPagato);
    // The last argument decides whether the user may change the flag: the payment request and the
    // grouping can be, while the three posting flags are only shown and stored back as loaded.
    auto spunta = [&](const char *t, const char *n, bool attiva) {
        auto *c = new QCheckBox(QString::fromUtf8(t), this);
        c->setObjectName(QString::fromLatin1(n));
        c->setEnabled(attiva);
        stati->addWidget(c);
        return c;
    };
    CheckEmessa = spunta("Emessa rich. pag.", "CheckEmessa", true);
    CheckRaggruppato = spunta("Raggruppato", "CheckRaggruppato", true);
    CheckContabilizzato = spunta("Contabilizzato", "CheckContabilizzato", false);
    CheckContabIns = spunta("Contab. Ins.", "CheckContabIns", false);
    CheckContabPagIns = spunta("Contab. Pag. Ins.", "CheckContabPagIns", false);

    auto *b = new QHBoxLayout;
    ButtonMemorizza = PulsanteComando(this, "ButtonMemorizza", QStringLiteral("&Memorizza"));
    ButtonAnnulla = PulsanteComando(this, "ButtonAnnulla", QStringLiteral("&Annulla"));
    b->addWidget(ButtonMemorizza);
    b->addWidget(ButtonAnnulla);
    b->addStretch();
    v->addLayout(b);

    // Decoding of the codes typed, and the bank's data taken over.
    connect(EditCodicePagamento, &QLineEdit::textChanged, this, [this] {
        if (m_dm)
            decodificaPagamento(m_dm, EditCodicePagamento->text(), EditDescrizionePagamento);
    });
    connect(EditCodiceNsBanca, &QLineEdit::textChanged, this, [this] {
        if (m_dm)
            decodificaBanca(m_dm, EditCodiceNsBanca->text(), EditDescrizioneNsBanca);
    });
    // The bank is handled when the field is left and not at each key, because uscitaBanca warns
    // about an unknown code and fills other fields: a half-typed code would set off both.
    connect(EditCodiceBanca, &QLineEdit::editingFinished, this, [this] { uscitaBanca(); });
    // One handler for three buttons: the payment button searches the payments, the other two the
    // banks. m_dm is used only at the click, after Inizializza has set it.
    auto ricerca = [this](QPushButton *p, QLineEdit *e) {
        connect(p, &QPushButton::clicked, this, [this, p, e] {
            ui::guard([&] {
                QString scelto;
                if (p == ButtonPagamento)
                    m_dm->RicercaPagamento(e->text(), scelto);
                else
                    m_dm->RicercaBanca(e->text(), scelto);
                if (!scelto.isEmpty()) {
                    e->setText(scelto);
                    e->setFocus();
                    // setText from code does not raise editingFinished, so the bank's data are
                    // taken over by an explicit call. The two other fields need nothing, as their
                    // textChanged does the decoding.
                    if (e == EditCodiceBanca)
                        uscitaBanca();
                }
            });
        });
    };
    ricerca(ButtonBanca, EditCodiceBanca);
    ricerca(ButtonPagamento, EditCodicePagamento);
    ricerca(ButtonNsBanca, EditCodiceNsBanca);
}

// Handles a bank code when its field is left or chosen from a search: it looks the bank up and
// completes the fields still blank. It answers false only for a number with no bank behind it,
// after a warning.
bool TEditaScadEdit2Frame::uscitaBanca()
{
    const QString t = EditCodiceBanca->text().trimmed();
    // m_bancaEntrata holds the last code handled. Passing through the field without changing it
    // does no lookup and gives no second warning.
    if (t == m_bancaEntrata)
        return true;
    // Recorded before the lookup and the warning: the message box takes the focus, and if
    // editingFinished is raised again the code counts as already handled.
    m_bancaEntrata = t;
    const auto n = intero(t);
    // A blank code or one that is not a number passes in silence here. Memorizza accepts the first
    // and refuses the second with its own message.
    if (!n || !m_dm)
        return true;
    schedule::TBanca b;
    if (*n <= 0 || *n > INT32_MAX || !m_dm->DecodificaBanca(int32_t(*n), b)) {
        ui::warning(QStringLiteral("Attenzione: la banca impostata non esiste"));
        return false;
    }
    // This and the three fields after it are filled only when blank, so whatever the user or the
    // stored row has put there wins over the bank's own data.
    if (EditDescrizioneBanca->text().trimmed().isEmpty()) {
        QString d = b.Descrizione;
        // The agency is joined without its leading blanks: description "Banca Prova" and agency "
        // 3" give "Banca Prova Ag. 3". An agency made only of blanks adds nothing, and the whole
        // is cut at 55 characters.
        const QString agenzia = QString(b.Agenzia).remove(QRegularExpression(QStringLiteral("^\\s+")));
        if (!agenzia.isEmpty())
            d += QStringLiteral(" Ag. ") + agenzia;
        EditDescrizioneBanca->setText(d.left(55));
    }
    if (EditABI->text().trimmed().isEmpty())
        EditABI->setText(b.CodiceBancaABI);
    if (EditCAB->text().trimmed().isEmpty())
        EditCAB->setText(b.CodiceSportelloCAB);
    if (EditCIN->text().trimmed().isEmpty())
        EditCIN->setText(b.CodiceCIN);
    return true;
}

// Runs before SettaPerEditazione, which needs the types and the flag set here. The combo lists the
// descriptions in the order of m_codiciTipi, so index and code correspond; the selection itself is
// made when a row is loaded.
void TEditaScadEdit2Frame::Inizializza(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo)
{
    m_dm = dm;
    m_modo = modo;
    QStringList descrizioni;
    caricaTipiPagamento(dm, m_codiciTipi, descrizioni);
    ComboTipoPagamento->clear();
    ComboTipoPagamento->addItems(descrizioni);
    // The transfer to the bank concerns only customers. For suppliers the field is hidden,
    // SettaPerEditazione leaves it blank and Memorizza does not write the column.
    LabelGiro->setVisible(!modo.fornitori());
    EditIDGiro->setVisible(!modo.fornitori());
    // The alternative subject needs both the customers' mode and the setting equal to "1". The
    // mode is tested first, so for suppliers the setting is not read at all.
    m_codPersAlternativo = !modo.fornitori()
                           && dm->Sessione()->ValoreTabX(QStringLiteral("AbilitaCodPersAlternativo"), false).trimmed()
                                  == QLatin1String("1");
}

void TEditaScadEdit2Frame::AbilitaControlli(bool on)
{
    ButtonMemorizza->setEnabled(on);
    ButtonAnnulla->setEnabled(on);
}

// Loads the row to edit. c is called without a test, so a current row is required. Each field is
// overwritten, which is why nothing is cleared beforehand apart from the subject's name.
void TEditaScadEdit2Frame::SettaPerEditazione(const CampoRiga &c)
{
    auto v = [&](const char *n) { return c(QString::fromLatin1(n)); };
    // Formats an amount to be edited, without grouping: what is shown here goes back through
    // decimale when storing, and a thousands point would make it refuse an amount the user had not
    // touched.
    auto importo = [](const QVariant &x) {
        return x.isNull() || !x.isValid() ? QString() : fmt::formatFloat(QStringLiteral("0.##"), x.toDouble());
    };
    EditCodiceInterno->setText(testo(v("CODICEINTERNO")));
    EditCodicePersona->setText(testo(v("CODICEPERSONA")));
    EditDataDocumento->setText(testoData(v("DATADOCUMENTO")));
    EditNumeroDocumento->setText(testo(v("NUMERODOCUMENTO")));
    EditLineaDocumento->setText(testo(v("LINEADOCUMENTO")));
    EditIDDocumento->setText(testo(v("IDDOCUMENTO")));
    EditNumeroRata->setText(testo(v("NUMERORATA")));
    EditCodiceIntRaggrupp->setText(testo(v("CODICEINTRAGGRUPP")));
    EditIDContabilizzato->setText(testo(v("ID_CONTABILIZZATO")));
    EditIDContabIns->setText(testo(v("ID_CONTABILIZZATO_INS")));
    EditIDContabPagIns->setText(testo(v("ID_CONTABILIZZATO_PAGINS")));
    EditIDGiro->setText(m_modo.fornitori() ? QString() : testo(v("ID_GIRO_EFFETTO_A_BANCA")));
    EditDataScadenza->setText(testoData(v("DATASCADENZA")));
    EditTotaleRate->setText(testo(v("TOTALERATE")));
    EditImportoRata->setText(importo(v("IMPORTORATA")));
    EditImportoDocumento->setText(importo(v("IMPORTODOCUMENTO")));
    EditCodiceBanca->setText(testo(v("CODICEBANCAAPPOGGIO")));
    // The stored bank counts as already handled: leaving the field unchanged must not query it or
    // fill fields that are blank in the row on purpose.
    m_bancaEntrata = EditCodiceBanca->text();
    EditDescrizioneBanca->setText(testo(v("DESCRIZIONEBANCA")));
    EditABI->setText(testo(v("CODICEBANCAABI")));
    EditCAB->setText(testo(v("CODICESPORTELLOCAB")));
    EditCIN->setText(testo(v("CIN")));
    EditNContoCorrente->setText(testo(v("NCONTOCORRENTE")));
    EditIBAN->setText(testo(v("CODICEIBAN")));
    // If the text changes, textChanged decodes the description, so no explicit call is needed. If
    // the new row has the same code no signal comes, and the description already shown is still
    // the right one. The same goes for our bank below.
    EditCodicePagamento->setText(testo(v("CODICEPAGAMENTO")));
    EditCodiceNsBanca->setText(testo(v("CODICENSBANCA")));
    MemoNote->setPlainText(testo(v("NOTE")));
    RadioTipoDoc->setValore(v("TIPODOC").toInt());
    RadioPagato->setValore(v("PAGATO").toInt());
    CheckEmessa->setChecked(v("EMESSARICHIESTAPAGAMENTO").toInt() == 1);
    CheckRaggruppato->setChecked(v("RAGGRUPPATO").toInt() == 1);
    CheckContabilizzato->setChecked(v("CONTABILIZZATO").toInt() == 1);
    CheckContabIns->setChecked(v("CONTABILIZZATO_INS").toInt() == 1);
    CheckContabPagIns->setChecked(v("CONTABILIZZATO_PAGINS").toInt() == 1);
    // An unknown or empty type gives index -1, no selection, which Memorizza turns into null.
    ComboTipoPagamento->setCurrentIndex(m_codiciTipi.indexOf(testo(v("TIPOPAGAMENTO"))));
    // Caption and field appear only when the setting is on and the row has an alternative subject;
    // in all other cases both are hidden, so an ordinary row shows no empty field.
    const QString alternativo = m_codPersAlternativo ? testo(v("CODICEPERSONAALTERNATIVO")) : QString();
    EditCodicePersonaAlternativo->setText(alternativo);
    LabelCodicePersonaAlternativo->setVisible(!alternativo.isEmpty());
    EditCodicePersonaAlternativo->setVisible(!alternativo.isEmpty());
    EditRagSoc->clear();
    if (m_dm && !EditCodicePersona->text().isEmpty()) {
        if (m_modo.fornitori()) {
            schedule::TFornitore f;
            if (m_dm->DecodificaFornitore(EditCodicePersona->text(), f))
                EditRagSoc->setText(f.RagSoc);
        } else {
            schedule::TCliente cl;
            if (m_dm->DecodificaCliente(EditCodicePersona->text(), cl))
                EditRagSoc->setText(cl.RagSoc);
        }
    }
}

// Stores the instalment in the session. All the checks come first and each one returns false after
// a warning; only then does the write start. A database failure leaves as an exception, so true
// means committed.
bool TEditaScadEdit2Frame::Memorizza(qint64 sessione, qint64 codiceInterno)
{
    // If the bank's field still has the focus, losing it raises editingFinished and so
    // uscitaBanca, which may complete blank bank fields. That has to happen before the texts are
    // read.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    auto avviso = [](QWidget *w, const QString &t) {
        ui::warning(t);
        w->setFocus();
        return false;
    };
    // They start invalid, and a blank field leaves its variant so: blank is accepted for each of
    // them and is stored as null.
    QVariant scadenza, totaleRate, importoRata, importoDocumento, banca, pagamento, nsBanca;
    if (!EditDataScadenza->text().trimmed().isEmpty()) {
        const QDate d = fmt::strToDate(EditDataScadenza->text().trimmed());
        if (!d.isValid())
            return avviso(EditDataScadenza, QStringLiteral("Attenzione: impostare una data valida per Data scadenza"));
        scadenza = d;
    }
    if (!EditTotaleRate->text().trimmed().isEmpty()) {
        const auto n = intero(EditTotaleRate->text());
        // Limited to 16 bits, unlike the codes: 32767 passes, 32768 is refused here with a
        // message.
        if (!n || *n < -32768 || *n > 32767)
            return avviso(EditTotaleRate, QStringLiteral("Attenzione: impostare un numero intero valido per Tot.rate"));
        totaleRate = *n;
    }
    if (!EditImportoRata->text().trimmed().isEmpty()) {
        const auto i = decimale(EditImportoRata->text());
        if (!i)
            return avviso(EditImportoRata,
                          QStringLiteral("Attenzione: impostare un numero decimale valido per Importo rata"));
        // The amount travels as an Importo inside the variant and is not converted to double, so
        // the decimal typed is not rounded to a binary fraction on the way.
        importoRata = QVariant::fromValue(*i);
    }
    if (!EditImportoDocumento->text().trimmed().isEmpty()) {
        const auto i = decimale(EditImportoDocumento->text());
        if (!i)
            return avviso(EditImportoDocumento,
                          QStringLiteral("Attenzione: impostare un numero decimale valido per Importo doc."));
        importoDocumento = QVariant::fromValue(*i);
    }
    if (!EditCodiceBanca->text().trimmed().isEmpty()) {
        const auto n = intero(EditCodiceBanca->text());
        if (!n || *n > INT32_MAX || *n < INT32_MIN)
            return avviso(EditCodiceBanca, QStringLiteral("Attenzione: impostare un codice valido per Banca"));
        // As in the view editor, the number's form is checked first and the existence after, so
        // the user can tell a typing error from a missing bank.
        if (!schedule::VisteScadenze(m_dm->Archivio(), m_modo).EsisteBanca(*n))
            return avviso(EditCodiceBanca, QStringLiteral("Attenzione: la banca impostata non esiste"));
        banca = *n;
    }
    if (!EditIBAN->text().trimmed().isEmpty()) {
        QString messaggio;
        ControllaIBAN(EditIBAN->text().trimmed(), messaggio);
        // The message decides: empty means the IBAN is accepted. A blank IBAN does not reach the
        // check.
        if (!messaggio.isEmpty())
            return avviso(EditIBAN, messaggio);
    }
    if (!EditCodicePagamento->text().trimmed().isEmpty()) {
        const auto n = intero(EditCodicePagamento->text());
        if (!n || *n > INT32_MAX || *n < INT32_MIN)
            return avviso(EditCodicePagamento, QStringLiteral("Attenzione: impostare un codice valido per Pagamento"));
        if (!schedule::VisteScadenze(m_dm->Archivio(), m_modo).EsistePagamento(*n))
            return avviso(EditCodicePagamento, QStringLiteral("Attenzione: il pagamento impostato non esiste"));
        pagamento = *n;
    }
    if (!EditCodiceNsBanca->text().trimmed().isEmpty()) {
        const auto n = intero(EditCodiceNsBanca->text());
        if (!n || *n > INT32_MAX || *n < INT32_MIN)
            return avviso(EditCodiceNsBanca, QStringLiteral("Attenzione: impostare un codice valido per Cod. Ns. Banca"));
        if (!schedule::VisteScadenze(m_dm->Archivio(), m_modo).EsisteBanca(*n))
            return avviso(EditCodiceNsBanca, QStringLiteral("Attenzione: la ns. banca impostata non esiste"));
        nsBanca = *n;
    }
    // A grouped instalment cannot also be paid, value 1; the other three payment states pass. The
    // focus goes to the grouping flag because that is the one of the two the user can change here.
    if (CheckRaggruppato->isChecked() && RadioPagato->valore() == 1)
        return avviso(CheckRaggruppato, QStringLiteral("Attenzione: non è ammesso settare pagata una scadenza che fa "
                                                       "parte di un raggruppamento"));
    QVariant ids[3];
    // The order of the three entries is the order in ids: 0 posting, 1 posting of the unpaid bill,
    // 2 posting of its later payment. A blank id stays null.
    const std::pair<QLineEdit *, const char *> chiavi[3] = {
        {EditIDContabilizzato, "Attenzione: ID PNOTA registrazione di contabilizzazione non valido"},
        {EditIDContabIns, "Attenzione: ID PNOTA registrazione di contabilizzazione insoluto non valido"},
        {EditIDContabPagIns, "Attenzione: ID PNOTA registrazione di contabilizzazione pagamento insoluto non valido"}};
    for (int i = 0; i < 3; ++i) {
        const QString t = chiavi[i].first->text().trimmed();
        if (t.isEmpty())
            continue;
        const auto n = intero(t);
        if (!n)
            return avviso(chiavi[i].first, QString::fromUtf8(chiavi[i].second));
        ids[i] = *n;
    }
    // A grouping code without its flag is questioned, not refused. On yes the field is cleared and
    // the column becomes null; on no the code is stored with the flag at 0. It comes after the
    // checks, so the user is not asked before a field that would stop the storing anyway.
    if (!CheckRaggruppato->isChecked()) {
        const auto g = intero(EditCodiceIntRaggrupp->text());
        if (g && *g > 0
            && ui::ask(QStringLiteral("Il flag raggruppato risulta deselezionato.\rPosso eliminare il valore in codice "
                                      "raggruppamento?")))
            EditCodiceIntRaggrupp->clear();
    }
    // Free text is stored with its apostrophes turned into "´", as the
    // schedule's other writers store it.
    auto testoO = [](const QString &t, int n) {
        const QString s = QString(t.trimmed().left(n)).replace(QLatin1Char('\''), QChar(0x00B4));
        return s.isEmpty() ? QVariant() : QVariant(s);
    };
    // For fields the user does not type in: text that is not a number becomes null without a
    // warning.
    auto interoO = [](const QString &t) {
        const auto n = intero(t);
        return n ? QVariant(*n) : QVariant();
    };
    const int tipo = ComboTipoPagamento->currentIndex();
    db::Database &a = m_dm->Archivio();
    // Row and commit share one write scope. Whatever throws inside it, including the count check
    // at the end, skips the commit.
    try {
        db::WriteScope w(a);
        QVariantMap v;
        // The document date is not edited here; it is parsed back from the text that testoData
        // displayed, and a blank one becomes null.
        const QDate dataDoc = fmt::strToDate(EditDataDocumento->text().trimmed());
        v.insert(QStringLiteral("DATADOCUMENTO"), dataDoc.isValid() ? QVariant(dataDoc) : QVariant());
        v.insert(QStringLiteral("NUMERODOCUMENTO"), testoO(EditNumeroDocumento->text(), 15));
        v.insert(QStringLiteral("LINEADOCUMENTO"), testoO(EditLineaDocumento->text(), 8));
        v.insert(QStringLiteral("NUMERORATA"), interoO(EditNumeroRata->text()));
        v.insert(QStringLiteral("IDDOCUMENTO"), interoO(EditIDDocumento->text()));
        v.insert(QStringLiteral("TOTALERATE"), totaleRate);
        v.insert(QStringLiteral("DATASCADENZA"), scadenza);
        v.insert(QStringLiteral("CODICEPAGAMENTO"), pagamento);
        v.insert(QStringLiteral("TIPOPAGAMENTO"),
                 tipo >= 0 && tipo < m_codiciTipi.size() ? QVariant(m_codiciTipi[tipo].toLongLong()) : QVariant());
        v.insert(QStringLiteral("IMPORTORATA"), importoRata);
        v.insert(QStringLiteral("IMPORTODOCUMENTO"), importoDocumento);
        v.insert(QStringLiteral("CODICEBANCAAPPOGGIO"), banca);
        v.insert(QStringLiteral("DESCRIZIONEBANCA"), testoO(EditDescrizioneBanca->text(), 55));
        v.insert(QStringLiteral("CODICEBANCAABI"), testoO(EditABI->text(), 5));
        v.insert(QStringLiteral("CODICESPORTELLOCAB"), testoO(EditCAB->text(), 5));
        v.insert(QStringLiteral("NCONTOCORRENTE"), testoO(EditNContoCorrente->text(), 12));
        // Notes follow their own rule: only-blank text becomes null, but otherwise the text is
        // stored untrimmed and uncut, so indentation and line breaks survive. Apostrophes are
        // converted as in the other texts.
        const QString note = MemoNote->toPlainText();
        v.insert(QStringLiteral("NOTE"), note.trimmed().isEmpty() ? QVariant()
                                                                : QVariant(QString(note).replace(QLatin1Char('\''), QChar(0x00B4))));
        v.insert(QStringLiteral("EMESSARICHIESTAPAGAMENTO"), CheckEmessa->isChecked() ? 1 : 0);
        v.insert(QStringLiteral("PAGATO"), RadioPagato->valore());
        v.insert(QStringLiteral("CODICENSBANCA"), nsBanca);
        v.insert(QStringLiteral("CONTABILIZZATO"), CheckContabilizzato->isChecked() ? 1 : 0);
        v.insert(QStringLiteral("ID_CONTABILIZZATO"), ids[0]);
        v.insert(QStringLiteral("CONTABILIZZATO_INS"), CheckContabIns->isChecked() ? 1 : 0);
        v.insert(QStringLiteral("ID_CONTABILIZZATO_INS"), ids[1]);
        v.insert(QStringLiteral("CONTABILIZZATO_PAGINS"), CheckContabPagIns->isChecked() ? 1 : 0);
        v.insert(QStringLiteral("ID_CONTABILIZZATO_PAGINS"), ids[2]);
        v.insert(QStringLiteral("TIPODOC"), RadioTipoDoc->valore() == 1 ? 1 : 0);
        v.insert(QStringLiteral("RAGGRUPPATO"), CheckRaggruppato->isChecked() ? 1 : 0);
        v.insert(QStringLiteral("CODICEINTRAGGRUPP"), interoO(EditCodiceIntRaggrupp->text()));
        v.insert(QStringLiteral("CIN"), testoO(EditCIN->text(), 1));
        v.insert(QStringLiteral("CODICEIBAN"), testoO(EditIBAN->text(), 27));
        // The column is named only for customers. For suppliers it is left out of the map
        // altogether, which is not the same as writing null to it.
        if (!m_modo.fornitori())
            v.insert(QStringLiteral("ID_GIRO_EFFETTO_A_BANCA"), interoO(EditIDGiro->text()));
        // Exactly one row has to be changed. Another count means the instalment is no longer in
        // this session, and throwing here keeps the commit below from being reached.
        if (schedule::ScritturaSessione(a, w.transaction(), sessione).ModificaRiga(codiceInterno, m_modo.fornitori(), v)
            != 1)
            throw db::Error(QStringLiteral("la scadenza %1 non è più nella sessione").arg(codiceInterno));
        w.commit();
    } catch (const db::Error &e) {
        // Only the type of the exception changes, with a message for the user added. Unlike a new
        // view, there is no row to remove: the instalment was in the session before the editor
        // opened.
        throw std::runtime_error(
            (QStringLiteral("Errore interno durante il salvataggio dei dati:\r") + e.message()).toStdString());
    }
    return true;
}

} // namespace schedule
