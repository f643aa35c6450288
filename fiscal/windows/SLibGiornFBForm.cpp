/*
 * Prints the journal book for a range of registrations, as a trial or as the definitive copy that
 * enters the history. ProponiValori fills the fields from that history; it runs at opening, when a
 * print type is clicked, on request and after a definitive print has been recorded. The print
 * command reads the fields back, checks them, composes the registrations, shows the print dialog
 * and, for a definitive print alone, records range, pages and numbers. Each recorded print thus
 * becomes the base of the next proposal. Layout settings are compared with their values at opening
 * and stored on release if they differ.
 */
#include "fiscal/windows/SLibGiornFBForm.h"

#include "fiscal/LibroGiornale.h"
#include "fiscal/StoricoLibroGiornale.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/FinestreContabili.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace fiscal;

namespace fiscal {

namespace {

TEditData *campoData(QWidget *parent, const char *nome)
{
    auto *e = new TEditData(parent);
    e->setObjectName(QString::fromLatin1(nome));
    // The sample is one digit longer than a date, and 14 pixels are added, so a full date fits
    // with the frame.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 14);
    return e;
}

// An invalid date becomes an empty text, so a proposal without a date leaves its field blank.
QString dataTesto(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// An input mask with no digits reads "  /  /    ", which trimming turns into "/  /"; it has to
// count as empty, or the user would be told that the date is invalid instead of missing.
bool vuota(const QString &t) { return t.trimmed().isEmpty() || t.trimmed() == QLatin1String("/  /"); }

} // namespace

TSLibGiornFBForm::TSLibGiornFBForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : TStampaFiscaleForm(owner, dataModule, SituazioneFinestra)
{
    setObjectName(QStringLiteral("SLibGiornFBForm"));
    auto *principale = new QVBoxLayout(this);

    CreaTipoStampa();
    principale->addWidget(RadioGroupTipoStampa);

    auto *g = new QGridLayout;
    principale->addLayout(g);
    ButtonDataIniziale = PulsanteComando(this, "ButtonDataIniziale", QStringLiteral("Data iniziale"));
    EditDataIniziale = campoData(this, "EditDataIniziale");
    ButtonNRegIniziale = PulsanteComando(this, "ButtonNRegIniziale", QStringLiteral("N° Registrazione iniziale"));
    EditNRegIniziale = CampoTesto(this, "EditNRegIniziale", false, 0, 8);
    ButtonDataFinale = PulsanteComando(this, "ButtonDataFinale", QStringLiteral("Data finale"));
    EditDataFinale = campoData(this, "EditDataFinale");
    ButtonNRegFinale = PulsanteComando(this, "ButtonNRegFinale", QStringLiteral("N° Registrazione finale"));
    EditNRegFinale = CampoTesto(this, "EditNRegFinale", false, 0, 8);
    ButtonAnnoCorrente = PulsanteComando(this, "ButtonAnnoCorrente", QStringLiteral("Anno corrente"));
    EditAnnoCorrente = CampoTesto(this, "EditAnnoCorrente", true, 0, 6);
    g->addWidget(ButtonDataIniziale, 0, 0);
    g->addWidget(EditDataIniziale, 0, 1, Qt::AlignLeft);
    g->addWidget(ButtonNRegIniziale, 0, 2);
    g->addWidget(EditNRegIniziale, 0, 3, Qt::AlignLeft);
    g->addWidget(ButtonDataFinale, 1, 0);
    g->addWidget(EditDataFinale, 1, 1, Qt::AlignLeft);
    g->addWidget(ButtonNRegFinale, 1, 2);
    g->addWidget(EditNRegFinale, 1, 3, Qt::AlignLeft);
    g->addWidget(ButtonAnnoCorrente, 2, 0);
    g->addWidget(EditAnnoCorrente, 2, 1, Qt::AlignLeft);

    g->addWidget(new QLabel(QStringLiteral("Data ultima stampa def."), this), 3, 0);
    EditDataUltimaStampa = CampoTesto(this, "EditDataUltimaStampa", true, 0, 10);
    g->addWidget(EditDataUltimaStampa, 3, 1, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("N° ultima pagina def."), this), 3, 2);
    EditUltimaPagina = CampoTesto(this, "EditUltimaPagina", true, 0, 6);
    g->addWidget(EditUltimaPagina, 3, 3, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("N° ultima reg. def."), this), 4, 2);
    EditUltimaReg = CampoTesto(this, "EditUltimaReg", true, 0, 9);
    g->addWidget(EditUltimaReg, 4, 3, Qt::AlignLeft);

