/*
 * Computes an account card for a date range, shows it in a grid with totals and balance, and keeps
 * the entry list of the owning window on the card's current row. Inizializza must run first; then
 * Carica computes the card through the engine in m_mostra, and Mostra opens the query and fills
 * the labels and totals. Rows come from the computed card in memory when the query asks for them
 * plainly, otherwise they are first written to the table and read back. The engine, its session
 * code and the rows' own transaction m_tr are shared by these steps. Chiudi closes only the
 * reading, while Libera also drops the engine and its session.
 */
#include "journal/windows/PaginaPartitario.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/EditData.h"
#include "journal/FinestreEsterne.h"
#include "journal/LetturePartita.h"
#include "journal/windows/PartitaForm.h"
#include "journal/partitario/TMostraPartitario.h"
#include "journal/windows/PartitarioGenForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "framework/forms/TTabellaForm.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace journal {

namespace {
// The card's steps and progress on a notice while `lavoro` runs; the notice
// is gone when it returns or fails.
void ConAvviso(QWidget *finestra, journal::partitario::TMostraPartitario &mostra, const QString &testo,
               const std::function<void()> &lavoro)
{
    // Declared before sciogli on purpose: locals die in reverse order, so the engine loses its
    // links to the notice before the notice itself is destroyed, also when lavoro throws.
    TComunicazioneForm avviso(finestra, testo, true);
    avviso.show();
    // lavoro runs on this same thread, so the notice gets its chance to be painted here, before
    // the work starts.
    QCoreApplication::processEvents();
    mostra.Passo = [&avviso](const QString &t) { avviso.SettaMessaggio(t); };
    mostra.Avanzamento = avviso.Avanzamento();
    struct Sciogli {
        journal::partitario::TMostraPartitario &m;
        ~Sciogli()
        {
            m.Passo = nullptr;
            m.Avanzamento = nullptr;
        }
    } sciogli{mostra};
    lavoro();
}
} // namespace

// Pads to 14 characters so that amounts line up in a fixed-width font: 1234.5 formats to 8
// characters and gets 6 leading spaces.
QString Importo14(const platform::Importo &valore)
{
    const QString t = valore.format(QStringLiteral("###,###,##0.00"));
    return t.rightJustified(14, QLatin1Char(' ')); // a longer amount is shown whole
}

// Puts the difference in one column and leaves the other blank; equal totals leave both blank.
// With colonnaMaggiore the balance goes under the larger total, without it under the smaller one,
// where it makes the two columns even. For dare 100 and avere 150, the 50 goes to saldoAvere when
// it is true and to saldoDare when it is false.
void SaldoPartitario(const platform::Importo &dare, const platform::Importo &avere, bool colonnaMaggiore,
                     QString &saldoDare, QString &saldoAvere)
{
    saldoDare.clear();
    saldoAvere.clear();
    if (dare < avere) {
        (colonnaMaggiore ? saldoAvere : saldoDare) = Importo14(avere - dare);
    } else if (dare > avere) {
        (colonnaMaggiore ? saldoDare : saldoAvere) = Importo14(dare - avere);
    }
}

