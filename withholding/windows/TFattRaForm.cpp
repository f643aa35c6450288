/*
 * Lists supplier invoices under withholding tax in a table window and wires its edit pages, search
 * page and due-date filter together. The base window obtains the query text, the new key, the
 * first values and the row writes through the overrides here. The visibility of PanelSelezione is
 * itself the "selection on" flag: methods change the panel and the criteria first, then call
 * Riapri, and TestoQuery reads both to build the query. For a new row the references travel from
 * the dialog through the m_ members to ValoriSegnaposto.
 */
#include "withholding/windows/TFattRaForm.h"

#include "framework/forms/TDecodificatore.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TRitenuteAcconto.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"
#include "withholding/FattureRitenute.h"
#include "withholding/Valori.h"
#include "withholding/windows/CampiFattRa.h"
#include "withholding/windows/TFattRaInsForm.h"

#include <QEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace withholding {

using namespace fattra;

// ---------------------------------------------------------------------------
namespace {
// The key is declared numeric to match the overrides below, which turn the key's text into a
// 64-bit integer before it reaches FATTRA.ID.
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

// `dm` is dereferenced already in the initialiser list, so it must not be null; ShowFattRaForm
// makes that check before constructing.
TFattRaForm::TFattRaForm(ledger::TDataModuleQuadrel *dm, QWidget *parent)
    : tablewindows::TTabellaContabile(dm, impostazioniFattRa(), parent),
      m_letturaPropria(dm->Sessione()->IBDatabase1, db::TransactionParams::readCommitted()),
      m_ritenute(std::make_unique<ledger::TRitenuteAcconto>(nullptr, *dm))
{
    setObjectName(QStringLiteral("FattRaForm"));
    // The list reads through a transaction of its own: its refreshes never
    // end the main transaction of a caller that shares the session (the
    // journal-entry window).
    m_letturaPropria.start();
    UsaTransazioneLettura(&m_letturaPropria);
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
    // An explicit hide is needed: Qt shows children not hidden explicitly together with their
    // parent, so without it showing the window would also switch the selection on.
    PanelSelezione->hide();
    TimerFiltro = new QTimer(this);
    // Each change of the filter text restarts the 200 ms wait, so a date typed quickly causes one
    // reopening after the last key, not one per character.
    TimerFiltro->setSingleShot(true);
    TimerFiltro->setInterval(200);
    Inizializzazione(FattRaEditFrame1, FattRaEditFrame2);
    if (auto *v = qobject_cast<QVBoxLayout *>(layout()))
        v->insertWidget(0, PanelSelezione);
    // The methods below address this page as index 2, so it must stay the third tab. It starts
    // disabled and is entered through MostraRicerche.
    NotebookEdit->addTab(FattRaRicercheFrame, QStringLiteral("Ricerche"));
    NotebookEdit->setTabEnabled(2, false);

    connect(FattRaEditFrame1->FiltroDataScadVers, &QLineEdit::textChanged, TimerFiltro,
            qOverload<>(&QTimer::start));
    // The state is tested when the timer fires, not when the key is typed, because the window may
    // have left consultation during the wait; the list is not reopened under a row being edited.
    connect(TimerFiltro, &QTimer::timeout, this, [this] {
        ui::guard([this] {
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
    // Returning false when no name comes back tells the decoder that the code was not resolved.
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
    // Two signals are needed: one follows movement inside the list, the other a reopening that
    // replaces the rows.
    connect(Griglia->selectionModel(), &QItemSelectionModel::currentRowChanged, this, corrente);
    connect(Query, &grid::QXVDataset::opened, this, corrente);
    // The rows opened before the window listened: the first current row shows now.
    corrente();
}

// Defined here, not in the header, because the unique_ptr must see the complete TRitenuteAcconto
// to delete it and the header only forward-declares that type.
TFattRaForm::~TFattRaForm() = default;

// Although const, this also updates the summary text and the parameters of Query through their
// pointers. Text and parameters come from the same call and must stay together.
db::Sql TFattRaForm::TestoQuery() const
{
    QVariantMap parametri;
    QString riepilogo;
    const bool selezione = SelezioneAttiva();
    const withholding::CriteriFattRa criteri = FattRaRicercheFrame->Criteri();
    // The criteria count only while the selection is on; a null pointer leaves them out. The
    // due-date filter is passed in both cases, so the two can act together.
    const db::Sql sql = withholding::FattureRitenute::TestoQuery(
        selezione ? &criteri : nullptr, fmt::strToDate(FattRaEditFrame1->FiltroDataScadVers->text().trimmed()),
        parametri, riepilogo);
    if (selezione)
        EditSelezione->setText(riepilogo);
    Query->params = parametri;
    return sql;
}

// isHidden reports the panel's own state. isVisible would also be false while the window itself is
// not yet shown, and a selection set before showing, as SelezionaFattRa allows, would be lost.
bool TFattRaForm::SelezioneAttiva() const { return !PanelSelezione->isHidden(); }

bool TFattRaForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockFattRa(chiave, blocca); }

void TFattRaForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::FattRa, {chiave}, TestoInUso(), scrivi);
}

// Keeps the dialog's results in the members that ValoriSegnaposto reads, so it must run first for
// each new row.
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
    // The number is drawn only after the dialog is accepted, so cancelling uses none up.
    // Generators work outside transactions: a number drawn for an insert that then fails is not
    // given back, and gaps in ID are normal.
    chiave = QString::number(Sessione()->IBDatabase1.nextGeneratorValue(QStringLiteral("IDFATTRACOUNTER")));
    return true;
}

std::vector<TAssegnazione> TFattRaForm::ValoriSegnaposto(const QString &chiave)
{
    // The column is spelled PERCENSARCO, unlike the member PercEnasarco that feeds it; the
    // database name must be kept as it is.
    return {Assegna(QStringLiteral("ID"), chiave.toLongLong()),
            Assegna(QStringLiteral("DATAFATTURA"), m_data),
            Assegna(QStringLiteral("NUMEROFATTURA"), m_numero),
            Assegna(QStringLiteral("RATA"), qlonglong(m_rata)),
            Assegna(QStringLiteral("FORNITORE"), m_fornitore),
            Assegna(QStringLiteral("PERCDAASSARITENUTA"), QVariant::fromValue(m_perc1)),
            Assegna(QStringLiteral("PERCRITENUTA"), QVariant::fromValue(m_perc2)),
            Assegna(QStringLiteral("PERCENSARCO"), QVariant::fromValue(m_perc3))};
}

qint64 TFattRaForm::InserisciRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori)
{
    return ledger::TRitenuteAcconto::InserisciRigaFattRa(tr, valori);
}