    CreaProssimaPagina(1);
    ButtonProssimaReg = PulsanteComando(this, "ButtonProssimaReg", QStringLiteral("N° prossima reg. def."));
    EditProssimaReg = CampoTesto(this, "EditProssimaReg", false, 0, 9);
    // The validator limits what can be typed, but the field can still be left empty; the print
    // command handles that case by numbering from 1.
    EditProssimaReg->setValidator(new QIntValidator(1, 99999999, EditProssimaReg));
    g->addWidget(ButtonProssimaPagina, 5, 0);
    g->addWidget(SpinProssimaPagina, 5, 1, Qt::AlignLeft);
    g->addWidget(ButtonProssimaReg, 5, 2);
    g->addWidget(EditProssimaReg, 5, 3, Qt::AlignLeft);

    CreaDataStampaERighe();
    g->addWidget(ButtonDataStampa, 6, 0);
    g->addWidget(EditDataStampa, 6, 1, Qt::AlignLeft);
    g->addWidget(ButtonRighePerPagina, 6, 2);
    g->addWidget(SpinRighePerPagina, 6, 3, Qt::AlignLeft);

    ButtonTotaleIniziale = PulsanteComando(this, "ButtonTotaleIniziale", QStringLiteral("Totale progr. ultima stampa"));
    EditTotaleIniziale = CampoTesto(this, "EditTotaleIniziale", false, 0, 16);
    g->addWidget(ButtonTotaleIniziale, 7, 0);
    g->addWidget(EditTotaleIniziale, 7, 1, 1, 2, Qt::AlignLeft);
    // A typed dot becomes the decimal comma.
    connect(EditTotaleIniziale, &QLineEdit::textEdited, this, [this](const QString &t) {
        // The replacement is one character for one, so the saved cursor position stays right:
        // "12.5" becomes "12,5". The position has to be put back because setText moves the cursor
        // to the end. setText does not emit textEdited, so this handler does not call itself.
        if (t.contains(QLatin1Char('.'))) {
            const int pos = EditTotaleIniziale->cursorPosition();
            EditTotaleIniziale->setText(QString(t).replace(QLatin1Char('.'), QLatin1Char(',')));
            EditTotaleIniziale->setCursorPosition(pos);
        }
    });

    auto *opzioni = new QGroupBox(QStringLiteral("Opzioni"), this);
    auto *go = new QGridLayout(opzioni);
    CreaNumerazione(opzioni);
    CheckDescrTestata = Opzione(opzioni, QStringLiteral("Descrizione suppl. Testata"), "CheckDescrTestata");
    CheckDescrMovimenti = Opzione(opzioni, QStringLiteral("Descrizione suppl. Movimenti"), "CheckDescrMovimenti");
    CheckEscludiFatture = Opzione(opzioni, QStringLiteral("Escludi registrazioni fatture"), "CheckEscludiFatture");
    go->addWidget(CheckNumeraPagine, 0, 0);
    go->addWidget(CheckAggiungiAnno, 0, 1);
    go->addWidget(CheckDescrTestata, 1, 0);
    go->addWidget(CheckDescrMovimenti, 1, 1);
    go->addWidget(CheckEscludiFatture, 2, 0);
    principale->addWidget(opzioni);

    auto *comandi = new QHBoxLayout;
    ButtonProponi = PulsanteComando(this, "ButtonProponi", QStringLiteral("Proponi valori"));
    ButtonPersonalizza = PulsanteComando(this, "ButtonPersonalizza", QStringLiteral("Personalizza intestazione"));
    ButtonStGiornale = PulsanteComando(this, "ButtonStGiornale", QStringLiteral("Stampa giornale"));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("Chiudi"));
    comandi->addWidget(ButtonProponi);
    comandi->addWidget(ButtonPersonalizza);
    comandi->addStretch(1);
    comandi->addWidget(ButtonStGiornale);
    comandi->addWidget(ButtonChiudi);
    principale->addLayout(comandi);

    auto fuoco = [this](QPushButton *b, QWidget *w) { connect(b, &QPushButton::clicked, w, [w] { w->setFocus(); }); };
    fuoco(ButtonDataIniziale, EditDataIniziale);
    fuoco(ButtonNRegIniziale, EditNRegIniziale);
    fuoco(ButtonProssimaReg, EditProssimaReg);
    fuoco(ButtonDataFinale, EditDataFinale);
    fuoco(ButtonNRegFinale, EditNRegFinale);
    fuoco(ButtonTotaleIniziale, EditTotaleIniziale);
    // Whether the start of the range can be edited depends on the print type, so a click on it
    // proposes all values again and replaces what was typed in the range.
    connect(GruppoTipoStampa, &QButtonGroup::idClicked, this, [this] { ui::guard([this] { ProponiValori(); }); });
    connect(ButtonAnnoCorrente, &QPushButton::clicked, this, [this] { ButtonAnnoCorrenteClick(); });
    connect(ButtonProponi, &QPushButton::clicked, this, [this] { ui::guard([this] { ProponiValori(); }); });
    connect(ButtonPersonalizza, &QPushButton::clicked, this, [this] {
        ledger::PersonalizzaIntestazioni(this, m_dm, ledger::tipostampa::LibroGiornale);
    });
    connect(ButtonStGiornale, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonStGiornaleClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);

    // Comes last because it writes into the widgets created above.
    Inizializzazione();
}

