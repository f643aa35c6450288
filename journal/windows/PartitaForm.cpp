#include "journal/windows/PartitaForm.h"
#include "platform/db/InUso.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "journal/FinestreEsterne.h"
#include "journal/LetturePartita.h"
#include "journal/LettureReverseCharge.h"
#include "journal/windows/FramePartitaRicerche.h"
#include "journal/windows/PaginaPartitario.h"
#include "journal/windows/PartitaEdit1Frame.h"
#include "journal/windows/PartitaEdit2Frame.h"
#include "journal/Regole.h"
#include "ledger/Numerazione.h"
#include "ledger/RegistriIva.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TRitenuteAcconto.h"
#include "platform/core/Formats.h"
#include "platform/db/ReadScope.h"
#include "platform/ui/FineOrdinata.h"
#include "platform/ui/Interaction.h"
#include "posting/TContabilizzazioneDoc.h"
#include "schedule/ScadenzeDocumento.h"
#include "schedule/TScritturaScadenze.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace journal {

namespace {
const QString MsgInUsoPNota =
    QStringLiteral("Attenzione: la registrazione selezionata è in uso da parte di un altro utente o è già stata eliminata");
const QString MsgNessunaRegistrazione = QStringLiteral("Nessuna registrazione selezionata");
constexpr int LarghezzaEdit = 647;

QString rigaTesto(const TRigaCorrente &r, const char *c) { return r.testo(QString::fromLatin1(c)).trimmed(); }

// The instalments of a deleted invoice that the schedule has already worked
// on: the invoice stays.
struct ScadenzeAvviate {
    QString messaggio;
};

QString rifiutoScadenze(const QStringList &avviate)
{
    return QStringLiteral("Attenzione: impossibile eliminare la registrazione: le seguenti scadenze del documento "
                          "sono già emesse, pagate o contabilizzate nello scadenzario:\r\r")
           + avviate.join(QLatin1Char('\r'));
}

// The document whose instalments go with the entry: an invoice (a VAT
// register and the document's references) of a customer or a supplier,
// when no other entry in a VAT register carries the same document. Its
// kind (invoice or credit note) is the entry's rows', as its instalments
// were stored: a credit note of the same number keeps its own. An invoice
// of the documents archive that the entry posted keeps its instalments:
// they were made with the document, not with the entry, and the invoice
// stays to be posted again.
bool documentoConScadenze(ledger::TDataModuleQuadrel &dm, const TRigaCorrente &riga, schedule::TDocumentoScadenze &d)
{
    db::Database &archivio = dm.Archivio();
    const QString cliente = rigaTesto(riga, "CODICECLIENTE");
    const QString fornitore = rigaTesto(riga, "CODICEFORNITORE");
    if (rigaTesto(riga, "TIPOREGISTROIVA").isEmpty() || rigaTesto(riga, "NREGISTROIVA").isEmpty() ||
        rigaTesto(riga, "NDOCUMENTO").isEmpty() || !riga.valore("DATADOCUMENTO").toDate().isValid() ||
        (cliente.isEmpty() && fornitore.isEmpty()))
        return false;
    const bool diFornitore = cliente.isEmpty();
    ledger::TMovimenti movimenti;
    dm.OttieniMovimentiPNota(riga.valore("CODICEINTERNO").toString(), movimenti);
    const QString tipo = journal::TipoDocumentoScadenze(diFornitore, movimenti);
    d = schedule::DocumentoScadenze(diFornitore, riga.valore("DATADOCUMENTO").toDate(), rigaTesto(riga, "NDOCUMENTO"),
                                    rigaTesto(riga, "LINEADOCUMENTO"), diFornitore ? fornitore : cliente, 0, tipo);
    db::Transaction tr(archivio, db::TransactionParams::readCommitted());
    tr.start();
    if (posting::TContabilizzazioneDoc::RegistraUnaFattura(archivio, tr, riga.valore("CODICEINTERNO").toLongLong())) {
        tr.commit();
        return false;
    }
    const bool altre = journal::partita::AltreRegistrazioniDelDocumento(
        archivio, tr, riga.valore("CODICEINTERNO").toLongLong(), diFornitore, d.CodicePersona, d.DataDocumento,
        d.NumeroDocumento, d.LineaDocumento, tipo);
    tr.commit();
    return !altre;
}
// The document the entry is as the store wrote it, by the rules the stored
// one is read with (a VAT register, the document's references, the party
// of its reason's kind); none when it is no longer such a document.
std::optional<schedule::TDocumentoScadenze> documentoMemorizzato(const journal::VoceGiornale &voce)
{
    schedule::TDocumentoScadenze d = schedule::RichiestaScadenze(voce, QString());
    if (voce.tipoRegIva.trimmed().isEmpty() || voce.nRegIva.trimmed().isEmpty() || d.NumeroDocumento.isEmpty() ||
        !d.DataDocumento.isValid() || d.CodicePersona.isEmpty() ||
        (voce.causaleAgganciata.Soggetto != 0 && voce.causaleAgganciata.Soggetto != 1))
        return std::nullopt;
    return d;
}
} // namespace

// The completion entries of the entry when it is a reverse-charge purchase
// (its reason is the one the settings name, with a document and a supplier).
QStringList TPartitaForm::completamentoReverseCharge(const TRigaCorrente &riga)
{
    return journal::CompletamentoAcquisto(m_sessione, m_dm, rigaTesto(riga, "CAUSALE"),
                                          rigaTesto(riga, "CODICEFORNITORE"), rigaTesto(riga, "NDOCUMENTO"),
                                          riga.valore("DATADOCUMENTO").toDate(),
                                          riga.valore("DATAREGISTRAZIONE").toDate());
}

