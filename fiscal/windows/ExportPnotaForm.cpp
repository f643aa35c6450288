/*
 * Builds the window that exports journal entries to two text files, and the dialog that edits the
 * FTP and mail settings used to deliver them. An export gathers the fields into Parametri, runs
 * EsportazionePNota and appends its log; if the files were written, the upload and then the mail
 * follow, each reading the stored settings afresh. Both windows make their network calls through
 * ReteConsegna, which the export window hands to the dialog, and run them inside attesa, which
 * blocks input meanwhile. m_occupata covers the whole run, so exporting again, opening the
 * settings and the Chiudi button do nothing until it ends.
 */
#include "fiscal/windows/ExportPnotaForm.h"

#include "fiscal/ConsegnaExportPNota.h"
#include "fiscal/ExportPNota.h"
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
    auto *v = new QVBoxLayout(g);
    // The button group draws nothing: it keeps the choice exclusive and maps buttons to ids. The
    // ids are given explicitly because Qt would otherwise assign negative ones, and callers use
    // the id as the stored and exported value.
    auto *b = new QButtonGroup(g);
    for (int i = 0; i < voci.size(); ++i) {
        auto *r = new QRadioButton(voci[i], g);
        b->addButton(r, i);
        v->addWidget(r);
    }
    // The stretch keeps the buttons at the top when a neighbouring group in the same row has more
    // entries and is taller.
    v->addStretch(1);
    return b;
}

// An index without a button changes nothing, since QButtonGroup::button returns null for an
// unknown id. The group then keeps the choice it had, or none.
void scegli(QButtonGroup *g, int indice)
{
    if (QAbstractButton *b = g->button(indice))
        b->setChecked(true);
}

// The parent owns the label. The buddy link ties it to its field, so a shortcut in the text, if
// there is one, would move the focus there.
QLabel *etichetta(QWidget *parent, const QString &testo, QWidget *campo)
{
    auto *l = new QLabel(testo, parent);
    l->setBuddy(campo);
    return l;
}

// While a network call blocks the screen: the widget disabled, the wait
// frame painted over its panel, and no click taken until it ends. Clicks
// made while it blocked are delivered before the widget is enabled again,
// so they reach disabled buttons and are dropped: a second export, test or
// notice does not start behind the first.
void attesa(QWidget *finestra, QWidget *pannello, const QString &testo, const std::function<void()> &f)
{
    finestra->setEnabled(false);
    // Held by unique_ptr so that the frame also goes away if something throws before the cleanup
    // below is reached.
    std::unique_ptr<TFrameDialog> frame(CreaFrameDialog(pannello, testo, false));
    frame->raise();
    // Lets the frame paint before f blocks the event loop. User input is excluded here, so clicks
    // already waiting stay queued for the later pass in fine, when the widget is still disabled.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The order matters: queued input is delivered first, then the frame is destroyed, and only
    // then is the widget enabled. Enabling it earlier would let the queued clicks act.
    const auto fine = [&] {
        QCoreApplication::processEvents();
        frame.reset();
        finestra->setEnabled(true);
    };
    try {
        f();
    } catch (...) {
        // The same cleanup runs on failure, before the exception goes on to the caller; otherwise
        // the window would stay disabled under the frame.
        fine();
        throw;
    }
    fine();
}

// Names under which the window's five choices are stored. The constructor reads them and
// ButtonChiudiClick writes them, so both must use the same constants; changing a string makes
// values already stored under the old name unreachable.
const char *const kModo = "EXPORTPNOTA_MODOEXP";
const char *const kTipoSel = "EXPORTPNOTA_TIPOSEL";
const char *const kCausali = "EXPORTPNOTA_CAUSALICORRISP";
const char *const kCliente = "EXPORTPNOTA_CLIENTECORRISP";
const char *const kDitta = "EXPORTPNOTA_CodiceDittaZarpo";

} // namespace

// --- parameters dialog ----------------------------------------------------------------------