// Builds the controls only. The dataset, the transaction and the button connections come with
// Inizializza.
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
    for (QPushButton *b : {ButtonRicalcola, ButtonStampa, ButtonTornaARegistrazioni}) {
        // Inside a dialog Qt lets Enter press an auto-default button; with this off, Enter in a
        // date field does not start a recalculation or a print.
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
    auto importo = [this](const QString &nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        QFont f = e->font();
        // The fixed-width font is what makes the space padding of Importo14 line up.
        f.setFamily(QStringLiteral("monospace"));
        e->setFont(f);
        // Room for the largest amount an entry holds, with its sign and
        // separators ("-999.999.999.999,99").
        LarghezzaInCaratteri(e, 20);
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

    // One shot per start: rigaCambiata restarts it at each move, so the entry is loaded only after
    // the rows have stood still for 400 ms.
    Timer.setSingleShot(true);
    Timer.setInterval(400);
}

// The dataset is a child of the page, so Qt deletes it after the page's own members, m_tr and
// m_mostra among them, are gone. Its events are detached here, while what their handlers use still
// exists.
TPaginaPartitario::~TPaginaPartitario()
{
    if (QueryPartitario)
        QueryPartitario->StaccaEventi();
}

// Binds the page to its window and data module, and must come before any loading or showing. The
// handlers set here decide where the rows come from at each opening of the query.
void TPaginaPartitario::Inizializza(TPartitaForm *finestra, ledger::TDataModuleQuadrel *dm)
{
    m_finestra = finestra;
    m_dm = dm;
    TTabXForm *s = dm->Sessione();
    // The rows are read in a transaction of their own, so it can be committed and restarted at
    // each opening without touching other work on the connection.
    m_tr = std::make_unique<db::Transaction>(s->IBDatabase1);
    QueryPartitario = new grid::QXVDataset(s->IBDatabase1, m_tr.get(), this);
    GridPartitario->CodiceProgetto = dm->CodiceProgetto ? dm->CodiceProgetto : 519;
    GridPartitario->Utente = s->GetNumUser();
    // Carica passes the same number to ImpostaOrdinamentoGriglia, so the two have to change
    // together.
    GridPartitario->setSituazione(20);
    GridPartitario->NomeTabella = QStringLiteral("PARTITARI");
    GridPartitario->setSorgenteDati(QueryPartitario);
    GridPartitario->TabellaPiccola = true;
    GridPartitario->DirectoryBin = s->GetV(QStringLiteral("BinDir"));
    GridPartitario->Ditta = s->DittaCorrente;
    GridPartitario->AbilitaRicercaCampoCorrente = true;
    // Before each opening the rows' own transaction starts again, so that
    // the session just written is seen.
    GridPartitario->collegaFinestra([this] {
        if (m_tr->active())
            m_tr->commit();
        m_tr->start();
        // With no engine, or an engine without a session, the parameter is 0; righeInMemoria later
        // compares it with the engine's session before serving rows.
        QueryPartitario->params.insert(QStringLiteral("CODICESESSIONE"),
                                       m_mostra ? m_mostra->CodiceSessione().toLongLong() : 0);
        return journal::partita::TestoRighePartitario();
    });
    QueryPartitario->RowsFromMemory = [this](grid::QXVDataset &ds) {
        // Memory is tried first. An empty generator means the table has to answer, so the rows are
        // written there before the query reads them.
        grid::QXVDataset::RowGenerator righe = righeInMemoria(ds);
        if (!righe)
            scriviRighe();
        return righe;
    };
    GridPartitario->PrimaDellaLetturaTabella = [this] { scriviRighe(); };
    connect(ButtonTornaARegistrazioni, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            if (m_finestra)
                m_finestra->TornaARegistrazioni();
        });
    });
    connect(ButtonRicalcola, &QPushButton::clicked, this, [this] { ui::guard([this] { Ricalcola(); }); });
    connect(ButtonStampa, &QPushButton::clicked, this, [this] { ui::guard([this] { Stampa(); }); });
    // This link belongs to the present selection model. In Qt, setting another model on the view
    // brings a new selection model, and the connection would have to be made again.
    connect(GridPartitario->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { rigaCambiata(); });
    connect(&Timer, &QTimer::timeout, this, [this] { seguiRiga(); });
}

// Makes the window show the entry of the current row. Reached from the timer after a move, and
// directly from Mostra, where waiting would leave the wrong entry beside the card.
void TPaginaPartitario::seguiRiga()
{
    // On a direct call the timer may have just been started by the change of row; stopping it
    // avoids loading the same entry twice.
    Timer.stop();
    if (!m_finestra || !QueryPartitario->isOpen())
        return;
    const int c = QueryPartitario->fieldIndex(QStringLiteral("CODICEINTERNOREG"));
    const int r = GridPartitario->currentIndex().row();
    // The row is -1 when nothing is current, and only fetched rows can be read by index.
    if (c < 0 || r < 0 || r >= QueryPartitario->fetchedCount())
        return;
    const QString chiave = QueryPartitario->row(r)[size_t(c)].toString();
    if (!chiave.isEmpty())
        ui::guard([&] { m_finestra->ImpostaRicercaRegistrazioneSingola(chiave); });
}

