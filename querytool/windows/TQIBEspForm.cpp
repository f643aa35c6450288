/*
 * Collects the choices for exporting a query result; nothing is exported here. The constructor
 * fills the fields from the saved settings, tipoCambiato() shows what the chosen kind uses, and
 * each export button calls conferma() with its own result number. conferma() checks the program
 * and the template, has riempiEsito() copy the fields into the outcome members, and accepts.
 * opzioni() reads those members, so it is meaningful only after that. accept() and reject() both
 * pass through done(), which writes the options back even when the user cancels.
 */
#include "querytool/windows/TQIBEspForm.h"

#include "framework/files/FileUtil.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/ConvertiCSV.h"
#include "platform/core/Paths.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace querytool {

// --- kinds ------------------------------------------------------------------------

QString TestoTipoExport(TipoExport t)
{
    // Indexed by the enum's value with no range check, so the order must stay the same here, in
    // the enum and in the dialog's combo box.
    static const char *testi[] = {"Testo",  "IB",          "Excel",          "ExcelX",
                                  "ExcelL", "ExcelLTesto", "LibreOfficeXLS", "LibreOfficeXLSX"};
    return QString::fromLatin1(testi[int(t)]);
}

namespace {
// Replaces the extension or adds one. A dot counts only after the last slash of either kind, so
// clienti.txt becomes clienti.xlsx, while dati.v1/clienti keeps its folder name and becomes
// dati.v1/clienti.xlsx.
QString cambiaEstensione(const QString &nome, const QString &estensione)
{
    const int punto = int(nome.lastIndexOf(QLatin1Char('.')));
    const int barra = int(std::max(nome.lastIndexOf(QLatin1Char('/')), nome.lastIndexOf(QLatin1Char('\\'))));
    return (punto > barra ? nome.left(punto) : nome) + estensione;
}

bool conEstensione(const QString &nome)
{
    const int punto = int(nome.lastIndexOf(QLatin1Char('.')));
    const int barra = int(std::max(nome.lastIndexOf(QLatin1Char('/')), nome.lastIndexOf(QLatin1Char('\\'))));
    // With neither a dot nor a slash both positions are -1, so a bare name has no extension.
    return punto > barra;
}

bool libreOffice(TipoExport t) { return t == TipoExport::LibreOfficeXLS || t == TipoExport::LibreOfficeXLSX; }

// A workbook open in a spreadsheet program: locked, unreadable, or with
// LibreOffice's lock file ".~lock.<name>#" beside it.
bool inUso(const QString &file)
{
    const QFileInfo fi(platform::normalizePath(file));
    if (QFileInfo::exists(fi.absolutePath() + QStringLiteral("/.~lock.") + fi.fileName() + QLatin1Char('#')))
        return true;
    return TFile::IsInUse(fi.absoluteFilePath());
}
} // namespace

// Derives the name for a kind from the base name. A base with an extension does not serve as a
// table name, so clienti.txt gives EXPORT for a table, while CLIENTI stays as it is. Kinds not
// named in the switch get .xls.
QString NomeProposto(TipoExport t, const QString &base)
{
    switch (t) {
    case TipoExport::Testo:
        return base;
    case TipoExport::IB:
        return conEstensione(base) ? QStringLiteral("EXPORT") : base;
    case TipoExport::ExcelX:
    case TipoExport::LibreOfficeXLSX:
        return cambiaEstensione(base, QStringLiteral(".xlsx"));
    default:
        return cambiaEstensione(base, QStringLiteral(".xls"));
    }
}

// Looks in the configured LibreOffice folder first and then along the system path. The result is
// empty when neither has Calc, and callers must test for that.
QString ProgrammaCalcInstallazione()
{
    const TSofficeConvertTo c;
    if (!c.DirectoryBinLibreOffice.isEmpty()) {
        const QString p = platform::withSlash(c.DirectoryBinLibreOffice) + QStringLiteral("scalc");
        if (QFileInfo(p).isFile())
            return p;
    }
    return QStandardPaths::findExecutable(QStringLiteral("localc"));
}