TExportPNotaParamForm::TExportPNotaParamForm(QWidget *owner, TTabXForm *sessione)
    : QDialog(owner), ReteConsegna(&ReteReale()), m_sessione(sessione), m_pannello(this)
{
    setObjectName(QStringLiteral("ExportPNotaParamForm"));
    setWindowTitle(QStringLiteral("Parametri export prima nota - Utente: ") + sessione->GetNomeUser() +
                   QStringLiteral(" - Ditta: ") + sessione->DittaCorrente);
    // The title bar is asked for without a close button, so the normal ways out are Ok, Cancel and
    // the Esc key, which QDialog treats as a rejection.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialogs::CaricaIcona(this);
    auto *principale = new QVBoxLayout(this);

    GroupFTP = new QGroupBox(QStringLiteral("Caricamento su FTP automatico dei dati export"), this);
    GroupFTP->setObjectName(QStringLiteral("GroupFTP"));
    auto *gf = new QGridLayout(GroupFTP);
    CheckAbilitaFTP = new QCheckBox(QStringLiteral("Abilita caricamento su FTP"), GroupFTP);
    CheckAbilitaFTP->setObjectName(QStringLiteral("CheckAbilitaFTP"));
    gf->addWidget(CheckAbilitaFTP, 0, 0, 1, 2);
    // Here caratteri is a minimum visible width, measured in capital Ms of the field's own font;
    // 30 makes room for thirty of them and does not limit what can be typed.
    const auto campo = [](QWidget *parent, const char *nome, int caratteri) {
        QLineEdit *e = CampoTesto(parent, QString::fromLatin1(nome), false, 1000);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(caratteri, QLatin1Char('M'))));
        return e;
    };
    EditServerFTP = campo(GroupFTP, "EditServerFTP", 30);
    EditUtenteFTP = campo(GroupFTP, "EditUtenteFTP", 30);
    EditPasswordFTP = campo(GroupFTP, "EditPasswordFTP", 30);
    EditPasswordFTP->setEchoMode(QLineEdit::Password);
    EditPercorsoFTP = campo(GroupFTP, "EditPercorsoFTP", 30);
    ButtonServerFTP = BottoneDidascalia(GroupFTP, QStringLiteral("Server"), EditServerFTP, QStringLiteral("ButtonServerFTP"));
    ButtonUtenteFTP = BottoneDidascalia(GroupFTP, QStringLiteral("Utente"), EditUtenteFTP, QStringLiteral("ButtonUtenteFTP"));
    ButtonPasswordFTP =
        BottoneDidascalia(GroupFTP, QStringLiteral("Password"), EditPasswordFTP, QStringLiteral("ButtonPasswordFTP"));
    ButtonPercorsoFTP = BottoneDidascalia(GroupFTP, QStringLiteral("Percorso (su server)"), EditPercorsoFTP,
                                          QStringLiteral("ButtonPercorsoFTP"));
    // Row 0 holds the check box, so the pairs start at row 1. The caption uses r and the field
    // then advances it: the four pairs fill rows 1 to 4 and leave r at 5 for the test button.
    int r = 1;
    for (auto [b, e] : {std::pair{ButtonServerFTP, EditServerFTP}, std::pair{ButtonUtenteFTP, EditUtenteFTP},
                        std::pair{ButtonPasswordFTP, EditPasswordFTP}, std::pair{ButtonPercorsoFTP, EditPercorsoFTP}}) {
        gf->addWidget(b, r, 0);
        gf->addWidget(e, r++, 1);
    }
    ButtonTestConnessioneFTP = PulsanteComando(GroupFTP, QStringLiteral("ButtonTestConnessioneFTP"),
                                               QStringLiteral("Test connessione FTP"));
    gf->addWidget(ButtonTestConnessioneFTP, r, 1, Qt::AlignLeft);
    gf->setColumnStretch(1, 1);
    principale->addWidget(GroupFTP);

    GroupMail = new QGroupBox(QStringLiteral("Invio mail automatica con dati export        "), this);
    GroupMail->setObjectName(QStringLiteral("GroupMail"));
    auto *gm = new QGridLayout(GroupMail);
    CheckAbilitaMail = new QCheckBox(QStringLiteral("Abilita invio mail"), GroupMail);
    CheckAbilitaMail->setObjectName(QStringLiteral("CheckAbilitaMail"));
    ButtonHelpMail = PulsanteComando(GroupMail, QStringLiteral("ButtonHelpMail"), QStringLiteral("?"));
    ButtonHelpMail->setFixedWidth(ButtonHelpMail->fontMetrics().horizontalAdvance(QStringLiteral("??")) + 20);
    gm->addWidget(CheckAbilitaMail, 0, 0, 1, 2);
    gm->addWidget(ButtonHelpMail, 0, 2, Qt::AlignRight);
    EditDestinatarioMail = campo(GroupMail, "EditDestinatarioMail", 30);
    EditOggettoMail = campo(GroupMail, "EditOggettoMail", 30);
    MemoTestoMail = new QPlainTextEdit(GroupMail);
    MemoTestoMail->setObjectName(QStringLiteral("MemoTestoMail"));
    // Tab moves on to the next control instead of putting a tab character into the mail text.
    MemoTestoMail->setTabChangesFocus(true);
    MemoTestoMail->setMinimumHeight(MemoTestoMail->fontMetrics().height() * 5);
    ButtonDestinatarioMail = BottoneDidascalia(GroupMail, QStringLiteral("Destinatario"), EditDestinatarioMail,
                                               QStringLiteral("ButtonDestinatarioMail"));
    ButtonOggettoMail =
        BottoneDidascalia(GroupMail, QStringLiteral("Oggetto"), EditOggettoMail, QStringLiteral("ButtonOggettoMail"));
    ButtonTestoMail = BottoneDidascalia(GroupMail, QStringLiteral("Testo"), MemoTestoMail, QStringLiteral("ButtonTestoMail"));
    gm->addWidget(ButtonDestinatarioMail, 1, 0);
    gm->addWidget(EditDestinatarioMail, 1, 1, 1, 2);
    auto *nota = new QLabel(QStringLiteral("(E' possibile indicare più indirizzi separati da virgola)"), GroupMail);
    nota->setObjectName(QStringLiteral("LabelDestinatari"));
    gm->addWidget(nota, 2, 1, 1, 2);
    gm->addWidget(ButtonOggettoMail, 3, 0);
    gm->addWidget(EditOggettoMail, 3, 1, 1, 2);
    gm->addWidget(ButtonTestoMail, 4, 0, Qt::AlignTop);
    gm->addWidget(MemoTestoMail, 4, 1, 1, 2);
    ButtonTestConnessioneSMTP = PulsanteComando(GroupMail, QStringLiteral("ButtonTestConnessioneSMTP"),
                                                QStringLiteral("Test connessione SMTP"));
    gm->addWidget(ButtonTestConnessioneSMTP, 5, 1, Qt::AlignLeft);
    gm->setColumnStretch(1, 1);
    // Only this group has a stretch factor, so extra height in the dialog goes to the mail section
    // and its text box.
    principale->addWidget(GroupMail, 1);

    auto *bottoni = new QHBoxLayout;
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = PulsanteComando(this, QStringLiteral("ButtonCancel"), QStringLiteral("Cancel"));
    bottoni->addStretch(1);
    bottoni->addWidget(ButtonOk);
    bottoni->addWidget(ButtonCancel);
    principale->addLayout(bottoni);

    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonTestConnessioneFTP, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonTestConnessioneFTPClick(); }); });
    connect(ButtonTestConnessioneSMTP, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonTestConnessioneSMTPClick(); }); });
    connect(ButtonHelpMail, &QPushButton::clicked, this, [this] { ButtonHelpMailClick(); });

    // Every control takes its setting; the password only to the masked edit.
    const ImpostazioniConsegna i = LeggiImpostazioniConsegna(m_sessione);
    CheckAbilitaFTP->setChecked(i.ftpAbilita);
    EditServerFTP->setText(i.ftpServer);
    EditUtenteFTP->setText(i.ftpUtente);
    EditPasswordFTP->setText(i.ftpPassword);
    EditPercorsoFTP->setText(i.ftpPercorso);
    CheckAbilitaMail->setChecked(i.mailAbilita);
    EditDestinatarioMail->setText(i.mailDestinatario);
    EditOggettoMail->setText(i.mailOggetto);
    MemoTestoMail->setPlainText(i.mailTesto);

    // Sizing comes first because the position depends on the final size. With a 1920 by 1040
    // available area at the origin and a 600 by 700 dialog, the centres are (959, 519) and (299,
    // 349), which puts the corner at (660, 170). Without a primary screen the position is left to
    // the system.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(s->availableGeometry().center() - rect().center());
    }
}

