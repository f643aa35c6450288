/*
 * Lays out and drives the page of a ledger card: a date range, a grid over a dataset, and boxes
 * for the totals and the balance. The constructor only builds widgets, so Inizializza must run
 * before the page is used: it creates the read transaction and the dataset, ties them to the grid
 * and makes the connections. From then on a change of row starts a short timer, and its expiry
 * hands the row's CODICEINTERNOREG to the owner window. Chiudi undoes an open card in order:
 * timer, dataset, transaction. The two free functions at the top format amounts and choose the
 * column of a balance.
 */
#include "journal/PaginaPartitario.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/EditData.h"
#include "journal/FinestreEsterne.h"
#include "journal/PartitaForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TableWindow.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace journal {

// The text is padded on the left, so amounts line up in a fixed-width font: 1234.5 gives 8
// characters and gets 6 spaces before them. The result has exactly 14 characters, the width of the
// mask, which holds nine integer digits and two decimals.
QString Importo14(double valore)
{
    const QString t = fmt::formatFloat(QStringLiteral("###,###,##0.00"), valore);
    return t.size() >= 14 ? t.left(14) : t.rightJustified(14, QLatin1Char(' '));
}

// With `colonnaMaggiore` the difference goes under the larger side, otherwise under the smaller
// one, where it evens out the two columns. Dare 100 and Avere 250 give 150 in `saldoAvere` in the
// first case and in `saldoDare` in the second. Equal totals leave both texts empty.
void SaldoPartitario(double dare, double avere, bool colonnaMaggiore, QString &saldoDare, QString &saldoAvere)
{
    // Both texts are cleared first because at most one is written below; the other would keep the
    // balance of an earlier call.
    saldoDare.clear();
    saldoAvere.clear();
    if (dare < avere) {
        (colonnaMaggiore ? saldoAvere : saldoDare) = Importo14(avere - dare);
    } else if (dare > avere) {
        (colonnaMaggiore ? saldoDare : saldoAvere) = Importo14(dare - avere);
    }
}

} // namespace journal