// Returns a generator over the computed card, or an empty one when the query wants something the
// card cannot give as it stands: another session, a filter, a different order or an unknown
// column. It is a shortcut only, so each doubtful case must fall back to the table.
grid::QXVDataset::RowGenerator TPaginaPartitario::righeInMemoria(const grid::QXVDataset &ds) const
{
    if (!m_mostra || m_mostra->CodiceSessione().isEmpty() ||
        ds.params.value(QStringLiteral("CODICESESSIONE")).toLongLong() != m_mostra->CodiceSessione().toLongLong())
        return {};
    // The orders the grid gives the session's rows in card order: the
    // stored sort by row number, or the table's key.
    const QString base = journal::partita::TestoRighePartitario().testo();
    // The whole text is compared, so a condition or sort added by the grid makes it differ and
    // sends the reading to the table. A change in how the grid writes ORDER BY would only lose the
    // shortcut.
    const QString testo = ds.sqlText();
    if (testo != base + QStringLiteral("\nORDER BY PARTITARI.NRIGA") &&
        testo != base + QStringLiteral("\nORDER BY NRIGA") &&
        testo != base + QStringLiteral("\nORDER BY PARTITARI.CODICESESSIONE,PARTITARI.NRIGA"))
        return {};
    // Each field from its column; a column the card does not fill (added to
    // the table by someone else) is read from the table.
    const auto &colonne = journal::partitario::TMostraPartitario::Colonne();
    // Position k holds the place in Colonne of the dataset's field k. If field 0 is the column at
    // place 3, mappa[0] is 3 and riga[0] takes valori[3]; the order of the query's fields is
    // therefore free.
    std::vector<size_t> mappa;
    for (const db::FieldInfo &f : ds.fields()) {
        const auto c = std::find_if(colonne.begin(), colonne.end(), [&](const char *n) {
            return f.name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
        });
        if (c == colonne.end())
            return {};
        mappa.push_back(size_t(c - colonne.begin()));
    }
    // The generator owns a share of the card, so its rows stay valid even if the engine moves on
    // to another card. It keeps its own position i, gives one row per call and returns false past
    // the last, so it serves a single pass.
    return [card = m_mostra->Partitario(), sessione = m_mostra->CodiceSessione().toLongLong(), mappa,
            i = size_t(0)](std::vector<QVariant> &riga) mutable {
        if (i >= card->Righe.size())
            return false;
        const auto valori = journal::partitario::TMostraPartitario::Valori(sessione, i, card->Righe[i]);
        riga.resize(mappa.size());
        for (size_t k = 0; k < mappa.size(); ++k)
            riga[k] = valori[mappa[k]];
        ++i;
        return true;
    };
}

// Stores the card's rows in the table, at most once per card: RigheScritte stops a second writing
// when both the dataset and the grid ask for it.
void TPaginaPartitario::scriviRighe()
{
    if (!m_mostra || m_mostra->RigheScritte() || m_mostra->CodiceSessione().isEmpty())
        return;
    ConAvviso(m_finestra.data(), *m_mostra, QStringLiteral("Preparazione della visualizzazione"),
              [this] { m_mostra->ScriviRighe(); });
    // A transaction begun before the writing might not see the new rows, so it is restarted before
    // the table is read.
    if (m_tr->active())
        m_tr->commit();
    m_tr->start();
}

// Runs at each change of current row. The pending load is cancelled even when the window is in
// another mode; in mode 1 it is started afresh, so running down ten rows quickly loads one entry,
// not ten.
void TPaginaPartitario::rigaCambiata()
{
    Timer.stop();
    if (m_finestra && m_finestra->ModoPagina1() == 1) {
        // The entry list closes at once and reopens on the row's entry once
        // the rows stop moving.
        m_finestra->ChiudiListaRegistrazioni();
        Timer.start();
    }
}

