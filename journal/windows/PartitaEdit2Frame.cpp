/*
 * Builds the page on which a journal entry is typed or changed. Sessione and DataModule must be
 * set before Inizializza; then SettaPerInserimento or SettaPerEditazione empties the page, loads
 * the rows and hooks the accounting reason, whose flags in m_causale tell applicaCausale what to
 * show. Party and payment codes are decoded by two timers after a typing pause, or at once by the
 * methods that fill them in. m_memorizzata keeps the entry as stored. For a supplier payment
 * CheckRitAcc marks a withholding invoice in m_fattRaId, and scriviPagamentoRitenuta writes its
 * payment date in the store's own transaction.
 */
#include "journal/windows/PartitaEdit2Frame.h"

#include "framework/widgets/Campi.h"
#include "framework/widgets/EditCambio.h"
#include "platform/core/Testo.h"

#include "framework/dbutil/Descrizioni.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/widgets/EditData.h"
#include "journal/FinestreEsterne.h"
#include "journal/LettureFtFornIntra.h"
#include "journal/LetturePartita.h"
#include "journal/Regole.h"
#include "ledger/Numerazione.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TRitenuteAcconto.h"
#include "framework/forms/TTabellaForm.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace journal {

namespace {
// Columns as wide as the given pixels, or, for a column given a sample
// text, as that text in the table's font (codes and amounts are never cut).
struct Larghezza {
    int pixel = 0;
    // When set, it wins over `pixel`. The text is not copied, so it must outlive the call; the
    // string literals used below do.
    const char *esempio = nullptr;
    // Neither constructor is explicit, so that one braced list can mix numbers and sample texts,
    // as in {"00000000000", 25, 180}.
    Larghezza(int p) : pixel(p) {}
    Larghezza(const char *e) : esempio(e) {}
};
// Creates an empty grid with one column for each title. Widths are matched to titles by position,
// so both lists must keep the same order, which is also the order that the column constants of the
// grids count on.
QTableWidget *tabella(QWidget *p, const QString &nome, const QStringList &titoli,
                      std::initializer_list<Larghezza> larghezze)
{
    auto *t = new QTableWidget(0, int(titoli.size()), p);
    t->setObjectName(nome);
    t->setHorizontalHeaderLabels(titoli);
    // Sample texts are measured in the table's own font, so a larger font widens the code and
    // amount columns by itself. The 14 pixels added to a sample leave room around the text.
    const QFontMetrics fm(t->font());
    int i = 0;
    for (const Larghezza &l : larghezze)
        t->setColumnWidth(i++, l.esempio ? fm.horizontalAdvance(QString::fromLatin1(l.esempio)) + 14 : l.pixel);
    t->verticalHeader()->setDefaultSectionSize(20);
    t->verticalHeader()->hide();
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    // A single click just selects the cell; typing, a double click or the platform's edit key
    // opens its editor.
    t->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                       QAbstractItemView::EditKeyPressed);
    return t;
}
// An invalid date gives an empty string, so an empty date column of the archive shows as a blank
// field.
QString sqlData(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// The cell editor of a column stored in a text column of the archive: the
// user types no more than the column holds (PNOTAMOV.DESCRIZIONESUPPLEMENTARE
// for a row's description), so that the store is not refused for it.
class DelegatoLunghezza : public QStyledItemDelegate {
public:
    DelegatoLunghezza(int lunghezza, QObject *parent) : QStyledItemDelegate(parent), m_lunghezza(lunghezza) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The base class picks the editor from the cell's data. The limit is applied when that
        // editor is a line edit, as it is for text; another kind of editor is returned as it came.
        QWidget *e = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *l = qobject_cast<QLineEdit *>(e))
            l->setMaxLength(m_lunghezza);
        return e;
    }

private:
    int m_lunghezza;
};
constexpr int LunghezzaDescrizioneRiga = 200;
// The header's notes (PNOTA.NOTE), typed in the supplementary description's
// dialog.
constexpr int LunghezzaNote = 4000;
} // namespace

