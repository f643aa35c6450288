#pragma once
// A scripted stand-in for the person at the screen, used by headless tests.
// Each expected interaction is queued with its answer; an interaction that
// was not expected, or one that does not match the next expectation, is
// recorded as a failure (and answered with Cancel/No/false), and so is an
// expectation left unmet at the end.

#include "platform/ui/Interaction.h"

#include <deque>
#include <functional>

namespace ui {

class ScriptedInteraction : public Interaction {
public:
    ScriptedInteraction();  // installs itself
    ~ScriptedInteraction(); // restores the previous interaction

    // A message whose text contains `textPart` (any kind when kind is not
    // given), answered with `answer`.
    ScriptedInteraction &expectMessage(const QString &textPart, int answer = Ok);
    ScriptedInteraction &expectMessage(Kind kind, const QString &textPart, int answer = Ok);
    // The same, and `meanwhile` runs while the message is on screen (what
    // another user does before this one answers).
    ScriptedInteraction &expectMessage(Kind kind, const QString &textPart, int answer,
                                       std::function<void()> meanwhile);
    // Input dialog: answered with the values, or cancelled.
    ScriptedInteraction &expectInput(const QStringList &values, bool ok = true);
    ScriptedInteraction &expectChoice(int index);
    // A modal window whose objectName or class name equals `name` (empty:
    // any); the handler drives it and returns the result code.
    ScriptedInteraction &expectModal(const QString &name, std::function<int(QDialog *)> handler);
    ScriptedInteraction &expectFile(const QString &path);
    ScriptedInteraction &expectFolder(const QString &path);

    // Every message shown, in order ("kind: text"), for inspection.
    const QStringList &log() const { return m_log; }
    // The values each input dialog showed when it opened, in order.
    const QList<QStringList> &inputsShown() const { return m_inputsShown; }
    // Failures: unexpected or mismatched interactions, and unmet expectations
    // (checked by failures() itself).
    QStringList failures() const;
    bool clean() const { return failures().isEmpty(); }
    void reset();
    // When set, progress calls are logged but not expected.
    int progressSteps() const { return m_progressSteps; }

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
    enum class What { Message, Input, Choice, Modal, File, Folder };
    struct Expect {
        What what = What::Message;
        bool anyKind = true;
        Kind kind = Kind::Information;
        QString text;
        int answer = 0;
        QStringList values;
        bool ok = true;
        std::function<int(QDialog *)> handler;
        std::function<void()> meanwhile;
    };
    bool take(What what, Expect &out, const QString &describe);
    std::deque<Expect> m_expected;
    QStringList m_log;
    QList<QStringList> m_inputsShown;
    QStringList m_failures;
    Interaction *m_previous = nullptr;
    int m_progressSteps = 0;
};

QString kindName(Kind k);

} // namespace ui