// Computes the card of conto with the dates and option on the page. False has two meanings: a bad
// date or a failed computation, or a card that was computed and has replaced the old one but holds
// no rows. Showing the result is left to Mostra.
bool TPaginaPartitario::Carica(const QString &conto)
{
    // Both dates are checked before the engine is touched, so a typing error leaves the card
    // alone. A blank field is valid and becomes a null date, meaning no limit on that side.
    const QString ti = EditDataInizio->text().trimmed(), tf = EditDataFine->text().trimmed();
    const QDate inizio = fmt::strToDate(ti), fine = fmt::strToDate(tf);
    if (!ti.isEmpty() && !inizio.isValid()) {
        ui::error(QStringLiteral("La data inizio nel filtro partitario non è corretta"));
        return false;
    }
    if (!tf.isEmpty() && !fine.isValid()) {
        ui::error(QStringLiteral("La data fine nel filtro partitario non è corretta"));
        return false;
    }
    if (!m_mostra)
        m_mostra = std::make_unique<journal::partitario::TMostraPartitario>(m_dm);
    // A failed computation leaves the page as it was: the card shown, its
    // range and its print. The engine keeps the card's session then.
    const QDate inizioPrima = m_mostra->DataInizio, finePrima = m_mostra->DataFine;
    const bool riportaPrima = m_mostra->RiportaTotaliIniziali;
    const QString sessionePrima = m_mostra->CodiceSessione();
    m_mostra->DataInizio = ti.isEmpty() ? QDate() : inizio;
    m_mostra->DataFine = tf.isEmpty() ? QDate() : fine;
    m_mostra->RiportaTotaliIniziali = CheckTotInizioAnno->isChecked();
    try {
        bool mostrato = false;
        ConAvviso(m_finestra.data(), *m_mostra, QStringLiteral("Calcolo partitario in corso"),
                  [&] { mostrato = m_mostra->Mostra(conto); });
        // A false result is turned into an exception so that both kinds of failure go through the
        // same restoring code below.
        if (!mostrato)
            throw db::Error(QStringLiteral("Errore generico durante la composizione della sessione partitario n° ") +
                            m_mostra->CodiceSessione());
    } catch (const std::exception &e) {
        // An unchanged session code means the engine still has the earlier card, so its options
        // are put back: Stampa compares them with the fields and prints with them.
        if (m_mostra->CodiceSessione() == sessionePrima) {
            m_mostra->DataInizio = inizioPrima;
            m_mostra->DataFine = finePrima;
            m_mostra->RiportaTotaliIniziali = riportaPrima;
        } else {
            // The previous card's session is gone: nothing left to show or print.
            m_calcolato = false;
            if (QueryPartitario->isOpen())
                QueryPartitario->close();
        }
        const auto *d = dynamic_cast<const db::Error *>(&e);
        ui::error(QStringLiteral("Impossibile procedere:\r") + (d ? d->message() : QString::fromUtf8(e.what())));
        return false;
    }
    // The card shown until now is replaced: its session went with it.
    if (QueryPartitario->isOpen())
        QueryPartitario->close();
    // Set only after a successful computation. m_conto is the account that Ricalcola and Stampa
    // will work on.
    m_calcolato = true;
    m_conto = conto;
    try {
        // m_tr is lent to the sort setting below, so whatever it still had open is ended first. A
        // failure there costs only the row order, and the card stays usable.
        if (m_tr->active())
            m_tr->commit();
        m_mostra->ImpostaOrdinamentoGriglia(20, *m_tr);
    } catch (const db::Error &e) {
        ui::warning(QStringLiteral("Errore durante l'ordinamento del partitario:\r") + e.message() +
                    QStringLiteral("\r\r") + QStringLiteral("Ordinare manualmente per la colonna NRIGA"));
    }
    if (m_mostra->Partitario()->NumeroRighe <= 0) {
        ui::warning(QStringLiteral("Non è stato individuato nessun movimento da mostrare nel partitario"));
        return false;
    }
    return true;
}

