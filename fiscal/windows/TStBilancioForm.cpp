/*
 * Collects a date and registration range, the statements wanted and the account detail, then
 * configures a TBilancio that does the computing. The constructor builds the widgets and restores
 * four options from the session; beforeRelease writes the same four back, while the range and the
 * print type are not kept. Print and export both begin with ControllaIntervallo, which hands over
 * a configured engine or null when the request must stop. Printing then computes the balance and
 * opens the print dialog, whereas export passes the engine to TExportBilancioForm.
 */
#include "fiscal/windows/TStBilancioForm.h"
#include "fiscal/windows/CampiBilancio.h"
#include "fiscal/windows/TExportBilancioForm.h"

#include "fiscal/TBilancio.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/print/StampaQXVStampa2.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/FinestreContabili.h"
#include "platform/core/Paths.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace fiscal {

namespace {

// A date field with nothing typed may still hold its separators: "  /  /    " trims to "/  /",
// which counts as empty here. A partly typed "12/  /" does not, so it reaches the validity check
// and gets the other warning.
bool vuota(const QString &t) { return t.trimmed().isEmpty() || t.trimmed() == QLatin1String("/  /"); }

} // namespace

using namespace bilancio;

// The data module is dereferenced in the initializer list, so it must not be null. A project code
// of 0 is replaced by 519 before it reaches the base class.
TStBilancioForm::TStBilancioForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, SituazioneFinestra),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("StBilancioForm"));
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(QStringLiteral("Stampa stato patrimoniale / conto economico - Utente: ") + s->GetNomeUser() +
                   QStringLiteral(" - Ditta: ") + s->DittaCorrente);
    dialogs::CaricaIcona(this);
    auto *v = new QVBoxLayout(this);
    auto *griglia = new QGridLayout;
    ButtonTipoStampa = PulsanteComando(this, "ButtonTipoStampa", QStringLiteral("Tipo stampa"));
    ComboTipoStampa = new QComboBox(this);
    ComboTipoStampa->setObjectName(QStringLiteral("ComboTipoStampa"));
    // The order of the entries is a contract with ControllaIntervallo, which reads the index and
    // not the text: 0 balance sheet, 1 profit and loss, 2 both.
    ComboTipoStampa->addItems({QStringLiteral("Stato patrimoniale"), QStringLiteral("Conto economico"),
                               QStringLiteral("Patrimoniale ed economico")});
    griglia->addWidget(ButtonTipoStampa, 0, 0);
    griglia->addWidget(ComboTipoStampa, 0, 1, 1, 3);
    Label1 = new QLabel(QStringLiteral("Considera movimenti da:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    griglia->addWidget(Label1, 1, 0, 1, 4);
    // The width is measured on a sample text in the field's own font, plus 14 pixels, so it
    // follows the font in use.
    const auto data = [this](const char *nome) {
        auto *e = new TEditData(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 14);
        return e;
    };
    const auto numero = [this](const char *nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 14);
        return e;
    };
    ButtonDataIniziale = PulsanteComando(this, "ButtonDataIniziale", QStringLiteral("Data iniziale"));
    EditDataIniziale = data("EditDataIniziale");
    ButtonNumeroIniziale = PulsanteComando(this, "ButtonNumeroIniziale", QStringLiteral("Numero iniziale"));
    EditNumeroIniziale = numero("EditNumeroIniziale");
    ButtonDataFinale = PulsanteComando(this, "ButtonDataFinale", QStringLiteral("Data finale"));
    EditDataFinale = data("EditDataFinale");
    ButtonNumeroFinale = PulsanteComando(this, "ButtonNumeroFinale", QStringLiteral("Numero finale"));
    EditNumeroFinale = numero("EditNumeroFinale");
    griglia->addWidget(ButtonDataIniziale, 2, 0);
    griglia->addWidget(EditDataIniziale, 2, 1);
    griglia->addWidget(ButtonNumeroIniziale, 2, 2);
    griglia->addWidget(EditNumeroIniziale, 2, 3);
    griglia->addWidget(ButtonDataFinale, 3, 0);
    griglia->addWidget(EditDataFinale, 3, 1);
    griglia->addWidget(ButtonNumeroFinale, 3, 2);
    griglia->addWidget(EditNumeroFinale, 3, 3);
    v->addLayout(griglia);
    // The two radio buttons exclude each other because they share this window as parent; no button
    // group is involved.
    RadioSoloMastriConti = new QRadioButton(QStringLiteral("Stampa solo mastri e conti"), this);
    RadioSoloMastriConti->setObjectName(QStringLiteral("RadioSoloMastriConti"));
    RadioMastriContiSottoconti = new QRadioButton(QStringLiteral("Stampa mastri conti e sottoconti"), this);
    RadioMastriContiSottoconti->setObjectName(QStringLiteral("RadioMastriContiSottoconti"));
    CheckContiClienti = casella(this, QStringLiteral("Stampa conti CLIENTI"), "CheckContiClienti");
    CheckContiFornitori = casella(this, QStringLiteral("Stampa conti FORNITORI"), "CheckContiFornitori");
    CheckEscludiContiSaldoZero =
        casella(this, QStringLiteral("Escludi conti con saldo a zero"), "CheckEscludiContiSaldoZero");
    // The list type is spelled out because the radio buttons and check boxes are of different
    // classes, from which no common element type could be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{RadioSoloMastriConti, RadioMastriContiSottoconti,
                                                       CheckContiClienti, CheckContiFornitori,
                                                       CheckEscludiContiSaldoZero})
        v->addWidget(w);
    auto *b = new QHBoxLayout;
    ButtonStampa = PulsanteComando(this, "ButtonStampa", QStringLiteral("&Stampa"));
    ButtonExport = PulsanteComando(this, "ButtonExport", QStringLiteral("&Export"));
    ButtonPersIntSt = PulsanteComando(this, "ButtonPersIntSt", QStringLiteral("Pers. Intestaz."));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("Ch&iudi"));
    b->addWidget(ButtonStampa);
    b->addWidget(ButtonExport);
    b->addWidget(ButtonPersIntSt);
    b->addStretch(1);
    b->addWidget(ButtonChiudi);
    v->addLayout(b);

    // Customers and suppliers can be chosen only with subaccounts. Switching off also clears the
    // ticks, so a print reads them as false; switching on again enables the boxes but does not
    // bring the earlier ticks back.
    const auto sottoconti = [this](bool on) {
        CheckContiClienti->setEnabled(on);
        CheckContiFornitori->setEnabled(on);
        if (!on) {
            CheckContiClienti->setChecked(false);
            CheckContiFornitori->setChecked(false);
        }
    };
    // clicked comes from the user's action and not from setChecked, so restoring the stored choice
    // below does not run this handler and has to call sottoconti itself.
    connect(RadioSoloMastriConti, &QRadioButton::clicked, this, [sottoconti] { sottoconti(false); });
    connect(RadioMastriContiSottoconti, &QRadioButton::clicked, this, [sottoconti] { sottoconti(true); });
    // Stored options.
    const auto uno = [s](const char *k) { return s->ValoreTabX(QString::fromLatin1(k), false) == QLatin1String("1"); };
    // Only "1" selects the subaccount detail; any other stored value falls back to masters and
    // accounts.
    const QString radio = s->ValoreTabX(QStringLiteral("StBilancio_RadioMastri"), false);
    const bool conSottoconti = radio == QLatin1String("1");
    (conSottoconti ? RadioMastriContiSottoconti : RadioSoloMastriConti)->setChecked(true);
    sottoconti(conSottoconti);
    // The stored ticks are applied only with subaccounts on. Without this test a stored "1" would
    // tick a box that sottoconti has just disabled, and the print would pick it up.
    if (conSottoconti) {
        CheckContiClienti->setChecked(uno("StBilancio_CheckContiCli"));
        CheckContiFornitori->setChecked(uno("StBilancio_CheckContiFor"));
    }
    CheckEscludiContiSaldoZero->setChecked(uno("StBilancio_CheckEscludiSaldiZero"));

    // These buttons act as captions that move the focus to their field. The field is the context
    // object, so the connection ends with it.
    const auto fuoco = [this](QPushButton *b, QWidget *w) { connect(b, &QPushButton::clicked, w, [w] { w->setFocus(); }); };
    fuoco(ButtonTipoStampa, ComboTipoStampa);
    fuoco(ButtonDataIniziale, EditDataIniziale);
    fuoco(ButtonNumeroIniziale, EditNumeroIniziale);
    fuoco(ButtonDataFinale, EditDataFinale);
    fuoco(ButtonNumeroFinale, EditNumeroFinale);
    connect(ButtonStampa, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonStampaClick(); }); });
    connect(ButtonExport, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonExportClick(); }); });
    connect(ButtonPersIntSt, &QPushButton::clicked, this, [this] {
        ledger::PersonalizzaIntestazioni(this, m_dm, ledger::tipostampa::Bilanci);
    });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
    restorePosition();
}

