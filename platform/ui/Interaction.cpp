/*
 * Sends what the program says and asks on screen through one Interaction, looked up again at each
 * call: the closing one while the program ends, else the installed one, else the Qt one. The free
 * functions are thin wrappers that turn button codes into yes/no answers or exceptions into error
 * messages. The Qt side translates between the Button bits and Qt's own buttons, and gives the
 * focus back after a modal window. Progress is the one part that keeps state between calls, so
 * begin, step and end must reach the same object.
 */
#include "platform/ui/Interaction.h"

#include "platform/ui/FineOrdinata.h"
#include "platform/ui/TitoloIntero.h"

#include "platform/core/Paths.h"
#include "platform/db/Database.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QSpacerItem>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QProgressDialog>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace ui {

namespace {
// One instance serves the whole process, made on first use; the progress dialog lives in it
// between progressBegin and progressEnd.
QtInteraction &qtInstance()
{
    static QtInteraction q;
    return q;
}
// Not owned. Null means that current() falls back to the Qt implementation.
Interaction *g_current = nullptr;

// While the program ends on a signal nobody is there to answer: messages go
// to the standard error, every question gets its cancelling answer and no
// window is shown.
class InterazioneInChiusura : public Interaction {
public:
    int message(Kind, const QString &text, int buttons, int, const QString &) override
    {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        // Yes|No holds no Cancel bit, so ask() gets No and returns false; a plain Ok message gets
        // Ok.
        if (buttons & Cancel)
            return Cancel;
        if (buttons & No)
            return No;
        return Ok;
    }
    bool input(const QString &, const QStringList &, QStringList &) override { return false; }
    int choose(const QString &, const QString &, const QStringList &, int) override { return -1; }
    int execModal(QDialog *) override { return QDialog::Rejected; }
    QString pickFile(const QString &, const QString &, const QString &, bool) override { return QString(); }
    QString pickFolder(const QString &, const QString &) override { return QString(); }
    void progressBegin(const QString &, const QString &, int) override {}
    // False reads as a request to stop, so a long operation that checks its steps ends early.
    bool progressStep(int, const QString &) override { return false; }
    void progressEnd() override {}
};
// A box shown while the focus moves (from the handler of a field the user
// has just left) must not take the typing that follows: when the box closes,
// the window that had the focus gets it back on the field it was going to,
// whatever the window manager does with the activation.
class FocusRitrovato {
public:
    // Must be built before the box runs its loop, while the focus is still on the user's field.
    // Both pointers are QPointers because the window or the field may be deleted while the box is
    // open.
    FocusRitrovato() : m_campo(QApplication::focusWidget())
    {
        m_finestra = QApplication::activeWindow();
        // With no active window at this moment, the window of the focused field stands in for it.
        if (!m_finestra && m_campo)
            m_finestra = m_campo->window();
    }
    ~FocusRitrovato()
    {
        if (!m_finestra || !m_finestra->isVisible())
            return;
        QWidget *attivo = QApplication::activeModalWidget();
        // Another box still open over it (a box opened from a dialog) keeps it.
        if (attivo && attivo != m_finestra && !m_finestra->isAncestorOf(attivo))
            return;
        m_finestra->activateWindow();
        // The field may have been hidden, disabled or moved to another window meanwhile; then only
        // the window is activated.
        if (m_campo && m_campo->isVisible() && m_campo->isEnabled() && m_campo->window() == m_finestra.data())
            m_campo->setFocus(Qt::ActiveWindowFocusReason);
    }

private:
    QPointer<QWidget> m_finestra;
    QPointer<QWidget> m_campo;
};
} // namespace

Interaction &current()
{
    // Tested before the installed interaction, so that the end of the program overrides that one
    // too.
    if (fineInCorso()) {
        static InterazioneInChiusura chiusura;
        return chiusura;
    }
    return g_current ? *g_current : qtInstance();
}

// The caller keeps ownership: the object must outlive its time as the current one. Passing the
// returned pointer back in restores the earlier state.
Interaction *install(Interaction *i)
{
    Interaction *prev = g_current;
    g_current = i;
    return prev;
}

