/*
 * Shows one journal entry read-only: header fields, account and VAT rows, balance and an indicator
 * for instalments. MostraRiga copies a row into the edits, and the textChanged signals of the
 * reason and internal-code edits drive the rest: each clears what depended on the old value at
 * once and starts a 200 ms timer that does the database reading. The decoded reason, kept in
 * m_causale, decides which fields are visible, whether the subject is a customer or a supplier and
 * whether instalments apply. Inizializza must run after the session and data module are set and
 * before an entry is loaded. EseguiPendenti runs waiting timers at once for code that needs
 * settled state.
 */
#include "journal/windows/PartitaEdit1Frame.h"

#include "framework/dbutil/Descrizioni.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/QXVGridModel.h"
#include "framework/widgets/Campi.h"
#include "framework/session/TTabXForm.h"
#include "journal/FinestreEsterne.h"
#include "journal/LetturePartita.h"
#include "journal/Regole.h"
#include "journal/VoceGiornale.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"
#include "schedule/ScadenzeDocumento.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace journal {

namespace {
// Makes a display field. Read-only stops typing, but setText still emits textChanged, and the
// whole frame relies on that to react to a new reason or key. A caratteri of 0 sets no width, so
// the caller gives a minimum width instead.
QLineEdit *sola(QWidget *p, const QString &nome, int caratteri)
{
    auto *e = new QLineEdit(p);
    e->setObjectName(nome);
    e->setReadOnly(true);
    if (caratteri > 0)
        LarghezzaInCaratteri(e, caratteri);
    return e;
}
// The caption doubles as tooltip until the caller sets a longer one, as the arrows and the reason
// buttons do.
QToolButton *lucchetto(QWidget *p, const QString &nome, const QString &testo)
{
    auto *b = new QToolButton(p);
    b->setObjectName(nome);
    b->setText(testo);
    b->setToolTip(testo);
    return b;
}
// Rows are selected whole and one at a time, so currentIndex().row() is enough for the methods
// that look up the account of the selected row.
QTableView *griglia(QWidget *p, const QString &nome)
{
    auto *t = new QTableView(p);
    t->setObjectName(nome);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setDefaultSectionSize(20);
    t->verticalHeader()->hide();
    return t;
}
// Flattens a multi-line name for a one-line edit. The CR LF pair goes first so that it gives one
// space: "A\r\nB" becomes "A B", while replacing the two characters separately would leave two
// spaces.
QString unaRiga(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}
} // namespace

