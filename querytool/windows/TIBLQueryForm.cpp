/*
 * Holds the query window of one table, from the definition of the query to the use of its result.
 * The user edits the rows of TabIntTmp, which m_helper composes into a statement and m_risultato
 * opens; EseguiQuery leads this path through apriConOrdine and apri. mostraRisultato and
 * RitornaAQuery swap the definition and result views inside the same window by showing and hiding
 * panels. m_ultima and m_ordine keep the statement and order of the open result, so that sorting
 * and F4 can run it again. The model's fermo flag is raised while a dialog or a long job works on
 * the result, and ProgettoStampaAttuale tells whether the generated print layout still matches the
 * grid. The entry routines at the end open a separate connection and show the window modally.
 */
#include "querytool/windows/TIBLQueryForm.h"
#include "querytool/windows/RigaProtetta.h"
#include "querytool/windows/TIBFQuerForm.h"
#include "querytool/windows/TQRaggruppamentiForm.h"
#include "platform/core/FileCompleto.h"

#include "querytool/Affiancate.h"
#include "querytool/windows/TAttesaQueryForm.h"
#include "querytool/windows/TCalcSommaForm.h"
#include "querytool/windows/TEditCondForm.h"
#include "querytool/windows/TFormuleForm.h"
#include "querytool/windows/TOrdETotForm.h"
#include "querytool/windows/TRaggMesiForm.h"
#include "querytool/windows/TRangeForm.h"
#include "querytool/windows/TSommaForm.h"
#include "querytool/windows/TEliminaForm.h"
#include "querytool/windows/TIBAggForm.h"
#include "querytool/windows/TBloccaQForm.h"
#include "querytool/windows/TElabAvanForm.h"
#include "querytool/windows/ImpostazioniDitta.h"
#include "querytool/windows/TQIBEspForm.h"
#include "querytool/Esportazione.h"
#include "querytool/windows/TGraficoForm.h"
#include "querytool/windows/TIBCamVisForm.h"
#include "querytool/Impostazioni.h"
#include "querytool/windows/StampaQuery.h"
#include "querytool/windows/TTitStForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVGridModel.h"
#include "framework/session/ArchiveUpgrade.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/ui/Interaction.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <set>

namespace querytool {

using namespace finestra;

QString FunzioneNonDisponibile() { return QStringLiteral("Funzione non disponibile in questa installazione"); }

namespace {
const QString TestoBloccata = QStringLiteral("Attenzione: operazione non possibile, la Query è bloccata!");

// Kept apart from tipoNumerico because the range and F10 entries treat integer fields differently:
// valoreF10 refuses a value with a decimal point for them.
bool tipoIntero(db::FieldKind k)
{
    return k == db::FieldKind::SmallInt || k == db::FieldKind::Integer || k == db::FieldKind::BigInt;
}

bool tipoNumerico(db::FieldKind k)
{
    return k == db::FieldKind::SmallInt || k == db::FieldKind::Integer || k == db::FieldKind::BigInt ||
           k == db::FieldKind::Float || k == db::FieldKind::Decimal;
}

// Rethrowing is how a stored exception gets its type back. The handlers go from the specific types
// to std::exception, since a base class placed first would take the others. The pointer must not
// be null, which is why the callers test esito.errore or pass the exception being handled.
QString messaggioErrore(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const ErroreComposizione &x) {
        return x.testo();
    } catch (const db::Error &x) {
        return x.message();
    } catch (const std::exception &x) {
        return QString::fromStdString(x.what());
    } catch (...) {
        return QStringLiteral("Errore sconosciuto");
    }
}

// A run the engine refused. Its text is the engine's own (in English, about
// the composed statement, which the user never sees): the query's window says
// only what to check.
class RifiutoDelMotore : public ErroreComposizione {
public:
    using ErroreComposizione::ErroreComposizione;
};

// Decides which exception apri throws for a failed run. A database error with the connection still
// up gives true; a lost connection or an exception of another type gives false, and its text is
// then shown to the user.
bool delMotore(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const db::Error &x) {
        // A lost connection is no fault of the statement: its notice (what
        // to do now) is shown with the rest.
        return !x.isConnectionLost();
    } catch (...) {
        return false;
    }
}
} // namespace

// --- the window ---------------------------------------------------------------

TIBLQueryForm::TIBLQueryForm(QWidget *owner, db::Database &connessione, const db::TransactionParams &parametri,
                             const QString &tabella, const QString &cartellaProgramma, const QString &cartellaLavoro,
                             const QString &sezione, int utente, TTabXForm *sessione)
    : QDialog(owner), m_conn(&connessione), m_parametri(parametri), m_tabella(tabella),
      m_cartellaProgramma(cartellaProgramma), m_cartellaLavoro(cartellaLavoro), m_sezione(sezione), m_utente(utente),
      m_sessione(sessione)
{
    setObjectName(QStringLiteral("TIBLQueryForm"));
    setWindowTitle(QStringLiteral("Query - Ditta: ") + sezione);
    // The order matters: the helper is built on the catalogue, and costruisci hands the rows, the
    // result and the helper to the two grid models, so these must exist before it is called.
    m_catalogo = std::make_unique<CatalogoQuery>(connessione);
    m_helper = std::make_unique<TIBFQuer>(*m_catalogo, tabella);
    m_risultato = std::make_unique<RisultatoQuery>(connessione, parametri);
    TabIntTmp = RiempiTabIntTmp(m_catalogo->nomiColonne(tabella));
    FontStampa = QFont(QStringLiteral("BorlandTE"), 9, QFont::Bold);
    costruisci();
    // With no rows there is no current row: rigaCorrente then gives -1, and the key handlers
    // return without doing anything.
    if (!TabIntTmp.empty())
        setRigaCorrente(0);
}

// The grid and its models are child objects, which the base class deletes after this class's own
// members are gone. Taking the model off first keeps the grid from asking for rows of a result
// that has already been destroyed.
TIBLQueryForm::~TIBLQueryForm()
{
    DBGrid2->setModel(nullptr);
    m_risultato->chiudi();
}