qint64 TFattRaForm::AggiornaRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &chiave)
{
    return ledger::TRitenuteAcconto::ScriviRigaFattRa(tr, valori, ValoreChiave(chiave).toLongLong());
}

qint64 TFattRaForm::EliminaRiga(db::Transaction &tr, const QString &chiave)
{
    return ledger::TRitenuteAcconto::EliminaRigaFattRa(tr, ValoreChiave(chiave).toLongLong());
}

QString TFattRaForm::DescrizioneChiave(const QString &chiave) const
{
    return QStringLiteral("ID \"") + chiave + QLatin1Char('"');
}

void TFattRaForm::MostraRicerche()
{
    if (Stato() != Consultazione)
        return;
    NotebookEdit->setTabEnabled(2, true);
    NotebookEdit->setCurrentIndex(2);
    // Disabled last: disabling the tab in view would make the tab widget choose another page by
    // itself. Ritorna and ChiudiRicerche keep the same order the other way round.
    NotebookEdit->setTabEnabled(0, false);
}

void TFattRaForm::AttivaSelezione()
{
    // The panel must be shown before Riapri, since TestoQuery takes the selection from it. With
    // all criteria blank the selection still counts as on.
    PanelSelezione->show();
    Riapri();
}

void TFattRaForm::AnnullaSelezione()
{
    // Read before the reopening replaces the rows. If the selection held only ID 15, the wider
    // list then opens and is positioned on 15 again; with no rows there is nothing to go back to.
    const QString chiave = RigheQuery() > 0 ? RigaCorrente().testo("ID") : QString();
    FattRaRicercheFrame->Svuota();
    EditSelezione->clear();
    PanelSelezione->hide();
    Riapri();
    if (!chiave.isEmpty())
        Posiziona(chiave);
}

// Refuses to leave the search page while the list is empty, and the selection stays on. The user
// can change the criteria, cancel the selection, or use ChiudiRicerche, which cancels it and goes
// back without this check.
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

void TFattRaForm::ChiudiRicerche()
{
    AnnullaSelezione();
    NotebookEdit->setTabEnabled(0, true);
    NotebookEdit->setCurrentIndex(0);
    NotebookEdit->setTabEnabled(2, false);
}

bool TFattRaForm::SelezionaFattRa(const QString &id)
{
    // Criteria left from an earlier search would go into the query beside the ID, so they are
    // cleared first.
    FattRaRicercheFrame->Svuota();
    FattRaRicercheFrame->EditId->setText(id.trimmed());
    AttivaSelezione();
    return RigheQuery() > 0;
}

void TFattRaForm::Esegui()
{
    // Set before show, because Qt does not apply a change of modality to a window already visible.
    setWindowModality(Qt::ApplicationModal);
    QEventLoop ciclo;
    // Connected before the window appears, so that a close cannot come before the loop listens for
    // it.
    connect(this, &ModuleWindow::closedForGood, &ciclo, &QEventLoop::quit);
    show();
    ciclo.exec();
}

// Returns null when `dataModule` is null or of another type, so the caller must test the result.
ModuleWindow *ShowFattRaForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TFattRaForm(dm) : nullptr;
}

} // namespace withholding
