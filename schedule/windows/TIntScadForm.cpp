/*
 * Runs the window on customers' or suppliers' due-date views and on the editing session opened
 * from one of them. Page 0 lists the views, page 1 the session's instalments; each has a browsing
 * frame and an editor above a grid with its own query and read transaction. Opening a session
 * locks the view and loads its instalments under m_sessione; edits go to the session's rows, and
 * ChiudiSessione writes them back if m_modificata is set and the user agrees. Both pages move
 * between Consultazione and editing, and the window closes normally only from Consultazione.
 */
#include "schedule/windows/TIntScadForm.h"
#include "framework/forms/NavigazioneRighe.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"
#include "schedule/Situazioni.h"
#include "schedule/StatiSessione.h"
#include "schedule/windows/ExpRibaForm.h"
#include "schedule/windows/MailScadCliForm.h"
#include "schedule/StampeScadenze.h"
#include "schedule/windows/StampaDaBrowser.h"
#include "schedule/windows/TEdBancForm.h"
#include "schedule/windows/TProponiNsBancForm.h"
#include "schedule/windows/TRaggTuttoForm.h"
#include "schedule/windows/TRaggruppForm.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/VisteScadenze.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace schedule {

namespace {

const char *MsgNessunaVista = "Nessuna interrogazione selezionata";

// The session grid's colours: grouped red, paid lime green, unpaid yellow,
// request issued the desktop colour.
class ColoriSessione : public QStyledItemDelegate {
public:
    ColoriSessione(grid::QXVDataset *ds, QObject *parent) : QStyledItemDelegate(parent), m_ds(ds) {}
    // The first rule that holds gives the colour: grouped, then paid or unpaid, then request
    // issued. A grouped row with PAGATO 1 is therefore red, not green, and one with PAGATO 2 and a
    // request issued is yellow.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        const int r = index.row();
        // The dataset loads its rows in steps, so a row is read only if it is below fetchedCount.
        if (m_ds->isOpen() && r >= 0 && r < m_ds->fetchedCount()) {
            // A column missing from the result counts as 0, and so does a null, which toInt turns
            // into 0: neither colours the row.
            auto valore = [&](const char *n) {
                const int k = m_ds->fieldIndex(QString::fromLatin1(n));
                return k >= 0 ? m_ds->row(r)[size_t(k)].toInt() : 0;
            };
            QColor sfondo;
            const int pagato = valore("PAGATO");
            if (valore("RAGGRUPPATO") > 0)
                sfondo = QColor(Qt::red);
            else if (pagato == 1 || pagato == 3)
                sfondo = QColor(0x32, 0xCD, 0x32);
            else if (pagato == 2)
                sfondo = QColor(Qt::yellow);
            else if (valore("EMESSARICHIESTAPAGAMENTO") > 0)
                sfondo = QColor(0x3A, 0x6E, 0xA5);
            // A selected row keeps the usual highlight. A row that no rule matched has an invalid
            // sfondo and is painted as any other.
            if (sfondo.isValid() && !(option.state & QStyle::State_Selected)) {
                p->fillRect(option.rect, sfondo);
                o.backgroundBrush = sfondo;
                o.palette.setColor(QPalette::Text, Qt::black);
            }
        }
        QStyledItemDelegate::paint(p, o, index);
    }

private:
    grid::QXVDataset *m_ds;
};

} // namespace