// Builds the page from top to bottom. The order of creation matters: Qt's default Tab order
// follows it, apart from the fields moved by setTabOrder and the buttons that take no focus.
TPartitaEdit2Frame::TPartitaEdit2Frame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FramePartitaEdit2_1"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(3);
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(2);
    v->addLayout(g);
    int r = 0;
    // Adds one line to the header: the caption in column 0, the other widgets side by side in
    // column 1. The row counter is captured by reference and moves on at each call, so the lines
    // appear in the order of the calls. The stretch at the end keeps the fields to the left.
    auto fila = [&](QWidget *etichetta, std::initializer_list<QWidget *> ws) {
        // Never narrower than its caption (a minimum set below it would
        // let the layout cut the text).
        etichetta->setMinimumWidth(std::max(120, etichetta->sizeHint().width()));
        g->addWidget(etichetta, r, 0);
        auto *h = new QHBoxLayout;
        h->setSpacing(4);
        for (QWidget *w : ws)
            h->addWidget(w);
        h->addStretch(1);
        g->addLayout(h, r++, 1);
    };

    ButtonDataNRegistrazione = PulsanteComando(this, "ButtonDataNRegistrazione", QStringLiteral("&Data e Numero Reg."));
    EditDataRegistrazione = CampoTesto(this, "EditDataRegistrazione", true, 0, 10);
    EditNRegistrazione = CampoTesto(this, "EditNRegistrazione", true, 0, 5);
    auto *bEs = PulsanteComando(this, "ButtonEsercizio", QStringLiteral("E&sercizio"));
    EditEsercizio = CampoTesto(this, "EditEsercizio", true, 0, 10);
    auto *bCi = PulsanteComando(this, "ButtonCodiceInterno", QStringLiteral("Cod. int."));
    bCi->setFocusPolicy(Qt::NoFocus);
    EditCodiceInterno = CampoTesto(this, "EditCodiceInterno", true, 0, 8);
    fila(ButtonDataNRegistrazione, {EditDataRegistrazione, EditNRegistrazione, bEs, EditEsercizio, bCi,
                                    EditCodiceInterno});

    ButtonCausale = PulsanteComando(this, "ButtonCausale", QStringLiteral("Ca&usale"));
    EditCausale = CampoTesto(this, "EditCausale", false, 0, 5);
    EditDescrizioneCausale = CampoTesto(this, "EditDescrizioneCausale", true);
    EditDescrizioneCausale->setMinimumWidth(300);
    fila(ButtonCausale, {EditCausale, EditDescrizioneCausale});

    ButtonRegIva = PulsanteComando(this, "ButtonRegIva", QStringLiteral("Reg. I&va"));
    EditTipoRegIva = CampoTesto(this, "EditTipoRegIva", true, 0, 2);
    EditNRegIva = CampoTesto(this, "EditNRegIva", true, 0, 3);
    LabelCompLiqIva = new QLabel(QStringLiteral("Competenza liq. IVA"), this);
    auto *bAnno = PulsanteComando(this, "ButtonAnnoCompLiqIva", QStringLiteral("Anno"));
    EditAnnoCompLiqIva = CampoTesto(this, "EditAnnoCompLiqIva", false, 0, 4);
    auto *bMese = PulsanteComando(this, "ButtonMeseCompLiqIva", QStringLiteral("Mese"));
    EditMeseCompLiqIva = CampoTesto(this, "EditMeseCompLiqIva", false, 0, 2);
    // A year of four digits and a month of two, as the store takes them.
    EditAnnoCompLiqIva->setMaxLength(4);
    EditMeseCompLiqIva->setMaxLength(2);
    // The pattern starts from zero digits, so the period may be left blank. A validator checks
    // what is typed, not what setText writes when a stored entry is loaded.
    EditAnnoCompLiqIva->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), EditAnnoCompLiqIva));
    EditMeseCompLiqIva->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), EditMeseCompLiqIva));
    ButtonNProtocollo = PulsanteComando(this, "ButtonNProtocollo", QStringLiteral("N. Pro&t."));
    EditNProtocollo = CampoTesto(this, "EditNProtocollo", true, 0, 7);
    fila(ButtonRegIva, {EditTipoRegIva, EditNRegIva, LabelCompLiqIva, bAnno, EditAnnoCompLiqIva, bMese,
                        EditMeseCompLiqIva, ButtonNProtocollo, EditNProtocollo});
    // These buttons have no member of their own. They are kept as dynamic properties of the page,
    // and applicaCausale fetches them by name to show or hide them with their fields: the names
    // here and there must be the same, as an unknown property would give it a null pointer.
    setProperty("bAnno", QVariant::fromValue<QObject *>(bAnno));
    setProperty("bMese", QVariant::fromValue<QObject *>(bMese));
    connect(bAnno, &QPushButton::clicked, EditAnnoCompLiqIva, [this] { EditAnnoCompLiqIva->setFocus(); });
    connect(bMese, &QPushButton::clicked, EditMeseCompLiqIva, [this] { EditMeseCompLiqIva->setFocus(); });

    auto *bDataDoc = PulsanteComando(this, "ButtonDataDoc", QStringLiteral("Data doc."));
    EditDataDoc = new TEditData(this);
    EditDataDoc->setObjectName("EditDataDoc");
    LarghezzaInCaratteri(EditDataDoc, 10);
    auto *bNDoc = PulsanteComando(this, "ButtonNDoc", QStringLiteral("Numero doc."));
    EditNDoc = CampoTesto(this, "EditNDoc", false, 0, 20);
    EditNDoc->setMaxLength(20);
    fila(bDataDoc, {EditDataDoc, bNDoc, EditNDoc});
    setProperty("bDataDoc", QVariant::fromValue<QObject *>(bDataDoc));
    setProperty("bNDoc", QVariant::fromValue<QObject *>(bNDoc));

    auto *bImp = PulsanteComando(this, "ButtonImporto", QStringLiteral("Importo"));
    EditImporto = CampoTesto<TEditVirgola>(this, "EditImporto", false, 0, 14);
    EditImporto->setAlignment(Qt::AlignRight);
    ButtonImponibile = PulsanteComando(this, "ButtonImponibile", QStringLiteral("Imponi&bile"));
    EditImponibile = CampoTesto<TEditVirgola>(this, "EditImponibile", false, 0, 14);
    EditImponibile->setAlignment(Qt::AlignRight);
    fila(bImp, {EditImporto, ButtonImponibile, EditImponibile});

    ButtonPersona = PulsanteComando(this, "ButtonPersona", QStringLiteral("&Cliente"));
    EditPersona = CampoTesto(this, "EditPersona", false, 20, 8); // a party's code: PNOTA.CODICECLIENTE, CODICEFORNITORE
    EditRagSocPersona = CampoTesto(this, "EditRagSocPersona", true);
    EditRagSocPersona->setMinimumWidth(250);
    ButtonEdita = PulsanteComando(this, "ButtonEdita", QStringLiteral("&Edita"));
    fila(ButtonPersona, {EditPersona, EditRagSocPersona, ButtonEdita});

    ButtonPagamento = PulsanteComando(this, "ButtonPagamento", QStringLiteral("&Pagamento"));
    EditPagamento = CampoTesto(this, "EditPagamento", false, 0, 4);
    EditDescrizionePagamento = CampoTesto(this, "EditDescrizionePagamento", true);
    EditDescrizionePagamento->setMinimumWidth(250);
    fila(ButtonPagamento, {EditPagamento, EditDescrizionePagamento});

    ButtonDescrSuppl = PulsanteComando(this, "ButtonDescrSuppl", QStringLiteral("Descrizione supplementare"));
    EditDescrSuppl = CampoTesto(this, "EditDescrSuppl", true, 0, 30);
    fila(ButtonDescrSuppl, {EditDescrSuppl});

    auto *bDiv = PulsanteComando(this, "ButtonDivisa", QStringLiteral("Divisa"));
    ComboDivisa = new QComboBox(this);
    ComboDivisa->setObjectName("ComboDivisa");
    ComboDivisa->setMinimumWidth(160);
    auto *bCambio = PulsanteComando(this, "ButtonCambio", QStringLiteral("Cambio"));
    EditCambio = CampoTesto<TEditCambio>(this, "EditCambio", false, 0, 12);
    fila(bDiv, {ComboDivisa, bCambio, EditCambio});
    setProperty("bDiv", QVariant::fromValue<QObject *>(bDiv));
    setProperty("bCambio", QVariant::fromValue<QObject *>(bCambio));
    for (QPushButton *b : {bEs, bDataDoc, bNDoc, bImp, bDiv, bCambio})
        b->setFocusPolicy(Qt::NoFocus);
    // The commands beside a field are reached by their key or a click: Tab
    // goes from field to field, so what is typed after it lands in a field
    // and not on a button (the supplementary description has no field to
    // type into and keeps its button in the chain).
    for (QPushButton *b : {ButtonDataNRegistrazione, ButtonCausale, ButtonRegIva, bAnno, bMese, ButtonNProtocollo,
                           ButtonImponibile, ButtonPersona, ButtonEdita, ButtonPagamento})
        b->setFocusPolicy(Qt::NoFocus);
    // The VAT period is typed, when at all, once the header is: Tab reaches
    // it after the last field of the header, not before the document date
    // (the caret goes there from the reason, and Tab would never come back).
    QWidget::setTabOrder(EditCambio, EditAnnoCompLiqIva);
    QWidget::setTabOrder(EditAnnoCompLiqIva, EditMeseCompLiqIva);
    // What the reason shows or hides keeps its place (the rows do not move).
    TieniPosto({ButtonRegIva, EditTipoRegIva, EditNRegIva, LabelCompLiqIva, bAnno, EditAnnoCompLiqIva, bMese,
                EditMeseCompLiqIva, ButtonNProtocollo, EditNProtocollo, bDataDoc, EditDataDoc, bNDoc, EditNDoc,
                ButtonImponibile, EditImponibile, ButtonPersona, ButtonEdita, EditPersona, EditRagSocPersona,
                ButtonPagamento, EditPagamento, EditDescrizionePagamento, ButtonDescrSuppl, EditDescrSuppl, bDiv,
                ComboDivisa, bCambio, EditCambio});

    // Balance, store and cancel.
    auto *hq = new QHBoxLayout;
    auto *bQ = PulsanteComando(this, "ButtonQuadratura", QStringLiteral("Quadratura"));
    bQ->setFocusPolicy(Qt::NoFocus);
    EditQuadratura = CampoTesto(this, "EditQuadratura", true, 0, 14);
    EditQuadratura->setAlignment(Qt::AlignRight);
    EditSegnoQuadratura = CampoTesto(this, "EditSegnoQuadratura", true, 0, 1);
    ButtonMemorizza = PulsanteComando(this, "ButtonMemorizza", QStringLiteral("&Memorizza"));
    ButtonAnnulla = PulsanteComando(this, "ButtonAnnulla", QStringLiteral("&Annulla"));
    hq->addWidget(bQ);
    hq->addWidget(EditQuadratura);
    hq->addWidget(EditSegnoQuadratura);
    hq->addStretch(1);
    hq->addWidget(ButtonMemorizza);
    hq->addWidget(ButtonAnnulla);
    v->addLayout(hq);

    // Rows.
    PanelMostraMovimenti = new QWidget(this);
    // This panel and PanelMovimenti take each other's place: applicaCausale shows the button while
    // the entry has no rows, and the grids once it has some.
    PanelMostraMovimenti->setObjectName("PanelMostraMovimenti");
    auto *hm = new QHBoxLayout(PanelMostraMovimenti);
    ButtonMostraMovimenti = PulsanteComando(PanelMostraMovimenti, "ButtonMostraMovimenti", QStringLiteral("M&ostra movimenti"));
    hm->addStretch(1);
    hm->addWidget(ButtonMostraMovimenti);
    hm->addStretch(1);
    v->addWidget(PanelMostraMovimenti);
    PanelMovimenti = new QWidget(this);
    PanelMovimenti->setObjectName("PanelMovimenti");
    auto *vm = new QVBoxLayout(PanelMovimenti);
    vm->setContentsMargins(0, 0, 0, 0);
    vm->setSpacing(2);
    vm->addWidget(new QLabel(QStringLiteral("Movimenti: sezione principale"), PanelMovimenti));
    // Account codes and amounts are given a sample text, so that they are shown whole; the sign,
    // the side and the descriptions have plain pixel widths. The titles must stay in the order of
    // the C1 column constants.
    GridMovimenti1 = tabella(PanelMovimenti, "GridMovimenti1",
                             {"Conto", "D/A", "Descrizione Conto", "Importo/Impon.", "Descrizione Suppl."},
                             {"00000000000", 25, 180, "-999.999.999,99", 160});
    GridMovimenti1->setItemDelegateForColumn(C1Descrizione,
                                             new DelegatoLunghezza(LunghezzaDescrizioneRiga, GridMovimenti1));
    // The account's description takes the room the grid has left: no
    // description is cut while the grid shows empty space beside it.
    GridMovimenti1->horizontalHeader()->setSectionResizeMode(C1DescrizioneConto, QHeaderView::Stretch);
    // The factors 3 and 2 share the height that is left: with 500 pixels to spare the plain rows
    // get about 300 and the VAT rows about 200.
    vm->addWidget(GridMovimenti1, 3);
    vm->addWidget(new QLabel(QStringLiteral("Movimenti: sezione IVA"), PanelMovimenti));
    GridMovimenti2 = tabella(PanelMovimenti, "GridMovimenti2",
                             {"Cod.Iva", "Descrizione C.Iva", "%Iva", "Conto", "D/A", "Imponibile", "Imposta",
                              "DescrizioneSupplementare"},
                             {50, 140, 35, "00000000000", 25, "-999.999.999,99", "-999.999.999,99", 100});
    // Hidden, not left out: the column keeps its place, so the numbers of the other columns do not
    // move and its cells can still hold data.
    GridMovimenti2->setColumnHidden(C2Descrizione, true);
    vm->addWidget(GridMovimenti2, 2);
    ButtonCalcolaSaldo = PulsanteComando(PanelMovimenti, "ButtonCalcolaSaldo", QStringLiteral("F7 Calc. saldo"));
    vm->addWidget(ButtonCalcolaSaldo);
    v->addWidget(PanelMovimenti, 1);
    PanelMovimenti->hide();
    v->addStretch(0);

    // Single shot and restarted at each change of the text: the archive is read once, 400
    // milliseconds after the last key, and not at each character of a code.
    TimerPersona.setSingleShot(true);
    TimerPersona.setInterval(400);
    TimerPagamento.setSingleShot(true);
    TimerPagamento.setInterval(400);

    // The function is captured by value, so each button keeps its own copy after the constructor
    // has returned. Clicks run inside ui::guard, like the timers and the cell changes below.
    auto azione = [this](QPushButton *b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [f] { ui::guard(f); });
    };
    azione(ButtonDataNRegistrazione, [this] { dataRegistrazione(); });
    azione(ButtonCausale, [this] { cercaCausale(); });
    azione(ButtonRegIva, [this] { cercaRegIva(); });
    azione(ButtonNProtocollo, [this] { ProtocolloManuale(); });
    azione(ButtonImponibile, [this] { ImponibileAutomatico(); });
    azione(ButtonPersona, [this] { cercaPersona(); });
    azione(ButtonEdita, [this] { editaPersona(); });
    azione(ButtonPagamento, [this] { cercaPagamento(); });
    azione(ButtonDescrSuppl, [this] { descrizioneSupplementare(); });
    azione(ButtonMostraMovimenti, [this] { MostraMovimenti(); });
    azione(ButtonCalcolaSaldo, [this] { saldoRiga(); });

    // textChanged is emitted by setText as well as by typing. The old name goes at once, so a name
    // never stands beside a code it does not belong to, and the new one arrives when the timer
    // fires. Code that sets the field and wants the name immediately calls decodificaPersona
    // itself.
    connect(EditPersona, &QLineEdit::textChanged, this, [this] {
        TimerPersona.stop();
        EditRagSocPersona->clear();
        TimerPersona.start();
    });
    connect(&TimerPersona, &QTimer::timeout, this, [this] { ui::guard([this] { decodificaPersona(); }); });
    connect(EditPagamento, &QLineEdit::textChanged, this, [this] {
        TimerPagamento.stop();
        EditDescrizionePagamento->clear();
        TimerPagamento.start();
    });
    connect(&TimerPagamento, &QTimer::timeout, this, [this] { ui::guard([this] { decodificaPagamento(); }); });
    // `activated` comes from a choice of the user and not from setCurrentIndex, so loading a
    // stored entry does not replace its exchange rate with the one in the currency table.
    connect(ComboDivisa, &QComboBox::activated, this, [this](int i) { divisaScelta(i); });
    // A cell typed is decoded (an account, a VAT code) from the archive.
    connect(GridMovimenti1, &QTableWidget::cellChanged, this,
            [this](int r, int c) { ui::guard([&] { cellaCambiata1(r, c); }); });
    connect(GridMovimenti2, &QTableWidget::cellChanged, this,
            [this](int r, int c) { ui::guard([&] { cellaCambiata2(r, c); }); });

    for (QObject *o : {static_cast<QObject *>(EditCausale), static_cast<QObject *>(EditPersona),
                       static_cast<QObject *>(GridMovimenti1), static_cast<QObject *>(GridMovimenti2),
                       static_cast<QObject *>(EditImporto), static_cast<QObject *>(EditImponibile),
                       static_cast<QObject *>(EditCambio)})
        o->installEventFilter(this);
}

