#include "framework/forms/TTabellaForm.h"
#include "framework/forms/InteroDigitato.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "platform/core/Formats.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/FineOrdinata.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <utility>

#include <algorithm>
#include <limits>
#include <vector>

const QString TTabellaForm::MsgInUso =
    QStringLiteral("Attenzione: il record selezionato è in uso da parte di un altro utente o è già stato eliminato");

namespace {

// A short write transaction of its own: no wait, so a row held by another
// user fails at once with a lock conflict.
db::TransactionParams senzaAttesa() { return db::TransactionParams::concurrencyNoWait(); }

// The whole numbers typed in `valori` (InteroDigitato) checked against
// their columns of `tabella` and made the numbers they are (NULL when
// empty); the refusal of the first typed beyond its column or that is no
// number, empty when all may be stored.
QString rifiutoInteri(db::Database &d, const QString &tabella, std::vector<TAssegnazione> &valori)
{
    for (TAssegnazione &a : valori) {
        if (a.valore.typeId() != qMetaTypeId<InteroDigitato>())
            continue;
        const InteroDigitato i = a.valore.value<InteroDigitato>();
        // The column's range, from the catalogue: SMALLINT, INTEGER or
        // BIGINT (a scale keeps that many digits for the decimals).
        qint64 minimo = std::numeric_limits<qint64>::min(), massimo = std::numeric_limits<qint64>::max();
        if (!i.testo.isEmpty()) {
            db::Transaction t(d, db::TransactionParams::readCommitted());
            t.start();
            db::Query q(d, &t,
                        "SELECT F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SCALE, 0) FROM RDB$RELATION_FIELDS R "
                        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                        "WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?");
            q.bind(0, tabella.toUpper());
            q.bind(1, a.colonna.toUpper());
            q.open();
            if (!q.eof()) {
                const int tipo = q.value(0).toInt();
                qint64 scala = 1;
                for (int k = q.value(1).toInt(); k < 0; ++k)
                    scala *= 10;
                if (tipo == 7) {
                    minimo = std::numeric_limits<qint16>::min() / scala;
                    massimo = std::numeric_limits<qint16>::max() / scala;
                } else if (tipo == 8) {
                    minimo = std::numeric_limits<qint32>::min() / scala;
                    massimo = std::numeric_limits<qint32>::max() / scala;
                } else if (tipo == 16) {
                    minimo = std::numeric_limits<qint64>::min() / scala;
                    massimo = std::numeric_limits<qint64>::max() / scala;
                }
            }
            t.commit();
        }
        if (const QString r = RifiutoIntero(i, minimo, massimo); !r.isEmpty())
            return r;
        a.valore = i.testo.isEmpty() ? QVariant() : QVariant(i.testo.toLongLong());
    }
    return QString();
}

// A page of the notebook: the frame in a vertically scrolled area, so that
// the split can give the grid more room than the frame would leave it.
// Its width follows the frame's (it never scrolls sideways), its height may
// be less than the frame's.
class PaginaScorrevole : public QScrollArea {
public:
    // Called when the page is first shown (an edit frame built on first use).
    std::function<void()> primaVolta;