QString TPartitaForm::rifiutoEliminazione(const TRigaCorrente &riga)
{
    // A closing logged since the guards ran (while the user answered) took
    // the entry's amounts into its balances: the entry, held by its lock,
    // stays in the closed period.
    {
        const QDate chiusura = m_dm->DataUltimaChiusura();
        db::ReadScope lettura(m_sessione->IBDatabase1);
        if (const auto stato = journal::partita::LeggiStatoGuardie(m_sessione->IBDatabase1, lettura.transaction(),
                                                                   rigaTesto(riga, "CODICEINTERNO").toLongLong()))
            if (const QString m = journal::GuardiaChiusura(chiusura, stato->dataRegistrazione); !m.isEmpty())
                return m;
    }
    // The reopening entry of a logged closing goes with the closing's undo,
    // which looks for it: alone, the closing could no longer be undone.
    {
        db::Transaction tr(m_sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        const QDate chiusura = journal::partita::ChiusuraDellaRiapertura(
            m_sessione->IBDatabase1, tr, rigaTesto(riga, "CODICEINTERNO").toLongLong(),
            m_sessione->ValoreTabX(QStringLiteral("CauApConPat"), false),
            journal::partita::ChiusuraPatrimoniale{
                m_sessione->ValoreTabX(QStringLiteral("CauChiuConPat"), false),
                m_sessione->ValoreTabX(QStringLiteral("BilancioChiusuraConto"), false),
                m_sessione->ValoreTabX(QStringLiteral("BilancioAperturaConto"), false)});
        if (chiusura.isValid())
            return QStringLiteral("Attenzione: la registrazione è l'apertura dei conti della chiusura del ") +
                   chiusura.toString(QStringLiteral("dd/MM/yyyy")) +
                   QStringLiteral(": per eliminarla annullare la chiusura");
    }
    // A completed reverse-charge purchase goes after its completion entries:
    // their output VAT would stay with nothing to offset it.
    const QStringList completamento = completamentoReverseCharge(riga);
    if (!completamento.isEmpty())
        return QStringLiteral("Attenzione: la registrazione ha le registrazioni integrative Reverse Charge ") +
               completamento.join(QStringLiteral(", ")) +
               QStringLiteral(": eliminarle prima di eliminare l'acquisto");
    return {};
}

ModuleWindow *ShowPartitaForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    if (!dm)
        return nullptr;
    try {
        return new TPartitaForm(nullptr, dm);
    } catch (const db::Error &e) {
        ui::error(e.message());
        return nullptr;
    }
}

TPartitaForm::TPartitaForm(QWidget *owner, ledger::TDataModuleQuadrel *dm)
    : ModuleWindow(owner, dm, dm->Sessione(), dm->CodiceProgetto ? dm->CodiceProgetto : 519, 1), m_dm(dm),
      m_sessione(dm->Sessione())
{
    setObjectName(QStringLiteral("TPartitaForm"));
    Inizializzazione();
}

TPartitaForm *TPartitaForm::CreateConSessione(QWidget *owner, TTabXForm *sessione)
{
    auto dm = std::make_unique<ledger::TDataModuleQuadrel>(nullptr, sessione);
    auto *w = new TPartitaForm(owner, dm.get());
    w->takeOwnership(OwnedSession(std::move(dm)));
    return w;
}

TPartitaForm::~TPartitaForm()
{
    if (QueryPNota)
        QueryPNota->StaccaEventi();
}

