/*
 * Previews the instalments of a session in a grid, lets their posting dates be edited, and posts
 * them to the books. CaricaAnteprima fills m_righe and the grid in the same order, so an index
 * means the same instalment in both. Dates typed in the grid reach m_righe only through leggiDate,
 * when posting starts. ButtonContabilizzaClick then checks, composes and writes, and reloads the
 * preview on success. Loading and posting each build their own ContabilizzazionePagamenti from the
 * same members, so the mode, snapshot and issue settings must be in place before CaricaAnteprima
 * and stay unchanged until the posting.
 */
#include "schedule/windows/ContPagForm.h"
#include "schedule/windows/CampoCausalePagamento.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/InUso.h"
#include "platform/ui/Interaction.h"
#include "schedule/TDataModuleScadPagF.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace schedule {

namespace {

// The order must match the header labels set in the constructor, which are assigned by position.
// NColonne stays last because its value is the column count.
enum Colonna { CDataDoc, CNumeroDoc, CLinea, CSoggetto, CImporto, CDataScad, CDataContab, CTipoPag, CCodPag, CRata,
               CCodSoggetto, CNote, CCodInt, NColonne };

const char *FormatoData = "dd/MM/yyyy";

} // namespace

// Leaves the grid empty: the caller first sets the public mode fields, then calls CaricaAnteprima.
TContPagForm::TContPagForm(QWidget *owner, TDataModuleScadPagF *dm, qint64 sessione, uint8_t tipo)
    : QDialog(owner), m_dm(dm), m_sessione(sessione), m_tipo(tipo)
{
    setObjectName(QStringLiteral("TContPagForm"));
    TTabXForm *s = dm->Sessione();
    setWindowTitle(QStringLiteral("Contabilizza pagamenti - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ")
                   + s->DittaCorrente);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));
    m_dmq = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, s);
    bool ok = false;
    // A setting that is blank or not an integer counts as 0. The value is read once here and
    // handed to Componi at each posting.
    m_stdContabScad = s->ValoreTabX(QStringLiteral("StdContabScad"), false).trimmed().toInt(&ok);
    if (!ok)
        m_stdContabScad = 0;

    auto *v = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    ButtonCausalePag = new QPushButton(QStringLiteral("C&ausale contabilizzazione"), this);
    ButtonCausalePag->setObjectName(QStringLiteral("ButtonCausalePag"));
    EditCausalePag = new QLineEdit(this);
    EditCausalePag->setObjectName(QStringLiteral("EditCausalePag"));
    EditCausalePag->setMaximumWidth(80);
    StaticCausalePagTitolo = new QLineEdit(this);
    StaticCausalePagTitolo->setReadOnly(true);
    StaticCausalePagTitolo->setMaximumWidth(160);
    StaticCausalePagDescrizione = new QLineEdit(this);
    StaticCausalePagDescrizione->setReadOnly(true);
    h->addWidget(ButtonCausalePag);
    h->addWidget(EditCausalePag);
    h->addWidget(StaticCausalePagTitolo);
    h->addWidget(StaticCausalePagDescrizione, 1);
    v->addLayout(h);
    CheckUnicaRegistrazione = new QCheckBox(QStringLiteral("Genera unica reg. nella stessa data"), this);
    CheckUnicaRegistrazione->setObjectName(QStringLiteral("CheckUnicaRegistrazione"));
    v->addWidget(CheckUnicaRegistrazione);

    GridAnteprima = new QTableWidget(0, NColonne, this);
    GridAnteprima->setObjectName(QStringLiteral("GridAnteprima"));
    GridAnteprima->setHorizontalHeaderLabels({"Data Doc.", "N. Doc.", "Linea",
                                              tipo == 1 ? QStringLiteral("Fornitore") : QStringLiteral("Cliente"),
                                              "Importo Rata", "Data Scad.", "Data Contab.", "Tipo Pag.", "Cod. Pag.",
                                              QStringLiteral("N° Rata"),
                                              tipo == 1 ? QStringLiteral("Cod. For.") : QStringLiteral("Cod. Cli."),
                                              "Note", "Cod. Int."});
    GridAnteprima->setColumnWidth(CNumeroDoc, 50);
    GridAnteprima->setColumnWidth(CImporto, 100);
    GridAnteprima->setColumnWidth(CSoggetto, 220);
    // The filter lets the form see the grid's key events before the grid does; eventFilter picks
    // F3 out of them.
    GridAnteprima->installEventFilter(this);
    v->addWidget(GridAnteprima, 1);

    auto *b = new QHBoxLayout;
    LabelF3 = new QLabel(QStringLiteral("F3: riassegna data contabilizzazione su tutte le scadenze"), this);
    ButtonContabilizza = new QPushButton(QStringLiteral("&Contabilizza tutto"), this);
    ButtonContabilizza->setObjectName(QStringLiteral("ButtonContabilizza"));
    ButtonChiudi = new QPushButton(QStringLiteral("Ch&iudi"), this);
    ButtonChiudi->setObjectName(QStringLiteral("ButtonChiudi"));
    b->addWidget(LabelF3);
    b->addStretch();
    b->addWidget(ButtonContabilizza);
    b->addWidget(ButtonChiudi);
    v->addLayout(b);

    DecodificaCausaleDigitata(this, m_dm->Archivio(), m_tipo, EditCausalePag, StaticCausalePagTitolo,
                              StaticCausalePagDescrizione);
    connect(ButtonCausalePag, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonCausalePagClick(); }); });
    connect(ButtonContabilizza, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonContabilizzaClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    resize(1200, 600);
}

