/*
 * Plays a scripted user: the expect…() calls queue expectations with their answers, and the
 * overridden interaction calls consume them in the same order through take(). Expectations of all
 * types share the one queue, so a test must queue them in the order the code under test asks. A
 * wrong or surprising request never stops the run: it is noted in m_failures and gets a refusing
 * answer. A test drives the code first and reads failures() afterwards, since that is where
 * expectations still queued are reported.
 */
#include "tests/support/ScriptedInteraction.h"
#include "tests/support/TitoliInterni.h"

#include <QDialog>
#include <QMetaObject>

namespace ui {

QString kindName(Kind k)
{
    switch (k) {
    case Kind::Information: return QStringLiteral("information");
    case Kind::Warning: return QStringLiteral("warning");
    case Kind::Error: return QStringLiteral("error");
    case Kind::Confirmation: return QStringLiteral("confirmation");
    }
    // Reached only by a value outside the four enumerators; the log line then starts with ": ".
    return QString();
}

// The object that was active before is kept and put back on destruction, so nested scripts must be
// destroyed in the reverse order of their creation.
ScriptedInteraction::ScriptedInteraction() { m_previous = install(this); }
ScriptedInteraction::~ScriptedInteraction() { install(m_previous); }

ScriptedInteraction &ScriptedInteraction::expectMessage(const QString &textPart, int answer)
{
    Expect e;
    e.what = What::Message;
    e.text = textPart;
    e.answer = answer;
    m_expected.push_back(e);
    return *this;
}

// Clearing anyKind is what makes message() compare the kind; the overload without a kind leaves it
// true and only the text counts.
ScriptedInteraction &ScriptedInteraction::expectMessage(Kind kind, const QString &textPart, int answer)
{
    Expect e;
    e.what = What::Message;
    e.anyKind = false;
    e.kind = kind;
    e.text = textPart;
    e.answer = answer;
    m_expected.push_back(e);
    return *this;
}

ScriptedInteraction &ScriptedInteraction::expectMessage(Kind kind, const QString &textPart, int answer,
                                                        std::function<void()> meanwhile)
{
    // Queues the expectation through the overload above and then completes it at the back of the
    // queue, so nothing may be queued between the two steps.
    expectMessage(kind, textPart, answer);
    m_expected.back().meanwhile = std::move(meanwhile);
    return *this;
}

ScriptedInteraction &ScriptedInteraction::expectInput(const QStringList &values, bool ok)
{
    Expect e;
    e.what = What::Input;
    e.values = values;
    e.ok = ok;
    m_expected.push_back(e);
    return *this;
}

ScriptedInteraction &ScriptedInteraction::expectChoice(int index)
{
    Expect e;
    e.what = What::Choice;
    e.answer = index;
    m_expected.push_back(e);
    return *this;
}

ScriptedInteraction &ScriptedInteraction::expectModal(const QString &name,
                                                      std::function<int(QDialog *)> handler)
{
    Expect e;
    e.what = What::Modal;
    e.text = name;
    e.handler = std::move(handler);
    m_expected.push_back(e);
    return *this;
}

ScriptedInteraction &ScriptedInteraction::expectFile(const QString &path)
{
    Expect e;
    e.what = What::File;
    e.text = path;
    m_expected.push_back(e);
    return *this;
}

ScriptedInteraction &ScriptedInteraction::expectFolder(const QString &path)
{
    Expect e;
    e.what = What::Folder;
    e.text = path;
    m_expected.push_back(e);
    return *this;
}

// Builds the list on a copy, so it can be called repeatedly, even halfway through a test, without
// using up expectations. The type is printed as its position in What: an unmet
// expectFile("/tmp/a") reads: expected but not seen: 4 "/tmp/a".
QStringList ScriptedInteraction::failures() const
{
    QStringList f = m_failures;
    for (const Expect &e : m_expected)
        f << QStringLiteral("expected but not seen: %1 \"%2\"").arg(int(e.what)).arg(e.text);
    return f;
}

void ScriptedInteraction::reset()
{
    m_expected.clear();
    m_failures.clear();
    m_log.clear();
    m_inputsShown.clear();
}

// Hands over the front expectation only when its type matches. On a type mismatch the expectation
// stays queued, so a later call of the right type can still meet it; if none comes, failures()
// reports it as well as the "out of order" entry. `out` is written only on success.
bool ScriptedInteraction::take(What what, Expect &out, const QString &describe)
{
    if (m_expected.empty()) {
        m_failures << QStringLiteral("unexpected: ") + describe;
        return false;
    }
    Expect e = m_expected.front();
    if (e.what != what) {
        m_failures << QStringLiteral("out of order: ") + describe;
        return false;
    }
    m_expected.pop_front();
    out = e;
    return true;
}

int ScriptedInteraction::message(Kind kind, const QString &text, int buttons, int defaultButton,
                                 const QString &caption)
{
    Q_UNUSED(defaultButton);
    Q_UNUSED(caption);
    QString d = kindName(kind) + QStringLiteral(": ") + text;
    m_log << d;
    Expect e;
    // The refusal is picked from the buttons offered: Cancel if present, else No, else Ok. A box
    // with No but without Cancel is therefore answered No.
    if (!take(What::Message, e, d))
        return (buttons & Cancel) ? Cancel : (buttons & No) ? No : Ok;
    // By now take() has removed the expectation, so a wrong text or kind gives one failure and the
    // next message is compared with the next expectation. An empty expected text matches every
    // message, as contains() is true for it.
    if (!text.contains(e.text) || (!e.anyKind && e.kind != kind)) {
        m_failures << QStringLiteral("message mismatch: got \"%1\", expected \"%2\"").arg(d, e.text);
        return (buttons & Cancel) ? Cancel : (buttons & No) ? No : Ok;
    }
    // `e` is a copy already off the queue, so the callback may add expectations or cause further
    // interactions without disturbing this one.
    if (e.meanwhile)
        e.meanwhile();
    return e.answer;
}

bool ScriptedInteraction::input(const QString &caption, const QStringList &labels, QStringList &values)
{
    QString d = QStringLiteral("input: ") + caption + " " + labels.join('|');
    m_log << d;
    // Recorded before the queue is consulted, so the initial values are kept even for an
    // unexpected or cancelled input.
    m_inputsShown << values;
    Expect e;
    if (!take(What::Input, e, d))
        return false;
    if (!e.ok)
        return false;
    // The caller's values are replaced only on acceptance; both refusals above leave them as they
    // were. The number of values is not compared with the labels.
    values = e.values;
    return true;
}

int ScriptedInteraction::choose(const QString &caption, const QString &prompt, const QStringList &items,
                                int current)
{
    Q_UNUSED(prompt);
    Q_UNUSED(items);
    Q_UNUSED(current);
    QString d = QStringLiteral("choose: ") + caption;
    m_log << d;
    Expect e;
    if (!take(What::Choice, e, d))
        return -1;
    return e.answer;
}

int ScriptedInteraction::execModal(QDialog *dialog)
{
    QString name = dialog->objectName();
    QString cls = QString::fromLatin1(dialog->metaObject()->className());
    // The log prefers the object name and falls back to the class name, while the comparison below
    // accepts either. className() includes the namespace, so an expectation by class must spell it
    // out too.
    QString d = QStringLiteral("modal: ") + (name.isEmpty() ? cls : name);
    m_log << d;
    // Every box a test opens is read by its title: it says what the box is.
    if (qt::titoloInterno(dialog->windowTitle(), name))
        m_failures << QStringLiteral("internal title: %1 (%2)").arg(dialog->windowTitle(), d);
    Expect e;
    // The title check above comes first so that unexpected windows are checked too; a bad title
    // adds a failure but does not change the answer.
    if (!take(What::Modal, e, d))
        return QDialog::Rejected;
    if (!e.text.isEmpty() && e.text != name && e.text != cls) {
        m_failures << QStringLiteral("modal mismatch: got %1, expected %2").arg(d, e.text);
        return QDialog::Rejected;
    }
    // The dialog is not executed here: whatever should happen in it is up to the handler, and
    // without one the window counts as rejected.
    return e.handler ? e.handler(dialog) : QDialog::Rejected;
}

QString ScriptedInteraction::pickFile(const QString &caption, const QString &, const QString &, bool)
{
    m_log << QStringLiteral("file: ") + caption;
    Expect e;
    if (!take(What::File, e, QStringLiteral("file: ") + caption))
        return QString();
    // An expectation queued with an empty path gives the caller the same result as the refusal
    // above, but without a failure.
    return e.text;
}

QString ScriptedInteraction::pickFolder(const QString &caption, const QString &)
{
    m_log << QStringLiteral("folder: ") + caption;
    Expect e;
    if (!take(What::Folder, e, QStringLiteral("folder: ") + caption))
        return QString();
    return e.text;
}

// Progress calls never touch the queue, so a test need not foresee them; only the steps are
// counted.
void ScriptedInteraction::progressBegin(const QString &, const QString &, int) {}
bool ScriptedInteraction::progressStep(int, const QString &)
{
    ++m_progressSteps;
    return true;
}
void ScriptedInteraction::progressEnd() {}

} // namespace ui