TExportPNotaParamForm::~TExportPNotaParamForm() = default;

void TExportPNotaParamForm::inAttesa(const QString &testo, const std::function<void()> &f)
{
    // The dialog is both the widget to disable and the panel under the frame; the export window
    // passes two different widgets.
    attesa(this, m_pannello, testo, f);
}

// Copies every control into one ImpostazioniConsegna and writes it in a single call. The returned
// text names the setting that failed, and an empty one means success; after a failure the dialog
// stays open with the typed values, so the user can press Ok again.
void TExportPNotaParamForm::ButtonOkClick()
{
    ImpostazioniConsegna i;
    i.ftpAbilita = CheckAbilitaFTP->isChecked();
    i.ftpServer = EditServerFTP->text();
    i.ftpUtente = EditUtenteFTP->text();
    i.ftpPassword = EditPasswordFTP->text();
    i.ftpPercorso = EditPercorsoFTP->text();
    i.mailAbilita = CheckAbilitaMail->isChecked();
    i.mailOggetto = EditOggettoMail->text();
    i.mailTesto = MemoTestoMail->toPlainText();
    i.mailDestinatario = EditDestinatarioMail->text();
    const QString fallito = ScriviImpostazioniConsegna(m_sessione, i);
    if (!fallito.isEmpty()) {
        ui::error(QStringLiteral("Fallito salvataggio parametro \"") + fallito + QLatin1Char('"'));
        return;
    }
    accept();
}