void TPartitaForm::Inizializzazione()
{
    dialogs::CaricaIcona(this);
    setWindowTitle(QStringLiteral("Gestione partita doppia - Utente: ") + m_sessione->GetNomeUser() +
                   QStringLiteral(" - Ditta: ") + m_sessione->DittaCorrente);
    resize(1340, 700);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    NotebookPartita = new QTabWidget(this);
    NotebookPartita->setObjectName("NotebookPartita");
    v->addWidget(NotebookPartita, 1);

    // Page "Pagina1": edit notebook on the left, grid notebook on the right.
    m_pagina1 = new QWidget(NotebookPartita);
    m_pagina1->setObjectName("Pagina1");
    auto *h = new QHBoxLayout(m_pagina1);
    h->setContentsMargins(2, 2, 2, 2);
    Pagina1_NotebookEdit = new QTabWidget(m_pagina1);
    Pagina1_NotebookEdit->setObjectName("Pagina1_NotebookEdit");
    FramePartitaEdit1_1 = new TPartitaEdit1Frame(Pagina1_NotebookEdit);
    FramePartitaEdit2_1 = new TPartitaEdit2Frame(Pagina1_NotebookEdit);
    Pagina1_NotebookEdit->addTab(FramePartitaEdit1_1, QStringLiteral("Consultazione"));
    Pagina1_NotebookEdit->addTab(FramePartitaEdit2_1, QStringLiteral("Inserimento"));
    // The edit pages keep their width, but never less than their rows need
    // (the font decides that): the grid beside them takes the rest.
    m_larghezzaEdit = std::max(LarghezzaEdit, Pagina1_NotebookEdit->minimumSizeHint().width());
    Pagina1_NotebookEdit->setFixedWidth(m_larghezzaEdit);
    h->addWidget(Pagina1_NotebookEdit, 0);

    Pagina1_NotebookGrid = new QTabWidget(m_pagina1);
    Pagina1_NotebookGrid->setObjectName("Pagina1_NotebookGrid");
    m_pannelloRegistrazioni = new QWidget(Pagina1_NotebookGrid);
    auto *vr = new QVBoxLayout(m_pannelloRegistrazioni);
    vr->setContentsMargins(2, 2, 2, 2);
    vr->addWidget(new QLabel(QStringLiteral("Registrazioni:"), m_pannelloRegistrazioni));
    Pagina1_NotebookGrid->addTab(m_pannelloRegistrazioni, QStringLiteral("Registrazioni"));
    PaginaPartitario = new TPaginaPartitario(Pagina1_NotebookGrid);
    Pagina1_NotebookGrid->addTab(PaginaPartitario, QStringLiteral("Partitari"));
    h->addWidget(Pagina1_NotebookGrid, 1);
    NotebookPartita->addTab(m_pagina1, QStringLiteral("Pagina1"));

    // Page "Ricerche": criteria above the same entry grid.
    m_ricerche = new QWidget(NotebookPartita);
    m_ricerche->setObjectName("Ricerche");
    auto *vs = new QVBoxLayout(m_ricerche);
    vs->setContentsMargins(2, 2, 2, 2);
    FramePartitaRicerche1 = new journal::TFramePartitaRicerche(m_ricerche);
    vs->addWidget(FramePartitaRicerche1, 0);
    m_pannelloGrigliaRicerche = new QWidget(m_ricerche);
    m_pannelloGrigliaRicerche->setObjectName("Ricerche_PanelGrid");
    auto *vg = new QVBoxLayout(m_pannelloGrigliaRicerche);
    vg->setContentsMargins(0, 0, 0, 0);
    vs->addWidget(m_pannelloGrigliaRicerche, 1);
    NotebookPartita->addTab(m_ricerche, QStringLiteral("Ricerche"));

    // Bottom selection panel.
    PanelSelezione = new QWidget(this);
    PanelSelezione->setObjectName("PanelSelezione");
    auto *hs = new QHBoxLayout(PanelSelezione);
    hs->setContentsMargins(2, 0, 2, 0);
    auto *ls = new QLabel(QStringLiteral("SELEZIONE ATTIVA:"), PanelSelezione);
    ls->setStyleSheet(QStringLiteral("font-weight: bold; color: #a00000;"));
    EditSelezione = new QLineEdit(PanelSelezione);
    EditSelezione->setObjectName("EditSelezione");
    EditSelezione->setReadOnly(true);
    ButtonAnnullaSelez = new QPushButton(QStringLiteral("Annulla Selez."), PanelSelezione);
    ButtonAnnullaSelez->setObjectName("ButtonAnnullaSelez");
    ButtonAnnullaSelez->setAutoDefault(false);
    hs->addWidget(ls);
    hs->addWidget(EditSelezione, 1);
    hs->addWidget(ButtonAnnullaSelez);
    PanelSelezione->hide();
    v->addWidget(PanelSelezione);

    // The entry list.
    QueryPNota = new grid::QXVDataset(m_sessione->IBDatabase1, &m_sessione->IBTransaction1, this);
    GridPNota = new grid::TQXVGrid(m_pannelloRegistrazioni);
    GridPNota->setObjectName("GridPNota");
    vr->addWidget(GridPNota, 1);
    GridPNota->CodiceProgetto = m_dm->CodiceProgetto ? m_dm->CodiceProgetto : 519;
    GridPNota->Utente = m_sessione->GetNumUser();
    GridPNota->setSituazione(2);
    GridPNota->NomeTabella = QStringLiteral("PNOTA");
    GridPNota->setSorgenteDati(QueryPNota);
    GridPNota->TabellaPiccola = true;
    GridPNota->DirectoryBin = m_sessione->GetV(QStringLiteral("BinDir"));
    GridPNota->Ditta = m_sessione->DittaCorrente;
    GridPNota->AbilitaRicercaCampoCorrente = true;
    GridPNota->collegaFinestra([this] { return TestoQuery(); });
    connect(QueryPNota, &grid::QXVDataset::opened, this, [this] {
        if (RigheLista() > 0 && !GridPNota->currentIndex().isValid())
            PosizionaRiga(0);
        mostraRigaCorrente();
    });
    connect(QueryPNota, &grid::QXVDataset::closed, this, [this] { mostraRigaCorrente(); });
    connect(GridPNota->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostraRigaCorrente(); });

    // Frames.
    for (auto *f : std::initializer_list<QObject *>{FramePartitaEdit1_1, FramePartitaEdit2_1, FramePartitaRicerche1})
        Q_UNUSED(f);
    FramePartitaEdit1_1->Sessione = m_sessione;
    FramePartitaEdit1_1->DataModule = m_dm;
    FramePartitaEdit2_1->Sessione = m_sessione;
    FramePartitaEdit2_1->DataModule = m_dm;
    FramePartitaRicerche1->Sessione = m_sessione;
    FramePartitaRicerche1->DataModule = m_dm;
    FramePartitaEdit1_1->Inizializza();
    FramePartitaEdit2_1->Inizializza();
    FramePartitaRicerche1->Inizializza();
    PaginaPartitario->Inizializza(this, m_dm);

    auto *f1 = FramePartitaEdit1_1;
    auto azione = [this](QAbstractButton *b, std::function<void()> f) {
        connect(b, &QAbstractButton::clicked, this, [f] { ui::guard(f); });
    };
    azione(f1->ButtonNuovo, [this] { Nuovo(); });
    azione(f1->ButtonEdit, [this] { Edit(); });
    azione(f1->ButtonElimina, [this] { Elimina(); });
    azione(f1->ButtonRicerche, [this] { SettaPagina(1); });
    azione(f1->ButtonAggiorna, [this] { AggiornaVisualizzazione(); });
    azione(f1->ButtonGridOnOff, [this] { GridOnOff(); });
    azione(f1->ButtonVisualizzaDoc, [this] { VisualizzaDocumento(); });
    azione(f1->ButtonRitenuta, [this] { Ritenuta(); });
    connect(f1->ButtonChiudi, &QPushButton::clicked, this, [this] { close(); });
    azione(f1->ButtonMovimenti1_Partitario, [this] { PartitarioCorrente(); });
    azione(f1->ButtonMovimenti1_PartitarioGen, [this] { PartitarioGenerale(); });
    azione(f1->ButtonTempCodiceInterno, [this] { MostraCodiceRicordato(); });
    azione(f1->NavPrimo, [this] { naviga(0); });
    azione(f1->NavPrecedente, [this] { naviga(1); });
    azione(f1->NavSuccessivo, [this] { naviga(2); });
    azione(f1->NavUltimo, [this] { naviga(3); });
    azione(f1->ButtonScadenze, [this] { Scadenze(); });
    azione(FramePartitaEdit2_1->ButtonMemorizza, [this] { MemorizzaClick(); });
    azione(FramePartitaEdit2_1->ButtonAnnulla, [this] { Annulla(); });
    auto *fr = FramePartitaRicerche1;
    azione(fr->ButtonAttivaSel, [this] { AttivaSelezione(); });
    azione(fr->ButtonAnnullaSel, [this] { AnnullaSelezione(); });
    azione(fr->ButtonRitorna, [this] { Ritorna(); });
    azione(fr->ButtonChiudi, [this] { ChiudiRicerche(); });
    connect(fr, &journal::TFramePartitaRicerche::invioCriterio, this, [this] { ui::guard([this] { AttivaSelezione(); }); });
    azione(ButtonAnnullaSelez, [this] { AnnullaSelezione(); });

    // A click on a page's tab shows that page as its buttons do.
    connect(NotebookPartita, &QTabWidget::currentChanged, this, [this](int i) { MostraPagina(i); });
    // Back to the entries by their tab leaves the ledger card as "Torna a reg." does.
    connect(Pagina1_NotebookGrid, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 0 && m_modoPagina1 == 1)
            ui::guard([this] { SettaModalitaPagina1(0); });
    });

    creaPopup();

    // Function keys, previewed by the window on key release.
    qApp->installEventFilter(this);

    SettaPagina(0);
    SettaModalitaPagina1(0);
    SettaggioInterfaccia(Consultazione);
    // New-entry placeholders left by a window that ended without storing or
    // cancelling them go before the list shows them as entries.
    ui::guard([this] { journal::RimuoviSegnapostiAbbandonati(m_sessione->IBDatabase1); });
    ui::guard([this] { QueryPNota->open(); }, QStringLiteral("Errore apertura tabella PNOTA"));

    m_ultimaData = QDate::currentDate();
    ui::guard([this] { m_ultimaChiusura = m_dm->DataUltimaChiusura(); });
    if (m_sessione->ValoreTabX(QStringLiteral("AbilitaBloccoData"), false).trimmed() == QLatin1String("1")) {
        const QDate d = fmt::strToDate(m_sessione->ValoreTabX(QStringLiteral("DataLimiteBlocco"), false).trimmed());
        if (d.isValid())
            m_dataBlocco = d;
    }
    bool ok = false;
    m_bloccaReg = m_sessione->ValoreTabX(QStringLiteral("BloccaReg"), false).trimmed().toInt(&ok);
    if (!ok)
        m_bloccaReg = 0;
    PaginaPartitario->EditDataInizio->setText(
        m_sessione->ValoreTabX(QStringLiteral("DataInizioPartitarioDefault"), false));
    restorePosition();
    // The frame fits a 1366x768 screen whatever was stored.
    if (width() > 1366 || height() > 720)
        resize(std::min(width(), 1366), std::min(height(), 720));
}