// Builds the widgets, then the signals, then the code-to-description lookups. Nothing here reads
// the database: the lookups test Sessione when they run, and the row datasets are created later in
// Inizializza.
TPartitaEdit1Frame::TPartitaEdit1Frame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FramePartitaEdit1_1"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);

    auto *testata = new QGridLayout;
    testata->setHorizontalSpacing(4);
    testata->setVerticalSpacing(2);
    v->addLayout(testata);
    int r = 0;
    // Makes the button that captions a header row and records it in m_etichette under its object
    // name, which is how applicaCausale finds it again to show or hide it. These captions stay out
    // of the tab order, and a width hint of 90 gives 136 pixels while one of 170 gives 170.
    auto etichetta = [&](const QString &nome, const QString &testo) {
        auto *b = PulsanteComando(this, nome, testo);
        b->setFocusPolicy(Qt::NoFocus);
        // Never narrower than its caption (a minimum set below it would
        // let the layout cut the text).
        b->setMinimumWidth(std::max(136, b->sizeHint().width()));
        m_etichette.insert(nome, b);
        return b;
    };
    // Puts the fields of one header row side by side; the closing stretch takes the spare width,
    // so the fields stay together at the left. Callers pass r++ with this layout, after the
    // caption has used the same r, so a new row must keep that order.
    auto fila = [&](std::initializer_list<QWidget *> ws) {
        auto *h = new QHBoxLayout;
        h->setSpacing(4);
        for (QWidget *w : ws)
            h->addWidget(w);
        h->addStretch(1);
        return h;
    };

    // Date, number, exercise, internal code.
    EditDataRegistrazione = sola(this, "EditDataRegistrazione", 10);
    EditNRegistrazione = sola(this, "EditNRegistrazione", 5);
    EditEsercizio = sola(this, "EditEsercizio", 10);
    EditCodiceInterno = sola(this, "EditCodiceInterno", 8);
    ButtonCodiceInternoLock = lucchetto(this, "ButtonCodiceInternoLock", QStringLiteral("Ricorda"));
    ButtonCodiceInternoLock->setToolTip(QStringLiteral("Ricorda la registrazione"));
    ButtonTempCodiceInterno = PulsanteComando(this, "ButtonTempCodiceInterno", QStringLiteral("Temp Cod."));
    auto *lEs = new QLabel(QStringLiteral("Esercizio"), this);
    auto *lCi = new QLabel(QStringLiteral("Cod. int."), this);
    testata->addWidget(etichetta("ButtonDataNRegistrazione", QStringLiteral("Data e Numero Reg.")), r, 0);
    testata->addLayout(fila({EditDataRegistrazione, EditNRegistrazione, lEs, EditEsercizio, lCi, EditCodiceInterno,
                             ButtonCodiceInternoLock, ButtonTempCodiceInterno}),
                       r++, 1);

    // Reason.
    ButtonCausale = etichetta("ButtonCausale", QStringLiteral("Causale"));
    EditCausale = sola(this, "EditCausale", 5);
    EditDescrizioneCausale = sola(this, "EditDescrizioneCausale", 0);
    EditDescrizioneCausale->setMinimumWidth(200);
    ButtonCausaleUnLock = lucchetto(this, "ButtonCausaleUnLock", QStringLiteral("Blocca"));
    ButtonCausaleUnLock->setToolTip(QStringLiteral("Blocca la causale per le nuove registrazioni"));
    ButtonCausaleLock = lucchetto(this, "ButtonCausaleLock", QStringLiteral("Sblocca"));
    ButtonCausaleLock->setToolTip(QStringLiteral("Sblocca la causale"));
    ButtonCausaleLock->hide();
    LabelCausaleLocked = new QLabel(this);
    LabelCausaleLocked->setObjectName("LabelCausaleLocked");
    LabelCausaleLocked->hide();
    testata->addWidget(ButtonCausale, r, 0);
    testata->addLayout(fila({EditCausale, EditDescrizioneCausale, ButtonCausaleUnLock, ButtonCausaleLock,
                             LabelCausaleLocked}),
                       r++, 1);

    // VAT register, settlement period, protocol.
    auto *bReg = etichetta("ButtonRegIva", QStringLiteral("Reg. Iva"));
    EditTipoRegIva = sola(this, "EditTipoRegIva", 2);
    EditNRegIva = sola(this, "EditNRegIva", 3);
    LabelCompLiqIva = new QLabel(QStringLiteral("Competenza liq. IVA"), this);
    auto *lAnno = new QLabel(QStringLiteral("Anno"), this);
    EditAnnoCompLiqIva = sola(this, "EditAnnoCompLiqIva", 4);
    auto *lMese = new QLabel(QStringLiteral("Mese"), this);
    EditMeseCompLiqIva = sola(this, "EditMeseCompLiqIva", 2);
    auto *lProt = new QLabel(QStringLiteral("N. Prot."), this);
    EditNProtocollo = sola(this, "EditNProtocollo", 7);
    testata->addWidget(bReg, r, 0);
    testata->addLayout(fila({EditTipoRegIva, EditNRegIva, LabelCompLiqIva, lAnno, EditAnnoCompLiqIva, lMese,
                             EditMeseCompLiqIva, lProt, EditNProtocollo}),
                       r++, 1);

    // Document.
    auto *bDataDoc = etichetta("ButtonDataDoc", QStringLiteral("Data doc."));
    EditDataDoc = sola(this, "EditDataDoc", 10);
    auto *lNDoc = new QLabel(QStringLiteral("Numero doc."), this);
    EditNDoc = sola(this, "EditNDoc", 20);
    testata->addWidget(bDataDoc, r, 0);
    testata->addLayout(fila({EditDataDoc, lNDoc, EditNDoc}), r++, 1);

    // Amounts.
    auto *bImp = etichetta("ButtonImporto", QStringLiteral("Importo"));
    EditImporto = sola(this, "EditImporto", 14);
    EditImporto->setAlignment(Qt::AlignRight);
    auto *lImpon = new QLabel(QStringLiteral("Imponibile"), this);
    EditImponibile = sola(this, "EditImponibile", 14);
    EditImponibile->setAlignment(Qt::AlignRight);
    testata->addWidget(bImp, r, 0);
    testata->addLayout(fila({EditImporto, lImpon, EditImponibile}), r++, 1);

    // Subject.
    ButtonPersona = etichetta("ButtonPersona", QStringLiteral("Persona"));
    EditPersona = sola(this, "EditPersona", 8);
    EditRagSocPersona = sola(this, "EditRagSocPersona", 0);
    EditRagSocPersona->setMinimumWidth(260);
    ButtonConsulta = PulsanteComando(this, "ButtonConsulta", QStringLiteral("Cons."));
    ButtonRitenuta = PulsanteComando(this, "ButtonRitenuta", QStringLiteral("R"));
    ButtonRitenuta->setFixedWidth(26);
    // Hidden until the subject lookup finds a subject with the ritenuta flag set.
    ButtonRitenuta->hide();
    testata->addWidget(ButtonPersona, r, 0);
    testata->addLayout(fila({EditPersona, EditRagSocPersona, ButtonConsulta, ButtonRitenuta}), r++, 1);

    // Payment.
    auto *bPag = etichetta("ButtonPagamento", QStringLiteral("Pagamento"));
    EditPagamento = sola(this, "EditPagamento", 4);
    EditDescrizionePagamento = sola(this, "EditDescrizionePagamento", 0);
    EditDescrizionePagamento->setMinimumWidth(260);
    testata->addWidget(bPag, r, 0);
    testata->addLayout(fila({EditPagamento, EditDescrizionePagamento}), r++, 1);

    // Supplementary description.
    ButtonDescrSuppl = etichetta("ButtonDescrSuppl", QStringLiteral("Descrizione supplementare"));
    // The only header caption given back its keyboard focus, since etichetta takes it away and
    // this one opens a dialog with the full text.
    ButtonDescrSuppl->setFocusPolicy(Qt::StrongFocus);
    EditDescrSuppl = sola(this, "EditDescrSuppl", 30);
    testata->addWidget(ButtonDescrSuppl, r, 0);
    testata->addLayout(fila({EditDescrSuppl}), r++, 1);

    // Currency.
    auto *bDiv = etichetta("ButtonDivisa", QStringLiteral("Divisa"));
    EditDivisa = sola(this, "EditDivisa", 20);
    auto *lCambio = new QLabel(QStringLiteral("Cambio"), this);
    EditCambio = sola(this, "EditCambio", 12);
    testata->addWidget(bDiv, r, 0);
    testata->addLayout(fila({EditDivisa, lCambio, EditCambio}), r++, 1);

    // Plain labels share the map with the caption buttons. A key that is not in the map yields a
    // null pointer, which the setVisible calls of applicaCausale would then use, so the names here
    // and there must agree.
    m_etichette.insert("lProt", lProt);
    m_etichette.insert("lNDoc", lNDoc);
    m_etichette.insert("lImpon", lImpon);
    m_etichette.insert("lCambio", lCambio);
    m_etichette.insert("lAnno", lAnno);
    m_etichette.insert("lMese", lMese);

    // Balance and the row buttons.
    auto *hq = new QHBoxLayout;
    auto *bQuad = PulsanteComando(this, "ButtonQuadratura", QStringLiteral("Quadratura"));
    bQuad->setFocusPolicy(Qt::NoFocus);
    EditQuadratura = sola(this, "EditQuadratura", 14);
    EditQuadratura->setAlignment(Qt::AlignRight);
    EditSegnoQuadratura = sola(this, "EditSegnoQuadratura", 1);
    PanelScadenze = new QWidget(this);
    PanelScadenze->setObjectName("PanelScadenze");
    PanelScadenze->setFixedSize(14, 14);
    PanelScadenze->setStyleSheet(QStringLiteral("background-color: lime; border: 1px solid gray;"));
    PanelScadenze->setToolTip(QStringLiteral("Il documento ha scadenze"));
    PanelScadenze->hide();
    // Created hidden; applicaCausale shows it when the reason's PulsanteScadenzario is C or F.
    ButtonScadenze = PulsanteComando(this, "ButtonScadenze", QStringLiteral("&Scadenze"));
    ButtonScadenze->hide();
    hq->addWidget(bQuad);
    hq->addWidget(EditQuadratura);
    hq->addWidget(EditSegnoQuadratura);
    hq->addStretch(1);
    hq->addWidget(PanelScadenze);
    hq->addWidget(ButtonScadenze);
    v->addLayout(hq);

    auto *l1 = new QLabel(QStringLiteral("Movimenti: sezione principale"), this);
    GridMovimenti1 = griglia(this, "GridMovimenti1");
    auto *l2 = new QLabel(QStringLiteral("Movimenti: sezione IVA"), this);
    GridMovimenti2 = griglia(this, "GridMovimenti2");
    // Ctrl+Tab moves between the two row grids.
    GridMovimenti1->installEventFilter(this);
    GridMovimenti2->installEventFilter(this);
    v->addWidget(l1);
    v->addWidget(GridMovimenti1, 3);
    v->addWidget(l2);
    v->addWidget(GridMovimenti2, 2);

    auto *hb = new QHBoxLayout;
    ButtonCalcolaSaldo = PulsanteComando(this, "ButtonCalcolaSaldo", QStringLiteral("F7 Calc. saldo"));
    ButtonMovimenti1_Partitario = PulsanteComando(this, "ButtonMovimenti1_Partitario", QStringLiteral("F8 Partitario corr."));
    ButtonMovimenti1_PartitarioGen =
        PulsanteComando(this, "ButtonMovimenti1_PartitarioGen", QStringLiteral("F10 Partitario gen."));
    hb->addWidget(ButtonCalcolaSaldo, 1);
    hb->addWidget(ButtonMovimenti1_Partitario);
    hb->addWidget(ButtonMovimenti1_PartitarioGen);
    v->addLayout(hb);

    // The window's buttons.
    auto *pannello = new QWidget(this);
    pannello->setObjectName("PanelPulsanti");
    auto *gp = new QGridLayout(pannello);
    gp->setContentsMargins(0, 4, 0, 0);
    gp->setSpacing(4);
    ButtonNuovo = PulsanteComando(pannello, "ButtonNuovo", QStringLiteral("&Nuovo"));
    ButtonElimina = PulsanteComando(pannello, "ButtonElimina", QStringLiteral("&Elimina"));
    ButtonEdit = PulsanteComando(pannello, "ButtonEdit", QStringLiteral("Edit &X"));
    ButtonRicerche = PulsanteComando(pannello, "ButtonRicerche", QStringLiteral("&Ricerche"));
    ButtonAggiorna = PulsanteComando(pannello, "ButtonAggiorna", QStringLiteral("⟳"));
    ButtonAggiorna->setToolTip(QStringLiteral("Aggiorna"));
    ButtonGridOnOff = PulsanteComando(pannello, "ButtonGridOnOff", QStringLiteral("Grid &OFF"));
    ButtonVisualizzaDoc = PulsanteComando(pannello, "ButtonVisualizzaDoc", QStringLiteral("Visualizza doc."));
    ButtonChiudi = PulsanteComando(pannello, "ButtonChiudi", QStringLiteral("&Chiudi"));
    NavPrimo = lucchetto(pannello, "NavPrimo", QStringLiteral("|◀"));
    NavPrimo->setToolTip(QStringLiteral("Prima"));
    NavPrecedente = lucchetto(pannello, "NavPrecedente", QStringLiteral("◀"));
    NavPrecedente->setToolTip(QStringLiteral("Precedente"));
    NavSuccessivo = lucchetto(pannello, "NavSuccessivo", QStringLiteral("▶"));
    NavSuccessivo->setToolTip(QStringLiteral("Successiva"));
    NavUltimo = lucchetto(pannello, "NavUltimo", QStringLiteral("▶|"));
    NavUltimo->setToolTip(QStringLiteral("Ultima"));
    gp->addWidget(ButtonNuovo, 0, 0);
    gp->addWidget(ButtonEdit, 0, 1);
    gp->addWidget(ButtonElimina, 0, 2);
    gp->addWidget(ButtonRicerche, 0, 3);
    gp->addWidget(ButtonChiudi, 0, 4);
    auto *nav = new QHBoxLayout;
    nav->setSpacing(2);
    for (QToolButton *b : {NavPrimo, NavPrecedente, NavSuccessivo, NavUltimo})
        nav->addWidget(b);
    nav->addWidget(ButtonAggiorna);
    nav->addStretch(1);
    gp->addLayout(nav, 1, 0, 1, 2);
    gp->addWidget(ButtonGridOnOff, 1, 2);
    gp->addWidget(ButtonVisualizzaDoc, 1, 3);
    v->addWidget(pannello);

    // What the reason shows or hides keeps its place: stepping through the
    // entries moves no row and never changes the window's minimum size.
    for (const char *e : {"ButtonRegIva", "lAnno", "lMese", "lProt", "ButtonDataDoc", "lNDoc", "lImpon",
                          "ButtonPagamento", "ButtonDivisa", "lCambio"})
        TieniPosto({m_etichette.value(e)});
    // A field that applicaCausale hides must be listed here or in the loop above, otherwise hiding
    // it shifts its neighbours.
    TieniPosto({EditTipoRegIva, EditNRegIva, LabelCompLiqIva, EditAnnoCompLiqIva, EditMeseCompLiqIva, EditNProtocollo,
                EditDataDoc, EditNDoc, EditImponibile, ButtonPersona, EditPersona, EditRagSocPersona, ButtonConsulta,
                ButtonRitenuta, EditPagamento, EditDescrizionePagamento, ButtonDescrSuppl, EditDescrSuppl, EditDivisa,
                EditCambio, ButtonScadenze, PanelScadenze});

    // Each change of text restarts the 200 ms wait. Stepping through ten entries at 100 ms each
    // therefore reads rows and reason once, 200 ms after the last step, not ten times.
    TimerCodiceInterno.setSingleShot(true);
    TimerCodiceInterno.setInterval(200);
    TimerCausale.setSingleShot(true);
    TimerCausale.setInterval(200);
    // textChanged rather than textEdited, because these edits are filled by code and textEdited
    // reports only typing.
    connect(EditCodiceInterno, &QLineEdit::textChanged, this, &TPartitaEdit1Frame::codiceInternoCambiato);
    connect(&TimerCodiceInterno, &QTimer::timeout, this, [this] { ui::guard([this] { timerCodiceInterno(); }); });
    connect(EditCausale, &QLineEdit::textChanged, this, &TPartitaEdit1Frame::causaleCambiata);
    connect(&TimerCausale, &QTimer::timeout, this, [this] {
        ui::guard([this] {
            TimerCausale.stop();
            // The reason is decoded before the instalments are looked for, since the check depends
            // on PulsanteScadenzario and Soggetto of the decoded reason.
            AgganciaCausale(EditCausale->text());
            VerificaPresenzaScadenze(EditCodiceInterno->text());
        });
    });
    connect(ButtonConsulta, &QPushButton::clicked, this, [this] { ui::guard([this] { consulta(); }); });
    connect(ButtonDescrSuppl, &QPushButton::clicked, this, [this] { ui::guard([this] { descrizioneSupplementare(); }); });
    connect(ButtonCalcolaSaldo, &QPushButton::clicked, this, [this] { ui::guard([this] { CalcolaSaldo(); }); });
    // The remembered entry has no field of its own: its code is kept as the caption of
    // ButtonTempCodiceInterno.
    connect(ButtonCodiceInternoLock, &QToolButton::clicked, this,
            [this] { ButtonTempCodiceInterno->setText(EditCodiceInterno->text()); });
    // The two names read the other way round from the action: ButtonCausaleUnLock is the one
    // visible while the reason is unlocked, and clicking it locks; ButtonCausaleLock is visible
    // while locked, and clicking it unlocks.
    connect(ButtonCausaleUnLock, &QToolButton::clicked, this, [this] { bloccaCausale(true); });
    connect(ButtonCausaleLock, &QToolButton::clicked, this, [this] { bloccaCausale(false); });

    // Subject name, payment and currency descriptions.
    new TDecodificatore(this, {EditPersona}, EditRagSocPersona, [this](const QStringList &c, QString &t) {
        // Hidden before the first exit, so a missing session or an unknown code does not leave the
        // mark of the previous subject on screen.
        ButtonRitenuta->hide();
        if (!Sessione)
            return false;
        // A short transaction of its own, separate from IBTransaction1 that the row grids read
        // through.
        db::Transaction tr(Sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        // m_tipoSoggetto is read when the lookup runs, not when it is built, so the same edit
        // resolves a code as supplier when it is 1 and as customer otherwise. It has to be set
        // before EditPersona changes.
        const std::optional<journal::partita::Soggetto> soggetto =
            journal::partita::LeggiSoggetto(Sessione->IBDatabase1, tr, m_tipoSoggetto == 1, c.value(0));
        if (!soggetto)
            return false;
        t = unaRiga(soggetto->ragioneSociale);
        if (soggetto->ritenuta)
            ButtonRitenuta->show();
        return true;
    });
    // Builds a lookup for one table of numeric codes. A code that is not an integer, or has no
    // row, returns false and leaves t untouched. The lambda keeps only the pointer tabella, so the
    // argument must outlive the frame, as the string literals passed below do.
    auto descrizione = [this](const char *tabella) {
        return [this, tabella](const QStringList &c, QString &t) {
            qint64 n = 0;
            if (!Sessione || !journal::LeggiIntero(c.value(0), n))
                return false;
            const dbutil::Descrizione d = dbutil::LeggiDescrizione(Sessione->IBDatabase1, {tabella}, n);
            if (!d.presente())
                return false;
            t = d.testo();
            return true;
        };
    };
    new TDecodificatore(this, {EditPagamento}, EditDescrizionePagamento, descrizione("PAGAMENT"));
    // The currency code is not shown: a hidden edit carries it.
    auto *codDivisa = new QLineEdit(this);
    // MostraRiga finds this edit by its object name; changing the name here alone would make that
    // search return null.
    codDivisa->setObjectName("EditCodiceDivisa");
    codDivisa->hide();
    new TDecodificatore(this, {codDivisa}, EditDivisa, descrizione("DIVISE"));

}

