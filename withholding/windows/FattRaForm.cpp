/*
 * Shows, filters, inserts and edits the rows of FATTRA, the invoices with withholding tax. A new
 * row starts in TFattRaInsForm, whose checked answers ChiediNuovaChiave keeps in members;
 * ValoriSegnaposto turns them into the first column values, and the edit frame reads them back
 * from the database. While editing, leaving a changed field sends the whole form through the
 * calculation and back into the fields, and Valori builds the column assignments from those same
 * texts. For filtering, TestoQuery reads the search criteria, the date filter and the visibility
 * of the selection panel, so these must be set before the list is reopened.
 */
#include "withholding/windows/FattRaForm.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/EditData.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TRitenuteAcconto.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"
#include "withholding/FattureRitenute.h"
#include "withholding/Valori.h"

#include <QEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace withholding {

namespace {

using platform::Importo;

// Numero and Data fields can be typed in, and just in the edit frame; Fisso and Calcolato are
// display fields in both frames. The Calcolato ones are rewritten by EffettuaCalcoli.
enum class Tipo { Fisso, Numero, Data, Calcolato };
// `colonna` is at once the database column, the key in the Campi hash and the tail of the widget's
// object name. Code that looks a field up by column uses the pointer without a check, so a column
// renamed here must be renamed in those places too.
struct Campo {
    const char *didascalia;
    const char *colonna;
    Tipo tipo;
};
// The edit frame's fields in their order (the view frame shows the same).
const Campo campiFattRa[] = {
    {"Data Fattura", "DATAFATTURA", Tipo::Fisso},
    {"Numero Fattura", "NUMEROFATTURA", Tipo::Fisso},
    {"Fornitore", "FORNITORE", Tipo::Fisso},
    {"Rata", "RATA", Tipo::Fisso},
    {"Compensi", "COMPENSI", Tipo::Numero},
    {"IVA", "IVA", Tipo::Numero},
    {"Rimborsi", "RIMBORSI", Tipo::Numero},
    {"Totale fattura", "TOTALEFATTURA", Tipo::Calcolato},
    {"Somma non sogg.", "ALTRESOMMENONSOGG", Tipo::Numero},
    {"% da ass.riten.", "PERCDAASSARITENUTA", Tipo::Numero},
    {"Impon.IRPEF", "IMPONIBILEIRPEF", Tipo::Calcolato},
    {"% Rit.acconto", "PERCRITENUTA", Tipo::Numero},
    {"Imp. Ritenuta", "IMPORTORITENUTA", Tipo::Calcolato},
    {"Compenso Netto", "COMPENSONETTO", Tipo::Calcolato},
    {"Imp.da pagare", "IMPORTODAPAGARE", Tipo::Calcolato},
    {"Data Pagamento", "DATAPAGAMENTO", Tipo::Data},
    {"Data Scad.Vers.", "DATASCADENZAVERS", Tipo::Calcolato},
    {"% ENASARCO", "PERCENSARCO", Tipo::Numero},
    {"Imp.ENASARCO", "IMPORTOENASARCO", Tipo::Calcolato},
    {"Scad.ENASARCO", "SCADENZAENASARCO", Tipo::Data},
    {"Cod. int. giro rit.", "GIRORITENUTA", Tipo::Fisso},
    {"ID", "ID", Tipo::Fisso},
};

// An empty name stands for an unknown supplier: the decoders in this window report failure on it.
QString ragioneSociale(TTabXForm *s, const QString &codice)
{
    return withholding::FattureRitenute(s->IBDatabase1).RagioneSocialeFornitore(codice);
}

// The amount is handed over as an integer with four implied decimals, so 12.5 travels as 125000,
// and it is shown with two.
QString formatoImporto(const Importo &v) { return fmt::formatDecimal(QStringLiteral("###,###,##0.00"), v.scaled(), 4); }
QString formatoData(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// An empty text and one that is not a date both give a null variant, which clears the column.
QVariant dataONull(const QString &t)
{
    const QDate d = fmt::strToDate(t.trimmed());
    return d.isValid() ? QVariant(d) : QVariant();
}

// An empty or unreadable amount becomes null rather than zero, so a field left blank stays
// distinguishable from a typed 0 in the table.
QVariant importoONull(const QString &t)
{
    if (t.trimmed().isEmpty())
        return {};
    const auto v = withholding::leggiImporto(t);
    return v ? QVariant::fromValue(*v) : QVariant();
}

// Captions are buttons so that a click can move the focus to the field. With `focus` false the
// click does nothing, as for display fields. Auto-default is off so that Enter in a dialog does
// not press a caption.
QPushButton *didascalia(QWidget *c, const QString &testo, QWidget *campo, bool focus)
{
    auto *b = BottoneDidascalia(c, testo, nullptr, QString(), true);
    b->setAutoDefault(false);
    if (focus)
        QObject::connect(b, &QPushButton::clicked, campo, [campo] { campo->setFocus(); });
    return b;
}

// Lays the fields out in three columns of caption and edit; the supplier's
// name beside the code.
void costruisciCampi(QWidget *c, QGridLayout *g, bool modifica, QHash<QString, QLineEdit *> &campi,
                     QLineEdit *&ragSoc)
{
    ragSoc = CampoTesto(c, QStringLiteral("EditRagSoc"), true, 0, 30);
    int i = 0;
    for (const Campo &f : campiFattRa) {
        QLineEdit *e = nullptr;
        const QString nome = QStringLiteral("Edit") + QString::fromLatin1(f.colonna);
        // The view frame passes `modifica` false, so its fields all fall to the last branch and
        // are plain display fields, whatever their type.
        if (modifica && f.tipo == Tipo::Numero) {
            e = new TEditVirgola(c);
            e->setMaxLength(18);
            LarghezzaInCaratteri(e, 14);
        } else if (modifica && f.tipo == Tipo::Data) {
            e = new TEditData(c);
            LarghezzaInCaratteri(e, 12);
        } else {
            e = CampoTesto(c, nome, true, 0, f.tipo == Tipo::Fisso && QLatin1String(f.colonna) == "NUMEROFATTURA" ? 20 : 14);
        }
        // The name is set here for the three kinds of widget alike, since the number and date
        // editors are created without one.
        e->setObjectName(nome);
        campi.insert(QString::fromLatin1(f.colonna), e);
        const bool editabile = modifica && (f.tipo == Tipo::Numero || f.tipo == Tipo::Data);
        // Eight fields go down each block, and a block is three grid columns wide: caption, edit
        // and an empty one. The field at index 9, "% da ass.riten.", lands in row 9 % 8 = 1 with
        // its caption in column 3 and its edit in column 4. The order of campiFattRa therefore
        // decides the layout.
        const int riga = i % 8, col = (i / 8) * 3;
        g->addWidget(didascalia(c, QString::fromUtf8(f.didascalia), e, editabile), riga, col);
        g->addWidget(e, riga, col + 1, Qt::AlignLeft);
        ++i;
    }
    // Row 8 is the first one below the eight field rows. A change to the 8 above has to move this
    // row too.
    g->addWidget(ragSoc, 8, 0, 1, 5);
    // Column 9 and row 9 lie beyond the last used cells and take the spare space, which keeps the
    // fields packed at the top left.
    g->setColumnStretch(9, 1);
    g->setRowStretch(9, 1);
}

} // namespace

// ---------------------------------------------------------------------------
TFattRaInsForm::TFattRaInsForm(QWidget *owner, ledger::TDataModuleQuadrel *dm) : QDialog(owner), m_dm(dm)
{
    setObjectName(QStringLiteral("FattRaInsForm"));
    setWindowTitle(QStringLiteral("Inserimento nuova fattura con ritenuta d'acconto"));
    auto *g = new QGridLayout(this);
    EditDataFattura = new TEditData(this);
    EditDataFattura->setObjectName(QStringLiteral("EditDataFattura"));
    EditNumeroFattura = CampoTesto(this, QStringLiteral("EditNumeroFattura"), false, 20, 22);
    EditRata = CampoTesto(this, QStringLiteral("EditRata"), false, 9, 6);
    EditRata->setText(QStringLiteral("1"));
    EditFornitore = CampoTesto(this, QStringLiteral("EditFornitore"), false, 10, 12);
    EditRagSoc = CampoTesto(this, QStringLiteral("EditRagSoc"), true, 0, 36);
    ButtonFornitore = new QPushButton(QStringLiteral("Cod. &Fornitore"), this);
    ButtonFornitore->setAutoDefault(false);
    g->addWidget(new QLabel(QStringLiteral("Data fattura"), this), 0, 0);
    g->addWidget(EditDataFattura, 0, 1, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("Numero fattura"), this), 1, 0);
    g->addWidget(EditNumeroFattura, 1, 1, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("N° rata"), this), 2, 0);
    g->addWidget(EditRata, 2, 1, Qt::AlignLeft);
    g->addWidget(ButtonFornitore, 3, 0);
    g->addWidget(EditFornitore, 3, 1, Qt::AlignLeft);
    g->addWidget(EditRagSoc, 4, 0, 1, 3);
    auto *h = new QHBoxLayout;
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    h->addStretch();
    h->addWidget(ButtonOk);
    h->addWidget(ButtonCancel);
    g->addLayout(h, 5, 0, 1, 3);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { Ok(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The decoder receives the typed code and fills in the name; the returned flag tells whether
    // the supplier was found.
    new TDecodificatore(this, {EditFornitore}, EditRagSoc, [this](const QStringList &c, QString &t) {
        t = ragioneSociale(m_dm->Sessione(), c.front());
        return !t.isEmpty();
    });
    connect(ButtonFornitore, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            if (ledger::CercaNelCampo(*m_dm, &ledger::TDataModuleQuadrel::RicercaFornitore, EditFornitore))
                EditRagSoc->setText(ragioneSociale(m_dm->Sessione(), EditFornitore->text().trimmed()));
        });
    });
}

