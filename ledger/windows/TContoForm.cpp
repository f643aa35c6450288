/*
 * Lets the user choose or create the account linked to one customer or supplier. The constructor
 * builds the widgets, then loads the current account or, failing that, proposes values for a new
 * one. Ok composes the code from the chosen group and the sottoconto, then creates the account,
 * updates its description or offers to load the existing one. The rows of the combo and the
 * entries of m_gruppi share their indexes, and every step that goes from a row to a code relies on
 * it.
 */
#include "ledger/windows/TContoForm.h"
#include "framework/dbutil/Descrizioni.h"
#include "platform/core/Testo.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "framework/widgets/Campi.h"
#include "ledger/NaturaConto.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"
#include "platform/db/ReadScope.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ledger {

namespace {
QPushButton *didascalia(QWidget *p, const QString &testo, QWidget *controllo)
{
    return BottoneDidascalia(p, testo, controllo);
}

// A null amount is shown as 0, the same text a new account starts with.
QString numero(const QVariant &v) { return v.isNull() ? QStringLiteral("0") : fmt::floatToStr(v.toDouble()); }
} // namespace

// A tipo other than 1 is treated as 0, customer. The widgets must exist before apri fills them.
TContoForm::TContoForm(QWidget *owner, TDataModuleQuadrel *dm, const QString &soggetto, const QString &contoAttuale,
                       int tipo)
    : QDialog(owner), m_dm(dm), m_soggetto(soggetto), m_contoAttuale(contoAttuale), m_tipo(tipo == 1 ? 1 : 0)
{
    costruisci();
    apri(soggetto);
}

TContoForm::~TContoForm() = default;

void TContoForm::costruisci()
{
    setObjectName("TContoForm");
    setWindowTitle("Conto");
    dialogs::CaricaIcona(this, "Grafica\\PCONTI.ICO");
    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    EditPersona = CampoTesto(this, "EditPersona", true);
    MemoRagSoc = new QPlainTextEdit(this);
    MemoRagSoc->setObjectName("MemoRagSoc");
    MemoRagSoc->setReadOnly(true);
    MemoRagSoc->setFocusPolicy(Qt::NoFocus);
    MemoRagSoc->setMaximumHeight(48);
    ComboMastroConto = new QComboBox(this);
    ComboMastroConto->setObjectName("ComboMastroConto");
    EditSottoConto = CampoTesto(this, "EditSottoConto", false, 6);
    EditSottoConto->setMaximumWidth(90);
    EditDescrizione = CampoTesto(this, "EditDescrizione", false, 30);
    EditNatura = CampoTesto(this, "EditNatura", true);
    EditNatura->setMaximumWidth(50);
    int r = 0;
    g->addWidget(new QLabel("Persona", this), r, 0);
    g->addWidget(EditPersona, r++, 1);
    g->addWidget(MemoRagSoc, r++, 1, 1, 2);
    g->addWidget(didascalia(this, "Mastro e Conto", ComboMastroConto), r, 0);
    g->addWidget(ComboMastroConto, r++, 1, 1, 2);
    g->addWidget(didascalia(this, "Sottoconto", EditSottoConto), r, 0);
    g->addWidget(EditSottoConto, r++, 1);
    g->addWidget(didascalia(this, "Descrizione", EditDescrizione), r, 0);
    g->addWidget(EditDescrizione, r++, 1, 1, 2);
    g->addWidget(new QLabel("Natura", this), r, 0);
    g->addWidget(EditNatura, r++, 1);
    v->addLayout(g);

    auto *p = new QGridLayout;
    p->addWidget(new QLabel("Progressivi:", this), 0, 0);
    p->addWidget(new QLabel("Dare", this), 0, 1);
    p->addWidget(new QLabel("Avere", this), 0, 2);
    // The two fields are taken by reference, so each call stores the new widgets in the dialog's
    // own members.
    auto riga = [&](int i, const char *testo, QLineEdit *&dare, QLineEdit *&avere, const char *nd, const char *na) {
        dare = CampoTesto(this, nd, true);
        avere = CampoTesto(this, na, true);
        dare->setAlignment(Qt::AlignRight);
        avere->setAlignment(Qt::AlignRight);
        p->addWidget(new QLabel(testo, this), i, 0);
        p->addWidget(dare, i, 1);
        p->addWidget(avere, i, 2);
    };
    riga(1, "Anno precedente:", EditTotaleAPDare, EditTotaleAPAvere, "EditTotaleAPDare", "EditTotaleAPAvere");
    riga(2, "Anno in corso:", EditProgrDare, EditProgrAvere, "EditProgrDare", "EditProgrAvere");
    riga(3, "Saldo apertura:", EditSaldoAperturaDare, EditSaldoAperturaAvere, "EditSaldoAperturaDare",
         "EditSaldoAperturaAvere");
    EditDataUltimoAgg = CampoTesto(this, "EditDataUltimoAgg", true);
    p->addWidget(new QLabel("Ultimo agg.", this), 4, 0);
    p->addWidget(EditDataUltimoAgg, 4, 1);
    v->addLayout(p);

    auto *h = new QHBoxLayout;
    h->addStretch(1);
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton("Annulla", this);
    ButtonCancel->setObjectName("ButtonCancel");
    h->addWidget(ButtonOk);
    h->addWidget(ButtonCancel);
    v->addLayout(h);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 380);
}