    QSize minimumSizeHint() const override { return larga(QScrollArea::minimumSizeHint()); }
    QSize sizeHint() const override
    {
        QSize s = larga(QScrollArea::sizeHint());
        if (widget())
            s.setHeight(std::max(s.height(), widget()->sizeHint().height() + 2 * frameWidth()));
        return s;
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        if (auto f = std::exchange(primaVolta, nullptr))
            f();
        QScrollArea::showEvent(e);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The frame's content changed its needs: so did the page.
        if (o == widget() && e->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(o, e);
    }

private:
    QSize larga(QSize s) const
    {
        if (widget())
            s.setWidth(std::max(s.width(), widget()->minimumSizeHint().width() +
                                                verticalScrollBar()->sizeHint().width() + 2 * frameWidth()));
        return s;
    }
};

void mettiNellaPagina(QScrollArea *area, QWidget *frame)
{
    area->setObjectName(frame->objectName().isEmpty() ? QStringLiteral("Pagina") : "Pagina" + frame->objectName());
    area->setWidget(frame);
    frame->installEventFilter(area);
}

PaginaScorrevole *paginaVuota()
{
    auto *area = new PaginaScorrevole;
    area->setObjectName(QStringLiteral("Pagina"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

QWidget *paginaScorrevole(QWidget *frame)
{
    PaginaScorrevole *area = paginaVuota();
    mettiNellaPagina(area, frame);
    return area;
}

} // namespace

TTabellaForm::TTabellaForm(QObject *dm, TTabXForm *sessione, int progetto, const Impostazioni &imp, QWidget *parent)
    : ModuleWindow(parent, dm, sessione, progetto, imp.situazioneFinestra), m_dm(dm), m_sessione(sessione),
      m_progetto(progetto), m_imp(imp),
      m_sql({imp.tabella, imp.colonnaChiave, imp.altreColonneChiave, imp.chiaveNumerica})
{
    setObjectName(QStringLiteral("TTabellaForm"));
}

TTabellaForm::~TTabellaForm()
{
    // The grid's hooks reach the window: detach them first.
    if (Query)
        Query->StaccaEventi();
}

void TTabellaForm::Inizializzazione(TTabellaEdit1Frame *f1, std::function<TTabellaEdit2Frame *()> costruisci)
{
    m_costruisciFrame2 = std::move(costruisci);
    Inizializzazione(f1, static_cast<TTabellaEdit2Frame *>(nullptr));
}

TTabellaEdit2Frame *TTabellaForm::FrameEditazione()
{
    if (!EditFrame2 && m_costruisciFrame2) {
        TTabellaEdit2Frame *f2 = m_costruisciFrame2(); // a failure leaves nothing: asked again next time
        m_costruisciFrame2 = nullptr;
        preparaFrameEditazione(f2);
        // As the other frames are between two states.
        f2->AbilitaControlli(false);
    }
    return EditFrame2;
}

void TTabellaForm::preparaFrameEditazione(TTabellaEdit2Frame *f2)
{
    EditFrame2 = f2;
    f2->setObjectName(f2->objectName().isEmpty() ? QStringLiteral("EditFrame2") : f2->objectName());
    mettiNellaPagina(m_paginaModifica, f2);
    f2->Sessione = m_sessione;
    f2->ImpostaDataModule(m_dm);
    connect(f2->ButtonMemorizza, &QPushButton::clicked, this, [this] { ui::guard([this] { Memorizzazione(); }); });
    connect(f2->ButtonAnnulla, &QPushButton::clicked, this, [this] { ui::guard([this] { Annulla(); }); });
    f2->Inizializza();
}

void TTabellaForm::Inizializzazione(TTabellaEdit1Frame *f1, TTabellaEdit2Frame *f2)
{
    dialogs::CaricaIcona(this, m_imp.icona);
    setWindowTitle(m_imp.titolo + " - Utente: " + m_sessione->GetNomeUser() + " - Ditta: " +
                   m_sessione->DittaCorrente);
    // Four margins around the client panel; notebook on top, grid below,
    // sharing the height through a splitter that the window remembers.
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    Divisore = new QSplitter(Qt::Vertical, this);
    Divisore->setObjectName("Divisore");
    Divisore->setChildrenCollapsible(false);
    v->addWidget(Divisore);
    setDivisore(Divisore);
    NotebookEdit = new QTabWidget(Divisore);
    NotebookEdit->setObjectName("NotebookEdit");
    EditFrame1 = f1;
    f1->setObjectName(f1->objectName().isEmpty() ? QStringLiteral("EditFrame1") : f1->objectName());
    NotebookEdit->addTab(paginaScorrevole(f1), QStringLiteral("Consultazione"));
    PaginaScorrevole *pagina2 = paginaVuota();
    m_paginaModifica = pagina2;
    NotebookEdit->addTab(pagina2, QStringLiteral("Inserimento"));
    if (!f2)
        pagina2->primaVolta = [this] { ui::guard([this] { FrameEditazione(); }); };
    Divisore->addWidget(NotebookEdit);

    Query = new grid::QXVDataset(m_sessione->IBDatabase1, m_lettura ? m_lettura : &m_sessione->IBTransaction1, this);
    Griglia = new grid::TQXVGrid(Divisore);
    Griglia->setObjectName("Grid" + m_imp.tabella);
    Divisore->addWidget(Griglia);
    // A taller or shorter window changes the grid; the pages keep their size.
    Divisore->setStretchFactor(0, 0);
    Divisore->setStretchFactor(1, 1);

    Griglia->CodiceProgetto = m_progetto;
    Griglia->Utente = m_sessione->GetNumUser();
    Griglia->setSituazione(m_imp.situazioneGriglia);
    Griglia->NomeTabella = m_imp.tabella;
    Griglia->setSorgenteDati(Query);
    Griglia->TabellaPiccola = true;
    Griglia->DirectoryBin = m_sessione->GetV(QStringLiteral("BinDir"));
    Griglia->Ditta = m_sessione->DittaCorrente;
    Griglia->AbilitaRicercaCampoCorrente = true;
    Griglia->collegaFinestra([this] { return TestoQuery(); });
    auto after = Query->AfterOpen;
    Query->AfterOpen = [this, after](grid::QXVDataset &d) {
        if (after)
            after(d);
        DopoApertura();
    };
    connect(Query, &grid::QXVDataset::opened, this, [this] {
        // Positioning shows the row it makes current.
        if (RigheQuery() > 0 && !Griglia->currentIndex().isValid() && PosizionaRiga(0))
            return;
        mostraRigaCorrente();
    });
    connect(Query, &grid::QXVDataset::closed, this, [this] { mostraRigaCorrente(); });
    connect(Griglia->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostraRigaCorrente(); });

    f1->Sessione = m_sessione;
    f1->ImpostaDataModule(m_dm);
    f1->Inizializza();
    if (f2)
        preparaFrameEditazione(f2);

    connect(f1->ButtonNuovo, &QPushButton::clicked, this, [this] { ui::guard([this] { Nuovo(); }); });
    connect(f1->ButtonElimina, &QPushButton::clicked, this, [this] { ui::guard([this] { Elimina(); }); });
    connect(f1->ButtonEdit, &QPushButton::clicked, this, [this] { ui::guard([this] { Edit(); }); });
    connect(f1->ButtonDuplica, &QPushButton::clicked, this, [this] { ui::guard([this] { Duplica(); }); });
    connect(f1->ButtonChiudi, &QPushButton::clicked, this, [this] { Chiudi(); });

    SettaggioInterfaccia(Consultazione);
    ui::guard([this] { Query->open(); }, QStringLiteral("Errore apertura tabella ") + m_imp.tabella);
    DimensioniIniziali();
    restorePosition();
}

void TTabellaForm::DimensioniIniziali()
{
    // The pages as tall as their content needs, the grid a dozen rows below
    // them, within a 1366x768 screen less a title bar and a panel; where the
    // pages are taller than that leaves, the grid keeps eight rows and the
    // pages scroll. The user moves the split; the window remembers it.
    const int scrollbar = Griglia->horizontalScrollBar()->sizeHint().height();
    const int schede = NotebookEdit->tabBar()->sizeHint().height() + 8;
    // Layouts keep the hints they gave before the frames were filled until
    // the event loop runs: forget them before measuring.
    // An edit frame not built yet counts as the view frame.
    QWidget *frame2 = EditFrame2 ? static_cast<QWidget *>(EditFrame2) : static_cast<QWidget *>(EditFrame1);
    std::vector<QWidget *> frames{EditFrame1};
    if (frame2 != frames.front())
        frames.push_back(frame2); // the view frame standing for both is forgotten once
    for (QWidget *frame : frames) {
        for (QWidget *w : frame->findChildren<QWidget *>()) {
            w->updateGeometry();
            if (w->layout())
                w->layout()->invalidate();
        }
        if (frame->layout())
            frame->layout()->invalidate();
    }
    const int contenuto = std::max(EditFrame1->sizeHint().height(), frame2->sizeHint().height()) + schede;
    auto griglia = [&](int righe) {
        return Griglia->horizontalHeader()->sizeHint().height() + righe * Griglia->verticalHeader()->defaultSectionSize() +
               2 * Griglia->frameWidth() + scrollbar;
    };
    Griglia->setMinimumHeight(griglia(3));
    const int margini = 16 + Divisore->handleWidth();
    const int altezzaMassima = AltezzaMassima - AltezzaTitolo;
    const int pagine = std::max(schede + 60, std::min(contenuto, altezzaMassima - margini - griglia(8)));
    const int altezza = std::min(altezzaMassima, pagine + griglia(12) + margini);
    const int larghezza =
        std::min(LarghezzaMassima, std::max({969, NotebookEdit->minimumSizeHint().width() + 16,
                                            std::max(EditFrame1->sizeHint().width(), frame2->sizeHint().width()) +
                                                scrollbar + 36}));
    resize(larghezza, altezza);
    Divisore->setSizes({pagine, std::max(0, altezza - margini - pagine)});
    setPrimoRiquadro(pagine);
}

db::Transaction &TTabellaForm::TransazioneLettura() { return m_lettura ? *m_lettura : m_sessione->IBTransaction1; }

db::Sql TTabellaForm::TestoQuery() const { return m_sql.selezione(); }

TNavigazioneRighe TTabellaForm::Righe()
{
    return TNavigazioneRighe(Query, Griglia, [this] { mostraRigaCorrente(); });
}

int TTabellaForm::RigheQuery() const { return TNavigazioneRighe(Query, Griglia).Righe(); }

TRigaCorrente TTabellaForm::RigaCorrente() const { return TNavigazioneRighe(Query, Griglia).RigaCorrente(); }

bool TTabellaForm::PosizionaRiga(int riga) { return Righe().PosizionaRiga(riga); }

bool TTabellaForm::Posiziona(const QString &chiave)
{
    const QStringList colonne = QStringList{m_imp.colonnaChiave} + m_imp.altreColonneChiave;
    return Righe().Posiziona(colonne, colonne.size() > 1 ? chiave.split(QLatin1Char(';')) : QStringList{chiave});
}

void TTabellaForm::mostraRigaCorrente()
{
    if (EditFrame1)
        ui::guard([this] { EditFrame1->MostraRiga(RigaCorrente()); });
}

void TTabellaForm::SettaggioInterfaccia(int stato)
{
    if (stato == Inserimento || stato == Modifica)
        FrameEditazione();
    m_stato = stato;
    EditFrame1->AbilitaControlli(false);
    if (EditFrame2)
        EditFrame2->AbilitaControlli(false);
    switch (stato) {
    case Consultazione:
        Griglia->setEnabled(true);
        NotebookEdit->setTabEnabled(0, true);
        NotebookEdit->setCurrentIndex(0);
        NotebookEdit->setTabEnabled(1, false);
        EditFrame1->AbilitaControlli(true);
        break;
    case Inserimento:
    case Modifica:
        Griglia->setEnabled(false);
        if (stato == Inserimento)
            EditFrame2->SettaPerInserimento(m_chiave);
        else
            EditFrame2->SettaPerEditazione(RigaCorrente());
        EditFrame2->AbilitaControlli(true);
        NotebookEdit->setTabEnabled(1, true);
        NotebookEdit->setCurrentIndex(1);
        NotebookEdit->setTabEnabled(0, false);
        if (QWidget *w = EditFrame2->PrimoControllo())
            w->setFocus();
        break;
    default:
        break;
    }
    Griglia->viewport()->update();
}

void TTabellaForm::AggiornaVisualizzazione()
{
    QString chiave;
    if (RigheQuery() > 0)
        chiave = ChiaveDiRiga(RigaCorrente());
    Riapri();
    if (!chiave.isEmpty())
        Posiziona(chiave);
}

void TTabellaForm::Riapri()
{
    Query->close();
    TransazioneLettura().restart();
    Query->open();
}

QString TTabellaForm::ChiaveDiRiga(const TRigaCorrente &riga) const
{
    if (riga.vuota())
        return {};
    QStringList parti{riga.testo(m_imp.colonnaChiave)};
    for (const QString &c : m_imp.altreColonneChiave)
        parti << riga.testo(c);
    return parti.join(QLatin1Char(';'));
}

QString TTabellaForm::CondizioneChiave() const { return m_sql.condizioneChiave(); }

QVariantList TTabellaForm::ParametriChiave(const QString &chiave) const { return m_sql.parametriChiave(chiave); }

QString TTabellaForm::DescrizioneChiave(const QString &chiave) const
{
    return m_imp.colonnaChiave + " \"" + chiave + "\"";
}

QVariant TTabellaForm::ValoreChiave(const QString &chiave) const { return m_sql.valoreChiave(chiave); }

bool TTabellaForm::EsisteChiave(const QString &chiave)
{
    const TComandoSql c = m_sql.conteggioChiave(chiave);
    return TTabellaSql::conta(m_sessione->IBDatabase1, db::Sql::Composta(c.testo), c.parametri) > 0;
}

bool TTabellaForm::ChiediTestoNuovo(const DomandaTesto &d, const std::function<bool(const QString &)> &usato,
                                    QString &chiave)
{
    QString testo;
    for (;;) {
        if (!ui::input(d.caption, d.prompt, testo))
            return false;
        if (testo.isEmpty()) {
            ui::warning(d.msgVuoto);
            continue;
        }
        if (testo.size() > d.lunghezza) {
            ui::warning(d.msgLungo);
            continue;
        }
        const QString memorizzato = d.testoLibero ? session::ApiceAcuto(testo) : testo;
        if (usato(memorizzato)) {
            ui::warning(d.msgUsato);
            if (d.mostraMemorizzato)
                testo = memorizzato;
            continue;
        }
        chiave = memorizzato;
        return true;
    }
}

bool TTabellaForm::ChiediCodiceNumerico(const QString &caption, const QString &prompt, QString &chiave)
{
    for (;;) {
        QString testo;
        if (!ui::input(caption, prompt, testo))
            return false;
        testo = testo.trimmed();
        if (testo.isEmpty()) {
            ui::warning(QStringLiteral("Inserire un codice"));
            continue;
        }
        bool ok = false;
        const qlonglong n = testo.toLongLong(&ok);
        if (!ok || n == -1 || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()) {
            ui::warning(QStringLiteral("Il codice deve essere numerico"));
            continue;
        }
        if (EsisteChiave(QString::number(n))) {
            ui::warning(QStringLiteral("Il codice inserito è già stato usato"));
            continue;
        }
        chiave = QString::number(n);
        return true;
    }
}

bool TTabellaForm::ChiediNuovaChiave(QString &chiave)
{
    return ChiediCodiceNumerico(QStringLiteral("Nuovo"), m_imp.promptNuovo, chiave);
}

std::vector<TAssegnazione> TTabellaForm::ValoriSegnaposto(const QString &chiave)
{
    return {Assegna(m_imp.colonnaChiave, ValoreChiave(chiave))};
}

QString TTabellaForm::VerificaUtilizzo(const QString &) { return {}; }

qint64 TTabellaForm::InserisciRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori)
{
    return TTabellaSql::esegui(tr, m_sql.segnaposto(valori));
}

qint64 TTabellaForm::AggiornaRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &chiave)
{
    return TTabellaSql::esegui(tr, m_sql.aggiornamento(valori, chiave));
}

qint64 TTabellaForm::EliminaRiga(db::Transaction &tr, const QString &chiave)
{
    return TTabellaSql::esegui(tr, m_sql.eliminazione(chiave));
}

bool TTabellaForm::InserisciSegnaposto(db::Transaction &tr, QString &errore)
{
    try {
        InserisciRiga(tr, ValoriSegnaposto(m_chiave));
        return true;
    } catch (const db::Error &e) {
        errore = db::messaggioPasso(m_imp.msgErroreInserimento + QLatin1Char('\n'), e);
        return false;
    }
}

bool TTabellaForm::EliminaSegnaposto(QString &errore)
{
    try {
        db::WriteScope w(m_sessione->IBDatabase1, senzaAttesa());
        EliminaRiga(w.transaction(), m_chiave);
        w.commit();
        m_segnaposto = false;
        return true;
    } catch (const db::Error &e) {
        errore = e.message();
        return false;
    }
}

QString TTabellaForm::TestoCancellaManualmente(const QString &errore) const
{
    return m_imp.msgCancellaManualmente.isEmpty()
               ? QStringLiteral("Errore interno:\n") + errore + QStringLiteral("\n\ncancellare manualmente il record con ") +
                     DescrizioneChiave(m_chiave)
               : m_imp.msgCancellaManualmente + m_chiave + QStringLiteral("\n") + errore;
}

void TTabellaForm::Nuovo()
{
    if (m_stato != Consultazione)
        return;
    m_chiave.clear();
    QString chiave;
    if (!ChiediNuovaChiave(chiave))
        return;
    m_chiave = chiave;
    if (!RigaNuovaGiaInserita()) {
        db::WriteScope w(m_sessione->IBDatabase1, senzaAttesa());
        QString errore;
        if (!InserisciSegnaposto(w.transaction(), errore)) {
            ui::error(errore);
            return;
        }
        try {
            w.commit();
        } catch (const db::Error &e) {
            ui::error(db::messaggioPasso(m_imp.msgErroreInserimento + QLatin1Char('\n'), e));
            return;
        }
    }
    m_segnaposto = true;
    // The placeholder is locked like an edited row: the store writes through
    // the lock.
    bool preso = false;
    try {
        preso = Blocca(m_chiave, true);
    } catch (const db::Error &) {
        preso = false;
    }
    if (!preso) {
        // A placeholder that cannot be removed stays in the table as an
        // empty record: the user learns which, to remove it by hand.
        QString errore;
        const bool tolto = EliminaSegnaposto(errore);
        ui::warning(TestoInUso());
        if (!tolto)
            ui::error(TestoCancellaManualmente(errore));
        return;
    }
    SettaggioInterfaccia(Inserimento);
}

bool TTabellaForm::BloccaRigaCorrente()
{
    if (m_stato != Consultazione)
        return false;
    if (RigheQuery() == 0) {
        ui::warning(m_imp.msgNessunRecord);
        return false;
    }
    m_chiave = ChiaveDiRiga(RigaCorrente());
    if (!Blocca(m_chiave, true)) {
        ui::warning(TestoInUso());
        return false;
    }
    return true;
}

void TTabellaForm::Edit()
{
    if (!BloccaRigaCorrente())
        return;
    AggiornaVisualizzazione();
    // A row deleted by another user passes the lock (nothing to hold): the
    // refreshed grid no longer has it.
    if (!Posiziona(m_chiave)) {
        Blocca(QString(), false);
        ui::warning(TestoInUso());
        return;
    }
    SettaggioInterfaccia(Modifica);
}

void TTabellaForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    db::Transaction *tr = TransazioneBlocco();
    if (!tr)
        throw db::Error(QStringLiteral("Archivio non connesso"));
    const bool bloccoPerso = !tr->active();
    db::WriteScope scrittura(*tr);
    // The lock was lost (a failed write before): take it again.
    if (bloccoPerso && !Blocca(chiave, true))
        throw db::Error(TestoInUso());
    scrivi(*tr);
    scrittura.commit(); // the write is done: the lock ends with it
}

