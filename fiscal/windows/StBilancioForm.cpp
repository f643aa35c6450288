/*
 * Computes a balance sheet and income statement for a date range and either prints it or exports
 * it to a file. The main window validates the range and creates the calculation engine; printing
 * uses it directly, while exporting lends it to a modal dialog that sets its own options on it. In
 * both cases the options must be set before Calcola, and output follows only when Calcola reports
 * entries. A small holder ties the progress notice to the engine for the length of a computation.
 * Both windows keep their options in session settings, read on opening and written on closing.
 */
#include "fiscal/windows/StBilancioForm.h"

#include "fiscal/Bilancio.h"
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

QCheckBox *casella(QWidget *parent, const QString &testo, const char *nome)
{
    auto *c = new QCheckBox(testo, parent);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

// A date field left blank still contains its separators: "  /  /    " trimmed is "/  /", so that
// counts as empty too.
bool vuota(const QString &t) { return t.trimmed().isEmpty() || t.trimmed() == QLatin1String("/  /"); }

// Replaces the extension to match the format and keeps the folder: "out/bil.2024.csv" becomes
// "out/bil.2024.xls" for Excel. Whatever follows the last dot counts as the extension, so
// "bil.2024" becomes "bil.csv". An empty name stays empty, so no file called just ".csv" is
// proposed.
QString conEstensione(const QString &nome, bool excel)
{
    if (nome.isEmpty())
        return nome;
    const QFileInfo fi(nome);
    // The path of a bare name would be ".", so the folder is added only when the name contains a
    // slash.
    const QString cartella = nome.contains(QLatin1Char('/')) ? fi.path() + QLatin1Char('/') : QString();
    return cartella + fi.completeBaseName() + (excel ? QStringLiteral(".xls") : QStringLiteral(".csv"));
}

// The notice window of a computation, handed to the engine for as long as it
// lives: the engine never keeps a pointer to a freed window, also after an
// error.
class Avviso {
public:
    // Shows the notice and then hands it to the engine. The engine is held by reference and must
    // outlive this object, so callers declare the engine first.
    Avviso(QWidget *padre, TBilancio &b)
        : m_b(b), m_f(std::make_unique<TComunicazioneForm>(padre, QStringLiteral("Calcolo bilancio in corso"), true))
    {
        m_f->show();
        m_b.Comunicazione = m_f.get();
    }
    ~Avviso() { chiudi(); }
    TComunicazioneForm *operator->() const { return m_f.get(); }
    // Clears the engine's pointer before the window is freed. It can be called early, to remove
    // the notice ahead of a message, and again by the destructor, where it has no further effect.
    // After it, operator-> returns null and must not be used.
    void chiudi()
    {
        m_b.Comunicazione = nullptr;
        m_f.reset();
    }

private:
    TBilancio &m_b;
    std::unique_ptr<TComunicazioneForm> m_f;
};

} // namespace

// --- export dialog -------------------------------------------------------------

