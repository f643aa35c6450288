/*
 * Builds the short-lived windows of the application entirely in code: notices, progress bars, date
 * and value prompts, note viewers and a folder picker. A few local helpers create named child
 * widgets, the constructors lay them out and connect the buttons, and Qt's parent ownership frees
 * them with the window. The windows only collect or show data: the caller fills or reads the
 * public widgets and fields and acts on the modal result. Where input is checked, the OK button
 * runs a check that calls accept() only when it passes, so a refused value leaves the dialog open.
 * The progress windows do no work themselves; the running operation has to drive them.
 */
#include "framework/dialogs/Dialogs.h"

#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/LarghezzaTitolo.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/core/Paths.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace dialogs {

void CaricaIcona(QWidget *w, const QString &relativo)
{
    // Every window opened looks its icon up: the folders are searched once
    // per file name (a missing icon stays missing until the program starts again).
    static QHash<QString, QIcon> icone;
    // The full path is the cache key, so the same relative name always meets the same entry, and
    // different spellings of a path that normalizePath does not unify get separate ones.
    const QString nome = platform::hostFolder() + platform::normalizePath(relativo);
    auto it = icone.constFind(nome);
    if (it == icone.cend()) {
        const QString path = platform::findCaseInsensitive(nome);
        // A missing file is stored as a null icon, which is what keeps the folder search from
        // being repeated. Both branches leave `it` on the entry, so the code below does not care
        // whether it was just inserted.
        it = icone.insert(nome, QFileInfo(path).isFile() ? QIcon(path) : QIcon());
    }
    // With a null icon the window is left alone and keeps the icon it would have anyway.
    if (!it->isNull())
        w->setWindowIcon(*it);
}

// The checks run from the cheapest to the most specific and the first that fails decides the
// message: empty text, not a date, then the block. The settings are not looked at until the date
// is known to be valid, and TDataRegForm::ok() relies on this when it passes them empty.
QString ControllaDataRegistrazione(const QString &testo, const QString &abilitaBlocco, const QString &dataLimite)
{
    if (testo.trimmed().isEmpty())
        return QStringLiteral("Inserire una data registrazione");
    const QDate data = fmt::strToDate(testo.trimmed());
    if (!data.isValid())
        return QStringLiteral("Inserire una data registrazione valida");
    // Only the exact text "1" turns the block on; any other value, empty included, accepts every
    // valid date.
    if (abilitaBlocco != QLatin1String("1"))
        return QString();
    // The limit day itself is blocked too: with a limit of 31/12/2023, 31/12/2023 is refused and
    // 01/01/2024 is accepted. A limit that does not parse as a date blocks nothing.
    const QDate limite = fmt::strToDate(dataLimite.trimmed());
    if (limite.isValid() && data <= limite)
        return QStringLiteral("Attenzione: la registrazione presenta una data precedente alla data blocco ")
             + limite.toString(QStringLiteral("dd/MM/yyyy"));
    return QString();
}

} // namespace dialogs