// The order counts: the data module comes before the helpers built on it, the transactions before
// the datasets that read through them, and the frames before the connections to their buttons.
// Inizializzazione goes last because it uses all of these.
TIntScadForm::TIntScadForm(QWidget *owner, TTabXForm *sessione, uint8_t tipo, bool storico)
    : QDialog(owner), m_session(sessione)
{
    setObjectName(QStringLiteral("TIntScadForm"));
    m_modo.tipo = tipo;
    m_modo.storico = storico;
    m_dm = new schedule::TDataModuleScadPagF(this, sessione);
    m_sessioni = std::make_unique<schedule::SessioniScadenze>(*m_dm, m_modo);
    m_stati = std::make_unique<schedule::StatiSessione>(*m_dm, m_modo);
    // One read transaction for each dataset: the views can be read afresh by restarting theirs
    // while the session's rows stay open on the other, and the reverse.
    m_lettura = std::make_unique<db::Transaction>(sessione->IBDatabase1, db::TransactionParams::readCommitted());
    m_letturaSessione =
        std::make_unique<db::Transaction>(sessione->IBDatabase1, db::TransactionParams::readCommitted());

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    Notebook = new QStackedWidget(this);
    v->addWidget(Notebook);

    // The two pages: a view's or an instalment's frames stacked above the grid.
    auto pagina = [this](QStackedWidget *&pila, auto creaFrame, grid::TQXVGrid *&griglia, const QString &nome) {
        auto *p = new QWidget(Notebook);
        auto *l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        pila = new QStackedWidget(p);
        creaFrame(pila);
        // Maximum holds the frames to their natural height, so the spare height goes to the grid,
        // which is added with a stretch of 1.
        pila->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        l->addWidget(pila);
        griglia = new grid::TQXVGrid(p);
        griglia->setObjectName(nome);
        l->addWidget(griglia, 1);
        Notebook->addWidget(p);
    };
    pagina(NotebookViste, [this](QStackedWidget *pila) {
        FrameIntScadEdit1_1 = new TIntScadEdit1Frame(pila);
        FrameIntScadEdit2_1 = new TIntScadEdit2Frame(pila);
        pila->addWidget(FrameIntScadEdit1_1);
        pila->addWidget(FrameIntScadEdit2_1);
    }, IntScad_Grid, QStringLiteral("IntScad_Grid"));
    pagina(NotebookSessione, [this](QStackedWidget *pila) {
        FrameEditaScadEdit1_1 = new TEditaScadEdit1Frame(pila);
        FrameEditaScadEdit2_1 = new TEditaScadEdit2Frame(pila);
        pila->addWidget(FrameEditaScadEdit1_1);
        pila->addWidget(FrameEditaScadEdit2_1);
    }, EditaScad_Grid, QStringLiteral("EditaScad_Grid"));

    IntScad_Query = new grid::QXVDataset(sessione->IBDatabase1, m_lettura.get(), this);
    EditaScad_Query = new grid::QXVDataset(sessione->IBDatabase1, m_letturaSessione.get(), this);
    resize(1280, 700);

    // Commands connected this way run inside ui::guard, so an exception thrown by one of them does
    // not escape through Qt's event loop. f is copied because the connection outlives this call.
    auto azione = [this](QPushButton *b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [f] { ui::guard(f); });
    };
    auto *f1 = FrameIntScadEdit1_1;
    azione(f1->ButtonNuovo, [this] { Nuovo(); });
    azione(f1->ButtonElimina, [this] { Elimina(); });
    azione(f1->ButtonEdit, [this] { Edit(); });
    azione(f1->ButtonAggiorna, [this] { IntScad_Aggiorna(); });
    azione(f1->ButtonChiudi, [this] { close(); });
    azione(f1->ButtonEditaScadenze, [this] { EditaScadenze(); });
    azione(f1->ButtonStoricizza, [this] { Storicizza(); });
    azione(f1->ButtonEsporta, [this] { schedule::EsportaRiba(*this); });
    azione(f1->ButtonStampa, [this] { schedule::StampaScadenze(*this); });
    azione(f1->ButtonSegnalazioniMail, [this] { SegnalazioniMail(*this); });
    azione(FrameIntScadEdit2_1->ButtonMemorizza, [this] { IntScad_Memorizzazione(); });
    azione(FrameIntScadEdit2_1->ButtonAnnulla, [this] { Annulla(); });
    auto *e1 = FrameEditaScadEdit1_1;
    azione(e1->ButtonChiudi, [this] { ChiudiSessione(); });
    azione(e1->ButtonEdit, [this] { EditScadenza(); });
    azione(e1->ButtonRaggruppa, [this] { Raggruppa(); });
    azione(e1->ButtonRagruppaTutto, [this] { RaggruppaTutto(); });
    azione(e1->ButtonEditaBanche, [this] { EditaBanche(); });
    azione(e1->ButtonProponiNsBanca, [this] { ProponiNsBanca(); });
    // The session is marked as changed here, and only on success: a refused or failed save must
    // not make ChiudiSessione ask about changes.
    azione(FrameEditaScadEdit2_1->ButtonMemorizza, [this] {
        if (EditaScad_Memorizzazione())
            SegnaModificata();
    });
    azione(FrameEditaScadEdit2_1->ButtonAnnulla, [this] { AnnullaScadenza(); });
    azione(e1->ButtonTuttoRichiesta, [this] { SegnaTuttoRichiesta(); });
    azione(e1->ButtonTuttoPagato, [this] { SegnaTuttoPagato(); });
    azione(e1->ButtonSegnaInsoluto, [this] { SegnaInsoluto(); });
    azione(e1->ButtonSegnaScadPagata, [this] { SegnaScadPagata(); });
    azione(e1->ButtonSegnaPagInsoluto, [this] { SegnaPagInsoluto(); });
    azione(e1->ButtonContabilizzaPagato, [this] { ContabilizzaPagato(); });
    azione(e1->ButtonContabilizzaDistinta, [this] { ContabilizzaDistinta(); });
    azione(e1->ButtonGiroEffettiBanca, [this] { GiroEffettiBanca(); });
    azione(e1->ButtonContabilizzaInsoluto, [this] { ContabilizzaInsoluto(); });
    azione(e1->ButtonContabPagInsoluto, [this] { ContabPagInsoluto(); });

    Inizializzazione();
}

int TIntScadForm::UtenteSessione() const { return m_session->GetNumUser(); }

// Events are detached first, or closing the datasets would still call mostraVista and
// mostraScadenza on a form being taken down. The datasets must be closed in this body: they are
// child objects, deleted after the members, and by then the transactions they read through are
// gone.
TIntScadForm::~TIntScadForm()
{
    IntScad_Query->StaccaEventi();
    EditaScad_Query->StaccaEventi();
    IntScad_Grid->ChiudiLetturaAspetto();
    EditaScad_Grid->ChiudiLetturaAspetto();
    IntScad_Query->close();
    EditaScad_Query->close();
}