bool TTabellaForm::ModificaConBlocco(const ModificaBloccata &m)
{
    if (!m.bloccoPreso && !Blocca(m.chiave, true)) {
        ui::warning(TestoInUso());
        return false;
    }
    struct Rilascio {
        TTabellaForm *w;
        bool attivo;
        ~Rilascio()
        {
            if (attivo)
                ui::guard([this] { w->Blocca(QString(), false); });
        }
    } rilascio{this, m.rilascia};

    if (m.chiedi && !m.chiedi())
        return false;
    try {
        ScriviSottoBlocco(m.chiave, m.scrivi);
    } catch (const db::Error &e) {
        // Another user's work is no internal error: the window's own words
        // for its row, the layer's sentence for any other data it needed.
        QString messaggio = m.conflittoInUso && e.isLockConflict()
                                ? TestoInUso()
                                : db::messaggioPasso(m.erroreScrittura, e);
        if (m.dopoErrore)
            m.dopoErrore(messaggio);
        ui::error(messaggio);
        return false;
    }
    if (m.aggiorna)
        m.aggiorna();
    else {
        Riapri();
        Posiziona(m.chiave);
    }
    return true;
}

void TTabellaForm::Elimina()
{
    if (m_stato != Consultazione)
        return;
    if (RigheQuery() == 0) {
        ui::warning(m_imp.msgNessunRecord);
        return;
    }
    m_chiave = ChiaveDiRiga(RigaCorrente());
    // The lock stays held through the question, and the delete runs
    // through it: nobody can start editing the row in between.
    int riga = -1;
    ModificaBloccata m;
    m.chiave = m_chiave;
    m.chiedi = [this, &riga] {
        const QString uso = VerificaUtilizzo(m_chiave);
        if (!uso.isEmpty()) {
            ui::warning(uso);
            return false;
        }
        riga = Griglia->currentIndex().row();
        AggiornaVisualizzazione();
        if (!ui::ask(m_imp.domandaEliminazione))
            return false;
        // The answer may come long after the check: what another user made
        // meanwhile that uses the row (the lock does not stop it) still
        // refuses the delete, or it would point at nothing.
        const QString usoOra = VerificaUtilizzo(m_chiave);
        if (!usoOra.isEmpty()) {
            ui::warning(usoOra);
            return false;
        }
        return true;
    };
    m.scrivi = [this](db::Transaction &tr) {
        if (EliminaRiga(tr, m_chiave) != 1)
            throw db::Error(TTabellaSql::rigaMancante(DescrizioneChiave(m_chiave)));
    };
    m.erroreScrittura = QStringLiteral("Errore interno durante l'eliminazione:\n");
    m.aggiorna = [this, &riga] {
        Riapri();
        if (!PosizionaRiga(riga))
            PosizionaRiga(RigheQuery() - 1);
    };
    ModificaConBlocco(m);
}

