/*
 * Collects the print options of a query: title, notes, kind of report, report name, lines per
 * page, orientation, font and memo printing. The constructor loads the saved choices from the
 * settings file, in the company's section, and ok() writes them back before it fills the public
 * result members. The kind of report drives the window: tipoCambiato() shows the controls that
 * belong to it and resets the report name and, for two kinds, the font. Changes that affect a
 * prepared report call scaduto(), which passes the news on through the ProgettoScaduto callback.
 */
#include "querytool/windows/TTitStForm.h"

#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace querytool {

// The arguments give the starting values of title, notes and page numbers; the other options come
// from the settings file. Note, Titolo and NumeraPagine keep these arguments until ok() replaces
// them, so a cancel leaves them unchanged.
TTitStForm::TTitStForm(QWidget *owner, const QString &note, const QString &ditta, bool numeraPagine,
                       const QString &titolo, const QString &fileIni, const QString &cartellaReport)
    : QDialog(owner), Note(note), Titolo(titolo), NumeraPagine(numeraPagine), m_fileIni(fileIni), m_ditta(ditta),
      m_cartellaReport(cartellaReport)
{
    setObjectName(QStringLiteral("TTitStForm"));
    setWindowTitle(QStringLiteral("Opzioni di stampa - Ditta: ") + ditta);
    FontStampa = QFont(QStringLiteral("Arial"), 8);
    // This font lasts when the saved kind is 2; for 0 and 1 the call of tipoCambiato() further
    // down replaces it.
    FontDialogo = QFont(QStringLiteral("Arial"), 10);
    auto *g = new QGridLayout(this);
    // r is the current grid row and is raised with the last widget of each row.
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("Seleziona le opzioni di stampa:"), this), r++, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Titolo:"), this), r, 0);
    EditTitolo = new QLineEdit(titolo, this);
    EditTitolo->setCursorPosition(0); // the title reads from its start
    g->addWidget(EditTitolo, r++, 1, 1, 2);
    auto *labelNote = new QLabel(QStringLiteral("Note:"), this);
    g->addWidget(labelNote, r, 0);
    EditNote = new QLineEdit(note, this);
    g->addWidget(EditNote, r++, 1, 1, 2);
    auto *labelNoteDef = new QLabel(QStringLiteral("Note def.:"), this);
    EditNoteDef = new QLineEdit(this);
    g->addWidget(labelNoteDef, r, 0);
    g->addWidget(EditNoteDef, r++, 1, 1, 2);
    // The default notes stay hidden, but the edit is still filled from the settings and written
    // back by ok(), so the saved text survives a round through the dialog.
    labelNoteDef->hide();
    EditNoteDef->hide();
    g->addWidget(new QLabel(QStringLiteral("Tipo report:"), this), r++, 0, 1, 3);
    m_tipi = new QButtonGroup(this);
    // The kinds by what they give: this program prints them all through
    // its own report engine.
    const char *tipi[] = {"Avanzato personalizzabile", "Semplice personalizzabile", "Semplice/Veloce"};
    // The button ids 0, 1 and 2 are also the values saved as TipoStampa and tested in
    // tipoCambiato(). Reordering the texts would change the meaning of settings already saved.
    for (int i = 0; i < 3; ++i) {
        RadioTipo[i] = new QRadioButton(QString::fromUtf8(tipi[i]), this);
        m_tipi->addButton(RadioTipo[i], i);
        g->addWidget(RadioTipo[i], r++, 0, 1, 3);
    }
    g->addWidget(new QLabel(QStringLiteral("Nome file report:"), this), r, 0);
    EditNomeReport = new QLineEdit(this);
    g->addWidget(EditNomeReport, r, 1);
    ButtonSfoglia = new QPushButton(QStringLiteral("Sfoglia"), this);
    g->addWidget(ButtonSfoglia, r++, 2);
    LabelRighe = new QLabel(QStringLiteral("Numero righe per pagina:"), this);
    EditRighe = new QLineEdit(this);
    g->addWidget(LabelRighe, r, 0);
    g->addWidget(EditRighe, r++, 1);
    m_orientamenti = new QButtonGroup(this);
    RadioVerticale = new QRadioButton(QStringLiteral("Stampa Verticale"), this);
    RadioOrizzontale = new QRadioButton(QStringLiteral("Stampa Orizzontale"), this);
    m_orientamenti->addButton(RadioVerticale, 0);
    m_orientamenti->addButton(RadioOrizzontale, 1);
    g->addWidget(RadioVerticale, r, 0);
    g->addWidget(RadioOrizzontale, r++, 1);
    CheckNumeraPagine = new QCheckBox(QStringLiteral("Numera pagine"), this);
    CheckNumeraPagine->setChecked(numeraPagine);
    CheckMemoEstesi = new QCheckBox(QStringLiteral("Stampa campi memo estesi"), this);
    g->addWidget(CheckNumeraPagine, r, 0);
    g->addWidget(CheckMemoEstesi, r++, 1, 1, 2);
    auto *b = new QHBoxLayout;
    ButtonFont = new QPushButton(QStringLiteral("Font"), this);
    ButtonEditaReport = new QPushButton(QStringLiteral("Edita report"), this);
    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    for (QPushButton *p : {ButtonFont, ButtonEditaReport, ButtonOk, ButtonCancel}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit would
        // press one of them.
        p->setAutoDefault(false);
        b->addWidget(p);
    }
    g->addLayout(b, r++, 0, 1, 3);

    // The company's settings.
    const platform::IniFile f(m_fileIni);
    EditRighe->setText(f.read(m_ditta, QStringLiteral("RigheStampaQuery"), QStringLiteral("50")));
    EditNoteDef->setText(f.read(m_ditta, QStringLiteral("NoteStampaDefault")));
    CheckMemoEstesi->setChecked(f.read(m_ditta, QStringLiteral("StampaMemoEstesi"), QStringLiteral("No")) ==
                                QLatin1String("Si"));
    // The value indexes RadioTipo, which is used with 0 to 2, so a number out of range in the file
    // is brought back inside: 7 becomes 2 and -1 becomes 0.
    const int tipo = std::clamp(f.readInt(m_ditta, QStringLiteral("TipoStampa"), 0), 0, 2);
    RadioTipo[tipo]->setChecked(true);
    (f.readInt(m_ditta, QStringLiteral("OrientamentoStampa"), 0) == 1 ? RadioOrizzontale : RadioVerticale)
        ->setChecked(true);
    // Has to come after the kind is checked, since it reads it, and before the saved report name
    // is set, since it overwrites that edit. With no saved name, its own proposal stays.
    tipoCambiato();
    const QString nome = f.read(m_ditta, QStringLiteral("ReportQuery"));
    if (!nome.isEmpty())
        EditNomeReport->setText(nome);

    // Connected after the settings are loaded, so that setting the check boxes above does not
    // report the project as out of date.
    connect(m_tipi, &QButtonGroup::idClicked, this, [this] {
        tipoCambiato();
        scaduto();
    });
    connect(m_orientamenti, &QButtonGroup::idClicked, this, [this] { scaduto(); });
    connect(CheckNumeraPagine, &QCheckBox::toggled, this, [this] { scaduto(); });
    connect(CheckMemoEstesi, &QCheckBox::toggled, this, [this] { scaduto(); });
    connect(ButtonSfoglia, &QPushButton::clicked, this, [this] { ui::guard([this] { sfoglia(); }); });
    connect(ButtonFont, &QPushButton::clicked, this, [this] { ui::guard([this] { scegliFont(); }); });
    // The callback is looked up at the click, so it can be assigned after construction; without
    // one the button does nothing.
    connect(ButtonEditaReport, &QPushButton::clicked, this, [this] {
        if (EditaReport)
            ui::guard(EditaReport);
    });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ok(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] {
        Risultato = 2;
        reject();
    });
}

