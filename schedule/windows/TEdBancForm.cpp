/*
 * Keeps bank assignments pending in one transaction and shows them as if already saved until they
 * are confirmed. The constructor starts that transaction, builds the widgets, binds banks to
 * function keys and loads the two grids. A key released on the instalment grid goes from
 * eventFilter to Tasto, which works out the bank and calls AssegnaBanca; this writes through the
 * transaction and has AggiornaAnteprima reload both grids through it as well. The grid cells also
 * serve as storage: the key and bank of the current row are read back from their text.
 */
#include "schedule/windows/TEdBancForm.h"
#include "schedule/windows/TitoloScadenze.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"
#include "schedule/BancheSessione.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/TDataModuleScadPagF.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace schedule {

namespace {

// The index ties a key to its caption, to LabelTasti and LabelBanche and to m_banche, so all of
// them must keep the same order and length. F4 and F5 are left out because Tasto gives them
// actions of their own.
const int Tasti[5] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F6, Qt::Key_F7};
const char *NomiTasti[5] = {"F1:", "F2:", "F3:", "F6:", "F7:"};

// A null amount gives an empty cell, so it stays distinct from an amount of zero, which is
// formatted as a number.
QString cifra(const QVariant &v) { return v.isNull() ? QString() : fmt::formatFloat(QStringLiteral(",0.00"), v.toDouble()); }

} // namespace

using namespace intscad;

