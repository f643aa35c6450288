/*
 * Prints the ledger cards of a range of accounts in one run. The user gives the accounts, the
 * dates and the exclusions; each print command goes through Esegui, and CalcolaPartitari checks
 * the input, reads the matching accounts, calculates one card for each and keeps in m_partitari
 * those not excluded. Only when it succeeds are the cards and the options in m_stampa handed to
 * journal::EseguiStampa. While an account is being typed, a short timer looks up its description,
 * and leaving the field replaces the text with the full code.
 */
#include "journal/windows/StPartMultiForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "journal/LetturePartitari.h"
#include "journal/partitario/TCalcolaPartitario.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/FinestreContabili.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace journal {

namespace {

// Builds a radio group with its first choice already checked, so that checkedId() has a valid id
// from the start; with nothing checked it would return -1.
QGroupBox *gruppoRadio(QWidget *parent, const QString &titolo, const QStringList &voci, QButtonGroup *&gruppo,
                       const QString &nome)
{
    QGroupBox *box = journal::GruppoScelte(parent, titolo, voci, gruppo, nome, 2);
    gruppo->button(0)->setChecked(true);
    return box;
}

// The conversion to double loses nothing here: whole numbers are exact up to 2^53, far above any
// number of accounts.
QString numero(qint64 n) { return fmt::formatFloat(QStringLiteral("###,##0"), double(n)); }

} // namespace

