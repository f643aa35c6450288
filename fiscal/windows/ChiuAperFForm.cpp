/*
 * Lets the user close the accounts at a date and, when an opening date is also given, reopen them.
 * The work belongs to ChiusuraConti: the click handler has it check the typed dates into a
 * Richiesta, asks for confirmation, then passes that same Richiesta to Esegui, whose two callbacks
 * drive the notice window. CheckUltimaChiusura keeps the label on the last closing current: it
 * runs when the window is built, after an elaboration completes or fails with ErroreChiusura, and
 * after the history window returns.
 */
#include "fiscal/windows/ChiuAperFForm.h"

#include "fiscal/ChiusuraConti.h"
#include "fiscal/windows/TStoChiuAperForm.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace fiscal::chiusura;

namespace fiscal::chiusura {

namespace {

QString dataTesto(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// The width follows the font: room for eleven characters, one more than a dd/MM/yyyy date, plus 14
// pixels.
TEditData *campoData(QWidget *parent, const char *nome)
{
    auto *e = new TEditData(parent);
    e->setObjectName(QString::fromLatin1(nome));
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 14);
    return e;
}

} // namespace

// The project code falls back to 519 when the data module holds zero. Inizializzazione must stay
// the last call, because it writes into LabelUltimaChiusura, which has to exist by then.
TChiuAperFForm::TChiuAperFForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, SituazioneFinestra),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("ChiuAperFForm"));
    auto *principale = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Questa elaborazione effettua la chiusura alla data indicata. Effettua "
                                       "contestualmente anche la riapertura se viene indicata la data di apertura"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    principale->addWidget(Label1);
    LabelUltimaChiusura = new QLabel(this);
    LabelUltimaChiusura->setObjectName(QStringLiteral("LabelUltimaChiusura"));
    // Room for its two lines, so that the window does not jump when it changes.
    LabelUltimaChiusura->setMinimumHeight(LabelUltimaChiusura->fontMetrics().height() * 3);
    principale->addWidget(LabelUltimaChiusura);

    auto *griglia = new QGridLayout;
    ButtonDataChiusura = PulsanteComando(this, "ButtonDataChiusura", QStringLiteral("Data chiusura"));
    EditDataChiusura = campoData(this, "EditDataChiusura");
    ButtonDataApertura = PulsanteComando(this, "ButtonDataApertura", QStringLiteral("Data apertura"));
    EditDataApertura = campoData(this, "EditDataApertura");
    griglia->addWidget(ButtonDataChiusura, 0, 0);
    griglia->addWidget(EditDataChiusura, 0, 1);
    griglia->addWidget(ButtonDataApertura, 1, 0);
    griglia->addWidget(EditDataApertura, 1, 1);
    griglia->setColumnStretch(2, 1);
    principale->addLayout(griglia);

    auto *bottoni = new QHBoxLayout;
    ButtonChiusuraRiapertura =
        PulsanteComando(this, "ButtonChiusuraRiapertura", QStringLiteral("Effettua chiusura e riapertura"));
    ButtonStorico = PulsanteComando(this, "ButtonStorico", QStringLiteral("Storico"));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("Chiudi"));
    bottoni->addWidget(ButtonChiusuraRiapertura);
    bottoni->addWidget(ButtonStorico);
    bottoni->addStretch(1);
    bottoni->addWidget(ButtonChiudi);
    principale->addLayout(bottoni);

    // The two date buttons only move the focus to their field; the dates are not checked until the
    // elaboration is requested.
    connect(ButtonDataChiusura, &QPushButton::clicked, EditDataChiusura, [this] { EditDataChiusura->setFocus(); });
    connect(ButtonDataApertura, &QPushButton::clicked, EditDataApertura, [this] { EditDataApertura->setFocus(); });
    connect(ButtonChiusuraRiapertura, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonChiusuraRiaperturaClick(); }); });
    connect(ButtonStorico, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonStoricoClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);

    Inizializzazione();
}

TChiuAperFForm::~TChiuAperFForm() = default;