TEdBancForm::TEdBancForm(QWidget *owner, schedule::TDataModuleScadPagF *dm, qint64 sessione, uint8_t tipo)
    : QDialog(owner), m_dm(dm), m_sessione(sessione), m_tipo(tipo)
{
    setObjectName(QStringLiteral("TEdBancForm"));
    setWindowTitle(titolo(dm->Sessione(), QStringLiteral("Edita banche")));
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));
    // Has to be started before the end of the constructor, where both the bank list and the grids
    // are read through *m_tr.
    m_tr = std::make_unique<db::Transaction>(dm->Archivio(), db::TransactionParams::readCommitted(false));
    m_tr->start();

    auto *v = new QVBoxLayout(this);
    auto *testa = new QHBoxLayout;
    v->addLayout(testa);
    auto *g = new QGridLayout;
    testa->addLayout(g);
    for (int i = 0; i < 5; ++i) {
        LabelTasti[i] = new QLabel(QString::fromLatin1(NomiTasti[i]), this);
        LabelBanche[i] = new QLabel(this);
        g->addWidget(LabelTasti[i], i, 0);
        g->addWidget(LabelBanche[i], i, 1);
    }
    auto *aiuto = new QLabel(QStringLiteral("F4 su Vs.Ban.: Mostra dett. banca\nF4 su Ns.Ban.: Ricerca banche\n"
                                            "F5 su Ns.Ban.: Ins. manuale"),
                             this);
    testa->addWidget(aiuto);
    ButtonAiuto = PulsanteComando(this, "ButtonAiuto", QStringLiteral("?"));
    testa->addWidget(ButtonAiuto);
    testa->addStretch();
    auto *info = new QVBoxLayout;
    LabelRagSoc = new QLabel(this);
    LabelPagamento = new QLabel(this);
    LabelTipoPagamento = new QLabel(this);
    info->addWidget(LabelRagSoc);
    info->addWidget(LabelPagamento);
    info->addWidget(LabelTipoPagamento);
    testa->addLayout(info);
    CheckNascondiEmesse = new QCheckBox(QStringLiteral("Nascondi scadenze già emesse"), this);
    CheckNascondiEmesse->setObjectName(QStringLiteral("CheckNascondiEmesse"));
    v->addWidget(CheckNascondiEmesse);

    GridScadenze = new QTableWidget(0, 12, this);
    GridScadenze->setObjectName(QStringLiteral("GridScadenze"));
    // The column positions are used as plain numbers in the methods below: 3, 7 and 10 feed the
    // labels, 5 and 6 decide what F4 does, 9 is the text F4 shows and 11 is the row's key. Moving
    // a column means changing these headings, the order of celle and every such index together.
    GridScadenze->setHorizontalHeaderLabels({"Data Doc.", "Numero Doc.", tipo == 1 ? "Cod. For." : "Cod. Cli.",
                                             "Ragione Sociale", "Rata", "Vs. Banca", "Ns. Banca", "Pagamento",
                                             "Importo", "DESCRIZIONEBANCA", "TIPO_PAGAMENTO", "CODICEINTERNO"});
    const int larghezze[9] = {80, 80, 80, 200, 35, 65, 65, 200, 120};
    for (int c = 0; c < 9; ++c)
        GridScadenze->setColumnWidth(c, larghezze[c]);
    // These three are data carried by the row and not meant for display; hidden columns still
    // answer item().
    for (int c = 9; c < 12; ++c)
        GridScadenze->setColumnHidden(c, true);
    GridScadenze->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridScadenze->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridScadenze->setSelectionMode(QAbstractItemView::SingleSelection);
    GridScadenze->verticalHeader()->hide();
    GridScadenze->installEventFilter(this);
    v->addWidget(GridScadenze, 3);
    GridTotali = new QTableWidget(0, 3, this);
    GridTotali->setObjectName(QStringLiteral("GridTotali"));
    GridTotali->setHorizontalHeaderLabels({"Ns. Banca", "Descrizione", "Tot. Importo"});
    GridTotali->setColumnWidth(0, 65);
    GridTotali->setColumnWidth(1, 300);
    GridTotali->setColumnWidth(2, 150);
    GridTotali->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridTotali->verticalHeader()->hide();
    v->addWidget(GridTotali, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    ButtonOk = PulsanteComando(this, "ButtonOk", QStringLiteral("Ok"));
    ButtonCancel = PulsanteComando(this, "ButtonCancel", QStringLiteral("Annulla"));
    b->addWidget(ButtonOk);
    b->addWidget(ButtonCancel);
    v->addLayout(b);
    resize(1100, 600);

    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { OkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ui::guard([this] { CancelClick(); }); });
    connect(CheckNascondiEmesse, &QCheckBox::toggled, this, [this] { ui::guard([this] { AggiornaAnteprima(); }); });
    connect(GridScadenze, &QTableWidget::currentCellChanged, this, [this] { mostraCorrente(); });
    connect(ButtonAiuto, &QPushButton::clicked, this, [] {
        ui::information(QStringLiteral("Funzionamento utilità F1, F2, F3, F6, F7 per inserimento rapido Ns. banca\r\r"
                                       "La procedura associa in automatico a F1, F2, F3, F6, F7 le prime cinque banche "
                                       "in ordine di ID che risultano con i flag settati:\r- Ns banca\r- Emissione Riba"));
    });

    // Banks take the keys in the order they arrive. With three banks i ends at 3: F1, F2 and F3
    // are bound and labelled, while F6 and F7 keep 0 in m_banche and have their labels hidden by
    // the loop below.
    const auto banche = schedule::BancheSessione(dm->Archivio(), m_sessione, m_tipo).BancheRiba(*m_tr);
    int i = 0;
    for (const auto &[codice, descrizione] : banche) {
        m_banche[i] = codice;
        LabelBanche[i]->setText(descrizione);
        ++i;
    }
    for (int k = 0; k < 5; ++k) {
        LabelTasti[k]->setVisible(k < i);
        LabelBanche[k]->setVisible(k < i);
    }
    // Comes last because it uses the check box, both grids, the labels and the started
    // transaction.
    AggiornaAnteprima();
}

TEdBancForm::~TEdBancForm()
{
    // Closing with Esc reaches QDialog's reject without passing through CancelClick, so pending
    // assignments are dropped here at the latest. Exceptions are swallowed because one leaving a
    // destructor would end the program.
    try {
        if (m_tr && m_tr->active())
            m_tr->rollback();
    } catch (...) {
    }
}

// Gives 0 both for a key outside Tasti and for one with no bank bound; Tasto takes 0 as "not a
// bank key" and goes on.
qint64 TEdBancForm::BancaTasto(int qtKey) const
{
    for (int i = 0; i < 5; ++i)
        if (Tasti[i] == qtKey)
            return m_banche[i];
    return 0;
}