// Shows the card that Carica computed, without computing anything; with no engine it does nothing.
void TPaginaPartitario::Mostra()
{
    if (!m_mostra)
        return;
    // This share keeps p valid to the end of the method, whatever the engine does with its card
    // meanwhile.
    const std::shared_ptr<const ledger::TPartitario> mostrato = m_mostra->Partitario();
    const ledger::TPartitario &p = *mostrato;
    QueryPartitario->close();
    QueryPartitario->open();
    // The entry beside the card is the current row's from the first moment:
    // the row of the entry shown until now when the card holds it (F8 from
    // that entry), else the first. A window opened on an account by another
    // one shows the entry of the row it stands on, not the last one typed.
    const int c = QueryPartitario->fieldIndex(QStringLiteral("CODICEINTERNOREG"));
    if (m_finestra && c >= 0 && QueryPartitario->fetchedCount() > 0) {
        // The list is on the entry shown (the current row of the list).
        const QString mostrata = m_finestra->RigaCorrente().testo(QStringLiteral("CODICEINTERNO")).trimmed();
        // Row 0 is the answer when no fetched row matches. An empty key skips the search, or it
        // would match a row that has no entry.
        int riga = 0;
        for (int r = 0; r < QueryPartitario->fetchedCount() && !mostrata.isEmpty(); ++r)
            if (QueryPartitario->row(r)[size_t(c)].toString() == mostrata) {
                riga = r;
                break;
            }
        // The change of row can run rigaCambiata, which closes the entry list, so the entry shown
        // had to be read before this. seguiRiga is then called directly because no signal comes if
        // the row was already current.
        GridPartitario->setCurrentIndex(GridPartitario->model()->index(riga, 0));
        seguiRiga();
    }
    QString conto = p.Conto, descrizione;
    ui::guard([&] { m_dm->DecodificaConto(conto, descrizione); });
    Pagina1_Partitari_LabelConto->setText(conto + QLatin1Char(' ') + descrizione);
    Pagina1_Partitari_LabelTotMov->setText(fmt::formatFloat(QStringLiteral("###,###,##0"), p.NumeroRighe) +
                                           QStringLiteral(" mov."));
    EditTotDare->setText(journal::Importo14(p.TotaleDare));
    EditTotAvere->setText(journal::Importo14(p.TotaleAvere));
    QString sd, sa;
    // The setting decides the balance column: "1" puts it under the larger total, any other value
    // under the smaller.
    const bool maggiore =
        m_dm->Sessione()->ValoreTabX(QStringLiteral("ColonnaRiportoSaldo"), false).trimmed() == QLatin1String("1");
    journal::SaldoPartitario(p.TotaleDare, p.TotaleAvere, maggiore, sd, sa);
    EditSaldoDare->setText(sd);
    EditSaldoAvere->setText(sa);
}

// Ends the reading but keeps the engine and its card, so Mostra can open it again. The dataset is
// closed before its transaction is committed, and the null tests allow a call before Inizializza.
void TPaginaPartitario::Chiudi()
{
    Timer.stop();
    if (QueryPartitario && QueryPartitario->isOpen())
        QueryPartitario->close();
    if (m_tr && m_tr->active())
        ui::guard([this] { m_tr->commit(); });
}

// Closes the query first, since it may still be reading the session that goes away with the
// engine. Afterwards CodiceSessione is empty, and the next Carica builds a new engine.
void TPaginaPartitario::Libera()
{
    Chiudi();
    GridPartitario->ChiudiLetturaAspetto();
    // Freeing the engine deletes its session.
    ui::guard([this] { m_mostra.reset(); });
}

