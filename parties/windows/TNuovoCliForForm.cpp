/*
 * Lets the user choose how a new customer or supplier code is composed, and returns that code. The
 * proponi functions run the dialog; ButtonOkClick checks the chosen range, asks the data module
 * for a code and, when asked to, has NuovoDaPI create the record from its VAT number through an
 * external program. Only when all this has worked is the choice saved as the next default and the
 * dialog accepted. The checks report by throwing Avviso, which their callers turn into messages.
 */
#include "parties/windows/TNuovoCliForForm.h"
#include "parties/windows/TNuovoDaPIParamForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "parties/LettureSoggetti.h"
#include "parties/TDataModuleCliForF.h"
#include "parties/TVostracFacade.h"
#include "platform/core/Segreto.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace parties {

namespace {
// A type of its own lets ButtonVerificaPIClick catch the refusals of the checks and leave other
// exceptions, such as those of the database, to ui::guard.
struct Avviso : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// toStdString writes UTF-8 and testo reads UTF-8 back, so accented letters in the messages survive
// the trip through the exception.
[[noreturn]] void avviso(const QString &m) { throw Avviso(m.toStdString()); }
QString testo(const std::exception &e) { return QString::fromUtf8(e.what()); }
} // namespace

// Any tipo other than F means customers.
TNuovoCliForForm::TNuovoCliForForm(QWidget *owner, TDataModuleCliForF *dm, char tipo)
    : QDialog(owner), m_dm(dm), m_clienti(tipo != 'F')
{
    setObjectName(QStringLiteral("TNuovoCliForForm"));
    setWindowTitle(QStringLiteral("Nuovo"));
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\TURVAMEX.ICO"));
    const QString suffisso = m_clienti ? QStringLiteral("Clienti") : QStringLiteral("Fornitori");
    // The stored names count from 1 and the array from 0: for customers, m_range[0] comes from
    // NomeRangeClienti1, InizioRangeClienti1 and FineRangeClienti1. A range without a name is
    // shown as "Range 1" and so on.
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        m_range[i].nome = dm->ValoreTabX("NomeRange" + suffisso + n, false);
        if (m_range[i].nome.isEmpty())
            m_range[i].nome = "Range " + n;
        m_range[i].inizio = dm->ValoreTabX("InizioRange" + suffisso + n, false);
        m_range[i].fine = dm->ValoreTabX("FineRange" + suffisso + n, false);
    }

    RadioCriterio = new QGroupBox(QStringLiteral(" Criterio di autocomposizione codice "), this);
    RadioCriterio->setObjectName(QStringLiteral("RadioCriterio"));
    auto *rv = new QVBoxLayout(RadioCriterio);
    m_gruppo = new QButtonGroup(this);
    // The button's id is the criterion number: 0 is no range, and id i belongs to m_range[i - 1].
    for (int i = 0; i < 4; ++i) {
        Criteri[i] = new QRadioButton(i == 0 ? QStringLiteral("Nessun range") : m_range[i - 1].nome, RadioCriterio);
        Criteri[i]->setObjectName(QStringLiteral("RadioCriterio%1").arg(i));
        m_gruppo->addButton(Criteri[i], i);
        rv->addWidget(Criteri[i]);
    }
    bool ok = false;
    const int predefinito =
        dm->ValoreTabX(m_clienti ? QStringLiteral("RangeDefaultCli") : QStringLiteral("RangeDefaultFor"), true).toInt(&ok);
    // A default that is not a number becomes 0. A number outside 0 to 3 is ignored by
    // SettaCriterio, so no button is checked; ButtonOkClick allows for that.
    SettaCriterio(ok ? predefinito : 0);

    CheckNuovoDaPI = new QCheckBox(QStringLiteral("Nuovo da Partita IVA"), this);
    CheckNuovoDaPI->setObjectName(QStringLiteral("CheckNuovoDaPI"));
    // Hidden until proponi shows it, and CreatoDaPI counts the tick only while it is offered. The
    // group below follows the tick, through the toggled connection.
    CheckNuovoDaPI->setVisible(false);
    GroupNuovoDaPI = new QGroupBox(QStringLiteral(" Nuovo da Partita IVA"), this);
    GroupNuovoDaPI->setObjectName(QStringLiteral("GroupNuovoDaPI"));
    GroupNuovoDaPI->setVisible(false);
    EditPI = new QLineEdit(GroupNuovoDaPI);
    EditPI->setObjectName(QStringLiteral("EditPI"));
    EditPI->setMaxLength(11);
    ButtonVerificaPI = new QPushButton(QStringLiteral("Verifica esistenza P.I."), GroupNuovoDaPI);
    CheckForzaNuovo = new QCheckBox(QStringLiteral("Forza nuovo ins. cli. anche se esiste già"), GroupNuovoDaPI);
    CheckForzaNuovo->setObjectName(QStringLiteral("CheckForzaNuovo"));
    ButtonParametri = new QPushButton(QStringLiteral("Parametri"), GroupNuovoDaPI);
    ButtonHelp = new QPushButton(QStringLiteral("?"), GroupNuovoDaPI);
    auto *g = new QVBoxLayout(GroupNuovoDaPI);
    auto *riga = new QHBoxLayout;
    riga->addWidget(new QLabel(QStringLiteral("P.I.:"), GroupNuovoDaPI));
    riga->addWidget(EditPI);
    riga->addWidget(ButtonVerificaPI);
    g->addLayout(riga);
    g->addWidget(CheckForzaNuovo);
    auto *riga2 = new QHBoxLayout;
    riga2->addWidget(ButtonParametri);
    riga2->addWidget(ButtonHelp);
    riga2->addStretch(1);
    g->addLayout(riga2);

    ButtonOk = new QPushButton(QStringLiteral("&Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("&Annulla"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setAutoDefault(false);
    // Without this, Enter while one of these buttons has the focus would press it instead of Ok.
    for (QPushButton *b : {ButtonVerificaPI, ButtonParametri, ButtonHelp})
        b->setAutoDefault(false);
    auto *v = new QVBoxLayout(this);
    v->addWidget(RadioCriterio);
    v->addWidget(CheckNuovoDaPI);
    v->addWidget(GroupNuovoDaPI);
    auto *b = new QHBoxLayout;
    b->addStretch(1);
    b->addWidget(ButtonOk);
    b->addWidget(ButtonCancel);
    v->addLayout(b);
    // Keeps the dialog at the size its contents ask for, so it grows and shrinks as the VAT number
    // group appears and disappears.
    v->setSizeConstraint(QLayout::SetFixedSize);

    connect(CheckNuovoDaPI, &QCheckBox::toggled, GroupNuovoDaPI, &QWidget::setVisible);
    connect(ButtonVerificaPI, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonVerificaPIClick(); }); });
    connect(ButtonParametri, &QPushButton::clicked, this, [this] {
        ui::guard([this] {
            TNuovoDaPIParamForm p(this, m_dm);
            ui::execModal(&p);
        });
    });
    connect(ButtonHelp, &QPushButton::clicked, this, [] {
        ui::information(QStringLiteral("La funzione NUOVO DA PARTITA IVA funziona attraverso un servizio web che fornisce "
                                       "i dati di un soggetto a partire dalla partita iva.\n"
                                       "Il servizio è a pagamento: il contratto con il fornitore del servizio dà la "
                                       "chiave da inserire in \"Parametri\".\n"
                                       "Il collegamento viene attuato dal ns. programma Vostrac.exe"));
    });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives -1 when no button is checked.