// Defined here because the form's header only forward-declares TDataModuleQuadrel, and unique_ptr
// needs the complete type to delete it.
TContPagForm::~TContPagForm() = default;

// Built afresh at each call because ModoStorico is a public field that the caller sets after
// construction.
schedule::ModoScadenze TContPagForm::modo() const
{
    schedule::ModoScadenze m;
    m.tipo = m_tipo;
    m.storico = ModoStorico;
    return m;
}

// The flag is passed on when the preview is loaded and again when it is posted, so setting it
// between the two would post under a different mode from the one previewed.
void TContPagForm::SettaEmissionePagamenti(bool emissione)
{
    m_emissione = emissione;
    if (emissione) {
        TTabXForm *s = m_dm->Sessione();
        setWindowTitle(QStringLiteral("Contabilizza emissione pagamenti - Utente: ") + s->GetNomeUser()
                       + QStringLiteral(" - Ditta: ") + s->DittaCorrente);
    }
}

// Replaces m_righe and rebuilds every cell, so dates typed in the grid but not yet posted are
// lost.
bool TContPagForm::CaricaAnteprima()
{
    TComunicazioneForm avviso(this, QStringLiteral("Caricamento anteprima in corso"), false);
    avviso.show();
    // Lets the notice paint before the load keeps the event loop busy.
    QApplication::processEvents();
    schedule::ContabilizzazionePagamenti c(*m_dmq, modo(), m_sessione, ModoStorico, m_emissione);
    c.Distinta = Distinta;
    c.VistaDistinta = VistaDistinta;
    m_righe = c.CaricaAnteprima();
    // Going through zero rows deletes the old items, so nothing of the previous preview survives
    // in the new one.
    GridAnteprima->setRowCount(0);
    GridAnteprima->setRowCount(int(m_righe.size()));
    bool stessaData = true;
    for (int i = 0; i < int(m_righe.size()); ++i) {
        const auto &r = m_righe[size_t(i)];
        // Each row is compared with the first: 10/05, 10/05, 12/05 turns the flag off at the third
        // row. A single row leaves it true, hence the size test after the loop.
        if (r.dataContabilizzazione != m_righe.front().dataContabilizzazione)
            stessaData = false;
        // Cells are read-only unless asked otherwise; the pale yellow background marks those that
        // can be edited. setItem hands the item over to the grid, which deletes it.
        auto cella = [&](int col, const QString &t, bool modificabile = false) {
            auto *it = new QTableWidgetItem(t);
            if (!modificabile)
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            else
                it->setBackground(QColor(0xFF, 0xFF, 0xD9));
            GridAnteprima->setItem(i, col, it);
        };
        cella(CDataDoc, r.dataDoc.toString(QString::fromLatin1(FormatoData)));
        cella(CNumeroDoc, r.numeroDoc);
        cella(CLinea, r.lineaDoc);
        cella(CSoggetto, r.soggetto);
        cella(CImporto, r.importoRata.format(QStringLiteral(",0.00")));
        GridAnteprima->item(i, CImporto)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cella(CDataScad, r.dataScad.toString(QString::fromLatin1(FormatoData)));
        cella(CDataContab, r.dataContabilizzazione.toString(QString::fromLatin1(FormatoData)), true);
        cella(CTipoPag, r.tipoPag);
        cella(CCodPag, QString::number(r.codicePagamento));
        cella(CRata, QString::number(r.numeroRata));
        cella(CCodSoggetto, r.codiceSoggetto);
        // Only the displayed text is cut to 30 characters; m_righe keeps the whole note for
        // posting.
        cella(CNote, r.note.left(30));
        cella(CCodInt, QString::number(r.codiceInterno));
    }
    // Proposes a single entry when two or more rows share one date. It only ever ticks the box:
    // with mixed dates or a single row the box keeps the state it had, including a choice made by
    // the user before a reload.
    if (stessaData && m_righe.size() > 1)
        CheckUnicaRegistrazione->setChecked(true);
    if (!m_righe.empty())
        GridAnteprima->setCurrentCell(0, CDataContab);
    avviso.close();
    return !m_righe.empty();
}