TSLibGiornFBForm::~TSLibGiornFBForm() = default;

void TSLibGiornFBForm::Inizializzazione()
{
    TTabXForm *s = m_dm->Sessione();
    Intesta(QStringLiteral("Stampa libro giornale"));
    LeggiNumerazione();
    // Only a stored "1" ticks the box; a missing setting leaves it unticked.
    CheckDescrTestata->setChecked(s->ValoreTabX(QStringLiteral("DescrSupplTestataLibGio"), false).trimmed() ==
                                  QLatin1String("1"));
    CheckDescrMovimenti->setChecked(s->ValoreTabX(QStringLiteral("DescrSupplMovimentiLibGio"), false).trimmed() ==
                                    QLatin1String("1"));
    EditDataStampa->setText(dataTesto(QDate::currentDate()));
    SpinRighePerPagina->setValue(Intero(s->ValoreTabX(QStringLiteral("NRighePerPagLibGio"), false), 52));
    // Taken once the stored values are in the widgets and before the user can edit them. Taken
    // earlier, it would make beforeRelease treat the loaded values as changes and write them back.
    m_lette = impostazioni();
    ProponiValori();
    restorePosition();
}

void TSLibGiornFBForm::ProponiValori()
{
    // The history is read again at each call, so a definitive print recorded in the meantime is
    // taken into account.
    StoricoLibroGiornale storico(m_dm->Archivio());
    const PropostaGiornale p = ProponiGiornale(storico.UltimaStampa(), storico.UltimaDataRegistrazione(), m_anno,
                                               definitiva());
    EditDataIniziale->setText(dataTesto(p.DataIniziale));
    // When the start is fixed by the proposal, the date and the number below are both locked, so
    // that the two keep naming the same starting point.
    EditDataIniziale->setReadOnly(!p.InizioModificabile);
    // A definitive print goes on from where the last one ended, to the
    // registration: a number typed past it would leave registrations out
    // of the book.
    EditNRegIniziale->setText(p.NRegIniziale ? QString::number(*p.NRegIniziale) : QString());
    EditNRegIniziale->setReadOnly(!p.InizioModificabile);
    // An empty final number leaves sel.NumeroFinale without a value, so the end of the range is
    // given by the final date.
    EditNRegFinale->clear();
    EditDataFinale->setText(dataTesto(p.DataFinale));
    // Today's date replaces a print date typed before, also when the proposal is repeated on a
    // click.
    EditDataStampa->setText(dataTesto(QDate::currentDate()));
    EditDataUltimaStampa->setText(dataTesto(p.DataUltimaStampa));
    // Values the history does not have are shown as blank, which keeps them apart from a real 0.
    EditUltimaPagina->setText(p.UltimaPagina ? QString::number(*p.UltimaPagina) : QString());
    EditUltimaReg->setText(p.UltimaRegistrazione ? QString::number(*p.UltimaRegistrazione) : QString());
    SpinProssimaPagina->setValue(p.ProssimaPagina);
    EditProssimaReg->setText(QString::number(p.ProssimaRegistrazione));
}

void TSLibGiornFBForm::ButtonAnnoCorrenteClick() { ChiediAnno(); }