// Checks run from the cheapest to the dearest: the typed fields first, then the database. A failed
// check warns and returns with the dialog still open, and accept() is reached when all have
// passed, so the public result fields are to be read after an accepted dialog.
void TFattRaInsForm::Ok()
{
    const QString data = EditDataFattura->text().trimmed();
    if (data.isEmpty()) {
        ui::warning(QStringLiteral("E' necessario impostare una data fattura"));
        return;
    }
    const QDate d = fmt::strToDate(data);
    if (!d.isValid()) {
        ui::warning(QStringLiteral("E' necessario impostare una data fattura valida"));
        return;
    }
    if (EditNumeroFattura->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("E' necessario impostare un numero fattura"));
        return;
    }
    if (EditRata->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("E' necessario impostare una rata"));
        return;
    }
    qint32 rata = 0;
    if (!withholding::intero(EditRata->text(), &rata)) {
        ui::warning(QStringLiteral("E' necessario impostare una rata valida"));
        return;
    }
    // The converted texts serve for the lookups and are also the ones kept in the result fields.
    // The duplicate check thus compares the same number that will be written to the row.
    const QString numero = session::ApiceAcuto(EditNumeroFattura->text().trimmed());
    const QString fornitore = session::ApiceAcuto(EditFornitore->text().trimmed());
    const withholding::FattureRitenute fatture(m_dm->Archivio());
    // Both lookups share one local transaction. It does nothing but read, so there is no commit.
    db::Transaction tr(m_dm->Archivio(), db::TransactionParams::readCommitted());
    tr.start();
    const auto dati = fatture.LeggiRitenutaFornitore(tr, fornitore);
    if (!dati) {
        ui::warning(QStringLiteral("Attenzione: il fornitore inserito non è codificato"));
        return;
    }
    // A supplier without withholding is allowed, but the user has to agree; otherwise the dialog
    // stays open on the same data.
    if (!dati->EsisteRitenutaAcc &&
        !ui::ask(QStringLiteral("Attenzione: il fornitore selezionato non ha ritenuta d'acconto. Continuare "
                                "comunque?"),
                 QString(), ui::No))
        return;
    // The supplier's percentages become the starting values of the new row, where the user can
    // still change them. They are overwritten on the next attempt if the duplicate check below
    // refuses this one.
    PercDaAssARitenuta = dati->PercDaAssARitenuta;
    PercRitenuta = dati->PercRitenuta;
    PercEnasarco = dati->PercEnasarco;
    // The same date, number and instalment of any supplier is a duplicate.
    if (fatture.EsisteRiferimento(tr, d, numero, rata)) {
        ui::warning(QStringLiteral("Attenzione: esiste già una ritenuta d'acconto con questi riferimenti"));
        return;
    }
    DataFattura = d;
    NumeroFattura = numero;
    Fornitore = fornitore;
    Rata = rata;
    accept();
}