void TIBLQueryForm::costruisci()
{
    resize(980, 620);
    auto *principale = new QVBoxLayout(this);

    Panel2 = new QWidget(this);
    auto *barra = new QHBoxLayout(Panel2);
    barra->setContentsMargins(0, 0, 0, 0);
    auto pulsante = [&](QWidget *pannello, QBoxLayout *l, const QString &testo) {
        QPushButton *b = PulsanteComando(pannello, QString(), testo);
        l->addWidget(b);
        return b;
    };
    ButtonFont = pulsante(Panel2, barra, QStringLiteral("Carattere"));
    ButtonRecord = pulsante(Panel2, barra, QStringLiteral("Record"));
    ButtonNRec = pulsante(Panel2, barra, QStringLiteral("N.Rec."));
    ButtonSomma = pulsante(Panel2, barra, QStringLiteral("So&mma"));
    ButtonOrdTot = pulsante(Panel2, barra, QStringLiteral("&Ord./Tot."));
    ButtonGrafico = pulsante(Panel2, barra, QStringLiteral("&Grafico"));
    ButtonStampa = pulsante(Panel2, barra, QStringLiteral("&Stampa"));
    ButtonEsporta = pulsante(Panel2, barra, QStringLiteral("&Esporta"));
    ButtonRitorna = pulsante(Panel2, barra, QStringLiteral("&Ritorna a Query"));
    ButtonChiudiRecord = pulsante(Panel2, barra, QStringLiteral("&Chiudi"));
    barra->addStretch();
    principale->addWidget(Panel2);

    auto *centro = new QHBoxLayout;
    auto *griglie = new QVBoxLayout;
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The model shows TabIntTmp itself. Code that changes the rows directly must therefore emit
    // dataChanged or call aggiorna() afterwards, or the grid would go on showing the old content.
    m_modelloRighe = new ModelloRighe(TabIntTmp, this);
    DBGrid1->setModel(m_modelloRighe);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click is left out of the edit triggers because it switches the field between shown
    // and hidden, further down.
    DBGrid1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    // The starting widths come from the average character: at 7 pixels, the name column gets 7 *
    // 21 + 8 = 155 and the mark column 7 * 2 + 10 = 24.
    const int car = DBGrid1->fontMetrics().averageCharWidth();
    DBGrid1->setColumnWidth(0, car * 21 + 8);
    DBGrid1->setColumnWidth(1, car * 2 + 10);
    // The field names show whole (upper-case names are wider than the
    // average character): the column widens to the longest one it holds.
    auto adatta = [this, car] {
        const QFontMetrics fm(DBGrid1->font());
        int larghezza = car * 21 + 8;
        for (int r = 0; r < m_modelloRighe->rowCount(); ++r)
            larghezza = std::max(larghezza,
                                 fm.horizontalAdvance(m_modelloRighe->index(r, 0).data(Qt::DisplayRole).toString()) + 14);
        // The column is widened but not narrowed, so a wider size dragged by the user is kept.
        // With a minimum of 155, a name of 180 pixels asks for 194.
        if (DBGrid1->columnWidth(0) < larghezza)
            DBGrid1->setColumnWidth(0, larghezza);
    };
    connect(m_modelloRighe, &QAbstractItemModel::modelReset, this, adatta);
    connect(m_modelloRighe, &QAbstractItemModel::rowsInserted, this, adatta);
    connect(m_modelloRighe, &QAbstractItemModel::dataChanged, this, adatta);
    connect(m_modelloRighe, &QAbstractItemModel::layoutChanged, this, adatta);
    adatta();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
    griglie->addWidget(DBGrid1);

    DBGrid2 = new QTableView(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    m_modelloRisultato = new ModelloRisultato(*m_risultato, *m_helper, this);
    DBGrid2->setModel(m_modelloRisultato);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->verticalHeader()->setDefaultSectionSize(DBGrid2->fontMetrics().height() + 6);
    DBGrid2->installEventFilter(this);
    DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid2->hide();
    griglie->addWidget(DBGrid2);
    centro->addLayout(griglie, 1);

    Panel4 = new QWidget(this);
    auto *destra = new QVBoxLayout(Panel4);
    destra->setContentsMargins(0, 0, 0, 0);
    ButtonEsegui = pulsante(Panel4, destra, QStringLiteral("&Esegui Query"));
    ButtonSelTutto = pulsante(Panel4, destra, QStringLiteral("&Seleziona Tutto"));
    ButtonDeselTutto = pulsante(Panel4, destra, QStringLiteral("&Deselez. Tutto"));
    ButtonAggTabella = pulsante(Panel4, destra, QStringLiteral("&Aggiungi tabella"));
    ButtonElimTabella = pulsante(Panel4, destra, QStringLiteral("E&limina tabella "));
    ButtonAvanzate = pulsante(Panel4, destra, QStringLiteral("Elab. a&vanzate"));
    auto *conteggi = new QHBoxLayout;
    ButtonCount = new QPushButton(QStringLiteral("COUNT"), Panel4);
    ButtonSum = new QPushButton(QStringLiteral("SUM"), Panel4);
    // Buttons in a QDialog are auto-default, so without this pressing Enter could trigger COUNT or
    // SUM.
    ButtonCount->setAutoDefault(false);
    ButtonSum->setAutoDefault(false);
    conteggi->addWidget(ButtonCount);
    conteggi->addWidget(ButtonSum);
    destra->addLayout(conteggi);
    ButtonChiudi = pulsante(Panel4, destra, QStringLiteral("&Chiudi"));
    const QStringList aiuti{QStringLiteral("F3 Selez/Deselez"), QStringLiteral("F4 ins.parentesi"),
                            QStringLiteral("F5 ins.nome campo"), QStringLiteral("F6 ins. range"),
                            QStringLiteral("F7 ins. formule"), QStringLiteral("F8 Estr.Anni/Mesi"),
                            QStringLiteral("F9 Editor condiz."), QStringLiteral("F10 Ins. valore"),
                            QStringLiteral("OPERATORI:"), QStringLiteral("like, IS NULL"),
                            QStringLiteral("<, >, =, <>"), QStringLiteral("AND, OR, NOT"),
                            QStringLiteral("+,-,*,/"), QStringLiteral("FORMATO DATE:"),
                            QStringLiteral("'gg/mm/aaaa'")};
    for (const QString &a : aiuti) {
        auto *l = new QLabel(a, Panel4);
        destra->addWidget(l);
        if (a.startsWith(QLatin1String("F3 ")))
            LabelF3Selez = l;
    }
    destra->addStretch();
    Panel4->setFixedWidth(170);
    centro->addWidget(Panel4);
    principale->addLayout(centro, 1);

    Panel1 = new QWidget(this);
    auto *aiuto = new QHBoxLayout(Panel1);
    aiuto->setContentsMargins(0, 0, 0, 0);
    for (const char *t : {"F3: elimina campo", "F4: aspetto base", "F5: raggruppa cifre"})
        aiuto->addWidget(new QLabel(QString::fromUtf8(t), Panel1));
    aiuto->addStretch();
    principale->addWidget(Panel1);
    // The window starts in the definition view. The panels must be hidden before abilitaPulsanti
    // runs at the end, because it takes the current view from their visibility.
    Panel2->hide();
    Panel1->hide();

    PopupMenu1 = new QMenu(this);
    // "Precedente" leaves the query as F11 does, "Successiva" runs it as F12
    // does; the keys themselves reach the rows grid, so the shortcuts are only
    // shown beside the items.
    for (const auto &[testo, tasto] : {std::pair{QStringLiteral("Precedente"), Qt::Key_F11},
                                       std::pair{QStringLiteral("Successiva"), Qt::Key_F12}}) {
        QAction *a = PopupMenu1->addAction(testo);
        a->setShortcut(QKeySequence(tasto));
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setShortcutVisibleInContextMenu(true);
        // A lambda cannot capture a structured binding in C++17, so the key is copied into an
        // ordinary variable.
        const int k = tasto;
        connect(a, &QAction::triggered, this, [this, k] { ui::guard([this, k] { TastoRighe(k); }); });
    }
    connect(PopupMenu1->addAction(QStringLiteral("Copia Sql nel clipboard")), &QAction::triggered, this,
            [this] { ui::guard([this] { CopiaSqlNelClipboard(); }); });
    connect(PopupMenu1->addAction(QStringLiteral("Inserisci somma con raggruppamento corrente")), &QAction::triggered,
            this, [this] { ui::guard([this] { InserisciSomma(); }); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in the coordinates of the grid's viewport, hence the mapping through the
    // viewport and not through the grid.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
    PopupMenu2 = new QMenu(this);
    // The menu is filled by aggiornaPopupMemo with the memo and blob columns of the result; when
    // there are none it is empty and nothing pops up.
    connect(DBGrid2, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (!PopupMenu2->isEmpty())
            PopupMenu2->popup(DBGrid2->viewport()->mapToGlobal(p));
    });

    // The two-column model of the record view: VistaRecord fills it and puts it on DBGrid2 in
    // place of the result's model.
    TabRecTmp = new QStandardItemModel(0, 2, this);
    TabRecTmp->setHorizontalHeaderLabels({QStringLiteral("NomeCampo"), QStringLiteral("Dato")});

    // The function is captured by value because the parameter no longer exists when the button is
    // clicked. Going through ui::guard gives the commands one common place for what they throw.
    auto comando = [this](QPushButton *b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [f] { ui::guard(f); });
    };
    comando(ButtonEsegui, [this] { EseguiQuery(); });
    comando(ButtonSelTutto, [this] { SelezionaTutto(true); });
    comando(ButtonDeselTutto, [this] { SelezionaTutto(false); });
    comando(ButtonAggTabella, [this] { AggiungiTabella(); });
    comando(ButtonElimTabella, [this] { EliminaTabellaCollegata(); });
    comando(ButtonAvanzate, [this] { ElaborazioniAvanzate(); });
    comando(ButtonChiudi, [this] { accept(); });
    comando(ButtonCount, [this] { ConteggioSomma(false); });
    comando(ButtonSum, [this] { ConteggioSomma(true); });
    comando(ButtonNRec, [this] { ContaRecord(); });
    comando(ButtonFont, [this] { ScegliFont(); });
    comando(ButtonRecord, [this] { VistaRecord(); });
    comando(ButtonSomma, [this] { Somma(); });
    comando(ButtonOrdTot, [this] { OrdinamentoETotali(); });
    comando(ButtonGrafico, [this] { Grafico(); });
    comando(ButtonStampa, [this] { Stampa(); });
    comando(ButtonEsporta, [this] { Esporta(); });
    comando(ButtonRitorna, [this] { RitornaAQuery(); });
    comando(ButtonChiudiRecord, [this] { accept(); });
    // Does what F3 does. The clicked row is made current first, since TastoRighe works on the
    // current row. A locked query ignores the double click without a message.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (!Bloccata && i.isValid())
            ui::guard([&] {
                setRigaCorrente(i.row());
                TastoRighe(Qt::Key_F3);
            });
    });
    abilitaPulsanti();
}

// isVisibleTo(this) answers as if the window were on screen, so the result is right in the
// constructor too, before the first show. Call this after the panels have been shown or hidden,
// not before.
void TIBLQueryForm::abilitaPulsanti()
{
    const bool risultato = Panel2->isVisibleTo(this);
    for (QPushButton *b : {ButtonSomma, ButtonOrdTot, ButtonGrafico, ButtonStampa, ButtonEsporta, ButtonRecord,
                           ButtonChiudiRecord, ButtonRitorna})
        b->setEnabled(risultato);
    const bool definizione = Panel4->isVisibleTo(this);
    for (QPushButton *b : {ButtonEsegui, ButtonSelTutto, ButtonDeselTutto, ButtonAggTabella, ButtonElimTabella,
                           ButtonAvanzate, ButtonChiudi})
        b->setEnabled(definizione);
    ButtonChiudiRecord->setVisible(risultato && m_vistaRecord);
}

void TIBLQueryForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    abilitaPulsanti();
    larghezze();
    // The run is queued so that this event ends and the window is on screen before the wait
    // starts. If the result is already showing, a further show event does not run the query again.
    if (EseguiSubito && !vistaRisultato())
        QMetaObject::invokeMethod(this, [this] { ui::guard([this] { EseguiQuery(); }); }, Qt::QueuedConnection);
}

void TIBLQueryForm::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    larghezze();
}

// In the rows grid the last column, the condition, takes the free width. The result grid does so
// in the record view, where the value is last; ordinary result columns keep their own widths.
void TIBLQueryForm::larghezze()
{
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    if (m_vistaRecord)
        DBGrid2->horizontalHeader()->setStretchLastSection(true);
}

// No flag records the current view: it follows from the visibility of the result grid, so code
// that switches views must show or hide DBGrid2.
bool TIBLQueryForm::vistaRisultato() const { return DBGrid2->isVisibleTo(this); }

// Returns -1 when no cell is current; callers must test it before using it as an index into
// TabIntTmp.
int TIBLQueryForm::rigaCorrente() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Column 2 holds the condition, so after this the user can type straight into it.
void TIBLQueryForm::setRigaCorrente(int riga)
{
    DBGrid1->setCurrentIndex(m_modelloRighe->index(riga, 2));
}

// Gives the column's index in the grid's present model, or -1. In the record view that is not a
// column of the result, which is why TastoRisultato returns before asking for it.
int TIBLQueryForm::colonnaCorrente() const
{
    const QModelIndex i = DBGrid2->currentIndex();
    return i.isValid() ? i.column() : -1;
}

