/*
 * Lets the user pick one account from a grid over PCONTI and leaves its code in ContoScelto when
 * the dialog is accepted. Typing in either filter closes the dataset and restarts a single-shot
 * timer, whose timeout opens it again; ComponiSelezione, given to the grid as a callback, builds
 * the statement from the text the two edits hold when it is called. Enter in the code edit and the
 * Ok button both end in Ok, which first carries out a reopening still waiting on the timer. The
 * edits, the timer and the dataset are shared by these paths, so a user action that reopens at
 * once stops the timer first.
 */
#include "journal/windows/PartitarioGenForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "journal/LetturePartitari.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace journal {

namespace {

// Situations of the window's position and of its grid's layout.
constexpr int kSituazioneFinestra = 21;
constexpr int kSituazioneGriglia = 22;

} // namespace

TPartitarioGenForm::TPartitarioGenForm(QWidget *owner, ledger::TDataModuleQuadrel &dataModule)
    : QDialog(owner), m_dm(dataModule), m_session(dataModule.Sessione())
{
    setObjectName(QStringLiteral("TPartitarioGenForm"));
    setWindowTitle(QStringLiteral("Partitario - Utente: ") + m_session->NomeUtente + QStringLiteral(" - Ditta: ")
                   + m_session->DittaCorrente);
    dialogs::CaricaIcona(this);

    ButtonCodice = PulsanteComando(this, QString(), QStringLiteral("Codice"), true);
    ButtonDescrizione = PulsanteComando(this, QString(), QStringLiteral("Descrizione"), true);
    ButtonDataInizio = PulsanteComando(this, QString(), QStringLiteral("Data inizio"), true);
    ButtonDataFine = PulsanteComando(this, QString(), QStringLiteral("Data fine"), true);
    EditCodice = new QLineEdit(this);
    // The limit holds for setText too, so a code that normalizzaCodice puts here is also cut at 11
    // characters, and a description at 30.
    EditCodice->setMaxLength(11);
    EditDescrizione = new QLineEdit(this);
    EditDescrizione->setMaxLength(30);
    EditDataInizio = new TEditData(this);
    EditDataFine = new TEditData(this);
    CheckRiportaTotali = new QCheckBox(QStringLiteral("Riporta tot. da inizio anno"), this);
    ButtonOk = PulsanteComando(this, QString(), QStringLiteral("Ok"), false);
    ButtonCancel = PulsanteComando(this, QString(), QStringLiteral("Annulla"), false);
    Timer = new QTimer(this);
    // One start gives one reopening, 200 ms after the last key: keys at 0, 100 and 250 ms reopen
    // the grid once, at 450 ms.
    Timer->setSingleShot(true);
    Timer->setInterval(200);

    const QFontMetrics fm(font());
    EditCodice->setMinimumWidth(fm.horizontalAdvance(QLatin1Char('0')) * 13);
    EditDescrizione->setMinimumWidth(fm.horizontalAdvance(QLatin1Char('M')) * 22);
    for (TEditData *e : {EditDataInizio, EditDataFine})
        e->setFixedWidth(fm.horizontalAdvance(QStringLiteral("00/00/00000")) + 12);

    auto *filtri = new QGridLayout;
    filtri->addWidget(ButtonCodice, 0, 0);
    filtri->addWidget(EditCodice, 0, 1);
    filtri->addWidget(ButtonDescrizione, 0, 2);
    filtri->addWidget(EditDescrizione, 0, 3);
    filtri->addWidget(ButtonDataInizio, 1, 0);
    filtri->addWidget(EditDataInizio, 1, 1, Qt::AlignLeft);
    filtri->addWidget(ButtonDataFine, 1, 2);
    filtri->addWidget(EditDataFine, 1, 3, Qt::AlignLeft);
    filtri->addWidget(CheckRiportaTotali, 2, 1, 1, 3);
    filtri->setColumnStretch(3, 1);
    const std::pair<QPushButton *, QWidget *> etichette[] = {{ButtonCodice, EditCodice},
                                                             {ButtonDescrizione, EditDescrizione},
                                                             {ButtonDataInizio, EditDataInizio},
                                                             {ButtonDataFine, EditDataFine}};
    // The init capture turns the structured binding into an ordinary variable, since a lambda
    // could not capture the binding by name before C++20.
    for (const auto &[b, e] : etichette)
        connect(b, &QPushButton::clicked, e, [e = e] { e->setFocus(); });

    // The grid on the chart of accounts, in the session's main transaction.
    QueryPConti = new grid::QXVDataset(m_session->IBDatabase1, &m_session->IBTransaction1, this);
    GridPConti = new grid::TQXVGrid(this);
    GridPConti->setObjectName(QStringLiteral("GridPConti"));
    GridPConti->CodiceProgetto = m_dm.CodiceProgetto;
    GridPConti->Utente = m_session->NumeroUtente;
    GridPConti->setSituazione(m_dm.Situazione(kSituazioneGriglia));
    GridPConti->NomeTabella = QStringLiteral("PCONTI");
    GridPConti->TabellaPiccola = true;
    GridPConti->DirectoryBin = m_session->GetV(QStringLiteral("BinDir"));
    GridPConti->Ditta = m_session->DittaCorrente;
    GridPConti->setSorgenteDati(QueryPConti);
    GridPConti->collegaFinestra([this] { return ComponiSelezione(); });
    // After every opening the first row is current.
    connect(QueryPConti, &grid::QXVDataset::opened, this, [this] {
        // A row already current is kept, and an empty result leaves no current row; Ok copes with
        // both.
        if (!GridPConti->currentIndex().isValid() && GridPConti->modello()->rowCount() > 0)
            GridPConti->setCurrentIndex(GridPConti->modello()->index(0, 0));
    });

    auto *comandi = new QHBoxLayout;
    comandi->addStretch();
    comandi->addWidget(ButtonOk);
    comandi->addWidget(ButtonCancel);
    auto *tutto = new QVBoxLayout(this);
    tutto->addLayout(filtri);
    tutto->addWidget(GridPConti, 1);
    tutto->addLayout(comandi);
    resize(760, 520);

    // textEdited reports typing only, not setText, so the texts written by normalizzaCodice do not
    // come back here and start the timer.
    connect(EditCodice, &QLineEdit::textEdited, this, [this] { filtroCambiato(); });
    connect(EditDescrizione, &QLineEdit::textEdited, this, [this] { filtroCambiato(); });
    connect(Timer, &QTimer::timeout, this, [this] { ui::guard([this] { QueryPConti->open(); }); });
    connect(EditCodice, &QLineEdit::returnPressed, this, [this] { ui::guard([this] { InvioCodice(); }); });
    EditCodice->installEventFilter(this);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { Ok(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Comes after the connection to opened, so the first listing gets its current row as well.
    // Both filters are still empty at this point.
    QueryPConti->open();
    EditDataInizio->setText(m_session->ValoreTabX(QStringLiteral("DataInizioPartitarioDefault"), false));
    session::CaricaPosizioneFinestra(this, m_session->NumeroUtente, m_dm.Situazione(kSituazioneFinestra),
                                     m_dm.CodiceProgetto, m_session->IBDatabase1);
}

TPartitarioGenForm::~TPartitarioGenForm()
{
    // Closing the query stores the grid's layout; the grid goes before its data.
    ui::guard([this] { QueryPConti->close(); });
    // A handler left here could run while the dataset is destroyed, when the grid is already gone.
    QueryPConti->BeforeClose = nullptr;
    delete GridPConti;
    delete QueryPConti;
}

db::Sql TPartitarioGenForm::ComponiSelezione()
{
    QVariantMap params;
    const db::Sql sql = journal::partitari::SelezioneConti(EditCodice->text(), EditDescrizione->text(), params);
    // Replaces the whole map, so no value of an earlier filter stays beside a statement that does
    // not use it.
    QueryPConti->params = params;
    return sql;
}

void TPartitarioGenForm::filtroCambiato()
{
    // The dataset stays closed while the timer runs, so rows found with the old filter cannot be
    // chosen under the new text.
    Timer->stop();
    ui::guard([this] { QueryPConti->close(); });
    Timer->start();
}

bool TPartitarioGenForm::normalizzaCodice()
{
    const QString digitato = EditCodice->text();
    QString codice = digitato, descrizione;
    // Returns here without touching the edits. A text that DecodificaConto leaves unchanged counts
    // as normal even when it names no account, and then Enter goes on to Ok with the grid's
    // current row.
    if (!m_dm.DecodificaConto(codice, descrizione) || codice == digitato)
        return codice == digitato;
    // Both edits are filled before the reopening because ComponiSelezione reads them. The timer is
    // stopped too, or a pending timeout would open the dataset a second time.
    EditCodice->setText(codice);
    EditDescrizione->setText(descrizione);
    Timer->stop();
    QueryPConti->close();
    QueryPConti->open();
    return false;
}

void TPartitarioGenForm::InvioCodice()
{
    if (EditCodice->text().isEmpty())
        return;
    // A code just rewritten is only shown with its account; a second Enter, finding it normal,
    // confirms it.
    if (normalizzaCodice())
        Ok();
}

void TPartitarioGenForm::Ok()
{
    if (Timer->isActive()) {
        // A filter typed a moment ago: the grid shows it first.
        Timer->stop();
        QueryPConti->open();
    }
    // Read after the reopening above, since an index taken earlier would refer to the rows of the
    // old filter.
    const QModelIndex i = GridPConti->currentIndex();
    const int campo = QueryPConti->isOpen() ? QueryPConti->fieldIndex(QStringLiteral("CODICE")) : -1;
    if (campo < 0 || QueryPConti->fetchedCount() == 0) {
        ui::warning(QStringLiteral("Nessun conto selezioanto"));
        return;
    }
    // Falls back to the first row when none is current or the current one lies past the rows
    // fetched: row 7 with 3 rows fetched gives row 0, which exists because an empty result was
    // refused above.
    const int r = i.isValid() && i.row() < QueryPConti->fetchedCount() ? i.row() : 0;
    ContoScelto = QueryPConti->row(r)[size_t(campo)].toString();
    accept();
}

bool TPartitarioGenForm::eventFilter(QObject *o, QEvent *e)
{
    // Leaving the code edit normalises the code (it does not confirm: Tab
    // would otherwise close the window).
    if (o == EditCodice && e->type() == QEvent::FocusOut && !EditCodice->text().isEmpty())
        ui::guard([this] { normalizzaCodice(); });
    // The focus event is passed on, so the edit still does its own work on losing focus.
    return QDialog::eventFilter(o, e);
}

void TPartitarioGenForm::done(int r)
{
    // QDialog's accept and reject both pass through done, so the position is stored after Ok and
    // after Annulla alike. The timer stops first, so the query is not reopened for a window that
    // is closing.
    Timer->stop();
    ui::guard([this] {
        session::SalvaPosizioneFinestra(this, m_session->NumeroUtente, m_dm.Situazione(kSituazioneFinestra),
                                        m_dm.CodiceProgetto, m_session->IBDatabase1);
    });
    QDialog::done(r);
}

} // namespace journal