int TNuovoCliForForm::Criterio() const { return m_gruppo->checkedId(); }

void TNuovoCliForForm::SettaCriterio(int indice)
{
    if (indice >= 0 && indice < 4)
        Criteri[indice]->setChecked(true);
}

// Offered by the caller, whether or not the dialog is still on the screen:
// its caller asks once the dialog has closed.
bool TNuovoCliForForm::CreatoDaPI() const
{
    return CheckNuovoDaPI->isVisibleTo(this) && CheckNuovoDaPI->isChecked();
}

// Throws at the first rule broken: empty, not 11 characters, or a character other than 0 to 9. The
// text is not trimmed, so a blank counts as a character and is then refused. The comparison with 0
// and 9 also shuts out the digits of other scripts, which QChar::isDigit would accept.
void TNuovoCliForForm::VerificaFormatoPI(const QString &pi) const
{
    if (pi.isEmpty())
        avviso(QStringLiteral("Nessuna partita IVA specificata"));
    if (pi.size() != 11)
        avviso(QStringLiteral("La partita IVA deve essere di 11 cifre"));
    for (const QChar c : pi)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            avviso(QStringLiteral("La partita IVA deve contenere solo cifre"));
}

void TNuovoCliForForm::VerificaEsistenzaPI(const QString &pi) const
{
    // The three values go into one arg call, which replaces the markers in a single pass; with
    // chained calls, a %2 inside a company name would itself be replaced.
    if (const auto s = parties::LettureSoggetti::ConPartitaIva(m_dm->Sessione()->IBDatabase1, m_clienti, pi))
        avviso(QStringLiteral("Esiste il %1 codice %2, Rag. Soc. \"%3\" già inserito con questa partita IVA")
                   .arg(m_clienti ? QStringLiteral("cliente") : QStringLiteral("fornitore"), s->codice,
                        s->ragioneSociale));
}