// Keeps the current row and falls back on row 0 when there is none.
void TIBLQueryForm::setColonnaCorrente(int colonna)
{
    const int r = DBGrid2->currentIndex().isValid() ? DBGrid2->currentIndex().row() : 0;
    DBGrid2->setCurrentIndex(DBGrid2->model()->index(r, colonna));
}

void TIBLQueryForm::nonDisponibile() { ui::warning(FunzioneNonDisponibile()); }

// Returns true when the rows may be changed; otherwise it tells the user and returns false. Button
// commands use it, while the keys test Bloccata themselves and stay silent.
bool TIBLQueryForm::controllaBlocco()
{
    if (!Bloccata)
        return true;
    ui::warning(TestoBloccata);
    return false;
}

bool TIBLQueryForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(e);
        const int tasto = k->key();
        // The comparison relies on Qt giving consecutive codes to F3 through F12. A key in this
        // range is consumed even when the handler has nothing to do for it, so it goes no further
        // to the grid.
        if (tasto >= Qt::Key_F3 && tasto <= Qt::Key_F12) {
            if (o == DBGrid1)
                ui::guard([&] { TastoRighe(tasto); });
            else if (o == DBGrid2)
                ui::guard([&] { TastoRisultato(tasto); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// The commands of this window that write a condition pass through here: it cuts the text to
// LunghezzaCondizione characters and refreshes that one cell. A row out of range is ignored.
// Whether a locked query permits the change is up to the caller.
void TIBLQueryForm::modificaCondizione(int riga, const QString &testo)
{
    if (riga < 0 || riga >= int(TabIntTmp.size()))
        return;
    TabIntTmp[size_t(riga)].Condizione = testo.left(LunghezzaCondizione);
    const QModelIndex i = m_modelloRighe->index(riga, 2);
    emit m_modelloRighe->dataChanged(i, i);
}

// --- definition view ------------------------------------------------------------

void TIBLQueryForm::TastoRighe(int tasto)
{
    const int riga = rigaCorrente();
    if (riga < 0 || riga >= int(TabIntTmp.size()))
        return;
    // r refers into TabIntTmp. modificaCondizione changes the same element in place without
    // resizing the vector, so r stays valid and shows the new text.
    RigaQuery &r = TabIntTmp[size_t(riga)];
    const bool campo = mostra::campo(r.Mostra);
    switch (tasto) {
    case Qt::Key_F3:
        if (Bloccata)
            return;
        // Swaps the two field states. Table, link and other rows have a different value in Mostra
        // and keep it.
        if (r.Mostra == mostra::Mostrato)
            r.Mostra = mostra::NonMostrato;
        else if (r.Mostra == mostra::NonMostrato)
            r.Mostra = mostra::Mostrato;
        emit m_modelloRighe->dataChanged(m_modelloRighe->index(riga, 0), m_modelloRighe->index(riga, 2));
        return;
    case Qt::Key_F4:
        if (!campo)
            return;
        // An empty condition becomes "(" and opens for typing; "(A>1" gets its closing bracket and
        // becomes "(A>1)"; "A>1" becomes "(A>1" and opens again, ready for a second F4 to close
        // it.
        if (r.Condizione.isEmpty()) {
            modificaCondizione(riga, QStringLiteral("("));
            DBGrid1->edit(m_modelloRighe->index(riga, 2));
        } else if (r.Condizione.startsWith(QLatin1Char('('))) {
            modificaCondizione(riga, r.Condizione + QLatin1Char(')'));
        } else {
            modificaCondizione(riga, QLatin1Char('(') + r.Condizione);
            DBGrid1->edit(m_modelloRighe->index(riga, 2));
        }
        return;
    case Qt::Key_F5:
        // Appends the field's own name, so that after F4 on the field CODICE the condition reads
        // "(CODICE".
        if (campo)
            modificaCondizione(riga, r.Condizione + r.Nome);
        return;
    case Qt::Key_F6:
        if (campo)
            intervallo(riga);
        return;
    case Qt::Key_F7:
        if (campo && !Bloccata) {
            TFormuleForm f(this, TabIntTmp, r.Nome);
            ui::execModal(&f);
            if (f.Risultato != 1)
                return;
            // The formula PREZZO*2 with the answer name DOPPIO gives "(CALC (PREZZO*2) AS
            // DOPPIO)". Without a name the AS part is left out, giving "(CALC (PREZZO*2))".
            const QString nome = f.EditNomeRisposta->text().trimmed();
            modificaCondizione(riga, QStringLiteral("(CALC (") + f.EditFormula->text() + QLatin1Char(')') +
                                         (nome.isEmpty() ? QString() : QStringLiteral(" AS ") + nome) + QLatin1Char(')'));
        }
        return;
    case Qt::Key_F8:
        if (campo && !Bloccata) {
            QStringList date;
            for (const RigaQuery &x : TabIntTmp) {
                // Collects the date and timestamp fields to offer in the dialog. Rows that are not
                // fields are skipped, and so is a field whose type cannot be determined.
                if (x.Mostra != mostra::Mostrato && x.Mostra != mostra::NonMostrato)
                    continue;
                const auto k = m_helper->DeterminaTipoCampo(TabIntTmp, x.Nome);
                if (k && (*k == db::FieldKind::Date || *k == db::FieldKind::Timestamp))
                    date << x.Nome;
            }
            TRaggMesiForm f(this, date);
            ui::execModal(&f);
            if (f.Risultato == 1)
                modificaCondizione(riga, f.Condizione);
        }
        return;
    case Qt::Key_F9:
        if (!Bloccata) {
            // The editor opens on a protected row too, but there its text is not written back.
            TEditCondForm f(this, r.Condizione);
            ui::execModal(&f);
            if (f.Risultato == 1 && !rigaProtetta(r.Mostra))
                modificaCondizione(riga, f.Testo());
        }
        return;
    case Qt::Key_F10:
        if (campo)
            valoreF10(riga);
        return;
    case Qt::Key_F11:
        accept();
        return;
    case Qt::Key_F12:
        EseguiQuery();
        return;
    default:
        return;
    }
}

void TIBLQueryForm::intervallo(int riga)
{
    const RigaQuery r = TabIntTmp[size_t(riga)];
    const std::optional<db::FieldKind> k = m_helper->DeterminaTipoCampo(TabIntTmp, r.Nome);
    // A field whose type cannot be determined is neither a date nor a number, so its bounds are
    // written in quotes like a text.
    const bool data = k && (*k == db::FieldKind::Date || *k == db::FieldKind::Timestamp);
    const bool numero = k && tipoNumerico(*k);
    TRangeForm f(this, data, numero);
    f.Intero = k && tipoIntero(*k);
    ui::execModal(&f);
    // Confirming with both ends empty keeps the condition already there.
    if (f.Risultato != 1 || (f.Da.isEmpty() && f.A.isEmpty()))
        return;
    // Values as F10 writes them: numbers with a point, texts and dates
    // quoted with their apostrophes doubled.
    auto valore = [&](QString v) {
        if (numero)
            return NumeroCondizione(v, f.Intero);
        v.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    // For the field CITTA, the bounds A and F give "(CITTA>='A')AND(CITTA<='F')". With one end
    // empty, the other stands alone without AND, as in "(CITTA<='F')".
    QString c;
    if (!f.Da.isEmpty())
        c = QLatin1Char('(') + r.Nome + QStringLiteral(">=") + valore(f.Da) + QLatin1Char(')');
    if (!f.A.isEmpty())
        c += (c.isEmpty() ? QString() : QStringLiteral("AND")) + QLatin1Char('(') + r.Nome + QStringLiteral("<=") +
             valore(f.A) + QLatin1Char(')');
    modificaCondizione(riga, c);
}

// The dialog returns a command name and the work is done here. The branches that change TabIntTmp
// refresh the model first and then choose a current row, since the row that was current may no
// longer exist.
void TIBLQueryForm::ElaborazioniAvanzate()
{
    bool successiva = false;
    for (const RigaQuery &r : TabIntTmp)
        successiva = successiva || r.Mostra == mostra::Successiva;
    TElabAvanForm f(this, m_sezione, 0, successiva, Unione, Bloccata);
    ui::execModal(&f);
    if (f.Risultato != 1 || f.Comando.isEmpty())
        return;
    if (f.Comando == QLatin1String("BloccaQuery")) {
        TBloccaQForm b(this, Bloccata, m_sezione, TabIntTmp);
        ui::execModal(&b);
        m_modelloRighe->aggiorna();
        if (!TabIntTmp.empty())
            setRigaCorrente(int(TabIntTmp.size()) - 1);
    } else if (f.Comando == QLatin1String("QueryAffiancata")) {
        // The row is noted before the new part is added, so that the user stays where they were.
        // std::max covers -1, when no row was current.
        const int riga = rigaCorrente();
        if (!AggiungiParteAffiancata(TabIntTmp, m_tabella)) {
            ui::warning(MessaggioNessunCampo());
            return;
        }
        Unione = true;
        m_modelloRighe->aggiorna();
        setRigaCorrente(std::max(0, riga));
    } else if (f.Comando == QLatin1String("TogliQueryAffiancata")) {
        if (ui::message(ui::Kind::Confirmation, QStringLiteral("Elimino l'ultima query affiancata?"), ui::Ok | ui::Cancel,
                        ui::Ok) != ui::Ok)
            return;
        // Unione takes the function's answer instead of simply becoming false, because removing
        // the last part need not end a union made of several.
        Unione = TogliParteAffiancata(TabIntTmp);
        m_modelloRighe->aggiorna();
        if (!TabIntTmp.empty())
            setRigaCorrente(int(TabIntTmp.size()) - 1);
    } else if (f.Comando == QLatin1String("PassaPrecedente") || f.Comando == QLatin1String("PassaSuccessiva") ||
               f.Comando == QLatin1String("EliminaSuccessiva")) {
        // Follow-up queries are not kept by this tool.
        ui::warning(QStringLiteral("Operazione possibile solo in modalità Archivio Storico"));
    } else if (f.Comando == QLatin1String("CampiVisibili")) {
        // The dialog writes its new rows straight into TabIntTmp, so the model is refreshed after
        // it closes, whether it was confirmed or cancelled.
        TIBCamVisForm v(this, m_sezione, *m_catalogo, m_helper->tabellaPrincipale(), TabIntTmp);
        ui::execModal(&v);
        m_modelloRighe->aggiorna();
        if (!TabIntTmp.empty())
            setRigaCorrente(0);
    } else {
        nonDisponibile();
    }
}

void TIBLQueryForm::AggiungiTabella()
{
    if (!controllaBlocco())
        return;
    // Here too the dialog changes TabIntTmp itself, and the refresh afterwards makes the new rows
    // appear.
    TIBAggForm f(this, m_sezione, *m_catalogo, TabIntTmp);
    ui::execModal(&f);
    m_modelloRighe->aggiorna();
}

void TIBLQueryForm::EliminaTabellaCollegata()
{
    if (!controllaBlocco())
        return;
    TEliminaForm f(this, TabIntTmp);
    ui::execModal(&f);
    const QString nome = f.ComboTabella->currentText();
    if (f.Risultato != 1 || nome.isEmpty())
        return;
    // Refused when another table is linked to it; otherwise asked, and the
    // table row, its links and its fields go.
    Righe prova = TabIntTmp;
    // The deletion is tried on the copy in prova. A refusal or a Cancel therefore leaves TabIntTmp
    // as it was, and the copy replaces it after the user agrees.
    QString messaggio;
    if (!EliminaTabella(prova, nome, messaggio)) {
        if (!messaggio.isEmpty())
            ui::warning(messaggio);
        return;
    }
    if (ui::message(ui::Kind::Confirmation, QStringLiteral("Elimino la tabella e gli elementi ad essa collegata?"),
                    ui::Ok | ui::Cancel, ui::Ok) != ui::Ok)
        return;
    TabIntTmp = prova;
    m_modelloRighe->aggiorna();
    if (!TabIntTmp.empty())
        setRigaCorrente(0);
}

void TIBLQueryForm::InserisciSomma()
{
    TCalcSommaForm f(this, *m_catalogo, m_tabella);
    ui::execModal(&f);
    if (f.Risultato != 1)
        return;
    // The first row with the chosen field's name receives the sum: IMPORTO with the title TOTALE
    // gives "(Calc (Sum(IMPORTO)) as TOTALE)". If no row has that name, nothing changes.
    const QString campo = f.ComboCampo->currentText();
    for (size_t i = 0; i < TabIntTmp.size(); ++i)
        if (TabIntTmp[i].Nome == campo) {
            modificaCondizione(int(i), QStringLiteral("(Calc (Sum(") + campo + QStringLiteral(")) as ") +
                                           f.EditTitolo->text().trimmed() + QLatin1Char(')'));
            return;
        }
}

void TIBLQueryForm::OrdinamentoETotali()
{
    if (!m_risultato->aperto())
        return;
    // The columns' layout (hidden, widths) is kept across the new run.
    std::vector<std::pair<bool, int>> aspetto;
    // Saved because a new run goes through apri, which shows the hidden columns again and resets
    // the widths.
    for (int i = 0; i < m_modelloRisultato->columnCount(); ++i)
        aspetto.emplace_back(DBGrid2->isColumnHidden(i), DBGrid2->columnWidth(i));
    TOrdETotForm f(this, m_risultato->campi(), *m_helper, m_sezione);
    m_modelloRisultato->fermo = true;
    ui::execModal(&f);
    // The flag is lowered before ApplicaOrdinamento, whose call to apri raises and lowers it on
    // its own.
    m_modelloRisultato->fermo = false;
    if (f.Risultato == 1)
        ApplicaOrdinamento();
    // The layout is put back by column position. The second test covers a result that now has
    // fewer columns than before.
    for (int i = 0; i < int(aspetto.size()) && i < m_modelloRisultato->columnCount(); ++i) {
        DBGrid2->setColumnHidden(i, aspetto[size_t(i)].first);
        DBGrid2->setColumnWidth(i, aspetto[size_t(i)].second);
    }
}

void TIBLQueryForm::Somma()
{
    if (!m_risultato->aperto())
        return;
    TSommaForm f(this, *m_risultato);
    m_modelloRisultato->fermo = true;
    ui::execModal(&f);
    m_modelloRisultato->fermo = false;
    // The dialog worked on the same result object as the grid, so the model is reloaded to match
    // the state it left.
    m_modelloRisultato->ricarica();
}

void TIBLQueryForm::valoreF10(int riga)
{
    const RigaQuery r = TabIntTmp[size_t(riga)];
    const std::optional<db::FieldKind> k = m_helper->DeterminaTipoCampo(TabIntTmp, r.Nome);
    if (k && (*k == db::FieldKind::Date || *k == db::FieldKind::Timestamp)) {
        TYzoDataForm f(this);
        // Either sign of confirmation is enough, an accepted dialog or a Risultato of 1; the entry
        // is dropped when both are missing.
        if (ui::execModal(&f) != QDialog::Accepted && f.Risultato != 1)
            return;
        const QString testo = f.EditData1->text().trimmed();
        // Stays empty if nothing was typed, and the condition then compares the field with ''. A
        // typed date is rewritten with two-digit day and month and a four-digit year, whatever
        // form it was typed in.
        QString valore;
        if (!testo.isEmpty()) {
            const QDate d = fmt::strToDate(testo);
            if (!d.isValid()) {
                ui::warning(QStringLiteral("Data non valida: ") + testo);
                return;
            }
            valore = d.toString(QStringLiteral("dd/MM/yyyy"));
        }
        modificaCondizione(riga, QLatin1Char('(') + r.Nome + QStringLiteral("='") + valore + QStringLiteral("')"));
        return;
    }
    TYzoIn1Form f(this);
    if (ui::execModal(&f) != QDialog::Accepted && f.Risultato != 1)
        return;
    const QString testo = f.Edit1->text();
    if (k && tipoNumerico(*k)) {
        // A number is typed the Italian way (1.234,50, or 10.50 with the
        // keypad's point) and written with a point; anything else is
        // refused.
        const bool intero = tipoIntero(*k);
        const QString t = NumeroCondizione(testo, intero);
        // An empty text from NumeroCondizione means that the entry is not a number. For an integer
        // field a result that still has a point is refused as well.
        if (t.isEmpty() || (intero && t.contains(QLatin1Char('.')))) {
            ui::warning(QStringLiteral("Valore numerico non valido: ") + testo);
            return;
        }
        modificaCondizione(riga, QLatin1Char('(') + r.Nome + QLatin1Char('=') + t + QLatin1Char(')'));
        return;
    }
    QString v = testo;
    // The apostrophe ends a text in SQL, so it is doubled: D'ORO in the field NOME gives
    // "(NOME='D''ORO')".
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    modificaCondizione(riga, QLatin1Char('(') + r.Nome + QStringLiteral("='") + v + QStringLiteral("')"));
}

// Moves fields between shown and hidden and leaves rows with another value in Mostra, such as
// tables and links, as they are. Conditions are not touched.
void TIBLQueryForm::SelezionaTutto(bool seleziona)
{
    if (!controllaBlocco())
        return;
    for (RigaQuery &r : TabIntTmp) {
        if (seleziona && r.Mostra == mostra::NonMostrato)
            r.Mostra = mostra::Mostrato;
        else if (!seleziona && r.Mostra == mostra::Mostrato)
            r.Mostra = mostra::NonMostrato;
    }
    m_modelloRighe->aggiorna();
    if (!seleziona && !TabIntTmp.empty())
        setRigaCorrente(0);
}

// Writes an aggregate as the condition of the current row: for IMPORTO the sum gives "(CALC
// (SUM(IMPORTO)) AS VALORE)", and for CODICE the count gives "(CALC (COUNT(CODICE)) AS TOT)". Both
// names can be changed in the dialog.
void TIBLQueryForm::ConteggioSomma(bool somma)
{
    const int riga = rigaCorrente();
    if (riga < 0 || riga >= int(TabIntTmp.size()) || rigaProtetta(TabIntTmp[size_t(riga)].Mostra))
        return;
    TQRaggruppamentiForm f(this, somma);
    f.EditCampo->setText(TabIntTmp[size_t(riga)].Nome);
    f.EditNomeColonna->setText(somma ? QStringLiteral("VALORE") : QStringLiteral("TOT"));
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    modificaCondizione(riga, QStringLiteral("(CALC (") + (somma ? QStringLiteral("SUM(") : QStringLiteral("COUNT(")) +
                                 f.EditCampo->text() + QStringLiteral(")) AS ") + f.EditNomeColonna->text() +
                                 QLatin1Char(')'));
    // Hiding the fields comes after the condition is written and does not disturb it, because
    // SelezionaTutto changes visibility alone.
    if (f.CheckDeseleziona->isChecked())
        SelezionaTutto(false);
}

// Composes the statement from the rows as they stand now, without running it, so it may differ
// from the result last shown. Rows that cannot be composed give the same kind of message as a run.
void TIBLQueryForm::CopiaSqlNelClipboard()
{
    Composta c;
    try {
        c = m_helper->EseguiInterrogazione(TabIntTmp, Unione);
    } catch (const ErroreComposizione &e) {
        ui::warning(MessaggioVerificaSintassi() + QStringLiteral("\n\n") + e.testo());
        return;
    }
    TIBFQuerForm f(this);
    f.MemoPerClipboard->setPlainText(TestoClipboard(c));
    if (ui::execModal(&f) == QDialog::Accepted)
        ui::information(QStringLiteral("Script SQL copiato!"));
}

// --- runs -----------------------------------------------------------------------

bool TIBLQueryForm::apri(const Composta &c, const QStringList &ordine)
{
    // The model is held and reloaded before the run, because the run replaces the result it reads
    // from. The flag is lowered again before the next reload, which then finds either the new
    // result or, after a failure, a closed one.
    m_modelloRisultato->fermo = true;
    m_modelloRisultato->ricarica();
    const EsitoAttesa esito =
        EseguiConAnnulla(this, *m_conn, QStringLiteral("Interrogazione in corso..."),
                         [&] { m_risultato->apri(c, ordine, 200); }, &m_risultato->interrompi);
    m_modelloRisultato->fermo = false;
    // A cancelled run is told apart first, since it may carry an error too: it returns false
    // without a message. A real error is thrown, with a type that lets EseguiQuery decide whether
    // to show its text. In both cases the result is closed, so no half-open run remains.
    if (esito.annullato || esito.errore) {
        m_risultato->chiudi();
        m_modelloRisultato->ricarica();
        if (esito.annullato)
            return false;
        if (delMotore(esito.errore))
            throw RifiutoDelMotore(messaggioErrore(esito.errore), QString());
        throw ErroreComposizione(messaggioErrore(esito.errore), QString());
    }
    m_modelloRisultato->ricarica();
    // Brings back the columns hidden with F3. F4 relies on this and on the width reset to restore
    // the basic layout.
    for (int i = 0; i < m_modelloRisultato->columnCount(); ++i)
        DBGrid2->setColumnHidden(i, false);
    larghezzeIniziali();
    return true;
}

// Each column as wide as its field's display width and its whole title, so a
// description or a long column name is not cut from the first; a very wide
// text field stops at a third of the screen's width.
void TIBLQueryForm::larghezzeIniziali()
{
    const std::vector<db::FieldInfo> &campi = m_risultato->campi();
    const QFontMetrics fm(DBGrid2->font());
    const QFontMetrics ft(DBGrid2->horizontalHeader()->font());
    const int carattere = fm.horizontalAdvance(QLatin1Char('0'));
    for (int i = 0; i < m_modelloRisultato->columnCount() && i < int(campi.size()); ++i) {
        const QString titolo = m_modelloRisultato->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        // With a digit 8 pixels wide, a field of 60 characters is held to 48 and gets 48 * 8 + 8 =
        // 392 pixels. A field of 6 gets 56, but a title 100 pixels wide raises the column to 116.
        const int dati = std::min(LarghezzaVisualizzata(campi[size_t(i)]), 48) * carattere + 8;
        DBGrid2->setColumnWidth(i, std::max(dati, ft.horizontalAdvance(titolo) + 16));
    }
}

// Opens the statement with the order its progressive sums ask for, if there is one. When that
// order is unusable or refused, the user is warned and the query runs without it. Cancelling
// returns false at once, with no second run.
bool TIBLQueryForm::apriConOrdine(const Composta &c)
{
    m_ordine.clear();
    if (!c.ordineSommaProg.isEmpty()) {
        // An empty entry in the list means that one of the order fields is missing, so the ordered
        // run is not tried. Valid entries CODICE and DATA give the two lines "ORDER BY" and
        // "CODICE, DATA".
        bool valido = !c.ordineSommaProg.contains(QString());
        if (valido) {
            const QStringList ordine{QStringLiteral("ORDER BY"), c.ordineSommaProg.join(QStringLiteral(", "))};
            try {
                if (!apri(c, ordine))
                    return false;
                // Recorded after the run has succeeded, so m_ordine describes the order of the
                // result that is open; F4 uses it again.
                m_ordine = ordine;
                return true;
            } catch (const ErroreComposizione &) {
                // This handler takes RifiutoDelMotore as well, which derives from
                // ErroreComposizione. Control then falls to the warning and the run without order.
                valido = false;
            }
        }
        ui::warning(QStringLiteral("Errore impostazioni campi ordinamento! Verificare e correggere"));
    }
    return apri(c, {});
}

// Returns true when a new result is on screen. A call made while the result view is showing does
// nothing, so a run must start from the definition view.
bool TIBLQueryForm::EseguiQuery()
{
    if (vistaRisultato())
        return false;
    Composta c;
    try {
        c = m_helper->EseguiInterrogazione(TabIntTmp, Unione);
        // A new run starts without an order chosen by the user; ApplicaOrdinamento sets this flag
        // when it adds one.
        m_ordineAggiunto = false;
        if (!apriConOrdine(c))
            return false;
    } catch (const RifiutoDelMotore &) {
        // This handler has to stand before the one for ErroreComposizione, its base class, which
        // would add the engine's own text to the message.
        ui::warning(MessaggioVerificaSintassi());
        return false;
    } catch (const ErroreComposizione &e) {
        QString testo = MessaggioVerificaSintassi() + QStringLiteral("\n\n") + e.testo();
        // The name at fault is added on its own line, unless the message already contains it.
        if (!e.nome().isEmpty() && !e.testo().contains(e.nome()))
            testo += QStringLiteral("\n") + e.nome();
        ui::warning(testo);
        return false;
    }
    // Stored after the run has succeeded, because F4 and the sorting run this statement again.
    m_ultima = c;
    mostraRisultato();
    return true;
}

void TIBLQueryForm::mostraRisultato()
{
    Panel4->hide();
    DBGrid1->hide();
    Panel2->show();
    Panel1->show();
    DBGrid2->show();
    // A new result may have other columns, so a print layout generated earlier no longer fits.
    ProgettoStampaAttuale = false;
    QFont f = font();
    // The grid takes the window's font, except when that is BorlandTE: then the current print font
    // is used.
    if (f.family() == QLatin1String("BorlandTE"))
        f = FontStampa;
    DBGrid2->setFont(f);
    DBGrid2->horizontalHeader()->setFont(f);
    // The menu depends on the columns of the result just opened, and abilitaPulsanti on the panels
    // just switched, so both calls come after those steps.
    aggiornaPopupMemo();
    abilitaPulsanti();
    DBGrid2->setFocus();
}

// Builds the menu again from scratch, because the columns change with the query. Each item holds
// its column's index by value and hands it to MostraCampoMemo.
void TIBLQueryForm::aggiornaPopupMemo()
{
    PopupMenu2->clear();
    if (!m_risultato->aperto())
        return;
    const auto &campi = m_risultato->campi();
    for (int i = 0; i < int(campi.size()); ++i) {
        if (campi[size_t(i)].kind != db::FieldKind::Memo && campi[size_t(i)].kind != db::FieldKind::Blob)
            continue;
        connect(PopupMenu2->addAction(QStringLiteral("Mostra campo ") + campi[size_t(i)].name), &QAction::triggered,
                this, [this, i] { ui::guard([&] { MostraCampoMemo(i); }); });
    }
}

void TIBLQueryForm::MostraCampoMemo(int colonna)
{
    // Without a current cell the first row is taken. The test against the rows read so far also
    // covers an empty result, where row 0 does not exist.
    const int riga = DBGrid2->currentIndex().isValid() ? DBGrid2->currentIndex().row() : 0;
    if (!m_risultato->aperto() || riga >= m_risultato->righeLette())
        return;
    TMostraMemoForm f(this);
    f.setWindowTitle(QStringLiteral("Campo ") + m_risultato->campi()[size_t(colonna)].name);
    const QVariant v = m_risultato->riga(riga)[size_t(colonna)];
    // Raw bytes are read as UTF-8; a value of another type is shown through its ordinary text
    // form.
    f.Memo->setPlainText(v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString());
    ui::execModal(&f);
}

void TIBLQueryForm::RitornaAQuery()
{
    // VistaRecord is a toggle: called here, it leaves the record view and gives the grid its
    // result model back, so the next run does not start with the record's model in place.
    if (m_vistaRecord)
        VistaRecord();
    Panel2->hide();
    Panel1->hide();
    DBGrid2->hide();
    Panel4->show();
    DBGrid1->show();
    abilitaPulsanti();
    DBGrid1->setFocus();
}

void TIBLQueryForm::TastoRisultato(int tasto)
{
    // F7 is handled before the other tests because it must also work inside the record view, to
    // leave it. The remaining keys act on result columns, which that view does not have.
    if (tasto == Qt::Key_F7) {
        VistaRecord();
        return;
    }
    if (m_vistaRecord || !m_risultato->aperto())
        return;
    const int c = colonnaCorrente();
    switch (tasto) {
    case Qt::Key_F3: {
        if (c < 0)
            return;
        // The last visible column cannot be hidden, since no cell would be left to work on.
        int visibili = 0;
        for (int i = 0; i < m_modelloRisultato->columnCount(); ++i)
            visibili += DBGrid2->isColumnHidden(i) ? 0 : 1;
        if (visibili <= 1)
            return;
        DBGrid2->setColumnHidden(c, true);
        ProgettoStampaAttuale = false;
        return;
    }
    case Qt::Key_F4:
        // Runs the last statement again with its present order; the columns come back because apri
        // shows them and resets their widths. If the run is cancelled, the memo menu is not
        // rebuilt.
        if (apri(m_ultima, m_ordine))
            aggiornaPopupMemo();
        ProgettoStampaAttuale = false;
        return;
    case Qt::Key_F5: {
        if (c < 0)
            return;
        // Goes round the three styles 0, 1, 2 and back to 0: from 2, (2 + 1) % 3 gives 0. The
        // style is passed as a digit character. The repaint is asked for here because the values
        // themselves have not changed.
        const int stile = m_helper->TipoRaggruppamento(c);
        m_helper->AggTipoRaggruppamento(c, QChar(u'0' + (stile + 1) % 3));
        DBGrid2->viewport()->update();
        ProgettoStampaAttuale = false;
        return;
    }
    default:
        return;
    }
}

// Switches between the result and a view of its current row, with one line for each field. The row
// is copied into TabRecTmp on entry. If that row has not been read, as with an empty result, the
// view opens empty.
void TIBLQueryForm::VistaRecord()
{
    if (!m_risultato->aperto())
        return;
    if (!m_vistaRecord) {
        const int riga = DBGrid2->currentIndex().isValid() ? DBGrid2->currentIndex().row() : 0;
        TabRecTmp->removeRows(0, TabRecTmp->rowCount());
        LarghezzaMassimaRecord = 0;
        if (riga < m_risultato->righeLette()) {
            const auto &campi = m_risultato->campi();
            // Besides adding the line, keeps the length of the longest value, from which
            // sorgenteStampa takes the width of the printed column.
            auto aggiungi = [&](const QString &nome, const QString &dato) {
                TabRecTmp->appendRow({new QStandardItem(nome), new QStandardItem(dato)});
                LarghezzaMassimaRecord = std::max(LarghezzaMassimaRecord, int(dato.size()));
            };
            for (int v = 0; v < DBGrid2->horizontalHeader()->count(); ++v) {
                // v is the position on screen and c the column in the result, so fields moved by
                // the user are listed in the order they see.
                const int c = DBGrid2->horizontalHeader()->logicalIndex(v);
                if (DBGrid2->isColumnHidden(c))
                    continue;
                const db::FieldInfo &f = campi[size_t(c)];
                const QVariant &valore = m_risultato->riga(riga)[size_t(c)];
                if (f.kind == db::FieldKind::Memo || f.kind == db::FieldKind::Blob) {
                    const QString testo = valore.typeId() == QMetaType::QByteArray ? QString::fromUtf8(valore.toByteArray())
                                                                                  : valore.toString();
                    int inizio = 0;
                    if (testo.isEmpty())
                        aggiungi(f.name, QString());
                    // A long text is split into several lines under the same field name, in pieces
                    // of up to 100 characters. EstraiRigaTesto returns how much of the text it
                    // used, and a result of zero or less ends the loop, which otherwise would not
                    // advance.
                    while (inizio < testo.size()) {
                        QString pezzo;
                        const int usati = EstraiRigaTesto(testo, pezzo, inizio, 100);
                        if (usati <= 0)
                            break;
                        aggiungi(f.name, pezzo);
                        inizio += usati;
                    }
                } else {
                    // Other fields stay on one line: the text is cut at 100 characters and line
                    // breaks become spaces.
                    QString t = m_modelloRisultato->testo(riga, c).left(100);
                    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
                    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
                    aggiungi(f.name, t);
                }
            }
        }
        m_vistaRecord = true;
        DBGrid2->setModel(TabRecTmp);
        DBGrid2->horizontalHeader()->setStretchLastSection(true);
        // These commands work on the whole result and are hidden while a single record is shown.
        // Printing stays available and then prints the record.
        for (QPushButton *b : {ButtonSomma, ButtonOrdTot, ButtonEsporta, ButtonGrafico, ButtonRitorna})
            b->hide();
        Panel1->hide();
    } else {
        m_vistaRecord = false;
        DBGrid2->setModel(m_modelloRisultato);
        DBGrid2->horizontalHeader()->setStretchLastSection(false);
        for (QPushButton *b : {ButtonSomma, ButtonOrdTot, ButtonEsporta, ButtonGrafico, ButtonRitorna})
            b->show();
        Panel1->show();
    }
    // The printed columns differ between the two views, so the generated layout has to be made
    // again after either switch.
    ProgettoStampaAttuale = false;
    abilitaPulsanti();
}

// The engine does the counting, so the number does not depend on how many rows the grid has read
// so far. The wait can be cancelled, and then no number is shown.
void TIBLQueryForm::ContaRecord()
{
    if (!m_risultato->aperto())
        return;
    qint64 n = 0;
    m_modelloRisultato->fermo = true;
    const EsitoAttesa esito = EseguiConAnnulla(this, *m_conn, QStringLiteral("Conteggio dei record in corso..."),
                                               [&] { n = m_risultato->contaNelMotore(); });
    m_modelloRisultato->fermo = false;
    if (esito.annullato)
        return;
    if (esito.errore)
        throw ErroreComposizione(messaggioErrore(esito.errore), QString());
    ui::information(QStringLiteral("Numero record presenti: ") + fmt::formatFloat(QStringLiteral("#,##0"), double(n)));
}

// Runs the last statement again with the order chosen in the dialog. With no order chosen, a run
// is needed only if one had been added here before; an order that came from progressive sums is
// not removed. The members change after a successful run, so a cancelled one leaves the record of
// the order unchanged.
void TIBLQueryForm::ApplicaOrdinamento()
{
    if (!m_risultato->aperto())
        return;
    ProgettoStampaAttuale = false;
    const QStringList ordine = m_helper->RigheOrderBy(m_risultato->colonneSql());
    if (!ordine.isEmpty()) {
        if (apri(m_ultima, ordine)) {
            m_ordine = ordine;
            m_ordineAggiunto = true;
        }
    } else if (m_ordineAggiunto) {
        if (apri(m_ultima, {})) {
            m_ordine.clear();
            m_ordineAggiunto = false;
        }
    }
}

void TIBLQueryForm::ScegliFont()
{
    QFontDialog d(FontStampa, this);
    d.setObjectName(QStringLiteral("QFontDialog"));
    if (ui::execModal(&d) != QDialog::Accepted)
        return;
    // One font serves both the grid and the print, so the generated layout goes out of date with
    // it.
    FontStampa = d.selectedFont();
    DBGrid2->setFont(FontStampa);
    DBGrid2->horizontalHeader()->setFont(FontStampa);
    ProgettoStampaAttuale = false;
}

// --- export -------------------------------------------------------------------------

namespace {
// The progress window of an export, closed whatever happens.
struct AvanzamentoEsportazione {
    explicit AvanzamentoEsportazione(int massimo)
    {
        ui::current().progressBegin(QStringLiteral("Avanzamento"), QStringLiteral("Esportazione in corso..."), massimo);
    }
    // Closing in the destructor covers the early returns of esporta and the exceptions of the
    // export functions alike.
    ~AvanzamentoEsportazione() { ui::current().progressEnd(); }
    // The function returned does not refer to this object, but it must be used while the object
    // lives, since the progress window closes with it. The window's answer to each step goes back
    // to the exporter.
    Avanzamento passo()
    {
        return [](int v) { return ui::current().progressStep(v, QStringLiteral("Esportazione in corso...")); };
    }
};
} // namespace

void TIBLQueryForm::Esporta()
{
    if (!m_risultato->aperto())
        return;
    try {
        esporta();
    } catch (const std::exception &) {
        // What the export does not handle itself: the simpler export of the
        // grid as it shows is offered instead.
        ui::error(QStringLiteral("Errore nell'esportazione:\n") + messaggioErrore(std::current_exception()));
        EsportazioneSemplice();
    }
}

void TIBLQueryForm::esporta()
{
    TQIBEspForm f(this, m_sessione, FileIni, m_sezione, m_cartellaLavoro, QStringLiteral(";"), NomeExportPredefinito);
    f.setFont(DBGrid2->font());
    m_modelloRisultato->fermo = true;
    ui::execModal(&f);
    m_modelloRisultato->fermo = false;
    const int risultato = f.Risultato;
    // 1 stands for an export alone, while 8 and 10 also open the file at the end; 10 works with a
    // preset file as well. Another value leaves without exporting.
    if (risultato != 1 && risultato != 8 && risultato != 10)
        return;
    QString file = f.NomeFileCompleto;
    const OpzioniTesto o = f.opzioni();
    // An exporter that returns false ends the whole command, so no completion message appears and
    // no program is started. The branches that break go on to the opening step below.
    switch (f.tipo()) {
    case TipoExport::Testo: {
        AvanzamentoEsportazione a(100);
        if (!EsportaTesto(*m_risultato, *m_helper, file, o, a.passo()))
            return;
        if (risultato == 1)
            ui::information(QStringLiteral("EXPORT SU FILE TERMINATO !!!"));
        break;
    }
    case TipoExport::IB:
        // The table is written through ArchivioScrittura when it is set, because the window's own
        // connection is opened with a login for reading.
        EsportaTabella(*m_risultato, ArchivioScrittura ? *ArchivioScrittura : *m_conn, f.nomeFile(), m_cartellaLavoro,
                       ui::interlocutore());
        return;
    case TipoExport::Excel:
    case TipoExport::ExcelX:
        EsportaTarvexio(*m_risultato, f.tipo() == TipoExport::ExcelX, f.cartella(), f.nomeFile(),
                        risultato == 10 ? f.preimpostato() : QString(), risultato, ui::interlocutore());
        break;
    case TipoExport::ExcelL:
    case TipoExport::ExcelLTesto: {
        AvanzamentoEsportazione a(100);
        if (!EsportaConvertitore(*m_risultato, *m_helper, f.tipo() == TipoExport::ExcelL, file, o, risultato,
                                 ui::interlocutore(), a.passo()))
            return;
        break;
    }
    case TipoExport::LibreOfficeXLS:
    case TipoExport::LibreOfficeXLSX: {
        // The maximum is the number of rows, but not above the limit RigheXlsx. The smaller value
        // is taken in 64 bits before the conversion to int, so a very large count does not
        // overflow.
        AvanzamentoEsportazione a(int(std::min<qint64>(m_risultato->contaNelMotore(), RigheXlsx)));
        const QString programma = f.programma();
        if (!EsportaLibreOffice(*m_risultato, f.tipo() == TipoExport::LibreOfficeXLSX, f.cartella(), f.nomeFile(),
                                programma.isEmpty() ? QString() : QFileInfo(programma).absolutePath(), risultato,
                                ui::interlocutore(), a.passo()))
            return;
        break;
    }
    }
    if (risultato == 8 || risultato == 10)
        apriFoglioCalcolo(risultato, file,
                          f.tipo() == TipoExport::LibreOfficeXLSX && risultato == 10 ? f.preimpostato() : QString());
}

void TIBLQueryForm::apriFoglioCalcolo(int risultato, const QString &file, const QString &preimpostato)
{
    Q_UNUSED(risultato);
    // The program comes from the settings of the firm. If it is missing, the user is told which
    // parameter to set, and the file already written stays where it is.
    const QString programma =
        ImpostazioniDitta(m_sessione, FileIni, m_sezione).leggi(QStringLiteral("Programma riferimento Excel")).trimmed();
    if (programma.isEmpty()) {
        ui::warning(QStringLiteral("Errore: specificare parametro \"Programma riferimento Excel\" nel quorven.ini"));
        return;
    }
    // The path goes as a separate argument, so spaces in it need no quotes. A preset file, when
    // given, is opened in place of the exported one. The program runs on its own and this window
    // does not wait for it.
    if (!QProcess::startDetached(programma, {preimpostato.isEmpty() ? file : preimpostato}))
        ui::error(QStringLiteral("Impossibile avviare il programma \"") + programma + QLatin1Char('"'));
}

void TIBLQueryForm::EsportazioneSemplice()
{
    TQIBEspForm f(this, m_sessione, FileIni, m_sezione, m_cartellaLavoro, QStringLiteral(";"), NomeExportPredefinito);
    ui::execModal(&f);
    // This way out writes plain text and nothing else; another type chosen in the dialog ends it
    // without a message.
    if ((f.Risultato != 1 && f.Risultato != 8) || f.tipo() != TipoExport::Testo)
        return;
    ui::guard([&] {
        std::vector<ColonnaTesto> colonne;
        const auto &campi = m_risultato->campi();
        // Unlike the main export, this one follows the grid: hidden columns are left out and the
        // others go in their order on screen.
        for (int v = 0; v < DBGrid2->horizontalHeader()->count(); ++v) {
            const int c = DBGrid2->horizontalHeader()->logicalIndex(v);
            if (c < 0 || c >= int(campi.size()) || DBGrid2->isColumnHidden(c))
                continue;
            colonne.push_back({campi[size_t(c)], c, LarghezzaVisualizzata(campi[size_t(c)]),
                               m_helper->TipoRaggruppamento(c)});
        }
        m_modelloRisultato->fermo = true;
        // righeLette counts the rows read so far, so the rest must be fetched first or the file
        // would stop where the grid had stopped. The model is reloaded afterwards because the
        // result now holds more rows.
        m_risultato->leggiTutti();
        m_modelloRisultato->fermo = false;
        m_modelloRisultato->ricarica();
        std::vector<std::vector<QVariant>> righe;
        // Rows are copied whole, hidden values included. The index c stored with each column tells
        // which value it takes from the row.
        righe.reserve(size_t(m_risultato->righeLette()));
        for (int i = 0; i < m_risultato->righeLette(); ++i)
            righe.push_back(m_risultato->riga(i));
        EsportaTestoRighe(colonne, righe, f.NomeFileCompleto, f.opzioni());
        if (f.Risultato == 1)
            ui::information(QStringLiteral("EXPORT SU FILE TERMINATO !!!"));
    });
}

void TIBLQueryForm::Grafico()
{
    if (!m_risultato->aperto())
        return;
    TGraficoForm f(this, m_sezione, *m_risultato);
    f.setFont(DBGrid2->font());
    m_modelloRisultato->fermo = true;
    ui::execModal(&f);
    m_modelloRisultato->fermo = false;
}

// --- print ------------------------------------------------------------------------------

QString TIBLQueryForm::cartellaProgramma()
{
    // An empty folder, or the Windows folder that the settings give by default, is replaced by the
    // current directory. The replacement is stored in the member, so later calls keep the same
    // folder even if the current directory changes.
    const QString c = m_cartellaProgramma.trimmed();
    if (c.isEmpty() || c.compare(QLatin1String("C:\\WINDOWS"), Qt::CaseInsensitive) == 0 ||
        c.compare(QLatin1String("C:\\WINDOWS\\"), Qt::CaseInsensitive) == 0)
        m_cartellaProgramma = platform::withSlash(QDir::currentPath());
    return platform::withSlash(platform::normalizePath(m_cartellaProgramma));
}

// Describes what is to be printed: the columns, and a function that hands over the rows one at a
// time until its receiver returns false. In the record view these are the lines of TabRecTmp;
// otherwise they are the visible columns of the result.
SorgenteStampa TIBLQueryForm::sorgenteStampa()
{
    SorgenteStampa s;
    if (m_vistaRecord) {
        s.vistaRecord = true;
        db::FieldInfo nome, dato;
        nome.name = QStringLiteral("NomeCampo");
        nome.kind = db::FieldKind::Text;
        nome.length = 160;
        dato.name = QStringLiteral("Dato");
        dato.kind = db::FieldKind::Text;
        dato.length = 400;
        s.colonne.push_back({nome, 0, 40, 0, false});
        // The value column is as wide as the longest value, within 45 and 100: a longest value of
        // 30 characters gives 45, one of 72 gives 72.
        s.colonne.push_back({dato, 1, std::clamp(LarghezzaMassimaRecord, 45, 100), 0, false});
        std::vector<std::vector<QVariant>> righe;
        for (int i = 0; i < TabRecTmp->rowCount(); ++i)
            righe.push_back({TabRecTmp->item(i, 0)->text(), TabRecTmp->item(i, 1)->text()});
        s.conteggio = qint64(righe.size());
        // The rows are captured by value, so the source stays usable after this function ends and
        // even if TabRecTmp is filled again.
        s.scorri = [righe](const std::function<bool(const std::vector<QVariant> &)> &f) {
            for (const auto &r : righe)
                if (!f(r))
                    return false;
            return true;
        };
        return s;
    }
    const auto &campi = m_risultato->campi();
    for (int v = 0; v < DBGrid2->horizontalHeader()->count(); ++v) {
        const int c = DBGrid2->horizontalHeader()->logicalIndex(v);
        if (c < 0 || c >= int(campi.size()) || DBGrid2->isColumnHidden(c))
            continue;
        s.colonne.push_back({campi[size_t(c)], c, LarghezzaVisualizzata(campi[size_t(c)]),
                             m_helper->TipoRaggruppamento(c), m_helper->ControlloSuTotali(c)});
    }
    // The print names its fields after the columns: a name the result
    // repeats (CODICE of a joined table) gets "_2", "_3", ... as in the
    // exported archive table, so each column prints its own values.
    QStringList nomi;
    for (const ColonnaStampa &c : s.colonne)
        nomi << c.campo.name;
    nomi = NomiDistinti(nomi);
    for (size_t i = 0; i < s.colonne.size(); ++i)
        s.colonne[i].campo.name = nomi[qsizetype(i)];
    // The rows are read again when the print first asks for them, off the
    // screen's thread with "Annulla"; a stopped read hands nothing over.
    auto righe = std::make_shared<std::vector<std::vector<QVariant>>>();
    // Shared pointers let copies of the source use the same rows and the same flag, so the layout
    // and the print read them once between them. The function also uses this window, which must
    // outlive it.
    auto lette = std::make_shared<bool>(false);
    s.scorri = [this, righe, lette](const std::function<bool(const std::vector<QVariant> &)> &f) {
        if (!*lette) {
            // The old value is put back instead of false, because this can run while the print
            // dialog is open, when Stampa has already raised the flag. Clearing it would release
            // the grid too early.
            const bool fermo = m_modelloRisultato->fermo;
            m_modelloRisultato->fermo = true;
            bool ok = false;
            try {
                ok = LeggiRigheConAnnulla(this, *m_risultato, QStringLiteral("Preparazione alla stampa in corso..."),
                                          *righe);
            } catch (...) {
                m_modelloRisultato->fermo = fermo;
                throw;
            }
            m_modelloRisultato->fermo = fermo;
            // After a stopped read the flag lette stays false, so a later request reads the rows
            // again.
            if (!ok)
                return false;
            *lette = true;
        }
        for (const auto &r : *righe)
            if (!f(r))
                return false;
        return true;
    };
    return s;
}

QString TIBLQueryForm::progettoGenerato(int tipo, bool orizzontale, const SorgenteStampa &s)
{
    const QString file = FileProgetto(CartellaReport(cartellaProgramma()), QStringLiteral("QXVTemp.lst"));
    // The file from the last time is reused if nothing has changed since. Code that alters the
    // columns, the font or another input of the layout must therefore set ProgettoStampaAttuale to
    // false.
    if (ProgettoStampaAttuale && TipoReport == tipo)
        return file;
    QString testo;
    if (tipo == 0) {
        const ColonneAvanzate colonne = ImpaginaColonne(s, orizzontale, FontStampa);
        // The user stopped the reading of the rows; callers take the empty name as a sign to give
        // up quietly.
        if (!colonne.completo)
            return QString();
        // Remembered in a member because a later call may reuse the file and skip this step, while
        // the print still needs the number.
        BandeStampa = int(colonne.bande.size());
        testo = ProgettoAvanzato(s, colonne, orizzontale, NumeraPagine, MemoEstesiStampa, FontStampa);
    } else {
        testo = ProgettoStandard(FontStampa);
    }
    platform::scriviFileCompleto(file, testo.toUtf8());
    // Set after the file has been written: if the writing throws, a missing layout is not marked
    // as current.
    ProgettoStampaAttuale = true;
    TipoReport = tipo;
    return file;
}

void TIBLQueryForm::editaReport(TTitStForm &f)
{
    const int tipo = f.tipo();
    // Type 2 offers no layout to edit.
    if (tipo == 2)
        return;
    const QString cartella = CartellaReport(cartellaProgramma());
    const SorgenteStampa s = sorgenteStampa();
    QString progetto;
    if (!f.nomeReport().isEmpty()) {
        progetto = FileProgetto(cartella, tipo == 0 ? f.nomeReport() : f.nomeReport() + QStringLiteral(".LST"));
    } else {
        // progettoGenerato reads the font from FontStampa, so the dialog's choice must be copied
        // there before the call.
        FontStampa = f.FontDialogo;
        progetto = progettoGenerato(tipo, f.orientamento() == 1, s);
        if (progetto.isEmpty())
            return;
    }
    StampaQuery(this, MotoreStampa).Edita(progetto, &s, tipo == 1);
}

void TIBLQueryForm::Stampa()
{
    if (!m_risultato->aperto())
        return;
    const QString cartella = CartellaReport(cartellaProgramma());
    LarghezzaMassimaRecord = std::clamp(LarghezzaMassimaRecord, 45, 100);
    TitoloStampa = QStringLiteral("Ditta: ") + m_sezione + QStringLiteral(" Tabella: ") + m_tabella +
                   QStringLiteral("  Data: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // The notes start empty for each print, and the title is built anew; the dialog can change
    // both.
    NoteStampa.clear();
    TTitStForm f(this, NoteStampa, m_sezione, NumeraPagine, TitoloStampa, FileIni, cartella);
    f.setFont(DBGrid2->font());
    if (DBGrid2->font().family() != QLatin1String("BorlandTE")) {
        // A grid font other than BorlandTE becomes the dialog's print font, and for type 0 the
        // font of the layout too.
        f.FontStampa = DBGrid2->font();
        if (f.tipo() == 0)
            f.FontDialogo = DBGrid2->font();
    }
    FontStampa = f.FontDialogo;
    f.ProgettoScaduto = [this] { ProgettoStampaAttuale = false; };
    // Both functions run while the dialog is open. This one holds f by reference, which is valid
    // because f lives until the end of Stampa.
    f.EditaReport = [this, &f] { editaReport(f); };
    m_modelloRisultato->fermo = true;
    ui::execModal(&f);
    m_modelloRisultato->fermo = false;
    // Read again because the font may have been changed in the dialog. These choices are kept even
    // when the user cancels, since Risultato is tested further down.
    FontStampa = f.FontDialogo;
    // The stored layout belongs to one type of print, so another type makes it out of date.
    if (f.tipo() != TipoReport)
        ProgettoStampaAttuale = false;
    NumeraPagine = f.CheckNumeraPagine->isChecked();
    MemoEstesiStampa = f.memoEstesi();
    if (f.Risultato != 1)
        return;
    TitoloStampa = f.Titolo;
    NoteStampa = f.Note;
    const int tipo = f.tipo();
    const QString nome = f.nomeReport();
    StampaQuery stampa(this, MotoreStampa);
    // Types 1 and 2 print pages of plain text: the rows become lines, and the lines are split into
    // pages by the number that fits, which depends on whether pages are numbered. A stopped
    // reading ends the print here.
    if (tipo == 1 || tipo == 2) {
        const SorgenteStampa s = sorgenteStampa();
        const TestoStampa testo = RigheTesto(s, TitoloStampa, NoteStampa, MemoEstesiStampa);
        if (!testo.completo)
            return;
        const auto pagine = PagineTesto(testo, NumeraPagine, RighePerPagina(f.righe(), NumeraPagine));
        if (tipo == 1) {
            const QString progetto =
                nome.isEmpty() ? progettoGenerato(1, false, s) : FileProgetto(cartella, nome + QStringLiteral(".lst"));
            stampa.StampaPagine(pagine, progetto,
                                QStringLiteral("Attenzione: file ") + progetto +
                                    QStringLiteral(" non trovato, impossibile continuare"),
                                TitoloStampa);
        } else {
            // No name, or the name TEXT in upper or lower case, selects the standard text model;
            // another name is a project in the report folder.
            const QString progetto = nome.isEmpty() || nome.compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0
                                         ? ModelloTesto(cartella)
                                         : FileProgetto(cartella, nome + QStringLiteral(".lst"));
            stampa.StampaPagine(pagine, progetto,
                                QStringLiteral("ATTENZIONE: directory bin errata o CRW non inizializzato"),
                                TitoloStampa);
        }
        return;
    }
    // One source for the project's layout and the print: its rows are read
    // once.
    const SorgenteStampa s = sorgenteStampa();
    QString progetto;
    bool generato = nome.isEmpty();
    if (generato) {
        progetto = progettoGenerato(0, f.orientamento() == 1, s);
    } else {
        progetto = FileProgetto(cartella, nome + QStringLiteral(".lst"));
        if (!QFileInfo::exists(progetto)) {
            if (ui::message(ui::Kind::Confirmation,
                            QStringLiteral("Report di tipo LST non trovato. Stampo con tracciati standard?"),
                            ui::Yes | ui::No, ui::Yes) != ui::Yes)
                return;
            // Marking the layout as out of date forces progettoGenerato to write it again for this
            // fallback, instead of reusing a file from before.
            ProgettoStampaAttuale = false;
            progetto = progettoGenerato(0, f.orientamento() == 1, s);
            generato = true;
        }
    }
    if (progetto.isEmpty())
        return;
    // The number of bands is known for a generated layout; a report chosen by name counts as one
    // band.
    stampa.StampaAvanzata(s, progetto, TitoloStampa, NoteStampa, NumeraPagine, generato ? BandeStampa : 1);
    ProgettoStampaAttuale = false;
}

// --- entry routines -----------------------------------------------------------------

void MostraQueryConExport(const grid::QueryToolRequest &r, const QString &nomeExport)
{
    if (!r.database)
        throw db::Error(QStringLiteral("Query: nessun database indicato"));
    // A connection of the tool's own, with the grid connection's parameters
    // and a login the engine holds to reading: given, through the module's
    // own connection, SELECT on the relations made since the archive opened.
    const bool concessa = session::ConcediLettura(*r.database);
    db::Database connessione;
    connessione.connect(LoginLettura(r.database->params(), concessa));
    // The tool's transactions behave like those of the window that opened it; without a
    // transaction to copy from, read committed is used.
    const db::TransactionParams parametri =
        r.transaction ? r.transaction->params() : db::TransactionParams::readCommitted();

    const QString ini = FileImpostazioniQuery(r.iniFile);
    const platform::IniFile f(ini);
    // A folder given in the request wins over the one in the settings file. The same holds for the
    // program folder below.
    const QString lavoro = r.workingFolder.isEmpty()
                               ? CartellaImpostazioni(f.read(r.iniSection, QStringLiteral("Directory di lavoro"),
                                                             QStringLiteral("C:\\WINDOWS")))
                               : r.workingFolder;
    const QString bin = r.programFolder.isEmpty()
                            ? CartellaImpostazioni(f.read(r.iniSection, QStringLiteral("Directory bin"),
                                                          QStringLiteral("C:\\WINDOWS")))
                            : r.programFolder;

    // The user's own session, with the parameters the export and print
    // options read; only where the installation has its user database.
    std::unique_ptr<TTabXForm> sessione;
    // User 0 means that no session is wanted. The pointer then stays null, and the window receives
    // null as its session.
    if (r.user != 0 && QFileInfo::exists(platform::hostFolder() + QStringLiteral("user/user.fdb"))) {
        sessione = std::make_unique<TTabXForm>();
        if (sessione->userDatabaseOk()) {
            // The user's name and current firm; the tool then works on the
            // firm of the window that opened it, where its export settings
            // are stored and read back.
            sessione->SetUserPerNum(r.user);
            if (!r.iniSection.trimmed().isEmpty())
                sessione->DittaCorrente = r.iniSection;
            const QString utente = QString::number(r.user);
            sessione->Inserisci(QStringLiteral("QRV"), QStringLiteral("Archivio"), QString(),
                                sessione->CaricaParametro(QStringLiteral("Archivio")), QString(), QString(), QString(),
                                QString(), utente);
            sessione->Inserisci(QStringLiteral("QRV"), QStringLiteral("TempDir"), QString(),
                                sessione->CaricaParametro(QStringLiteral("Directory tabelle temporanee")), QString(),
                                QString(), QString(), QString(), utente);
        }
    }

    // The window keeps pointers to the connection and the session. Both are declared before it and
    // so destroyed after it, an order that must be kept.
    TIBLQueryForm w(QApplication::activeWindow(), connessione, parametri, r.table, bin, lavoro, r.iniSection, r.user,
                    sessione.get());
    // These members must be set before the window is shown, because showEvent reads EseguiSubito
    // to decide whether to start the query.
    w.EseguiSubito = r.runAtOnce;
    w.ArchivioScrittura = r.database;
    w.FileIni = ini;
    // Without a name from the caller, the export file is named after the table: clienti gives
    // CLIENTI.CSV.
    w.NomeExportPredefinito = nomeExport.isEmpty() ? r.table.toUpper() + QStringLiteral(".CSV") : nomeExport;
    ui::execModal(&w);
}

void MostraQuery(const grid::QueryToolRequest &r) { MostraQueryConExport(r, QString()); }

// The request is taken by value, so setting its user to 0 does not change the caller's copy. With
// user 0 the tool opens without a user session.
void MostraQuerySenzaUtente(grid::QueryToolRequest r)
{
    r.user = 0;
    MostraQueryConExport(r, QString());
}

namespace {
class StrumentoQuery : public grid::QueryTool {
public:
    // The qualified name reaches the free function; without querytool:: the call would find this
    // method again and recurse without end.
    void MostraQuery(const grid::QueryToolRequest &r) override { querytool::MostraQuery(r); }
};
} // namespace

// The object is created at the first call and lives until the program ends, so callers may keep
// the reference. It has no state of its own, and sharing it carries nothing from one query to the
// next.
grid::QueryTool &strumentoQuery()
{
    static StrumentoQuery s;
    return s;
}

} // namespace querytool