// The data module is dereferenced in the initialiser list, before any check could run in the body,
// so it must not be null. Inizializzazione likewise needs its session. ShowStPartMultiForm turns
// away a null data module before it gets here.
TStPartMultiForm::TStPartMultiForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, SituazioneFinestra),
      m_dm(dataModule), m_stampa(dataModule)
{
    setObjectName(QStringLiteral("StPartMultiForm"));
    auto *principale = new QVBoxLayout(this);

    // Accounts and dates.
    auto *g = new QGridLayout;
    // Builds one account row. The widget pointers are taken by reference because the lambda fills
    // the form's own members, which the connections below and the event filter then use. The
    // filter on the code field is what makes F4 work.
    auto riga = [&](int r, const QString &testo, const char *nomeB, QPushButton *&b, const char *nomeE, QLineEdit *&e,
                    const char *nomeD, QLineEdit *&d) {
        b = PulsanteComando(this, QString::fromLatin1(nomeB), testo);
        e = CampoTesto(this, QString::fromLatin1(nomeE), false, 11);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 13 + 12);
        e->installEventFilter(this);
        d = CampoTesto(this, QString::fromLatin1(nomeD), true);
        g->addWidget(b, r, 0);
        g->addWidget(e, r, 1);
        g->addWidget(d, r, 2, 1, 3);
    };
    riga(0, QStringLiteral("Conto iniziale"), "ButtonContoIniziale", ButtonContoIniziale, "EditContoIniziale",
         EditContoIniziale, "EditDescrContoIniziale", EditDescrContoIniziale);
    riga(1, QStringLiteral("Conto finale"), "ButtonContoFinale", ButtonContoFinale, "EditContoFinale", EditContoFinale,
         "EditDescrContoFinale", EditDescrContoFinale);
    // Builds a date button and its field on the third grid row, at columns col and col + 1: the
    // start date takes columns 0 and 1, the end date 2 and 3. The button only moves the focus to
    // the field.
    auto data = [&](int col, const QString &testo, const char *nomeB, QPushButton *&b, const char *nomeE,
                    TEditData *&e) {
        b = PulsanteComando(this, QString::fromLatin1(nomeB), testo);
        e = new TEditData(this);
        e->setObjectName(QString::fromLatin1(nomeE));
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
        g->addWidget(b, 2, col);
        g->addWidget(e, 2, col + 1, Qt::AlignLeft);
        connect(b, &QPushButton::clicked, e, [e] { e->setFocus(); });
    };
    data(0, QStringLiteral("Data iniziale"), "ButtonDataIniziale", ButtonDataIniziale, "EditDataIniziale",
         EditDataIniziale);
    data(2, QStringLiteral("Data finale"), "ButtonDataFinale", ButtonDataFinale, "EditDataFinale", EditDataFinale);
    g->setColumnStretch(4, 1);
    principale->addLayout(g);

    // Options.
    RadioGroupTipoReport = gruppoRadio(this, QStringLiteral("Tipo report"),
                                       {QStringLiteral("Report 1: mette più partitari per pagina"),
                                        QStringLiteral("Report 2: mette un solo partitario per pagina"),
                                        QStringLiteral("Report 3: clienti/fornitori")},
                                       GruppoTipoReport, QStringLiteral("RadioGroupTipoReport"));
    RadioGroupTipoNumero = gruppoRadio(this, QStringLiteral("Tipo numero"),
                                       {QStringLiteral("N = Numero Registrazione"),
                                        QStringLiteral("N = Codice Interno Registraz."), QStringLiteral("N = Nessun numero")},
                                       GruppoTipoNumero, QStringLiteral("RadioGroupTipoNumero"));
    RadioGroupOrdinamento = gruppoRadio(this, QStringLiteral("Ordinamento"),
                                        {QStringLiteral("Ordina per codice conto"),
                                         QStringLiteral("Ordina per descrizione conto")},
                                        GruppoOrdinamento, QStringLiteral("RadioGroupOrdinamento"));
    RadioGroupOpzioniTitolo = gruppoRadio(this, QStringLiteral("Opzioni titolo"),
                                          {QStringLiteral("Titolo solo sulla prima pagina"),
                                           QStringLiteral("Titolo su tutte le pagine"),
                                           QStringLiteral("Titolo su nessuna pagina")},
                                          GruppoOpzioniTitolo, QStringLiteral("RadioGroupOpzioniTitolo"));
    RadioGroupOpzioniSaldi = gruppoRadio(this, QStringLiteral("Opzioni saldi"),
                                         {QStringLiteral("Saldo su colonna con importo minore"),
                                          QStringLiteral("Saldo su colonna con importo maggiore")},
                                         GruppoOpzioniSaldi, QStringLiteral("RadioGroupOpzioniSaldi"));

    auto *esclusioni = new QGroupBox(QStringLiteral("Esclusioni"), this);
    esclusioni->setObjectName(QStringLiteral("GroupBoxEsclusioni"));
    auto *ve = new QVBoxLayout(esclusioni);
    ve->setSpacing(2);
    auto check = [&](QWidget *parent, const QString &testo, const char *nome) {
        auto *c = new QCheckBox(testo, parent);
        c->setObjectName(QString::fromLatin1(nome));
        return c;
    };
    CheckEscludiClienti = check(esclusioni, QStringLiteral("Escludi clienti"), "CheckEscludiClienti");
    CheckEscludiFornitori = check(esclusioni, QStringLiteral("Escludi fornitori"), "CheckEscludiFornitori");
    CheckEscludiSenzaMovimenti =
        check(esclusioni, QStringLiteral("Escludi partitari senza movimenti"), "CheckEscludiSenzaMovimenti");
    // Accounts without movements are left out unless the user asks for them; the other exclusions
    // start unticked.
    CheckEscludiSenzaMovimenti->setChecked(true);
    CheckEscludiConTag = check(esclusioni, QStringLiteral("Escludi Sottoconti con Tag"), "CheckEscludiConTag");
    EditTag = new QLineEdit(esclusioni);
    EditTag->setObjectName(QStringLiteral("EditTag"));
    CheckEscludiPareggio = check(esclusioni, QStringLiteral("Escludi partitari a pareggio"), "CheckEscludiPareggio");
    ve->addWidget(CheckEscludiClienti);
    ve->addWidget(CheckEscludiFornitori);
    ve->addWidget(CheckEscludiSenzaMovimenti);
    auto *ht = new QHBoxLayout;
    ht->addWidget(CheckEscludiConTag);
    ht->addWidget(EditTag, 1);
    ve->addLayout(ht);
    ve->addWidget(CheckEscludiPareggio);

    auto *totali = new QGroupBox(QStringLiteral("Opzioni totali"), this);
    totali->setObjectName(QStringLiteral("GroupBoxOpzioniTotali"));
    auto *vt = new QVBoxLayout(totali);
    vt->setSpacing(2);
    CheckTotaliInizioAnno = check(totali, QStringLiteral("Riporta Totali da inizio anno"), "CheckTotaliInizioAnno");
    CheckTotaliInizioAnno->setChecked(true);
    CheckRiportaIntPrimoConto = check(totali, QStringLiteral("Riporta intestazione del primo conto stampato"),
                                      "CheckRiportaIntPrimoConto");
    LabelRiportaIntPrimoConto = new QLabel(QStringLiteral("nella pagina"), totali);
    LabelRiportaIntPrimoConto->setObjectName(QStringLiteral("LabelRiportaIntPrimoConto"));
    LabelRiportaIntPrimoConto->setIndent(22);
    vt->addWidget(CheckTotaliInizioAnno);
    vt->addWidget(CheckRiportaIntPrimoConto);
    vt->addWidget(LabelRiportaIntPrimoConto);

    auto *griglia = new QGridLayout;
    griglia->addWidget(RadioGroupTipoReport, 0, 0);
    griglia->addWidget(RadioGroupTipoNumero, 0, 1);
    griglia->addWidget(RadioGroupOpzioniTitolo, 1, 0);
    griglia->addWidget(RadioGroupOrdinamento, 1, 1);
    griglia->addWidget(esclusioni, 2, 0);
    auto *destra = new QVBoxLayout;
    destra->addWidget(totali);
    destra->addWidget(RadioGroupOpzioniSaldi);
    griglia->addLayout(destra, 2, 1);
    principale->addLayout(griglia);

    // Commands.
    auto *hb = new QHBoxLayout;
    const auto comandi = journal::ComandiStampa::Crea(this, hb);
    ButtonVisualizza = comandi.Visualizza;
    ButtonStampa = comandi.Stampa;
    ButtonEditaReport = comandi.EditaReport;
    ButtonPersIntestaz = comandi.PersIntestaz;
    ButtonEsporta = journal::Pulsante(this, hb, QStringLiteral("Esporta"), "ButtonEsporta");
    // What it should export is not settled: no action yet.
    ButtonEsporta->setEnabled(false);
    hb->addStretch(1);
    ButtonChiudi = journal::Pulsante(this, hb, QStringLiteral("&Chiudi"), "ButtonChiudi");
    principale->addLayout(hb);

    TimerContoIniziale = new QTimer(this);
    TimerContoFinale = new QTimer(this);
    // Both account fields get the same behaviour, each with its own timer, so typing in one does
    // not delay the lookup of the other.
    for (auto [edit, descr, timer] : {std::tuple{EditContoIniziale, EditDescrContoIniziale, TimerContoIniziale},
                                      std::tuple{EditContoFinale, EditDescrContoFinale, TimerContoFinale}}) {
        timer->setSingleShot(true);
        // The lookup waits for 200 ms without changes: each keystroke starts the wait again, so a
        // code typed quickly is looked up once and not at every character.
        timer->setInterval(200);
        // The lambdas capture these plain copies because structured bindings cannot be captured
        // before C++20.
        QLineEdit *e = edit, *d = descr;
        QTimer *t = timer;
        // The old description is cleared at once, so it never stands beside a code it does not
        // belong to. textChanged is also emitted by setText, so a code set by cerca or normalizza
        // gets its description by this same route.
        connect(e, &QLineEdit::textChanged, this, [d, t] {
            t->stop();
            d->clear();
            t->start();
        });
        connect(t, &QTimer::timeout, this, [this, e, d] { ui::guard([&] { decodifica(e, d); }); });
        connect(e, &QLineEdit::returnPressed, this, [this, e] { ui::guard([&] { normalizza(e); }); });
        // Return emits both returnPressed and editingFinished, so normalizza can run twice in a
        // row; it leaves the field alone when the text is already the full code.
        connect(e, &QLineEdit::editingFinished, this, [this, e] { ui::guard([&] { normalizza(e); }); });
    }
    connect(ButtonContoIniziale, &QPushButton::clicked, this, [this] { ui::guard([this] { cerca(EditContoIniziale); }); });
    connect(ButtonContoFinale, &QPushButton::clicked, this, [this] { ui::guard([this] { cerca(EditContoFinale); }); });
    connect(GruppoTipoReport, &QButtonGroup::idClicked, this, [this](int) { TipoReportClick(); });
    comandi.Collega(this, [this](journal::AzioneStampa a) { Esegui(a); }, [this] { PersIntestazClick(); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);

    // This comes last because it writes into the groups and fields created above.
    Inizializzazione();
}