// Reads the record back by its code after the external program has run. A record that is not there
// and one with a different VAT number are reported alike.
void TNuovoCliForForm::VerificaNuovoDaPI(const QString &codice, const QString &pi) const
{
    const auto registrata = parties::LettureSoggetti::PartitaIva(m_dm->Sessione()->IBDatabase1, m_clienti, codice);
    if (!registrata || *registrata != pi)
        avviso(QStringLiteral("Anomalia su NUOVO DA PARTITA IVA. Si prega di controllare se tutte le operazioni svolte "
                              "sono corrette"));
}

void TNuovoCliForForm::ButtonVerificaPIClick()
{
    try {
        VerificaFormatoPI(EditPI->text());
        VerificaEsistenzaPI(EditPI->text());
        ui::information(QStringLiteral("Partita IVA non presente in anagrafica"));
    } catch (const Avviso &e) {
        ui::warning(testo(e));
    }
}

// Works in three stages, each with its own message: the conditions are checked and the parameters
// set, the program is run, and the result is read back. False from any of them makes ButtonOkClick
// leave the dialog open. A failure in the last stage comes after the run, and nothing here undoes
// what the run did.
bool TNuovoCliForForm::NuovoDaPI(const QString &codice)
{
    const QString pi = EditPI->text();
    TVostracFacade facciata;
    try {
        VerificaFormatoPI(pi);
        // The tick drops the search for an existing holder only; the format is checked in either
        // case.
        if (!CheckForzaNuovo->isChecked())
            VerificaEsistenzaPI(pi);
        bool apribile = true;
        const QString chiave = TNuovoDaPIParamForm::LeggiChiave(m_dm, &apribile);
        // Tested before the empty key, so that a key which is there but cannot be opened is not
        // reported as missing.
        if (!apribile)
            avviso(TNuovoDaPIParamForm::MessaggioChiaveNonApribile());
        if (chiave.isEmpty())
            avviso(QStringLiteral("Impossibile procedere con NUOVO DA PARTITA IVA, manca chiave OPEN API, contattare "
                                  "il supporto tecnico"));
        facciata.Utente = m_dm->Sessione()->GetNumUser();
        facciata.Ditta = m_dm->Sessione()->DittaCorrente;
        facciata.TipoSoggetto = m_clienti ? QLatin1Char('C') : QLatin1Char('F');
        facciata.PIva = pi;
        // The record is to be created under the code just proposed, the same one VerificaNuovoDaPI
        // looks up afterwards.
        facciata.CodiceSoggetto = codice;
        facciata.ApiToken = chiave;
        facciata.DirectoryProgramma = DirectoryVostrac;
        facciata.VerificaParametri();
    } catch (const std::exception &e) {
        ui::warning(testo(e));
        return false;
    }
    try {
        facciata.Esegui();
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Operazione fallita:\n") + testo(e));
        return false;
    }
    try {
        VerificaNuovoDaPI(codice, pi);
    } catch (const std::exception &e) {
        ui::warning(testo(e));
        return false;
    }
    return true;
}