void TIntScadForm::Inizializzazione()
{
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));
    m_insoluti = false;
    const bool f = m_modo.fornitori();
    m_sit = schedule::SituazioniDelModo(m_modo);
    setWindowTitle((m_modo.storico ? QStringLiteral("Storico interrogazioni scadenze ")
                                   : QStringLiteral("Interrogazioni scadenze "))
                   + (f ? QStringLiteral("fornitori") : QStringLiteral("clienti")) + QStringLiteral(" - Utente: ")
                   + m_session->GetNomeUser() + QStringLiteral(" - Ditta: ") + m_session->DittaCorrente);
    // Without a connection the window keeps its title and nothing more: the frames get no data
    // module and no query is opened.
    if (!m_dm->Connesso())
        return;
    // Editing sessions whose program ended without resetting them (killed,
    // switched off) left their rows; those of sessions still open, here or
    // at another user's, stay.
    ui::guard([this] { schedule::SessioniScadenze::RimuoviAbbandonate(m_dm->Archivio()); });

    // Both grids work for the same project, user and company; the situation number and the table
    // name tell them apart.
    auto prepara = [this](grid::TQXVGrid *g, grid::QXVDataset *ds, int situazione, const QString &tabella) {
        g->CodiceProgetto = m_dm->CodiceProgetto;
        g->Utente = m_session->GetNumUser();
        g->setSituazione(situazione);
        g->NomeTabella = tabella;
        g->setSorgenteDati(ds);
        g->TabellaPiccola = true;
        g->DirectoryBin = m_session->GetV(QStringLiteral("BinDir"));
        g->Ditta = m_session->DittaCorrente;
        g->AbilitaRicercaCampoCorrente = true;
    };
    prepara(IntScad_Grid, IntScad_Query, m_sit.viste, m_modo.tabellaViste());
    // Passed as a function and not as a fixed text, because the query depends on m_insoluti and
    // sqlViste also sets its parameters.
    IntScad_Grid->collegaFinestra([this] { return sqlViste(); });
    FrameIntScadEdit1_1->Inizializza(m_dm, m_modo);
    FrameIntScadEdit2_1->Inizializza(m_dm, m_modo);
    // A result with rows gets its first one as current unless the grid already has one. The view
    // is then shown outright, since a current row that has not moved raises no currentRowChanged.
    connect(IntScad_Query, &grid::QXVDataset::opened, this, [this] {
        if (IntScad_Query->fetchedCount() > 0 && !IntScad_Grid->currentIndex().isValid())
            IntScad_Grid->setCurrentIndex(IntScad_Grid->model()->index(0, IntScad_Grid->PrimaColonnaVisibile()));
        mostraVista();
    });
    connect(IntScad_Query, &grid::QXVDataset::closed, this, [this] { mostraVista(); });
    connect(IntScad_Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { mostraVista(); });

    prepara(EditaScad_Grid, EditaScad_Query, m_sit.sessione, QStringLiteral("EDITASCA"));
    EditaScad_Grid->collegaFinestra([this] { return sqlSessione(); });
    // setItemDelegate does not take ownership: the grid given as parent is what deletes the
    // delegate.
    EditaScad_Grid->setItemDelegate(new ColoriSessione(EditaScad_Query, EditaScad_Grid));
    FrameEditaScadEdit1_1->Inizializza(m_dm, m_modo);
    FrameEditaScadEdit2_1->Inizializza(m_dm, m_modo);
    connect(EditaScad_Query, &grid::QXVDataset::opened, this, [this] {
        if (EditaScad_Query->fetchedCount() > 0 && !EditaScad_Grid->currentIndex().isValid())
            EditaScad_Grid->setCurrentIndex(EditaScad_Grid->model()->index(0, EditaScad_Grid->PrimaColonnaVisibile()));
        mostraScadenza();
    });
    connect(EditaScad_Query, &grid::QXVDataset::closed, this, [this] { mostraScadenza(); });
    connect(EditaScad_Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostraScadenza(); });

    // Opens the views for the first time, through IntScad_Aggiorna, so grids, frames and
    // connections have to be ready by now.
    SettaPagina(0);
    IntScad_SettaggioInterfaccia(Consultazione);
    m_dataLavoro = QDate::currentDate();
    session::CaricaPosizioneFinestra(this, m_session->GetNumUser(), m_sit.finestra, m_dm->CodiceProgetto,
                                     m_session->IBDatabase1);
    // Applied after the stored position is loaded, so it limits the stored size as well: 1600 by
    // 700 becomes 1366 by 700.
    if (width() > 1366 || height() > 720)
        resize(std::min(width(), 1366), std::min(height(), 720));
}

// Text and parameters are made together and have to agree: the ID is given only when the query is
// for the single view m_idInsoluti. Clearing first drops one left from an earlier opening.
db::Sql TIntScadForm::sqlViste()
{
    IntScad_Query->params.clear();
    if (m_insoluti)
        IntScad_Query->params.insert(QStringLiteral("ID"), m_idInsoluti);
    return schedule::VisteScadenze(m_session->IBDatabase1, m_modo).SqlViste(m_insoluti);
}

// The rows are chosen by m_sessione, so it has to be set before EditaScad_Query is opened;
// EditaScadenze does so just before SettaPagina(1).
db::Sql TIntScadForm::sqlSessione()
{
    EditaScad_Query->params.clear();
    EditaScad_Query->params.insert(QStringLiteral("S"), m_sessione);
    return schedule::VisteScadenze::SqlSessione();
}

// Gives a reader of the current row by field name, or an empty function when the dataset is closed
// or has no rows; callers test it like a bool. With rows but no valid position, such as row -1,
// the first row is used.
CampoRiga TIntScadForm::RigaCorrente(grid::TQXVGrid *griglia) const
{
    grid::QXVDataset *ds = griglia->SorgenteDati();
    if (!ds || !ds->isOpen() || ds->fetchedCount() == 0)
        return {};
    int i = griglia->currentIndex().row();
    if (i < 0 || i >= ds->fetchedCount())
        i = 0;
    std::vector<QVariant> riga = ds->row(i);
    QStringList nomi;
    for (const auto &f : ds->fields())
        nomi << f.name.toUpper();
    // Values and names are captured by copy, so the reader still works after the dataset is closed
    // or read again. Names match in either case, and an unknown one gives a null QVariant.
    return [riga, nomi](const QString &n) {
        const int k = nomi.indexOf(n.toUpper());
        return k >= 0 && size_t(k) < riga.size() ? riga[size_t(k)] : QVariant();
    };
}