// ---------------------------------------------------------------------------
TFattRaEdit1Frame::TFattRaEdit1Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit1Frame(parent, false)
{
    setObjectName(QStringLiteral("FattRaEditFrame1"));
    auto *v = new QVBoxLayout(Contenuto);
    v->setContentsMargins(0, 0, 0, 0);
    auto *g = new QGridLayout;
    v->addLayout(g);
    costruisciCampi(Contenuto, g, false, Campi, EditRagSoc);
    auto *h = new QHBoxLayout;
    FiltroDataScadVers = new TEditData(Contenuto);
    FiltroDataScadVers->setObjectName(QStringLiteral("FiltroDataScadVers"));
    LarghezzaInCaratteri(FiltroDataScadVers, 12);
    h->addWidget(didascalia(Contenuto, QStringLiteral("Filtro per data scad. vers."), FiltroDataScadVers, true));
    h->addWidget(FiltroDataScadVers);
    h->addStretch();
    v->addLayout(h);

    // Inserting at count() - 2 puts a button before the last two items of the panel. With five
    // items the first goes to index 3; the layout then has six, so the next goes to index 4, right
    // after it. The buttons therefore appear in the order in which they are created.
    auto bottone = [this](const QString &testo, const char *nome) {
        auto *b = new QPushButton(testo, PanelPulsanti);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        if (auto *l = qobject_cast<QBoxLayout *>(PanelPulsanti->layout()))
            l->insertWidget(l->count() - 2, b);
        return b;
    };
    ButtonRicerche = bottone(QStringLiteral("&Ricerche"), "ButtonRicerche");
    ButtonGiroRitenuta = bottone(QStringLiteral("Giro ritenuta"), "ButtonGiroRitenuta");
    ButtonGiroRitenutaMassivo = bottone(QStringLiteral("Giro ritenuta massivo"), "ButtonGiroRitenutaMassivo");
}

void TFattRaEdit1Frame::Inizializza()
{
    // The lambda looks at Sessione when a code is decoded, not when the decoder is created.
    new TDecodificatore(this, {Campi.value(QStringLiteral("FORNITORE"))}, EditRagSoc,
                        [this](const QStringList &c, QString &t) {
                            t = ragioneSociale(Sessione, c.front());
                            return !t.isEmpty();
                        });
}

// The added buttons and the date filter follow the state of the frame's own controls, so a
// transfer or a search cannot be started from here while they are disabled.
void TFattRaEdit1Frame::AbilitaControlli(bool a)
{
    TTabellaEdit1Frame::AbilitaControlli(a);
    for (QWidget *w : std::initializer_list<QWidget *>{ButtonRicerche, ButtonGiroRitenuta, ButtonGiroRitenutaMassivo,
                                                       FiltroDataScadVers})
        w->setEnabled(a);
}

void TFattRaEdit1Frame::MostraRiga(const TRigaCorrente &riga)
{
    // The amounts and percentages read as the list shows them (",0.00");
    // the other columns as stored.
    static const QStringList numeriche = {
        QStringLiteral("COMPENSI"),        QStringLiteral("IVA"),           QStringLiteral("RIMBORSI"),
        QStringLiteral("TOTALEFATTURA"),   QStringLiteral("ALTRESOMMENONSOGG"),
        QStringLiteral("PERCDAASSARITENUTA"), QStringLiteral("IMPONIBILEIRPEF"), QStringLiteral("PERCRITENUTA"),
        QStringLiteral("IMPORTORITENUTA"), QStringLiteral("COMPENSONETTO"), QStringLiteral("IMPORTODAPAGARE"),
        QStringLiteral("PERCENSARCO"),     QStringLiteral("IMPORTOENASARCO")};
    // The hash has no useful order, but each field is filled by its own column name, so the order
    // does not matter. A null amount takes the plain text branch and does not show as 0.00.
    for (auto it = Campi.begin(); it != Campi.end(); ++it) {
        const QVariant v = riga.valore(it.key());
        it.value()->setText(numeriche.contains(it.key()) && !v.isNull()
                                ? db::toImporto(v).format(QStringLiteral(",0.00"))
                                : riga.testo(it.key()));
    }
}

// ---------------------------------------------------------------------------
TFattRaEdit2Frame::TFattRaEdit2Frame(QWidget *parent, TFattRaForm *finestra)
    : tablewindows::TTabellaContabileEdit2Frame(parent), m_finestra(finestra)
{
    setObjectName(QStringLiteral("FattRaEditFrame2"));
    auto *g = new QGridLayout(Contenuto);
    costruisciCampi(Contenuto, g, true, Campi, EditRagSoc);
    // The tab order is chained through the editable fields alone, in the order of campiFattRa. The
    // event filter goes on the same fields, so display fields never start a calculation.
    QWidget *prec = nullptr;
    for (const Campo &f : campiFattRa) {
        if (f.tipo != Tipo::Numero && f.tipo != Tipo::Data)
            continue;
        QLineEdit *e = Campi.value(QString::fromLatin1(f.colonna));
        e->installEventFilter(this);
        if (prec)
            setTabOrder(prec, e);
        prec = e;
    }
}

