/*
 * Lets the user choose which parts and columns of the balance to export, in which format and to
 * which file, then copies the choices into the TBilancio it was given and has that object
 * calculate and write. The constructor loads the last choices from the session's stored values,
 * and done writes them back however the dialog is closed, so cancelling keeps them too. An export
 * does not close the dialog. The ids of the radio buttons serve as stored values and as the values
 * passed to TBilancio, so they must stay the same in all three places.
 */
#include "fiscal/windows/TExportBilancioForm.h"
#include "fiscal/windows/CampiBilancio.h"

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

// Replaces whatever follows the last dot: "dati/BIL.2024.csv" for Excel becomes
// "dati/BIL.2024.xls". A name without a slash must be handled apart, because QFileInfo::path would
// give "." for it and the field would suddenly show "./".
QString conEstensione(const QString &nome, bool excel)
{
    // An empty name stays empty; otherwise it would become a bare ".csv" and get past the
    // empty-name check in ButtonExportClick.
    if (nome.isEmpty())
        return nome;
    const QFileInfo fi(nome);
    const QString cartella = nome.contains(QLatin1Char('/')) ? fi.path() + QLatin1Char('/') : QString();
    return cartella + fi.completeBaseName() + (excel ? QStringLiteral(".xls") : QStringLiteral(".csv"));
}

} // namespace

using namespace bilancio;

TExportBilancioForm::TExportBilancioForm(QWidget *owner, TBilancio *bilancio, ledger::TDataModuleQuadrel *dataModule)
    : QDialog(owner), m_bilancio(bilancio), m_dm(dataModule)
{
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
    for (QCheckBox *c : {CheckStaPat, CheckConEc, CheckContiCli, CheckContiFor, CheckSaldoNullo,
                         CheckNascondiProgressivi, CheckNascondiSaldi, CheckNascondiSaldiApertura})
        g->addWidget(c);
    v->addWidget(GroupOpzioni);

    // The position in the list becomes the button's id, 0 for the first. These ids are saved in
    // the settings and handed to TBilancio, so reordering the entries would change the meaning of
    // values already stored. The button group is returned through the reference, while the box is
    // the return value; the box owns the group.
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
    // The user cannot change this choice, but it is still loaded from the settings, saved again
    // and passed on as Esposizione.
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
    // Gives 0 or 1 whatever is stored: " 1 " gives 1, while an empty value, "x" or "7" give 0. The
    // limit matters because QButtonGroup::button returns null for an unknown id and the result is
    // used at once below.
    const auto indice = [s](const char *k) {
        bool ok = false;
        const int i = s->ValoreTabX(QString::fromLatin1(k), false).trimmed().toInt(&ok);
        return ok && (i == 0 || i == 1) ? i : 0;
    };
    GruppoEsponi->button(indice("ExportBilancio_RadioEsponi"))->setChecked(true);
    GruppoFormato->button(indice("ExportBilancio_RadioFormatoExport"))->setChecked(true);
    // The format button must already be set, since it decides the extension. Of the stored name
    // just the folder survives: with "/dati/vecchio.csv", a balance starting in 2024 and Excel
    // chosen, the field shows "/dati/BIL_2024.xls".
    EditFile->setText(NomeProposto(s->ValoreTabX(QStringLiteral("ExportBilancio_File"), false),
                                   m_bilancio->DataInizio.year(), GruppoFormato->checkedId() == 1));

    connect(ButtonFile, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonFileClick(); }); });
    // The idClicked signal follows a click and not setChecked, so restoring the format above could
    // not trigger it in any case.
    connect(GruppoFormato, &QButtonGroup::idClicked, this, [this] { RadioFormatoExportClick(); });
    connect(ButtonExport, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonExportClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
}

TExportBilancioForm::~TExportBilancioForm() = default;

QString TExportBilancioForm::NomeProposto(const QString &fileMemorizzato, int anno, bool excel)
{
    // The stored name's folder as written: a name without folder gives none
    // (not "./").
    const qsizetype barra = fileMemorizzato.lastIndexOf(QLatin1Char('/'));
    // Keeps the slash, so the file name can be appended directly. With no slash the position is -1
    // and the folder is empty.
    const QString cartella = barra < 0 ? QString() : fileMemorizzato.left(barra + 1);
    // The year is padded with zeros to four digits, so 987 would give "BIL_0987".
    return cartella + QStringLiteral("BIL_") + QStringLiteral("%1").arg(anno, 4, 10, QLatin1Char('0')) +
           (excel ? QStringLiteral(".xls") : QStringLiteral(".csv"));
}

// Keeps the folder and base name the user may have typed and swaps the extension to match the
// format just clicked.
void TExportBilancioForm::RadioFormatoExportClick()
{
    EditFile->setText(conEstensione(EditFile->text(), GruppoFormato->checkedId() == 1));
}

