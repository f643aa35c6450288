/*
 * Builds the export window in code, gathers its fields into a Parametri, runs EsportazionePNota
 * and shows what it reports in MemoLog. When the export says its files are written, the same click
 * goes on to the FTP delivery and then to the mail, each reading the delivery settings afresh and
 * working through ReteConsegna under the wait frame. m_occupata spans the export and both
 * deliveries, and the export, parameters and close handlers do nothing while it is set. Five
 * settings are read from the session at construction and written back by the close button's
 * handler, under the same keys.
 */
#include "fiscal/windows/TExportPnotaForm.h"
#include "fiscal/windows/CampiExportPnota.h"
#include "fiscal/windows/TExportPNotaParamForm.h"

#include "fiscal/ConsegnaExportPNota.h"
#include "fiscal/EsportazionePNota.h"
#include "fiscal/ReteCurl.h"
#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

using namespace fiscal::exportpnota;

namespace fiscal::exportpnota {

namespace {

// A group of radio buttons, one a line, numbered from 0 as their item index.
QButtonGroup *gruppoRadio(QGroupBox *g, const QStringList &voci)
{
    // The layout installs itself on the box and the group is the box's child, so both go with it.
    // The id given to each button is what checkedId() returns later, and that number goes into
    // Parametri and into the stored settings: reordering `voci` changes the meaning of the numbers
    // already stored.
    auto *v = new QVBoxLayout(g);
    auto *b = new QButtonGroup(g);
    for (int i = 0; i < voci.size(); ++i) {
        auto *r = new QRadioButton(voci[i], g);
        b->addButton(r, i);
        v->addWidget(r);
    }
    v->addStretch(1);
    return b;
}

// An index without a button gives a null pointer and leaves the group as it was, so a bad number
// can't clear a choice.
void scegli(QButtonGroup *g, int indice)
{
    if (QAbstractButton *b = g->button(indice))
        b->setChecked(true);
}

// The label is a child of `parent`, which frees it; the caller still has to put it in a layout. As
// the buddy, the field would take the focus from a "&" shortcut in the text.
QLabel *etichetta(QWidget *parent, const QString &testo, QWidget *campo)
{
    auto *l = new QLabel(testo, parent);
    l->setBuddy(campo);
    return l;
}

// The keys under which the constructor reads the settings and ButtonChiudiClick writes them. They
// name values already stored for the users, so their spelling, mixed case included, has to stay as
// it is.
const char *const kModo = "EXPORTPNOTA_MODOEXP";
const char *const kTipoSel = "EXPORTPNOTA_TIPOSEL";
const char *const kCausali = "EXPORTPNOTA_CAUSALICORRISP";
const char *const kCliente = "EXPORTPNOTA_CLIENTECORRISP";
const char *const kDitta = "EXPORTPNOTA_CodiceDittaZarpo";

} // namespace

using namespace campi;

// The widgets are built first, then the clicks are connected, and the stored settings are read
// last, since that step fills fields and radio groups that must exist by then. The project code
// falls back to 519 when the data module has none (0). ReteConsegna starts on the real network
// object and can be replaced before the first delivery.
TExportPnotaForm::TExportPnotaForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, 0),
      ReteConsegna(&ReteReale()), m_dm(dataModule)
{
    setObjectName(QStringLiteral("ExportPnotaForm"));
    TTabXForm *s = m_dm->Sessione();
    setWindowTitle(QStringLiteral("Export prima nota - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") +
                   s->DittaCorrente);
    dialogs::CaricaIcona(this);

    auto *esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    PanelClient = new QWidget(this);
    PanelClient->setObjectName(QStringLiteral("PanelClient"));
    esterno->addWidget(PanelClient);
    auto *principale = new QVBoxLayout(PanelClient);

    // The three choices side by side.
    auto *scelte = new QHBoxLayout;
    RadioTipoExport = new QGroupBox(QStringLiteral("Tipo export"), PanelClient);
    RadioTipoExport->setObjectName(QStringLiteral("RadioTipoExport"));
    {
        auto *b = gruppoRadio(RadioTipoExport, {QStringLiteral("Standard ZARPO")});
        // The cast holds because gruppoRadio creates nothing but QRadioButton. This group has a
        // single entry, checked here; it is neither stored nor passed to the export.
        RadioStandardZarpo = static_cast<QRadioButton *>(b->button(0));
        RadioStandardZarpo->setChecked(true);
    }
    RadioGroupTipoSelezione = new QGroupBox(QStringLiteral("Tipo selezione"), PanelClient);
    RadioGroupTipoSelezione->setObjectName(QStringLiteral("RadioGroupTipoSelezione"));
    // The ids are 0 and 1 in this order, the range SelezioneIniziale accepts. A new entry needs
    // that range widened too.
    GruppoTipoSelezione = gruppoRadio(RadioGroupTipoSelezione, {QStringLiteral("Tutto"), QStringLiteral("Solo causali incluse")});
    RadioGroupModoExport = new QGroupBox(QStringLiteral("Modo export"), PanelClient);
    RadioGroupModoExport->setObjectName(QStringLiteral("RadioGroupModoExport"));
    // The ids are 0, 1 and 2 in this order, the range ModoIniziale accepts and the values
    // Parametri::Modo receives.
    GruppoModoExport = gruppoRadio(RadioGroupModoExport, {QStringLiteral("Prova"), QStringLiteral("Definitivo"),
                                                          QStringLiteral("Prova con incluso già esportato")});
    scelte->addWidget(RadioTipoExport);
    scelte->addWidget(RadioGroupTipoSelezione);
    scelte->addWidget(RadioGroupModoExport);
    scelte->addStretch(1);
    principale->addLayout(scelte);

    auto *campi = new QGridLayout;
    // `r` is the current grid row: the label of a row uses it as it is, and the last widget of the
    // row advances it with r++. A widget added after that one would land on the next row.
    int r = 0;
    EditFileName = CampoTesto(PanelClient, QStringLiteral("EditFileName"), false);
    EditFileName->setMinimumWidth(EditFileName->fontMetrics().horizontalAdvance(QString(60, QLatin1Char('x'))));
    EditFileNameCli = CampoTesto(PanelClient, QStringLiteral("EditFileNameCli"), false);
    campi->addWidget(etichetta(PanelClient, QStringLiteral("Nome e percorso file export"), EditFileName), r, 0);
    campi->addWidget(EditFileName, r++, 1, 1, 3);
    campi->addWidget(etichetta(PanelClient, QStringLiteral("Nome e percorso file export clifor"), EditFileNameCli), r, 0);
    campi->addWidget(EditFileNameCli, r++, 1, 1, 3);

    GroupDate = new QGroupBox(QStringLiteral("Date"), PanelClient);
    GroupDate->setObjectName(QStringLiteral("GroupDate"));
    {
        auto *h = new QHBoxLayout(GroupDate);
        const auto data = [this](const char *nome) {
            auto *e = new TEditData(GroupDate);
            e->setObjectName(QString::fromLatin1(nome));
            // The width comes from the font, the widest date text plus 14 pixels, so the field
            // follows the user's font size.
            e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 14);
            return e;
        };
        EditDataInizioDoc = data("EditDataInizioDoc");
        EditDataFineDoc = data("EditDataFineDoc");
        h->addWidget(etichetta(GroupDate, QStringLiteral("Data inizio"), EditDataInizioDoc));
        h->addWidget(EditDataInizioDoc);
        h->addSpacing(16);
        h->addWidget(etichetta(GroupDate, QStringLiteral("Data fine"), EditDataFineDoc));
        h->addWidget(EditDataFineDoc);
        h->addStretch(1);
    }
    campi->addWidget(GroupDate, r++, 0, 1, 4);

    EditElencoCausaliCorrisp = CampoTesto(PanelClient, QStringLiteral("EditElencoCausaliCorrisp"), false, 1000);
    campi->addWidget(etichetta(PanelClient, QStringLiteral("Elenco causali registrazioni corrispettivi"),
                               EditElencoCausaliCorrisp),
                     r, 0);
    campi->addWidget(EditElencoCausaliCorrisp, r++, 1, 1, 3);
    EditClienteScontrini = CampoTesto(PanelClient, QStringLiteral("EditClienteScontrini"), false, 1000, 16);
    ButtonHelpClienteScontrini = PulsanteComando(PanelClient, QStringLiteral("ButtonHelpClienteScontrini"), QStringLiteral("?"));
    ButtonHelpClienteScontrini->setFixedWidth(
        ButtonHelpClienteScontrini->fontMetrics().horizontalAdvance(QStringLiteral("??")) + 20);
    campi->addWidget(etichetta(PanelClient, QStringLiteral("Cliente scontrini"), EditClienteScontrini), r, 0);
    campi->addWidget(EditClienteScontrini, r, 1);
    campi->addWidget(ButtonHelpClienteScontrini, r++, 2, Qt::AlignLeft);
    EditCodiceDittaZarpo = CampoTesto(PanelClient, QStringLiteral("EditCodiceDittaZarpo"), false, 1000, 8);
    campi->addWidget(etichetta(PanelClient, QStringLiteral("Codice ditta Zarpo"), EditCodiceDittaZarpo), r, 0);
    campi->addWidget(EditCodiceDittaZarpo, r++, 1);
    campi->setColumnStretch(3, 1);
    principale->addLayout(campi);

    auto *bottoni = new QHBoxLayout;
    ButtonExporta = PulsanteComando(PanelClient, QStringLiteral("ButtonExporta"), QStringLiteral("Esporta"));
    ButtonParametri = PulsanteComando(PanelClient, QStringLiteral("ButtonParametri"), QStringLiteral("Parametri"));
    ButtonChiudi = PulsanteComando(PanelClient, QStringLiteral("ButtonChiudi"), QStringLiteral("Chiudi"));
    bottoni->addWidget(ButtonExporta);
    bottoni->addWidget(ButtonParametri);
    bottoni->addStretch(1);
    bottoni->addWidget(ButtonChiudi);
    principale->addLayout(bottoni);

    MemoLog = new QPlainTextEdit(PanelClient);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setMinimumHeight(MemoLog->fontMetrics().height() * 8);
    principale->addWidget(MemoLog, 1);

    connect(ButtonExporta, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonExportaClick(); }); });
    connect(ButtonParametri, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonParametriClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { ButtonChiudiClick(); });
    connect(ButtonHelpClienteScontrini, &QPushButton::clicked, this, [this] { ButtonHelpClienteScontriniClick(); });

    // The proposed files and the window's settings.
    const QDateTime ora = QDateTime::currentDateTime();
    const QString temp = s->GetV(QStringLiteral("TabTempDir"));
    // Both names take the same `ora`, so the two files of one export carry the same stamp even if
    // the second changes between the two calls.
    EditFileName->setText(NomeProposto(temp, QStringLiteral("exp_pnota_"), ora));
    EditFileNameCli->setText(NomeProposto(temp, QStringLiteral("exp_clifor_"), ora));
    // The settings are read in one guarded block after the window is complete. A read that throws
    // skips the fields after it, which then keep their initial state.
    ui::guard([&] {
        scegli(GruppoModoExport, ModoIniziale(s->ValoreTabX(QString::fromLatin1(kModo), true)));
        scegli(GruppoTipoSelezione, SelezioneIniziale(s->ValoreTabX(QString::fromLatin1(kTipoSel), true)));
        EditElencoCausaliCorrisp->setText(s->ValoreTabX(QString::fromLatin1(kCausali), true));
        EditClienteScontrini->setText(s->ValoreTabX(QString::fromLatin1(kCliente), true));
        EditCodiceDittaZarpo->setText(s->ValoreTabX(QString::fromLatin1(kDitta), true));
    });
    adjustSize();
}