TExportBilancioForm::TExportBilancioForm(QWidget *owner, TBilancio *bilancio, ledger::TDataModuleQuadrel *dataModule)
    : QDialog(owner), m_bilancio(bilancio), m_dm(dataModule)
{
    // Builds the dialog around an engine owned by the caller, which must stay alive as long as the
    // dialog does. Stored options are loaded before the signals are connected, and the format is
    // set before the file name because the extension depends on it.
    setObjectName(QStringLiteral("ExportBilancioForm"));
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(QStringLiteral("Export bilancio - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s->DittaCorrente);
    dialogs::CaricaIcona(this);
    auto *v = new QVBoxLayout(this);
    auto *riga = new QHBoxLayout;
    ButtonFile = PulsanteComando(this, "ButtonFile", QStringLiteral("&File"));
    EditFile = new QLineEdit(this);
    EditFile->setObjectName(QStringLiteral("EditFile"));
    EditFile->setMinimumWidth(360);
    riga->addWidget(ButtonFile);
    riga->addWidget(EditFile, 1);
    v->addLayout(riga);

    GroupOpzioni = new QGroupBox(QStringLiteral("Opzioni"), this);
    auto *g = new QVBoxLayout(GroupOpzioni);
    CheckStaPat = casella(GroupOpzioni, QStringLiteral("Esporta stato patrimoniale"), "CheckStaPat");
    CheckConEc = casella(GroupOpzioni, QStringLiteral("Esporta conto economico"), "CheckConEc");
    CheckContiCli = casella(GroupOpzioni, QStringLiteral("Esporta Conti clienti"), "CheckContiCli");
    CheckContiFor = casella(GroupOpzioni, QStringLiteral("Esporta Conti fornitori"), "CheckContiFor");
    CheckSaldoNullo = casella(GroupOpzioni, QStringLiteral("Escludi conti con saldo a 0"), "CheckSaldoNullo");
    CheckNascondiProgressivi =
        casella(GroupOpzioni, QStringLiteral("Nascondi colonne progressivi"), "CheckNascondiProgressivi");
    CheckNascondiSaldi = casella(GroupOpzioni, QStringLiteral("Nascondi colonne saldi"), "CheckNascondiSaldi");
    CheckNascondiSaldiApertura =
        casella(GroupOpzioni, QStringLiteral("Nascondi colonne saldi apertura"), "CheckNascondiSaldiApertura");
    // The order of this list is the order in which the boxes appear.
    for (QCheckBox *c : {CheckStaPat, CheckConEc, CheckContiCli, CheckContiFor, CheckSaldoNullo,
                         CheckNascondiProgressivi, CheckNascondiSaldi, CheckNascondiSaldiApertura})
        g->addWidget(c);
    v->addWidget(GroupOpzioni);

    // Builds a box of radio buttons whose ids are their positions, starting at 0. These ids are
    // saved in the settings and handed to the engine, so reordering the entries would change the
    // meaning of stored values. The button group comes back through the reference to the member
    // pointer.
    const auto gruppo = [this](const QString &titolo, const char *nome, const QStringList &voci, QButtonGroup *&bg) {
        auto *box = new QGroupBox(titolo, this);
        box->setObjectName(QString::fromLatin1(nome));
        auto *l = new QVBoxLayout(box);
        bg = new QButtonGroup(box);
        for (int i = 0; i < voci.size(); ++i) {
            auto *r = new QRadioButton(voci[i], box);
            bg->addButton(r, i);
            l->addWidget(r);
        }
        return box;
    };
    RadioEsponi = gruppo(QStringLiteral("Esponi"), "RadioEsponi",
                         {QStringLiteral("Sottoconto - Descrizione"),
                          QStringLiteral("Livello - Conto (mastr/conto/sottoconto) - Descrizione")},
                         GruppoEsponi);
    // The user cannot change this group, but its stored choice is still loaded, passed to the
    // engine and saved again.
    RadioEsponi->setEnabled(false);
    RadioFormatoExport = gruppo(QStringLiteral("Formato export"), "RadioFormatoExport",
                                {QStringLiteral("Csv"), QStringLiteral("Excel")}, GruppoFormato);
    v->addWidget(RadioEsponi);
    v->addWidget(RadioFormatoExport);
    auto *b = new QHBoxLayout;
    ButtonExport = PulsanteComando(this, "ButtonExport", QStringLiteral("&Export"));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("&Chiudi"));
    b->addStretch(1);
    b->addWidget(ButtonExport);
    b->addWidget(ButtonChiudi);
    v->addLayout(b);

    // Stored options: a missing key leaves a box unchecked and the format "Csv".
    const auto uno = [s](const char *k) { return s->ValoreTabX(QString::fromLatin1(k), false) == QLatin1String("1"); };
    CheckStaPat->setChecked(uno("ExportBilancio_CheckStaPat"));
    CheckConEc->setChecked(uno("ExportBilancio_CheckConEc"));
    CheckContiCli->setChecked(uno("ExportBilancio_CheckContiCli"));
    CheckContiFor->setChecked(uno("ExportBilancio_CheckContiFor"));
    CheckSaldoNullo->setChecked(uno("ExportBilancio_CheckSaldoNullo"));
    CheckNascondiProgressivi->setChecked(uno("ExportBilancio_CheckNascondiProgressivi"));
    CheckNascondiSaldi->setChecked(uno("ExportBilancio_CheckNascondiSaldi"));
    CheckNascondiSaldiApertura->setChecked(uno("ExportBilancio_CheckNascondiSaldiApertura"));
    // Accepts just 0 and 1, the ids that exist in both groups. Anything else, such as "7" or an
    // empty text, becomes 0; otherwise button() would return null and the next lines would
    // dereference it.
    const auto indice = [s](const char *k) {
        bool ok = false;
        const int i = s->ValoreTabX(QString::fromLatin1(k), false).trimmed().toInt(&ok);
        return ok && (i == 0 || i == 1) ? i : 0;
    };
    GruppoEsponi->button(indice("ExportBilancio_RadioEsponi"))->setChecked(true);
    GruppoFormato->button(indice("ExportBilancio_RadioFormatoExport"))->setChecked(true);
    // Of the stored file just the folder is reused; the name is rebuilt from the year of the
    // balance and the current format.
    EditFile->setText(NomeProposto(s->ValoreTabX(QStringLiteral("ExportBilancio_File"), false),
                                   m_bilancio->DataInizio.year(), GruppoFormato->checkedId() == 1));

    connect(ButtonFile, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonFileClick(); }); });
    // The signal reacts to user clicks, so setting the stored format above does not rewrite the
    // file name.
    connect(GruppoFormato, &QButtonGroup::idClicked, this, [this] { RadioFormatoExportClick(); });
    connect(ButtonExport, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonExportClick(); }); });
    // Closing goes through reject, which ends in done, where the options are saved.
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
}