void TExportPNotaParamForm::ButtonTestConnessioneFTPClick()
{
    // The dialog's fields, not the stored settings.
    const Server server = ServerFtp(EditServerFTP->text(), EditUtenteFTP->text(), EditPasswordFTP->text());
    // Surrounding blanks are dropped for the test only; ButtonOkClick stores the path as typed.
    const QString cartella = EditPercorsoFTP->text().trimmed();
    platform::net::Esito e;
    // Starts false so that a failure before the folder is tried counts as a failed connection.
    // ProvaFtp sets it through the reference to tell a bad folder from a bad server or login.
    bool erroreCartella = false;
    inAttesa(QStringLiteral("Test in corso"), [&] { e = ReteConsegna->ProvaFtp(server, cartella, erroreCartella); });
    // Success is tested first, so erroreCartella only matters for a failed result, where it
    // chooses between the two warnings.
    if (e.ok)
        ui::information(QStringLiteral("Test completato con successo"));
    else if (erroreCartella)
        ui::warning(QStringLiteral("Il percorso su server impostato non è raggiungibile\r") + e.errore);
    else
        ui::warning(QStringLiteral("Connessione non riuscita\r") + e.errore);
}

// None of the dialog's mail fields take part: recipient, subject and text can be empty or unsaved
// and the result concerns the stored server alone.
void TExportPNotaParamForm::ButtonTestConnessioneSMTPClick()
{
    // Always the stored account (the suite's document e-mail settings).
    const AccountPosta account = LeggiAccountPosta(m_sessione);
    platform::net::Esito e;
    inAttesa(QStringLiteral("Test in corso"), [&] { e = ReteConsegna->ProvaPosta(account.server); });
    if (e.ok)
        ui::information(QStringLiteral("Test completato con successo"));
    else
        ui::warning(QStringLiteral("Connessione non riuscita\r") + e.errore);
}

// Points the user to the section where the mail account is kept, since this dialog has no fields
// for it.
void TExportPNotaParamForm::ButtonHelpMailClick()
{
    ui::information(QStringLiteral("Per le impostazioni di invio mail fare riferimento a:\r\rSezione documenti\r"
                                   "Impostazioni\rInvio mail documenti\rLinguetta Segnala ft"));
}