void TSLibGiornFBForm::ButtonStGiornaleClick()
{
    // The format is applied strictly: 31/02/2024 or a half-typed date gives an invalid QDate,
    // which the callers test with isValid().
    auto leggiData = [](TEditData *e) { return QDate::fromString(e->text().trimmed(), QStringLiteral("dd/MM/yyyy")); };
    // An empty field is accepted and leaves n without a value, meaning no number was given; text
    // that is not a whole number returns false and leads to the warning. "120" sets n to 120,
    // "12x" is refused.
    auto numero = [](QLineEdit *e, std::optional<int> &n) {
        if (e->text().trimmed().isEmpty())
            return true;
        bool ok = false;
        const int v = e->text().trimmed().toInt(&ok);
        if (ok)
            n = v;
        return ok;
    };
    SelezioneGiornale sel;
    // Empty and invalid dates are tested apart so that each gets its own message. The checks
    // follow the order of the fields, and the first failure ends the command before anything is
    // composed.
    if (vuota(EditDataIniziale->text())) {
        ui::warning(QStringLiteral("Si prega di specificare una data inziale"));
        return;
    }
    sel.DataIniziale = leggiData(EditDataIniziale);
    if (!sel.DataIniziale.isValid()) {
        ui::warning(QStringLiteral("Si prega di specificare una data inziale valida"));
        return;
    }
    if (!numero(EditNRegIniziale, sel.NumeroIniziale)) {
        ui::warning(QStringLiteral("Si prega di specificare un numero registrazione inziale valido"));
        return;
    }
    if (vuota(EditDataFinale->text())) {
        ui::warning(QStringLiteral("Si prega di specificare una data finale"));
        return;
    }
    sel.DataFinale = leggiData(EditDataFinale);
    if (!sel.DataFinale.isValid()) {
        ui::warning(QStringLiteral("Si prega di specificare una data finale valida"));
        return;
    }
    if (!numero(EditNRegFinale, sel.NumeroFinale)) {
        ui::warning(QStringLiteral("Si prega di specificare un numero registrazione finale valido"));
        return;
    }
    // Equal dates pass, so a single day can be printed.
    if (sel.DataIniziale > sel.DataFinale) {
        ui::warning(QStringLiteral("Si prega di specificare un range date valido"));
        return;
    }
    QDate dataStampa;
    if (!DataStampaValida(dataStampa))
        return;
    if (!ui::ask(QStringLiteral("Avviare la stampa?")))
        return;

    // Read once, before the dialog, so that numbering, printing and recording all follow the same
    // choice.
    const bool def = definitiva();
    StoricoLibroGiornale storico(m_dm->Archivio());
    int primaPagina = SpinProssimaPagina->value();
    // Kept optional on purpose: with an empty field the numbering below starts from 1, while the
    // history receives a first registration without a value.
    std::optional<int> primoNumero;
    if (!EditProssimaReg->text().trimmed().isEmpty())
        primoNumero = Intero(EditProssimaReg->text(), 1);
    // A trial print of a range already recorded is numbered as that book.
    if (!def)
        if (const auto registrata = storico.StampaDalGiorno(sel.DataIniziale, sel.NumeroIniziale)) {
            // Here the recorded book wins over the fields. If the print recorded from the same day
            // and number began at page 41 with registration 1201, the trial starts at page 41 and
            // 1201 too, whatever the window shows.
            primaPagina = registrata->PrimaPagina;
            primoNumero = registrata->PrimaRegistrazione;
        }
    sel.PrimoNumero = primoNumero.value_or(1);
    sel.EscludiFatture = CheckEscludiFatture->isChecked();

    TDatiStampaGiornale dati;
    // Declared after dati, so it is destroyed before it on each way out of the method, early
    // returns included. Keep this order, since it is built on dati.
    SvuotaDatiStampa<TDatiStampaGiornale> svuota{dati};
    ComponiConAvviso([&](const std::function<void(int)> &avanza) {
        ComponiDatiStampaGiornale(m_dm->Archivio(), sel, dati, avanza);
    });
    // The definitive branch below takes the last registration with back(), which needs at least
    // one; this return guarantees it.
    if (dati.Registrazioni.empty()) {
        ui::warning(QStringLiteral("Nessuna registrazione trovata"));
        return;
    }

    OpzioniStampaGiornale o;
    o.Layout.PrimaPagina = primaPagina;
    o.Layout.RighePerPagina = SpinRighePerPagina->value();
    o.Layout.DescrizioneTestata = CheckDescrTestata->isChecked();
    o.Layout.DescrizioneMovimenti = CheckDescrMovimenti->isChecked();
    o.Anno = m_anno;
    // The dates go to the print as the text shown in the fields, while the history further down
    // receives the parsed QDate values.
    o.DataIniziale = EditDataIniziale->text();
    o.DataFinale = EditDataFinale->text();
    o.DataStampa = EditDataStampa->text();
    o.NumeraPagine = CheckNumeraPagine->isChecked();
    o.AggiungiAnno = CheckAggiungiAnno->isChecked();
    // A total that parseTyped cannot turn into an amount starts the progressive total at 0.
    const auto totale = platform::Importo::parseTyped(EditTotaleIniziale->text());
    o.TotaleIniziale = totale ? totale->toDouble() : 0.0;
    // Handed to PreparaStampaGiornale and later stored as the last page, so it must be read after
    // that call and not before.
    int ultimaPagina = 0;
    std::unique_ptr<stampa::TStQXVStampa2> job = PreparaStampaGiornale(m_dm, Motore, dati, o, ultimaPagina);
    // The flags tested below describe what was done in this dialog, so the job has to stay alive
    // until they have been read.
    job->MostraDialogo(this);
    // A trial ends here and leaves the history and the proposed values as they were.
    if (!def)
        return;
    // Printing on paper and exporting to PDF count alike as output; a print merely viewed is
    // passed separately. A false answer ends the command with nothing recorded.
    if (!RegistraDefinitiva(job->Stampata || job->PDFEsportato, job->Visualizzata))
        return;
    StampaDefinitivaGiornale s;
    s.DataIniziale = sel.DataIniziale;
    s.DataFinale = sel.DataFinale;
    s.DataStampa = dataStampa;
    s.PrimaPagina = primaPagina;
    s.UltimaPagina = ultimaPagina;
    s.PrimaRegistrazione = primoNumero;
    // The number given in the book to the last composed registration, not the one typed as the end
    // of the range, which goes into NRegFinale.
    s.UltimaRegistrazione = dati.Registrazioni.back().Numero;
    // The range as selected, to the registration: the next print goes on
    // from the one after its end.
    s.NRegIniziale = sel.NumeroIniziale;
    s.NRegFinale = sel.NumeroFinale;
    // Pairs each registration's internal code with the number it got in this print, so that the
    // history can store them together with the range.
    std::vector<std::pair<qint64, int>> stampate;
    for (const TDatiRegistrazioneGiornale &r : dati.Registrazioni)
        stampate.emplace_back(r.CodiceInterno, r.Numero);
    // When Registra refuses the period the user is warned inside the callback; whether the fields
    // are then proposed again depends on what AggiornaStorico returns.
    if (!AggiornaStorico([&] {
            if (!storico.Registra(s, stampate))
                ui::warning(QStringLiteral("Attenzione: è già stata effettuata la stampa definitiva del libro giornale "
                                           "nel periodo indicato"));
        }))
        return;
    // Reads the history just updated, so the window moves on to the range, page and number that
    // follow this print.
    ProponiValori();
}