void information(const QString &text, const QString &caption)
{
    current().message(Kind::Information, text, Ok, Ok, caption);
}
void warning(const QString &text, const QString &caption)
{
    current().message(Kind::Warning, text, Ok, Ok, caption);
}
void error(const QString &text, const QString &caption)
{
    current().message(Kind::Error, text, Ok, Ok, caption);
}
bool ask(const QString &text, const QString &caption, int defaultButton)
{
    return current().message(Kind::Confirmation, text, Yes | No, defaultButton, caption) == Yes;
}
int message(Kind kind, const QString &text, int buttons, int defaultButton, const QString &caption)
{
    return current().message(kind, text, buttons, defaultButton, caption);
}
bool input(const QString &caption, const QString &label, QString &value)
{
    // Wraps the single value in a list for the many-field call. On cancel the caller's value stays
    // as it was.
    QStringList values{value};
    if (!current().input(caption, {label}, values))
        return false;
    value = values.value(0);
    return true;
}
int execModal(QDialog *dialog) { return current().execModal(dialog); }

platform::Interlocutore interlocutore()
{
    platform::Interlocutore i;
    // The lambdas hold no interaction: each looks it up when called, so an object made earlier
    // still follows a later install() or the end of the program.
    i.chiedi = [](const platform::Domanda &d) {
        return current().message(d.avvertimento ? Kind::Warning : Kind::Confirmation, d.testo, Yes | No,
                                 d.predefinitaSi ? Yes : No, QString()) == Yes;
    };
    i.informa = [](const QString &t) { information(t); };
    i.avvisa = [](const QString &t) { warning(t); };
    i.errore = [](const QString &t) { error(t); };
    return i;
}

bool guard(const std::function<void()> &f, const QString &context)
{
    // The context goes on a line of its own above the error text; without one the text stands
    // alone.
    QString prefix = context.isEmpty() ? QString() : context + QStringLiteral("\n");
    try {
        f();
        return true;
    } catch (const db::Error &e) {
        error(prefix + e.message());
    } catch (const std::exception &e) {
        error(prefix + QString::fromUtf8(e.what()));
    } catch (...) {
        error(prefix + QStringLiteral("Errore imprevisto"));
    }
    return false;
}

// ---------------------------------------------------------------------------
// The Italian caption of a standard button.
static QString didascalia(int b)
{
    // The letter after each ampersand is the keyboard shortcut. Yes, No, YesToAll and NoToAll use
    // S, N, T and O, so they do not clash in one box.
    switch (b) {
    case Ok: return QStringLiteral("OK");
    case Cancel: return QStringLiteral("Annulla");
    case Yes: return QStringLiteral("&Sì");
    case No: return QStringLiteral("&No");
    case Abort: return QStringLiteral("&Interrompi");
    case Retry: return QStringLiteral("&Riprova");
    case Ignore: return QStringLiteral("I&gnora");
    case All: return QStringLiteral("&Tutti");
    case YesToAll: return QStringLiteral("Sì a &tutti");
    case NoToAll: return QStringLiteral("N&o a tutti");
    default: return QString();
    }
}

static QMessageBox::StandardButton toQt(int b)
{
    switch (b) {
    case Ok: return QMessageBox::Ok;
    case Cancel: return QMessageBox::Cancel;
    case Yes: return QMessageBox::Yes;
    case No: return QMessageBox::No;
    case Abort: return QMessageBox::Abort;
    case Retry: return QMessageBox::Retry;
    case Ignore: return QMessageBox::Ignore;
    // Qt has no plain "All" button, so its YesToAll stands in; the caption is replaced by
    // didascalia() afterwards.
    case All: return QMessageBox::YesToAll;
    case YesToAll: return QMessageBox::YesToAll;
    case NoToAll: return QMessageBox::NoToAll;
    default: return QMessageBox::NoButton;
    }
}