// --- the dialog ---------------------------------------------------------------------

TQIBEspForm::TQIBEspForm(QWidget *owner, TTabXForm *sessione, const QString &fileIni, const QString &ditta,
                         const QString &cartellaLavoro, const QString &separatore, const QString &nomeFile)
    : QDialog(owner), m_imp(sessione, fileIni, ditta)
{
    setObjectName(QStringLiteral("TQIBEspForm"));
    setWindowTitle(QStringLiteral("Esporta - Ditta: ") + ditta);
    auto *g = new QGridLayout(this);
    int riga = 0;
    g->addWidget(new QLabel(QStringLiteral("Tipo export:"), this), riga, 0);
    EditTipoExport = new QComboBox(this);
    EditTipoExport->setObjectName(QStringLiteral("EditTipoExport"));
    EditTipoExport->addItems({QStringLiteral("Formato Testo"), QStringLiteral("Tabella Interbase"), QStringLiteral("Excel"),
                              QStringLiteral("Excel X"), QStringLiteral("Excel L"), QStringLiteral("Excel L testo"),
                              QStringLiteral("LibreOffice Convert XLS"), QStringLiteral("LibreOffice Convert XLSX")});
    g->addWidget(EditTipoExport, riga++, 1, 1, 2);

    ButtonSelezPercorso = new QPushButton(QStringLiteral("&Selez.Percorso"), this);
    EditCartella = new QLineEdit(this);
    g->addWidget(ButtonSelezPercorso, riga, 0);
    g->addWidget(EditCartella, riga++, 1, 1, 2);

    ButtonNomeFile = new QPushButton(QStringLiteral("Nome del File"), this);
    EditNomeFile = new QLineEdit(nomeFile, this);
    EditNomeFile->setMaxLength(64);
    g->addWidget(ButtonNomeFile, riga, 0);
    g->addWidget(EditNomeFile, riga++, 1, 1, 2);

    ButtonSeparatore = new QPushButton(QStringLiteral("Simbolo di separazione campi"), this);
    EditSeparatore = new QLineEdit(separatore, this);
    // setMaxLength() also cuts text already in the field, so a longer separator passed in is
    // reduced to its first character.
    EditSeparatore->setMaxLength(1);
    EditSeparatore->setMaximumWidth(40);
    g->addWidget(ButtonSeparatore, riga, 0);
    g->addWidget(EditSeparatore, riga++, 1, Qt::AlignLeft);

    CheckLunghezzaFissa = new QCheckBox(QStringLiteral("Imposta i campi a lunghezza fissa"), this);
    CheckMemoEstesi = new QCheckBox(QStringLiteral("Esporta campi memo estesi"), this);
    CheckRtfInChiaro = new QCheckBox(QStringLiteral("Esporta memo RTF in chiaro"), this);
    CheckNoIntestazioni = new QCheckBox(QStringLiteral("Non riportare le intestazioni colonne"), this);
    CheckIntestazioniQualificate = new QCheckBox(QStringLiteral("Riporta intestazioni colonne con qualif. campi"), this);
    for (QCheckBox *c : {CheckLunghezzaFissa, CheckMemoEstesi, CheckRtfInChiaro, CheckNoIntestazioni,
                         CheckIntestazioniQualificate})
        g->addWidget(c, riga++, 0, 1, 3);
    LabelTag = new QLabel(QStringLiteral("Tag (opzionale) per sostituzione ritorno a capo nei memo:"), this);
    EditTag = new QLineEdit(this);
    g->addWidget(LabelTag, riga, 0, 1, 2);
    g->addWidget(EditTag, riga++, 2);

    ButtonEseguibile = new QPushButton(QStringLiteral("&Eseguibile Excel"), this);
    EditProgramma = new QLineEdit(this);
    g->addWidget(ButtonEseguibile, riga, 0);
    g->addWidget(EditProgramma, riga++, 1, 1, 2);
    ButtonPreimpostato = new QPushButton(QStringLiteral("Excel preimpostato"), this);
    EditPreimpostato = new QLineEdit(this);
    g->addWidget(ButtonPreimpostato, riga, 0);
    g->addWidget(EditPreimpostato, riga++, 1, 1, 2);

    auto *b = new QHBoxLayout;
    ButtonEsportaSemplice = new QPushButton(QStringLiteral("Esporta semplice"), this);
    ButtonApriFoglio = new QPushButton(QStringLiteral("Apri foglio calcolo"), this);
    ButtonApriUnione = new QPushButton(QStringLiteral("Apri foglio calcolo con unione"), this);
    ButtonChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    for (QPushButton *p : {ButtonEsportaSemplice, ButtonApriFoglio, ButtonApriUnione, ButtonChiudi}) {
        // Push buttons in a dialog are auto-default unless told otherwise; switching it off keeps
        // Enter in a text field from starting an export or closing the window.
        p->setAutoDefault(false);
        b->addWidget(p);
    }
    g->addLayout(b, riga++, 0, 1, 3);

    // The company's settings.
    m_memoSalvato = m_imp.leggi(QStringLiteral("StampaMemoEstesi"));
    // The stored text is kept apart from the box, because done() writes back that copy and only a
    // simple export updates it. Ticking the box and then closing does not change the setting.
    CheckMemoEstesi->setChecked(m_memoSalvato == QLatin1String("Si"));
    EditTag->setText(m_imp.leggi(QStringLiteral("StampaMemoEstesiTag")));
    // The first non-empty folder wins: the one saved for query exports, the temporary tables
    // folder, the bin folder, then the work folder passed in.
    QString cartella = m_imp.leggi(QStringLiteral("Directory export Query"));
    if (cartella.isEmpty())
        cartella = m_imp.leggi(QStringLiteral("Directory tabelle temporanee"));
    if (cartella.isEmpty())
        cartella = m_imp.leggi(QStringLiteral("Directory bin"));
    if (cartella.isEmpty())
        cartella = cartellaLavoro;
    // riempiEsito() joins folder and file name with nothing between them, so the folder gets its
    // final slash here. An empty one is left empty.
    EditCartella->setText(cartella.isEmpty() ? QString() : platform::withSlash(platform::normalizePath(cartella)));
    EditProgramma->setText(m_imp.leggi(QStringLiteral("Programma riferimento Excel")));
    EditPreimpostato->setText(m_imp.leggi(QStringLiteral("Excel Preimpostato")));

    connect(ButtonNomeFile, &QPushButton::clicked, EditNomeFile, [this] { EditNomeFile->setFocus(); });
    connect(ButtonSeparatore, &QPushButton::clicked, EditSeparatore, [this] { EditSeparatore->setFocus(); });
    connect(ButtonSelezPercorso, &QPushButton::clicked, this, [this] { ui::guard([this] { selezionaPercorso(); }); });
    connect(ButtonEseguibile, &QPushButton::clicked, this, [this] { ui::guard([this] { scegliEseguibile(); }); });
    connect(ButtonPreimpostato, &QPushButton::clicked, this, [this] { ui::guard([this] { scegliPreimpostato(); }); });
    connect(ButtonEsportaSemplice, &QPushButton::clicked, this, [this] { ui::guard([this] { conferma(1); }); });
    connect(ButtonApriFoglio, &QPushButton::clicked, this, [this] { ui::guard([this] { conferma(8); }); });
    connect(ButtonApriUnione, &QPushButton::clicked, this, [this] { ui::guard([this] { conferma(10); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] {
        Risultato = 2;
        reject();
    });
    // Swaps only the usual separators: ticking turns a semicolon into a bar and unticking turns a
    // bar into a semicolon. Another character, such as a comma, is left alone.
    connect(CheckLunghezzaFissa, &QCheckBox::toggled, this, [this](bool on) {
        if (on && EditSeparatore->text() == QLatin1String(";"))
            EditSeparatore->setText(QStringLiteral("|"));
        else if (!on && EditSeparatore->text() == QLatin1String("|"))
            EditSeparatore->setText(QStringLiteral(";"));
    });
    connect(CheckMemoEstesi, &QCheckBox::toggled, this, [this] { tipoCambiato(); });
    connect(CheckNoIntestazioni, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CheckIntestazioniQualificate->setChecked(false);
        tipoCambiato();
    });
    connect(EditTipoExport, &QComboBox::currentIndexChanged, this, [this] {
        // The base name is taken once, at the first change of kind or the first show, and each
        // proposal starts from it: clienti.txt becomes clienti.xlsx for Excel X and returns to
        // clienti.txt for text. A name typed after that is replaced at the next change of kind.
        if (!m_baseLetta) {
            m_base = EditNomeFile->text();
            m_baseLetta = true;
        }
        EditNomeFile->setText(NomeProposto(tipo(), m_base));
        tipoCambiato();
    });
    // The saved values were set before the signals were connected, so visibility has to be worked
    // out once here.
    tipoCambiato();
}

TQIBEspForm::~TQIBEspForm() = default;

// The combo box index is used as the enum value. With nothing selected the index is -1, which is
// raised to 0, the first kind.
TipoExport TQIBEspForm::tipo() const { return TipoExport(std::max(0, EditTipoExport->currentIndex())); }

QString TQIBEspForm::cartella() const { return EditCartella->text(); }
QString TQIBEspForm::nomeFile() const { return EditNomeFile->text().trimmed(); }
QString TQIBEspForm::programma() const { return EditProgramma->text().trimmed(); }
QString TQIBEspForm::preimpostato() const { return EditPreimpostato->text().trimmed(); }

OpzioniTesto TQIBEspForm::opzioni() const
{
    OpzioniTesto o;
    o.separatore = Separatore;
    o.lunghezzaFissa = LunghezzaFissa;
    o.memoEstesi = MemoEstesi == QLatin1String("Si");
    o.senzaIntestazioni = NoIntestazioni;
    o.intestazioniQualificate = IntestazioniQualificate;
    o.rtfInChiaro = RtfInChiaro;
    o.tagACapo = Tag;
    return o;
}

void TQIBEspForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A change of kind made before showing has already taken the base and put a proposal in the
    // field, so the field must not be read again as the base.
    if (!m_baseLetta) {
        m_base = EditNomeFile->text();
        m_baseLetta = true;
    }
}