TPartitaEdit1Frame::~TPartitaEdit1Frame() = default;

// Creates the two row datasets and their models. Sessione and DataModule must already be set: the
// datasets take the session's database and transaction, and the closing AgganciaCausale uses
// DataModule without testing it.
void TPartitaEdit1Frame::Inizializza()
{
    m_tipoSoggetto = 0;
    // Both datasets read through the session's shared IBTransaction1, which
    // AggiornaGriglieMovimenti starts before opening them.
    QueryMovimenti1 = new grid::QXVDataset(Sessione->IBDatabase1, &Sessione->IBTransaction1, this);
    QueryMovimenti2 = new grid::QXVDataset(Sessione->IBDatabase1, &Sessione->IBTransaction1, this);
    QueryMovimenti1->setSql(journal::partita::TestoMovimentiConti());
    QueryMovimenti2->setSql(journal::partita::TestoMovimentiIva());
    m_modello1 = new grid::QXVGridModel(this);
    m_modello1->setDataset(QueryMovimenti1);
    m_modello1->setTitle("CONTO", "Conto");
    m_modello1->setTitle("DAREAVERE", "D/A");
    m_modello1->setTitle("DESCRIZIONE_CONTO", "Descrizione Conto");
    m_modello1->setTitle("IMPORTOTOTALE", "Importo/Impon.");
    m_modello1->setTitle("DESCRIZIONESUPPLEMENTARE", "Descrizione Suppl.");
    GridMovimenti1->setModel(m_modello1);
    m_modello2 = new grid::QXVGridModel(this);
    m_modello2->setDataset(QueryMovimenti2);
    m_modello2->setTitle("CODICEIVA", "Cod.Iva");
    m_modello2->setTitle("DESCRIZIONERIDOTTA", "Descrizione C.Iva");
    m_modello2->setTitle("ALIQUOTA", "%Iva");
    m_modello2->setTitle("CONTO", "Conto");
    m_modello2->setTitle("DAREAVERE", "D/A");
    m_modello2->setTitle("IMPONIBILE", "Imponibile");
    m_modello2->setTitle("IMPOSTA", "Imposta");
    GridMovimenti2->setModel(m_modello2);
    // Columns as wide as the characters their values take (an account code
    // has eleven digits) or their title, whichever is wider; the last one
    // takes what is left.
    auto larghezze = [](QTableView *t, std::initializer_list<int> caratteri) {
        const QFontMetrics fm(t->font());
        const QFontMetrics ft(t->horizontalHeader()->font());
        const int cifra = fm.horizontalAdvance(QLatin1Char('0'));
        int i = 0;
        for (int n : caratteri) {
            const QString titolo = t->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            t->setColumnWidth(i++, std::max(n * cifra, ft.horizontalAdvance(titolo)) + 2 * cifra);
        }
        t->horizontalHeader()->setStretchLastSection(true);
    };
    // Done at each opening, when the columns of the result exist and their titles can be measured.
    connect(QueryMovimenti1, &grid::QXVDataset::opened, this,
            [this, larghezze] { larghezze(GridMovimenti1, {11, 1, 28, 14, 20}); });
    connect(QueryMovimenti2, &grid::QXVDataset::opened, this,
            [this, larghezze] { larghezze(GridMovimenti2, {3, 18, 5, 11, 1, 14, 14}); });
    // The button's caption carries the last computed balance, so it goes back to the plain text
    // when another row becomes current. The connection must follow setModel, which gives the view
    // a new selection model.
    connect(GridMovimenti1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ButtonCalcolaSaldo->setText(QStringLiteral("F7 Calc. saldo")); });
    // Starts with no reason: m_causale is reset and the fields it governs take the matching
    // visibility before a first entry is shown.
    AgganciaCausale(QString());
}