// Rebuilds both grids from the database instead of patching cells, so rows and totals agree with
// the pending assignments and with the same "hide issued" choice.
void TEdBancForm::AggiornaAnteprima()
{
    // Must be read before setRowCount(0), which removes the row it is taken from. It is 0 on the
    // first load.
    const qint64 corrente = chiaveCorrente();
    const bool nascondiEmesse = CheckNascondiEmesse->isChecked();
    schedule::BancheSessione banche(m_dm->Archivio(), m_sessione, m_tipo);
    GridScadenze->setRowCount(0);
    int riga = -1;
    for (const schedule::RigaBancaSessione &x : banche.Righe(*m_tr, nascondiEmesse)) {
        const int r = GridScadenze->rowCount();
        GridScadenze->insertRow(r);
        const QStringList celle{x.dataDocumento.isNull() ? QString()
                                                         : fmt::formatDate(x.dataDocumento.toDate(), QStringLiteral("dd/mm/yyyy")),
                                x.numeroDocumento,
                                x.codicePersona,
                                x.ragSoc,
                                x.numeroRata,
                                x.codiceBancaAppoggio,
                                x.codiceNsBanca,
                                x.pagamento,
                                cifra(x.importoRata),
                                x.descrizioneBanca,
                                x.tipoPagamento,
                                QString::number(x.codiceInterno)};
        // The position in celle is the column number; only the amount, column 8, is aligned right.
        for (int c = 0; c < celle.size(); ++c) {
            auto *it = new QTableWidgetItem(celle[c]);
            if (c == 8)
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridScadenze->setItem(r, c, it);
        }
        // The row is found again by key, since its position can change between loads. If the
        // selected instalment was third and the filter removes the first two, riga becomes 0; if
        // the filter removes the instalment itself, riga stays -1 and the first row is selected.
        if (x.codiceInterno == corrente)
            riga = r;
    }
    if (GridScadenze->rowCount() > 0)
        GridScadenze->setCurrentCell(riga >= 0 ? riga : 0, 0);

    GridTotali->setRowCount(0);
    for (const schedule::TotaleBancaSessione &t : banche.Totali(*m_tr, nascondiEmesse)) {
        const int r = GridTotali->rowCount();
        GridTotali->insertRow(r);
        GridTotali->setItem(r, 0, new QTableWidgetItem(t.codiceNsBanca));
        GridTotali->setItem(r, 1, new QTableWidgetItem(t.descrizione));
        auto *it = new QTableWidgetItem(cifra(t.totale));
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        GridTotali->setItem(r, 2, it);
    }
    // Needed for a list that is empty from the start: no current cell is set then, so no signal
    // would refresh the labels.
    mostraCorrente();
}

// Turns the hidden column 11 back into a number; 0 means that no row is current or that its cells
// are not filled yet.
qint64 TEdBancForm::chiaveCorrente() const
{
    const int r = GridScadenze->currentRow();
    if (r < 0 || !GridScadenze->item(r, 11))
        return 0;
    return GridScadenze->item(r, 11)->text().toLongLong();
}

void TEdBancForm::mostraCorrente()
{
    const int r = GridScadenze->currentRow();
    // While the grid is being rebuilt the signal can arrive with row -1 or with cells that have no
    // item yet; both give empty text.
    auto testo = [&](int c) { return r >= 0 && GridScadenze->item(r, c) ? GridScadenze->item(r, c)->text() : QString(); };
    LabelRagSoc->setText(testo(3));
    LabelPagamento->setText(testo(7));
    LabelTipoPagamento->setText(testo(10));
}