// --- list ----------------------------------------------------------------------------

db::Sql TPartitaForm::TestoQuery()
{
    EditSelezione->clear();
    QueryPNota->params.clear();
    const journal::CriteriRicerca criteri = FramePartitaRicerche1->Criteri();
    QString descrizione;
    const db::Sql sql = journal::partita::TestoRegistrazioni(m_selezioneAttiva ? &criteri : nullptr,
                                                             QueryPNota->params, descrizione);
    if (m_selezioneAttiva)
        EditSelezione->setText(descrizione);
    return sql;
}

int TPartitaForm::RigheLista() const { return TNavigazioneRighe(QueryPNota, GridPNota).Righe(); }

TRigaCorrente TPartitaForm::RigaCorrente() const { return TNavigazioneRighe(QueryPNota, GridPNota).RigaCorrente(); }

bool TPartitaForm::PosizionaRiga(int riga)
{
    return TNavigazioneRighe(QueryPNota, GridPNota, [this] { mostraRigaCorrente(); }).PosizionaRiga(riga);
}

bool TPartitaForm::Posiziona(const QString &codiceInterno)
{
    if (codiceInterno.trimmed().isEmpty())
        return false;
    return TNavigazioneRighe(QueryPNota, GridPNota, [this] { mostraRigaCorrente(); })
        .Posiziona({QStringLiteral("CODICEINTERNO")}, {codiceInterno});
}

void TPartitaForm::mostraRigaCorrente()
{
    const TRigaCorrente r = RigaCorrente();
    ui::guard([&] { FramePartitaEdit1_1->MostraRiga(r); });
    QHash<QString, QString> valori;
    for (const char *c : {"DATAREGISTRAZIONE", "NREGISTRAZIONE", "DATADOCUMENTO", "NDOCUMENTO", "TIPOREGISTROIVA",
                          "NREGISTROIVA", "NPROTOCOLLO", "CAUSALE", "DESCRIZIONESUPPLEMENTARE", "CODICEINTERNO"})
        valori.insert(QString::fromLatin1(c), r.testo(QString::fromLatin1(c)));
    FramePartitaRicerche1->MostraCorrente(valori);
}

void TPartitaForm::riapriLista(const QString &chiave)
{
    QueryPNota->close();
    m_sessione->IBTransaction1.restart();
    QueryPNota->open();
    if (!chiave.isEmpty())
        Posiziona(chiave);
}

void TPartitaForm::ChiudiListaRegistrazioni()
{
    if (QueryPNota && QueryPNota->isOpen())
        QueryPNota->close();
}

void TPartitaForm::AggiornaVisualizzazione()
{
    QString chiave;
    if (RigheLista() > 0)
        chiave = rigaTesto(RigaCorrente(), "CODICEINTERNO");
    riapriLista(chiave);
}

bool TPartitaForm::SelezioneAttiva() const { return m_selezioneAttiva; }
QString TPartitaForm::DescrizioneSelezione() const { return EditSelezione->text(); }

void TPartitaForm::AttivaSelezione()
{
    m_selezioneAttiva = true;
    PanelSelezione->show();
    QueryPNota->close();
    QueryPNota->open();
}

void TPartitaForm::AnnullaSelezione()
{
    QString chiave;
    if (RigheLista() > 0)
        chiave = rigaTesto(RigaCorrente(), "CODICEINTERNO");
    FramePartitaRicerche1->AnnullaCriteriDiRicerca();
    m_selezioneAttiva = false;
    PanelSelezione->hide();
    QueryPNota->close();
    QueryPNota->open();
    if (!chiave.isEmpty())
        Posiziona(chiave);
}

void TPartitaForm::Ritorna()
{
    if (RigheLista() == 0) {
        ui::warning(QStringLiteral("Nessun record trovato"));
        return;
    }
    m_chiave = rigaTesto(RigaCorrente(), "CODICEINTERNO");
    SettaPagina(0);
}

void TPartitaForm::ChiudiRicerche()
{
    AnnullaSelezione();
    SettaPagina(0);
}

void TPartitaForm::ImpostaRicercaRegistrazioneSingola(const QString &chiave)
{
    FramePartitaRicerche1->AnnullaCriteriDiRicerca();
    GridPNota->AnnullaRicerca();
    FramePartitaRicerche1->EditCodiceInterno->setText(chiave);
    AttivaSelezione();
}

void TPartitaForm::naviga(int dove)
{
    if (m_modoPagina1 == 1) {
        PaginaPartitario->Naviga(dove);
        return;
    }
    const int n = RigheLista();
    if (n == 0)
        return;
    const int r = GridPNota->currentIndex().row();
    switch (dove) {
    case 0:
        PosizionaRiga(0);
        break;
    case 1:
        PosizionaRiga(std::max(0, r - 1));
        break;
    case 2:
        if (!PosizionaRiga(r + 1))
            PosizionaRiga(r);
        break;
    default:
        QueryPNota->fetchAll();
        PosizionaRiga(QueryPNota->fetchedCount() - 1);
        break;
    }
}

// --- state switches --------------------------------------------------------------------

void TPartitaForm::SettaggioInterfaccia(int modo)
{
    m_modo = modo;
    FramePartitaEdit1_1->AbilitaControlli(false);
    FramePartitaEdit2_1->AbilitaControlli(false);
    switch (modo) {
    case Consultazione:
        GridPNota->setEnabled(true);
        Pagina1_NotebookEdit->setTabEnabled(0, true);
        Pagina1_NotebookEdit->setCurrentIndex(0);
        Pagina1_NotebookEdit->setTabEnabled(1, false);
        FramePartitaEdit1_1->AbilitaControlli(true);
        NotebookPartita->setTabEnabled(1, true);
        break;
    case Inserimento:
    case Modifica:
        GridPNota->setEnabled(false);
        if (modo == Inserimento)
            FramePartitaEdit2_1->SettaPerInserimento(m_chiave);
        else
            FramePartitaEdit2_1->SettaPerEditazione(RigaCorrente());
        Pagina1_NotebookEdit->setTabEnabled(1, true);
        Pagina1_NotebookEdit->setCurrentIndex(1);
        Pagina1_NotebookEdit->setTabEnabled(0, false);
        FramePartitaEdit2_1->AbilitaControlli(true);
        NotebookPartita->setTabEnabled(1, false);
        if (QWidget *w = FramePartitaEdit2_1->PrimoControllo())
            w->setFocus();
        break;
    default:
        break;
    }
    GridPNota->viewport()->update();
}