// checkedId() is -1 when no button is checked; this turns it into kind 0.
int TTitStForm::tipo() const { return std::max(0, m_tipi->checkedId()); }
int TTitStForm::orientamento() const { return std::max(0, m_orientamenti->checkedId()); }
bool TTitStForm::memoEstesi() const { return CheckMemoEstesi->isChecked(); }
QString TTitStForm::nomeReport() const { return EditNomeReport->text().trimmed(); }
QString TTitStForm::righe() const { return EditRighe->text().trimmed(); }

void TTitStForm::scaduto()
{
    if (ProgettoScaduto)
        ProgettoScaduto();
}

// Fits the window to the chosen kind. Kind 0 has orientation and report editing, kinds 1 and 2
// have the lines per page, and kind 2 has no font button.
void TTitStForm::tipoCambiato()
{
    const int t = tipo();
    ButtonFont->setVisible(t != 2);
    ButtonEditaReport->setVisible(t == 0);
    RadioVerticale->setVisible(t == 0);
    RadioOrizzontale->setVisible(t == 0);
    LabelRighe->setVisible(t != 0);
    EditRighe->setVisible(t != 0);
    // The name belongs to the kind, so the previous one is dropped here: kind 2 gets TEXT, the
    // others start empty.
    EditNomeReport->setText(t == 2 ? QStringLiteral("TEXT") : QString());
    // The font goes back to the default of kind 0 or 1, so one picked in scegliFont() is lost when
    // the kind is clicked again. Kind 2 leaves it as it is.
    if (t == 0)
        FontDialogo = FontStampa;
    else if (t == 1)
        FontDialogo = QFont(QStringLiteral("Courier New"), 8);
}