void TTabellaForm::Duplica()
{
    if (m_stato != Consultazione || !m_imp.duplica)
        return;
    if (RigheQuery() == 0) {
        ui::warning(m_imp.msgNessunRecord);
        return;
    }
    const QString origine = ChiaveDiRiga(RigaCorrente());
    if (!Blocca(origine, true)) {
        ui::warning(TestoInUso());
        return;
    }
    Blocca(QString(), false);
    m_chiave.clear();
    QString nuova;
    if (!ChiediCodiceNumerico(QStringLiteral("Duplicazione"), m_imp.promptDuplica, nuova))
        return;
    m_chiave = nuova;
    try {
        db::WriteScope w(m_sessione->IBDatabase1, senzaAttesa());
        TTabellaSql::eseguiSuUnaRiga(w.transaction(), m_sql.duplicazione(ColonneDuplicazione(), nuova, origine),
                                     TTabellaSql::rigaMancante(DescrizioneChiave(origine)));
        w.commit();
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante la duplicazione nuovo record:\n"), e));
        return;
    }
    Riapri();
    Posiziona(nuova);
}

// The statement of a refused store, its values and the database's text.
static void ScriviErroreSql(const QString &file, const TComandoSql &comando, const QString &errore)
{
    QFile f(QDir::current().filePath(file));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QString t = comando.testo + QStringLiteral("\n");
    for (int i = 0; i < comando.parametri.size(); ++i) {
        const QVariant &v = comando.parametri[i];
        t += QStringLiteral("-- ") + QString::number(i + 1) + QStringLiteral(": ") +
             (v.isNull() ? QStringLiteral("NULL") : v.toString()) + QStringLiteral("\n");
    }
    t += QStringLiteral("-- ") + QString(errore).replace(QLatin1Char('\n'), QStringLiteral("\n-- ")) + QStringLiteral("\n");
    f.write(t.toUtf8());
}