void TFattRaEdit2Frame::Inizializza()
{
    new TDecodificatore(this, {Campi.value(QStringLiteral("FORNITORE"))}, EditRagSoc,
                        [this](const QStringList &c, QString &t) {
                            t = ragioneSociale(Sessione, c.front());
                            return !t.isEmpty();
                        });
}

// Recalculates when an editable field is left with a different value. The text is remembered on
// entry and compared on exit, so moving through the fields without typing changes nothing.
bool TFattRaEdit2Frame::eventFilter(QObject *o, QEvent *e)
{
    auto *edit = qobject_cast<QLineEdit *>(o);
    // A disabled frame is excluded in the branch below, because disabling a focused field takes
    // its focus away and would otherwise look like the end of an edit.
    if (edit && e->type() == QEvent::FocusIn)
        m_testoEntrata = edit->text();
    else if (edit && e->type() == QEvent::FocusOut && isEnabled()) {
        const bool data = qobject_cast<TEditData *>(edit) != nullptr;
        // Values are compared, not texts, so a mere change of formatting starts no calculation.
        // Two texts that are not dates both parse to a null date and count as equal.
        const bool cambiato = data ? fmt::strToDate(m_testoEntrata.trimmed()) != fmt::strToDate(edit->text().trimmed())
                                   : withholding::importoOZero(m_testoEntrata) != withholding::importoOZero(edit->text());
        // The new text becomes the reference before the calculation, so a second loss of focus
        // without any typing in between does not calculate again.
        m_testoEntrata = edit->text();
        if (cambiato)
            ui::guard([this] { EffettuaCalcoli(); });
    }
    // The event goes on to the base class in every case, so the editors still handle their own
    // focus changes.
    return tablewindows::TTabellaContabileEdit2Frame::eventFilter(o, e);
}

// Copies all the fields into a TFattRa, lets TRitenuteAcconto work on it in place and writes the
// results back. The write-back uses setText, which raises no focus event, so it cannot trigger
// eventFilter and loop.
void TFattRaEdit2Frame::EffettuaCalcoli()
{
    auto testo = [this](const char *c) { return Campi.value(QString::fromLatin1(c))->text(); };
    auto importo = [&](const char *c) { return withholding::importoOZero(testo(c)); };
    auto data = [&](const char *c) { return fmt::strToDate(testo(c).trimmed()); };
    ledger::TFattRa f;
    qint32 n = 0;
    // `n` is shared by the three integer fields, so the return value of intero decides whether it
    // is used; a text that is not an integer counts as 0.
    f.Id = withholding::intero(testo("ID"), &n) ? n : 0;
    f.DataFattura = data("DATAFATTURA");
    f.NumeroFattura = testo("NUMEROFATTURA");
    f.Fornitore = testo("FORNITORE");
    f.Rata = withholding::intero(testo("RATA"), &n) ? n : 0;
    f.Compensi = importo("COMPENSI");
    f.Iva = importo("IVA");
    f.Rimborsi = importo("RIMBORSI");
    f.TotaleFattura = importo("TOTALEFATTURA");
    f.AltreSommeNonSogg = importo("ALTRESOMMENONSOGG");
    f.PercDaAssARitenuta = importo("PERCDAASSARITENUTA");
    f.ImponibileIrpef = importo("IMPONIBILEIRPEF");
    f.PercRitenuta = importo("PERCRITENUTA");
    f.ImportoRitenuta = importo("IMPORTORITENUTA");
    f.CompensoNetto = importo("COMPENSONETTO");
    f.ImportoDaPagare = importo("IMPORTODAPAGARE");
    f.DataPagamento = data("DATAPAGAMENTO");
    f.DataScadenzaVers = data("DATASCADENZAVERS");
    f.PercEnasarco = importo("PERCENSARCO");
    f.ImportoEnasarco = importo("IMPORTOENASARCO");
    f.ScadenzaEnasarco = data("SCADENZAENASARCO");
    f.GiroRitenuta = withholding::intero(testo("GIRORITENUTA"), &n) ? n : 0;
    ++Calcoli;
    // The flag is true when an existing row is being modified and false during an insertion, so
    // the calculation can tell the two cases apart.
    m_finestra->Ritenute()->CalcolaFattRa(f, m_finestra->Stato() == TTabellaForm::Modifica);
    auto mostra = [this](const char *c, const QString &t) { Campi.value(QString::fromLatin1(c))->setText(t); };
    // Valori later reads these texts, so a calculated amount is stored with the two decimals shown
    // here.
    mostra("TOTALEFATTURA", formatoImporto(f.TotaleFattura));
    mostra("IMPONIBILEIRPEF", formatoImporto(f.ImponibileIrpef));
    mostra("IMPORTORITENUTA", formatoImporto(f.ImportoRitenuta));
    mostra("COMPENSONETTO", formatoImporto(f.CompensoNetto));
    mostra("IMPORTODAPAGARE", formatoImporto(f.ImportoDaPagare));
    // The ENASARCO percentage, and its due date below, can be typed by the user and are still
    // written back: the calculation has the last word on them.
    mostra("PERCENSARCO", formatoImporto(f.PercEnasarco));
    mostra("IMPORTOENASARCO", formatoImporto(f.ImportoEnasarco));
    mostra("DATASCADENZAVERS", formatoData(f.DataScadenzaVers));
    mostra("SCADENZAENASARCO", formatoData(f.ScadenzaEnasarco));
}