TStPartMultiForm::~TStPartMultiForm() = default;

// Sets the title and the starting values taken from the session. It drops cards calculated
// earlier, so m_partitari starts empty.
void TStPartMultiForm::Inizializzazione()
{
    TTabXForm *s = session();
    setWindowTitle(QStringLiteral("Stampa partitari multipli - Utente: ") + s->GetNomeUser() +
                   QStringLiteral(" - Ditta: ") + s->DittaCorrente);
    dialogs::CaricaIcona(this);
    m_partitari.clear();
    bool ok = false;
    const int saldi = s->ValoreTabX(QStringLiteral("ColonnaRiportoSaldo"), false).trimmed().toInt(&ok);
    // Only a stored 1 selects the second choice; a missing, non-numeric or different value falls
    // back to the first.
    GruppoOpzioniSaldi->button(ok && saldi == 1 ? 1 : 0)->setChecked(true);
    EditDataIniziale->setText(s->ValoreTabX(QStringLiteral("DataInizioPartitarioDefault"), false));
    restorePosition();
}

// Completes an account code in place. The caller's string changes only on success and then holds
// the code as DecodificaConto returned it; blank or unknown input gives false and leaves it
// untouched.
bool TStPartMultiForm::AgganciaConto(QString &conto)
{
    if (conto.trimmed().isEmpty())
        return false;
    QString codice = conto.trimmed(), descrizione;
    if (!m_dm->DecodificaConto(codice, descrizione))
        return false;
    conto = codice;
    return true;
}

