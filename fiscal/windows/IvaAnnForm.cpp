/*
 * Turns a year, or a range of its months, into the printed annual VAT summary. The constructor
 * builds the fields, then loads the title, the year and the calculation method from the session.
 * The print command checks what was typed, keeps the year in m_anno, asks for confirmation, has a
 * local TDatiStampa filled and hands it to the print step. Computation and print both take the
 * year from m_anno and read the month fields again through intervallo(), so both count on those
 * checks having run first.
 */
#include "fiscal/windows/IvaAnnForm.h"

#include "fiscal/CalcoloIvaAnnuale.h"
#include "fiscal/DatiAzienda.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/print/StampaQXVXml.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "journal/partitario/TStampaPartitario.h"
#include "ledger/ServiziContabili.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/FinestreContabili.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace fiscal::ivaann;

namespace fiscal::ivaann {

namespace {

// Shown at two points: before the question when a month range finds no period, and after the
// computation when no register came out.
const QString kNessuno = QStringLiteral("Nessun riepilogo IVA consolidato da stampe registri IVA");

// A whole number typed; nothing when empty or not a number.
std::optional<int> intero(const QString &testo)
{
    // A number too large for an int also leaves ok false, so it counts as nothing typed: " 12 "
    // gives 12, while "12a" and "99999999999" give no value.
    bool ok = false;
    const int v = testo.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

std::function<void(stampa::TStQXVStampa &)> &TIvaAnnForm::Esecutore()
{
    // One function object for the whole process, created at the first call. The reference lets a
    // caller replace it, and the replacement then holds for all windows of this type.
    static std::function<void(stampa::TStQXVStampa &)> f;
    return f;
}

// The data module is dereferenced already in the base class arguments, so it must not be null;
// ShowIvaAnnForm checks this before constructing. A CodiceProgetto of zero is replaced by 519.
TIvaAnnForm::TIvaAnnForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, 0),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("IvaAnnForm"));
    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    v->addLayout(g);
    // Each caption is a button that puts the focus on its field.
    ButtonAnno = PulsanteComando(this, "ButtonAnno", QStringLiteral("Anno"));
    EditAnno = CampoTesto(this, "EditAnno", false, 4, 6);
    g->addWidget(ButtonAnno, 0, 0);
    g->addWidget(EditAnno, 0, 1, Qt::AlignLeft);
    CheckIntervalloMesi = new QCheckBox(QStringLiteral("Limita riepilogo nei mesi specificati"), this);
    CheckIntervalloMesi->setObjectName(QStringLiteral("CheckIntervalloMesi"));
    g->addWidget(CheckIntervalloMesi, 1, 0, 1, 4);
    ButtonMeseIniziale = PulsanteComando(this, "ButtonMeseIniziale", QStringLiteral("Mese iniz."));
    EditMeseIniziale = CampoTesto(this, "EditMeseIniziale", false, 2, 4);
    ButtonMeseFinale = PulsanteComando(this, "ButtonMeseFinale", QStringLiteral("Mese fin."));
    EditMeseFinale = CampoTesto(this, "EditMeseFinale", false, 2, 4);
    g->addWidget(ButtonMeseIniziale, 2, 0);
    g->addWidget(EditMeseIniziale, 2, 1, Qt::AlignLeft);
    g->addWidget(ButtonMeseFinale, 2, 2);
    g->addWidget(EditMeseFinale, 2, 3, Qt::AlignLeft);
    auto *h = new QHBoxLayout;
    ButtonVisualizza = PulsanteComando(this, "ButtonVisualizza", QStringLiteral("&Visualizza"));
    ButtonIntestazione = PulsanteComando(this, "ButtonIntestazione", QStringLiteral("&Intestazione"));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("&Chiudi"));
    h->addWidget(ButtonVisualizza);
    h->addWidget(ButtonIntestazione);
    h->addStretch(1);
    h->addWidget(ButtonChiudi);
    v->addLayout(h);

    auto fuoco = [this](QPushButton *b, QLineEdit *e) { connect(b, &QPushButton::clicked, e, [e] { e->setFocus(); }); };
    fuoco(ButtonAnno, EditAnno);
    fuoco(ButtonMeseIniziale, EditMeseIniziale);
    fuoco(ButtonMeseFinale, EditMeseFinale);
    connect(CheckIntervalloMesi, &QCheckBox::clicked, this, [this] { CheckIntervalloMesiClick(); });
    connect(ButtonVisualizza, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonVisualizzaClick(); }); });
    connect(ButtonIntestazione, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonIntestazioneClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);

    // Nothing has been clicked yet, so the handler is called by hand: the box starts unticked and
    // the month fields must start hidden.
    CheckIntervalloMesiClick();
    Inizializzazione();
}