// Stops the timers before closing the rows, so that a pending one cannot fire afterwards and
// reopen them. The datasets may still be null if Inizializza was not called.
void TPartitaEdit1Frame::Chiudi()
{
    TimerCodiceInterno.stop();
    TimerCausale.stop();
    if (QueryMovimenti1)
        QueryMovimenti1->close();
    if (QueryMovimenti2)
        QueryMovimenti2->close();
}

// Leaves out the navigation arrows and ButtonAggiorna, whose state this method does not touch. For
// ButtonScadenze it changes only whether it is enabled; whether it is visible is up to the reason.
void TPartitaEdit1Frame::AbilitaControlli(bool a)
{
    for (QPushButton *b : {ButtonNuovo, ButtonElimina, ButtonEdit, ButtonRicerche, ButtonGridOnOff,
                           ButtonVisualizzaDoc, ButtonChiudi, ButtonScadenze})
        b->setEnabled(a);
}

// Fills the header from one entry. The plain fields are set first, and the reason and the key
// last, because setting those two starts the delayed work, which reads the other fields and
// m_riga. When a text does not change Qt emits no signal, so showing the same entry again does not
// reload its movements.
void TPartitaEdit1Frame::MostraRiga(const TRigaCorrente &riga)
{
    // Kept whole because the instalment methods read columns that no edit shows, such as
    // LINEADOCUMENTO.
    m_riga = riga;
    EditDataRegistrazione->setText(riga.testo("DATAREGISTRAZIONE"));
    EditNRegistrazione->setText(riga.testo("NREGISTRAZIONE"));
    const QString es = riga.testo("ESERCIZIO").trimmed();
    // C gives CORRENTE, P gives PRECEDENTE, and another value or a blank leaves the field empty.
    EditEsercizio->setText(es == QLatin1String("C")   ? QStringLiteral("CORRENTE")
                           : es == QLatin1String("P") ? QStringLiteral("PRECEDENTE")
                                                      : QString());
    EditTipoRegIva->setText(riga.testo("TIPOREGISTROIVA"));
    EditNRegIva->setText(riga.testo("NREGISTROIVA"));
    EditAnnoCompLiqIva->setText(riga.testo("ANNOCOMPLIQIVA"));
    EditMeseCompLiqIva->setText(riga.testo("MESECOMPLIQIVA"));
    EditNProtocollo->setText(riga.testo("NPROTOCOLLO"));
    EditDataDoc->setText(riga.testo("DATADOCUMENTO"));
    EditNDoc->setText(riga.testo("NDOCUMENTO"));
    // A null amount shows as an empty field, while a stored zero is formatted like other amounts,
    // so the two can be told apart.
    auto importo = [&](const char *c) {
        const QVariant v = riga.valore(c);
        return v.isNull() ? QString() : db::toImporto(v).format(QStringLiteral(",0.00"));
    };
    EditImporto->setText(importo("IMPORTO"));
    EditImponibile->setText(importo("IMPONIBILE"));
    // Up to six decimals without trailing zeros: 1.250000 shows as 1.25. A null rate leaves the
    // field empty.
    EditCambio->setText(riga.valore("CAMBIO").isNull() ? QString()
                                                       : fmt::formatFloat(QStringLiteral("0.######"),
                                                                          riga.valore("CAMBIO").toDouble()));
    EditPagamento->setText(riga.testo("PAGAMENTO"));
    findChild<QLineEdit *>("EditCodiceDivisa")->setText(riga.testo("DIVISA"));
    m_note = riga.testo("NOTE");
    m_descrSuppl = riga.testo("DESCRIZIONESUPPLEMENTARE");
    EditDescrSuppl->setText(m_descrSuppl);
    // Both codes are stored before the reason is set, because a changed reason runs applicaCausale
    // inside setText, and that writes EditPersona from these two members.
    m_cliente = riga.testo("CODICECLIENTE");
    m_fornitore = riga.testo("CODICEFORNITORE");
    // The reason first (it tells which subject column is shown), then the key.
    EditCausale->setText(riga.testo("CAUSALE"));
    // Needed when the new entry has the same reason as the last: no signal comes then, so
    // applicaCausale does not run and the subject would stay that of the previous entry. With a
    // changed reason the subject is written again once the reason is decoded.
    if (m_causale.Soggetto == 0 || m_causale.Soggetto == 1)
        EditPersona->setText(m_causale.Soggetto == 1 ? m_fornitore : m_cliente);
    EditCodiceInterno->setText(riga.testo("CODICEINTERNO"));
}