void TQIBEspForm::tipoCambiato()
{
    const TipoExport t = tipo();
    const bool testo = t == TipoExport::Testo;
    const bool lo = libreOffice(t);
    // Hiding a box does not untick it, so code that reads one later must test the kind as well.
    for (QWidget *w : std::initializer_list<QWidget *>{ButtonSeparatore, EditSeparatore, CheckLunghezzaFissa,
                                                        CheckMemoEstesi, CheckNoIntestazioni})
        w->setVisible(testo);
    ButtonSelezPercorso->setVisible(t != TipoExport::IB);
    EditCartella->setVisible(t != TipoExport::IB);
    ButtonNomeFile->setText(t == TipoExport::IB ? QStringLiteral("Nome Tabella") : QStringLiteral("Nome del File"));
    LabelTag->setVisible(!lo);
    EditTag->setVisible(!lo);
    CheckRtfInChiaro->setVisible(!lo && CheckMemoEstesi->isChecked());
    CheckIntestazioniQualificate->setVisible(!lo && !(testo && CheckNoIntestazioni->isChecked()));
    ButtonApriUnione->setEnabled(t == TipoExport::Excel || t == TipoExport::ExcelX || t == TipoExport::LibreOfficeXLSX);
    // Relies on the enum's order: text and table come before Excel, and the kinds from Excel on
    // can be opened.
    ButtonApriFoglio->setEnabled(int(t) >= int(TipoExport::Excel));
}