TExportBilancioForm::~TExportBilancioForm() = default;

// Proposes a file name in the folder of the last export. With "/dati/BIL_2022.csv" stored, year
// 2024 and Excel, it gives "/dati/BIL_2024.xls". The year is padded to four digits.
QString TExportBilancioForm::NomeProposto(const QString &fileMemorizzato, int anno, bool excel)
{
    // The stored name's folder as written: a name without folder gives none
    // (not "./").
    const qsizetype barra = fileMemorizzato.lastIndexOf(QLatin1Char('/'));
    const QString cartella = barra < 0 ? QString() : fileMemorizzato.left(barra + 1);
    return cartella + QStringLiteral("BIL_") + QStringLiteral("%1").arg(anno, 4, 10, QLatin1Char('0')) +
           (excel ? QStringLiteral(".xls") : QStringLiteral(".csv"));
}

// Keeps the name the user typed and changes its extension to follow the format.
void TExportBilancioForm::RadioFormatoExportClick()
{
    EditFile->setText(conEstensione(EditFile->text(), GruppoFormato->checkedId() == 1));
}

// Opens the file picker at a usable starting point and takes the chosen name with the extension of
// the current format. A cancelled choice returns an empty name and leaves the field as it was.
void TExportBilancioForm::ButtonFileClick()
{
    const bool excel = GruppoFormato->checkedId() == 1;
    // File names are appended to this folder without a separator, so the code counts on it ending
    // with one.
    const QString programma = platform::hostFolder();
    QString inizio = EditFile->text();
    // An empty field starts from a name built with the balance year. If the folder of the typed
    // name does not exist, for example on a drive no longer connected, the same file name is
    // offered in the program folder.
    if (inizio.isEmpty())
        inizio = programma + QStringLiteral("BIL_%1").arg(m_bilancio->DataInizio.year(), 4, 10, QLatin1Char('0'));
    else if (!QFileInfo(QFileInfo(inizio).absolutePath()).isDir())
        inizio = programma + QFileInfo(inizio).fileName();
    const QString scelto = ui::current().pickFile(QStringLiteral("Export bilancio"), inizio,
                                                  excel ? QStringLiteral("Excel (*.xls)") : QStringLiteral("Csv (*.csv)"),
                                                  true);
    // The extension is forced here as well, so a name picked without one, or with the other
    // format's, still matches the selected format.
    if (!scelto.isEmpty())
        EditFile->setText(conEstensione(scelto, excel));
}