void TChiuAperFForm::Inizializzazione()
{
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(QStringLiteral("Chiusura e riapertura - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s->DittaCorrente);
    dialogs::CaricaIcona(this);
    ui::guard([this] { CheckUltimaChiusura(); });
    restorePosition();
}

// The closing date alone decides whether a last closing counts as found; a closing without a valid
// opening date is still found, and its second line says that the opening is missing.
void TChiuAperFForm::CheckUltimaChiusura()
{
    ledger::TChiusuraApertura u;
    m_dm->OttieniUltimaChiusuraApertura(u);
    QString testo;
    bool trovata = u.DataChiusura.isValid();
    if (trovata) {
        testo = "- Data ultima chiusura: " + dataTesto(u.DataChiusura) + "\r" +
                (u.DataApertura.isValid() ? "- Data ultima apertura: " + dataTesto(u.DataApertura)
                                          : QStringLiteral("- Data ultima apertura: non trovata"));
    } else {
        // Asked only when no closing was found. An invalid date is taken to mean that there are no
        // registrations at all; a valid one tells the user where an elaboration without dates
        // would begin.
        const QDate inizio = m_dm->PrimaDataRegistrazione();
        if (inizio.isValid())
            testo = "Ultima chiusura e ultima apertura non rilevate nello storico.\rGli archivi iniziano dalla data: " +
                    dataTesto(inizio) +
                    "\rSe le date non vengono specificate, la elaborazione ricomprenderà tutti i movimenti dalla data "
                    "inizio.\rPer inserire un record manuale di specifica date chiusura e riapertura premere storico e "
                    "premere il pulsante inserisci record chiusura apertura manuale.";
        else
            testo = QStringLiteral("Nessuna registrazione trovata");
    }
    // A CR alone is no line break for a label: shown as one.
    LabelUltimaChiusura->setText(QString(testo).replace('\r', '\n'));
    // Teal when a closing was found, red in both other cases.
    QPalette p = LabelUltimaChiusura->palette();
    p.setColor(QPalette::WindowText, trovata ? QColor(0, 128, 128) : QColor(Qt::red));
    LabelUltimaChiusura->setPalette(p);
    // Paints at once instead of waiting for the event loop, so the new text is on screen before
    // the caller goes on.
    LabelUltimaChiusura->repaint();
}

// Errors other than ErroreChiusura are not handled here: they leave through the ui::guard of the
// button's connection, and the unique_ptr frees the notice window on the way.
void TChiuAperFForm::ButtonChiusuraRiaperturaClick()
{
    ChiusuraConti chiusura(*m_dm);
    Richiesta rq;
    // A non-empty text is the reason for refusal and ends the request. The later calls on rq
    // depend on this check having come first.
    const QString errore = chiusura.Controlla(EditDataChiusura->text(), EditDataApertura->text(), rq);
    if (!errore.isEmpty()) {
        ui::warning(errore);
        return;
    }
    QString domanda = rq.riapertura() ? "Avviare la chisura al " + EditDataChiusura->text() + " e la " +
                                            "riapertura al " + EditDataApertura->text() + "?"
                                      : "Avviare la chisura al " + EditDataChiusura->text() + "?";
    // The notice is added to the question itself, so the user weighs it before confirming; when it
    // is empty the question stays as it is.
    if (const QString estranee = ChiusuraConti::AvvisoEstranee(rq); !estranee.isEmpty())
        domanda += QStringLiteral("\r") + estranee;
    if (!ui::ask(domanda))
        return;
    const int n = rq.passi();
    auto avviso = std::make_unique<TComunicazioneForm>(this, QStringLiteral("Inizializzazione"), false);
    avviso->show();
    // The step count goes on a line of its own, except at Inizializzazione, where no break is put
    // before it: step 2 of 4 reads as the title, then "(step 2 di 4)" below. Events are processed
    // by hand because the elaboration keeps control until it ends, and the notice would otherwise
    // not be redrawn.
    const auto passo = [&](PassoChiusura p, int i, const QString &titolo) {
        avviso->SettaMessaggio(titolo + (p == PassoChiusura::Inizializzazione ? QString() : QStringLiteral("\r")) +
                               "(step " + QString::number(i) + " di " + QString::number(n) + ")");
        avviso->MostraBarra(ConAvanzamento(p));
        QCoreApplication::processEvents();
    };
    const auto avanzamento = [&](int percento) {
        avviso->BarraProgresso->setValue(percento);
        QCoreApplication::processEvents();
    };
    try {
        chiusura.Esegui(rq, passo, avanzamento);
    } catch (const ErroreChiusura &e) {
        // The notice is closed before the message appears, so that it does not go on announcing a
        // running elaboration. A broken rule is shown as a warning, anything else as an error.
        avviso.reset();
        if (e.regola)
            ui::warning(e.messaggio);
        else
            ui::error(e.messaggio);
        ui::guard([this] { CheckUltimaChiusura(); });
        return;
    }
    ui::guard([this] { CheckUltimaChiusura(); });
    avviso.reset();
    ui::information(QStringLiteral("Elaborazione completata"));
}

void TChiuAperFForm::ButtonStoricoClick()
{
    // The main transaction is restarted before the history opens on the same data module. The
    // window is modal, so the label is read again only once the user has left it, when a closing
    // record may have been inserted by hand.
    m_dm->TransazionePrincipale().restart();
    MostraStoChiuAperModale(this, m_dm);
    CheckUltimaChiusura();
}

// Returns null when the object is null or not a TDataModuleQuadrel, so the caller must test the
// result. The session argument is ignored, since the window takes its session from the data
// module; the window is created without an owner.
ModuleWindow *ShowChiuAperFForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TChiuAperFForm(nullptr, dm) : nullptr;
}

} // namespace fiscal::chiusura