void TExportBilancioForm::ButtonFileClick()
{
    const bool excel = GruppoFormato->checkedId() == 1;
    const QString programma = platform::hostFolder();
    // Chooses where the file picker starts. An empty field gives the default name in the program's
    // folder; a name whose folder no longer exists keeps its file name but moves to the program's
    // folder; anything else is used as it stands. With "/vecchia/BIL_2024.csv" and no "/vecchia",
    // the picker gets the program's folder followed by "BIL_2024.csv". The names are appended
    // without a separator, so hostFolder has to end with one.
    QString inizio = EditFile->text();
    if (inizio.isEmpty())
        inizio = programma + QStringLiteral("BIL_%1").arg(m_bilancio->DataInizio.year(), 4, 10, QLatin1Char('0'));
    else if (!QFileInfo(QFileInfo(inizio).absolutePath()).isDir())
        inizio = programma + QFileInfo(inizio).fileName();
    const QString scelto = ui::current().pickFile(QStringLiteral("Export bilancio"), inizio,
                                                  excel ? QStringLiteral("Excel (*.xls)") : QStringLiteral("Csv (*.csv)"),
                                                  true);
    // An empty result leaves the field as it was. A chosen name gets the extension of the current
    // format, so it can differ from the one picked; ButtonExportClick looks for an existing file
    // under the final name.
    if (!scelto.isEmpty())
        EditFile->setText(conEstensione(scelto, excel));
}

void TExportBilancioForm::ButtonExportClick()
{
    const QString file = EditFile->text().trimmed();
    if (file.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: specificare il percorso ed il nome del file da esportare"));
        return;
    }
    // The test is on the folder, as the file itself may not exist yet. A name without a folder is
    // resolved against the current directory.
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir()) {
        ui::warning(QStringLiteral("Attenzione: il percorso indicato non esiste"));
        return;
    }
    // An existing file gets a warning that names it, a new one a plain question. Both answers are
    // brought to the same Yes or No value, and anything but Yes leaves before the balance object
    // is touched.
    const bool esiste = QFileInfo::exists(file);
    const int risposta = esiste ? ui::message(ui::Kind::Warning,
                                              "Confermare l'esportazione del bilancio?\rAttenzione: il file " + file +
                                                  " esiste già e verrà sovrascritto",
                                              ui::Yes | ui::No, ui::No)
                                : (ui::ask(QStringLiteral("Confermare l'esportazione del bilancio?")) ? int(ui::Yes)
                                                                                                       : int(ui::No));
    if (risposta != ui::Yes)
        return;
    // The balance object comes from the caller and outlives this call, so the options set here
    // stay on it. Each of them is assigned at every export, which keeps a choice from an earlier
    // run from lingering.
    TBilancio &b = *m_bilancio;
    Avviso com(this, b);
    b.Patrimoniale = CheckStaPat->isChecked();
    b.Economico = CheckConEc->isChecked();
    b.Clienti = CheckContiCli->isChecked();
    b.Fornitori = CheckContiFor->isChecked();
    b.EscludiZero = CheckSaldoNullo->isChecked();
    b.NascondiProgressivi = CheckNascondiProgressivi->isChecked();
    b.NascondiSaldi = CheckNascondiSaldi->isChecked();
    b.NascondiSaldiApertura = CheckNascondiSaldiApertura->isChecked();
    b.Esposizione = GruppoEsponi->checkedId();
    // The id is 0 for Csv and 1 for Excel. EsportaCSV is called for both, and takes no arguments,
    // so the format and the file name have to reach it through these members.
    b.Formato = GruppoFormato->checkedId();
    b.NomeFile = file;
    // A false result is reported as no entries found, and nothing is written. The progress window
    // is closed first so that it does not stay up with the warning.
    if (!b.Calcola(true)) {
        com.chiudi();
        ui::warning(QStringLiteral("Nessuna registrazione trovata"));
        return;
    }
    com->MostraBarra(false);
    com->SettaMessaggio(QStringLiteral("Esportazione file"));
    const bool ok = b.EsportaCSV();
    com.chiudi();
    if (ok)
        ui::information(QStringLiteral("Esportazione effettuata"));
}

// The keys must match those the constructor reads. The check boxes are stored as "1" or "0", and
// on reading any text other than "1" counts as unchecked.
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
    // The whole name is stored, though the next opening takes just its folder from it and builds
    // the rest from the year and the format.
    s->SettaValoreTabX(QStringLiteral("ExportBilancio_File"), EditFile->text(), false);
}

// QDialog's accept and reject both end here, so the choices are saved for the Chiudi button and
// the Esc key alike. The save comes first, while the controls still hold the final state, and the
// base call stands outside the guard because it is what actually closes the dialog.
void TExportBilancioForm::done(int r)
{
    ui::guard([this] { salva(); });
    QDialog::done(r);
}

} // namespace fiscal