TPaginaPartitario::TPaginaPartitario(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Partitari"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    auto *h1 = new QHBoxLayout;
    h1->addWidget(new QLabel(QStringLiteral("Partitario:"), this));
    Pagina1_Partitari_LabelConto = new QLabel(this);
    Pagina1_Partitari_LabelConto->setObjectName("Pagina1_Partitari_LabelConto");
    Pagina1_Partitari_LabelConto->setStyleSheet(QStringLiteral("font-weight: bold;"));
    h1->addWidget(Pagina1_Partitari_LabelConto, 1);
    v->addLayout(h1);

    auto *h2 = new QHBoxLayout;
    h2->addWidget(new QLabel(QStringLiteral("Data inizio"), this));
    EditDataInizio = new TEditData(this);
    EditDataInizio->setObjectName("Pagina1_Partitari_EditDataInizio");
    LarghezzaInCaratteri(EditDataInizio, 10);
    h2->addWidget(EditDataInizio);
    h2->addWidget(new QLabel(QStringLiteral("Data fine"), this));
    EditDataFine = new TEditData(this);
    EditDataFine->setObjectName("Pagina1_Partitari_EditDataFine");
    LarghezzaInCaratteri(EditDataFine, 10);
    h2->addWidget(EditDataFine);
    CheckTotInizioAnno = new QCheckBox(QStringLiteral("Riporta tot. da inizio anno"), this);
    CheckTotInizioAnno->setObjectName("Pagina1_Partitari_CheckTotInizioAnno");
    h2->addWidget(CheckTotInizioAnno);
    h2->addStretch(1);
    auto *hb = new QHBoxLayout;
    hb->addStretch(1);
    ButtonRicalcola = new QPushButton(QStringLiteral("Ricalcola"), this);
    ButtonRicalcola->setObjectName("Pagina1_Partitari_ButtonRicalcola");
    ButtonStampa = new QPushButton(QStringLiteral("Stampa"), this);
    ButtonStampa->setObjectName("Pagina1_Partitari_ButtonStampa");
    ButtonTornaARegistrazioni = new QPushButton(QStringLiteral("Torna a reg."), this);
    ButtonTornaARegistrazioni->setObjectName("Pagina1_Partitari_ButtonTornaAReg");
    // Inside a dialog Qt makes push buttons auto-default, and Enter in a date field could then
    // press one of them.
    for (QPushButton *b : {ButtonRicalcola, ButtonStampa, ButtonTornaARegistrazioni}) {
        b->setAutoDefault(false);
        hb->addWidget(b);
    }
    v->addLayout(h2);
    v->addLayout(hb);

    GridPartitario = new grid::TQXVGrid(this);
    GridPartitario->setObjectName("GridPartitario");
    v->addWidget(GridPartitario, 1);

    auto *h3 = new QHBoxLayout;
    Pagina1_Partitari_LabelTotMov = new QLabel(this);
    Pagina1_Partitari_LabelTotMov->setObjectName("Pagina1_Partitari_LabelTotMov");
    h3->addWidget(Pagina1_Partitari_LabelTotMov);
    h3->addStretch(1);
    // The boxes are as wide as the text Importo14 returns, and the monospace font keeps its
    // leading spaces aligned.
    auto importo = [this](const QString &nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        QFont f = e->font();
        f.setFamily(QStringLiteral("monospace"));
        e->setFont(f);
        LarghezzaInCaratteri(e, 14);
        return e;
    };
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Tot. Dare"), this), 0, 1, Qt::AlignHCenter);
    g->addWidget(new QLabel(QStringLiteral("Tot. Avere"), this), 0, 2, Qt::AlignHCenter);
    EditTotDare = importo("Pagina1_Partitari_EditTotDare");
    EditTotAvere = importo("Pagina1_Partitari_EditTotAvere");
    EditSaldoDare = importo("Pagina1_Partitari_EditSaldoDare");
    EditSaldoAvere = importo("Pagina1_Partitari_EditSaldoAvere");
    g->addWidget(new QLabel(QStringLiteral("Totali"), this), 1, 0);
    g->addWidget(EditTotDare, 1, 1);
    g->addWidget(EditTotAvere, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Saldo"), this), 2, 0);
    g->addWidget(EditSaldoDare, 2, 1);
    g->addWidget(EditSaldoAvere, 2, 2);
    h3->addLayout(g);
    v->addLayout(h3);

    Timer.setSingleShot(true);
    Timer.setInterval(400);
}

// The dataset is a child of the page, so the QWidget base destroys it after this class's own
// members are gone. Clearing the handlers here keeps a late open or close from calling back into a
// half-destroyed page.
TPaginaPartitario::~TPaginaPartitario()
{
    if (QueryPartitario) {
        QueryPartitario->BeforeOpen = nullptr;
        QueryPartitario->AfterOpen = nullptr;
        QueryPartitario->BeforeClose = nullptr;
    }
}

void TPaginaPartitario::Inizializza(TPartitaForm *finestra, TDataModuleQuadrel *dm)
{
    m_finestra = finestra;
    m_dm = dm;
    TTabXForm *s = dm->Sessione();
    // The transaction is created before the dataset, which takes a plain pointer to it; the page
    // keeps the ownership.
    m_tr = std::make_unique<db::Transaction>(s->IBDatabase1);
    QueryPartitario = new grid::QXVDataset(s->IBDatabase1, m_tr.get(), this);
    GridPartitario->CodiceProgetto = dm->CodiceProgetto ? dm->CodiceProgetto : 519;
    GridPartitario->Utente = s->GetNumUser();
    GridPartitario->setSituazione(20);
    GridPartitario->NomeTabella = QStringLiteral("PARTITARI");
    GridPartitario->setSorgenteDati(QueryPartitario);
    GridPartitario->TabellaPiccola = true;
    GridPartitario->DirectoryBin = s->GetV(QStringLiteral("BinDir"));
    GridPartitario->Ditta = s->DittaCorrente;
    GridPartitario->AbilitaRicercaCampoCorrente = true;
    connect(ButtonTornaARegistrazioni, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            if (m_finestra)
                m_finestra->TornaARegistrazioni();
        });
    });
    connect(ButtonRicalcola, &QPushButton::clicked, this, [this] { ui::guard([this] { Ricalcola(); }); });
    connect(ButtonStampa, &QPushButton::clicked, this, [this] { ui::guard([this] { Stampa(); }); });
    // Connected after the grid has its data source: a Qt view gets a new selection model with each
    // new model, and a connection made to the former one would no longer fire.
    connect(GridPartitario->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { rigaCambiata(); });
    // The row is read when the timer expires, not when it was started, so the window gets the row
    // current by then. In the meantime the dataset may have been closed or the current row lost
    // (row -1), hence the checks before the access.
    connect(&Timer, &QTimer::timeout, this, [this] {
        Timer.stop();
        QString chiave;
        if (!m_finestra || !QueryPartitario->isOpen())
            return;
        const int c = QueryPartitario->fieldIndex(QStringLiteral("CODICEINTERNOREG"));
        const int r = GridPartitario->currentIndex().row();
        if (c < 0 || r < 0 || r >= QueryPartitario->fetchedCount())
            return;
        chiave = QueryPartitario->row(r)[size_t(c)].toString();
        if (!chiave.isEmpty())
            ui::guard([&] { m_finestra->ImpostaRicercaRegistrazioneSingola(chiave); });
    });
}