// Runs inside setText as soon as the key changes. It closes the rows and clears balance and
// instalment mark at once, so that nothing of the previous entry stands beside the new header
// during the wait; the reading is left to the timer.
void TPartitaEdit1Frame::codiceInternoCambiato()
{
    TimerCodiceInterno.stop();
    if (QueryMovimenti1)
        QueryMovimenti1->close();
    if (QueryMovimenti2)
        QueryMovimenti2->close();
    EditQuadratura->setText(fmt::formatFloat(QStringLiteral("###,###,##0.00"), 0));
    EditSegnoQuadratura->clear();
    PanelScadenze->hide();
    m_scadenzePresenti = false;
    TimerCodiceInterno.start();
}

// Loads the rows of the shown entry. If the reason is still waiting for its own timer it is
// decoded here first, otherwise the instalment check would run on the reset reason and find
// nothing to do; stopping that timer avoids decoding it twice.
void TPartitaEdit1Frame::timerCodiceInterno()
{
    TimerCodiceInterno.stop();
    AggiornaGriglieMovimenti(EditCodiceInterno->text());
    if (TimerCausale.isActive()) {
        TimerCausale.stop();
        AgganciaCausale(EditCausale->text());
    }
    VerificaPresenzaScadenze(EditCodiceInterno->text());
}