void TQIBEspForm::selezionaPercorso()
{
    const QString c = ui::current().pickFolder(QStringLiteral("Selezione cartella"), EditCartella->text());
    if (c.isEmpty())
        return;
    const QString cartella = platform::withSlash(platform::normalizePath(c));
    EditCartella->setText(cartella);
    // A picked folder is saved at once. One typed into the field is not stored, since done() does
    // not write the folder.
    m_imp.scrivi(QStringLiteral("Directory export Query"), cartella);
}

void TQIBEspForm::scegliEseguibile()
{
    const QString attuale = programma();
    const QString calc = ProgrammaCalcInstallazione();
    // A Calc that was found is proposed only when the present program is empty or is not a file.
    // Answering No goes on to the file picker, and cancelling that leaves the field as it was.
    if ((attuale.isEmpty() || !QFileInfo(attuale).isFile()) && !calc.isEmpty()) {
        QString testo;
        if (!attuale.isEmpty())
            testo += QLatin1Char('"') + attuale + QStringLiteral("\" non trovato\n");
        testo += QStringLiteral("Ho trovato libreoffice calc in questo percorso: ") + calc +
                 QStringLiteral("\nPosso impostarlo?\nYES - Imposta\nNO - Scelgo io");
        if (ui::message(ui::Kind::Confirmation, testo, ui::Yes | ui::No, ui::Yes) == ui::Yes) {
            EditProgramma->setText(calc);
            return;
        }
    }
    const QString f = ui::current().pickFile(QStringLiteral("Eseguibile Excel"),
                                             attuale.isEmpty() ? QString() : QFileInfo(attuale).path(),
                                             QStringLiteral("Programmi (*)"), false);
    if (!f.isEmpty())
        EditProgramma->setText(f);
}

