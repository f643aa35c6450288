/*
 * Lets the user search the sottoconti and pick one. The five search edits are turned into a
 * statement by ComponiSelezione, which the grid calls back; reopening QueryPConti is what applies
 * them. Opening, closing or moving in the grid leads to mostraRigaCorrente, which copies the
 * current row into the display fields. RicercaSottoConto runs the dialog and reads the code with
 * CodiceCorrente after it was accepted, while the form still exists.
 */
#include "ledger/windows/TRSottoContoForm.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Paths.h"
#include "platform/ui/Interaction.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ledger {

namespace {

// Situations of the window's position and of its grid's layout.
constexpr int kSituazioneFinestra = 45;
constexpr int kSituazioneGriglia = 46;

} // namespace

TRSottoContoForm::TRSottoContoForm(QWidget *owner, TDataModuleQuadrel &dataModule)
    : QDialog(owner), m_dm(dataModule), m_session(dataModule.Sessione())
{
    setObjectName(QStringLiteral("TRSottoContoForm"));
    setWindowTitle(QStringLiteral("Ricerche sottoconti - Utente: ") + m_session->NomeUtente
                   + QStringLiteral(" - Ditta: ") + m_session->DittaCorrente);
    // The lookup ignores case, so the icon is found even where file names are case-sensitive;
    // without the file the window keeps its default icon.
    const QString icona = platform::findCaseInsensitive(platform::hostFolder() + QStringLiteral("Grafica/Drubova.ICO"));
    if (QFileInfo(icona).isFile())
        setWindowIcon(QIcon(icona));

    // Search edits and their label buttons.
    ButtonCodice = PulsanteComando(this, QString(), QStringLiteral("Codice"), true);
    ButtonMastro = PulsanteComando(this, QString(), QStringLiteral("Mastro"), true);
    ButtonConto = PulsanteComando(this, QString(), QStringLiteral("Conto"), true);
    ButtonSottoconto = PulsanteComando(this, QString(), QStringLiteral("Sottoconto"), true);
    ButtonDescrizione = PulsanteComando(this, QString(), QStringLiteral("Descrizione"), true);
    EditCodice = CampoTesto(this, QString(), false, 11);
    EditMastro = CampoTesto(this, QString(), false, 2);
    EditConto = CampoTesto(this, QString(), false, 3);
    EditSottoconto = CampoTesto(this, QString(), false, 4);
    EditDescrizione = CampoTesto(this, QString(), false, 30);

    // The current row.
    DBCodice = CampoTesto(this, QString(), true);
    DBMastro = CampoTesto(this, QString(), true);
    DBConto = CampoTesto(this, QString(), true);
    DBSottoconto = CampoTesto(this, QString(), true);
    DBDescrizione = CampoTesto(this, QString(), true);
    DBNatura = CampoTesto(this, QString(), true);
    // Holds the raw nature code of the row and stays out of sight; mostraRigaCorrente decodes it
    // into EditNatura.
    DBNatura->hide();
    EditNatura = CampoTesto(this, QString(), true);

    ButtonAttivaSelez = PulsanteComando(this, QString(), QStringLiteral("Attiva &Selez."));
    ButtonAnnullaSelez = PulsanteComando(this, QString(), QStringLiteral("&Annulla Selez."));
    ButtonRitorna = PulsanteComando(this, QString(), QStringLiteral("&Ritorna"));
    ButtonChiudi = PulsanteComando(this, QString(), QStringLiteral("Ch&iudi"));

    auto *ricerca = new QGridLayout;
    const std::pair<QPushButton *, QLineEdit *> campi[] = {{ButtonCodice, EditCodice},
                                                           {ButtonMastro, EditMastro},
                                                           {ButtonConto, EditConto},
                                                           {ButtonSottoconto, EditSottoconto},
                                                           {ButtonDescrizione, EditDescrizione}};
    int r = 0;
    for (const auto &[b, e] : campi) {
        ricerca->addWidget(b, r, 0);
        ricerca->addWidget(e, r, 1);
        // The label buttons only move the focus to their edit. The edit is the connection's
        // context, so the connection ends with it.
        connect(b, &QPushButton::clicked, e, [e] { e->setFocus(); });
        ++r;
    }
    auto *riga = new QGridLayout;
    const std::pair<const char *, QLineEdit *> mostrati[] = {{"Codice", DBCodice},
                                                             {"Mastro", DBMastro},
                                                             {"Conto", DBConto},
                                                             {"Sottoconto", DBSottoconto},
                                                             {"Descrizione", DBDescrizione},
                                                             {"Natura", EditNatura}};
    r = 0;
    for (const auto &[etichetta, e] : mostrati) {
        riga->addWidget(new QLabel(QString::fromUtf8(etichetta), this), r, 0);
        riga->addWidget(e, r, 1);
        ++r;
    }
    auto *comandi = new QVBoxLayout;
    for (QPushButton *b : {ButtonAttivaSelez, ButtonAnnullaSelez, ButtonRitorna, ButtonChiudi})
        comandi->addWidget(b);
    comandi->addStretch();
    auto *alto = new QHBoxLayout;
    alto->addLayout(ricerca, 2);
    alto->addLayout(riga, 3);
    alto->addLayout(comandi);

    // The grid over the archive's sottoconti, in the session's main transaction.
    QueryPConti = new grid::QXVDataset(m_session->IBDatabase1, &m_session->IBTransaction1, this);
    GridPConti = new grid::TQXVGrid(this);
    GridPConti->CodiceProgetto = m_dm.CodiceProgetto;
    GridPConti->Utente = m_session->NumeroUtente;
    GridPConti->setSituazione(m_dm.Situazione(kSituazioneGriglia));
    GridPConti->NomeTabella = QStringLiteral("PCONTI");
    GridPConti->TabellaPiccola = true;
    GridPConti->DirectoryBin = m_session->GetV(QStringLiteral("BinDir"));
    GridPConti->Ditta = m_session->DittaCorrente;
    GridPConti->AbilitaRicercaCampoCorrente = true;
    GridPConti->setSorgenteDati(QueryPConti);
    // The statement is asked for through this callback instead of being fixed here, so the edits
    // are read when it is composed and not when the dialog is built.
    GridPConti->collegaFinestra([this] { return ComponiSelezione(); });

    auto *tutto = new QVBoxLayout(this);
    tutto->addLayout(alto);
    tutto->addWidget(GridPConti, 1);
    resize(820, 520);

    // A Qt view gets a new selection model when its model is set, so this connection is made after
    // the grid has been given its data source.
    connect(GridPConti->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostraRigaCorrente(); });
    // After every opening the first row is current (unless one is already).
    connect(QueryPConti, &grid::QXVDataset::opened, this, [this] {
        // Setting the current index reports a row change, but a row that was already current does
        // not, hence the direct call that follows.
        if (!GridPConti->currentIndex().isValid() && GridPConti->modello()->rowCount() > 0)
            GridPConti->setCurrentIndex(GridPConti->modello()->index(0, 0));
        mostraRigaCorrente();
    });
    // With the query closed no row counts as current, so this blanks the display fields.
    connect(QueryPConti, &grid::QXVDataset::closed, this, [this] { mostraRigaCorrente(); });

    connect(ButtonAttivaSelez, &QPushButton::clicked, this, [this] { ui::guard([this] { AttivaSelezione(); }); });
    connect(ButtonAnnullaSelez, &QPushButton::clicked, this, [this] { ui::guard([this] { AnnullaSelezione(); }); });
    connect(ButtonRitorna, &QPushButton::clicked, this, [this] { ui::guard([this] { Ritorna(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    connect(EditCodice, &QLineEdit::returnPressed, this, [this] {
        // One guard covers both calls, so an exception while completing the code also skips the
        // search. The completion comes first because the search reads the text it may replace.
        ui::guard([this] {
            CompletaCodice();
            AttivaSelezione();
        });
    });
    // Needed for the FocusOut handling in eventFilter, which completes the code when the user
    // leaves the edit without pressing Enter.
    EditCodice->installEventFilter(this);
    for (QLineEdit *e : {EditMastro, EditConto, EditSottoconto, EditDescrizione})
        connect(e, &QLineEdit::returnPressed, this, [this] { ui::guard([this] { AttivaSelezione(); }); });

    // Opened only after the connections are made, so the first opening already selects a row and
    // fills the display fields.
    QueryPConti->open();
    session::CaricaPosizioneFinestra(this, m_session->NumeroUtente, m_dm.Situazione(kSituazioneFinestra),
                                     m_dm.CodiceProgetto, m_session->IBDatabase1);
}

TRSottoContoForm::~TRSottoContoForm()
{
    // Closing the query stores the grid's layout; the grid goes before its data.
    ui::guard([this] { QueryPConti->close(); });
    // Cleared once the closing is over, so that deleting the query cannot run the hook when the
    // grid is gone.
    QueryPConti->BeforeClose = nullptr;
    // Both objects are children of the dialog, and QObject would otherwise delete them itself in
    // its own order. Deleting a child by hand also takes it off its parent's list, so neither is
    // deleted twice.
    delete GridPConti;
    delete QueryPConti;
}

db::Sql TRSottoContoForm::ComponiSelezione()
{
    QVariantMap params;
    const db::Sql sql = ledger::PianoDeiConti::SelezioneSottoconti(
        {EditCodice->text(), EditMastro->text(), EditConto->text(), EditSottoconto->text(), EditDescrizione->text()},
        params);
    // The statement and its parameters belong together: the parameters must reach the dataset
    // before the statement is returned, or it would be run with the values of the previous search.
    QueryPConti->params = params;
    return sql;
}

void TRSottoContoForm::riapri()
{
    // An open query keeps the rows of the old search, so it has to be closed first for the edits
    // to take effect.
    QueryPConti->close();
    QueryPConti->open();
}

void TRSottoContoForm::AttivaSelezione() { riapri(); }

void TRSottoContoForm::AnnullaSelezione()
{
    // Read before the reopening, which replaces the rows. The user thus stays on the same
    // sottoconto when the full list comes back.
    const QString codice = CodiceCorrente();
    for (QLineEdit *e : {EditCodice, EditMastro, EditConto, EditSottoconto, EditDescrizione})
        e->clear();
    riapri();
    if (!codice.isEmpty())
        Posiziona(codice);
}

void TRSottoContoForm::Ritorna()
{
    // One fetched row is enough, even without a current index, because CodiceCorrente then falls
    // back to the first row.
    if (QueryPConti->isOpen() && QueryPConti->fetchedCount() > 0)
        accept();
    else
        ui::warning(QStringLiteral("Nessun sottoconto selezionato"));
}

void TRSottoContoForm::CompletaCodice()
{
    QString codice = EditCodice->text();
    if (codice.isEmpty())
        return;
    // DecodificaConto receives codice as a variable that it can rewrite, and only the rewritten
    // code is used; descrizione is dropped. If the code is not recognised, the text stays as typed
    // and still serves as a search value.
    QString descrizione;
    if (m_dm.DecodificaConto(codice, descrizione))
        EditCodice->setText(codice);
}

// Makes the row with the given code current and returns true. Without a match it goes to the first
// row, if there is one, and returns false; a closed query or a missing CODICE column also gives
// false, but moves nothing.
bool TRSottoContoForm::Posiziona(const QString &codice)
{
    if (!QueryPConti->isOpen())
        return false;
    const int campo = QueryPConti->fieldIndex(QStringLiteral("CODICE"));
    if (campo < 0)
        return false;
    // The current column is kept, so that only the row changes; with no current cell the first
    // column is used.
    int colonna = GridPConti->currentIndex().isValid() ? GridPConti->currentIndex().column() : 0;
    for (int i = 0;; ++i) {
        // Rows are loaded in batches as the search advances. With 100 rows fetched, i = 100 asks
        // for another batch, and the loop ends when none comes. A code that is not in the list
        // therefore makes the whole list load.
        if (i >= QueryPConti->fetchedCount() && QueryPConti->fetchMore(QueryPConti->firstBatch) == 0)
            break;
        if (QueryPConti->row(i)[size_t(campo)].toString() == codice) {
            GridPConti->setCurrentIndex(GridPConti->modello()->index(i, colonna));
            return true;
        }
    }
    if (QueryPConti->fetchedCount() > 0)
        GridPConti->setCurrentIndex(GridPConti->modello()->index(0, colonna));
    return false;
}

// Returns an empty string when there is no row to read. Without a current index it takes row 0, so
// it agrees with the test in Ritorna.
QString TRSottoContoForm::CodiceCorrente() const
{
    if (!QueryPConti->isOpen() || QueryPConti->fetchedCount() == 0)
        return QString();
    const int campo = QueryPConti->fieldIndex(QStringLiteral("CODICE"));
    const QModelIndex i = GridPConti->currentIndex();
    const int r = i.isValid() ? i.row() : 0;
    if (campo < 0 || r >= QueryPConti->fetchedCount())
        return QString();
    return QueryPConti->row(r)[size_t(campo)].toString();
}

void TRSottoContoForm::mostraRigaCorrente()
{
    const std::pair<QLineEdit *, const char *> campi[] = {{DBCodice, "CODICE"},       {DBMastro, "MASTRO"},
                                                          {DBConto, "CONTO"},         {DBSottoconto, "SOTTOCONTO"},
                                                          {DBDescrizione, "DESCRIZIONE"}, {DBNatura, "NATURA"}};
    const QModelIndex i = GridPConti->currentIndex();
    // The row is read only if it has been fetched; otherwise campo becomes -1 for each field and
    // all the texts are emptied.
    const bool riga = QueryPConti->isOpen() && i.isValid() && i.row() < QueryPConti->fetchedCount();
    for (const auto &[e, nome] : campi) {
        const int campo = riga ? QueryPConti->fieldIndex(QString::fromLatin1(nome)) : -1;
        e->setText(campo >= 0 ? QueryPConti->row(i.row())[size_t(campo)].toString() : QString());
    }
    // Must follow the loop, since it decodes the text just put into DBNatura.
    EditNatura->setText(TDataModuleQuadrel::DecodificaNatConto(DBNatura->text()));
}

bool TRSottoContoForm::eventFilter(QObject *o, QEvent *e)
{
    // The event is only observed: it is passed on to the base class, so the edit still handles its
    // own loss of focus.
    if (o == EditCodice && e->type() == QEvent::FocusOut)
        ui::guard([this] { CompletaCodice(); });
    return QDialog::eventFilter(o, e);
}

// Accepting, rejecting and closing a QDialog all end here, so the window's position is saved
// whichever way the user leaves, and before the base class hides the window.
void TRSottoContoForm::done(int r)
{
    ui::guard([this] {
        session::SalvaPosizioneFinestra(this, m_session->NumeroUtente, m_dm.Situazione(kSituazioneFinestra),
                                        m_dm.CodiceProgetto, m_session->IBDatabase1);
    });
    QDialog::done(r);
}

void RicercaSottoConto(QWidget *owner, TDataModuleQuadrel &dataModule, const QString &inizio, QString &codice)
{
    // codice stays empty if the user cancels or the search fails, so the caller can tell that
    // nothing was chosen. Since it is cleared before inizio is read, the two must not be the same
    // string.
    codice.clear();
    ui::guard([&] {
        TRSottoContoForm form(owner, dataModule);
        // The result is ignored: if the starting code is not listed, the dialog simply opens on
        // the first row.
        if (!inizio.isEmpty())
            form.Posiziona(inizio);
        if (ui::execModal(&form) == QDialog::Accepted)
            codice = form.CodiceCorrente();
    });
}

} // namespace ledger