TExportPnotaForm::~TExportPnotaForm() = default;

// Turns the stored text into a radio id. "2" or " 2 " gives 2; an empty text, "abc" or "7" gives
// ProvaConEsportati, so a missing or damaged setting doesn't start the window on a definitive
// export.
int TExportPnotaForm::ModoIniziale(const QString &memorizzato)
{
    bool ok = false;
    const int n = memorizzato.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= 2 ? n : ProvaConEsportati;
}

// Same reading as ModoIniziale with the range 0 to 1: "1" gives 1, while an empty text, "2" or
// "-1" gives Tutto.
int TExportPnotaForm::SelezioneIniziale(const QString &memorizzato)
{
    bool ok = false;
    const int n = memorizzato.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= 1 ? n : Tutto;
}

QString TExportPnotaForm::NomeProposto(const QString &cartellaTemp, const QString &prefisso, const QDateTime &quando)
{
    // A folder that is not there gives the bare name (taken in the current
    // folder), never one that starts with "./".
    QString cartella;
    // With the folder "C:\Temp" present, the prefix "exp_pnota_" and 5 March 2024 at 14:30:00 the
    // name is "C:/Temp/exp_pnota_20240305143000.txt" on Windows. The slash is added only when
    // missing, so "C:/Temp/" doesn't get two.
    if (!cartellaTemp.trimmed().isEmpty() && QDir(cartellaTemp).exists()) {
        cartella = QDir::fromNativeSeparators(cartellaTemp);
        if (!cartella.endsWith(QLatin1Char('/')))
            cartella += QLatin1Char('/');
    }
    return cartella + prefisso + quando.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".txt");
}