// Fills the name and the list of groups first, since both the loading of the current account and
// the proposed values depend on them.
void TContoForm::apri(const QString &soggetto)
{
    EditPersona->setText(soggetto);
    db::Database &d = m_dm->Archivio();
    const dbutil::Descrizione ragioneSociale =
        dbutil::LeggiDescrizione(d, {.tabella = m_tipo == 0 ? "CLIENTI" : "FORNITO", .colonna = "RAGSOC"}, soggetto);
    if (ragioneSociale.trovata)
        MemoRagSoc->setPlainText(platform::primiCaratteri(ragioneSociale.testo(), 64));
    // Row 0 is blank in both lists. Whatever is added to one must be added to the other, or a row
    // would yield the code of another group.
    m_gruppi = QStringList{QString()};
    ComboMastroConto->addItem(QString());
    {
        // One read transaction serves all the description lookups of the loop and ends with this
        // block.
        db::ReadScope l(d);
        TTabXForm *s = m_dm->Sessione();
        for (int i = 1; i <= 5; ++i) {
            // The name joins the number and the kind: Mastro1Cli for the first customer setting,
            // Mastro5For for the last supplier one.
            const QString valore =
                s->ValoreTabX(QStringLiteral("Mastro%1%2").arg(i).arg(m_tipo == 0 ? "Cli" : "For"), false).trimmed();
            // Empty settings take no row, so a row number is not a setting number: with only
            // settings 1 and 3 filled, they are rows 1 and 2.
            if (valore.isEmpty())
                continue;
            m_gruppi << valore;
            const dbutil::Descrizione r = dbutil::LeggiDescrizione(l.transaction(), {"PCONTI"}, valore);
            // A group without a description in the chart is still offered, by its code alone.
            ComboMastroConto->addItem(r.trovata ? valore + " - " + r.testo() : valore);
        }
    }
    // Qt selects the first item added to an empty combo, so the choice is removed here.
    ComboMastroConto->setCurrentIndex(-1);

    // When the current account is no longer in the chart the loading fails, and the values for a
    // new account are proposed instead.
    if (!m_contoAttuale.isEmpty() && CaricaDatiConto(m_contoAttuale))
        return;
    // The sottoconto is proposed from the subject's code, brought to six characters: 123 becomes
    // 000123, and 12345678 keeps its last six, 345678.
    EditSottoConto->setText(soggetto.size() < 7 ? soggetto.rightJustified(6, '0') : soggetto.right(6));
    QString riga;
    EstraiRigaTesto(MemoRagSoc->toPlainText(), riga, 0, 30);
    EditDescrizione->setText(platform::primiCaratteri(riga.trimmed(), 30));
    // Customers are assets and suppliers liabilities. This text is for display: CreaConto passes
    // the kind of subject, not the content of this field.
    EditNatura->setText(m_tipo == 0 ? ledger::natura::PatrimonialeAttivo : ledger::natura::PatrimonialePassivo);
    EditDataUltimoAgg->setText(fmt::dateToStr(QDate::currentDate()));
    for (QLineEdit *e : {EditTotaleAPDare, EditTotaleAPAvere, EditProgrDare, EditProgrAvere, EditSaldoAperturaDare,
                         EditSaldoAperturaAvere})
        e->setText("0");
}

void TContoForm::LPad(const QString &testo, int lunghezza, QString &out, QChar carattere)
{
    // Pads on the left but never cuts: 42 brought to 5 gives 00042, while a longer text is
    // returned whole.
    out = testo.size() >= lunghezza ? testo : QString(lunghezza - testo.size(), carattere) + testo;
}