// Copies the dates from the grid into m_righe, stopping at the first invalid one and moving the
// cursor there. The rows above it have already taken their dates by then, which does not matter
// because the next attempt rereads from row 0.
bool TContPagForm::leggiDate()
{
    for (int i = 0; i < int(m_righe.size()); ++i) {
        // Text that is no real calendar date gives an invalid QDate: 31/04/2024 is refused,
        // 30/04/2024 passes.
        const QDate d = QDate::fromString(GridAnteprima->item(i, CDataContab)->text().trimmed(),
                                          QString::fromLatin1(FormatoData));
        if (!d.isValid()) {
            ui::warning(QStringLiteral("Inserire una data valida"));
            GridAnteprima->setCurrentCell(i, CDataContab);
            return false;
        }
        m_righe[size_t(i)].dataContabilizzazione = d;
    }
    return true;
}

// Writes the new date into the grid cells only; m_righe receives it from leggiDate when the
// posting starts. The dialog opens on the date of the current row.
void TContPagForm::RiassegnaData()
{
    if (m_righe.empty()) {
        ui::warning(QStringLiteral("Nessuna scadenza in anteprima"));
        return;
    }
    // currentRow is -1 when no cell is current, which max turns into row 0. That row exists
    // because an empty preview has already returned.
    const int corrente = std::max(0, GridAnteprima->currentRow());
    QDate d = QDate::fromString(GridAnteprima->item(corrente, CDataContab)->text().trimmed(),
                                QString::fromLatin1(FormatoData));
    TInsDataForm f(nullptr, QStringLiteral("Riass. data contab."), QStringLiteral("Inserire la data:"), d);
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    d = f.GetData();
    for (int i = 0; i < GridAnteprima->rowCount(); ++i)
        GridAnteprima->item(i, CDataContab)->setText(d.toString(QString::fromLatin1(FormatoData)));
    ui::information(QStringLiteral("Data riassegnata"));
}

// Acts on the release of F3 and returns true so that the grid does not handle the key as well.
// Everything else goes on to QDialog.
bool TContPagForm::eventFilter(QObject *o, QEvent *e)
{
    if (o == GridAnteprima && e->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        ui::guard([this] { RiassegnaData(); });
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TContPagForm::ButtonCausalePagClick() { CercaCausalePagamento(*m_dmq, m_tipo, EditCausalePag); }

// Runs the posting in a fixed order: grid dates into m_righe, Verifica, Componi, Scrivi, reload.
// The dates come first because the three later steps all work on m_righe, not on the grid.
void TContPagForm::ButtonContabilizzaClick()
{
    if (!m_righe.empty() && !leggiDate())
        return;
    schedule::ContabilizzazionePagamenti c(*m_dmq, modo(), m_sessione, ModoStorico, m_emissione);
    c.Distinta = Distinta;
    c.VistaDistinta = VistaDistinta;
    schedule::CausalePagamento causale;
    const bool unica = CheckUnicaRegistrazione->isChecked();
    // An empty text means no objection. Any other text is shown and stops the posting before
    // anything is composed; causale goes on to Componi only past this point.
    const QString rifiuto = c.Verifica(m_righe, EditCausalePag->text(), unica, causale);
    if (!rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return;
    }
    TComunicazioneForm avviso(this,
                              unica ? QStringLiteral("Composizione registrazione")
                                    : QStringLiteral("Composizione registrazioni"),
                              false);
    avviso.show();
    QApplication::processEvents();
    // Keeps the dates from being edited while their rows are composed and written. The grid is
    // enabled again below after a success and after either of the failures caught here.
    GridAnteprima->setEnabled(false);
    std::vector<ledger::TRegistrazione> registrazioni = c.Componi(m_righe, causale, unica, m_stdContabScad);
    // At most one of these gets a text, and they choose the message once the notice is closed:
    // regola a warning, errore an error. Either one returns before the reload, so the preview and
    // the typed dates stay on screen for another attempt.
    QString errore, regola;
    try {
        c.Scrivi(registrazioni, m_righe, unica, [&](int fatte, int tutte) {
            // The cast avoids an integer division, which would give 0 until the last step, and the
            // 0.5 rounds to the nearest percent: 1 of 3 shows 33, 2 of 3 shows 67.
            avviso.SettaProgresso(int(double(fatte) / tutte * 100 + 0.5));
        });
    } catch (const ledger::ErroreRegola &e) {
        // A closed or printed period: the books' rule and the entry it
        // refused, which the user can act on, not a fault of the program.
        regola = e.message();
    } catch (const db::Error &e) {
        // Another user's work in the way (a bill posted or marked unpaid
        // meanwhile) is said as such, with what to do.
        if (db::perUtente(e))
            regola = e.message();
        else
            errore = db::messaggioPasso(
                QStringLiteral("Errore interno durante l'aggiornamento della sessione di editazione scadenze:\r"), e);
    }
    avviso.close();
    GridAnteprima->setEnabled(true);
    if (!regola.isEmpty()) {
        ui::warning(regola);
        return;
    }
    if (!errore.isEmpty()) {
        ui::error(errore);
        return;
    }
    // Never set back to false, so ContabilizzazioneEffettuata stays true after one successful
    // posting even if a later one fails.
    m_contabilizzato = true;
    ui::information(QStringLiteral("Contabilizzazione effettuata"));
    CaricaAnteprima();
}

} // namespace schedule