// Writes in the dialog's transaction only, then reloads the grids whether the write succeeded or
// failed, so the screen shows what the transaction really holds.
bool TEdBancForm::AssegnaBanca(qint64 codiceInterno, const QVariant &banca)
{
    try {
        // Exactly one instalment must be changed. Any other count is raised as a db::Error, to
        // share the message and reload of a real database error.
        if (schedule::ScritturaSessione(m_dm->Archivio(), *m_tr, m_sessione).AssegnaBanca(codiceInterno, banca) != 1)
            throw db::Error(QStringLiteral("la scadenza %1 non è più nella sessione").arg(codiceInterno));
        // Set only after a successful write and not cleared by a later failure, because the
        // earlier assignments are still waiting for the commit.
        m_modificato = true;
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante la modifica\r"), e));
        AggiornaAnteprima();
        return false;
    }
    AggiornaAnteprima();
    return true;
}

void TEdBancForm::Tasto(int qtKey)
{
    if (GridScadenze->rowCount() == 0)
        return;
    // Key, column and bank are taken before any dialog or assignment, since AssegnaBanca rebuilds
    // the grid and moves the current cell.
    const qint64 k = chiaveCorrente();
    const int r = GridScadenze->currentRow();
    const int colonna = GridScadenze->currentColumn();
    const QString nsBanca = r >= 0 && GridScadenze->item(r, 6) ? GridScadenze->item(r, 6)->text() : QString();
    // With only two banks bound, F3 gives 0 here and matches none of the branches below, so it
    // does nothing.
    if (const qint64 b = BancaTasto(qtKey)) {
        AssegnaBanca(k, b);
        return;
    }
    if (qtKey == Qt::Key_F4 && colonna == 5) {
        ui::information(GridScadenze->item(r, 9) ? GridScadenze->item(r, 9)->text() : QString());
    } else if (qtKey == Qt::Key_F4 && colonna == 6) {
        QString scelto;
        m_dm->RicercaBanca(nsBanca, scelto);
        // An empty choice leaves the present bank as it is; removing a bank is done through F5
        // with an empty code.
        if (!scelto.isEmpty())
            AssegnaBanca(k, scelto.toLongLong());
    } else if (qtKey == Qt::Key_F5) {
        QString codice = nsBanca;
        // Asks again until the code is accepted or the input is cancelled. Unlike F4, F5 works
        // from any column.
        for (;;) {
            if (!ui::input(QStringLiteral("Modifica ns. banca"), QStringLiteral("Inserisci il codice"), codice))
                return;
            // Blank text, spaces included, is a valid answer: the null QVariant takes the bank off
            // the instalment.
            if (codice.trimmed().isEmpty()) {
                AssegnaBanca(k, QVariant());
                return;
            }
            bool ok = false;
            const qint64 n = codice.trimmed().toLongLong(&ok);
            schedule::TBanca banca;
            // The upper limit protects the cast to int32_t below: 2147483648 fits in n but not in
            // the cast. "12a" fails on ok, "0" on n <= 0.
            if (!ok || n <= 0 || n > INT32_MAX) {
                ui::warning(QStringLiteral("Inserire un codice valido"));
                continue;
            }
            if (!m_dm->DecodificaBanca(int32_t(n), banca)) {
                ui::warning(QStringLiteral("Il codice inserito non corrisponde a nessuna banca"));
                continue;
            }
            AssegnaBanca(k, n);
            return;
        }
    }
}

// Installed on GridScadenze alone, so the keys act only while that grid has the focus. A handled
// key is consumed even when Tasto finds nothing to do; everything else goes on to QDialog.
bool TEdBancForm::eventFilter(QObject *o, QEvent *e)
{
    if (o == GridScadenze && e->type() == QEvent::KeyRelease) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k == Qt::Key_F1 || k == Qt::Key_F2 || k == Qt::Key_F3 || k == Qt::Key_F4 || k == Qt::Key_F5
            || k == Qt::Key_F6 || k == Qt::Key_F7) {
            ui::guard([this, k] { Tasto(k); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Without changes the dialog stays open after the warning. The commit comes before accept, so if
// it throws the dialog is not closed as accepted.
void TEdBancForm::OkClick()
{
    if (!m_modificato) {
        ui::warning(QStringLiteral("Nessuna modifica da salvare"));
        return;
    }
    m_tr->commit();
    accept();
}

void TEdBancForm::CancelClick()
{
    if (m_tr->active())
        m_tr->rollback();
    reject();
}

} // namespace schedule