TStBilancioForm::~TStBilancioForm() = default;

// Checks the fields in the order they appear and reports the first problem only, so the user
// corrects one at a time. The caller owns the engine, and a new one for every click means that no
// result of an earlier run is carried over.
std::unique_ptr<TBilancio> TStBilancioForm::ControllaIntervallo()
{
    const QString di = EditDataIniziale->text(), df = EditDataFinale->text();
    // A text that does not fit the pattern or the calendar gives an invalid date: "31/02/2024"
    // fails here just as "abc" does.
    const QDate inizio = QDate::fromString(di.trimmed(), QStringLiteral("dd/MM/yyyy"));
    const QDate fine = QDate::fromString(df.trimmed(), QStringLiteral("dd/MM/yyyy"));
    // An empty number is accepted as 0 and leaves its flag true. Text such as "12a" makes toInt
    // clear the flag, which is what tells a typing error from a field left blank.
    bool okI = true, okF = true;
    const int nI = EditNumeroIniziale->text().trimmed().isEmpty() ? 0 : EditNumeroIniziale->text().trimmed().toInt(&okI);
    const int nF = EditNumeroFinale->text().trimmed().isEmpty() ? 0 : EditNumeroFinale->text().trimmed().toInt(&okF);
    QString avviso;
    // Emptiness is tested before validity, since an empty date is invalid too and would otherwise
    // get the wrong message. The comparison of the two dates comes last, when both are known to be
    // valid; equal dates pass, so a single day can be printed.
    if (vuota(di))
        avviso = QStringLiteral("Si prega di specificare una data inziale");
    else if (!inizio.isValid())
        avviso = QStringLiteral("Si prega di specificare una data inziale valida");
    else if (!okI)
        avviso = QStringLiteral("Si prega di specificare un numero registrazione inziale valido");
    else if (vuota(df))
        avviso = QStringLiteral("Si prega di specificare una data finale");
    else if (!fine.isValid())
        avviso = QStringLiteral("Si prega di specificare una data finale valida");
    else if (!okF)
        avviso = QStringLiteral("Si prega di specificare un numero registrazione finale valido");
    else if (inizio > fine)
        avviso = QStringLiteral("Si prega di specificare un range date valido");
    if (!avviso.isEmpty()) {
        ui::warning(avviso);
        return nullptr;
    }
    auto b = std::make_unique<TBilancio>(nullptr, *m_dm);
    b->Motore = Motore;
    b->DataInizio = inizio;
    b->DataFine = fine;
    b->NRegInizio = nI;
    b->NRegFine = nF;
    // Index 2 satisfies both tests and sets both natures; index 0 sets only Patrimoniale and index
    // 1 only Economico.
    const int tipo = ComboTipoStampa->currentIndex();
    b->Patrimoniale = tipo == 0 || tipo == 2;
    b->Economico = tipo == 1 || tipo == 2;
    // Runs on the engine once its range and natures are set, and can put questions through the
    // interlocutor. A false result stops the request with no further message from here.
    if (!b->CheckCodiciIva(ui::interlocutore()))
        return nullptr;
    return b;
}