void TExportPnotaForm::showEvent(QShowEvent *event)
{
    ModuleWindow::showEvent(event);
    // Centred on the desktop; no stored position.
    if (!m_centrata) {
        // showEvent comes again whenever the window is hidden and shown; the flag keeps a later
        // show from moving a window the user has placed.
        m_centrata = true;
        if (QScreen *s = QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - frameGeometry().center() + pos());
    }
}

void TExportPnotaForm::log(const QStringList &righe)
{
    // Lines are appended and the log isn't cleared between exports, so a second export adds its
    // lines below those of the first.
    for (const QString &r : righe)
        MemoLog->appendPlainText(r);
}

void TExportPnotaForm::inAttesa(const QString &testo, const std::function<void()> &f)
{
    // The callers collect their result through a reference captured in `f` and use it on the next
    // line, so this has to return only after `f` has finished.
    attesa(this, PanelClient, testo, f);
}

void TExportPnotaForm::ButtonExportaClick()
{
    // One export at a time: a click that arrives while an export or its
    // delivery runs (the wait frame lets the window repaint) is dropped.
    if (m_occupata)
        return;
    m_occupata = true;
    // Clears m_occupata on every way out, the early returns and an exception included. Without it
    // one failed export would leave the export, parameters and close buttons dead until the window
    // is destroyed.
    struct Libera {
        bool &b;
        ~Libera() { b = false; }
    } libera{m_occupata};

    Parametri p;
    p.DataInizio = EditDataInizioDoc->text();
    p.DataFine = EditDataFineDoc->text();
    // checkedId() is -1 when no button of the group is checked; the export then runs as Prova and,
    // on the next line, over Tutto.
    p.Modo = GruppoModoExport->checkedId() < 0 ? Prova : GruppoModoExport->checkedId();
    p.Selezione = GruppoTipoSelezione->checkedId() < 0 ? Tutto : GruppoTipoSelezione->checkedId();
    p.CausaliIncasso = EditElencoCausaliCorrisp->text();
    p.ClienteIncasso = EditClienteScontrini->text();
    p.CodiceDitta = EditCodiceDittaZarpo->text();
    p.FileMovimenti = EditFileName->text();
    p.FileCliFor = EditFileNameCli->text();
    EsportazionePNota esportazione(*m_dm);
    const Esito esito = esportazione.Esegui(p);
    // A message in Avviso ends the click at once: it is shown in a box, and neither the log lines
    // nor the deliveries follow.
    if (!esito.Avviso.isEmpty()) {
        ui::information(esito.Avviso);
        return;
    }
    log(esito.Log);
    // The log is shown in either case, but without written files there is nothing to deliver. The
    // two deliveries are independent: each checks its own switch, and what the first one reports
    // doesn't stop the second.
    if (!esito.FileScritti)
        return;
    CaricaSuFTP();
    InviaMail();
}