// Checks the target, asks for confirmation, copies the dialog's options to the engine, then
// computes and writes the file. The dialog stays open afterwards, so another export can follow
// with other options; each run sets them all again.
void TExportBilancioForm::ButtonExportClick()
{
    // The typed name is used as it stands apart from outer blanks; its extension is not adjusted
    // here.
    const QString file = EditFile->text().trimmed();
    if (file.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: specificare il percorso ed il nome del file da esportare"));
        return;
    }
    // The folder has to exist already, since it is not created here. A name without a folder is
    // resolved against the current directory.
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir()) {
        ui::warning(QStringLiteral("Attenzione: il percorso indicato non esiste"));
        return;
    }
    const bool esiste = QFileInfo::exists(file);
    // Overwriting an existing file gets a warning with No as default, a new file a plain question.
    // Both answers are brought to the same Yes or No value for the single test below.
    const int risposta = esiste ? ui::message(ui::Kind::Warning,
                                              "Confermare l'esportazione del bilancio?\rAttenzione: il file " + file +
                                                  " esiste già e verrà sovrascritto",
                                              ui::Yes | ui::No, ui::No)
                                : (ui::ask(QStringLiteral("Confermare l'esportazione del bilancio?")) ? int(ui::Yes)
                                                                                                       : int(ui::No));
    if (risposta != ui::Yes)
        return;
    TBilancio &b = *m_bilancio;
    // Created after the confirmation, so the notice is not on screen during the question. If the
    // computation throws, its destructor detaches the notice from the engine.
    Avviso com(this, b);
    // Replaces what the main window put in the engine: the sections and the customer, supplier and
    // zero balance options now come from this dialog. The range and Sottoconti stay as the main
    // window set them.
    b.Patrimoniale = CheckStaPat->isChecked();
    b.Economico = CheckConEc->isChecked();
    b.Clienti = CheckContiCli->isChecked();
    b.Fornitori = CheckContiFor->isChecked();
    b.EscludiZero = CheckSaldoNullo->isChecked();
    b.NascondiProgressivi = CheckNascondiProgressivi->isChecked();
    b.NascondiSaldi = CheckNascondiSaldi->isChecked();
    b.NascondiSaldiApertura = CheckNascondiSaldiApertura->isChecked();
    // The radio ids go to the engine unchanged, 0 or 1.
    b.Esposizione = GruppoEsponi->checkedId();
    b.Formato = GruppoFormato->checkedId();
    b.NomeFile = file;
    // The argument is true for an export and false for a print. A false result means there is
    // nothing to write, and an existing file has not yet been touched by this method.
    if (!b.Calcola(true)) {
        // The notice is removed before the warning, so that the message does not compete with it.
        com.chiudi();
        ui::warning(QStringLiteral("Nessuna registrazione trovata"));
        return;
    }
    // The computation is over, so the bar is hidden and the same notice announces the writing of
    // the file.
    com->MostraBarra(false);
    com->SettaMessaggio(QStringLiteral("Esportazione file"));
    // Called for both formats; the engine tells them apart by the Formato value set above.
    const bool ok = b.EsportaCSV();
    com.chiudi();
    if (ok)
        ui::information(QStringLiteral("Esportazione effettuata"));
}

// Writes the keys the constructor reads, so a new option has to be added in both places. Boxes are
// stored as "1" or "0", the form the constructor compares with.
void TExportBilancioForm::salva()
{
    TTabXForm *s = m_dm->Sessione();
    const auto scrivi = [s](const char *k, bool v) {
        s->SettaValoreTabX(QString::fromLatin1(k), v ? QStringLiteral("1") : QStringLiteral("0"), false);
    };
    scrivi("ExportBilancio_CheckStaPat", CheckStaPat->isChecked());
    scrivi("ExportBilancio_CheckConEc", CheckConEc->isChecked());
    scrivi("ExportBilancio_CheckContiCli", CheckContiCli->isChecked());
    scrivi("ExportBilancio_CheckContiFor", CheckContiFor->isChecked());
    scrivi("ExportBilancio_CheckSaldoNullo", CheckSaldoNullo->isChecked());
    scrivi("ExportBilancio_CheckNascondiProgressivi", CheckNascondiProgressivi->isChecked());
    scrivi("ExportBilancio_CheckNascondiSaldi", CheckNascondiSaldi->isChecked());
    scrivi("ExportBilancio_CheckNascondiSaldiApertura", CheckNascondiSaldiApertura->isChecked());
    s->SettaValoreTabX(QStringLiteral("ExportBilancio_RadioEsponi"), QString::number(GruppoEsponi->checkedId()), false);
    s->SettaValoreTabX(QStringLiteral("ExportBilancio_RadioFormatoExport"), QString::number(GruppoFormato->checkedId()),
                       false);
    s->SettaValoreTabX(QStringLiteral("ExportBilancio_File"), EditFile->text(), false);
}