// The range is checked before the confirmation is asked, so the user never confirms a print that
// cannot start.
void TStBilancioForm::ButtonStampaClick()
{
    auto b = ControllaIntervallo();
    if (!b)
        return;
    if (!ui::ask(QStringLiteral("Avviare la stampa?")))
        return;
    // ControllaIntervallo leaves the detail options unset because its two callers differ: here
    // they follow the window, in the export most are fixed.
    b->Sottoconti = RadioMastriContiSottoconti->isChecked();
    b->Clienti = CheckContiClienti->isChecked();
    b->Fornitori = CheckContiFornitori->isChecked();
    b->EscludiZero = CheckEscludiContiSaldoZero->isChecked();
    // The notice refers to the engine, which is declared first and so outlives it. It is closed
    // explicitly after the computation, because its scope lasts until the end of the method and it
    // would still be open behind the dialog or the warning.
    Avviso com(this, *b);
    const bool trovato = b->Calcola(false);
    com.chiudi();
    // The print is prepared only when the computation found something; otherwise the user gets a
    // warning and no empty print.
    if (trovato)
        b->PreparaStampa()->MostraDialogo(this);
    else
        ui::warning(QStringLiteral("Nessuna registrazione trovata"));
}

// Exports with full detail whatever the radio buttons say: with "Stampa solo mastri e conti"
// selected a print gets Sottoconti false, the export still true. Only the zero-balance filter is
// taken from the window. Nothing is computed here before the export form opens.
void TStBilancioForm::ButtonExportClick()
{
    auto b = ControllaIntervallo();
    if (!b)
        return;
    b->Sottoconti = true;
    b->Clienti = true;
    b->Fornitori = true;
    b->EscludiZero = CheckEscludiContiSaldoZero->isChecked();
    // The form gets a bare pointer while b keeps the ownership. This holds because b is declared
    // before f and the modal call returns before either is destroyed.
    TExportBilancioForm f(this, b.get(), m_dm);
    ui::execModal(&f);
}

// The keys and the "1"/"0" values must match what the constructor reads. Since sottoconti clears
// the customer and supplier boxes, leaving with masters and accounts selected stores "0" for both,
// and earlier ticks are not remembered.
void TStBilancioForm::beforeRelease()
{
    TTabXForm *s = m_dm->Sessione();
    s->SettaValoreTabX(QStringLiteral("StBilancio_RadioMastri"),
                       RadioMastriContiSottoconti->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), false);
    s->SettaValoreTabX(QStringLiteral("StBilancio_CheckContiCli"),
                       CheckContiClienti->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), false);
    s->SettaValoreTabX(QStringLiteral("StBilancio_CheckContiFor"),
                       CheckContiFornitori->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), false);
    s->SettaValoreTabX(QStringLiteral("StBilancio_CheckEscludiSaldiZero"),
                       CheckEscludiContiSaldoZero->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), false);
}

// The cast yields null for a null object or another type of module, and the caller then gets no
// window. The session argument is unused: the window takes its session from the data module.
ModuleWindow *ShowStBilancioForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TStBilancioForm(nullptr, dm) : nullptr;
}

} // namespace fiscal