// Does the delayed work now, for callers that cannot wait 200 ms. timerCodiceInterno also takes
// care of a waiting reason, so the second branch runs only when the reason changed and the key did
// not.
void TPartitaEdit1Frame::EseguiPendenti()
{
    if (TimerCodiceInterno.isActive())
        timerCodiceInterno();
    if (TimerCausale.isActive()) {
        TimerCausale.stop();
        AgganciaCausale(EditCausale->text());
        VerificaPresenzaScadenze(EditCodiceInterno->text());
    }
}

// True when the reason provides for instalments, on the C or the F side; blanks around the letter
// are ignored.
bool TPartitaEdit1Frame::pulsanteScadenze() const
{
    const QString ps = m_causale.PulsanteScadenzario.trimmed();
    return ps == QLatin1String("C") || ps == QLatin1String("F");
}

// Sets m_scadenzePresenti and the green mark. Both are cleared first, so each early return means
// no instalments known. A document is searched only when key, document date and number, subject
// and VAT register are all filled in, since an instalment belongs to a document and not to an
// entry.
void TPartitaEdit1Frame::VerificaPresenzaScadenze(const QString &chiave)
{
    PanelScadenze->hide();
    m_scadenzePresenti = false;
    if (!pulsanteScadenze())
        return;
    // Soggetto 1 is a supplier and other values are treated as a customer; the code is taken from
    // the matching column of the row, not from EditPersona.
    const bool forn = m_causale.Soggetto == 1;
    const QString soggetto = (forn ? m_riga.testo("CODICEFORNITORE") : m_riga.testo("CODICECLIENTE")).trimmed();
    if (chiave.trimmed().isEmpty() || EditDataDoc->text().trimmed().isEmpty() ||
        EditNDoc->text().trimmed().isEmpty() || soggetto.isEmpty() ||
        EditTipoRegIva->text().trimmed().isEmpty() || EditNRegIva->text().trimmed().isEmpty())
        return;
    if (!Sessione)
        return;
    // The document of the entry's kind, as its instalments are stored: a
    // credit note with the invoice's number has instalments of its own.
    ledger::TMovimenti movimenti;
    // The movements are needed to tell the kind of document, which TipoDocumentoScadenze derives
    // from them. The payment is passed as 0, unlike in RichiestaScadenze, where the code of the
    // entry is read.
    DataModule->OttieniMovimentiPNota(chiave, movimenti);
    const schedule::TDocumentoScadenze d =
        schedule::DocumentoScadenze(forn, m_riga.valore("DATADOCUMENTO").toDate(), m_riga.testo("NDOCUMENTO").trimmed(),
                                    m_riga.testo("LINEADOCUMENTO").trimmed(), soggetto, 0,
                                    journal::TipoDocumentoScadenze(forn, movimenti));
    m_scadenzePresenti = schedule::ScadenzePresenti(Sessione, d);
    PanelScadenze->setVisible(m_scadenzePresenti);
    PanelScadenze->update();
}

namespace {
// Turns a missing amount into a default Importo, so the totals can be computed on entries without
// amount or taxable amount.
platform::Importo importoDi(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    return db::toImporto(v);
}
} // namespace

// Describes the document of the shown row for the instalment window, replacing whatever d held. It
// works from m_riga as it stands, so the caller must have the wanted entry shown.
void TPartitaEdit1Frame::RichiestaScadenze(schedule::TDocumentoScadenze &d)
{
    const bool forn = m_causale.Soggetto == 1;
    qint64 pagamento = 0;
    // A blank or non-numeric payment code counts as 0.
    if (!journal::LeggiIntero(m_riga.testo("PAGAMENTO"), pagamento))
        pagamento = 0;
    ledger::TMovimenti movimenti;
    const QString chiave = m_riga.testo("CODICEINTERNO").trimmed();
    // Without a key the movements stay empty, and kind and totals are then worked out from the
    // header amounts alone.
    if (!chiave.isEmpty())
        DataModule->OttieniMovimentiPNota(chiave, movimenti);
    d = schedule::DocumentoScadenze(forn, m_riga.valore("DATADOCUMENTO").toDate(), m_riga.testo("NDOCUMENTO").trimmed(),
                                    m_riga.testo("LINEADOCUMENTO").trimmed(),
                                    (forn ? m_riga.testo("CODICEFORNITORE") : m_riga.testo("CODICECLIENTE")).trimmed(),
                                    pagamento, journal::TipoDocumentoScadenze(forn, movimenti));
    // Comes after the assignment to d, which replaces the whole structure and would wipe totals
    // computed earlier.
    journal::TotaliScadenze(importoDi(m_riga.valore("IMPORTO")), importoDi(m_riga.valore("IMPONIBILE")), movimenti,
                            Sessione->ValoreTabX(QStringLiteral("CodIVAAcqReverse"), false), d.TotaleDocumento,
                            d.TotaleImposta);
}