// Accepts a report just from the report folder itself, because what is kept is the bare name,
// without folder or extension.
void TTitStForm::sfoglia()
{
    const QString filtro = tipo() == 2 ? QStringLiteral("File report (*.lst);;Tutti i file (*)")
                                       : QStringLiteral("File report List & Label (*.lst);;Tutti i file (*)");
    const QString f = ui::current().pickFile(QStringLiteral("Sfoglia"), m_cartellaReport, filtro, false);
    if (f.isEmpty())
        return;
    const QString cartella = platform::withSlash(QFileInfo(platform::normalizePath(f)).absolutePath());
    // This path is the folder itself, hence absoluteFilePath(), while absolutePath() above drops
    // the file name. Both get a closing slash so that they can be compared as text.
    const QString ammessa = platform::withSlash(QFileInfo(platform::normalizePath(m_cartellaReport)).absoluteFilePath());
    // Case is ignored in the comparison. The two must be equal, so a subfolder of the report
    // folder is refused too.
    if (cartella.toUpper() != ammessa.toUpper()) {
        ui::warning(QStringLiteral("Attenzione: Sono ammessi report presenti nella directory ") + ammessa);
        return;
    }
    // completeBaseName() cuts at the last point: vendite.nord.lst gives vendite.nord.
    EditNomeReport->setText(QFileInfo(f).completeBaseName());
}

// The picked font replaces FontDialogo and not FontStampa, which stays the default that kind 0
// returns to. A cancelled choice changes nothing and does not call scaduto().
void TTitStForm::scegliFont()
{
    QFontDialog d(FontDialogo, this);
    d.setObjectName(QStringLiteral("QFontDialog"));
    if (ui::execModal(&d) != QDialog::Accepted)
        return;
    FontDialogo = d.selectedFont();
    scaduto();
}

void TTitStForm::ok()
{
    // With no settings file the choices are not saved, but the dialog still returns them.
    if (!m_fileIni.isEmpty()) {
        platform::IniFile f(m_fileIni);
        f.write(m_ditta, QStringLiteral("RigheStampaQuery"), righe());
        f.write(m_ditta, QStringLiteral("ReportQuery"), nomeReport());
        f.write(m_ditta, QStringLiteral("StampaMemoEstesi"), memoEstesi() ? QStringLiteral("Si") : QStringLiteral("No"));
        f.write(m_ditta, QStringLiteral("NoteStampaDefault"), EditNoteDef->text());
        f.write(m_ditta, QStringLiteral("TipoStampa"), QString::number(tipo()));
        f.write(m_ditta, QStringLiteral("OrientamentoStampa"), QString::number(orientamento()));
    }
    // The results are set before accept(), so they are ready when the modal call returns. If
    // saving throws, these lines are not reached and the dialog stays open.
    Note = EditNote->text();
    Titolo = EditTitolo->text();
    NumeraPagine = CheckNumeraPagine->isChecked();
    Risultato = 1;
    accept();
}

} // namespace querytool