bool TTabellaForm::Memorizzazione()
{
    if ((m_stato != Inserimento && m_stato != Modifica) || !EditFrame2)
        return false;
    // Leaving the control with the focus normalises what was typed there.
    if (QWidget *f = QApplication::focusWidget(); f && EditFrame2->isAncestorOf(f)) {
        QWidget *n = f->nextInFocusChain();
        while (n && n != f && !((n->focusPolicy() & Qt::TabFocus) && n->isEnabled() && n->isVisibleTo(EditFrame2)))
            n = n->nextInFocusChain();
        f->clearFocus(); // fires the exit handlers (editingFinished) even offscreen
        if (n && n != f)
            n->setFocus(Qt::TabFocusReason);
    }

    bool valido = false;
    std::vector<TAssegnazione> valori;
    if (!ui::guard([&] {
            valido = EditFrame2->Valida();
            if (valido)
                valori = EditFrame2->Valori();
        }))
        return false;
    if (!valido)
        return false; // the lock (and the placeholder) stay: correct and store again
    // A whole number typed beyond its column, or a text that is none: said
    // naming the field, nothing stored (the lock stays, as above).
    QString rifiuto;
    if (!ui::guard([&] { rifiuto = rifiutoInteri(m_sessione->IBDatabase1, m_sql.chiave().tabella, valori); }))
        return false;
    if (!rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return false;
    }

    ModificaBloccata m;
    m.chiave = m_chiave;
    m.bloccoPreso = true; // by Edit or New
    m.rilascia = false;   // the commit ends it; a failure keeps the row protected
    m.scrivi = [this, &valori](db::Transaction &tr) {
        if (m_stato == Inserimento && !m_segnaposto) {
            // A failed write removed the placeholder: the row goes in again
            // with this store (its failure as the store's own).
            InserisciRiga(tr, ValoriSegnaposto(m_chiave));
        }
        if (AggiornaRiga(tr, valori, m_chiave) != 1)
            throw db::Error(TTabellaSql::rigaMancante(DescrizioneChiave(m_chiave)));
    };
    m.erroreScrittura = m_imp.msgErroreMemorizzazione;
    // A conflict here means another user changed or deleted the row.
    m.conflittoInUso = true;
    m.dopoErrore = [this, &valori](QString &msg) {
        // The text of the store as the piece composes it: an owner of the
        // table spells the same head over the same parts.
        if (!m_imp.fileErroreSql.isEmpty())
            ScriviErroreSql(m_imp.fileErroreSql, m_sql.aggiornamento(valori, m_chiave), msg);
        if (m_stato == Inserimento && m_segnaposto) {
            QString errore;
            if (!EliminaSegnaposto(errore))
                msg = m_imp.msgCancellaManualmente.isEmpty()
                          ? QStringLiteral("Errore interno durante l'annullamento:\n") + errore +
                                QStringLiteral("\n\nCancellare manualmente il record con ") + DescrizioneChiave(m_chiave)
                          : msg + QStringLiteral("\n\n") + m_imp.msgCancellaManualmente + m_chiave +
                                QStringLiteral("\n") + errore;
        } else if (m_stato == Modifica) {
            // Keep protecting the row while the user corrects.
            ui::guard([this] { Blocca(m_chiave, true); });
        }
    };
    m.aggiorna = [this] {
        m_segnaposto = false;
        Riapri();
        Posiziona(m_chiave);
        SettaggioInterfaccia(Consultazione);
    };
    return ModificaConBlocco(m);
}