// Prepares the form for the row whose key is `chiave`, which already holds the references and
// percentages from the insertion dialog. All fields are cleared first, so nothing of a previously
// edited row remains.
void TFattRaEdit2Frame::SettaPerInserimento(const QString &chiave)
{
    for (QLineEdit *e : std::as_const(Campi))
        e->clear();
    const QVariantMap riga = withholding::FattureRitenute(Sessione->IBDatabase1).RiferimentiRiga(chiave.toLongLong());
    if (!riga.isEmpty()) {
        // The values pass through a TRigaCorrente so that their texts are formed by the same
        // testo() that SettaPerEditazione uses. The percentages are given with four decimals.
        TRigaCorrente r;
        for (const char *c : {"DATAFATTURA", "NUMEROFATTURA", "RATA", "FORNITORE"})
            r.imposta(QString::fromLatin1(c), riga.value(QString::fromLatin1(c)));
        for (const char *c : {"PERCDAASSARITENUTA", "PERCRITENUTA", "PERCENSARCO"})
            r.imposta(QString::fromLatin1(c), riga.value(QString::fromLatin1(c)), 4);
        for (const char *c : {"DATAFATTURA", "NUMEROFATTURA", "RATA", "FORNITORE", "PERCDAASSARITENUTA",
                              "PERCRITENUTA", "PERCENSARCO"})
            Campi.value(QString::fromLatin1(c))->setText(r.testo(QString::fromLatin1(c)));
    }
    // The key is shown even when the row could not be read back; the other fields then stay empty.
    Campi.value(QStringLiteral("ID"))->setText(chiave);
}

// Nothing is calculated on opening: the stored amounts appear as they are, and the derived ones
// change when the user alters a field.
void TFattRaEdit2Frame::SettaPerEditazione(const TRigaCorrente &riga)
{
    for (auto it = Campi.begin(); it != Campi.end(); ++it)
        it.value()->setText(riga.testo(it.key()));
}

// Covers the nine editable fields and stops at the first unreadable one, giving it the focus.
// Display fields are left out since the user cannot type in them. A new Numero or Data field needs
// an entry here, in EffettuaCalcoli and in Valori.
bool TFattRaEdit2Frame::Valida()
{
    const struct {
        const char *colonna;
        const char *messaggio;
        bool data;
    } controlli[] = {
        {"COMPENSI", "Specificare un valore valido per Compensi", false},
        {"IVA", "Specificare un valore valido per Iva", false},
        {"RIMBORSI", "Specificare un valore valido per Rimborsi", false},
        {"ALTRESOMMENONSOGG", "Specificare un valore valido per Somma non sogg.", false},
        {"PERCDAASSARITENUTA", "Specificare un valore valido per % da ass.riten.", false},
        {"PERCRITENUTA", "Specificare un valore valido per % Rit.acconto", false},
        {"DATAPAGAMENTO", "Specificare una data valida per Data Pagamento", true},
        {"PERCENSARCO", "Specificare un valore valido per % ENASARCO", false},
        {"SCADENZAENASARCO", "Specificare una data valida per Scad.ENASARCO", true},
    };
    for (const auto &c : controlli) {
        QLineEdit *e = Campi.value(QString::fromLatin1(c.colonna));
        const QString t = e->text().trimmed();
        // An empty field is accepted; Valori turns it into a null column.
        if (t.isEmpty())
            continue;
        const bool ok = c.data ? fmt::strToDate(t).isValid() : withholding::leggiImporto(t).has_value();
        if (!ok) {
            ui::warning(QString::fromUtf8(c.messaggio));
            e->setFocus();
            return false;
        }
    }
    return true;
}

// Builds the assignments from the texts of the fields. The date, number, instalment, supplier and
// ID are left out as well: they are fixed when the row is created.
std::vector<TAssegnazione> TFattRaEdit2Frame::Valori()
{
    std::vector<TAssegnazione> v;
    // GIRORITENUTA is not written back: a transfer posted meanwhile keeps
    // its link.
    for (const char *c : {"COMPENSI", "IVA", "RIMBORSI", "TOTALEFATTURA", "ALTRESOMMENONSOGG", "PERCDAASSARITENUTA",
                          "IMPONIBILEIRPEF", "PERCRITENUTA", "IMPORTORITENUTA", "COMPENSONETTO", "IMPORTODAPAGARE",
                          "DATAPAGAMENTO", "DATASCADENZAVERS", "PERCENSARCO", "IMPORTOENASARCO", "SCADENZAENASARCO"}) {
        const QString col = QString::fromLatin1(c);
        const QString t = Campi.value(col)->text();
        // The prefix catches DATAPAGAMENTO and DATASCADENZAVERS, while SCADENZAENASARCO must be
        // named because it starts differently. A date column matching neither test would be read
        // as an amount and normally end up null.
        const bool data = col.startsWith(QLatin1String("DATA")) || col == QLatin1String("SCADENZAENASARCO");
        v.push_back(Assegna(col, data ? dataONull(t) : importoONull(t)));
    }
    return v;
}

// COMPENSI is the first editable field of campiFattRa and so the start of the tab chain.
QWidget *TFattRaEdit2Frame::PrimoControllo() { return Campi.value(QStringLiteral("COMPENSI")); }