// Every change of row restarts the 400 ms wait, so scrolling does not search for each row passed:
// changes at 0, 150 and 300 ms give one search, at 700 ms. The timer is stopped in any mode but
// started only in mode 1, so a wait begun earlier does not survive a change of row in another
// mode.
void TPaginaPartitario::rigaCambiata()
{
    Timer.stop();
    if (m_finestra && m_finestra->ModoPagina1() == 1) {
        Timer.start();
    }
}

bool TPaginaPartitario::Carica(const QString &)
{
    ui::warning(journal::MsgNonDisponibile());
    return false;
}

void TPaginaPartitario::Mostra() {}

void TPaginaPartitario::Chiudi()
{
    // Stopped first, so that no pending search looks for a row of a dataset being closed. The
    // dataset is closed before the commit because it reads inside that transaction.
    Timer.stop();
    if (QueryPartitario && QueryPartitario->isOpen())
        QueryPartitario->close();
    if (m_tr && m_tr->active())
        ui::guard([this] { m_tr->commit(); });
}

void TPaginaPartitario::Libera()
{
    Chiudi();
    GridPartitario->ChiudiLetturaAspetto();
}

// `dove` is 0 for the first row, 1 for the previous, 2 for the next, anything else for the last.
// Without a current row r starts at -1, and both previous and next then land on row 0.
void TPaginaPartitario::Naviga(int dove)
{
    if (!QueryPartitario || !QueryPartitario->isOpen() || QueryPartitario->fetchedCount() == 0)
        return;
    int r = GridPartitario->currentIndex().row();
    switch (dove) {
    case 0:
        r = 0;
        break;
    case 1:
        r = std::max(0, r - 1);
        break;
    case 2:
        r = std::min(r + 1, QueryPartitario->fetchedCount() - 1);
        break;
    default:
        // The last row is known only once the whole result has been fetched; until then
        // fetchedCount counts the rows read so far.
        QueryPartitario->fetchAll();
        r = QueryPartitario->fetchedCount() - 1;
        break;
    }
    // The model may expose fewer rows than the dataset has fetched, and index() for a row it does
    // not expose yet would be invalid and clear the current cell. The loop ends when row r is
    // there or the model has no more to give.
    auto *m = GridPartitario->model();
    while (m->rowCount() <= r && m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    GridPartitario->setCurrentIndex(m->index(r, std::max(0, GridPartitario->currentIndex().column())));
}

// Returns true only with a key that is not empty. A closed dataset fails silently, while an open
// one without rows warns the user.
bool TPaginaPartitario::RegistrazioneCorrente(QString &chiave)
{
    if (!QueryPartitario || !QueryPartitario->isOpen())
        return false;
    if (QueryPartitario->fetchedCount() == 0) {
        ui::warning(QStringLiteral("Nessuna riga partitario selezionata"));
        return false;
    }
    const int c = QueryPartitario->fieldIndex(QStringLiteral("CODICEINTERNOREG"));
    // Without a current cell the first row is taken; the check above guarantees that there is one.
    const int r = std::max(0, GridPartitario->currentIndex().row());
    if (c < 0)
        return false;
    chiave = QueryPartitario->row(r)[size_t(c)].toString();
    return !chiave.isEmpty();
}

bool TPaginaPartitario::ScegliConto(QString &)
{
    ui::warning(journal::MsgNonDisponibile());
    return false;
}

bool TPaginaPartitario::GrigliaHaFuoco() const { return GridPartitario->hasFocus(); }

// Goes back through the window rather than reloading here, and does nothing as long as no account
// is set.
void TPaginaPartitario::Ricalcola()
{
    if (m_finestra && !m_conto.isEmpty())
        m_finestra->CaricaPartitario(m_conto);
}

void TPaginaPartitario::Stampa()
{
    // Only a card computed without error can be printed.
    if (!m_calcolato)
        return;
}