// Moves the current row: 0 to the first, 1 back, 2 forward, any other value to the last. With no
// current row r starts at -1, and both back and forward land on row 0.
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
        // The last row is known only once all of them have been fetched.
        QueryPartitario->fetchAll();
        r = QueryPartitario->fetchedCount() - 1;
        break;
    }
    auto *m = GridPartitario->model();
    // The model may expose fewer rows than the dataset holds, and an index beyond rowCount would
    // be invalid, so it is extended until row r exists.
    while (m->rowCount() <= r && m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    GridPartitario->setCurrentIndex(m->index(r, std::max(0, GridPartitario->currentIndex().column())));
}

// Gives the entry key of the current row, or of the first row when none is current. A closed query
// returns false silently, an open one without rows warns; a row with an empty key also counts as
// no entry.
bool TPaginaPartitario::RegistrazioneCorrente(QString &chiave)
{
    if (!QueryPartitario || !QueryPartitario->isOpen())
        return false;
    if (QueryPartitario->fetchedCount() == 0) {
        ui::warning(QStringLiteral("Nessuna riga partitario selezionata"));
        return false;
    }
    const int c = QueryPartitario->fieldIndex(QStringLiteral("CODICEINTERNOREG"));
    const int r = std::max(0, GridPartitario->currentIndex().row());
    if (c < 0)
        return false;
    chiave = QueryPartitario->row(r)[size_t(c)].toString();
    return !chiave.isEmpty();
}

// Asks for the account and options, and copies the dates and the check box onto the page, where
// Carica reads them; so it has to come before the loading. Cancelling leaves the page unchanged.
bool TPaginaPartitario::ScegliConto(QString &conto)
{
    journal::TPartitarioGenForm f(m_finestra.data(), *m_dm);
    if (ui::execModal(&f) != QDialog::Accepted)
        return false;
    EditDataInizio->setText(f.EditDataInizio->text());
    EditDataFine->setText(f.EditDataFine->text());
    CheckTotInizioAnno->setChecked(f.CheckRiportaTotali->isChecked());
    conto = f.ContoScelto;
    return !conto.isEmpty();
}

QString TPaginaPartitario::CodiceSessione() const { return m_mostra ? m_mostra->CodiceSessione() : QString(); }

bool TPaginaPartitario::GrigliaHaFuoco() const { return GridPartitario->hasFocus(); }

// Goes through the window's CaricaPartitario, not straight to Carica, so that the window takes
// part in the reload. Before a first successful card m_conto is empty and nothing happens.
void TPaginaPartitario::Ricalcola()
{
    if (m_finestra && !m_conto.isEmpty())
        m_finestra->CaricaPartitario(m_conto);
}

// Prints the computed card, not what the fields say: if dates or option differ from those the
// engine used, the user must accept a recalculation first.
void TPaginaPartitario::Stampa()
{
    if (!m_mostra || m_conto.isEmpty())
        return;
    const QDate inizio = fmt::strToDate(EditDataInizio->text().trimmed());
    const QDate fine = fmt::strToDate(EditDataFine->text().trimmed());
    if (inizio != m_mostra->DataInizio || fine != m_mostra->DataFine ||
        CheckTotInizioAnno->isChecked() != m_mostra->RiportaTotaliIniziali) {
        // No is the default answer, so a hasty Enter does not start the recalculation.
        if (ui::message(ui::Kind::Warning,
                        QStringLiteral("Sono cambiate le opzioni di visualizzazione: per avviare la stampa è "
                                       "necessario ricalcolare il partitario.\rProcedere?"),
                        ui::Yes | ui::No, ui::No) != ui::Yes)
            return;
        // A recomputation that fails prints nothing (the page keeps its card).
        if (!m_finestra || !m_finestra->CaricaPartitario(m_conto))
            return;
    }
    // Only a card computed without error is printed.
    if (!m_calcolato)
        return;
    // The print is a replaceable function registered outside the page; when none is set the user
    // is told it is not available.
    auto &stampa = journal::stampaPartitario();
    if (!stampa.Stampa) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    // The dates come from the engine, because they are the ones this card was computed with.
    stampa.Stampa(m_finestra.data(), m_dm, m_mostra->OttieniPartitario(), m_mostra->DataInizio, m_mostra->DataFine);
}

} // namespace journal