// In Qt both accept and reject end here, as does closing the window from its title bar, so the
// options are kept even when nothing was exported. Saving comes first, while the dialog is still
// open.
void TExportBilancioForm::done(int r)
{
    ui::guard([this] { salva(); });
    QDialog::done(r);
}

// --- balance window ------------------------------------------------------------------

TStBilancioForm::TStBilancioForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, SituazioneFinestra),
      m_dm(dataModule)
{
    // Builds the balance window, then restores the stored options and at the end the window
    // position. The type, the dates and the numbers are not restored and start from their default
    // state.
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
    // The order is significant: ControllaIntervallo reads entry 0 as balance sheet, 1 as income
    // statement and 2 as both.
    ComboTipoStampa->addItems({QStringLiteral("Stato patrimoniale"), QStringLiteral("Conto economico"),
                               QStringLiteral("Patrimoniale ed economico")});
    griglia->addWidget(ButtonTipoStampa, 0, 0);
    griglia->addWidget(ComboTipoStampa, 0, 1, 1, 3);
    Label1 = new QLabel(QStringLiteral("Considera movimenti da:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    griglia->addWidget(Label1, 1, 0, 1, 4);
    const auto data = [this](const char *nome) {
        auto *e = new TEditData(this);
        e->setObjectName(QString::fromLatin1(nome));
        // The sample has one digit more than a full date, which leaves some room beyond the 14
        // pixels added for the frame.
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
    RadioSoloMastriConti = new QRadioButton(QStringLiteral("Stampa solo mastri e conti"), this);
    RadioSoloMastriConti->setObjectName(QStringLiteral("RadioSoloMastriConti"));
    RadioMastriContiSottoconti = new QRadioButton(QStringLiteral("Stampa mastri conti e sottoconti"), this);
    RadioMastriContiSottoconti->setObjectName(QStringLiteral("RadioMastriContiSottoconti"));
    CheckContiClienti = casella(this, QStringLiteral("Stampa conti CLIENTI"), "CheckContiClienti");
    CheckContiFornitori = casella(this, QStringLiteral("Stampa conti FORNITORI"), "CheckContiFornitori");
    CheckEscludiContiSaldoZero =
        casella(this, QStringLiteral("Escludi conti con saldo a zero"), "CheckEscludiContiSaldoZero");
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

    // Customer and supplier accounts make sense only with sub-accounts. Switching those off also
    // clears the two boxes, because ButtonStampaClick reads their ticks without asking whether
    // they are enabled.
    const auto sottoconti = [this](bool on) {
        CheckContiClienti->setEnabled(on);
        CheckContiFornitori->setEnabled(on);
        if (!on) {
            CheckContiClienti->setChecked(false);
            CheckContiFornitori->setChecked(false);
        }
    };
    connect(RadioSoloMastriConti, &QRadioButton::clicked, this, [sottoconti] { sottoconti(false); });
    connect(RadioMastriContiSottoconti, &QRadioButton::clicked, this, [sottoconti] { sottoconti(true); });
    // Stored options.
    const auto uno = [s](const char *k) { return s->ValoreTabX(QString::fromLatin1(k), false) == QLatin1String("1"); };
    // "1" selects the print with sub-accounts; a missing or different value selects master
    // accounts and accounts only.
    const QString radio = s->ValoreTabX(QStringLiteral("StBilancio_RadioMastri"), false);
    const bool conSottoconti = radio == QLatin1String("1");
    (conSottoconti ? RadioMastriContiSottoconti : RadioSoloMastriConti)->setChecked(true);
    // Called by hand because setChecked does not raise the clicked signal, so the boxes would
    // otherwise not follow the restored choice.
    sottoconti(conSottoconti);
    // The stored ticks are restored just when sub-accounts are on. In the other case the call
    // above has left both boxes cleared and disabled.
    if (conSottoconti) {
        CheckContiClienti->setChecked(uno("StBilancio_CheckContiCli"));
        CheckContiFornitori->setChecked(uno("StBilancio_CheckContiFor"));
    }
    CheckEscludiContiSaldoZero->setChecked(uno("StBilancio_CheckEscludiSaldiZero"));

    // The captions beside the fields are buttons that move the focus to their field. The field is
    // also the context of the connection, so the link ends with it.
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

// Turns the fields into an engine ready for its options, or returns null when the range or the VAT
// code check fails. The caller owns the result and has to test it before use. Printing and
// exporting both start here, so they accept the same ranges.
std::unique_ptr<TBilancio> TStBilancioForm::ControllaIntervallo()
{
    const QString di = EditDataIniziale->text(), df = EditDataFinale->text();
    const QDate inizio = QDate::fromString(di.trimmed(), QStringLiteral("dd/MM/yyyy"));
    const QDate fine = QDate::fromString(df.trimmed(), QStringLiteral("dd/MM/yyyy"));
    bool okI = true, okF = true;
    // An empty number is valid and passed on as 0. A text such as "12a" fails the conversion and
    // sets the flag tested below.
    const int nI = EditNumeroIniziale->text().trimmed().isEmpty() ? 0 : EditNumeroIniziale->text().trimmed().toInt(&okI);
    const int nF = EditNumeroFinale->text().trimmed().isEmpty() ? 0 : EditNumeroFinale->text().trimmed().toInt(&okF);
    QString avviso;
    // The tests follow the order of the fields, and the first failure gives the one message shown.
    // Emptiness is tested before validity because an empty date is also invalid and would get the
    // less fitting text. Equal dates pass, so a single day can be balanced.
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
    // The engine gets no parent, so the smart pointer is its sole owner and frees it on the early
    // return below as well.
    auto b = std::make_unique<TBilancio>(nullptr, m_dm);
    b->Motore = Motore;
    b->DataInizio = inizio;
    b->DataFine = fine;
    b->NRegInizio = nI;
    b->NRegFine = nF;
    const int tipo = ComboTipoStampa->currentIndex();
    // Entry 2 sets both flags. For an export these are replaced by the choices in the dialog.
    b->Patrimoniale = tipo == 0 || tipo == 2;
    b->Economico = tipo == 1 || tipo == 2;
    // Runs after the range has been set on the engine. A failed check ends the request, and
    // callers treat it like an invalid range.
    if (!b->CheckCodiciIva())
        return nullptr;
    return b;
}

// Validates before asking, so the user is not asked to confirm a range that would then be refused.
// The engine lives in this method and is freed when it returns, after the print has been handled.
void TStBilancioForm::ButtonStampaClick()
{
    auto b = ControllaIntervallo();
    if (!b)
        return;
    if (!ui::ask(QStringLiteral("Avviare la stampa?")))
        return;
    b->Sottoconti = RadioMastriContiSottoconti->isChecked();
    // These boxes are already cleared when sub-accounts are off, so the values need no further
    // test.
    b->Clienti = CheckContiClienti->isChecked();
    b->Fornitori = CheckContiFornitori->isChecked();
    b->EscludiZero = CheckEscludiContiSaldoZero->isChecked();
    // Declared after the engine and therefore destroyed before it, which keeps its reference valid
    // even if the computation throws.
    Avviso com(this, *b);
    const bool trovato = b->Calcola(false);
    // The notice goes away before the print or the message opens. The result was saved in
    // `trovato` so that this can happen first.
    com.chiudi();
    if (trovato)
        b->Stampa(this);
    else
        ui::warning(QStringLiteral("Nessuna registrazione trovata"));
}

// Prepares an engine and lends it to the export dialog, which does the confirmation, the
// computation and the writing. No question is asked here.
void TStBilancioForm::ButtonExportClick()
{
    auto b = ControllaIntervallo();
    if (!b)
        return;
    // An export always works at sub-account level, whatever the radio buttons say. The other
    // values set here are starting values, since the dialog sets them from its own boxes before it
    // computes.
    b->Sottoconti = true;
    b->Clienti = true;
    b->Fornitori = true;
    b->EscludiZero = CheckEscludiContiSaldoZero->isChecked();
    // The dialog keeps a plain pointer to the engine. It is declared after `b`, so it is destroyed
    // before the engine is freed.
    TExportBilancioForm f(this, b.get(), m_dm);
    ui::execModal(&f);
}

// Stores the options under the keys the constructor reads. With sub-accounts off, the two account
// boxes are clear and stored as "0", so an earlier tick is not remembered.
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

// Gives null for an object that is not the expected data module. The window is created without a
// parent.
ModuleWindow *ShowStBilancioForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TStBilancioForm(nullptr, dm) : nullptr;
}

} // namespace fiscal
