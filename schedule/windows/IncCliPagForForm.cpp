/*
 * Lists the instalments of one customer or supplier and posts the selected one to the ledger, with
 * its paid mark if it is still unpaid. The type given at construction (1 for suppliers) decides
 * the labels, the searches and the names of the stored settings. ButtonAnalizzaScadenzeClick fills
 * the grid, and ButtonContabilizzaClick takes its data back from the grid's cells, hidden ones
 * included, so the cell contents are the link between the two. Both restart the shared transaction
 * m_antep before reading, while the entry is written through ScriviIncasso. After a successful
 * posting CodiceRegistrazione holds the entry's number and the window closes.
 */
#include "schedule/windows/IncCliPagForForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/EditData.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/InUso.h"
#include "platform/ui/Interaction.h"
#include "schedule/CausaliIncasso.h"
#include "schedule/IncassoDiretto.h"
#include "schedule/VisteScadenze.h"
#include "schedule/windows/CampoCausalePagamento.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace schedule {

namespace {

// The list's columns, as read.
enum { CDataDoc, CNumero, CLinea, CTipoDoc, CImporto, CScadenza, CTipoPag, CCodPag, CRata, CPagato, CSoggetto,
       // The order has to match both the header labels in the constructor and the `celle` array in
       // ButtonAnalizzaScadenzeClick, which are filled by position. NColonne stays last because it
       // serves as the count.
       CRagSoc, CIdDoc, CNote, CCodInt, NColonne };

// Used to write the dates into the cells and to parse them again when posting, so both directions
// must keep the same format.
const char *FormatoData = "dd/MM/yyyy";

} // namespace