// Offers to create the instalments of a document that has none. It returns silently unless the
// reason provides for them, none are present, the header is complete and the register is of type
// C. memorizzata is the entry just stored, or null to work from the shown row.
void TPartitaEdit1Frame::CheckScadenze(const journal::VoceGiornale *memorizzata)
{
    // The checks below read m_causale and m_scadenzePresenti, which are out of date while a timer
    // is still waiting.
    EseguiPendenti();
    if (m_causale.Codice.trimmed().isEmpty() || !pulsanteScadenze() || m_scadenzePresenti)
        return;
    // The stored entry must be the one on screen, because the remaining checks read m_riga: with
    // entry 1520 stored and 1519 shown, nothing is offered.
    if (memorizzata && QString::number(memorizzata->codiceInterno) != m_riga.testo("CODICEINTERNO").trimmed())
        return;
    if (m_causale.Soggetto != 0 && m_causale.Soggetto != 1)
        return;
    const char *soggetto = m_causale.Soggetto == 1 ? "CODICEFORNITORE" : "CODICECLIENTE";
    // One blank field among these is enough to stop. The payment is required here, though the
    // search for existing instalments does without it.
    for (const char *c : {"DATADOCUMENTO", "NDOCUMENTO", "PAGAMENTO", "TIPOREGISTROIVA", "NREGISTROIVA", soggetto})
        if (m_riga.testo(QString::fromLatin1(c)).trimmed().isEmpty())
            return;
    // Purchase registers only ("a Credito").
    {
        // The block ends this transaction before the instalment window opens, so it is not held
        // for as long as the user stays there. A register that is not found gives an empty type
        // and is treated as not C.
        db::Transaction tr(Sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        if (journal::partita::TipoIvaRegistro(Sessione->IBDatabase1, tr, m_riga.testo("TIPOREGISTROIVA").trimmed())
                .value_or(QString()) != QLatin1String("C"))
            return;
    }
    auto &f = journal::finestraScadenze();
    if (!f.Apri)
        return; // nothing to generate with in this installation
    schedule::TDocumentoScadenze d;
    // A stored entry is described from its own data; the row on screen is used only when none was
    // passed.
    if (memorizzata)
        d = schedule::RichiestaScadenze(*memorizzata, Sessione->ValoreTabX(QStringLiteral("CodIVAAcqReverse"), false));
    else
        RichiestaScadenze(d);
    // When the window reports success the search is repeated, so that the mark and
    // m_scadenzePresenti take in what was created there.
    if (f.Apri(window(), Sessione, d, true))
        VerificaPresenzaScadenze(EditCodiceInterno->text());
}

// Reloads both row grids and the balance for one key. The balance is computed before the key is
// tested, so an empty key also resets it; the grids then stay closed, as they do for a key that is
// not a number.
void TPartitaEdit1Frame::AggiornaGriglieMovimenti(const QString &chiave)
{
    QueryMovimenti1->close();
    QueryMovimenti2->close();
    CalcolaQuadratura(chiave);
    qint64 n = 0;
    if (chiave.trimmed().isEmpty() || !journal::LeggiIntero(chiave, n))
        return;
    // The transaction must be started before the datasets open, as both read through it. The same
    // number is bound to CODICE in each statement.
    Sessione->IBTransaction1.start();
    QueryMovimenti1->params.insert("CODICE", n);
    QueryMovimenti2->params.insert("CODICE", n);
    QueryMovimenti1->open();
    QueryMovimenti2->open();
}

// An empty key leaves the movement list empty but still goes through the computation, so the two
// fields show the result for no movements rather than that of the previous entry.
void TPartitaEdit1Frame::CalcolaQuadratura(const QString &chiave)
{
    ledger::TMovimenti movimenti;
    if (!chiave.trimmed().isEmpty())
        DataModule->OttieniMovimentiPNota(chiave, movimenti);
    ledger::TQuadratura q;
    DataModule->CalcolaQuadratura(movimenti, q);
    EditQuadratura->setText(q.Differenza.format(QStringLiteral("###,###,##0.00")));
    EditSegnoQuadratura->setText(q.Sezione);
}

// Runs inside setText when the reason changes. It applies a reset reason at once, so that
// description and fields of the old one do not stay under the new code, and leaves the decoding to
// the timer. DataModule is tested because the text can change before it is set.
void TPartitaEdit1Frame::causaleCambiata()
{
    TimerCausale.stop();
    ledger::TCausale vuota;
    if (DataModule)
        DataModule->ResetCausale(vuota);
    m_causale = vuota;
    applicaCausale();
    TimerCausale.start();
}

// Decodes a reason and applies it to the frame; true when the code was found. An empty code, one
// that is not an integer and one that is unknown all end in the reset reason, so m_causale never
// keeps the previous one.
bool TPartitaEdit1Frame::AgganciaCausale(const QString &codice)
{
    ledger::TCausale c;
    DataModule->ResetCausale(c);
    bool ok = false;
    qint64 n = 0;
    if (!codice.trimmed().isEmpty() && journal::LeggiIntero(codice, n))
        ok = DataModule->DecodificaCausale(codice.trimmed(), c);
    // Reset again, since a failed decoding may have filled part of c.
    if (!ok)
        DataModule->ResetCausale(c);
    m_causale = c;
    applicaCausale();
    return ok;
}

// Makes the frame match m_causale: which fields are visible, the caption of the subject and its
// code. It does not decode anything and can be called again at will. The values of hidden fields
// are kept, so code that reads them cannot take a filled field for a visible one.
void TPartitaEdit1Frame::applicaCausale()
{
    const ledger::TCausale &c = m_causale;
    EditDescrizioneCausale->setText(c.Descrizione);
    // Both a blank and "0" mean that the reason uses no VAT register.
    const bool registro = !c.TipoRegistroIva.trimmed().isEmpty() && c.TipoRegistroIva.trimmed() != QLatin1String("0");
    for (QWidget *w : {m_etichette.value("ButtonRegIva"), static_cast<QWidget *>(EditTipoRegIva),
                       static_cast<QWidget *>(EditNRegIva), static_cast<QWidget *>(LabelCompLiqIva),
                       m_etichette.value("lAnno"), static_cast<QWidget *>(EditAnnoCompLiqIva), m_etichette.value("lMese"),
                       static_cast<QWidget *>(EditMeseCompLiqIva)})
        w->setVisible(registro);
    // The protocol number belongs to the register, so it needs both conditions: a reason that asks
    // for a protocol but has no register does not show it.
    m_etichette.value("lProt")->setVisible(registro && c.NumeroProtocollo);
    EditNProtocollo->setVisible(registro && c.NumeroProtocollo);
    m_etichette.value("ButtonDataDoc")->setVisible(c.DataDocumento);
    EditDataDoc->setVisible(c.DataDocumento);
    m_etichette.value("lNDoc")->setVisible(c.NumeroDocumento);
    EditNDoc->setVisible(c.NumeroDocumento);
    m_etichette.value("lImpon")->setVisible(c.Imponibile);
    EditImponibile->setVisible(c.Imponibile);
    const bool soggetto = c.Soggetto == 0 || c.Soggetto == 1;
    for (QWidget *w : {static_cast<QWidget *>(ButtonPersona), static_cast<QWidget *>(EditPersona),
                       static_cast<QWidget *>(EditRagSocPersona), static_cast<QWidget *>(ButtonConsulta)})
        w->setVisible(soggetto);
    // Only hidden here, never shown: whether it appears depends on the subject, and the lookup of
    // EditPersona decides that.
    if (!soggetto)
        ButtonRitenuta->hide();
    if (c.Soggetto == 0) {
        ButtonPersona->setText(QStringLiteral("Cliente"));
        // Set before the edit, because the name lookup uses m_tipoSoggetto to choose between
        // customers and suppliers: code 12 can exist in both.
        m_tipoSoggetto = 0;
        EditPersona->setText(m_cliente);
    } else if (c.Soggetto == 1) {
        ButtonPersona->setText(QStringLiteral("Fornitore"));
        m_tipoSoggetto = 1;
        EditPersona->setText(m_fornitore);
    } else {
        // With no subject the code is cleared as well, so that consulta cannot pick up one from an
        // earlier entry.
        EditPersona->clear();
    }
    m_etichette.value("ButtonPagamento")->setVisible(c.CodicePagamento);
    EditPagamento->setVisible(c.CodicePagamento);
    EditDescrizionePagamento->setVisible(c.CodicePagamento);
    ButtonDescrSuppl->setVisible(c.DescrizioneAggiuntiva);
    EditDescrSuppl->setVisible(c.DescrizioneAggiuntiva);
    m_etichette.value("ButtonDivisa")->setVisible(c.Divisa);
    EditDivisa->setVisible(c.Divisa);
    m_etichette.value("lCambio")->setVisible(c.Divisa);
    EditCambio->setVisible(c.Divisa);
    const QString ps = c.PulsanteScadenzario.trimmed();
    ButtonScadenze->setVisible(ps == QLatin1String("C") || ps == QLatin1String("F"));
}

// Computes the balance of the account of the current row and writes it in the button's own
// caption. Without open rows, or with a blank account, the caption stays as it is.
void TPartitaEdit1Frame::CalcolaSaldo()
{
    if (!QueryMovimenti1 || !QueryMovimenti1->isOpen() || QueryMovimenti1->fetchedCount() == 0)
        return;
    // With no current row the first one is used; it exists, because an empty result has already
    // returned.
    const int r = GridMovimenti1->currentIndex().isValid() ? GridMovimenti1->currentIndex().row() : 0;
    const QString conto = QueryMovimenti1->row(r)[size_t(QueryMovimenti1->fieldIndex("CONTO"))].toString().trimmed();
    if (conto.isEmpty())
        return;
    platform::Importo saldo;
    QString colonna;
    DataModule->CalcolaSaldo(conto, saldo, colonna);
    QString t = QStringLiteral("F7 Calc. saldo (") + saldo.format(QStringLiteral("###,###,###,##0.00"));
    // The column is added only when there is one: a balance formatted as 500.00 gives "F7 Calc.
    // saldo (500.00 in D)" when colonna is D, and "F7 Calc. saldo (500.00)" when it is empty.
    if (!colonna.isEmpty())
        t += QStringLiteral(" in ") + colonna;
    ButtonCalcolaSaldo->setText(t + QLatin1Char(')'));
}

// Gives the account of the selected row, taken from the VAT grid if that has the focus and from
// the main grid otherwise. The two failures differ: with no rows vuoto is true and conto is
// untouched, while a row without an account returns false with vuoto false and conto empty.
bool TPartitaEdit1Frame::ContoMovimentoSelezionato(QString &conto, bool &vuoto) const
{
    const bool iva = GridMovimenti2->hasFocus();
    grid::QXVDataset *q = iva ? QueryMovimenti2 : QueryMovimenti1;
    QTableView *g = iva ? GridMovimenti2 : GridMovimenti1;
    vuoto = !q || !q->isOpen() || q->fetchedCount() == 0;
    if (vuoto)
        return false;
    // As in CalcolaSaldo, the first row stands in when none is current.
    const int r = g->currentIndex().isValid() ? g->currentIndex().row() : 0;
    conto = q->row(r)[size_t(q->fieldIndex("CONTO"))].toString().trimmed();
    return !conto.isEmpty();
}

// Opens the card of the shown subject. The warnings go from the general to the particular: no
// entry, no subject on the entry, function not available, code not found.
void TPartitaEdit1Frame::consulta()
{
    if (EditCodiceInterno->text().isEmpty()) {
        ui::warning(QStringLiteral("Nessun record selezionato"));
        return;
    }
    const bool forn = m_tipoSoggetto == 1;
    const QString codice = EditPersona->text().trimmed();
    if (codice.isEmpty()) {
        ui::warning(forn ? QStringLiteral("Nessun fornitore specificato. Per inserire un fornitore premere Edit")
                         : QStringLiteral("Nessun cliente specificato. Per inserire un cliente premere Edit"));
        return;
    }
    auto &f = journal::finestraSoggetto();
    // The window is reached through a hook that may be unset, so it is tested before the call.
    if (!f.Consulta) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    if (!f.Consulta(window(), DataModule, forn, codice))
        ui::warning(forn ? QStringLiteral("Attenzione: codice fornitore inesistente")
                         : QStringLiteral("Attenzione: codice cliente inesistente"));
}

// Shows the long note of the entry if there is one, otherwise the short supplementary description
// that the edit displays.
void TPartitaEdit1Frame::descrizioneSupplementare()
{
    TNoteQuadrelForm f(window(), QStringLiteral("Descrizione"), QStringLiteral("Descrizione supplementare:"),
                       m_note.isEmpty() ? m_descrSuppl : m_note, true);
    ui::execModal(&f);
}

// Locks or unlocks the reason. The state is m_causaleBloccata itself: empty means unlocked,
// otherwise it holds the locked code.
void TPartitaEdit1Frame::bloccaCausale(bool blocca)
{
    // Nothing to do when the state is already the one asked for: locking with "12" already locked,
    // or unlocking with nothing locked.
    if (blocca == !m_causaleBloccata.isEmpty())
        return;
    if (blocca) {
        m_causaleBloccata = EditCausale->text().trimmed();
        // With no reason shown there is nothing to lock; the member is left empty, so the state
        // stays unlocked and the buttons do not change.
        if (m_causaleBloccata.isEmpty())
            return;
        LabelCausaleLocked->setText(m_causaleBloccata);
    } else {
        m_causaleBloccata.clear();
    }
    LabelCausaleLocked->setVisible(blocca);
    ButtonCausaleUnLock->setVisible(!blocca);
    ButtonCausaleLock->setVisible(blocca);
}

// Watches the two row grids for Ctrl+Tab. The focus moves on the release, so holding the keys down
// does not bounce between the grids, and Ctrl must still be down when Tab is released.
// Ctrl+Shift+Tab is not handled, since Qt reports it as Key_Backtab.
bool TPartitaEdit1Frame::eventFilter(QObject *o, QEvent *e)
{
    if ((o == GridMovimenti1 || o == GridMovimenti2) &&
        (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ControlModifier)) {
            // Taken on the press too: the notebooks around would change page.
            if (e->type() == QEvent::KeyRelease)
                (o == GridMovimenti1 ? GridMovimenti2 : GridMovimenti1)->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace journal