bool TIntScadForm::Posiziona(grid::TQXVGrid *griglia, const QString &colonna, const QVariant &valore)
{
    return TNavigazioneRighe(griglia->SorgenteDati(), griglia).Posiziona({colonna}, {valore.toString()});
}

// The current row is shown as the grid moves (from the grid's and the
// dataset's events), its customer, banks and terms read from the archive: a
// failure there is shown here.
void TIntScadForm::mostraVista()
{
    // Events raised while rileggiViste closes and reopens the dataset stop here; it calls this
    // method itself at the end.
    if (m_vistaSospesa)
        return;
    ui::guard([this] { FrameIntScadEdit1_1->MostraRiga(RigaCorrente(IntScad_Grid)); });
}

void TIntScadForm::mostraScadenza()
{
    if (m_vistaSospesa)
        return;
    // On the views' page with no session open there is nothing to show. Page 1 is enough on its
    // own, so a dataset closed while that page is up still empties the frame.
    if (Notebook->currentIndex() == 1 || EditaScad_Query->isOpen())
        ui::guard([this] { FrameEditaScadEdit1_1->MostraRiga(RigaCorrente(EditaScad_Grid)); });
}

// Returns false and leaves vista as it was when there is no current row.
bool TIntScadForm::VistaCorrente(schedule::VistaScadenze &vista) const
{
    const CampoRiga r = RigaCorrente(IntScad_Grid);
    if (!r)
        return false;
    vista = schedule::VistaScadenze::daRiga(r);
    return true;
}

int TIntScadForm::Pagina() const { return Notebook->currentIndex(); }

// Narrows the window to one view. m_insoluti makes sqlViste ask for that ID alone, and later makes
// ChiudiSessione close the window together with the session.
void TIntScadForm::IntScad_InterrogaPerInsoluti(const QString &id)
{
    m_insoluti = true;
    m_idInsoluti = id.toLongLong();
    m_idVista = m_idInsoluti;
    IntScad_Query->close();
    IntScad_Query->open();
    Posiziona(IntScad_Grid, QStringLiteral("ID"), m_idVista);
}

// The id is noted before the reading, which loses the grid's position, and looked for afterwards.
// With no current row m_idVista keeps its earlier value, so the last view used is looked for; 0
// means there is none.
void TIntScadForm::IntScad_Aggiorna()
{
    if (const CampoRiga r = RigaCorrente(IntScad_Grid))
        m_idVista = r(QStringLiteral("ID")).toLongLong();
    rileggiViste([this] {
        if (m_idVista != 0)
            Posiziona(IntScad_Grid, QStringLiteral("ID"), m_idVista);
    });
}

// Restarting the transaction is what brings in the present state of the archive. The dataset is
// closed before the restart and opened after it, and posiziona runs on the new rows.
void TIntScadForm::rileggiViste(const std::function<void()> &posiziona)
{
    {
        // The views read again show their current row once, below, not at
        // each event of the way: a row that cannot be read is told once.
        const QScopedValueRollback sospesa(m_vistaSospesa, true);
        IntScad_Query->close();
        m_lettura->restart();
        IntScad_Query->open();
        posiziona();
    }
    // Outside the block on purpose: until the block ends m_vistaSospesa is still true and this
    // call would do nothing.
    mostraVista();
}

// Locks the current view, with a warning if there is none or the lock is refused. id is written
// before the lock is tried, so it changes even when the answer is false and a row exists. After
// true the caller holds the lock and has to give it back through rilasciaVista.
bool TIntScadForm::bloccaVistaCorrente(qint64 &id)
{
    const CampoRiga r = RigaCorrente(IntScad_Grid);
    if (!r) {
        ui::warning(QString::fromLatin1(MsgNessunaVista));
        return false;
    }
    id = r(QStringLiteral("ID")).toLongLong();
    if (!bloccaVista(id)) {
        ui::warning(QStringLiteral("Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o è "
                                   "già stata eliminata"));
        return false;
    }
    return true;
}

// The commands of both frames are off while the data are read, and come back for the page being
// shown. The views are read again for either page. Each reading has its own guard, so the page is
// still turned when one fails.
void TIntScadForm::SettaPagina(int pagina)
{
    FrameIntScadEdit1_1->AbilitaControlli(false);
    FrameEditaScadEdit1_1->AbilitaControlli(false);
    ui::guard([this] { IntScad_Aggiorna(); });
    if (pagina == 0) {
        FrameIntScadEdit1_1->AbilitaControlli(true);
    } else {
        FrameEditaScadEdit1_1->AbilitaControlli(true);
        ui::guard([this] {
            EditaScad_Query->close();
            EditaScad_Query->open();
            // A user without a stored sort of the session grid sees the rows
            // in the view's order.
            if (EditaScad_Grid->ordinamentoSingolo().field.isEmpty() && EditaScad_Grid->ordinamentoMultiplo().empty()) {
                const int c = EditaScad_Grid->colonnaDiCampo(QStringLiteral("NRIGA"));
                // A negative c means the grid has no NRIGA column, and the rows then keep the
                // query's order.
                if (c >= 0)
                    EditaScad_Grid->ordinaPerTitolo(c, false);
            }
            // fetchedCount is the total only once every row is in: with 100 rows loaded out of 250
            // it would show 100, so the rest is fetched first.
            FrameEditaScadEdit1_1->SettaTotScadenze(EditaScad_Query->allFetched() ? EditaScad_Query->fetchedCount()
                                                                                  : [this] {
                                                                                        EditaScad_Query->fetchAll();
                                                                                        return EditaScad_Query
                                                                                            ->fetchedCount();
                                                                                    }());
        });
    }
    // Turned after the data are in. mostraScadenza then fills the frame even if the query did not
    // open, since page 1 alone satisfies its test.
    Notebook->setCurrentIndex(pagina);
    if (pagina == 1)
        mostraScadenza();
}