void TExportPnotaForm::CaricaSuFTP()
{
    // The settings are read at each delivery instead of being kept, so a change just made in the
    // parameters dialog counts from the next export on.
    const ImpostazioniConsegna i = LeggiImpostazioniConsegna(m_dm->Sessione());
    if (!i.ftpAbilita)
        return;
    QStringList righe;
    // The file names come from the fields again, not from the Parametri of the export, so the
    // fields must still hold the names just written. This runs in the same click, with m_occupata
    // set.
    inAttesa(QStringLiteral("Caricamento su FTP"),
             [&] { righe = ConsegnaFtp(*ReteConsegna, i, EditFileName->text(), EditFileNameCli->text()); });
    log(righe);
}

void TExportPnotaForm::InviaMail()
{
    const ImpostazioniConsegna i = LeggiImpostazioniConsegna(m_dm->Sessione());
    if (!i.mailAbilita)
        return;
    // The mail account is read apart from the delivery settings, and only once the mail switch is
    // known to be on.
    const AccountPosta account = LeggiAccountPosta(m_dm->Sessione());
    QStringList righe;
    inAttesa(QStringLiteral("Invio mail"),
             [&] { righe = ConsegnaMail(*ReteConsegna, i, account, EditFileName->text(), EditFileNameCli->text()); });
    log(righe);
}