// ---------------------------------------------------------------------------
TFattRaRicercheFrame::TFattRaRicercheFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FattRaRicercheFrame"));
    auto *h = new QHBoxLayout(this);
    auto *g = new QGridLayout;
    h->addLayout(g);
    EditId = CampoTesto(this, QStringLiteral("EditId"), false, 10, 10);
    EditDataFattura = new TEditData(this);
    EditDataFattura->setObjectName(QStringLiteral("EditDataFattura"));
    EditNumeroFattura = CampoTesto(this, QStringLiteral("EditNumeroFattura"), false, 20, 22);
    EditFornitore = CampoTesto(this, QStringLiteral("EditFornitore"), false, 10, 12);
    EditRagSoc = CampoTesto(this, QStringLiteral("EditRagSoc"), true, 0, 30);
    EditScadVers = new TEditData(this);
    EditScadVers->setObjectName(QStringLiteral("EditScadVers"));
    ButtonFornitore = new QPushButton(QStringLiteral("&Fornitore"), this);
    ButtonFornitore->setAutoDefault(false);
    int r = 0;
    // Adds one row and moves `r` on, so after the five calls `r` is 5, the free row that receives
    // the stretch below.
    auto riga = [&](QWidget *d, QWidget *e, QWidget *x = nullptr) {
        g->addWidget(d, r, 0);
        g->addWidget(e, r, 1, Qt::AlignLeft);
        if (x)
            g->addWidget(x, r, 2);
        ++r;
    };
    riga(new QLabel(QStringLiteral("ID"), this), EditId);
    riga(new QLabel(QStringLiteral("Data fattura"), this), EditDataFattura);
    riga(new QLabel(QStringLiteral("Numero fattura"), this), EditNumeroFattura);
    riga(ButtonFornitore, EditFornitore, EditRagSoc);
    riga(new QLabel(QStringLiteral("Scad. Vers."), this), EditScadVers);
    g->setRowStretch(r, 1);

    auto *corrente = new QGridLayout;
    h->addLayout(corrente);
    EditIdCorrente = CampoTesto(this, QStringLiteral("EditIdCorrente"), true, 0, 10);
    EditNumeroCorrente = CampoTesto(this, QStringLiteral("EditNumeroCorrente"), true, 0, 20);
    EditFornitoreCorrente = CampoTesto(this, QStringLiteral("EditFornitoreCorrente"), true, 0, 30);
    EditScadVersCorrente = CampoTesto(this, QStringLiteral("EditScadVersCorrente"), true, 0, 12);
    int k = 0;
    for (auto [t, e] : {std::pair<const char *, QLineEdit *>{"ID", EditIdCorrente},
                        {"Numero fattura", EditNumeroCorrente},
                        {"Fornitore", EditFornitoreCorrente},
                        {"Scad. Vers.", EditScadVersCorrente}}) {
        corrente->addWidget(new QLabel(QString::fromLatin1(t), this), k, 0);
        corrente->addWidget(e, k++, 1);
    }
    corrente->setRowStretch(k, 1);

    auto *b = new QVBoxLayout;
    h->addLayout(b);
    auto bottone = [&](const QString &t, const char *nome) {
        auto *p = new QPushButton(t, this);
        p->setObjectName(QString::fromLatin1(nome));
        p->setAutoDefault(false);
        b->addWidget(p);
        return p;
    };
    ButtonAttiva = bottone(QStringLiteral("Attiva &Selez."), "ButtonAttiva");
    ButtonAnnulla = bottone(QStringLiteral("&Annulla Selez."), "ButtonAnnulla");
    ButtonRitorna = bottone(QStringLiteral("&Ritorna"), "ButtonRitorna");
    ButtonChiudi = bottone(QStringLiteral("Ch&iudi"), "ButtonChiudi");
    b->addStretch();
}