// --- export window --------------------------------------------------------------------------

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
    // Without margins PanelClient fills the whole window, so the wait frame placed on it by
    // inAttesa lies over all the controls.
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
        // The cast holds because gruppoRadio puts nothing but QRadioButton objects in the group,
        // and button 0 exists because the list has one entry.
        RadioStandardZarpo = static_cast<QRadioButton *>(b->button(0));
        RadioStandardZarpo->setChecked(true);
    }
    RadioGroupTipoSelezione = new QGroupBox(QStringLiteral("Tipo selezione"), PanelClient);
    RadioGroupTipoSelezione->setObjectName(QStringLiteral("RadioGroupTipoSelezione"));
    // The position in this list is the value passed as Parametri::Selezione and stored on closing.
    // Reordering the entries changes the meaning of stored values, and a new one also needs a
    // wider range in SelezioneIniziale.
    GruppoTipoSelezione = gruppoRadio(RadioGroupTipoSelezione, {QStringLiteral("Tutto"), QStringLiteral("Solo causali incluse")});
    RadioGroupModoExport = new QGroupBox(QStringLiteral("Modo export"), PanelClient);
    RadioGroupModoExport->setObjectName(QStringLiteral("RadioGroupModoExport"));
    // The position here becomes Parametri::Modo and the stored mode, so the order must agree with
    // the mode constants. ModoIniziale accepts 0 to 2, matching these three entries.
    GruppoModoExport = gruppoRadio(RadioGroupModoExport, {QStringLiteral("Prova"), QStringLiteral("Definitivo"),
                                                          QStringLiteral("Prova con incluso già esportato")});
    scelte->addWidget(RadioTipoExport);
    scelte->addWidget(RadioGroupTipoSelezione);
    scelte->addWidget(RadioGroupModoExport);
    scelte->addStretch(1);
    principale->addLayout(scelte);

    auto *campi = new QGridLayout;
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
        // The sample text has one digit more than a date with a four-digit year, and 14 pixels are
        // added, so a full date fits with some room to spare.
        const auto data = [this](const char *nome) {
            auto *e = new TEditData(GroupDate);
            e->setObjectName(QString::fromLatin1(nome));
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
    // This row holds three widgets, so r stays put here and advances only with the help button.
    campi->addWidget(EditClienteScontrini, r, 1);
    campi->addWidget(ButtonHelpClienteScontrini, r++, 2, Qt::AlignLeft);
    EditCodiceDittaZarpo = CampoTesto(PanelClient, QStringLiteral("EditCodiceDittaZarpo"), false, 1000, 8);
    campi->addWidget(etichetta(PanelClient, QStringLiteral("Codice ditta Zarpo"), EditCodiceDittaZarpo), r, 0);
    campi->addWidget(EditCodiceDittaZarpo, r++, 1);
    // Column 3 takes the spare width. The long fields span into it and grow, while the customer
    // and company code fields stay short and the help button stays beside its field.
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
    // Both names are built from the same instant, so the two files of one window carry the same
    // stamp and can be matched up. They are set when the window opens and are not renewed after an
    // export.
    EditFileName->setText(NomeProposto(temp, QStringLiteral("exp_pnota_"), ora));
    EditFileNameCli->setText(NomeProposto(temp, QStringLiteral("exp_clifor_"), ora));
    // The reads share one guarded block, so one that throws skips those after it. A radio group
    // left without a choice is still usable: ButtonExportaClick replaces a missing choice with
    // Prova or Tutto.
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

// Accepts a whole number from 0 to 2, blanks around it allowed: " 1 " gives 1. An empty text,
// "abc", "-1" or "3" gives ProvaConEsportati, so a missing or damaged setting never selects the
// definitive export.
int TExportPnotaForm::ModoIniziale(const QString &memorizzato)
{
    bool ok = false;
    const int n = memorizzato.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= 2 ? n : ProvaConEsportati;
}

// Works like ModoIniziale with the range 0 to 1: "1" gives 1, while "2" or an empty text gives
// Tutto.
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
    if (!cartellaTemp.trimmed().isEmpty() && QDir(cartellaTemp).exists()) {
        // On Windows, with the folder C:\Temp existing, this gives C:/Temp and the next step adds
        // the slash. Prefix exp_pnota_ at 14:07:09 on 5 March 2024 then yields
        // C:/Temp/exp_pnota_20240305140709.txt. A folder that already ends in a slash gets no
        // second one.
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
        // Only the first show centres the window, so one the user has moved is not pulled back
        // when it is hidden and shown again. The move shifts the current position by the distance
        // between the two centres, which takes the window frame into account.
        m_centrata = true;
        if (QScreen *s = QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - frameGeometry().center() + pos());
    }
}

void TExportPnotaForm::log(const QStringList &righe)
{
    for (const QString &r : righe)
        MemoLog->appendPlainText(r);
}