void TQIBEspForm::scegliPreimpostato()
{
    const QString attuale = preimpostato();
    const QString f = ui::current().pickFile(QStringLiteral("Excel preimpostato"),
                                             attuale.isEmpty() ? QString() : QFileInfo(attuale).path(),
                                             QStringLiteral("Fogli di calcolo (*.xls *.xlsx *.xlsm *.ods);;Tutti i file (*)"),
                                             false);
    if (!f.isEmpty())
        EditPreimpostato->setText(f);
}

bool TQIBEspForm::controlloProgramma()
{
    // Only the LibreOffice kinds are held to an existing program, whichever export button was
    // pressed; the others pass here even with an empty one.
    if (!libreOffice(tipo()))
        return true;
    const QString p = programma();
    if (!p.isEmpty() && QFileInfo(p).isFile())
        return true;
    QString testo = p.isEmpty() ? QStringLiteral("Eseguibile Excel non indicato")
                                : QStringLiteral("Eseguibile Excel \"") + p + QStringLiteral("\" non trovato");
    const QString calc = ProgrammaCalcInstallazione();
    if (!calc.isEmpty()) {
        testo += QStringLiteral("\nPropongo di assegnare \"") + calc + QStringLiteral("\"\nProcedo?");
        if (ui::message(ui::Kind::Warning, testo, ui::Yes | ui::No, ui::Yes) != ui::Yes)
            return false;
        EditProgramma->setText(calc);
        return true;
    }
    ui::warning(testo + QStringLiteral("\nSi prega di impostare un programma valido eseguibile Excel da aprire (Libre "
                                       "Office Calc) nell'apposita sezione"));
    return false;
}

