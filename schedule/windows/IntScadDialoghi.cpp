// The grouping dialogs of the schedule browser.
#include "schedule/windows/IntScadDialoghi.h"
#include "framework/widgets/Campi.h"
#include "schedule/windows/TIntScadForm.h"
#include "schedule/windows/TitoloScadenze.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/VisteScadenze.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace schedule {

using namespace intscad;

// --- grouping ---------------------------------------------------------------------

TAnteprimaRaggruppamento::TAnteprimaRaggruppamento(QWidget *owner, schedule::TDataModuleScadPagF *dm, const QString &caption)
    : QDialog(owner), m_dm(dm)
{
    setWindowTitle(titolo(dm->Sessione(), caption));
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));
    auto *v = new QVBoxLayout(this);
    LabelSpiegazione = new QLabel(this);
    LabelSpiegazione->setWordWrap(true);
    // Hidden unless a derived dialog has something to explain: TRaggruppForm fills it and shows it
    // again.
    LabelSpiegazione->hide();
    v->addWidget(LabelSpiegazione);
    // The order of the columns is a contract: aggiungiRiga fills them by position, OkClick of
    // TRaggruppForm reads the amount from column 5 and chiave reads the key from the hidden column
    // 9. Moving a column means changing all of them.
    GridAnteprima = new QTableWidget(0, 10, this);
    GridAnteprima->setObjectName(QStringLiteral("GridAnteprima"));
    GridAnteprima->setHorizontalHeaderLabels({"Data Doc.", "N. Doc.", "Linea", "Tipo", "Data Scad.", "Importo Rata",
                                              "Importo Doc.", QStringLiteral("N° Rata"), "Tot. Rate", "CodiceInterno"});
    GridAnteprima->setColumnHidden(9, true);
    GridAnteprima->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table's own selection is switched off because the choice lives in Selezionate and is
    // shown by the background colour. The current cell still exists, and F3 depends on it.
    GridAnteprima->setSelectionMode(QAbstractItemView::NoSelection);
    GridAnteprima->verticalHeader()->hide();
    GridAnteprima->installEventFilter(this);
    v->addWidget(GridAnteprima, 1);
    LabelSuggerimento = new QLabel(this);
    v->addWidget(LabelSuggerimento);
    auto *b = new QHBoxLayout;
    ButtonSeleziona = PulsanteComando(this, "ButtonSeleziona", QStringLiteral("Selez. tutto"));
    ButtonDeseleziona = PulsanteComando(this, "ButtonDeseleziona", QStringLiteral("Deselez. tutto"));
    ButtonOk = PulsanteComando(this, "ButtonOk", QStringLiteral("Ok"));
    ButtonCancel = PulsanteComando(this, "ButtonCancel", QStringLiteral("Cancel"));
    b->addWidget(ButtonSeleziona);
    b->addWidget(ButtonDeseleziona);
    b->addStretch();
    b->addWidget(ButtonOk);
    b->addWidget(ButtonCancel);
    v->addLayout(b);
    connect(ButtonSeleziona, &QPushButton::clicked, this, [this] {
        // Emptied before refilling, so rows chosen earlier do not end up in the list twice;
        // OkClick of TRaggruppForm counts its entries.
        Selezionate.clear();
        for (int r = 0; r < GridAnteprima->rowCount(); ++r)
            Selezionate << chiave(r);
        colora();
    });
    connect(ButtonDeseleziona, &QPushButton::clicked, this, [this] {
        Selezionate.clear();
        colora();
    });
    connect(GridAnteprima, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { Alterna(r); });
    // The button leads to the OkClick of the derived dialog, which decides whether to accept. It
    // runs inside ui::guard, unlike the other buttons, because it is the one that writes.
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { OkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 420);
}