// Outside Consultazione the grid is disabled, so its current row cannot move away from the view
// being edited. Inserimento loads the editor from m_idVista, because the grid has not read the new
// row yet; Modifica loads the current row, so the grid has to stand on the right view already.
void TIntScadForm::IntScad_SettaggioInterfaccia(StatoPagina stato)
{
    m_statoViste = stato;
    FrameIntScadEdit1_1->AbilitaControlli(false);
    FrameIntScadEdit2_1->AbilitaControlli(false);
    if (stato == Consultazione) {
        IntScad_Grid->setEnabled(true);
        FrameIntScadEdit1_1->AbilitaControlli(true);
        NotebookViste->setCurrentWidget(FrameIntScadEdit1_1);
    } else {
        IntScad_Grid->setEnabled(false);
        if (stato == Inserimento)
            FrameIntScadEdit2_1->SettaPerInserimento(m_idVista);
        else if (const CampoRiga r = RigaCorrente(IntScad_Grid))
            FrameIntScadEdit2_1->SettaPerEditazione(r);
        FrameIntScadEdit2_1->AbilitaControlli(true);
        NotebookViste->setCurrentWidget(FrameIntScadEdit2_1);
    }
    IntScad_Grid->viewport()->update();
}

// Works as for the views but has no insert: any state other than Consultazione loads the current
// instalment into the editor.
void TIntScadForm::EditaScad_SettaggioInterfaccia(StatoPagina stato)
{
    m_statoSessione = stato;
    FrameEditaScadEdit1_1->AbilitaControlli(false);
    FrameEditaScadEdit2_1->AbilitaControlli(false);
    if (stato == Consultazione) {
        EditaScad_Grid->setEnabled(true);
        FrameEditaScadEdit1_1->AbilitaControlli(true);
        NotebookSessione->setCurrentWidget(FrameEditaScadEdit1_1);
    } else {
        EditaScad_Grid->setEnabled(false);
        if (const CampoRiga r = RigaCorrente(EditaScad_Grid))
            FrameEditaScadEdit2_1->SettaPerEditazione(r);
        FrameEditaScadEdit2_1->AbilitaControlli(true);
        NotebookSessione->setCurrentWidget(FrameEditaScadEdit2_1);
    }
    EditaScad_Grid->viewport()->update();
}

// 0 can mean either that no view is current or that no instalment matches.
int TIntScadForm::EditaSca_ConteggioInterrogazione(bool soloNonRaggruppate)
{
    schedule::VistaScadenze v;
    if (!VistaCorrente(v))
        return 0;
    return m_sessioni->Conteggio(v, soloNonRaggruppate);
}

// --- views ----------------------------------------------------------------------

bool TIntScadForm::bloccaVista(qint64 id)
{
    // One call of the data module both takes and gives back the lock: true with the id here, false
    // with an empty id in rilasciaVista, which is why the latter needs no argument.
    const QString k = QString::number(id);
    return m_modo.fornitori() ? m_dm->CheckLockIntScaF(k, true) : m_dm->CheckLockIntScaC(k, true);
}

void TIntScadForm::rilasciaVista()
{
    if (m_modo.fornitori())
        m_dm->CheckLockIntScaF(QString(), false);
    else
        m_dm->CheckLockIntScaC(QString(), false);
}

// Repeats until a title is accepted or the user cancels, which returns false. titolo goes in as
// well as out, so Storicizza can propose the view's own title.
bool TIntScadForm::chiediTitolo(const QString &caption, QString &titolo, bool storico)
{
    for (;;) {
        if (!ui::input(caption, QStringLiteral("Inserire il titolo"), titolo))
            return false;
        // The title is checked in the archive it will go to. Storicizza works on current views but
        // stores in the history, so the flag is changed on a copy and m_modo stays as it is.
        schedule::ModoScadenze modo = m_modo;
        modo.storico = storico;
        const QString rifiuto = schedule::VisteScadenze(m_session->IBDatabase1, modo).RifiutoTitolo(titolo);
        if (!rifiuto.isEmpty()) {
            ui::warning(rifiuto);
            continue;
        }
        return true;
    }
}

// The row is stored before the editor opens, so m_idVista already names a real view. From then on,
// leaving without a successful save has to delete it, as Annulla does.
void TIntScadForm::Nuovo()
{
    if (m_modo.storico)
        return;
    QString titolo;
    if (!chiediTitolo(QStringLiteral("Nuova interrogazione"), titolo, false))
        return;
    try {
        m_idVista = schedule::VisteScadenze(m_session->IBDatabase1, m_modo).Nuova(titolo);
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante l'inserimento della nuova interrogazione:\r"), e));
        return;
    }
    IntScad_SettaggioInterfaccia(Inserimento);
}

void TIntScadForm::Edit()
{
    if (m_modo.storico || !bloccaVistaCorrente(m_idVista))
        return;
    // Read again now that the lock is held: another user may have changed the view since the list
    // was loaded, and the editor has to start from the stored values.
    IntScad_Aggiorna();
    IntScad_SettaggioInterfaccia(Modifica);
}