void TContoForm::OttieniConto(QString &codice) const
{
    QString gruppo, sotto;
    // Group 10020 and sottoconto 7 give 10020000007. With nothing selected, value() returns an
    // empty text for index -1 and the group becomes 00000, so ButtonOkClick refuses that case
    // before asking for the code.
    LPad(m_gruppi.value(ComboMastroConto->currentIndex()), 5, gruppo, '0');
    LPad(EditSottoConto->text().trimmed(), 6, sotto, '0');
    codice = gruppo + sotto;
}

bool TContoForm::VerificaEsistenzaConto(const QString &codice)
{
    return ledger::PianoDeiConti(m_dm->Archivio()).Esiste(codice);
}

bool TContoForm::CaricaDatiConto(const QString &codice)
{
    // An unknown code returns false before any field is touched.
    const auto c = ledger::PianoDeiConti(m_dm->Archivio()).Leggi(codice);
    if (!c)
        return false;
    // An account whose mastro and conto are not among the configured groups gives -1, so no group
    // is shown and Ok asks for one.
    ComboMastroConto->setCurrentIndex(m_gruppi.indexOf(c->mastro + c->conto));
    // An account with neither mastro nor conto matches the blank row, which is turned into no
    // selection.
    if (ComboMastroConto->currentIndex() == 0)
        ComboMastroConto->setCurrentIndex(-1);
    EditSottoConto->setText(c->sottoconto);
    EditDescrizione->setText(c->descrizione);
    EditNatura->setText(c->natura);
    EditTotaleAPDare->setText(numero(c->totaleAPDare));
    EditTotaleAPAvere->setText(numero(c->totaleAPAvere));
    EditProgrDare->setText(numero(c->progrDare));
    EditProgrAvere->setText(numero(c->progrAvere));
    EditSaldoAperturaDare->setText(numero(c->saldoAperturaDare));
    EditSaldoAperturaAvere->setText(numero(c->saldoAperturaAvere));
    EditDataUltimoAgg->setText(c->dataUltimoAggiornamento.isNull() ? QString()
                                                                    : fmt::dateToStr(c->dataUltimoAggiornamento));
    return true;
}

void TContoForm::CreaConto()
{
    QString codice;
    OttieniConto(codice);
    // Only the code, the description and the kind of subject are passed on; the amounts on screen
    // are not.
    ledger::PianoDeiConti(m_dm->Archivio()).CreaSottoconto(codice, EditDescrizione->text(), m_tipo == 1);
}

// Returns true when the user accepts the existing account, and the callers then close the dialog.
// Loading replaces the typed description with the stored one. A No leaves the fields as typed.
bool TContoForm::caricaEsistente(const QString &codice)
{
    if (!ui::ask("Attenzione: impossibile creare il conto impostato perchè esistente. Carico il conto esistente?"))
        return false;
    CaricaDatiConto(codice);
    return true;
}

void TContoForm::ButtonOkClick()
{
    // Index -1 means no selection and 0 is the blank row; neither names a group.
    if (ComboMastroConto->currentIndex() <= 0 || EditSottoConto->text().trimmed().isEmpty())
        return ui::warning("Attenzione: dati incompleti per creare un nuovo conto");
    QString codice;
    OttieniConto(codice);
    try {
        // The comparison uses the padded code, so a sottoconto typed as 7 counts as 000007.
        if (!m_contoAttuale.isEmpty() && codice != m_contoAttuale) {
            // Answering No keeps the current account: nothing is written and
            // the dialog stays open.
            if (!ui::ask("Abbandono il conto \"" + m_contoAttuale + "\" e creo il \"" + codice +
                         "\" a cui collegare il soggetto?"))
                return;
            if (VerificaEsistenzaConto(codice)) {
                if (caricaEsistente(codice))
                    accept();
                return;
            }
            CreaConto();
            accept();
            return;
        }
        // From here the code is the current one, so an account already in the chart only has its
        // description updated.
        if (!m_contoAttuale.isEmpty()) {
            if (!VerificaEsistenzaConto(codice)) {
                // The current code names no account: it is created, so that
                // the code handed back always names one.
                CreaConto();
                accept();
                return;
            }
            ledger::PianoDeiConti(m_dm->Archivio()).AggiornaDescrizione(codice, EditDescrizione->text());
            accept();
            return;
        }
        // The subject had no account yet, so there is nothing to abandon and no question about it.
        if (VerificaEsistenzaConto(codice)) {
            if (caricaEsistente(codice))
                accept();
            return;
        }
        CreaConto();
        accept();
    } catch (const db::Error &e) {
        // In each branch accept() follows the database work, so an error skips it and the dialog
        // stays open with what was typed.
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante la creazione del conto:\n"), e));
    }
}

} // namespace ledger