int QtInteraction::message(Kind kind, const QString &text, int buttons, int defaultButton,
                           const QString &caption)
{
    QMessageBox box(QApplication::activeWindow());
    switch (kind) {
    case Kind::Information: box.setIcon(QMessageBox::Information); break;
    case Kind::Warning: box.setIcon(QMessageBox::Warning); break;
    case Kind::Error: box.setIcon(QMessageBox::Critical); break;
    case Kind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    // Without a caption of its own, the dialog is titled by its kind.
    static const char *const kTitoli[] = {"Informazione", "Attenzione", "Errore", "Conferma"};
    // The kind is used as an index, so the titles must keep the order of the Kind enum.
    box.setWindowTitle(caption.isEmpty() ? QString::fromUtf8(kTitoli[int(kind)]) : caption);
    box.setText(text);
    // A short text ("1.234,00") makes a box narrower than its title bar
    // needs: the box sizes itself to its layout, which an empty item as wide
    // as the title widens.
    if (auto *griglia = qobject_cast<QGridLayout *>(box.layout())) {
        // The item sits inside the layout's margins, so they are taken off: a title needing 300
        // pixels with margins of 11 on each side gives an item 278 wide. The extra row spans all
        // the columns, below the existing content.
        const int margini = griglia->contentsMargins().left() + griglia->contentsMargins().right();
        griglia->addItem(new QSpacerItem(std::max(0, larghezzaTitolo(box.windowTitle()) - margini), 0,
                                         QSizePolicy::Fixed, QSizePolicy::Minimum),
                         griglia->rowCount(), 0, 1, griglia->columnCount());
    }
    // A box needs some button to be closed with; set here, before the loops that add the buttons
    // and read the answer.
    if (buttons == 0)
        buttons = Ok;
    // Walks the bits from 1 to 512 by doubling. Yes|No is 12, so the passes with 4 and 8 each add
    // a button.
    for (int b = 1; b <= NoToAll; b <<= 1)
        if (buttons & b) {
            if (QAbstractButton *pulsante = box.addButton(toQt(b)))
                pulsante->setText(didascalia(b));
        }
    // Comes after the buttons are added, because Qt looks the default up among those present. Zero
    // leaves the choice to Qt.
    if (defaultButton)
        box.setDefaultButton(toQt(defaultButton));
    // For support and for tests that drive the program from outside: with
    // QUADREL_ECO_MESSAGGI set, each message is also written to the standard
    // output once it is on screen.
    if (qEnvironmentVariableIsSet("QUADREL_ECO_MESSAGGI"))
        QTimer::singleShot(0, &box, [text] {
            // Runs from the box's own event loop, hence after exec() has started; the flush makes
            // the line reach a reader on a pipe at once.
            std::fprintf(stdout, "Messaggio mostrato: %s\n", text.toLocal8Bit().constData());
            std::fflush(stdout);
        });
    int r = 0;
    {
        // The inner scope ends the focus guard as soon as exec() returns, while the box is closed
        // but not yet destroyed.
        FocusRitrovato focus;
        r = box.exec();
    }
    // Translates Qt's result back into a Button, looking only at the bits that were asked for.
    for (int b = 1; b <= NoToAll; b <<= 1)
        if ((buttons & b) && r == toQt(b))
            return b;
    // A result matching no shown button counts as the cancelling answer: No for Yes|No, Ok when
    // neither Cancel nor No was offered.
    return (buttons & Cancel) ? Cancel : ((buttons & No) ? No : Ok);
}

bool QtInteraction::input(const QString &caption, const QStringList &labels, QStringList &values)
{
    QDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(caption);
    auto *lay = new QVBoxLayout(&dlg);
    auto *form = new QFormLayout;
    lay->addLayout(form);
    QList<QLineEdit *> edits;
    for (int i = 0; i < labels.size(); ++i) {
        // value(i) yields an empty text when there are fewer values than labels.
        auto *e = new QLineEdit(values.value(i), &dlg);
        form->addRow(new QLabel(labels[i], &dlg), e);
        edits << e;
    }
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    bb->button(QDialogButtonBox::Ok)->setText(didascalia(Ok));
    bb->button(QDialogButtonBox::Cancel)->setText(didascalia(Cancel));
    QObject::connect(bb, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(bb, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(bb);
    int esito = 0;
    {
        FocusRitrovato focus;
        esito = dlg.exec();
    }
    if (esito != QDialog::Accepted)
        return false;
    // Touched only after acceptance; refilled with one text per label, in label order.
    values.clear();
    for (auto *e : edits)
        values << e->text();
    return true;
}

int QtInteraction::choose(const QString &caption, const QString &prompt, const QStringList &items,
                          int current)
{
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setComboBoxItems(items);
    dlg.setComboBoxEditable(false);
    // A negative index preselects the first item.
    dlg.setTextValue(items.value(current < 0 ? 0 : current));
    dlg.setOkButtonText(didascalia(Ok));
    dlg.setCancelButtonText(didascalia(Cancel));
    int esito = 0;
    {
        FocusRitrovato focus;
        esito = dlg.exec();
    }
    if (esito != QDialog::Accepted)
        return -1;
    // The index is found again from the chosen text, so the items need to be distinct.
    return int(items.indexOf(dlg.textValue()));
}

int QtInteraction::execModal(QDialog *dialog)
{
    // Declared first so that it outlives exec() and restores the focus afterwards. The dialog
    // stays the caller's to delete.
    FocusRitrovato focus;
    titoloIntero(dialog);
    return dialog->exec();
}

QString cartellaDocumenti()
{
    const QString documenti = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documenti.isEmpty() && QDir(documenti).exists())
        return documenti;
    return QDir::homePath();
}

QString percorsoIniziale(const QString &folder)
{
    if (folder.isEmpty())
        return cartellaDocumenti();
    // "prints/a.pdf" becomes a path inside the documents folder; "/tmp/a.pdf" passes unchanged.
    if (QDir::isRelativePath(folder))
        return QDir(cartellaDocumenti()).filePath(folder);
    return folder;
}

QString percorsoExport(const QString &nomeFile)
{
    // Appended without a separator, so hostFolder() has to end with one.
    const QString cartella = platform::hostFolder() + QStringLiteral("export");
    // mkpath() also succeeds when the folder already exists. The bare name returned otherwise is
    // relative, so pickFile() places it in the documents folder.
    if (!QDir().mkpath(cartella))
        return nomeFile;
    return cartella + QLatin1Char('/') + nomeFile;
}

QString QtInteraction::pickFile(const QString &caption, const QString &folder, const QString &filter,
                                bool save)
{
    const QString inizio = percorsoIniziale(folder);
    return save ? QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, inizio, filter)
                : QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, inizio, filter);
}