void TExportPnotaForm::ButtonParametriClick()
{
    if (m_occupata)
        return;
    TExportPNotaParamForm d(this, m_dm->Sessione());
    // Hands on this window's network object, so the connection tests of the dialog go through the
    // same one as the deliveries, a replaced one included.
    d.ReteConsegna = ReteConsegna;
    ui::execModal(&d);
}

// Refused while an export or a delivery runs, since closing would take the window away from the
// code still using it. close() stands after the guarded block, not inside it. Closing the window
// by other means doesn't pass here and stores nothing.
void TExportPnotaForm::ButtonChiudiClick()
{
    if (m_occupata)
        return;
    ui::guard([this] {
        TTabXForm *s = m_dm->Sessione();
        // The last argument has to match the one used when reading in the constructor. checkedId()
        // gives -1 for a group without a choice; it is raised to 0, as the stored number must be a
        // valid id.
        s->SettaValoreTabX(QString::fromLatin1(kModo), QString::number(std::max(0, GruppoModoExport->checkedId())), true);
        s->SettaValoreTabX(QString::fromLatin1(kTipoSel), QString::number(std::max(0, GruppoTipoSelezione->checkedId())),
                           true);
        s->SettaValoreTabX(QString::fromLatin1(kCausali), EditElencoCausaliCorrisp->text(), true);
        s->SettaValoreTabX(QString::fromLatin1(kCliente), EditClienteScontrini->text(), true);
        s->SettaValoreTabX(QString::fromLatin1(kDitta), EditCodiceDittaZarpo->text(), true);
    });
    close();
}

void TExportPnotaForm::ButtonHelpClienteScontriniClick()
{
    ui::information(QStringLiteral("Se una registrazione ha la causale che rientra fra quelle dei corrispettivi e il "
                                   "cliente è il cliente scontrini allora passiamo a zarpo il tipo ,movimento CP") +
                    QLatin1Char('\r') + QChar(0x201A) +
                    QStringLiteral("Se non sono verificate tutte le condizioni allora passaimo come tipo movimento "
                                   "quello specificato nella tabella CAUSALI EXPORT"));
}

ModuleWindow *ShowExportPnotaForm(QObject *dataModule, TTabXForm *)
{
    // A data module of another type, or a null one, gives a null window instead of a wrong cast.
    // The window is created without an owner, so its lifetime is up to the caller or the window
    // itself.
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TExportPnotaForm(nullptr, dm) : nullptr;
}

} // namespace fiscal::exportpnota