void TFattRaRicercheFrame::keyPressEvent(QKeyEvent *e)
{
    // Return with no modifier works as the activation button. Going through click() keeps the
    // button's own rules: when disabled, it does nothing.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        ButtonAttiva->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

// The texts are passed as typed, in the order of the members of CriteriFattRa; swapping two of
// them would compile and search the wrong columns.
withholding::CriteriFattRa TFattRaRicercheFrame::Criteri() const
{
    return {EditId->text(), EditDataFattura->text(), EditNumeroFattura->text(), EditFornitore->text(),
            EditScadVers->text()};
}

void TFattRaRicercheFrame::Svuota()
{
    // The casts give the list a single element type, as the two date editors are of a derived
    // class. Just the criteria are cleared; the fields showing the current row stay as they are,
    // and the list is not reopened here.
    for (QLineEdit *e : {EditId, static_cast<QLineEdit *>(EditDataFattura), EditNumeroFattura, EditFornitore,
                         static_cast<QLineEdit *>(EditScadVers)})
        e->clear();
}

// ---------------------------------------------------------------------------
namespace {
// A free function because its result is an argument of the base class constructor, which runs
// before any member of the window exists.
TTabellaForm::Impostazioni impostazioniFattRa()
{
    TTabellaForm::Impostazioni imp;
    imp.titolo = QStringLiteral("Fatture con ritenute d'acconto");
    imp.tabella = QStringLiteral("FATTRA");
    imp.colonnaChiave = QStringLiteral("ID");
    imp.chiaveNumerica = true;
    imp.situazioneFinestra = 57;
    imp.situazioneGriglia = 58;
    imp.domandaEliminazione = QStringLiteral("Confermare l'eliminazione?");
    imp.msgErroreInserimento = QStringLiteral("Errore interno durante l'inserimento della nuova ritenuta d'acconto:");
    return imp;
}
} // namespace

TFattRaForm::TFattRaForm(ledger::TDataModuleQuadrel *dm, QWidget *parent)
    : tablewindows::TTabellaContabile(dm, impostazioniFattRa(), parent),
      m_letturaPropria(dm->Sessione()->IBDatabase1, db::TransactionParams::readCommitted()), m_dmRef(dm),
      m_ritenute(std::make_unique<ledger::TRitenuteAcconto>(nullptr, m_dmRef))
{
    setObjectName(QStringLiteral("FattRaForm"));
    // The list reads through a transaction of its own: its refreshes never
    // end the main transaction of a caller that shares the session (the
    // journal-entry window).
    m_letturaPropria.start();
    UsaTransazioneLettura(&m_letturaPropria);
    // The frames and the selection panel must exist before Inizializzazione, because TestoQuery
    // reads the criteria, the date filter and the panel's visibility as soon as the list is
    // opened.
    FattRaEditFrame1 = new TFattRaEdit1Frame(this);
    FattRaEditFrame2 = new TFattRaEdit2Frame(this, this);
    FattRaRicercheFrame = new TFattRaRicercheFrame(this);
    PanelSelezione = new QWidget(this);
    PanelSelezione->setObjectName(QStringLiteral("PanelSelezione"));
    {
        auto *h = new QHBoxLayout(PanelSelezione);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QStringLiteral("SELEZIONE ATTIVA:"), PanelSelezione));
        EditSelezione = CampoTesto(PanelSelezione, QStringLiteral("EditSelezione"), true, 0, 60);
        h->addWidget(EditSelezione, 1);
        auto *annulla = new QPushButton(QStringLiteral("Annulla Selez."), PanelSelezione);
        annulla->setAutoDefault(false);
        h->addWidget(annulla);
        connect(annulla, &QPushButton::clicked, this, [this] { ui::guard([this] { AnnullaSelezione(); }); });
    }
    // Hiding the panel explicitly marks the selection as inactive; see SelezioneAttiva.
    PanelSelezione->hide();
    // Typing in the date filter restarts this timer, so the list is reopened once, 200 ms after
    // the last keystroke, and not at each character.
    TimerFiltro = new QTimer(this);
    TimerFiltro->setSingleShot(true);
    TimerFiltro->setInterval(200);
    Inizializzazione(FattRaEditFrame1, FattRaEditFrame2);
    if (auto *v = qobject_cast<QVBoxLayout *>(layout()))
        v->insertWidget(0, PanelSelezione);
    // The code below refers to this tab as index 2, which relies on the base window having added
    // exactly two tabs before it. It stays disabled until MostraRicerche.
    NotebookEdit->addTab(FattRaRicercheFrame, QStringLiteral("Ricerche"));
    NotebookEdit->setTabEnabled(2, false);

    connect(FattRaEditFrame1->FiltroDataScadVers, &QLineEdit::textChanged, TimerFiltro,
            qOverload<>(&QTimer::start));
    connect(TimerFiltro, &QTimer::timeout, this, [this] {
        ui::guard([this] {
            // The timer may fire after an insertion or an edit has begun; the list is then left
            // alone so that the row being worked on does not move.
            if (Stato() == Consultazione)
                Riapri();
        });
    });
    connect(FattRaEditFrame1->ButtonGiroRitenuta, &QPushButton::clicked, this,
            [this] { ui::guard([this] { GiroRitenuta(); }); });
    connect(FattRaEditFrame1->ButtonGiroRitenutaMassivo, &QPushButton::clicked, this,
            [this] { ui::guard([this] { GiroRitenutaMassivo(); }); });
    auto *r = FattRaRicercheFrame;
    connect(FattRaEditFrame1->ButtonRicerche, &QPushButton::clicked, this, [this] { ui::guard([this] { MostraRicerche(); }); });
    connect(r->ButtonAttiva, &QPushButton::clicked, this, [this] { ui::guard([this] { AttivaSelezione(); }); });
    connect(r->ButtonAnnulla, &QPushButton::clicked, this, [this] { ui::guard([this] { AnnullaSelezione(); }); });
    connect(r->ButtonRitorna, &QPushButton::clicked, this, [this] { ui::guard([this] { Ritorna(); }); });
    connect(r->ButtonChiudi, &QPushButton::clicked, this, [this] { ui::guard([this] { ChiudiRicerche(); }); });
    connect(r->ButtonFornitore, &QPushButton::clicked, this, [this, r] {
        ui::guard([this, r] { ledger::CercaNelCampo(*DataModule(), &ledger::TDataModuleQuadrel::RicercaFornitore, r->EditFornitore); });
    });
    new TDecodificatore(r, {r->EditFornitore}, r->EditRagSoc, [this](const QStringList &c, QString &t) {
        t = ragioneSociale(Sessione(), c.front());
        return !t.isEmpty();
    });
    // The current row's references beside the criteria.
    auto corrente = [this, r] {
        const TRigaCorrente riga = RigaCorrente();
        r->EditIdCorrente->setText(riga.testo("ID"));
        r->EditNumeroCorrente->setText(riga.testo("NUMEROFATTURA"));
        r->EditFornitoreCorrente->setText(riga.testo("FORNITORE"));
        r->EditScadVersCorrente->setText(riga.testo("DATASCADENZAVERS"));
    };
    // Both signals are needed: one follows the user's movement between rows, the other a reopening
    // of the list, after which the current row may hold different data.
    connect(Griglia->selectionModel(), &QItemSelectionModel::currentRowChanged, this, corrente);
    connect(Query, &grid::QXVDataset::opened, this, corrente);
    // The rows opened before the window listened: the first current row shows now.
    corrente();
}

// Defined here, where TRitenuteAcconto is a complete type, as the unique_ptr requires in order to
// delete it.
TFattRaForm::~TFattRaForm() = default;

// Although const, it also prepares the query: it stores the parameters that belong to the returned
// text and shows the summary of the active selection. A null criteria pointer means no selection.
// The due date filter applies in both cases, and a text that is not a date gives a null date.
QStringList TFattRaForm::TestoQuery() const
{
    QVariantMap parametri;
    QString riepilogo;
    const bool selezione = SelezioneAttiva();
    const withholding::CriteriFattRa criteri = FattRaRicercheFrame->Criteri();
    const QStringList sql = withholding::FattureRitenute::TestoQuery(
        selezione ? &criteri : nullptr, fmt::strToDate(FattRaEditFrame1->FiltroDataScadVers->text().trimmed()),
        parametri, riepilogo);
    if (selezione)
        EditSelezione->setText(riepilogo);
    Query->params = parametri;
    return sql;
}