int TPartitaForm::Pagina() const { return NotebookPartita->currentIndex(); }

void TPartitaForm::SettaPagina(int pagina)
{
    {
        const QSignalBlocker blocco(NotebookPartita);
        NotebookPartita->setCurrentIndex(pagina);
    }
    MostraPagina(pagina);
}

void TPartitaForm::MostraPagina(int pagina)
{
    FramePartitaEdit1_1->AbilitaControlli(false);
    FramePartitaRicerche1->AbilitaControlli(false);
    if (pagina == 0) {
        FramePartitaEdit1_1->AbilitaControlli(m_modo == Consultazione);
        if (GridPNota->parentWidget() != m_pannelloRegistrazioni) {
            m_pannelloRegistrazioni->layout()->addWidget(GridPNota);
            GridPNota->show();
        }
    } else {
        FramePartitaRicerche1->AbilitaControlli(true);
        if (GridPNota->parentWidget() != m_pannelloGrigliaRicerche) {
            m_pannelloGrigliaRicerche->layout()->addWidget(GridPNota);
            GridPNota->show();
        }
    }
}

void TPartitaForm::SettaModalitaPagina1(int modo)
{
    if (modo == 1) {
        m_modoPagina1 = 1;
        PaginaPartitario->Mostra();
        Pagina1_NotebookGrid->setCurrentWidget(PaginaPartitario);
        FramePartitaEdit1_1->ButtonRicerche->hide();
        ButtonAnnullaSelez->setEnabled(false);
        return;
    }
    m_modoPagina1 = 0;
    Pagina1_NotebookGrid->setCurrentIndex(0);
    PaginaPartitario->Chiudi();
    FramePartitaEdit1_1->ButtonRicerche->show();
    ButtonAnnullaSelez->setEnabled(true);
}

void TPartitaForm::GridOnOff()
{
    auto *b = FramePartitaEdit1_1->ButtonGridOnOff;
    if (Pagina1_NotebookGrid->isVisible()) {
        m_larghezzaGriglia = Pagina1_NotebookGrid->width();
        b->setText(QStringLiteral("Grid &ON"));
        Pagina1_NotebookGrid->hide();
        Pagina1_NotebookEdit->setMinimumWidth(0);
        Pagina1_NotebookEdit->setMaximumWidth(QWIDGETSIZE_MAX);
        resize(width() - m_larghezzaGriglia, height());
    } else {
        b->setText(QStringLiteral("Grid &OFF"));
        Pagina1_NotebookEdit->setFixedWidth(m_larghezzaEdit);
        resize(std::min(1366, width() + m_larghezzaGriglia), height());
        Pagina1_NotebookGrid->show();
    }
}

// --- guards and locks ---------------------------------------------------------------

bool TPartitaForm::BloccoData(const QDate &d)
{
    const QString m = journal::GuardiaDataBlocco(m_dataBlocco, d);
    if (m.isEmpty())
        return false;
    ui::warning(m);
    return true;
}

bool TPartitaForm::BloccoStampaGiornale(qint64 n)
{
    const QString m = journal::GuardiaStampaGiornale(m_bloccaReg, n);
    if (m.isEmpty())
        return false;
    ui::warning(m);
    return true;
}

bool TPartitaForm::BloccoChiusura(const QDate &d)
{
    const QString m = journal::GuardiaChiusura(m_ultimaChiusura, d);
    if (m.isEmpty())
        return false;
    ui::warning(m);
    return true;
}

bool TPartitaForm::guardie(const TRigaCorrente &riga)
{
    QDate data = riga.valore("DATAREGISTRAZIONE").toDate();
    qint64 bollato = riga.valore("NRIGABOLLATO").toLongLong();
    // The list shows the entry as it was read: a closing or a definitive
    // print made since by another user is asked of the archive, the entry
    // being held by its lock by now.
    try {
        m_ultimaChiusura = m_dm->DataUltimaChiusura();
        db::ReadScope lettura(m_sessione->IBDatabase1);
        if (const auto stato = journal::partita::LeggiStatoGuardie(m_sessione->IBDatabase1, lettura.transaction(),
                                                                   rigaTesto(riga, "CODICEINTERNO").toLongLong())) {
            data = stato->dataRegistrazione;
            bollato = stato->nRigaBollato;
        }
    } catch (const db::Error &e) {
        ui::error(e.message());
        return false;
    }
    if (BloccoData(data))
        return false;
    if (BloccoStampaGiornale(bollato))
        return false;
    if (BloccoChiusura(data))
        return false;
    return true;
}

bool TPartitaForm::prendiBlocco(const QString &chiave)
{
    bool preso = false;
    try {
        preso = m_dm->CheckLockPNota(chiave, true);
    } catch (const db::Error &) {
        preso = false;
    }
    if (!preso)
        ui::warning(MsgInUsoPNota);
    return preso;
}

void TPartitaForm::rilasciaBlocco()
{
    ui::guard([this] { m_dm->CheckLockPNota(QString(), false); });
}

// --- entry life ------------------------------------------------------------------------