bool TIntScadForm::IntScad_Memorizzazione()
{
    // The view stays locked through its checks and its store: another user
    // cannot take it between a refused check and the next try.
    bool memorizzata = false;
    // On a failure in Modifica the editor stays open with what was typed and the lock still held,
    // so the user can try again. In Inserimento there is no row left to save into, so the editing
    // ends.
    try {
        memorizzata = FrameIntScadEdit2_1->Memorizza(m_idVista, m_statoViste);
    } catch (const std::exception &e) {
        ui::error(QString::fromStdString(e.what()));
        if (m_statoViste == Inserimento) {
            // The placeholder is gone: the view is cancelled.
            rilasciaVista();
            IntScad_SettaggioInterfaccia(Consultazione);
            ui::guard([this] { IntScad_Aggiorna(); });
        }
        return false;
    }
    if (!memorizzata)
        return false;
    // Reached only after a successful write. The list is put on the saved view before the browsing
    // frame returns, so that frame shows the new values.
    rilasciaVista();
    rileggiViste([this] { Posiziona(IntScad_Grid, QStringLiteral("ID"), m_idVista); });
    IntScad_SettaggioInterfaccia(Consultazione);
    return true;
}

// In Inserimento the row stored by Nuovo is deleted. In Modifica nothing has been written yet, so
// letting the lock go is enough.
void TIntScadForm::Annulla()
{
    rilasciaVista();
    if (m_statoViste == Inserimento) {
        try {
            schedule::VisteScadenze(m_session->IBDatabase1, m_modo).Elimina(m_idVista);
        } catch (const db::Error &e) {
            ui::error(db::messaggioPasso(QStringLiteral("Errore interno:\r"), e)
                      + QStringLiteral("\r\rcancellare manualmente il record con ID ") + QString::number(m_idVista));
        }
    }
    IntScad_SettaggioInterfaccia(Consultazione);
    IntScad_Aggiorna();
}

void TIntScadForm::Elimina()
{
    // The lock holds while the user answers and the row goes.
    qint64 id = 0;
    if (m_modo.storico || !bloccaVistaCorrente(id))
        return;
    rilasciaVista();
    IntScad_Aggiorna();
    if (!ui::ask(QStringLiteral("Confermare l'eliminazione dell'interrogazione?")))
        return;
    try {
        schedule::VisteScadenze(m_session->IBDatabase1, m_modo).Elimina(id);
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante l'eliminazione:\r"), e));
        return;
    }
    // The position is noted before the list is read again, so the row that moves up into the gap
    // becomes current. Deleting row 4 of rows 0 to 4 leaves four rows, and min(4, 3) selects row
    // 3. A position of -1 is raised to 0, and an empty list is left without a current row.
    const int riga = std::max(0, IntScad_Grid->currentIndex().row());
    rileggiViste([this, riga] {
        if (IntScad_Query->fetchedCount() > 0) {
            const int i = std::min(riga, IntScad_Query->fetchedCount() - 1);
            IntScad_Grid->setCurrentIndex(IntScad_Grid->model()->index(i, IntScad_Grid->PrimaColonnaVisibile()));
        }
    });
}

void TIntScadForm::Storicizza()
{
    if (m_modo.storico)
        return;
    schedule::VistaScadenze v;
    if (!VistaCorrente(v)) {
        ui::warning(QString::fromLatin1(MsgNessunaVista));
        return;
    }
    // Counted before the title is asked for, so the user is not made to name a history entry that
    // would have no instalments.
    if (m_sessioni->Conteggio(v) == 0) {
        ui::warning(QStringLiteral("Non sono state trovate scadenze con i criteri impostati nell'interrogazione corrente"));
        return;
    }
    QString titolo = v.titolo;
    if (!chiediTitolo(QStringLiteral("Storicizzazione"), titolo, true))
        return;
    TComunicazioneForm avviso(this, QStringLiteral("Storicizzazione in corso"), false);
    avviso.show();
    // Lets the notice be drawn now: the call below keeps the event loop waiting until it ends.
    QApplication::processEvents();
    try {
        m_sessioni->Storicizza(v, titolo);
    } catch (const db::Error &e) {
        avviso.close();
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante la storicizzazione:\r"), e));
        return;
    }
    avviso.close();
    ui::information(QStringLiteral("Storicizzazione effettuata"));
}

// --- sessions ---------------------------------------------------------------------