void TStPartMultiForm::decodifica(QLineEdit *edit, QLineEdit *descrizione)
{
    const QString testo = edit->text();
    if (testo.trimmed().isEmpty())
        return;
    QString codice = testo, d;
    // DecodificaConto may rewrite the code it receives. The description is shown only if the code
    // comes back exactly as typed: if "12" were completed to another code, nothing would appear
    // yet, and the description would follow once normalizza had put the full code in the field.
    if (m_dm->DecodificaConto(codice, d) && codice == testo)
        descrizione->setText(d);
}

void TStPartMultiForm::normalizza(QLineEdit *edit)
{
    QString testo = edit->text();
    // The comparison avoids a needless setText, which would move the cursor to the end and clear
    // the undo history even with the same text. An invalid code stays as typed and without a
    // message; CalcolaPartitari reports it when a print command is given.
    if (AgganciaConto(testo) && testo != edit->text())
        edit->setText(testo);
}

// Opens the account search through a hook that may not be set, in which case the user is told that
// it is not available. An empty result leaves the field as it was.
void TStPartMultiForm::cerca(QLineEdit *edit)
{
    const auto &cerca = ledger::finestreContabili().CercaSottoconto;
    if (!cerca) {
        ui::warning(ledger::MsgNonDisponibile());
        return;
    }
    const QString codice = cerca(this, *m_dm, edit->text());
    if (!codice.isEmpty())
        edit->setText(codice);
}

// F4 in an account field acts as a click on its search button. Returning true consumes the key, so
// the field does not process it as well; everything else goes on to the base class.
bool TStPartMultiForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F4) {
        if (o == EditContoIniziale) {
            ButtonContoIniziale->click();
            return true;
        }
        if (o == EditContoFinale) {
            ButtonContoFinale->click();
            return true;
        }
    }
    return ModuleWindow::eventFilter(o, e);
}

// Report 3 (id 2) is only for customers and suppliers, so the options that make no sense with it
// are disabled.
void TStPartMultiForm::TipoReportClick()
{
    const bool clifor = GruppoTipoReport->checkedId() == 2;
    for (QWidget *w : std::initializer_list<QWidget *>{CheckEscludiClienti, CheckEscludiFornitori,
                                                       RadioGroupOpzioniTitolo, RadioGroupTipoNumero,
                                                       CheckRiportaIntPrimoConto, LabelRiportaIntPrimoConto})
        w->setEnabled(!clifor);
    // Disabling a box does not untick it, and CalcolaPartitari reads the ticks whatever their
    // enabled state: left ticked, both exclusions together would contradict a report made only of
    // customers and suppliers. Going back to another report enables the boxes again but does not
    // restore the ticks.
    if (clifor) {
        CheckEscludiClienti->setChecked(false);
        CheckEscludiFornitori->setChecked(false);
    }
}