void TPartitaForm::Nuovo()
{
    if (m_modo != Consultazione)
        return;
    const QString chiave = QString::number(m_sessione->IBDatabase1.nextGeneratorValue(QStringLiteral("PNOTACODICEINTERNO")));
    m_chiave = chiave;
    QDate data = m_dm->ProponiDataRegistrazione(QDateTime(m_ultimaData, QTime())).date();
    if (!data.isValid())
        data = QDate::currentDate();
    const QString causale = FramePartitaEdit1_1->CausaleBloccata();
    try {
        // The date's next number in the date's turn, held until the entry is
        // committed (see ledger/TurniRegistrazione.h).
        ledger::TurniRegistrazione turno(m_sessione->IBDatabase1);
        const qint64 numero = turno.Prossimo(data);
        db::Transaction tr(m_sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
        tr.start();
        ledger::TRegistrazione segnaposto;
        segnaposto.PNota.DataRegistrazione = data;
        segnaposto.PNota.NRegistrazione = int32_t(numero);
        segnaposto.PNota.Esercizio = QStringLiteral("C");
        segnaposto.PNota.CodiceInterno = int32_t(chiave.toLongLong());
        qint64 c = 0;
        if (!causale.isEmpty() && journal::LeggiIntero(causale, c))
            segnaposto.PNota.Causale = QString::number(c);
        {
            ledger::ScritturaRegistrazioni scrittura(m_sessione->IBDatabase1, tr, &turno);
            scrittura.Scrivi(segnaposto);
        }
        tr.commit();
    } catch (const ledger::ErroreScrittura &e) {
        ui::error(!db::perUtente(e)
                      ? QStringLiteral("Errore interno durante l'inserimento della nuova registrazione:\r") + e.testoDatabase
                      : e.message());
        return;
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante l'inserimento della nuova registrazione:\r"), e));
        return;
    }
    m_segnaposto = true;
    // The placeholder is held like an edited entry until it is stored. A
    // placeholder removed before its lock was taken (as abandoned, by the
    // opening of another journal window) leaves the lock holding nothing:
    // said now, not when the entry typed into it is stored.
    // Read after the lock: a row the lock holds cannot go meanwhile.
    const auto presente = [&] {
        db::ReadScope lettura(m_sessione->IBDatabase1);
        return journal::partita::LeggiSegnaposto(m_sessione->IBDatabase1, lettura.transaction(), chiave.toLongLong())
            .has_value();
    };
    if (!m_dm->CheckLockPNota(chiave, true) || !presente()) {
        m_modo = Inserimento;
        Annulla();
        ui::warning(MsgInUsoPNota);
        return;
    }
    SettaggioInterfaccia(Inserimento);
}

void TPartitaForm::Edit()
{
    if (!consultazioneConRighe())
        return;
    m_chiave = rigaTesto(RigaCorrente(), "CODICEINTERNO");
    if (!prendiBlocco(m_chiave))
        return;
    if (!guardie(RigaCorrente())) {
        rilasciaBlocco();
        return;
    }
    AggiornaVisualizzazione();
    // An entry deleted meanwhile passes the lock (nothing to hold) but is no
    // longer in the refreshed list.
    if (!Posiziona(m_chiave)) {
        rilasciaBlocco();
        ui::warning(MsgInUsoPNota);
        return;
    }
    SettaggioInterfaccia(Modifica);
}

bool TPartitaForm::Memorizzazione()
{
    if (m_modo != Inserimento && m_modo != Modifica)
        return false;
    bool ok = false;
    try {
        // The document the stored entry is, whose instalments follow it when
        // its party or its references change (read under the entry's lock).
        schedule::TDocumentoScadenze prima;
        const TRigaCorrente riga = RigaCorrente();
        const bool conScadenze = m_modo == Modifica && rigaTesto(riga, "CODICEINTERNO") == m_chiave.trimmed() &&
                                 documentoConScadenze(*m_dm, riga, prima);
        // Header, rows and marks commit together; the lock ends with them.
        ok = ledger::scriviSottoBloccoPNota(*m_dm, m_chiave, MsgInUsoPNota, [&](db::Transaction &tr) {
            if (!FramePartitaEdit2_1->Memorizza(m_chiave, m_modo, tr))
                return false;
            if (conScadenze)
                schedule::SeguiRegistrazione(m_sessione, tr, prima,
                                             documentoMemorizzato(FramePartitaEdit2_1->VoceMemorizzata()));
            return true;
        });
        FramePartitaEdit2_1->RilasciaTurni();
    } catch (const std::exception &e) {
        FramePartitaEdit2_1->RilasciaTurni();
        const auto *d = dynamic_cast<const db::Error *>(&e);
        // What was typed and must be corrected is said as such, not as an
        // internal error.
        const QString correzione = d ? ledger::CorrezioneRichiesta(*d) : QString();
        if (!correzione.isEmpty())
            ui::warning(correzione);
        else
            ui::error(d ? d->message() : QString::fromUtf8(e.what()));
        ok = false;
        // Keep protecting the entry while the user corrects.
        ui::guard([this] { m_dm->CheckLockPNota(m_chiave, true); });
    }
    if (!ok)
        return false; // the lock and the typed data stay: correct and store again
    rilasciaBlocco();
    m_segnaposto = false;
    if (m_modo == Inserimento) {
        if (m_modoPagina1 == 1)
            SettaModalitaPagina1(0);
        GridPNota->AnnullaRicerca();
        if (m_selezioneAttiva) {
            FramePartitaRicerche1->AnnullaCriteriDiRicerca();
            m_selezioneAttiva = false;
            PanelSelezione->hide();
        }
    }
    riapriLista(QString());
    if (Posiziona(m_chiave))
        m_ultimaData = RigaCorrente().valore("DATAREGISTRAZIONE").toDate();
    SettaggioInterfaccia(Consultazione);
    return true;
}

void TPartitaForm::MemorizzaClick()
{
    if (Memorizzazione())
        // The request from the entry as stored; the check runs the
        // pending decoders first.
        FramePartitaEdit1_1->CheckScadenze(&FramePartitaEdit2_1->VoceMemorizzata());
    else
        FramePartitaEdit1_1->EseguiPendenti();
}

void TPartitaForm::Annulla()
{
    if (m_modo == Consultazione)
        return;
    rilasciaBlocco();
    if (m_modo == Inserimento && m_segnaposto) {
        try {
            db::Transaction tr(m_sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
            tr.start();
            {
                ledger::ScritturaRegistrazioni scrittura(m_sessione->IBDatabase1, tr);
                scrittura.Elimina(m_chiave.toLongLong());
            }
            tr.commit();
            m_segnaposto = false;
        } catch (const db::Error &e) {
            ui::error(db::messaggioPasso(QStringLiteral("Errore interno:\r"), e) + QStringLiteral("\r\r") +
                      QStringLiteral("cancellare manualmente il record con CODICEINTERNO ") + m_chiave);
        }
    }
    FramePartitaEdit2_1->Annullato();
    SettaggioInterfaccia(Consultazione);
}

bool TPartitaForm::consultazioneConRighe()
{
    if (m_modo != Consultazione)
        return false;
    if (RigheLista() == 0) {
        ui::warning(MsgNessunaRegistrazione);
        return false;
    }
    return true;
}

void TPartitaForm::Elimina()
{
    if (!consultazioneConRighe())
        return;
    const TRigaCorrente riga = RigaCorrente();
    m_chiave = rigaTesto(riga, "CODICEINTERNO");
    if (!prendiBlocco(m_chiave))
        return;
    // The lock is held through the question; the delete runs through it.
    const BloccoTenuto tenuto{this};
    if (!guardie(riga))
        return;
    // What would keep the entry from going on its own, read now and again
    // once the user has answered: another user may have logged a closing or
    // completed the purchase meanwhile.
    if (const QString rifiuto = rifiutoEliminazione(riga); !rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return;
    }

    // The protocol position: the counter goes back only when the entry holds
    // the last number of the year the register is counting now.
    const QString tipo = rigaTesto(riga, "TIPOREGISTROIVA");
    const QString numero = rigaTesto(riga, "NREGISTROIVA");
    const QString protocollo = rigaTesto(riga, "NPROTOCOLLO");
    const QDate data = riga.valore("DATAREGISTRAZIONE").toDate();
    QString domanda = QStringLiteral("Confermare l'eliminazione della registrazione?");
    bool decrementa = false;
    if (!tipo.isEmpty() && !numero.isEmpty() && !protocollo.isEmpty()) {
        const QString massimo =
            ledger::RegistriIva(m_sessione->IBDatabase1).ProtocolloPartitaDoppia(tipo, numero.toInt(), data.year());
        db::Transaction tr(m_sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        const int annoCorrente =
            journal::partita::UltimoAnnoProtocolli(m_sessione->IBDatabase1, tr, tipo, numero.toLongLong());
        if (!massimo.isEmpty()) {
            if (massimo == protocollo) {
                if (data.year() == annoCorrente) {
                    decrementa = true;
                    domanda = QStringLiteral("Attenzione: verrà decrementato il progressivo N. Protocollo nel registro "
                                             "corrente\r\rConfermare l'eliminazione della registrazione?");
                }
            } else {
                domanda = QStringLiteral(
                    "Attenzione\r\rQuesta registrazione non è l'ultima nella sequenza dei protocolli: rimarrà un "
                    "\"buco\" che dovrà essere recuperato \rmanualmente. Se questo non verrà fatto, ci sarà "
                    "un'anomalia bloccante in fase di produzione registri IVA\r\rConfermare l'eliminazione della "
                    "registrazione?");
            }
        }
    }
    // An invoice takes its instalments with it (in the delete's own
    // transaction), unless the schedule has already worked on them.
    schedule::TDocumentoScadenze documento;
    const bool conScadenze = documentoConScadenze(*m_dm, riga, documento);
    if (conScadenze) {
        const QStringList avviate = schedule::EliminaScadenzeDocumento(m_sessione, nullptr, documento);
        if (!avviate.isEmpty()) {
            ui::warning(rifiutoScadenze(avviate));
            return;
        }
        // A customer's open instalments go with the entry: the question
        // names them.
        if (documento.Tipo == schedule::ScadenzeClienti) {
            const QStringList vanno = schedule::ScadenzeCheVannoConDocumento(m_sessione, documento);
            if (!vanno.isEmpty())
                domanda = QStringLiteral("Attenzione: con la registrazione verranno eliminate le seguenti scadenze "
                                         "non pagate del documento:\r\r") +
                          vanno.join(QLatin1Char('\r')) + QStringLiteral("\r\r") + domanda;
        }
    }

    AggiornaVisualizzazione();
    if (ui::message(ui::Kind::Warning, domanda, ui::Yes | ui::No, ui::No) != ui::Yes)
        return;

    // Instalments a collection or payment entry paid and posted (or an
    // unpaid bill's posting, or a transfer of bills, still marks): they name
    // the entry, whatever its header holds.
    bool scadenze = false;
    {
        db::Transaction tr(m_sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        scadenze = schedule::IncassoConScadenzeContabilizzate(m_sessione->IBDatabase1, tr, m_chiave.toLongLong());
    }

    // The user decides whether the instalments become unpaid and unposted
    // again; asked before the delete so that the instalments change in the
    // delete's own transaction and never point at a deleted entry (on "No"
    // they stay paid and posted, without the reference).
    const bool azzeraScadenze =
        scadenze && ui::message(ui::Kind::Confirmation, QStringLiteral("Aggiornare lo scadenzario?"),
                                ui::Yes | ui::No, ui::Yes) == ui::Yes;
    if (const QString rifiuto = rifiutoEliminazione(riga); !rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return;
    }

    QString fase = QStringLiteral("Errore interno durante l'eliminazione:\r");
    try {
        // The delete, the instalments and the counter commit together under
        // the entry's lock.
        ledger::scriviSottoBloccoPNota(*m_dm, m_chiave, MsgInUsoPNota, [&](db::Transaction &transazione) {
            db::Transaction *tr = &transazione;
            ledger::ScritturaRegistrazioni scrittura(m_sessione->IBDatabase1, *tr);
            if (!scrittura.Elimina(m_chiave.toLongLong()))
                throw db::Error(QStringLiteral("la registrazione con CODICEINTERNO ") + m_chiave +
                                QStringLiteral(" non esiste più"));
            // The invoice the entry posted can be posted again.
            posting::TContabilizzazioneDoc::SganciaRegistrazione(
                m_sessione->IBDatabase1, *tr, m_chiave.toLongLong(),
                m_sessione->ValoreTabX(QStringLiteral("EffettiNoCheckCont"), false).trimmed() == QLatin1String("1"));
            // So can the withholdings it transferred.
            ledger::TRitenuteAcconto::SganciaGiroRitenuta(m_sessione->IBDatabase1, *tr, m_chiave.toLongLong());
            if (conScadenze) {
                fase = QStringLiteral("Errore durante l'eliminazione delle scadenze del documento:\r");
                const QStringList avviate = schedule::EliminaScadenzeDocumento(m_sessione, tr, documento);
                if (!avviate.isEmpty())
                    throw ScadenzeAvviate{rifiutoScadenze(avviate)};
            }
            if (decrementa) {
                fase = QStringLiteral("Errore interno durante l'aggiornamento del numero protocollo:\r");
                ledger::RestituisciProtocollo(m_sessione->IBDatabase1, *tr, tipo, numero.toLongLong(),
                                              protocollo.toLongLong());
            }
            // Any instalment that still names the entry lets it go.
            fase = QStringLiteral("Errore durante l'aggiornamento dello scadenzario:\r");
            schedule::TScritturaScadenze(m_sessione->IBDatabase1, *tr).SganciaIncasso(m_chiave.toLongLong(), azzeraScadenze);
            return true;
        });
    } catch (const ScadenzeAvviate &a) {
        ui::warning(a.messaggio);
        return;
    } catch (const ledger::ErroreRegola &e) {
        // A period closed or printed since the question was asked: the
        // writer's rule, naming the entry.
        ui::warning(e.message());
        return;
    } catch (const db::Error &e) {
        ui::error(e.isLockConflict() ? fase + MsgInUsoPNota : db::messaggioPasso(fase, e));
        return;
    }

    const int r = GridPNota->currentIndex().row();
    riapriLista(QString());
    if (!PosizionaRiga(r))
        PosizionaRiga(RigheLista() - 1);
}

// --- roads to other areas --------------------------------------------------------------

void TPartitaForm::Scadenze()
{
    if (!consultazioneConRighe())
        return;
    auto &finestra = journal::finestraScadenze();
    if (!finestra.Apri) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    FramePartitaEdit1_1->EseguiPendenti();
    const TRigaCorrente riga = RigaCorrente();
    const QString chiave = rigaTesto(riga, "CODICEINTERNO");
    // The lock is held while the instalments window is open.
    if (!prendiBlocco(chiave))
        return;
    const BloccoTenuto tenuto{this};
    if (!guardie(riga))
        return;
    if (riga.valore("DATADOCUMENTO").isNull() || rigaTesto(riga, "NDOCUMENTO").isEmpty()) {
        ui::warning(QStringLiteral("I riferimenti documento sono mancanti o incompleti"));
        return;
    }
    const QString codiceCausale = rigaTesto(riga, "CAUSALE");
    ledger::TCausale causale;
    m_dm->ResetCausale(causale);
    qint64 n = 0;
    if (!journal::LeggiIntero(codiceCausale, n) || !m_dm->DecodificaCausale(codiceCausale, causale)) {
        ui::warning(QStringLiteral("Causale \"") + codiceCausale + QStringLiteral("\" non valida"));
        return;
    }
    // A document's instalments are its party's, a customer's as a
    // supplier's: without the party they would be another's.
    if (causale.Soggetto == 1 && rigaTesto(riga, "CODICEFORNITORE").isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: il codice fornitore è obbligatorio"));
        return;
    }
    if (causale.Soggetto == 0 && rigaTesto(riga, "CODICECLIENTE").isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: il codice cliente è obbligatorio"));
        return;
    }
    if (causale.Soggetto != 0 && causale.Soggetto != 1) {
        ui::warning(QStringLiteral("La causale corrente non è configurata per distinguere se il soggetto coinvolto è "
                                   "un cliente o un fornitore"));
        return;
    }
    schedule::TDocumentoScadenze documento;
    FramePartitaEdit1_1->RichiestaScadenze(documento);
    finestra.Apri(this, m_sessione, documento, false);
    AggiornaVisualizzazione();
    FramePartitaEdit1_1->VerificaPresenzaScadenze(chiave);
}

// --- ledger card -----------------------------------------------------------------------

bool TPartitaForm::CaricaPartitario(const QString &conto)
{
    if (!PaginaPartitario->Carica(conto))
        return false;
    SettaModalitaPagina1(1);
    return true;
}

void TPartitaForm::PartitarioCorrente()
{
    QString conto;
    bool vuoto = false;
    if (!FramePartitaEdit1_1->ContoMovimentoSelezionato(conto, vuoto)) {
        ui::warning(vuoto ? QStringLiteral("Nessun movimento selezionato")
                          : QStringLiteral("Il movimento selezionato non ha il conto"));
        return;
    }
    CaricaPartitario(conto);
}

void TPartitaForm::PartitarioGenerale()
{
    QString conto;
    if (PaginaPartitario->ScegliConto(conto))
        CaricaPartitario(conto);
}

void TPartitaForm::TornaARegistrazioni()
{
    QString chiave;
    if (PaginaPartitario->RegistrazioneCorrente(chiave))
        ImpostaRicercaRegistrazioneSingola(chiave);
    SettaModalitaPagina1(0);
}

void TPartitaForm::MostraCodiceRicordato()
{
    const QString t = FramePartitaEdit1_1->ButtonTempCodiceInterno->text();
    if (t == QLatin1String("Temp Cod.")) {
        ui::warning(QStringLiteral("Nessuna registrazione collegata al lucchetto"));
        return;
    }
    ImpostaRicercaRegistrazioneSingola(t);
    SettaModalitaPagina1(0);
}

// --- keys and closing ------------------------------------------------------------------

bool TPartitaForm::tasto(int key)
{
    const bool pagina1 = NotebookPartita->currentIndex() == 0;
    switch (key) {
    case Qt::Key_F7:
        if (!pagina1)
            return false;
        if (m_modo == Consultazione)
            ui::guard([this] { FramePartitaEdit1_1->CalcolaSaldo(); });
        return m_modo == Consultazione;
    case Qt::Key_F8:
        if (m_modo != Consultazione || !pagina1 || GridPNota->hasFocus() || PaginaPartitario->GrigliaHaFuoco())
            return false;
        ui::guard([this] { PartitarioCorrente(); });
        return true;
    case Qt::Key_F10:
        if (m_modo != Consultazione || !pagina1)
            return false;
        ui::guard([this] { PartitarioGenerale(); });
        return true;
    case Qt::Key_F11:
    case Qt::Key_F12:
        if (m_modo != Consultazione || !pagina1)
            return false;
        ui::guard([this, key] { key == Qt::Key_F11 ? PagamentoFornitore() : IncassoCliente(); });
        return true;
    default:
        return false;
    }
}

bool TPartitaForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyRelease && isActiveWindow() && o->isWidgetType() &&
        (o == this || isAncestorOf(static_cast<QWidget *>(o)))) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (!k->isAutoRepeat() && k->modifiers() == Qt::NoModifier && tasto(k->key()))
            return true;
    }
    return ModuleWindow::eventFilter(o, e);
}

bool TPartitaForm::canClose()
{
    // The program ends (a signal): the work in progress is abandoned as
    // with "Annulla", never stored half, and the window closes.
    if (ui::fineInCorso() && (m_modo == Inserimento || m_modo == Modifica)) {
        Annulla();
        return true;
    }
    if (m_modo == Inserimento || m_modo == Modifica) {
        ui::warning(QStringLiteral("Memorizzare o annullare le modifiche in corso prima di chiudere la finestra"));
        return false;
    }
    return true;
}

void TPartitaForm::beforeRelease()
{
    qApp->removeEventFilter(this);
    FramePartitaEdit1_1->Chiudi();
    PaginaPartitario->Libera();
    if (QueryPNota && QueryPNota->isOpen())
        QueryPNota->close();
    GridPNota->ChiudiLetturaAspetto();
}

} // namespace journal