void TIntScadForm::EditaScadenze()
{
    // The steps are lock, count, question, loading and page 1. Once the session is open the lock
    // on the view stays until ChiudiSessione. In the history nothing is locked and no question is
    // asked.
    schedule::VistaScadenze v;
    if (!VistaCorrente(v)) {
        ui::warning(QString::fromLatin1(MsgNessunaVista));
        return;
    }
    m_idVista = v.id;
    if (!m_modo.storico && !bloccaVista(v.id)) {
        ui::warning(QStringLiteral("Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o è "
                                   "stata eliminata"));
        return;
    }
    // Called at the ways out that come before the session is open. In the history no lock was
    // taken, so there is none to give back.
    auto rilascia = [this] {
        if (!m_modo.storico)
            rilasciaVista();
    };
    int n = 0;
    try {
        n = m_sessioni->Conteggio(v);
    } catch (...) {
        // Releases the view and passes the error on to the button's guard; without this the view
        // would stay locked with no session open on it.
        rilascia();
        throw;
    }
    if (n == 0) {
        rilascia();
        ui::warning(m_modo.storico
                        ? QStringLiteral("Non sono stati trovati dettagli per questa storicizzazione")
                        : QStringLiteral("Non sono state trovate scadenze con i criteri impostati nell'interrogazione "
                                         "corrente"));
        return;
    }
    if (!m_modo.storico
        && !ui::ask(QStringLiteral("Trovate ") + fmt::formatFloat(QStringLiteral("#,###,##0"), n)
                    + QStringLiteral(" scadenze: procedere all'editazione?"))) {
        rilascia();
        return;
    }
    TComunicazioneForm avviso(this, QStringLiteral("Caricamento scadenze"), false);
    avviso.show();
    QApplication::processEvents();
    // The outcome comes back as a value. Each case but Aperta releases the view and returns, so
    // the code after the switch runs with a session that is really open.
    const auto esito = m_sessioni->Apri(v, m_session->GetNumUser(), m_sit.sessione);
    avviso.close();
    switch (esito.esito) {
    case schedule::SessioniScadenze::Apertura::Aperta:
        break;
    case schedule::SessioniScadenze::Apertura::ErroreAzzeramento:
        rilascia();
        ui::error(QStringLiteral("Errore interno durante l'azzeramento della sessione di editazione scadenze:\r")
                  + esito.errore);
        return;
    case schedule::SessioniScadenze::Apertura::ErroreInizializzazione:
        rilascia();
        ui::error(QStringLiteral("Errore interno durante l'inizializzazione della sessione di editazione scadenze:\r")
                  + esito.errore);
        return;
    case schedule::SessioniScadenze::Apertura::RifiutoArchivio:
        rilascia();
        ui::warning(esito.errore);
        return;
    case schedule::SessioniScadenze::Apertura::ScadenzeBloccate:
        rilascia();
        ui::warning(QStringLiteral("Attenzione: una o più scadenze tra quelle selezionate è già in editazione da parte "
                                   "di un altro utente"));
        return;
    }
    // Has to be set before SettaPagina(1), whose query selects the rows by this number.
    m_sessione = esito.sessione;
    m_modificata = false;
    // Under its own guard, so a failure in this check does not prevent the session's page from
    // opening.
    ui::guard([this] { CheckGiroCassaEffetti(); });
    EditaScad_SettaggioInterfaccia(Consultazione);
    SettaPagina(1);
}

void TIntScadForm::ChiudiSessione()
{
    // The session holds its instalments while the question waits and while
    // its values are written back: let go before, another user's change
    // made meanwhile would be written over by the session's values.
    if (!m_modo.storico && m_modificata) {
        if (ui::ask(QStringLiteral("Durante la sessione di editazione sono state fatte delle modifiche alle scadenze: "
                                   "procedere con l'aggiornamento?"))) {
            try {
                m_sessioni->Salva(m_sessione, true);
            } catch (const db::Error &e) {
                ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento delle scadenze:\r"), e));
                // The session stays open, its instalments still held.
                return;
            }
        }
        // Reached after a save or after the user has said no, in which case the changes go with
        // the session's rows. Reset here so that, if the clearing below fails, closing again does
        // not repeat the question.
        m_modificata = false;
    }
    if (!m_modo.storico)
        m_sessioni->BloccaScadenze(m_sessione, false);
    // If the clearing fails the session stays open, so the instalments released just above are
    // locked again before returning.
    try {
        m_sessioni->Azzera(m_sessione);
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante l'azzeramento della sessione di editazione scadenze:\r"), e));
        if (!m_modo.storico)
            m_sessioni->BloccaScadenze(m_sessione);
        return;
    }
    if (!m_modo.storico)
        rilasciaVista();
    // Closed while page 1 is still up, so mostraScadenza runs once more and empties the
    // instalment's frame.
    EditaScad_Query->close();
    m_sessione = 0;
    SettaPagina(0);
    IntScad_SettaggioInterfaccia(Consultazione);
    // A window opened for a single view has no list to go back to and closes with its session.
    // m_chiusura makes closeEvent skip its checks.
    if (m_insoluti) {
        m_chiusura = true;
        close();
    }
}

void TIntScadForm::EditScadenza()
{
    if (m_modo.storico)
        return;
    const CampoRiga r = RigaCorrente(EditaScad_Grid);
    if (!r) {
        ui::warning(QStringLiteral("Nessuna scadenza selezionata"));
        return;
    }
    // Kept because the save needs it twice: to know which instalment to write and to find its row
    // again afterwards.
    m_codiceScadenza = r(QStringLiteral("CODICEINTERNO")).toString();
    EditaScad_SettaggioInterfaccia(Modifica);
}

// With no current row the result is an invalid QVariant, which RiapriSessione takes as a request
// not to look for any row.
QVariant TIntScadForm::scadenzaCorrente() const
{
    const CampoRiga r = RigaCorrente(EditaScad_Grid);
    return r ? r(QStringLiteral("CODICEINTERNO")) : QVariant();
}

void TIntScadForm::RiapriSessione(const QVariant &codiceInterno)
{
    {
        // As for the views: the instalment is shown once, below.
        const QScopedValueRollback sospesa(m_vistaSospesa, true);
        EditaScad_Query->close();
        m_letturaSessione->restart();
        EditaScad_Query->open();
        // All rows are loaded before the total is shown and the instalment is looked for, so
        // neither depends on how far the grid had scrolled.
        EditaScad_Query->fetchAll();
        FrameEditaScadEdit1_1->SettaTotScadenze(EditaScad_Query->fetchedCount());
        if (codiceInterno.isValid() && !codiceInterno.isNull())
            Posiziona(EditaScad_Grid, QStringLiteral("CODICEINTERNO"), codiceInterno);
    }
    mostraScadenza();
}