// The reason comes first while it can still be chosen. Once applicaCausale has hooked one and
// disabled its field, the caret starts from the document date.
QWidget *TPartitaEdit2Frame::PrimoControllo() const
{
    return EditCausale->isEnabled() ? static_cast<QWidget *>(EditCausale) : static_cast<QWidget *>(EditDataDoc);
}

// Fills the currency list and brings the page to the state without a reason. It reads through
// Sessione and DataModule, so both must be set by then. It can be called again: the lists are
// emptied first.
void TPartitaEdit2Frame::Inizializza()
{
    DataModule->ResetCausale(m_causale);
    ComboDivisa->clear();
    ComboCodDivisa.clear();
    ComboCambioDivisa.clear();
    // The combo and the two lists run in parallel: one index gives description, code and rate of
    // the same currency. Entry 0 is blank in all three, so a currency can also be taken away;
    // adding to one list alone would shift the others.
    ComboDivisa->addItem(QString());
    ComboCodDivisa << QString();
    ComboCambioDivisa << QString();
    // The return inside this lambda leaves the lambda alone: without the currency table the combo
    // keeps its blank entry, and the rest of the page is still initialised.
    ui::guard([this] {
        // An archive kept by an older suite may lack the currency table.
        if (!Sessione->IBDatabase1.tableExists(QStringLiteral("DIVISE")))
            return;
        db::Transaction tr(Sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        for (const journal::intra::Divisa &d : journal::intra::Divise(Sessione->IBDatabase1, tr)) {
            ComboDivisa->addItem(d.descrizione);
            ComboCodDivisa << d.codice;
            // A rate keeps its own decimals (up to the column's six), as the
            // stored entry's rate is shown.
            ComboCambioDivisa << (d.cambio ? fmt::formatFloat(QStringLiteral("0.######"), *d.cambio) : QString());
        }
    });
    m_contoErarioAcq = Sessione->ValoreTabX(QStringLiteral("ContoErarioIVAAcq"), false).trimmed();
    m_contoErarioVen = Sessione->ValoreTabX(QStringLiteral("ContoErarioIVAVen"), false).trimmed();
    applicaCausale(false);
}

// Switches the page's command buttons together. applicaCausale reads the state of ButtonMemorizza
// to know whether the page is enabled, so that button has to stay in this list.
void TPartitaEdit2Frame::AbilitaControlli(bool a)
{
    for (QPushButton *b : {ButtonMemorizza, ButtonAnnulla, ButtonDataNRegistrazione, ButtonCausale, ButtonRegIva,
                           ButtonNProtocollo, ButtonPersona, ButtonEdita, ButtonPagamento, ButtonMostraMovimenti})
        b->setEnabled(a);
    // The loop has just enabled the reason button along with the others. It is taken back here
    // when a reason is already hooked, since the reason cannot be changed within the same entry.
    if (a)
        ButtonCausale->setEnabled(m_causale.Codice.isEmpty());
}

// Empties the fields before another entry is loaded. The grids and m_memorizzata are not touched
// here: the two callers replace them right after. The withholding mark goes too, so that one
// entry's payment date cannot be written by the store of another.
void TPartitaEdit2Frame::svuota()
{
    // A counter and not a flag, so that writes by the program can be nested: it is back at zero
    // when the outermost one ends.
    ++m_scrivendo;
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->clear();
    // Index -1 means no currency selected, which is not the same as the blank entry at index 0.
    ComboDivisa->setCurrentIndex(-1);
    m_note.clear();
    m_descrMostrata.clear();
    --m_scrivendo;
    m_fattRaId.clear();
    m_fattRaDataPagamento = QDate();
}

// Forgets the withholding invoice marked by CheckRitAcc. That is all a cancelled entry needs here,
// because the payment date is not written to the archive before the store.
void TPartitaEdit2Frame::Annullato()
{
    m_fattRaId.clear();
    m_fattRaDataPagamento = QDate();
}

// The field has room for a preview, so the whole note is kept in m_note and the field shows its
// first 30 characters.
void TPartitaEdit2Frame::SettaTestoNote(const QString &t)
{
    m_note = t;
    EditDescrSuppl->setText(platform::primiCaratteri(t, 30));
    // Read back from the field and not taken from the text passed in: TestoNote compares it with
    // the field later, and the two must be equal as long as nobody has changed it.
    m_descrMostrata = EditDescrSuppl->text();
}

QString TPartitaEdit2Frame::TestoNote() const
{
    // A note of 50 characters shows its first 30. While the field still holds those 30, the whole
    // 50 are returned; if the field has been given another text since, that text counts as the
    // note.
    return EditDescrSuppl->text() != m_descrMostrata ? EditDescrSuppl->text() : m_note;
}

// Prepares the page for a new entry, whose header already exists in the archive as a placeholder
// under this key. Date, number, accounting year and any reason come from it; if it is not found
// those fields stay blank.
void TPartitaEdit2Frame::SettaPerInserimento(const QString &codiceInterno)
{
    svuota();
    // The placeholder was committed by a transaction of the window's own just
    // now: read it through a transaction that sees every commit, not through
    // the session's snapshot, which may be older than the placeholder.
    db::Transaction lettura(Sessione->IBDatabase1, db::TransactionParams::readCommitted());
    lettura.start();
    if (const std::optional<journal::partita::Segnaposto> p =
            journal::partita::LeggiSegnaposto(Sessione->IBDatabase1, lettura, codiceInterno.toLongLong())) {
        EditDataRegistrazione->setText(sqlData(p->dataRegistrazione));
        EditNRegistrazione->setText(p->nRegistrazione);
        EditEsercizio->setText(p->esercizio == QLatin1String("C")   ? QStringLiteral("CORRENTE")
                               : p->esercizio == QLatin1String("P") ? QStringLiteral("PRECEDENTE")
                                                                    : QString());
        EditCausale->setText(p->causale);
    }
    m_memorizzata = ledger::TPNota(); // a new entry's placeholder holds nothing more
    EditCodiceInterno->setText(codiceInterno);
    m_note.clear();
    // The rows are loaded before the reason is hooked, because applicaCausale looks at the grids
    // to choose between the rows and the button that opens them.
    CaricaGriglie(codiceInterno);
    AgganciaCausale(EditCausale->text());
}

// Loads a stored entry. The order counts: empty the page, keep the stored values in m_memorizzata,
// load the rows, hook the reason, and then fill the fields, since many of them are filled or left
// blank by the flags of the reason just hooked.
void TPartitaEdit2Frame::SettaPerEditazione(const TRigaCorrente &riga)
{
    svuota();
    const QString chiave = riga.testo("CODICEINTERNO");
    m_memorizzata = ledger::TPNota();
    // Besides what the store needs, dataRegistrazione reads the stored date, register and protocol
    // number from here, to tell when the entry is back in its own year and register.
    m_memorizzata.LineaDocumento = riga.testo("LINEADOCUMENTO");
    m_memorizzata.IdDocumento = int32_t(riga.valore("IDDOCUMENTO").toLongLong());
    m_memorizzata.NRigaBollato = int32_t(riga.valore("NRIGABOLLATO").toLongLong());
    const QVariant flag = riga.valore("FLAGCLIFOR");
    // A null flag becomes 2. Read straight as a number it would be 0 and could no longer be told
    // from a stored 0.
    m_memorizzata.FlagCliFor = flag.isNull() ? 2 : int16_t(flag.toInt());
    m_memorizzata.NumeroPartita = riga.testo("NUMEROPARTITA");
    // What the entry holds in the fields its reason hides: the store keeps
    // it (journal::RegistrazioneDaScrivere), the user never saw it to clear.
    m_memorizzata.DescrizioneSupplementare = riga.testo("DESCRIZIONESUPPLEMENTARE");
    m_memorizzata.NDocumento = riga.testo("NDOCUMENTO");
    m_memorizzata.DataDocumento = riga.valore("DATADOCUMENTO").toDate();
    m_memorizzata.TipoRegistroIva = riga.testo("TIPOREGISTROIVA");
    m_memorizzata.NRegistroIva = int16_t(riga.valore("NREGISTROIVA").toInt());
    m_memorizzata.DataRegistrazione = riga.valore("DATAREGISTRAZIONE").toDate();
    m_memorizzata.NProtocollo = int32_t(riga.valore("NPROTOCOLLO").toLongLong());
    m_memorizzata.CodiceCliente = riga.testo("CODICECLIENTE");
    m_memorizzata.CodiceFornitore = riga.testo("CODICEFORNITORE");
    m_memorizzata.Importo = db::toImporto(riga.valore("IMPORTO"));
    m_memorizzata.Imponibile = db::toImporto(riga.valore("IMPONIBILE"));
    m_memorizzata.Pagamento = int32_t(riga.valore("PAGAMENTO").toLongLong());
    m_memorizzata.Divisa = int16_t(riga.valore("DIVISA").toInt());
    m_memorizzata.Cambio = riga.valore("CAMBIO").toDouble();
    // The numeric members alone cannot tell an empty column from a stored zero: a null exchange
    // rate, for one, reads as 0. These flags keep the difference.
    ledger::TPNotaDigitata memorizzata;
    memorizzata.Note = riga.testo("NOTE");
    memorizzata.ImportoVuoto = riga.valore("IMPORTO").isNull();
    memorizzata.ImponibileVuoto = riga.valore("IMPONIBILE").isNull();
    memorizzata.CambioVuoto = riga.valore("CAMBIO").isNull();
    m_memorizzata.Digitata = memorizzata;
    EditCodiceInterno->setText(chiave);
    CaricaGriglie(chiave);
    EditDataRegistrazione->setText(sqlData(riga.valore("DATAREGISTRAZIONE").toDate()));
    EditNRegistrazione->setText(riga.testo("NREGISTRAZIONE"));
    EditCausale->setText(riga.testo("CAUSALE"));
    // From here on m_causale holds this entry's reason, or the reset one when the code cannot be
    // decoded; in that case the fields that depend on a flag follow the reset values.
    AgganciaCausale(EditCausale->text());
    const QString es = riga.testo("ESERCIZIO").trimmed();
    EditEsercizio->setText(es == QLatin1String("C")   ? QStringLiteral("CORRENTE")
                           : es == QLatin1String("P") ? QStringLiteral("PRECEDENTE")
                                                      : QString());
    const ledger::TCausale &c = m_causale;
    // Both an empty register type and "0" mean that the reason has no VAT register; applicaCausale
    // uses the same test, and the two must agree.
    const bool registro = !c.TipoRegistroIva.trimmed().isEmpty() && c.TipoRegistroIva.trimmed() != QLatin1String("0");
    // applicaCausale has just written the reason's own register here. The entry's register
    // replaces it, since the two may differ: with register 1 in the reason and 2 in the entry, the
    // page ends up showing 2.
    EditTipoRegIva->setText(registro ? riga.testo("TIPOREGISTROIVA") : QString());
    EditNRegIva->setText(registro ? riga.testo("NREGISTROIVA") : QString());
    EditNProtocollo->setText(c.NumeroProtocollo ? riga.testo("NPROTOCOLLO") : QString());
    EditDataDoc->setText(c.DataDocumento && !riga.valore("DATADOCUMENTO").isNull()
                             ? sqlData(riga.valore("DATADOCUMENTO").toDate())
                             : QString());
    EditNDoc->setText(c.NumeroDocumento ? riga.testo("NDOCUMENTO") : QString());
    auto importo = [&](const char *col) {
        const QVariant v = riga.valore(col);
        // Its own decimals: an entry stored again unchanged keeps its amounts;
        // grouped and to the cent, as the view page shows it.
        return v.isNull() ? QString() : journal::ImportoMemorizzatoMostrato(db::toImporto(v));
    };
    EditImporto->setText(importo("IMPORTO"));
    EditImponibile->setText(c.Imponibile ? importo("IMPONIBILE") : QString());
    ++m_scrivendo;
    if (c.Soggetto == 0)
        EditPersona->setText(riga.testo("CODICECLIENTE"));
    else if (c.Soggetto == 1)
        EditPersona->setText(riga.testo("CODICEFORNITORE"));
    else
        EditPersona->clear();
    --m_scrivendo;
    // Counts the stored party as already handled. Leaving the field without a change then does not
    // propose payment terms again or repeat the withholding check.
    m_personaPrecedente = EditPersona->text();
    EditPagamento->setText(c.CodicePagamento ? riga.testo("PAGAMENTO") : QString());
    // Here the field shows the entry's supplementary description, while m_note holds its notes, a
    // separate column. TestoNote gives back the notes as long as the field is not changed.
    if (c.DescrizioneAggiuntiva) {
        EditDescrSuppl->setText(riga.testo("DESCRIZIONESUPPLEMENTARE"));
        m_note = riga.testo("NOTE");
    } else {
        EditDescrSuppl->clear();
        m_note.clear();
    }
    m_descrMostrata = EditDescrSuppl->text();
    if (c.Divisa) {
        const int i = ComboCodDivisa.indexOf(riga.testo("DIVISA"));
        // An empty code would be found at index 0, the blank entry, so it is handled apart and
        // leaves no selection. A code missing from the currency table gives -1 as well.
        ComboDivisa->setCurrentIndex(riga.testo("DIVISA").isEmpty() ? -1 : i);
        const QVariant cambio = riga.valore("CAMBIO");
        EditCambio->setText(cambio.isNull() ? QString() : fmt::formatFloat(QStringLiteral("0.######"), cambio.toDouble()));
    } else {
        ComboDivisa->setCurrentIndex(-1);
        EditCambio->clear();
    }
    EditAnnoCompLiqIva->setText(riga.testo("ANNOCOMPLIQIVA"));
    EditMeseCompLiqIva->setText(riga.testo("MESECOMPLIQIVA"));
    // Setting the two codes has started their timers. They are stopped and the codes decoded at
    // once, so the names appear with the entry and the archive is not read a second time later.
    TimerPersona.stop();
    decodificaPersona();
    TimerPagamento.stop();
    decodificaPagamento();
}

// --- reason -------------------------------------------------------------------------

bool TPartitaEdit2Frame::AgganciaCausale(const QString &codice)
{
    // Hooks the reason with this code and adapts the page to it. The code must be an integer
    // before DataModule is asked for it. False means that no reason is hooked, and the page is
    // then laid out without one.
    DataModule->ResetCausale(m_causale);
    qint64 n = 0;
    bool ok = false;
    if (!codice.trimmed().isEmpty() && journal::LeggiIntero(codice, n))
        ok = DataModule->DecodificaCausale(codice.trimmed(), m_causale);
    // Whatever a failed decoding has left in m_causale is dropped. The rest of the page reads an
    // empty Codice as "no reason yet", so a half-filled reason must not remain.
    if (!ok)
        DataModule->ResetCausale(m_causale);
    applicaCausale(ok);
    return ok;
}

// Brings the whole page in line with m_causale: which fields are visible, how the party button is
// called, whether the reason is still free and whether the rows are shown. The argument only
// decides whether the reason's register is written into its fields.
void TPartitaEdit2Frame::applicaCausale(bool decodificata)
{
    const ledger::TCausale &c = m_causale;
    EditDescrizioneCausale->setText(c.Descrizione);
    const bool registro = !c.TipoRegistroIva.trimmed().isEmpty() && c.TipoRegistroIva.trimmed() != QLatin1String("0");
    // Fetches a caption button that the constructor stored as a property of the page under this
    // name.
    auto w = [this](const char *p) { return qobject_cast<QWidget *>(property(p).value<QObject *>()); };
    for (QWidget *x : {static_cast<QWidget *>(ButtonRegIva), static_cast<QWidget *>(EditTipoRegIva),
                       static_cast<QWidget *>(EditNRegIva), static_cast<QWidget *>(LabelCompLiqIva), w("bAnno"),
                       static_cast<QWidget *>(EditAnnoCompLiqIva), w("bMese"),
                       static_cast<QWidget *>(EditMeseCompLiqIva)})
        x->setVisible(registro);
    if (registro && decodificata) {
        EditTipoRegIva->setText(c.TipoRegistroIva.trimmed());
        EditNRegIva->setText(QString::number(c.NRegistroIva));
    }
    // A protocol number needs both: a VAT register to be counted in, and a reason that asks for
    // it.
    ButtonNProtocollo->setVisible(registro && c.NumeroProtocollo);
    EditNProtocollo->setVisible(registro && c.NumeroProtocollo);
    w("bDataDoc")->setVisible(c.DataDocumento);
    EditDataDoc->setVisible(c.DataDocumento);
    w("bNDoc")->setVisible(c.NumeroDocumento);
    EditNDoc->setVisible(c.NumeroDocumento);
    ButtonImponibile->setVisible(c.Imponibile);
    EditImponibile->setVisible(c.Imponibile);
    ButtonPagamento->setVisible(c.CodicePagamento);
    EditPagamento->setVisible(c.CodicePagamento);
    EditDescrizionePagamento->setVisible(c.CodicePagamento);
    ButtonDescrSuppl->setVisible(c.DescrizioneAggiuntiva);
    EditDescrSuppl->setVisible(c.DescrizioneAggiuntiva);
    w("bDiv")->setVisible(c.Divisa);
    ComboDivisa->setVisible(c.Divisa);
    w("bCambio")->setVisible(c.Divisa);
    EditCambio->setVisible(c.Divisa);
    const bool soggetto = c.Soggetto == 0 || c.Soggetto == 1;
    for (QWidget *x : {static_cast<QWidget *>(ButtonPersona), static_cast<QWidget *>(ButtonEdita),
                       static_cast<QWidget *>(EditPersona), static_cast<QWidget *>(EditRagSocPersona)})
        x->setVisible(soggetto);
    // 0 stands for a customer and 1 for a supplier. m_tipoSoggetto keeps the kind for the methods
    // that decode, search and edit the party, which choose the archive by it.
    if (c.Soggetto == 0) {
        ButtonPersona->setText(QStringLiteral("&Cliente"));
        m_tipoSoggetto = 0;
    } else if (c.Soggetto == 1) {
        ButtonPersona->setText(QStringLiteral("&Fornitore"));
        m_tipoSoggetto = 1;
    }
    // Once a reason is hooked it stays for the whole entry.
    const bool libera = c.Codice.isEmpty();
    // The button also needs the page to be enabled, and the state of ButtonMemorizza tells that.
    // Without this test, hooking or resetting a reason could enable a button that AbilitaControlli
    // had switched off.
    ButtonCausale->setEnabled(libera && ButtonMemorizza->isEnabled());
    EditCausale->setEnabled(libera);
    // A grid with a single blank row counts as empty, because that row is just the place to type
    // in. With one blank row in each grid the button is shown; a second row, or one filled cell
    // row, brings up the grids.
    const bool righe = GridMovimenti1->rowCount() > 1 || GridMovimenti2->rowCount() > 1 ||
                       (GridMovimenti1->rowCount() == 1 && !rigaVuota1(0)) ||
                       (GridMovimenti2->rowCount() == 1 && !rigaVuota2(0));
    PanelMovimenti->setVisible(righe);
    PanelMostraMovimenti->setVisible(!righe);
    // Rows can be opened only under a hooked reason.
    ButtonMostraMovimenti->setEnabled(!libera);
    m_causalePrecedente = EditCausale->text();
    // The focus moves only if the page is on screen, so preparing it while hidden does not take
    // the caret from another one. It comes last because PrimoControllo depends on the reason field
    // having been enabled or disabled above.
    if (isVisible()) {
        if (QWidget *p = PrimoControllo())
            p->setFocus();
    }
}

void TPartitaEdit2Frame::cercaCausale()
{
    QString codice;
    DataModule->RicercaCausale(EditCausale->text(), codice);
    // An empty code means that nothing was chosen: the page stays as it was.
    if (codice.isEmpty())
        return;
    EditCausale->setText(codice);
    // The caret goes to the reason first. If the reason is hooked, AgganciaCausale moves it on to
    // the document date; if not, it stays here for another try.
    EditCausale->setFocus();
    AgganciaCausale(codice);
}

// --- header inputs ---------------------------------------------------------------------

void TPartitaEdit2Frame::dataRegistrazione()
{
    // The dialog starts from the entry's date, or from today when there is none. A cancelled
    // dialog or a date that cannot be read changes nothing.
    TDataRegForm f(window(), Sessione);
    f.EditDataRegistrazione->setText(EditDataRegistrazione->text().isEmpty() ? sqlData(QDate::currentDate())
                                                                            : EditDataRegistrazione->text());
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    const QDate d = fmt::strToDate(f.EditDataRegistrazione->text().trimmed());
    if (!d.isValid())
        return;
    // The old date has to be read before the field is overwritten: the comparison of the years
    // below needs both.
    const QDate prima = fmt::strToDate(EditDataRegistrazione->text().trimmed());
    EditDataRegistrazione->setText(sqlData(d));
    // A protocol number runs per register and year: one of another year is
    // none of this year's (as one of another register), and the store gives
    // the entry the next number of its new year. Put back in the year and
    // register it is stored with, the entry shows its own number again.
    if (prima.isValid() && prima.year() != d.year()) {
        // An entry stored last year with protocol 15 and moved to this year shows a blank
        // protocol. Moved back to last year, with the register it was stored in, it shows 15
        // again; with another register the field stays blank.
        const ledger::TPNota &m = m_memorizzata;
        const bool suo = m.NProtocollo > 0 && m.DataRegistrazione.isValid() && m.DataRegistrazione.year() == d.year() &&
                         !m.TipoRegistroIva.trimmed().isEmpty() &&
                         EditTipoRegIva->text().trimmed() == m.TipoRegistroIva.trimmed() &&
                         EditNRegIva->text().trimmed().toLongLong() == m.NRegistroIva && m_causale.NumeroProtocollo;
        if (suo)
            EditNProtocollo->setText(QString::number(m.NProtocollo));
        else
            EditNProtocollo->clear();
    }
    // The day's next number with the entry's own header left out: a new
    // entry's placeholder already holds a number of its day, and an entry
    // does not take a number from itself. What others committed counts.
    EditNRegistrazione->setText(QString::number(
        ledger::NRegistrazioneSuccessiva(Sessione->IBDatabase1, d, EditCodiceInterno->text().trimmed().toLongLong())));
}

void TPartitaEdit2Frame::cercaRegIva()
{
    QString tipo = EditTipoRegIva->text(), numero = EditNRegIva->text();
    if (!DataModule->RicercaRegIva(tipo, numero))
        return;
    // Protocol numbers run per register, so a number from the old register means nothing in the
    // new one. The comparison must come before the fields are overwritten; choosing the same
    // register again keeps the number.
    if (tipo != EditTipoRegIva->text() || numero != EditNRegIva->text())
        EditNProtocollo->clear();
    EditTipoRegIva->setText(tipo);
    EditNRegIva->setText(numero);
}

// Asks for a protocol number until it is a positive integer not yet used, or until the user
// cancels, which leaves the field as it was. The text typed last is offered again after each
// warning, so it can be corrected.
void TPartitaEdit2Frame::ProtocolloManuale()
{
    QString risposta = EditNProtocollo->text();
    for (;;) {
        if (!ui::input(QStringLiteral("Modifica numero protocollo"), QStringLiteral("Impostare il numero di protocollo:"),
                       risposta))
            return;
        if (risposta.trimmed().isEmpty()) {
            ui::warning(QStringLiteral("Inserire un numero protocollo"));
            continue;
        }
        qint64 n = 0;
        // The upper limit is the largest signed 32-bit integer: the entry keeps its protocol
        // number in an int32_t, and a larger one would not fit.
        if (!journal::LeggiIntero(risposta, n) || n <= 0 || n > 2147483647) {
            ui::warning(QStringLiteral("Attenzione: il numero protocollo deve essere un numero intero positivo"));
            continue;
        }
        const QDate data = fmt::strToDate(EditDataRegistrazione->text());
        // Opened anew at each attempt and after the question has been answered, so the check sees
        // the numbers other users have committed in the meantime and no transaction stays open
        // while the user is typing.
        db::Transaction tr(Sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        if (!journal::partita::ProtocolloUsato(Sessione->IBDatabase1, tr, EditTipoRegIva->text(),
                                               EditNRegIva->text().trimmed().toLongLong(),
                                               (data.isValid() ? data : QDate::currentDate()).year(),
                                               EditCodiceInterno->text().toLongLong(), n)) {
            EditNProtocollo->setText(QString::number(n));
            return;
        }
        ui::warning(QStringLiteral("Attenzione: il numero protocollo inserito è già stato assegnato"));
    }
}

// Shows the party's name for the code in the field. It runs from the timer and from the methods
// that set the code; stopping the timer first spares a second read of the same code. For an
// unknown code the name stays blank, since the change of the text has already cleared it.
void TPartitaEdit2Frame::decodificaPersona()
{
    TimerPersona.stop();
    const QString codice = EditPersona->text();
    if (codice.isEmpty())
        return;
    db::Transaction tr(Sessione->IBDatabase1, db::TransactionParams::readCommitted());
    tr.start();
    if (const std::optional<QString> r =
            journal::partita::RagioneSociale(Sessione->IBDatabase1, tr, m_tipoSoggetto == 1, codice))
        EditRagSocPersona->setText(*r);
}

void TPartitaEdit2Frame::decodificaPagamento()
{
    TimerPagamento.stop();
    qint64 n = 0;
    // Payment codes are integers, so any other text is not looked up and the description stays
    // blank.
    if (EditPagamento->text().isEmpty() || !journal::LeggiIntero(EditPagamento->text(), n))
        return;
    const dbutil::Descrizione d = dbutil::LeggiDescrizione(Sessione->IBDatabase1, {"PAGAMENT"}, n);
    if (d.presente())
        EditDescrizionePagamento->setText(d.testo());
}

// Proposes the payment terms stored with the party. It fills an empty field only: a code typed by
// the user, or loaded with the entry, is kept.
void TPartitaEdit2Frame::AgganciaPagamento()
{
    if (EditPersona->text().isEmpty() || !EditPagamento->text().isEmpty())
        return;
    db::Transaction tr(Sessione->IBDatabase1, db::TransactionParams::readCommitted());
    tr.start();
    if (const std::optional<QString> pagamento = journal::intra::PagamentoSoggetto(
            Sessione->IBDatabase1, tr, m_tipoSoggetto == 1, EditPersona->text())) {
        EditPagamento->setText(*pagamento);
        // Setting the code has cleared the description and started the timer; this call stops the
        // timer and shows the description right away.
        decodificaPagamento();
    }
}

// Handles a party code once it is complete: name, payment terms and, for a supplier, the
// withholding check. An unchanged code does nothing, so merely passing through the field asks no
// questions.
void TPartitaEdit2Frame::uscitaPersona()
{
    if (EditPersona->text() == m_personaPrecedente)
        return;
    // Set before the rest because CheckRitAcc can open warnings and dialogs: a further call with
    // the same code, even while one of them is open, returns at once.
    m_personaPrecedente = EditPersona->text();
    decodificaPersona();
    AgganciaPagamento();
    if (m_tipoSoggetto == 1)
        CheckRitAcc();
}

// Pads a numeric code with zeros to the width in the settings and then handles it like a code that
// has been left. With width 4, 12 becomes 0012 and 12345 stays as it is; a code that is not a
// number is not padded.
void TPartitaEdit2Frame::invioPersona()
{
    qint64 n = 0;
    if (journal::LeggiIntero(EditPersona->text(), n) && n >= 0) {
        bool ok = false;
        int larghezza = Sessione->ValoreTabX(QStringLiteral("CaratteriRiempimentoClienti"), false).trimmed().toInt(&ok);
        // A setting that is missing or not a number gives a width of 4.
        if (!ok)
            larghezza = 4;
        EditPersona->setText(QString::number(n).rightJustified(larghezza, QLatin1Char('0')));
    }
    uscitaPersona();
}

void TPartitaEdit2Frame::cercaPersona()
{
    QString codice;
    if (m_tipoSoggetto == 1)
        DataModule->RicercaFornitore(EditPersona->text(), codice);
    else
        DataModule->RicercaCliente(EditPersona->text(), codice);
    if (codice.isEmpty())
        return;
    EditPersona->setText(codice);
    EditPersona->setFocus();
    // The chosen party is handled right here, so it is noted as done and leaving the field does
    // not repeat the check. Unlike uscitaPersona, this path also runs when the same code is chosen
    // again.
    m_personaPrecedente = codice;
    decodificaPersona();
    AgganciaPagamento();
    if (m_tipoSoggetto == 1)
        CheckRitAcc();
}

void TPartitaEdit2Frame::editaPersona()
{
    // The party window is reached through a function that has to be registered elsewhere. If none
    // has been, the user is told so and nothing changes.
    auto &f = journal::finestraSoggetto();
    if (!f.Scegli) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    const bool forn = m_tipoSoggetto == 1;
    bool esiste = true;
    QString scelto;
    const bool ok = f.Scegli(window(), DataModule, forn, EditPersona->text().trimmed(), esiste, scelto);
    // Whether the code exists and whether a party was chosen are separate answers. The warning
    // concerns the code typed, so it is shown even when a party is chosen afterwards, and not at
    // all when the field was blank.
    if (!esiste && !EditPersona->text().trimmed().isEmpty())
        ui::warning(forn ? QStringLiteral("Attenzione: codice fornitore inesistente")
                         : QStringLiteral("Attenzione: codice cliente inesistente"));
    if (!ok || scelto.isEmpty())
        return;
    EditPersona->setText(scelto);
    m_personaPrecedente = scelto;
    decodificaPersona();
    AgganciaPagamento();
    if (forn)
        CheckRitAcc();
}

void TPartitaEdit2Frame::cercaPagamento()
{
    QString codice;
    DataModule->RicercaPagamento(EditPagamento->text(), codice);
    if (codice.isEmpty())
        return;
    // No decoding here: the change of the text starts the timer, which brings up the description
    // shortly after.
    EditPagamento->setText(codice);
    EditPagamento->setFocus();
}

void TPartitaEdit2Frame::descrizioneSupplementare()
{
    // The dialog opens with the whole note and not with the preview. When there is no note it
    // opens with what the field shows, as for a stored entry that has a supplementary description
    // but no notes.
    TNoteQuadrelForm f(window(), QStringLiteral("Impostazione descrizione"),
                       QStringLiteral("Impostare la descrizione supplementare:"),
                       TestoNote().isEmpty() ? EditDescrSuppl->text() : TestoNote(), false);
    LimitaMemo(f.MemoNote, LunghezzaNote);
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    SettaTestoNote(f.GetNote());
}

// Works out the taxable amount from the total, using the rate of the VAT code set in the reason
// for this purpose. An amount already present is not touched, and without a reason or such a code
// there is nothing to do.
void TPartitaEdit2Frame::ImponibileAutomatico()
{
    if (!EditImponibile->text().isEmpty() || m_causale.Codice.isEmpty() || m_causale.IvaAutomazioni.trimmed().isEmpty())
        return;
    platform::Importo importo;
    journal::LeggiImporto(EditImporto->text(), importo);
    qint64 codice = 0;
    platform::Importo aliquota;
    if (journal::LeggiIntero(m_causale.IvaAutomazioni, codice)) {
        Sessione->IBTransaction1.start();
        if (const std::optional<journal::intra::CodiceIva> iva =
                journal::intra::LeggiCodiceIva(Sessione->IBDatabase1, Sessione->IBTransaction1, codice))
            aliquota = iva->aliquota;
    }
    platform::Importo imponibile;
    // When no taxable amount can be worked out the field stays blank for the user to fill in.
    if (!journal::ImponibileDaTotale(importo, aliquota, imponibile))
        return;
    EditImponibile->setText(journal::ImportoInTesto(imponibile));
    EditImponibile->setFocus();
}

// Proposes the table's rate for the currency chosen, but only into an empty field, so a rate typed
// or loaded is kept. The index is checked because the rates sit in a list beside the combo.
void TPartitaEdit2Frame::divisaScelta(int i)
{
    if (EditCambio->text().isEmpty() && i >= 0 && i < ComboCambioDivisa.size())
        EditCambio->setText(ComboCambioDivisa[i]);
}

// --- withholding check of a supplier payment -------------------------------------------

void TPartitaEdit2Frame::CheckRitAcc()
{
    // A mark of an earlier check belongs to the subject and document it was
    // made for: every check starts without it.
    m_fattRaId.clear();
    m_fattRaDataPagamento = QDate();
    // The check concerns a hooked reason of movement type 1 with a supplier. The mark has been
    // cleared just above, before any of these returns, so leaving early also means that nothing
    // will be written by the store.
    if (EditCausale->text().isEmpty() || m_causale.Codice.isEmpty() || m_causale.TipoMovimento != 1 ||
        m_tipoSoggetto != 1)
        return;
    // scriviPagamentoRitenuta passes the supplier and the document number through the same
    // conversion, so that the check and the store look for the same text.
    const QString fornitore = session::ApiceAcuto(EditPersona->text());
    if (fornitore.isEmpty())
        return;
    {
        Sessione->IBTransaction1.start();
        if (!journal::partita::FornitoreConRitenuta(Sessione->IBDatabase1, Sessione->IBTransaction1, fornitore))
            return;
    }
    const QString numeroDoc = session::ApiceAcuto(EditNDoc->text());
    const QDate dataDoc = fmt::strToDate(EditDataDoc->text().trimmed());
    platform::Importo importo;
    journal::LeggiImporto(EditImporto->text(), importo);
    const QDate dataReg = fmt::strToDate(EditDataRegistrazione->text().trimmed());
    // Remembers the instalment to be marked as paid on the registration date. If it already
    // carries that date there is nothing to write and no mark is kept; a missing payment date
    // differs from any valid one, so the instalment is marked.
    auto segnaPagamento = [&](const QString &id, const QDate &pagata) {
        // Written with the entry's store, never before: cancelling the entry
        // leaves the withholding archive as it was.
        if (dataReg != pagata) {
            m_fattRaId = id;
            m_fattRaDataPagamento = dataReg;
        } else {
            m_fattRaId.clear();
        }
    };

    // With both date and number of the document the invoice is looked up directly. If either is
    // missing, the user picks one from the list further down.
    if (dataDoc.isValid() && !numeroDoc.isEmpty()) {
        db::Transaction tr(Sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        const std::optional<journal::partita::RataRitenuta> rata =
            journal::partita::PrimaRataRitenuta(Sessione->IBDatabase1, tr, dataDoc, numeroDoc, fornitore);
        if (!rata) {
            ui::warning(journal::AvvisoFatturaRitenutaMancante());
            return;
        }
        const QString id = rata->id;
        const platform::Importo daPagare = rata->daPagare;
        const QDate pagata = rata->dataPagamento;
        const journal::ControlloRitenuta c =
            journal::ControllaImportoRitenuta(numeroDoc + QStringLiteral(" del ") + sqlData(dataDoc), importo, daPagare);
        ui::warning(c.avviso);
        // The amount typed is replaced only when the check proposes another one; otherwise the
        // warning alone is shown.
        if (c.importoProposto)
            EditImporto->setText(journal::ImportoInTesto(*c.importoProposto));
        segnaPagamento(id, pagata);
        return;
    }

    auto &lista = journal::listaFattureRitenuta();
    if (!lista.Scegli) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    // Keeps two outcomes apart: a supplier without invoices to pay gets a warning, while closing
    // the list without a choice ends the check silently.
    bool esistono = false;
    journal::FatturaRitenuta f;
    const bool ok = lista.Scegli(window(), DataModule, fornitore, esistono, f);
    if (!esistono) {
        ui::warning(journal::AvvisoNessunaFatturaRitenuta());
        return;
    }
    if (!ok)
        return;
    // The chosen instalment fills in the document's date and number as well as the amount.
    // scriviPagamentoRitenuta compares that document with the invoice again, so the mark would be
    // ignored if these fields held something else.
    EditDataDoc->setText(sqlData(f.dataFattura));
    EditNDoc->setText(f.numeroFattura);
    EditImporto->setText(journal::ImportoInTesto(f.importoDaPagare));
    segnaPagamento(f.id, f.dataPagamento);
}

// Writes the payment date of the marked withholding invoice in the transaction passed by the
// caller, so that it is committed or undone together with the entry. Having nothing to write is a
// success and returns true; a failure of the write leaves as a db::Error.
bool TPartitaEdit2Frame::scriviPagamentoRitenuta(db::Transaction &tr)
{
    if (m_fattRaId.isEmpty())
        return true;
    // The mark belongs to the entry as it is stored: a supplier payment of a
    // supplier with withholding whose document is that invoice (its first
    // instalment, or the instalment picked from the unpaid list). Subject,
    // document or reason changed since the check: the invoice is not this
    // entry's and keeps its date. The mark stays until the store has
    // succeeded (Memorizza drops it then): a store undone later on writes the
    // date again when it is repeated.
    const QString id = m_fattRaId;
    if (m_causale.Codice.isEmpty() || m_causale.TipoMovimento != 1 || m_tipoSoggetto != 1)
        return true;
    if (!journal::partita::RataRitenutaDelDocumento(Sessione->IBDatabase1, tr, id.toLongLong(),
                                                    session::ApiceAcuto(EditPersona->text()),
                                                    fmt::strToDate(EditDataDoc->text().trimmed()),
                                                    session::ApiceAcuto(EditNDoc->text())))
        return true;
    // The registration date may have changed since the check: the payment
    // date is the one stored with the entry.
    const QDate data = fmt::strToDate(EditDataRegistrazione->text().trimmed());
    ledger::TRitenuteAcconto r(nullptr, *DataModule);
    try {
        // Uses the registration date as the page shows it now, and the one remembered by
        // CheckRitAcc if the field cannot be read as a date.
        r.SettaPagamentoFattRa(id, tr, data.isValid() ? data : m_fattRaDataPagamento, false);
    } catch (const db::Error &e) {
        // Thrown again with a heading that says which step failed. The error codes are passed on
        // unchanged, so the caller can still tell the kind of error.
        throw db::Error(QStringLiteral("Errore durante l'aggiornamento della scadenza ritenuta d'acconto:\r") +
                            e.message(),
                        e.codes(), e.sqlCode());
    }
    return true;
}

} // namespace journal