void TNuovoCliForForm::ButtonOkClick()
{
    const int indice = Criterio();
    // A range needs both its ends. The test on indice also guards the array, because 0 and -1 have
    // no entry in m_range.
    if (indice >= 1 && indice <= 3 && (m_range[indice - 1].inizio.isEmpty() || m_range[indice - 1].fine.isEmpty())) {
        ui::warning(QStringLiteral("Attenzione\nIl Range %1 non è configurato correttamente").arg(indice));
        return;
    }
    // No item chosen (a stored default out of the list): no range.
    const int scelto = indice < 0 ? 0 : indice;
    QString codice, errore;
    const bool trovato = m_clienti ? m_dm->NuovoCodiceClienteTipo(scelto, codice, errore)
                                   : m_dm->NuovoCodiceFornitoreTipo(scelto, codice, errore);
    // An empty code counts as a failure even when the call reports success; the general message
    // serves when no reason was given.
    if (!trovato || codice.isEmpty()) {
        ui::warning(errore.isEmpty() ? QStringLiteral("Operazione fallita (impossibile determinare il nuovo codice)")
                                     : errore);
        return;
    }
    // Must follow the choice of the code, which the external program needs, and precede the saving
    // of the default, which a failure here must not change.
    if (CreatoDaPI() && !NuovoDaPI(codice))
        return;
    // Saves scelto rather than indice, so a stored default outside the list is replaced by 0. The
    // last argument is true, as in the constructor's reading of the same setting.
    m_dm->SettaValoreTabX(m_clienti ? QStringLiteral("RangeDefaultCli") : QStringLiteral("RangeDefaultFor"),
                          QString::number(scelto), true);
    // Set before accept, because proponi reads the code as soon as the dialog has closed.
    m_codice = codice;
    accept();
}

namespace {

// Both results are reset first, so a cancelled dialog leaves no code and daPI false. When daPI
// comes back true, the record already exists under the code, since the dialog closes with Ok only
// after VerificaNuovoDaPI has found it.
bool proponi(TDataModuleCliForF *dm, bool clienti, bool offriPI, bool &daPI, QString &codice)
{
    daPI = false;
    codice.clear();
    TNuovoCliForForm f(nullptr, dm, clienti ? 'C' : 'F');
    // Creation from a VAT number is offered to customers only, whatever offriPI says.
    if (clienti && offriPI)
        f.CheckNuovoDaPI->setVisible(true);
    if (ui::execModal(&f) != QDialog::Accepted)
        return false;
    codice = f.Codice();
    daPI = clienti && offriPI && f.CreatoDaPI();
    return !codice.isEmpty();
}

} // namespace

bool ProponiNuovoCodiceCliente(TDataModuleCliForF *dm, QString &codice)
{
    bool daPI = false;
    // With the offer off, daPI can only be false, so it is dropped here;
    // ProponiNuovoCodiceFornitore does the same.
    return proponi(dm, true, false, daPI, codice);
}

bool ProponiNuovoCodiceClienteConPI(TDataModuleCliForF *dm, bool offriPI, bool &daPI, QString &codice)
{
    return proponi(dm, true, offriPI, daPI, codice);
}

bool ProponiNuovoCodiceFornitore(TDataModuleCliForF *dm, QString &codice)
{
    bool daPI = false;
    return proponi(dm, false, false, daPI, codice);
}

} // namespace parties