void TTabellaForm::Annulla()
{
    if (m_stato == Consultazione)
        return;
    ui::guard([this] { Blocca(QString(), false); });
    if (m_stato == Inserimento && m_segnaposto) {
        QString errore;
        if (!EliminaSegnaposto(errore))
            ui::error(TestoCancellaManualmente(errore));
    }
    m_segnaposto = false;
    SettaggioInterfaccia(Consultazione);
}

bool TTabellaForm::canClose()
{
    // The program ends (a signal): the work in progress is abandoned as
    // with "Annulla", never stored half, and the window closes.
    if (ui::fineInCorso() && (m_stato == Inserimento || m_stato == Modifica)) {
        Annulla();
        return true;
    }
    if (m_stato == Inserimento || m_stato == Modifica) {
        ui::warning(QStringLiteral("Memorizzare o annullare le modifiche in corso prima di chiudere la finestra"));
        return false;
    }
    return true;
}

void TTabellaForm::beforeRelease()
{
    // Closing the query stores the grid's layout, while the session lives.
    if (Query && Query->isOpen())
        Query->close();
    // The session and its databases are freed before this window is deleted.
    Griglia->ChiudiLetturaAspetto();
}

void TTabellaForm::keyPressEvent(QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (m_stato == Consultazione && enter && e->modifiers() == Qt::NoModifier && Griglia->hasFocus()) {
        ui::guard([this] { Edit(); });
        return;
    }
    if (m_stato != Consultazione && e->key() == Qt::Key_Escape) {
        ui::guard([this] { Annulla(); });
        return;
    }
    ModuleWindow::keyPressEvent(e);
}