TIncCliPagForForm::TIncCliPagForForm(QWidget *owner, ledger::TDataModuleQuadrel *dm, uint8_t tipo)
    : QDialog(owner), m_dm(dm), m_tipo(tipo)
{
    setObjectName(QStringLiteral("TIncCliPagForForm"));
    TTabXForm *s = dm->Sessione();
    const bool f = tipo == 1;
    setWindowTitle((f ? QStringLiteral("Gestione pagamento fornitori - Utente: ")
                      : QStringLiteral("Gestione incasso clienti - Utente: "))
                   + s->GetNomeUser() + QStringLiteral(" - Ditta: ") + s->DittaCorrente);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\DRUBOVA.ICO"));
    // One transaction for the reads of this window, open from here until the destructor. The
    // handlers restart it rather than creating their own.
    m_antep = std::make_unique<db::Transaction>(dm->Archivio(), db::TransactionParams::readCommitted());
    m_antep->start();

    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    ButtonSoggetto = new QPushButton(f ? QStringLiteral("Fornitore") : QStringLiteral("Cliente"), this);
    ButtonSoggetto->setObjectName(QStringLiteral("ButtonSoggetto"));
    EditSoggetto = new QLineEdit(this);
    EditSoggetto->setObjectName(QStringLiteral("EditSoggetto"));
    EditSoggetto->setMaxLength(20); // a customer's or supplier's code
    EditSoggetto->setMaximumWidth(100);
    StaticRagSoc = new QPlainTextEdit(this);
    StaticRagSoc->setReadOnly(true);
    StaticRagSoc->setMaximumHeight(40);
    g->addWidget(ButtonSoggetto, 0, 0);
    g->addWidget(EditSoggetto, 0, 1);
    g->addWidget(StaticRagSoc, 0, 2);
    ButtonAnalizzaScadenze = new QPushButton(f ? QStringLiteral("&Analizza scadenze non ancora contabilizzate del fornitore")
                                               : QStringLiteral("&Analizza scadenze non ancora contabilizzate del cliente"),
                                             this);
    ButtonAnalizzaScadenze->setObjectName(QStringLiteral("ButtonAnalizzaScadenze"));
    CheckNoteCreditoDetr = new QCheckBox(QStringLiteral("Note credito detr."), this);
    CheckNoteCreditoDetr->setObjectName(QStringLiteral("CheckNoteCreditoDetr"));
    auto *ha = new QHBoxLayout;
    ha->addWidget(ButtonAnalizzaScadenze);
    ha->addWidget(CheckNoteCreditoDetr);
    ha->addStretch();
    g->addLayout(ha, 1, 0, 1, 3);
    v->addLayout(g);

    GridAntep = new QTableWidget(0, NColonne, this);
    GridAntep->setObjectName(QStringLiteral("GridAntep"));
    GridAntep->setHorizontalHeaderLabels({"Data doc.", QStringLiteral("N° doc."), "Linea doc.", "Tipo doc.",
                                          "Importo rata", "Data scad.", "Tipo pagamento", "Cod. pag.",
                                          QStringLiteral("N° Rata"), "Pagato", f ? "Fornitore" : "Cliente",
                                          "Ragione Sociale", "", "", ""});
    // Hidden from the user but needed for posting: the document id and the notes go into the
    // entry, and the internal code identifies the instalment to ScriviIncasso.
    for (int c : {CIdDoc, CNote, CCodInt})
        GridAntep->setColumnHidden(c, true);
    GridAntep->setColumnWidth(CDataDoc, 70);
    GridAntep->setColumnWidth(CImporto, 80);
    GridAntep->setColumnWidth(CScadenza, 70);
    GridAntep->setColumnWidth(CCodPag, 60);
    GridAntep->setColumnWidth(CRata, 50);
    GridAntep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridAntep->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Posting handles one instalment at a time, the grid's current row.
    GridAntep->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(GridAntep, 1);
    auto *ht = new QHBoxLayout;
    ht->addWidget(new QLabel(QStringLiteral("Importo tot.:"), this));
    LabelImportoTot = new QLabel(this);
    LabelImportoTot->setObjectName(QStringLiteral("LabelImportoTot"));
    ht->addWidget(LabelImportoTot);
    ht->addSpacing(20);
    ht->addWidget(new QLabel(QStringLiteral("Pagate o da pagare, gli insoluti (pagati e non) sono esclusi"), this));
    ht->addStretch();
    v->addLayout(ht);

    auto *hc = new QHBoxLayout;
    ButtonCausalePag = new QPushButton(QStringLiteral("Causale contabilizzazione"), this);
    EditCausalePag = new QLineEdit(this);
    EditCausalePag->setObjectName(QStringLiteral("EditCausalePag"));
    EditCausalePag->setMaximumWidth(80);
    StaticCausalePagTitolo = new QLineEdit(this);
    StaticCausalePagTitolo->setReadOnly(true);
    StaticCausalePagTitolo->setMaximumWidth(160);
    StaticCausalePagDescrizione = new QLineEdit(this);
    StaticCausalePagDescrizione->setReadOnly(true);
    hc->addWidget(ButtonCausalePag);
    hc->addWidget(EditCausalePag);
    hc->addWidget(StaticCausalePagTitolo);
    hc->addWidget(StaticCausalePagDescrizione, 1);
    v->addLayout(hc);
    auto *hd = new QHBoxLayout;
    ButtonDataScadenza = new QPushButton(QStringLiteral("Data scadenza/contabilizz."), this);
    EditDataContabilizzazione = new TEditData(this);
    EditDataContabilizzazione->setObjectName(QStringLiteral("EditDataContabilizzazione"));
    EditDataContabilizzazione->setMaximumWidth(100);
    ButtonContabilizza = new QPushButton(QStringLiteral("Contabili&zza"), this);
    ButtonContabilizza->setObjectName(QStringLiteral("ButtonContabilizza"));
    ButtonChiudi = new QPushButton(QStringLiteral("&Chiudi"), this);
    hd->addWidget(ButtonDataScadenza);
    hd->addWidget(EditDataContabilizzazione);
    hd->addStretch();
    hd->addWidget(ButtonContabilizza);
    hd->addWidget(ButtonChiudi);
    v->addLayout(hd);

    m_timerSoggetto = new QTimer(this);
    // Single shot with 200 ms: each change of the text starts the wait again, so the lookup runs
    // once typing pauses. Three characters typed 100 ms apart cause one lookup, 200 ms after the
    // third.
    m_timerSoggetto->setSingleShot(true);
    m_timerSoggetto->setInterval(200);
    connect(m_timerSoggetto, &QTimer::timeout, this, [this] { ui::guard([this] { decodificaSoggetto(); }); });
    connect(EditSoggetto, &QLineEdit::textChanged, this, [this] {
        // Cleared at once, not when the timer fires, so the previous name does not stand beside a
        // different code during the wait.
        StaticRagSoc->clear();
        m_timerSoggetto->start();
    });
    DecodificaCausaleDigitata(this, m_dm->Archivio(), m_tipo, EditCausalePag, StaticCausalePagTitolo,
                              StaticCausalePagDescrizione);
    auto azione = [this](QPushButton *b, std::function<void()> fn) {
        // `fn` is captured by value because the connection outlives the constructor, where the
        // function object is a local.
        connect(b, &QPushButton::clicked, this, [fn] { ui::guard(fn); });
    };
    azione(ButtonSoggetto, [this] { ButtonSoggettoClick(); });
    azione(ButtonAnalizzaScadenze, [this] { ButtonAnalizzaScadenzeClick(); });
    azione(ButtonCausalePag, [this] { ButtonCausalePagClick(); });
    azione(ButtonContabilizza, [this] { ButtonContabilizzaClick(); });
    azione(ButtonDataScadenza, [this] { EditDataContabilizzazione->setFocus(); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    // Uses clicked, which setChecked() does not emit. Restoring the saved state further down
    // therefore does not start an analysis while no customer or supplier has been entered.
    connect(CheckNoteCreditoDetr, &QCheckBox::clicked, this, [this] { ui::guard([this] { ButtonAnalizzaScadenzeClick(); }); });
    // Moving in the list proposes the instalment's due date.
    connect(GridAntep, &QTableWidget::currentCellChanged, this, [this](int riga) {
        // Emptying the list makes the current row -1, and a row may not have its cells yet; in
        // both cases the date already in the field is kept.
        if (riga >= 0 && GridAntep->item(riga, CScadenza))
            EditDataContabilizzazione->setText(GridAntep->item(riga, CScadenza)->text());
    });

    // The setting names and the final flag have to be the same as in salvaImpostazioni, or the
    // values saved on closing would not be found here.
    EditCausalePag->setText(s->ValoreTabX(f ? QStringLiteral("CausalePagPagFor") : QStringLiteral("CausalePagIncCli"),
                                          false));
    // Only "1" ticks the box, so a setting that was never stored reads as unticked.
    CheckNoteCreditoDetr->setChecked(
        s->ValoreTabX(f ? QStringLiteral("NoteCreditoDetrFor") : QStringLiteral("NoteCreditoDetrCli"), true)
        == QLatin1String("1"));
    resize(1100, 600);
}

TIncCliPagForForm::~TIncCliPagForForm()
{
    // Ends the transaction if it is still open when the window goes away. The pointer is tested
    // first because a moved or unset one has nothing to close.
    if (m_antep && m_antep->active())
        m_antep->rollback();
}

int TIncCliPagForForm::Righe() const { return GridAntep->rowCount(); }

qint64 TIncCliPagForForm::ChiaveRiga(int riga) const
{
    // The key travels as text in a hidden cell. A row without that cell, or text that is not a
    // number, gives 0.
    auto *it = GridAntep->item(riga, CCodInt);
    return it ? it->text().toLongLong() : 0;
}

void TIncCliPagForForm::salvaImpostazioni()
{
    if (m_salvate)
        return;
    // Set before the writes, so a second pass through done() does not repeat them even if the
    // first attempt failed halfway.
    m_salvate = true;
    TTabXForm *s = m_dm->Sessione();
    const bool f = m_tipo == 1;
    s->SettaValoreTabX(f ? QStringLiteral("CausalePagPagFor") : QStringLiteral("CausalePagIncCli"),
                       EditCausalePag->text(), false);
    s->SettaValoreTabX(f ? QStringLiteral("NoteCreditoDetrFor") : QStringLiteral("NoteCreditoDetrCli"),
                       CheckNoteCreditoDetr->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), true);
}

void TIncCliPagForForm::done(int r)
{
    // QDialog routes both accept() and reject() through here, so the reason code and the box are
    // remembered even when nothing was posted.
    ui::guard([this] { salvaImpostazioni(); });
    QDialog::done(r);
}

void TIncCliPagForForm::ButtonSoggettoClick()
{
    QString codice;
    if (m_tipo == 1)
        m_dm->RicercaFornitore(EditSoggetto->text(), codice);
    else
        m_dm->RicercaCliente(EditSoggetto->text(), codice);
    // An empty code means nothing was picked and leaves the field alone. Otherwise setText
    // triggers textChanged, so the name is looked up by the same timer as for typed input.
    if (!codice.isEmpty()) {
        EditSoggetto->setText(codice);
        EditSoggetto->setFocus();
    }
}

void TIncCliPagForForm::decodificaSoggetto()
{
    const QString codice = EditSoggetto->text().trimmed();
    if (codice.isEmpty())
        return;
    schedule::ModoScadenze modo;
    modo.tipo = m_tipo;
    // An unknown code gives no message here, since it may be half typed: the name simply stays
    // empty, as textChanged left it. The warning comes from ButtonAnalizzaScadenzeClick.
    if (const auto r = schedule::VisteScadenze(m_dm->Archivio(), modo).RagioneSociale(codice))
        StaticRagSoc->setPlainText(*r);
}

void TIncCliPagForForm::ButtonCausalePagClick() { CercaCausalePagamento(*m_dm, m_tipo, EditCausalePag); }

void TIncCliPagForForm::ButtonAnalizzaScadenzeClick()
{
    const bool f = m_tipo == 1;
    const QString codice = EditSoggetto->text().trimmed();
    if (codice.isEmpty()) {
        ui::warning(f ? QStringLiteral("E' necessario impostare un fornitore")
                      : QStringLiteral("E' necessario impostare un cliente"));
        return;
    }
    schedule::IncassoDiretto incasso(m_dm->Archivio(), m_tipo);
    // Starts a fresh transaction, so the existence check and the list below read the current data
    // rather than what an earlier one saw.
    m_antep->restart();
    if (!incasso.Esiste(*m_antep, codice)) {
        ui::warning((f ? QStringLiteral("Fornitore \"") : QStringLiteral("Cliente \"")) + codice
                    + QStringLiteral("\" non codificato"));
        return;
    }
    // Emptied only after the checks have passed: a missing or unknown code leaves the previous
    // list on screen.
    GridAntep->setRowCount(0);
    platform::Importo totale;
    for (const schedule::RigaIncasso &x : incasso.Scadenze(*m_antep, codice, CheckNoteCreditoDetr->isChecked())) {
        const int r = GridAntep->rowCount();
        GridAntep->insertRow(r);
        const QString celle[NColonne] = {x.dataDocumento.toString(QString::fromLatin1(FormatoData)),
                                         x.numeroDocumento,
                                         x.lineaDocumento,
                                         x.tipoDoc,
                                         x.importoRata.format(QStringLiteral(",0.00")),
                                         x.dataScadenza.toString(QString::fromLatin1(FormatoData)),
                                         x.tipoPagamento,
                                         x.codicePagamento,
                                         x.numeroRata,
                                         x.pagato,
                                         x.soggetto,
                                         x.ragSoc,
                                         x.idDocumento,
                                         x.note,
                                         x.codiceInterno};
        for (int c = 0; c < NColonne; ++c) {
            auto *it = new QTableWidgetItem(celle[c]);
            if (c == CImporto) {
                // The cell shows a formatted amount with grouping, so the exact value is kept
                // beside it in canonical form. Posting reads this one and does not have to parse
                // the display text.
                it->setData(Qt::UserRole, x.importoRata.toCanonical());
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            GridAntep->setItem(r, c, it);
        }
        // Summed from the values read, not from the formatted cells, so the display format cannot
        // affect the total.
        totale += x.importoRata;
    }
    GridAntep->resizeColumnsToContents();
    LabelImportoTot->setText(totale.format(QStringLiteral("###,###,##0.00")));
    // Selecting the first row fires currentCellChanged, which proposes its due date. It must come
    // after the cells are filled, because the handler reads one of them.
    if (GridAntep->rowCount() > 0)
        GridAntep->setCurrentCell(0, CDataDoc);
}

void TIncCliPagForForm::ButtonContabilizzaClick()
{
    const bool f = m_tipo == 1;
    // With no current row the first one is taken. The index is used only after the check below has
    // ruled out an empty list.
    const int riga = GridAntep->currentRow() >= 0 ? GridAntep->currentRow() : 0;
    if (GridAntep->rowCount() == 0) {
        ui::warning(QStringLiteral("Nessuna scadenza da contabilizzare"));
        return;
    }
    if (EditCausalePag->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Impostare una causale pagamento"));
        return;
    }
    const QString testoData = EditDataContabilizzazione->text().trimmed();
    if (testoData.isEmpty()) {
        ui::warning(QStringLiteral("Impostare una data registrazione"));
        return;
    }
    // The text must match the format and be a real day: 31/02 of any year gives an invalid date
    // and is refused below.
    const QDate data = QDate::fromString(testoData, QString::fromLatin1(FormatoData));
    if (!data.isValid()) {
        ui::warning(QStringLiteral("Impostare una data registrazione valida"));
        return;
    }
    // Relies on the analysis having created an item in every column of every row, so item() is not
    // null for a row in range.
    auto cella = [&](int c) { return GridAntep->item(riga, c)->text(); };
    // Taken from the row and not from EditSoggetto, whose text may have changed since the list was
    // read.
    const QString soggetto = cella(CSoggetto);
    m_antep->restart();
    schedule::CausalePagamento causale;
    // Returns an empty text on success and the refusal to show otherwise; the callback follows the
    // same convention. The callback sets the second account to that of the row's customer or
    // supplier, and a refusal from ContoSoggetto is passed back unchanged.
    const QString rifiuto = schedule::LeggiCausalePagamento(
        *m_dm, *m_antep, m_tipo, EditCausalePag->text().trimmed(), causale, [&](schedule::CausalePagamento &c) {
            const QString chi = (f ? QStringLiteral("Attenzione: il fornitore \"") : QStringLiteral("Attenzione: il cliente \""))
                                + soggetto + QLatin1Char('"');
            QString conto;
            const QString rifiutoConto =
                schedule::IncassoDiretto(m_dm->Archivio(), m_tipo).ContoSoggetto(*m_antep, soggetto, chi, conto);
            if (!rifiutoConto.isEmpty())
                return rifiutoConto;
            c.conto2 = conto;
            // The second account goes on the opposite side of the first: "A" on conto1 gives "D"
            // here, and anything else gives "A". It depends on segno1 being filled in before the
            // callback is called.
            c.segno2 = c.segno1 == QLatin1String("A") ? QStringLiteral("D") : QStringLiteral("A");
            return QString();
        });
    if (!rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return;
    }
    // The sign is dropped because the side of each movement is given by its segno: an instalment
    // of -120.00 is posted as 120.00.
    const platform::Importo importo =
        platform::Importo::fromCanonical(GridAntep->item(riga, CImporto)->data(Qt::UserRole).toString())
            .value_or(platform::Importo())
            .abs();
    // A credit note's instalment is a refund: the money leaves the bank.
    if (cella(CTipoDoc) == QLatin1String("NC"))
        schedule::RimborsoNotaCredito(causale);
    // Checked after the credit note step, so that the expenses are judged on the causale in the
    // form that will be posted.
    const QString spese = schedule::RifiutoSpese(causale, importo);
    if (!spese.isEmpty()) {
        ui::warning(spese);
        return;
    }
    // Paid first, when the user agrees: the paid mark goes with the entry.
    const bool paga = cella(CPagato) != QLatin1String("SI");
    // Any text other than "SI" in the paid column counts as unpaid. The user then confirms payment
    // and posting together; a paid instalment needs only the posting confirmed. Declining either
    // question ends here, before anything has been written.
    if (paga) {
        if (ui::message(ui::Kind::Warning,
                        QStringLiteral("Attenzione: la scadenza non è ancora stata pagata.\rProcedo con il pagamento e "
                                       "successivamente con la contabilizzazione?"),
                        ui::Yes | ui::No, ui::Yes)
            != ui::Yes)
            return;
    } else if (!ui::ask(QStringLiteral("Confermare la contabilizzazione della scadenza selezionata?"))) {
        return;
    }
    ledger::TRegistrazione reg;
    // Has to precede the assignments below, which fill in the header it prepares.
    m_dm->ResetPNota(reg.PNota);
    ledger::TPNota &p = reg.PNota;
    p.DataRegistrazione = data;
    p.Esercizio = QStringLiteral("C");
    p.Causale = causale.causale.Codice;
    // Parsed outside the condition because two independent options use it: ripDataNum for the
    // document fields and ripDataNumDesc for the description.
    const QDate dataDoc = QDate::fromString(cella(CDataDoc), QString::fromLatin1(FormatoData));
    if (causale.ripDataNum) {
        p.NDocumento = cella(CNumero);
        p.DataDocumento = dataDoc;
        p.LineaDocumento = cella(CLinea);
        p.IdDocumento = cella(CIdDoc).toInt();
    }
    p.FlagCliFor = m_tipo;
    // The code is written only when the causale's Soggetto agrees with the window: 0 with
    // customers, 1 with suppliers. In other combinations neither code is assigned here.
    if (!f && causale.causale.Soggetto == 0)
        p.CodiceCliente = soggetto;
    if (f && causale.causale.Soggetto == 1)
        p.CodiceFornitore = soggetto;
    p.Importo = importo;
    if (causale.ripDataNumDesc)
        p.DescrizioneSupplementare = schedule::DescrizioneFattura(cella(CNumero), dataDoc, cella(CNote));
    auto riga2 = [&](const QString &conto, const QString &segno, const platform::Importo &i) {
        ledger::TPNotaMov m;
        m.Conto = conto;
        m.DareAvere = segno;
        m.ImportoTotale = i;
        reg.Movimenti.push_back(m);
    };
    // The second account carries the full amount, while the first gets what ImportoConto1 works
    // out from the causale. Expenses, when present, form a third movement with an account and a
    // side of their own.
    riga2(causale.conto1, causale.segno1, schedule::ImportoConto1(causale, importo));
    riga2(causale.conto2, causale.segno2, importo);
    if (causale.spese)
        riga2(causale.contoSpese, causale.segnoSpese, causale.importoSpese);
    try {
        // `paga` and the row's key go along with the entry, so marking the instalment as paid is
        // left to this one call.
        schedule::ScriviIncasso(*m_dm, schedule::ModoScadenze{m_tipo, false}, reg, ChiaveRiga(riga), paga);
    } catch (const db::Error &e) {
        // The most specific text wins: first a correction the ledger can suggest, then a database
        // message meant for the user, and last an internal error with its details. In all three
        // cases the window stays open with the list and the input intact, so the user can change
        // something and retry.
        const QString correzione = ledger::CorrezioneRichiesta(e);
        if (!correzione.isEmpty())
            ui::warning(correzione);
        else if (db::perUtente(e))
            ui::warning(e.message());
        else
            ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante il salvataggio della registrazione:\r"), e));
        return;
    }
    // Assigned only once the write has succeeded, so a failed attempt does not alter it.
    CodiceRegistrazione = QString::number(reg.PNota.CodiceInterno);
    accept();
}

} // namespace schedule