// After a refused check or an error the editor stays open with what was typed. On success the rows
// are read again and the grid returns to the same instalment.
bool TIntScadForm::EditaScad_Memorizzazione()
{
    // The session keeps its instalments locked until it is closed.
    bool memorizzata = false;
    try {
        memorizzata = FrameEditaScadEdit2_1->Memorizza(m_sessione, m_codiceScadenza.toLongLong());
    } catch (const std::exception &e) {
        ui::error(QString::fromStdString(e.what()));
        return false;
    }
    if (!memorizzata)
        return false;
    RiapriSessione(m_codiceScadenza);
    EditaScad_SettaggioInterfaccia(Consultazione);
    return true;
}

// No lock is released and no row is read again: nothing was written, and the instalments belong to
// the session until it closes.
void TIntScadForm::AnnullaScadenza() { EditaScad_SettaggioInterfaccia(Consultazione); }

// --- closing ------------------------------------------------------------------------

void TIntScadForm::reject()
{
    // Leaving by Esc comes through here; handing it to close() makes it pass the same checks as
    // the other ways of closing.
    close();
}

void TIntScadForm::closeEvent(QCloseEvent *e)
{
    // Page 1 means a session that still holds its instalments, and a state other than
    // Consultazione means an edit neither stored nor cancelled. Either one refuses the closing,
    // unless ChiudiSessione has set m_chiusura.
    if (!m_chiusura) {
        if (Notebook->currentIndex() == 1) {
            ui::warning(QStringLiteral("Non è possibile chiudere in questo modo la finestra durante una sessione di "
                                       "editazione: terminare prima la sessione"));
            e->ignore();
            return;
        }
        if (m_statoViste != Consultazione || m_statoSessione != Consultazione) {
            ui::warning(QStringLiteral("Memorizzare o annullare le modifiche in corso prima di chiudere la finestra"));
            e->ignore();
            return;
        }
    }
    // Guarded so that a position that cannot be saved does not keep the window open.
    ui::guard([this] {
        if (m_dm->Connesso())
            session::SalvaPosizioneFinestra(this, m_session->GetNumUser(), m_sit.finestra, m_dm->CodiceProgetto,
                                            m_session->IBDatabase1);
    });
    IntScad_Query->close();
    EditaScad_Query->close();
    e->accept();
    // Calls the base class by name: the version in this class would call close() and come back
    // here. The base one ends the dialog with the result Rejected.
    QDialog::reject();
}

// --- the grouping buttons -------------------------------------------------------

void TIntScadForm::Raggruppa()
{
    // Three things can stop the grouping before the dialog opens: no current row, a starting
    // instalment that is refused, and no compatible ones to join to it. Nothing is marked as
    // changed unless the dialog is accepted.
    const CampoRiga r = RigaCorrente(EditaScad_Grid);
    if (!r) {
        ui::warning(QStringLiteral("Nessuna scadenza selezionata"));
        return;
    }
    const int32_t partenza = r(QStringLiteral("CODICEINTERNO")).toInt();
    const QString rifiuto = m_dm->RifiutoPartenzaRaggruppamento(int32_t(m_sessione), partenza);
    if (!rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return;
    }
    m_codiceScadenza = QString::number(partenza);
    schedule::ArrayOfInteger compatibili;
    m_dm->TrovaScadenzeRaggruppabili(int32_t(m_sessione), partenza, compatibili);
    if (compatibili.empty()) {
        ui::warning(QStringLiteral("Per la scadenza corrente non sono state individuate scadenze compatibili al "
                                   "raggruppamento"));
        return;
    }
    TRaggruppForm f(this, m_dm);
    f.CaricaAnteprima(int32_t(m_sessione), partenza, m_modo.tipo, compatibili);
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    SegnaModificata();
    EditaScad_Grid->AnnullaRicerca();
    // The grid goes to the instalment the dialog gives in Testa, not to the one the user started
    // from.
    RiapriSessione(f.Testa);
}

void TIntScadForm::RaggruppaTutto()
{
    // Noted before the dialog, so that the grid can return to the same instalment once the rows
    // have been read again.
    const QVariant corrente = scadenzaCorrente();
    TRaggTuttoForm f(this, m_dm);
    if (!f.CaricaAnteprima(int32_t(m_sessione), m_modo.tipo)) {
        ui::warning(QStringLiteral("Non è stata individuata nessuna scadenza raggruppabile"));
        return;
    }
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    SegnaModificata();
    RiapriSessione(corrente);
}

// --- the bank buttons -----------------------------------------------------------

void TIntScadForm::EditaBanche()
{
    const QVariant corrente = scadenzaCorrente();
    {
        // The block destroys the dialog before the session is read again. The rows are read again
        // whatever the answer, but only an accepted dialog marks the session as changed.
        TEdBancForm f(this, m_dm, m_sessione, m_modo.tipo);
        if (ui::execModal(&f) == QDialog::Accepted)
            SegnaModificata();
    }
    RiapriSessione(corrente);
}

void TIntScadForm::ProponiNsBanca()
{
    const QVariant corrente = scadenzaCorrente();
    TProponiNsBancForm f(this, m_dm, m_sessione, m_modo.tipo);
    // Unlike EditaBanche, a dialog that is not accepted leaves the rows as they are on screen,
    // without reading them again.
    if (ui::execModal(&f) == QDialog::Accepted) {
        SegnaModificata();
        RiapriSessione(corrente);
    }
}

} // namespace schedule