std::vector<std::pair<QString, QString>> TSLibGiornFBForm::impostazioni() const
{
    // The order of the pairs matters, because beforeRelease compares them by position with the
    // copy taken at opening. A setting added here must also be loaded in Inizializzazione before
    // that copy is made.
    const auto uno = [](const QCheckBox *c) { return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    return {
        {QStringLiteral("NRighePerPagLibGio"), QString::number(SpinRighePerPagina->value())},
        {QStringLiteral("DescrSupplTestataLibGio"), uno(CheckDescrTestata)},
        {QStringLiteral("DescrSupplMovimentiLibGio"), uno(CheckDescrMovimenti)},
    };
}

void TSLibGiornFBForm::beforeRelease()
{
    TTabXForm *s = m_dm->Sessione();
    const auto valori = impostazioni();
    // Only changed values are written, so a setting that another user stored meanwhile survives if
    // it was not touched here: going from 52 to 60 rows writes NRighePerPagLibGio alone. Where
    // m_lette has no entry at that position the value is written too.
    for (size_t i = 0; i < valori.size(); ++i) {
        if (i >= m_lette.size() || valori[i].second != m_lette[i].second)
            s->SettaValoreTabX(valori[i].first, valori[i].second, false);
    }
}

ModuleWindow *ShowSLibGiornFBForm(QObject *dataModule, TTabXForm *)
{
    // A null pointer or an object of another type gives null here, and no window is created; this
    // keeps the constructor from dereferencing it.
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TSLibGiornFBForm(nullptr, dm) : nullptr;
}

} // namespace fiscal