namespace {

QLabel *etichetta(QWidget *parent, const QString &nome, const QString &testo)
{
    auto *l = new QLabel(testo, parent);
    l->setObjectName(nome);
    return l;
}

TEditData *campoData(QWidget *parent, const QString &nome)
{
    auto *e = new TEditData(parent);
    e->setObjectName(nome);
    return e;
}

QProgressBar *barra(QWidget *parent)
{
    auto *b = new QProgressBar(parent);
    b->setObjectName(QStringLiteral("BarraProgresso"));
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    return b;
}

QPlainTextEdit *memo(QWidget *parent, const QString &nome, bool soloLettura)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(nome);
    m->setReadOnly(soloLettura);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

// The leading stretch pushes the buttons to the right edge, in the order given. The returned
// layout has no owner until the caller adds it to the dialog's layout. Hidden buttons take no room
// in the row, so a dialog can put alternative sets of buttons in the same one.
QHBoxLayout *rigaBottoni(std::initializer_list<QWidget *> bottoni)
{
    auto *h = new QHBoxLayout;
    h->addStretch();
    for (QWidget *b : bottoni)
        h->addWidget(b);
    return h;
}

// CustomizeWindowHint switches off the default title bar decorations, so only the title remains,
// without a close button. setWindowFlags hides a window that is already visible, so this belongs
// in the constructor, before the window is shown.
void senzaIconeBordo(QWidget *w)
{
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

} // namespace

// --- notice window ------------------------------------------------------------
TComunicazioneForm::TComunicazioneForm(QWidget *owner, const QString &messaggio, bool barraVisibile)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TComunicazioneForm"));
    setWindowTitle(QStringLiteral("Comunicazione"));
    senzaIconeBordo(this);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    // The size must be set before the centring below, which reads it through rect(). On a free
    // area of 1920x1040 at the origin the centres are (959, 519) and (199, 99), so the window goes
    // to (760, 420).
    resize(400, 200);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    LabelMessaggio = etichetta(this, QStringLiteral("LabelMessaggio"), messaggio);
    LabelMessaggio->setAlignment(Qt::AlignCenter);
    LabelMessaggio->setWordWrap(true);
    BarraProgresso = barra(this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(LabelMessaggio, 1);
    v->addWidget(BarraProgresso);
    BarraProgresso->setVisible(barraVisibile);
    dialogs::CaricaIcona(this);
}

void TComunicazioneForm::SettaMessaggio(const QString &testo)
{
    LabelMessaggio->setText(testo);
    // setText only schedules a repaint for the event loop. Painting at once lets the new message
    // appear even while a long operation keeps the loop from running.
    LabelMessaggio->repaint();
}

// Sets the value but not the range: if the function from Avanzamento() has put the bar in its busy
// state, it stays busy until that function receives a percentage of zero or more.
void TComunicazioneForm::SettaProgresso(int valore) { BarraProgresso->setValue(std::clamp(valore, 0, 100)); }

void TComunicazioneForm::MostraBarra(bool visibile) { BarraProgresso->setVisible(visibile); }

// The returned function holds a guarded pointer to the bar and not the window, so it may outlive
// the window: once the bar is destroyed, calls do nothing. It touches a widget, so it must be
// called on the GUI thread.
std::function<void(int)> TComunicazioneForm::Avanzamento()
{
    return [barra = QPointer<QProgressBar>(BarraProgresso)](int percento) {
        if (!barra)
            return;
        if (percento < 0) {
            // An empty range of 0 to 0 is how QProgressBar is told to show the busy animation.
            barra->setRange(0, 0);
            return;
        }
        // The range is put back on each known percentage, because an earlier negative value may
        // have emptied it. A report of 120 shows as 100.
        barra->setRange(0, 100);
        barra->setValue(std::clamp(percento, 0, 100));
    };
}

TFrameDialog::TFrameDialog(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameDialog"));
    // CreaFrameDialog centres the frame from this size, so it has to be set by the time the
    // constructor ends.
    resize(320, 120);
    LabelTesto = etichetta(this, QStringLiteral("LabelTesto"), QString());
    LabelTesto->setWordWrap(true);
    LabelTesto->setAlignment(Qt::AlignCenter);
    BarraProgresso = barra(this);
    BarraProgresso->hide();
    auto *v = new QVBoxLayout(this);
    v->addWidget(LabelTesto, 1);
    v->addWidget(BarraProgresso);
}

void TFrameDialog::SettaTesto(const QString &testo)
{
    LabelTesto->setText(testo);
    LabelTesto->repaint();
}

void TFrameDialog::MostraBarra(bool visibile) { BarraProgresso->setVisible(visibile); }

// The position is worked out once, from the panel's size at the time of the call; resizing the
// panel later does not move the frame. For a panel of 801x400 and a frame of 320x120 it is (400 -
// 160, 200 - 60) = (240, 140).
TFrameDialog *CreaFrameDialog(QWidget *pannello, const QString &testo, bool barraVisibile)
{
    auto *f = new TFrameDialog(pannello);
    f->SettaTesto(testo);
    f->MostraBarra(barraVisibile);
    // Integer halves, rounded toward zero.
    f->move(pannello->width() / 2 - f->width() / 2, pannello->height() / 2 - f->height() / 2);
    // A child widget created after its parent is already on screen stays hidden until it is shown
    // explicitly.
    f->show();
    return f;
}

// --- date ---------------------------------------------------------------------
TInsDataForm::TInsDataForm(QWidget *owner, const QString &caption, const QString &messaggio, const QDate &data)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TInsDataForm"));
    setWindowTitle(caption);
    LabelInfo = etichetta(this, QStringLiteral("LabelInfo"),
                          messaggio.isEmpty() ? QStringLiteral("Inserire una data") : messaggio);
    EditValoreData = campoData(this, QStringLiteral("EditValoreData"));
    if (data.isValid())
        EditValoreData->setText(data.toString(QStringLiteral("dd/MM/yyyy")));
    ButtonOk = PulsanteComando(this, QStringLiteral("ButtonOk"), QStringLiteral("Ok"));
    ButtonOk->setDefault(true);
    ButtonCancel = PulsanteComando(this, QStringLiteral("ButtonCancel"), QStringLiteral("Annulla"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(LabelInfo);
    v->addWidget(EditValoreData);
    v->addLayout(rigaBottoni({ButtonOk, ButtonCancel}));
    // The button goes through ok() and not straight to accept(), so an empty or wrong date cannot
    // close the dialog as accepted.
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ok(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    dialogs::CaricaIcona(this);
}

// Empty text is tested first only to give it its own message; both refusals return without
// accept() and leave the typed text in place to be corrected.
void TInsDataForm::ok()
{
    if (EditValoreData->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Inserire una data"));
        return;
    }
    if (!GetData().isValid()) {
        ui::warning(QStringLiteral("Inserire una data valida"));
        return;
    }
    accept();
}

// Parses the field afresh at each call. After an accepted dialog the date is valid, since ok()
// tested this same result; after Cancel the field may hold anything, so look at the modal result
// first.
QDate TInsDataForm::GetData() const { return fmt::strToDate(EditValoreData->text().trimmed()); }

TDataRegForm::TDataRegForm(QWidget *owner, TTabXForm *sessione) : QDialog(owner), m_sessione(sessione)
{
    setObjectName(QStringLiteral("TDataRegForm"));
    setWindowTitle(QStringLiteral("Imposta data registrazione"));
    SpeedButtonDataRegistrazione = new QToolButton(this);
    SpeedButtonDataRegistrazione->setObjectName(QStringLiteral("SpeedButtonDataRegistrazione"));
    SpeedButtonDataRegistrazione->setText(QStringLiteral("Data registrazione"));
    EditDataRegistrazione = campoData(this, QStringLiteral("EditDataRegistrazione"));
    LabelNumero = etichetta(this, QStringLiteral("LabelNumero"),
                            QStringLiteral("(N° registrazione calcolato in automatico)"));
    ButtonOk = PulsanteComando(this, QStringLiteral("ButtonOk"), QStringLiteral("Ok"));
    ButtonOk->setDefault(true);
    ButtonCancel = PulsanteComando(this, QStringLiteral("ButtonCancel"), QStringLiteral("Annulla"));
    auto *h = new QHBoxLayout;
    h->addWidget(SpeedButtonDataRegistrazione);
    h->addWidget(EditDataRegistrazione);
    auto *v = new QVBoxLayout(this);
    v->addLayout(h);
    v->addWidget(LabelNumero);
    v->addLayout(rigaBottoni({ButtonOk, ButtonCancel}));
    // setFocus has two overloads; qOverload<> picks the one without arguments so that it can be
    // connected to clicked.
    connect(SpeedButtonDataRegistrazione, &QToolButton::clicked, EditDataRegistrazione,
            qOverload<>(&QWidget::setFocus));
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { ok(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    dialogs::CaricaIcona(this);
    AllargaPerTitolo(this);
    // The dialog opens to type the date: the caret is in it, the proposed
    // date selected so that what is typed replaces it.
    SpeedButtonDataRegistrazione->setFocusPolicy(Qt::NoFocus);
    EditDataRegistrazione->setFocus();
}

// The constructor puts no text in the field, so a date proposed by the caller arrives between
// construction and showing. Selecting it has to wait until here, and is repeated each time the
// dialog is shown.
void TDataRegForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    EditDataRegistrazione->setFocus();
    EditDataRegistrazione->selectAll();
}

// Without a session the settings stay empty, which ControllaDataRegistrazione reads as "no block":
// any valid date is then accepted. The limit is fetched only when the block is on.
void TDataRegForm::ok()
{
    const QString testo = EditDataRegistrazione->text();
    QString abilita, limite;
    const QDate data = fmt::strToDate(testo.trimmed());
    // The settings are read only for a valid date, when the rule needs them.
    if (data.isValid() && m_sessione) {
        abilita = m_sessione->ValoreTabX(QStringLiteral("AbilitaBloccoData"), false);
        if (abilita == QLatin1String("1"))
            limite = m_sessione->ValoreTabX(QStringLiteral("DataLimiteBlocco"), false);
    }
    // The untrimmed text is passed on because the rule trims and parses it itself. It must read
    // the text the same way as the parse above, or the settings could be missing when the rule
    // needs them.
    const QString avviso = dialogs::ControllaDataRegistrazione(testo, abilita, limite);
    if (!avviso.isEmpty()) {
        ui::warning(avviso);
        return;
    }
    accept();
}

// --- small value dialogs ----------------------------------------------------------
TYzoInBase::TYzoInBase(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Dialog"));
    Label1 = etichetta(this, QStringLiteral("Label1"), QString());
    OKBtn = PulsanteComando(this, QStringLiteral("OKBtn"), QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = PulsanteComando(this, QStringLiteral("CancelBtn"), QStringLiteral("Annulla"));
    // Risultato is set before accept(), so it is already right when the modal call returns.
    // Closing the window or pressing Esc calls reject() without passing through either button, so
    // Risultato keeps its previous value, 0 on a new dialog; test for 1 rather than for "not 2".
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Risultato = 1;
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        Risultato = 2;
        reject();
    });
}

// Last step of a derived constructor. The base creates the buttons but no layout, so the derived
// class must first install a QVBoxLayout on the dialog and add its fields; the button row is then
// appended below them. Calling it earlier would find no layout to extend.
void TYzoInBase::finisci(QWidget *primoCampo)
{
    m_primo = primoCampo;
    auto *v = qobject_cast<QVBoxLayout *>(layout());
    v->addLayout(rigaBottoni({OKBtn, CancelBtn}));
    dialogs::CaricaIcona(this);
}

void TYzoInBase::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The first field is known only once finisci() has run, hence the test. Focus is given here so
    // that every showing starts in that field.
    if (m_primo)
        m_primo->setFocus();
}

TYzoIn1Form::TYzoIn1Form(QWidget *owner) : TYzoInBase(owner)
{
    setObjectName(QStringLiteral("TYzoIn1Form"));
    Label1->setText(QStringLiteral("Inserisci il valore:"));
    Edit1 = CampoTesto(this, QStringLiteral("Edit1"), false);
    auto *v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(Edit1);
    finisci(Edit1);
}

TYzoIn2Form::TYzoIn2Form(QWidget *owner) : TYzoInBase(owner)
{
    setObjectName(QStringLiteral("TYzoIn2Form"));
    Label1->setText(QStringLiteral("Inserisci data e numero:"));
    // Despite the prompt, nothing here checks that the two texts are a date and a number: OK
    // accepts what was typed and the caller has to parse it.
    Edit1 = CampoTesto(this, QStringLiteral("Edit1"), false);
    Edit2 = CampoTesto(this, QStringLiteral("Edit2"), false);
    auto *v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(Edit1);
    v->addWidget(Edit2);
    finisci(Edit1);
}

TYzoDataForm::TYzoDataForm(QWidget *owner) : TYzoInBase(owner)
{
    setObjectName(QStringLiteral("TYzoDataForm"));
    Label1->setText(QStringLiteral("Inserisci la data:"));
    // Unlike TInsDataForm, the OK of this dialog accepts without testing the date, so the caller
    // must check the field's content itself.
    EditData1 = campoData(this, QStringLiteral("EditData1"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(EditData1);
    finisci(EditData1);
}

// --- notes and texts ----------------------------------------------------------------
TNoteQuadrelForm::TNoteQuadrelForm(QWidget *owner, const QString &caption, const QString &titolo,
                                   const QString &note, bool soloLettura)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TNoteQuadrelForm"));
    setWindowTitle(caption);
    LabelTitolo = etichetta(this, QStringLiteral("LabelTitolo"), titolo);
    MemoNote = memo(this, QStringLiteral("MemoNote"), soloLettura);
    MemoNote->setPlainText(note);
    ButtonOk = PulsanteComando(this, QStringLiteral("ButtonOk"), QStringLiteral("Ok"));
    ButtonCancel = PulsanteComando(this, QStringLiteral("ButtonCancel"), QStringLiteral("Annulla"));
    ButtonOk2 = PulsanteComando(this, QStringLiteral("ButtonOk2"), QStringLiteral("Ok"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(LabelTitolo);
    v->addWidget(MemoNote, 1);
    // Both sets of buttons share the row, and the visibility calls below leave only one: Ok and
    // Annulla for editing, a single Ok for reading.
    v->addLayout(rigaBottoni({ButtonOk, ButtonCancel, ButtonOk2}));
    ButtonOk->setVisible(!soloLettura);
    ButtonCancel->setVisible(!soloLettura);
    ButtonOk2->setVisible(soloLettura);
    if (soloLettura) {
        QPalette p = MemoNote->palette();
        p.setColor(QPalette::Base, palette().color(QPalette::Window)); // the desktop background colour
        MemoNote->setPalette(p);
        ButtonOk2->setDefault(true);
        // Focus given to the dialog itself is passed to the button, and not to the text that
        // cannot be edited.
        setFocusProxy(ButtonOk2);
    }
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Reading also ends with Accepted, so that result alone does not mean that the note was
    // changed.
    connect(ButtonOk2, &QPushButton::clicked, this, &QDialog::accept);
    LabelTitolo->repaint();
    dialogs::CaricaIcona(this);
}

// Returns the text as it stands in the editor. Cancel does not restore the original note, so use
// this only after an accepted dialog.
QString TNoteQuadrelForm::GetNote() const { return MemoNote->toPlainText(); }

TMemoDlgForm::TMemoDlgForm(QWidget *owner) : QDialog(owner)
{
    // During this constructor the object is still a TMemoDlgForm, whatever class is being built,
    // so metaObject() yields that name even for a derived form. This is why TMemoForm sets its own
    // name afterwards.
    setObjectName(QString::fromLatin1(metaObject()->className()));
    setWindowTitle(QStringLiteral("Comunicazione"));
    LabelTitolo = etichetta(this, QStringLiteral("LabelTitolo"), QString());
    LabelTitolo->setWordWrap(true);
    MemoTesto = memo(this, QStringLiteral("MemoTesto"), true);
    ButtonChiudi = PulsanteComando(this, QStringLiteral("ButtonChiudi"), QStringLiteral("&Chiudi"));
    ButtonSi = PulsanteComando(this, QStringLiteral("ButtonSi"), QStringLiteral("&Si"));
    ButtonNo = PulsanteComando(this, QStringLiteral("ButtonNo"), QStringLiteral("&No"));
    // Starts as a plain message with Chiudi alone. A caller asking a question shows these two,
    // whose clicks end the dialog with ui::Yes or ui::No, while Chiudi ends it with Rejected.
    ButtonSi->hide();
    ButtonNo->hide();
    auto *v = new QVBoxLayout(this);
    v->addWidget(LabelTitolo);
    v->addWidget(MemoTesto, 1);
    v->addLayout(rigaBottoni({ButtonSi, ButtonNo, ButtonChiudi}));
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonSi, &QPushButton::clicked, this, [this] { done(ui::Yes); });
    connect(ButtonNo, &QPushButton::clicked, this, [this] { done(ui::No); });
    dialogs::CaricaIcona(this);
}

TMemoForm::TMemoForm(QWidget *owner) : TMemoDlgForm(owner) { setObjectName(QStringLiteral("TMemoForm")); }

TMostraMemoForm::TMostraMemoForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TMostraMemoForm"));
    Memo = memo(this, QStringLiteral("Memo"), true);
    ButtonChiudi = PulsanteComando(this, QStringLiteral("ButtonChiudi"), QStringLiteral("Chiudi"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(Memo, 1);
    v->addLayout(rigaBottoni({ButtonChiudi}));
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
}

// --- folder picker ----------------------------------------------------------------------
TSelDirForm::TSelDirForm(QWidget *owner, const QString &cartellaIniziale) : QDialog(owner)
{
    setObjectName(QStringLiteral("TSelDirForm"));
    setWindowTitle(QStringLiteral("Selezione percorso"));
    auto *lab = etichetta(this, QStringLiteral("LabelUnita"), QStringLiteral("Unità disco:"));
    DirveComboBoxSelDir = new QComboBox(this);
    DirveComboBoxSelDir->setObjectName(QStringLiteral("DirveComboBoxSelDir"));
    // On Windows this lists the drive roots, such as "C:/"; on Unix systems it holds just "/".
    for (const QFileInfo &d : QDir::drives())
        DirveComboBoxSelDir->addItem(d.absoluteFilePath());
    DirectoryListBoxSelDir = new QListWidget(this);
    DirectoryListBoxSelDir->setObjectName(QStringLiteral("DirectoryListBoxSelDir"));
    ButtonOk = PulsanteComando(this, QStringLiteral("ButtonOk"), QStringLiteral("Ok"));
    ButtonCancel = PulsanteComando(this, QStringLiteral("ButtonCancel"), QStringLiteral("Annulla"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(lab);
    v->addWidget(DirveComboBoxSelDir);
    v->addWidget(DirectoryListBoxSelDir, 1);
    v->addLayout(rigaBottoni({ButtonOk, ButtonCancel}));

    QString start = platform::normalizePath(cartellaIniziale);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = platform::hostFolder();
    ApriCartella(start);
    // Preset to the starting folder, so Percorso is filled even when the dialog is cancelled; only
    // the modal result tells whether the user chose it.
    Percorso = m_corrente;
    // Finds the drive by the first character of the path: "C" from "C:/Dati" matches the entry
    // "C:/".
    const int drive = DirveComboBoxSelDir->findText(m_corrente.left(1), Qt::MatchStartsWith);
    if (drive >= 0)
        DirveComboBoxSelDir->setCurrentIndex(drive);

    // textActivated fires only on a choice by the user, and also when the drive already selected
    // is picked again, which takes the list back to that drive's root.
    connect(DirveComboBoxSelDir, &QComboBox::textActivated, this, [this](const QString &d) { ApriCartella(d); });
    // The path is taken out of the item as a string before ApriCartella runs, because that call
    // clears the list and deletes the clicked item.
    connect(DirectoryListBoxSelDir, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *it) {
        ApriCartella(it->data(Qt::UserRole).toString());
    });
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        // The folder the list shows chosen: the one clicked, or the one
        // opened when the user clicked none.
        Percorso = m_corrente;
        // ApriCartella makes the open folder the current item, so without a click this yields the
        // same folder. With "C:/Dati" open and its subfolder "2023" clicked, Percorso becomes
        // "C:/Dati/2023". A folder that has vanished since it was listed falls back to the open
        // one.
        if (const QListWidgetItem *it = DirectoryListBoxSelDir->currentItem()) {
            const QString scelta = it->data(Qt::UserRole).toString();
            if (QFileInfo(scelta).isDir())
                Percorso = scelta;
        }
        accept();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The namespace must be written out: inside the class the plain name finds this method, not the
// function that loads icons.
void TSelDirForm::CaricaIcona() { dialogs::CaricaIcona(this, QStringLiteral("Grafica\\BRUVODOC.ICO")); }

// Shows a folder in the list and makes it the current one. A path that is not an existing folder
// is ignored before anything changes, so the list and m_corrente always describe the same folder.
void TSelDirForm::ApriCartella(const QString &cartella)
{
    const QString c = QDir::cleanPath(QDir(platform::normalizePath(cartella)).absolutePath());
    if (!QFileInfo(c).isDir())
        return;
    m_corrente = c;
    DirectoryListBoxSelDir->clear();
    // As a folder tree opened down to the current folder: each folder of the
    // path from the root, indented by its depth, the current one chosen, then
    // its subfolders one step further in. A double click opens any of them.
    QStringList cammino;
    // Climbs from the folder to the root, putting each parent in front: "C:/Dati/2023" gives
    // "C:/", "C:/Dati", "C:/Dati/2023". It stops at the root, or earlier if a parent cannot be
    // entered.
    for (QDir su(c);; ) {
        cammino.prepend(su.absolutePath());
        if (su.isRoot() || !su.cdUp())
            break;
    }
    // The tree look is only leading spaces in the text, two per level, so the text is not usable
    // as a path. The real path travels in UserRole, which the double click and OK read. Giving the
    // list as parent also inserts the item at the end, so the order of calls is the order shown.
    auto voce = [this](const QString &percorso, const QString &nome, int livello) {
        auto *it = new QListWidgetItem(QString(livello * 2, QLatin1Char(' ')) + nome, DirectoryListBoxSelDir);
        it->setData(Qt::UserRole, percorso);
        it->setToolTip(percorso);
        return it;
    };
    for (int i = 0; i < cammino.size(); ++i) {
        // A root has no file name, so fileName() would give an empty entry; the path itself is
        // shown instead, "C:\" for "C:/".
        const QString nome = i == 0 ? QDir::toNativeSeparators(cammino[i]) : QFileInfo(cammino[i]).fileName();
        QListWidgetItem *it = voce(cammino[i], nome, i);
        if (i == cammino.size() - 1)
            DirectoryListBoxSelDir->setCurrentItem(it);
    }
    const QDir dir(c);
    // The length of the path is one level below the current folder: three entries use levels 0 to
    // 2, so subfolders get level 3 and six spaces. Hidden folders are left out, because the filter
    // does not ask for them.
    for (const QString &sotto : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        voce(dir.absoluteFilePath(sotto), sotto, int(cammino.size()));
}

// --- progress ---------------------------------------------------------------------------
TInfoElabForm::TInfoElabForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TInfoElabForm"));
    setWindowTitle(QStringLiteral("Elaborazione in corso . . ."));
    senzaIconeBordo(this);
    Label1 = etichetta(this, QStringLiteral("Label1"), QString());
    Label2 = etichetta(this, QStringLiteral("Label2"), QString());
    BarraProgresso = barra(this);
    SpeedButtonAnnulla = new QToolButton(this);
    SpeedButtonAnnulla->setObjectName(QStringLiteral("SpeedButtonAnnulla"));
    SpeedButtonAnnulla->setText(QStringLiteral("Annulla"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(Label2);
    v->addWidget(BarraProgresso);
    v->addLayout(rigaBottoni({SpeedButtonAnnulla}));
    connect(SpeedButtonAnnulla, &QToolButton::clicked, this, [this] { ui::guard([this] { annulla(); }); });
}

// Only raises a flag, after a confirmation; it neither stops the work nor closes the window. The
// running operation must test ElaborazioneAnnullata regularly, and let Qt process events, or the
// click never gets here. Nothing in this class lowers the flag again, so a window used for a
// second run needs it reset.
void TInfoElabForm::annulla()
{
    if (ui::message(ui::Kind::Warning, QStringLiteral("Annullare l'elaborazione?"), ui::Yes | ui::No, ui::No)
        == ui::Yes)
        ElaborazioneAnnullata = true;
}

TSegnalazSvegliaForm::TSegnalazSvegliaForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TSegnalazSvegliaForm"));
    setFixedHeight(450);
    Immagine = etichetta(this, QStringLiteral("Immagine"), QString());
    LabelAvviso = etichetta(this, QStringLiteral("LabelAvviso"), QString());
    LabelAvviso->setAlignment(Qt::AlignCenter);
    LabelAvviso->setWordWrap(true);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    auto *pOk = new QWidget(Notebook);
    // The object names of the two pages are the keys that MostraPagina looks up; renaming a page
    // breaks its callers without any error.
    pOk->setObjectName(QStringLiteral("Ok"));
    ButtonOk = PulsanteComando(pOk, QStringLiteral("ButtonOk"), QStringLiteral("Ok"));
    auto *hOk = new QHBoxLayout(pOk);
    hOk->addStretch();
    hOk->addWidget(ButtonOk);
    hOk->addStretch();
    auto *pSiNo = new QWidget(Notebook);
    pSiNo->setObjectName(QStringLiteral("SiNo"));
    ButtonSi = PulsanteComando(pSiNo, QStringLiteral("ButtonSi"), QStringLiteral("&Si"));
    ButtonNo = PulsanteComando(pSiNo, QStringLiteral("ButtonNo"), QStringLiteral("&No"));
    auto *hSiNo = new QHBoxLayout(pSiNo);
    hSiNo->addStretch();
    hSiNo->addWidget(ButtonSi);
    hSiNo->addWidget(ButtonNo);
    hSiNo->addStretch();
    // The first page added is the one shown at the start, so the window opens with the single Ok
    // unless MostraPagina is called.
    Notebook->addWidget(pOk);
    Notebook->addWidget(pSiNo);
    auto *v = new QVBoxLayout(this);
    v->addWidget(Immagine);
    v->addWidget(LabelAvviso, 1);
    v->addWidget(Notebook);
    // Ok merely dismisses the notice and ends with Rejected, the same as closing the window; only
    // the buttons of the other page give an answer to tell apart.
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonSi, &QPushButton::clicked, this, [this] { done(ui::Yes); });
    connect(ButtonNo, &QPushButton::clicked, this, [this] { done(ui::No); });
    dialogs::CaricaIcona(this);
}

// The match is exact and case-sensitive, and is limited to direct children so that it finds pages
// and not widgets inside them. An unknown name leaves the current page showing.
void TSegnalazSvegliaForm::MostraPagina(const QString &pagina)
{
    if (QWidget *p = Notebook->findChild<QWidget *>(pagina, Qt::FindDirectChildrenOnly))
        Notebook->setCurrentWidget(p);
}

TAvanzamentoForm::TAvanzamentoForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TAvanzamentoForm"));
    setWindowTitle(QStringLiteral("Avanzamento"));
    // The bar is the whole interface: there is no button and no method to move it, so the caller
    // sets BarraProgresso directly, from 0 to 100.
    BarraProgresso = barra(this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(BarraProgresso);
}