QString QtInteraction::pickFolder(const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, percorsoIniziale(folder));
}

struct QtInteraction::Progress {
    QProgressDialog dlg;
};

void QtInteraction::progressBegin(const QString &caption, const QString &text, int maximum)
{
    // A second begin without an end replaces the earlier dialog.
    m_progress = std::make_unique<Progress>();
    m_progress->dlg.setWindowTitle(caption);
    m_progress->dlg.setLabelText(text);
    m_progress->dlg.setCancelButtonText(didascalia(Cancel));
    m_progress->dlg.setRange(0, maximum);
    // Qt shows the dialog only for work it expects to last beyond 300 milliseconds, so short
    // operations do not flash a window.
    m_progress->dlg.setMinimumDuration(300);
    m_progress->dlg.setWindowModality(Qt::ApplicationModal);
}

bool QtInteraction::progressStep(int value, const QString &text)
{
    // A step outside begin and end tells the caller to carry on.
    if (!m_progress)
        return true;
    if (!text.isEmpty())
        m_progress->dlg.setLabelText(text);
    m_progress->dlg.setValue(value);
    // The caller is busy in its own loop, so events are run here; without this a click on Cancel
    // could go unseen by the test below.
    QApplication::processEvents();
    return !m_progress->dlg.wasCanceled();
}

// Destroys the dialog; harmless when none is open.
void QtInteraction::progressEnd() { m_progress.reset(); }

} // namespace ui