// Turns F3 on the grid into the same toggle as a double click. The event is consumed by returning
// true; other keys and other objects go on to QDialog.
bool TAnteprimaRaggruppamento::eventFilter(QObject *o, QEvent *e)
{
    if (o == GridAnteprima && e->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        // On an empty grid the current row is -1, which Alterna discards.
        Alterna(GridAnteprima->currentRow());
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// Rows are identified by the instalment key, not by their position. A cell that is not there
// yields an empty text instead of a null access.
QString TAnteprimaRaggruppamento::chiave(int riga) const
{
    auto *i = GridAnteprima->item(riga, 9);
    return i ? i->text() : QString();
}

// Adds the row's key to the selection or takes it out, then repaints. For a row with key "145" the
// first call puts "145" in Selezionate and the second removes it.
void TAnteprimaRaggruppamento::Alterna(int riga)
{
    if (riga < 0 || riga >= GridAnteprima->rowCount())
        return;
    const QString k = chiave(riga);
    if (Selezionate.contains(k))
        Selezionate.removeAll(k);
    else
        Selezionate << k;
    colora();
}

// Repaints the whole grid from Selezionate, which is the one source of the selection. It has to be
// called after any change to that list and after rows are added, or the colours would no longer
// match what OK will use.
void TAnteprimaRaggruppamento::colora()
{
    const QColor sfondo = palette().color(QPalette::Highlight);
    for (int r = 0; r < GridAnteprima->rowCount(); ++r) {
        const bool sel = Selezionate.contains(chiave(r));
        for (int c = 0; c < GridAnteprima->columnCount(); ++c)
            if (auto *i = GridAnteprima->item(r, c)) {
                i->setBackground(sel ? sfondo : palette().color(QPalette::Base));
                i->setForeground(QColor(Qt::black));
            }
    }
}

void TAnteprimaRaggruppamento::aggiungiRiga(const schedule::RigaRaggruppamento &x)
{
    const int r = GridAnteprima->rowCount();
    GridAnteprima->insertRow(r);
    // A null date gives an empty cell, and so does a null amount below: an amount that is unknown
    // must not look like 0.00.
    auto data = [](const QVariant &v) {
        return v.isNull() ? QString() : fmt::formatDate(v.toDate(), QStringLiteral("dd/mm/yyyy"));
    };
    auto cifra = [](const QVariant &v) {
        return v.isNull() ? QString() : fmt::formatFloat(QStringLiteral(",0.00"), v.toDouble());
    };
    const QVariant &importo = x.importoRata;
    const QStringList celle{data(x.dataDocumento), x.numeroDocumento,         x.lineaDocumento,
                            x.tipoDoc,             data(x.dataScadenza),      cifra(importo),
                            cifra(x.importoDocumento), x.numeroRata,           x.totaleRate,
                            x.codiceInterno};
    for (int c = 0; c < celle.size(); ++c) {
        auto *i = new QTableWidgetItem(celle[c]);
        if (c == 5 || c == 6)
            i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The amount is kept beside its text in column 5, so that the sum in TRaggruppForm works
        // on the number and does not have to parse separators. The document type is not looked at
        // there: a sign has to be in importoRata already.
        i->setData(Qt::UserRole, c == 5 ? importo : QVariant());
        GridAnteprima->setItem(r, c, i);
    }
}

TRaggruppForm::TRaggruppForm(QWidget *owner, schedule::TDataModuleScadPagF *dm)
    : TAnteprimaRaggruppamento(owner, dm, QStringLiteral("Raggruppa scadenze"))
{
    setObjectName(QStringLiteral("TRaggruppForm"));
    LabelSuggerimento->setText(QStringLiteral("F3/Doppio click per selezionare/deselezionare"));
    LabelSpiegazione->setText(QStringLiteral(
        "E' possibile raggrupare più scadenze di uno stesso cliente. Devono coincidere: Data scadenza - Banca cliente - "
        "Ns. banca. Nella scadenza somma, vengono adottati pagamento e tipo pag. della 1° scad. Le note credito vengono "
        "sommate in negativo. Se il risultato è positivo il tipo documento sarà una fattura. Se il risultato è negativo "
        "il tipo documento sarà una nota credito. Il risultato viene riportato in importo rata sempre con segno "
        "positivo. Le scadenze sommate devono essere non emesse, non pagate, non contabilizzate."));
    LabelSpiegazione->show();
}

// Fills the grid with the starting instalment and those compatible with it. Session, start and
// type are remembered for OkClick, and the selection begins empty, so the start too has to be
// picked by the user.
void TRaggruppForm::CaricaAnteprima(int32_t sessione, int32_t partenza, uint8_t tipo, const schedule::ArrayOfInteger &compatibili)
{
    m_sessione = sessione;
    m_partenza = partenza;
    m_tipo = tipo;
    Selezionate.clear();
    GridAnteprima->setRowCount(0);
    // Worked on as a copy, because the start is not in the caller's list and has to be added for
    // the preview.
    schedule::ArrayOfInteger chiavi = compatibili;
    chiavi.push_back(partenza);
    for (const schedule::RigaRaggruppamento &x : m_dm->AnteprimaRaggruppamento(sessione, chiavi))
        aggiungiRiga(x);
    colora();
}

// Requires at least two rows and a positive total before it groups. A refusal or an error leaves
// the dialog open with the selection as it is.
void TRaggruppForm::OkClick()
{
    if (Selezionate.isEmpty()) {
        ui::warning(QStringLiteral("Nessuna scadenza selezionata"));
        return;
    }
    if (Selezionate.size() == 1) {
        ui::warning(QStringLiteral("Per il raggruppamento è necessario selezionare più di una scadenza"));
        return;
    }
    // Sums the numbers behind the selected rows. With 100.00 and -40.00 the total is 60.00 and the
    // group is allowed; 40.00 and -40.00 give 0, which is below the minimum of one cent and is
    // refused.
    Importo somma;
    for (int r = 0; r < GridAnteprima->rowCount(); ++r)
        if (Selezionate.contains(chiave(r)))
            somma += Importo::fromDouble(GridAnteprima->item(r, 5)->data(Qt::UserRole).toDouble());
    if (somma < Importo::fromCents(1)) {
        ui::warning(QStringLiteral("Il raggruppamento deve produrre un importo maggiore di 0.\rL'importo attualmente "
                                   "risultante è ")
                    + fmt::formatFloat(QStringLiteral("###,###,##0.00"), somma.toDouble()));
        return;
    }
    // The start is passed to RaggruppaScadenze as an argument of its own, so it must not appear
    // again among the members.
    schedule::ArrayOfInteger membri;
    for (const QString &k : Selezionate)
        if (k.toInt() != m_partenza)
            membri.push_back(k.toInt());
    try {
        // The key of the new head is left in Testa, where Raggruppa picks it up to place the grid
        // on it.
        Testa = m_dm->RaggruppaScadenze(m_tipo, m_sessione, m_partenza, membri);
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Impossibile effettuare il raggruppamento.\r") + QString::fromStdString(e.what()));
        return;
    }
    accept();
}

TRaggTuttoForm::TRaggTuttoForm(QWidget *owner, schedule::TDataModuleScadPagF *dm)
    : TAnteprimaRaggruppamento(owner, dm, QStringLiteral("Raggruppa tutte scadenze"))
{
    setObjectName(QStringLiteral("TRaggTuttoForm"));
    ButtonSeleziona->setText(QStringLiteral("Selez. Tutto"));
    ButtonDeseleziona->setText(QStringLiteral("Deselez. Tutto"));
    GridAnteprima->setColumnWidth(5, 120);
    GridAnteprima->setColumnWidth(6, 120);
    GridAnteprima->setColumnWidth(7, 60);
    GridAnteprima->setColumnWidth(8, 60);
}

// Proposes groups for the whole session. Each possible start in turn takes the compatible
// instalments not yet taken by an earlier one, and a start that gets some is listed. The grid
// therefore shows one row per group, not its members, and the outcome depends on the order of the
// starts.
bool TRaggTuttoForm::CaricaAnteprima(int32_t sessione, uint8_t tipo)
{
    m_sessione = sessione;
    m_tipo = tipo;
    TComunicazioneForm avviso(this, QStringLiteral("Calcolo anteprima in corso"), true);
    avviso.show();
    // The search below does not return to the event loop, so the notice has to be given the chance
    // to paint itself now.
    QApplication::processEvents();
    Selezionate.clear();
    Gruppi.clear();
    GridAnteprima->setRowCount(0);
    const std::vector<schedule::RigaRaggruppamento> partenze = m_dm->PartenzeRaggruppamento(sessione);
    const int totale = int(partenze.size());
    // Keys already placed as members. If 10 is compatible with 11 and 12, the group 10 takes both,
    // and 11 and 12 are then skipped as starts. A later start compatible with 12 and 14 would be
    // left with 14 alone.
    QSet<int32_t> membri;
    int k = 0;
    for (const schedule::RigaRaggruppamento &x : partenze) {
        ++k;
        // The share of starts examined, rounded to a whole percentage: with 3 starts the bar goes
        // through 33, 67 and 100.
        if (totale > 0)
            avviso.SettaProgresso(int(std::lround(double(k) / totale * 100)));
        const int32_t chiave = x.codiceInterno.toInt();
        if (!membri.contains(chiave)) {
            schedule::ArrayOfInteger compatibili;
            m_dm->TrovaScadenzeRaggruppabili(sessione, chiave, compatibili);
            schedule::ArrayOfInteger restanti;
            for (int32_t m : compatibili)
                if (!membri.contains(m))
                    restanti.push_back(m);
            // Group and row are added together, so that a selected row can be traced back to its
            // group by the key. A start with nothing left to join gets neither.
            if (!restanti.empty()) {
                Gruppi.push_back({chiave, restanti});
                for (int32_t m : restanti)
                    membri.insert(m);
                aggiungiRiga(x);
            }
        }
    }
    avviso.close();
    colora();
    // False tells RaggruppaTutto that there is nothing to choose from, and the dialog is then not
    // shown.
    return GridAnteprima->rowCount() > 0;
}

// Works in two passes: the totals of all the selected groups are checked first, and the grouping
// starts only after the user has agreed. A bad total therefore stops the command before any group
// has been made.
void TRaggTuttoForm::OkClick()
{
    if (Selezionate.isEmpty()) {
        ui::warning(QStringLiteral("Nessuna scadenza selezionata"));
        return;
    }
    {
        // Lives in a block of its own, so that the notice is gone before the question appears.
        TComunicazioneForm avviso(this, QStringLiteral("Verifica importi in corso"), false);
        avviso.show();
        QApplication::processEvents();
        // The two lists grow together, so that somme[i] can be traced to scelti[i] for the
        // message. The pointers lead into Gruppi, which must not change while they are in use.
        std::vector<const TRaggScadenze *> scelti;
        std::vector<schedule::ArrayOfInteger> gruppi;
        for (const TRaggScadenze &g : Gruppi) {
            if (!Selezionate.contains(QString::number(g.CodiceInterno)))
                continue;
            // The stored group holds its members without the start, whose amount also counts in
            // the total, so its key is added to a copy.
            schedule::ArrayOfInteger chiavi = g.Membri;
            chiavi.push_back(g.CodiceInterno);
            scelti.push_back(&g);
            gruppi.push_back(std::move(chiavi));
        }
        const std::vector<Importo> somme = m_dm->ImportiRaggruppamenti(m_sessione, gruppi);
        for (size_t i = 0; i < somme.size(); ++i) {
            // The first total under one cent ends the check and names its start. The dialog stays
            // open, and the user can deselect that group and press OK again.
            if (somme[i] < Importo::fromCents(1)) {
                avviso.close();
                ui::warning(QStringLiteral("Attenzione: il raggruppamento fatto a partire dalla scadenza con "
                                           "CodiceInterno ")
                            + QString::number(scelti[i]->CodiceInterno) + QStringLiteral(" non produce un ")
                            + QStringLiteral("importo maggiore di 0"));
                return;
            }
        }
    }
    if (!ui::ask(QStringLiteral("Procedo a raggruppare le scadenze selezionate?")))
        return;
    TComunicazioneForm avviso(this, QStringLiteral("Raggruppamento in corso"), false);
    avviso.show();
    QApplication::processEvents();
    for (const TRaggScadenze &g : Gruppi) {
        // The selection holds keys as text, so the number is converted in the same way as during
        // the check above: both passes pick the same groups.
        if (!Selezionate.contains(QString::number(g.CodiceInterno)))
            continue;
        try {
            // Groups are made one by one and are not undone together. If the third fails, the
            // first two remain, the later ones are not tried, and the dialog is still accepted so
            // that the browser shows what was done.
            m_dm->RaggruppaScadenze(m_tipo, m_sessione, g.CodiceInterno, g.Membri);
        } catch (const std::exception &e) {
            avviso.close();
            ui::error(QStringLiteral("Errore durante il raggruppamento fatto a partire dalla scadenza con CodiceInterno ")
                      + QString::number(g.CodiceInterno) + QStringLiteral(":") + QString::fromStdString(e.what())
                      + QStringLiteral("\r\r") + QStringLiteral("(I precedenti raggruppamenti sono comunque validi)"));
            break;
        }
    }
    avviso.close();
    accept();
}

// --- the browser's grouping buttons -------------------------------------------------------

void TIntScadForm::Raggruppa()
{
    // The tests on the current row come before the search for compatible instalments, each with a
    // message of its own, so that the user learns why this row cannot start a group.
    const CampoRiga r = RigaCorrente(EditaScad_Grid);
    if (!r) {
        ui::warning(QStringLiteral("Nessuna scadenza selezionata"));
        return;
    }
    if (r(QStringLiteral("TIPODOC")).toInt() == 1) {
        ui::warning(QStringLiteral("Non è possibile effettuare il raggruppamento a partire dalla scadenza di una nota "
                                   "credito"));
        return;
    }
    // RAGGRUPPATO equal to 1 means the row already belongs to a group, while the negative
    // CODICEINTRAGGRUPP tested next means it is the head of one. Neither can start another.
    if (r(QStringLiteral("RAGGRUPPATO")).toInt() == 1) {
        ui::warning(QStringLiteral("La scadenza corrente è già raggruppata"));
        return;
    }
    if (r(QStringLiteral("CODICEINTRAGGRUPP")).toLongLong() < 0) {
        ui::warning(QStringLiteral("La scadenza corrente è già un raggruppamento"));
        return;
    }
    // The group's head would ask again for what the start has already been
    // asked or paid: the start is held to the members' states.
    if (r(QStringLiteral("EMESSARICHIESTAPAGAMENTO")).toInt() != 0 || r(QStringLiteral("PAGATO")).toInt() != 0 ||
        r(QStringLiteral("CONTABILIZZATO")).toInt() != 0) {
        ui::warning(QStringLiteral("Non è possibile effettuare il raggruppamento a partire da una scadenza emessa, "
                                   "pagata o contabilizzata"));
        return;
    }
    m_codiceScadenza = r(QStringLiteral("CODICEINTERNO")).toString();
    const int32_t partenza = m_codiceScadenza.toInt();
    schedule::ArrayOfInteger compatibili;
    // The compatible keys do not include the start, so an empty list means it has no partner; the
    // dialog, which needs two rows, would be of no use.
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
    // A search still active on the grid is dropped before the reopening, which has to go to a head
    // that did not exist when the search was made.
    EditaScad_Grid->AnnullaRicerca();
    RiapriSessione(f.Testa);
}

void TIntScadForm::RaggruppaTutto()
{
    // No current row is needed here, as the whole session is examined. Its key serves to return to
    // the same place afterwards; without a row it stays null.
    const CampoRiga r = RigaCorrente(EditaScad_Grid);
    const QVariant corrente = r ? r(QStringLiteral("CODICEINTERNO")) : QVariant();
    TRaggTuttoForm f(this, m_dm);
    if (!f.CaricaAnteprima(int32_t(m_sessione), m_modo.tipo)) {
        ui::warning(QStringLiteral("Non è stata individuata nessuna scadenza raggruppabile"));
        return;
    }
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    // Done also when OkClick stopped at a failed group, because that path accepts the dialog too
    // and earlier groups may have been made.
    SegnaModificata();
    RiapriSessione(corrente);
}

} // namespace schedule