// isHidden() tells whether the panel itself was hidden, even while the window is not on screen.
// isVisible() would be false until the window is shown, and a selection made by SelezionaFattRa
// before Esegui would be ignored.
bool TFattRaForm::SelezioneAttiva() const { return !PanelSelezione->isHidden(); }

bool TFattRaForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockFattRa(chiave, blocca); }

void TFattRaForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::FattRa, {chiave}, TestoInUso(), scrivi);
}

// Keeps the dialog's answers for ValoriSegnaposto, which must therefore run after this method and
// before another insertion replaces them.
bool TFattRaForm::ChiediNuovaChiave(QString &chiave)
{
    TFattRaInsForm dialogo(this, DataModule());
    if (ui::execModal(&dialogo) != QDialog::Accepted)
        return false;
    m_data = dialogo.DataFattura;
    m_numero = dialogo.NumeroFattura;
    m_fornitore = dialogo.Fornitore;
    m_rata = dialogo.Rata;
    m_perc1 = dialogo.PercDaAssARitenuta;
    m_perc2 = dialogo.PercRitenuta;
    m_perc3 = dialogo.PercEnasarco;
    // The number is drawn after the dialog is accepted, so a cancelled insertion uses none.
    // Generators work outside transactions, so an insertion that fails later leaves a gap in the
    // IDs.
    chiave = QString::number(Sessione()->IBDatabase1.nextGeneratorValue(QStringLiteral("IDFATTRACOUNTER")));
    return true;
}

// These are the columns that SettaPerInserimento reads back, apart from the ID, which it already
// has. The three percentages must keep the order in which ChiediNuovaChiave assigned them.
std::vector<TAssegnazione> TFattRaForm::ValoriSegnaposto(const QString &chiave)
{
    return {Assegna(QStringLiteral("ID"), chiave.toLongLong()),
            Assegna(QStringLiteral("DATAFATTURA"), m_data),
            Assegna(QStringLiteral("NUMEROFATTURA"), m_numero),
            Assegna(QStringLiteral("RATA"), qlonglong(m_rata)),
            Assegna(QStringLiteral("FORNITORE"), m_fornitore),
            Assegna(QStringLiteral("PERCDAASSARITENUTA"), QVariant::fromValue(m_perc1)),
            Assegna(QStringLiteral("PERCRITENUTA"), QVariant::fromValue(m_perc2)),
            Assegna(QStringLiteral("PERCENSARCO"), QVariant::fromValue(m_perc3))};
}

QString TFattRaForm::DescrizioneChiave(const QString &chiave) const
{
    return QStringLiteral("ID \"") + chiave + QLatin1Char('"');
}

void TFattRaForm::MostraRicerche()
{
    if (Stato() != Consultazione)
        return;
    // The search tab is enabled and made current before the list tab is disabled, because
    // disabling the current tab makes Qt choose another by itself. With the first tab disabled,
    // the user leaves through Ritorna or ChiudiRicerche.
    NotebookEdit->setTabEnabled(2, true);
    NotebookEdit->setCurrentIndex(2);
    NotebookEdit->setTabEnabled(0, false);
}

void TFattRaForm::AttivaSelezione()
{
    // The panel is shown before reopening, since its visibility is what makes TestoQuery apply the
    // criteria.
    PanelSelezione->show();
    Riapri();
}

void TFattRaForm::AnnullaSelezione()
{
    // The key is taken while the old list is still open, and just when it has rows. Once the
    // criteria are gone and the list is reopened, the same row is looked for again, so the user
    // keeps the place.
    const QString chiave = RigheQuery() > 0 ? RigaCorrente().testo("ID") : QString();
    FattRaRicercheFrame->Svuota();
    EditSelezione->clear();
    PanelSelezione->hide();
    Riapri();
    if (!chiave.isEmpty())
        Posiziona(chiave);
}

// Goes back to the list and keeps the selection active. With no rows found it refuses, and the
// user has to change the criteria or cancel the selection.
void TFattRaForm::Ritorna()
{
    if (RigheQuery() == 0) {
        ui::warning(QStringLiteral("Nessun record trovato"));
        return;
    }
    NotebookEdit->setTabEnabled(0, true);
    NotebookEdit->setCurrentIndex(0);
    NotebookEdit->setTabEnabled(2, false);
}

// Unlike Ritorna, it drops the selection first, so it also works when the search has found
// nothing.
void TFattRaForm::ChiudiRicerche()
{
    AnnullaSelezione();
    NotebookEdit->setTabEnabled(0, true);
    NotebookEdit->setCurrentIndex(0);
    NotebookEdit->setTabEnabled(2, false);
}

// Selects a single row by its ID on behalf of other code. Old criteria are cleared first, as they
// would narrow the search further; the due date filter is not touched and still counts. The result
// is false when no row matches.
bool TFattRaForm::SelezionaFattRa(const QString &id)
{
    FattRaRicercheFrame->Svuota();
    FattRaRicercheFrame->EditId->setText(id.trimmed());
    AttivaSelezione();
    return RigheQuery() > 0;
}

// Shows the window and returns when it has been closed, as a modal dialog would. The modality is
// set before show() because Qt does not apply a change to a window already visible, and the local
// loop keeps events running meanwhile.
void TFattRaForm::Esegui()
{
    setWindowModality(Qt::ApplicationModal);
    QEventLoop ciclo;
    connect(this, &ModuleWindow::closedForGood, &ciclo, &QEventLoop::quit);
    show();
    ciclo.exec();
}

ModuleWindow *ShowFattRaForm(QObject *dataModule, TTabXForm *)
{
    // A data module of another type gives a null pointer and no window. The session comes from the
    // data module, so the second argument is not needed.
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TFattRaForm(dm) : nullptr;
}

} // namespace withholding