void TQIBEspForm::riempiEsito(int risultato)
{
    Risultato = risultato;
    Separatore = EditSeparatore->text();
    TipoExportTesto = TestoTipoExport(tipo());
    MemoEstesi = CheckMemoEstesi->isChecked() ? QStringLiteral("Si") : QStringLiteral("No");
    Tag = EditTag->text();
    // Must be set before IntestazioniQualificate, which is dropped when headings are left out. The
    // kind is part of the test, so a box ticked under text and then hidden by switching to Excel
    // counts as off.
    NoIntestazioni = CheckNoIntestazioni->isChecked() && tipo() == TipoExport::Testo;
    RtfInChiaro = CheckRtfInChiaro->isChecked();
    IntestazioniQualificate = CheckIntestazioniQualificate->isChecked() && !NoIntestazioni;
    LunghezzaFissa = CheckLunghezzaFissa->isChecked() && tipo() == TipoExport::Testo;
    // For a table this is the bare table name. Otherwise the folder goes in front: /dati/ and
    // clienti.txt give /dati/clienti.txt.
    NomeFileCompleto = tipo() == TipoExport::IB ? nomeFile() : cartella() + nomeFile();
}

void TQIBEspForm::conferma(int risultato)
{
    // Each failed check returns with the dialog still open and the outcome members untouched, so
    // the user can correct the field and press again.
    if (!controlloProgramma())
        return;
    if (risultato == 8 && programma().isEmpty()) {
        ui::warning(QStringLiteral("Impostare prima l'eseguibile Excel"));
        return;
    }
    if (risultato == 10) {
        const QString p = preimpostato();
        // An empty template passes here; further down it is refused for the LibreOffice kinds
        // alone.
        if (!p.isEmpty()) {
            if (!QFileInfo(platform::normalizePath(p)).isFile()) {
                ui::warning(QStringLiteral("Excel preimpostato \"") + p + QStringLiteral("\" non trovato"));
                return;
            }
            if (inUso(p)) {
                ui::warning(QStringLiteral("Excel preimpostato \"") + p + QStringLiteral("\" aperto in un'altra sessione"));
                return;
            }
        }
        if (libreOffice(tipo())) {
            const QString dati = platform::hostFolder() + QStringLiteral("dati/");
            const QString macro = dati + QStringLiteral("macro_libre_office/");
            const QString cartellaP = platform::withSlash(QFileInfo(platform::normalizePath(p)).absolutePath());
            // The template has to sit directly in the macro folder, not below it. Both paths are
            // given a final slash and compared without regard to case. An empty template is tested
            // first, since the folder worked out from it would mean nothing.
            if (p.isEmpty() || cartellaP.toUpper() != macro.toUpper()) {
                ui::warning(QStringLiteral("Attenzione: l'unione con LibreOffice funziona solo con template salvati in \"") +
                            macro.chopped(1) + QLatin1Char('"'));
                return;
            }
            const QString esporta = dati + QStringLiteral("export_xls/");
            const QString nome = QStringLiteral("temp_export.xlsx");
            // The LibreOffice union writes to one fixed file. A different folder or name is
            // replaced after a notice, not a question, and before riempiEsito() runs, so that the
            // outcome holds the new path.
            if (platform::withSlash(platform::normalizePath(cartella())) != esporta || nomeFile() != nome) {
                ui::information(QStringLiteral("Attenzione: sto creando un foglio di calcolo unendo un template che "
                                               "contiene macro e pivot, l'export avverrà su \"") +
                                esporta + nome + QLatin1Char('"'));
                EditCartella->setText(esporta);
                EditNomeFile->setText(nome);
            }
        }
    }
    riempiEsito(risultato);
    // Has to precede accept(), which runs done() and stores this value there. Opening a
    // spreadsheet leaves the saved memo choice as it was.
    if (risultato == 1)
        m_memoSalvato = MemoEstesi;
    accept();
}

void TQIBEspForm::done(int r)
{
    // Closing, whatever the button, keeps the company's options.
    m_imp.scrivi(QStringLiteral("StampaMemoEstesi"), m_memoSalvato);
    m_imp.scrivi(QStringLiteral("StampaMemoEstesiTag"), EditTag->text());
    m_imp.scrivi(QStringLiteral("Programma riferimento Excel"), programma());
    m_imp.scrivi(QStringLiteral("Excel Preimpostato"), preimpostato());
    // The settings are written before the base call, which hides the dialog and emits its closing
    // signals, so whoever reacts to those finds the new values.
    QDialog::done(r);
}

} // namespace querytool
