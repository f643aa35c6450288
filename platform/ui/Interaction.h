#pragma once
// The one road by which the module talks to the person at the screen:
// messages, questions, input, choosers, progress and modal windows.
//
// Windows and services call the free functions below (ui::warning, ui::ask,
// ui::execModal, ...). They go to the current Interaction: the Qt one in the
// running program, a ScriptedInteraction in tests.

#include "platform/core/Interlocutore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace ui {

enum class Kind { Information, Warning, Error, Confirmation };

// Buttons of a message dialog; the answer is one of them.
enum Button : int {
    NoButton = 0,
    Ok = 1,
    Cancel = 2,
    Yes = 4,
    No = 8,
    Abort = 16,
    Retry = 32,
    Ignore = 64,
    All = 128,
    YesToAll = 256,
    NoToAll = 512,
};

class Interaction {
public:
    virtual ~Interaction() = default;

    // A message dialog with the given buttons; returns the button pressed.
    virtual int message(Kind kind, const QString &text, int buttons, int defaultButton,
                        const QString &caption) = 0;

    // Text input: returns false on cancel. `values` holds the initial texts
    // on entry (one per field) and the typed ones on exit.
    virtual bool input(const QString &caption, const QStringList &labels, QStringList &values) = 0;

    // Chooser: the index chosen, -1 on cancel.
    virtual int choose(const QString &caption, const QString &prompt, const QStringList &items,
                       int current) = 0;

    // A modal window of the module: runs it and returns its result code.
    virtual int execModal(QDialog *dialog) = 0;

    // Picking a file or folder; empty on cancel.
    virtual QString pickFile(const QString &caption, const QString &folder, const QString &filter,
                             bool save) = 0;
    virtual QString pickFolder(const QString &caption, const QString &folder) = 0;

    // Progress of a long operation. begin() returns an id; step() returns
    // false when the user asked to stop.
    virtual void progressBegin(const QString &caption, const QString &text, int maximum) = 0;
    virtual bool progressStep(int value, const QString &text) = 0;
    virtual void progressEnd() = 0;
};

// The current interaction (the Qt one unless a test installed its own).
Interaction &current();
// Installs an interaction; returns the previous one. Null restores the Qt one.
Interaction *install(Interaction *i);

// Convenience calls.
void information(const QString &text, const QString &caption = QString());
void warning(const QString &text, const QString &caption = QString());
void error(const QString &text, const QString &caption = QString());
// Yes/No question; true for Yes.
bool ask(const QString &text, const QString &caption = QString(), int defaultButton = Yes);
int message(Kind kind, const QString &text, int buttons, int defaultButton = 0,
            const QString &caption = QString());
bool input(const QString &caption, const QString &label, QString &value);
int execModal(QDialog *dialog);

// The screen's answers to a road's questions and notices: questions as
// confirmations (warnings where the road says so), information as
// information, warnings as warnings, errors as errors. Progress stays unbound: the window gives its own bar.
platform::Interlocutore interlocutore();

// Runs f and turns any exception into an error message: the guard every
// event handler and entry point stands behind, so that nothing escapes into
// Qt's event loop or out of the library.
bool guard(const std::function<void()> &f, const QString &context = QString());

// Where file dialogs start: the user's documents folder (the home folder
// when there is none). A relative file or folder name given to pickFile or
// pickFolder is taken inside it; an absolute one is kept.
QString cartellaDocumenti();
QString percorsoIniziale(const QString &folder);
// Where a file the user saves from a print (a PDF) is proposed: the name in
// the installation's folder "export" (made when missing), or the name alone
// (the documents folder) when that folder cannot be made.
QString percorsoExport(const QString &nomeFile);

// The Qt implementation.
class QtInteraction : public Interaction {
public:
    int message(Kind kind, const QString &text, int buttons, int defaultButton,
                const QString &caption) override;
    bool input(const QString &caption, const QStringList &labels, QStringList &values) override;
    int choose(const QString &caption, const QString &prompt, const QStringList &items,
               int current) override;
    int execModal(QDialog *dialog) override;
    QString pickFile(const QString &caption, const QString &folder, const QString &filter,
                     bool save) override;
    QString pickFolder(const QString &caption, const QString &folder) override;
    void progressBegin(const QString &caption, const QString &text, int maximum) override;
    bool progressStep(int value, const QString &text) override;
    void progressEnd() override;

private:
    struct Progress;
    std::unique_ptr<Progress> m_progress;
};

} // namespace ui