void TExportPnotaForm::inAttesa(const QString &testo, const std::function<void()> &f)
{
    attesa(this, PanelClient, testo, f);
}

void TExportPnotaForm::ButtonExportaClick()
{
    // One export at a time: a click that arrives while an export or its
    // delivery runs (the wait frame lets the window repaint) is dropped.
    if (m_occupata)
        return;
    m_occupata = true;
    // Clears the flag on every way out, including the early returns below and an exception. A
    // plain assignment at the end would be skipped by those, and the window would then refuse
    // every later export, settings or close click.
    struct Libera {
        bool &b;
        ~Libera() { b = false; }
    } libera{m_occupata};

    Parametri p;
    p.DataInizio = EditDataInizioDoc->text();
    p.DataFine = EditDataFineDoc->text();
    // checkedId is -1 when no button is chosen; the fallbacks Prova and Tutto keep that value out
    // of the export parameters.
    p.Modo = GruppoModoExport->checkedId() < 0 ? Prova : GruppoModoExport->checkedId();
    p.Selezione = GruppoTipoSelezione->checkedId() < 0 ? Tutto : GruppoTipoSelezione->checkedId();
    p.CausaliIncasso = EditElencoCausaliCorrisp->text();
    p.ClienteIncasso = EditClienteScontrini->text();
    p.CodiceDitta = EditCodiceDittaZarpo->text();
    p.FileMovimenti = EditFileName->text();
    p.FileCliFor = EditFileNameCli->text();
    EsportazionePNota esportazione(m_dm);
    const Esito esito = esportazione.Esegui(p);
    // A notice ends the run before anything is logged or delivered.
    if (!esito.Avviso.isEmpty()) {
        ui::information(esito.Avviso);
        return;
    }
    // The log is shown before the check on the files, so the user can read it even when no files
    // were written and delivery is skipped.
    log(esito.Log);
    if (!esito.FileScritti)
        return;
    // The upload reports its outcome as log lines and returns nothing, so a failed one reported
    // that way does not hold back the mail. Both deliveries read the file names from the edit
    // fields again, which must therefore still hold the names just exported.
    CaricaSuFTP();
    InviaMail();
}

void TExportPnotaForm::CaricaSuFTP()
{
    // Read at each delivery, not kept in the window, so a change confirmed in the settings dialog
    // applies from the next export.
    const ImpostazioniConsegna i = LeggiImpostazioniConsegna(m_dm->Sessione());
    if (!i.ftpAbilita)
        return;
    QStringList righe;
    inAttesa(QStringLiteral("Caricamento su FTP"),
             [&] { righe = ConsegnaFtp(*ReteConsegna, i, EditFileName->text(), EditFileNameCli->text()); });
    // Written after inAttesa returns, when the frame is gone and the window is enabled again. If
    // the delivery throws, this line is not reached.
    log(righe);
}

void TExportPnotaForm::InviaMail()
{
    const ImpostazioniConsegna i = LeggiImpostazioniConsegna(m_dm->Sessione());
    if (!i.mailAbilita)
        return;
    // The sending account is separate from the delivery settings: i supplies the mail's own
    // settings, while account comes from the store that the SMTP test also reads.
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
    // Must come before the dialog runs: its constructor selects the real network, and this makes
    // its tests use the same one as the window's deliveries, including a fake.
    d.ReteConsegna = ReteConsegna;
    ui::execModal(&d);
}

void TExportPnotaForm::ButtonChiudiClick()
{
    // Closing during a run is refused, because the export handler further down the stack still
    // uses this window and its m_occupata.
    if (m_occupata)
        return;
    ui::guard([this] {
        TTabXForm *s = m_dm->Sessione();
        // With no button chosen, checkedId is -1 and 0 is stored, which ModoIniziale accepts as
        // the first entry on the next opening. Dates and file names are not stored; the names are
        // proposed anew each time.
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

// Returns null when the object is null or not a TDataModuleQuadrel, so the caller must check the
// result. The session argument is ignored, since the window takes its session from the data
// module, and the window is created without an owner.
ModuleWindow *ShowExportPnotaForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TExportPnotaForm(nullptr, dm) : nullptr;
}

} // namespace fiscal::exportpnota