TIvaAnnForm::~TIvaAnnForm() = default;

void TIvaAnnForm::Inizializzazione()
{
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(QStringLiteral("Stampa IVA annuale - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s->DittaCorrente);
    dialogs::CaricaIcona(this);
    // Without a stored AnnoCorrente the year of the system date is proposed.
    QString anno = s->ValoreTabX(QStringLiteral("AnnoCorrente"), false).trimmed();
    if (anno.isEmpty())
        anno = QString::number(QDate::currentDate().year());
    EditAnno->setText(anno);
    // A missing or non-numeric setting gives method 0. It is read here and not at print time, so a
    // change stored while the window is open has no effect on its prints.
    m_metodo = intero(s->ValoreTabX(QStringLiteral("MetodoCalcoloIVADetr"), false)).value_or(0);
}

void TIvaAnnForm::CheckIntervalloMesiClick()
{
    const bool on = CheckIntervalloMesi->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{ButtonMeseIniziale, EditMeseIniziale, ButtonMeseFinale,
                                                       EditMeseFinale})
        w->setVisible(on);
    // Both months are cleared on ticking as well as on unticking, so a range typed earlier does
    // not come back and has to be typed again.
    EditMeseIniziale->clear();
    EditMeseFinale->clear();
}

Intervallo TIvaAnnForm::intervallo() const
{
    Intervallo i;
    i.attivo = CheckIntervalloMesi->isChecked();
    if (i.attivo) {
        // The fallbacks 1 and 12 stretch an empty end to the whole year. The print command has
        // already refused empty months, so they matter when CalcolaIvaAnn or AvviaStampa is called
        // directly.
        i.meseIniziale = intero(EditMeseIniziale->text()).value_or(1);
        i.meseFinale = intero(EditMeseFinale->text()).value_or(12);
    }
    return i;
}

void TIvaAnnForm::ButtonVisualizzaClick()
{
    const QString anno = EditAnno->text().trimmed();
    if (anno.isEmpty()) {
        ui::warning(QStringLiteral("Impostare un anno"));
        EditAnno->setFocus();
        return;
    }
    // The summaries keep the year as four digits: a year past them would
    // stop on the column, and 0 or below names no year there is.
    if (const std::optional<int> a = intero(anno); !a || *a < 1 || *a > 9999) {
        ui::warning(QStringLiteral("Impostare un anno valido"));
        EditAnno->setFocus();
        return;
    }
    // Must be set before PeriodiConsolidati, CalcolaIvaAnn and AvviaStampa, which all use it. The
    // dereference holds because the same text has just passed the check above.
    m_anno = *intero(anno);
    const bool range = CheckIntervalloMesi->isChecked();
    if (range) {
        const std::pair<QLineEdit *, QString> mesi[] = {{EditMeseIniziale, QStringLiteral("iniziale")},
                                                        {EditMeseFinale, QStringLiteral("finale")}};
        // The initial month is checked first, and the first failure stops with the focus on its
        // field: 13 as initial month gives "Impostare un mese iniziale valido" whatever the final
        // one is.
        for (const auto &[e, nome] : mesi) {
            if (e->text().trimmed().isEmpty()) {
                ui::warning(QStringLiteral("Impostare un mese ") + nome);
                e->setFocus();
                return;
            }
            const std::optional<int> m = intero(e->text());
            if (!m || *m < 1 || *m > 12) {
                ui::warning(QStringLiteral("Impostare un mese ") + nome + QStringLiteral(" valido"));
                e->setFocus();
                return;
            }
        }
        // Equal months pass, so 3 to 3 prints March alone; 11 to 2 is refused, since a range stays
        // within one year.
        if (*intero(EditMeseFinale->text()) < *intero(EditMeseIniziale->text())) {
            ui::warning(QStringLiteral("Intervallo mesi non valido"));
            EditMeseFinale->setFocus();
            return;
        }
        // Counting the periods first spares the question when the range has none. A whole year is
        // not counted: there an empty result shows up after the computation, as an empty Registri.
        const int n = PeriodiConsolidati(m_dm->Archivio(), m_anno, intervallo());
        if (n == 0) {
            ui::warning(kNessuno);
            return;
        }
        // The setting changes the wording of the count, not the count itself: 2 periods read "2
        // trimestri trovati" with T and "2 mesi trovati" otherwise.
        const bool trimestri = m_dm->Sessione()->ValoreTabX(QStringLiteral("TipoLiqIva"), false).trimmed() ==
                               QLatin1String("T");
        if (!ui::ask(QStringLiteral("Avviare la stampa?\r(") + QString::number(n) +
                     (trimestri ? QStringLiteral(" trimestri trovati)") : QStringLiteral(" mesi trovati)"))))
            return;
    } else if (!ui::ask(QStringLiteral("Avviare la stampa?"))) {
        return;
    }
    TDatiStampa dati;
    CalcolaIvaAnn(dati);
    // Has to be in place before AvviaStampa, which passes dati on to compose the request.
    dati.Trimestri = m_dm->Sessione()->ValoreTabX(QStringLiteral("TipoLiqIva"), false).trimmed() == QLatin1String("T");
    if (dati.Registri.empty())
        ui::warning(kNessuno);
    else
        AvviaStampa(dati);
    // Reached after an empty result and after a failed print too, because AvviaStampa reports a
    // standard exception itself and returns false instead of throwing.
    ResetDatiStampa(dati);
}

void TIvaAnnForm::CalcolaIvaAnn(TDatiStampa &dati)
{
    // The notice exists just when the window is on screen, so the computation can also run with
    // the window hidden. The unique_ptr removes it on return and on an exception alike.
    std::unique_ptr<TComunicazioneForm> avviso;
    if (isVisible()) {
        avviso = std::make_unique<TComunicazioneForm>(this, QStringLiteral("Caricamento dati stampa in corso"), true);
        avviso->show();
    }
    CalcoloIvaAnnuale::Calcola(
        m_dm->Archivio(), m_anno, intervallo(), m_metodo, dati, [](const QString &nota) { ui::warning(nota); },
        [&avviso](int p) {
            // The computation keeps the thread busy, so the events are processed here to let the
            // notice repaint. Without a notice there is nothing to update and the step is skipped.
            if (avviso) {
                avviso->SettaProgresso(p);
                QCoreApplication::processEvents();
            }
        });
}

bool TIvaAnnForm::AvviaStampa(const TDatiStampa &dati)
{
    TTabXForm *s = m_dm->Sessione();
    stampa::TStQXVStampa r;
    r.Parametri.Report = journal::partitario::ProgettoReport(s->GetV(QStringLiteral("BinDir")), QStringLiteral("StIVAAnn.LST"));
    r.Parametri.Modalita = 1;
    r.Parametri.DirectoryTemp = s->GetV(QStringLiteral("TabTempDir"));
    r.Parametri.MostraPrintDialog = false;
    r.Parametri.MostraProgressBar = true;
    r.Parametri.TitoloStampa = QStringLiteral("Stampa IVA annuale");
    r.Azione = 1;
    ledger::TIntestazioneStampa intestazione;
    m_dm->LeggiIntestazioneStampa(ledger::tipostampa::IvaAnnuale, intestazione);
    // The text is cut to 120 characters to match the width declared for the constant.
    r.Costanti.AggiungiStringa(QStringLiteral("Intestazione1"), 120, intestazione.Intestazione1.left(120));
    r.Costanti.AggiungiStringa(QStringLiteral("Intestazione2"), 120, intestazione.Intestazione2.left(120));
    fiscal::AggiungiBloccoAzienda(r.Costanti, fiscal::BloccoAzienda(*s));
    ComponiRichiesta(dati, m_anno, intervallo(), r);
    // Only the sending is covered: an exception raised while the request is being composed above
    // goes on to the caller.
    try {
        if (auto &esegui = Esecutore())
            esegui(r);
        else
            r.Esegui();
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore durante la stampa:\r") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TIvaAnnForm::ButtonIntestazioneClick()
{
    ledger::PersonalizzaIntestazioni(this, m_dm, ledger::tipostampa::IvaAnnuale);
}

ModuleWindow *ShowIvaAnnForm(QObject *dataModule, TTabXForm *)
{
    // The cast gives null for a null pointer and for an object of another type, and then no window
    // is made. The new window has no owner and takes its session from the data module.
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TIvaAnnForm(nullptr, dm) : nullptr;
}

} // namespace fiscal::ivaann