// Prepares everything a print command needs and returns true only with at least one card in
// m_partitari and the options in m_stampa. Every false return comes after a message or after the
// user's own refusal, so the caller has nothing to report. The checks run from the cheapest to the
// slowest, with the long calculation last.
bool TStPartMultiForm::CalcolaPartitari()
{
    // 1-4: what was typed.
    QString inizio = EditContoIniziale->text();
    if (inizio.trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Specificare un conto iniziale"));
        return false;
    }
    // The completion works on a local copy, so the query gets the full code even if the field
    // still shows a shorter one.
    if (!AgganciaConto(inizio)) {
        ui::warning(QStringLiteral("Conto iniziale non valido"));
        return false;
    }
    QString fine = EditContoFinale->text();
    if (fine.trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Specificare un conto finale"));
        return false;
    }
    if (!AgganciaConto(fine)) {
        ui::warning(QStringLiteral("Conto finale non valido"));
        return false;
    }
    const QString ti = EditDataIniziale->text().trimmed(), tf = EditDataFinale->text().trimmed();
    // A blank date is allowed and becomes a null QDate. Since an unreadable date is invalid too,
    // the checks below also look at the text to tell the two apart.
    const QDate dataInizio = ti.isEmpty() ? QDate() : fmt::strToDate(ti);
    const QDate dataFine = tf.isEmpty() ? QDate() : fmt::strToDate(tf);
    if (!ti.isEmpty() && !dataInizio.isValid()) {
        ui::warning(QStringLiteral("Data iniziale non valida"));
        return false;
    }
    if (!tf.isEmpty() && !dataFine.isValid()) {
        ui::warning(QStringLiteral("Data finale non valida"));
        return false;
    }
    // The order is checked only when both dates are given; a period of a single day is accepted.
    if (dataInizio.isValid() && dataFine.isValid() && dataInizio > dataFine) {
        ui::warning(QStringLiteral("Periodo non valido"));
        return false;
    }
    if (CheckEscludiConTag->isChecked() && EditTag->text().isEmpty()) {
        ui::warning(QStringLiteral("Per l'esclusione Sottoconti con tag, è necessario specificare il tag"));
        return false;
    }

    // 5: the accounts, every value bound.
    const int tipoReport = GruppoTipoReport->checkedId();
    journal::partitari::CriteriConti criteri;
    criteri.inizio = inizio;
    criteri.fine = fine;
    criteri.soloClientiFornitori = tipoReport == 2;
    criteri.escludiClienti = CheckEscludiClienti->isChecked();
    criteri.escludiFornitori = CheckEscludiFornitori->isChecked();
    // The tag is passed on only when its box is ticked, so text left in the field does not exclude
    // anything by itself.
    if (CheckEscludiConTag->isChecked())
        criteri.tagEscluso = EditTag->text();
    criteri.perDescrizione = GruppoOrdinamento->checkedId() == 1;
    using Conto = journal::partitari::Conto;
    const std::vector<Conto> conti =
        journal::partitari::SottocontiDaStampare(m_dm->Archivio(), m_dm->TransazionePrincipale(), criteri);
    // 6-7.
    if (conti.empty()) {
        ui::warning(QStringLiteral("Non sono stati individuati conti con i criteri impostati"));
        return false;
    }
    const int n = int(conti.size());
    // The user sees the number of accounts before the long part starts. A refusal here leaves the
    // cards of the previous run untouched, as they are cleared only further down.
    if (!ui::ask(QStringLiteral("Avviare il calcolo partitari per i ") + numero(n) +
                 QStringLiteral(" conti individuati con i ") + QStringLiteral("criteri impostati?")))
        return false;

    // 8-9: one calculator for every card.
    auto avviso = std::make_unique<TComunicazioneForm>(this, QStringLiteral("Calcolo partitari in corso"), true);
    avviso->show();
    ::journal::partitario::TCalcolaPartitario calcolo(nullptr, m_dm);
    calcolo.DataInizio = dataInizio;
    calcolo.DataFine = dataFine;
    calcolo.RiportaTotaliIniziali = CheckTotaliInizioAnno->isChecked();
    // The calculator reports its progress to the notice window. It is declared after that window,
    // so it is destroyed before it on every return.
    calcolo.Avanzamento = avviso->Avanzamento();
    m_partitari.clear();
    // One slot for each account, at the same index, keeps the cards in the order returned by the
    // query.
    std::vector<::journal::partitario::TInfoPartitario> info(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Conto &c = conti[size_t(i)];
        avviso->SettaMessaggio(QStringLiteral("Calcolo partitario conto\r") + c.codice + QStringLiteral(" - ") +
                               c.descrizione + QStringLiteral("\r(") + numero(i + 1) + QStringLiteral(" di ") +
                               numero(n) + QStringLiteral(")"));
        // The loop keeps the event loop from running, so the new message is painted only because
        // pending events are processed here.
        QCoreApplication::processEvents();
        ::journal::partitario::TInfoPartitario &ip = info[size_t(i)];
        // The card is reset first and then given its account, which is the only way Calcola learns
        // which account to work on.
        m_dm->ResetPartitario(ip.Partitario);
        ip.Partitario.Conto = c.codice;
        calcolo.Calcola(ip.Partitario);
        // A card is excluded if either ticked condition holds. With the balance option, debit 500
        // and credit 500 exclude it, and so do two zero totals, even when cards without movements
        // are otherwise kept.
        ip.Escluso = (CheckEscludiSenzaMovimenti->isChecked() && ip.Partitario.Righe.empty()) ||
                     (CheckEscludiPareggio->isChecked() && ip.Partitario.TotaleDare == ip.Partitario.TotaleAvere);
    }

    // 10-11.
    avviso->SettaMessaggio(QStringLiteral("Valutazione esclusioni"));
    avviso->MostraBarra(false);
    QCoreApplication::processEvents();
    // The cards are moved, not copied, so their rows are not duplicated in memory; `info` must not
    // be used for them afterwards. Their order is preserved.
    for (::journal::partitario::TInfoPartitario &ip : info)
        if (!ip.Escluso)
            m_partitari.push_back(std::move(ip.Partitario));
    if (m_partitari.empty()) {
        // The progress notice is hidden before the warning, so that the two do not stand on screen
        // together. On the other returns it goes away when it is destroyed.
        avviso->hide();
        ui::warning(QStringLiteral("Nessun conto da stampare (verificare le opzioni di esclusione)"));
        return false;
    }
    avviso->SettaMessaggio(QStringLiteral("Inizializzazione stampa"));
    m_stampa.TipoReport = tipoReport;
    const int tipoNumero = GruppoTipoNumero->checkedId();
    // This window lists the first two number types in the opposite order to the single-card
    // window, whose ids go to the print job unchanged. Ids 0, 1 and 2 therefore become 1, 0 and 2:
    // "Numero Registrazione" is id 0 here but 1 for the print job.
    m_stampa.TipoNumero = tipoNumero == 0 ? 1 : tipoNumero == 1 ? 0 : 2;
    m_stampa.OpzioneTitolo = GruppoOpzioniTitolo->checkedId();
    m_stampa.OpzioneSaldi = GruppoOpzioniSaldi->checkedId();
    m_stampa.RiportaIntPrimoConto = CheckRiportaIntPrimoConto->isChecked();
    return true;
}

// Each command calculates the cards again, and so asks for confirmation again: the input may have
// changed since the last run.
void TStPartMultiForm::Esegui(journal::AzioneStampa azione)
{
    if (CalcolaPartitari())
        journal::EseguiStampa(azione, m_stampa, m_partitari);
}

void TStPartMultiForm::VisualizzaClick() { Esegui(journal::AzioneStampa::Visualizza); }
void TStPartMultiForm::StampaClick() { Esegui(journal::AzioneStampa::Stampa); }
void TStPartMultiForm::EditaReportClick() { Esegui(journal::AzioneStampa::EditaReport); }
void TStPartMultiForm::PersIntestazClick() { journal::MostraIntestazioniPartitari(this, m_dm); }

// Creates the window without a parent and returns it, without calling show itself. qobject_cast
// yields null both for a null pointer and for an object of another class, and in either case no
// window is created.
ModuleWindow *ShowStPartMultiForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    if (!dm)
        return nullptr;
    return new TStPartMultiForm(nullptr, dm);
}

} // namespace journal
