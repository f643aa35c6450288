/*
 * Lets printing code run with nothing rendered, so a test can afterwards read which calls it made
 * and in what order. The job, definition, print, preview and dialog overrides pass a name and a
 * formatted line to one shared helper, which logs the line, runs the test's hook and returns the
 * next scripted code. Scripts and hook must be set before the run they are to steer. Asking for
 * the error text bypasses the helper and leaves no line.
 */
#pragma once
// A recording stand-in for the report engine: every call is logged as one
// line; results can be scripted per call name.

#include "platform/report/Engine.h"

#include <QMap>
#include <QStringList>

#include <deque>
#include <functional>

namespace qt {

class FakeEngine : public report::Engine {
public:
    QStringList calls;
    // A name without an entry, or with its queue used up, yields 0. Keys are the names given to
    // res(), which may be shorter than the method's: "Var", "Field", "SelectFile".
    QMap<QString, std::deque<int>> results; // next results per call name
    std::function<void(const QString &)> onCall;
    QString error = QStringLiteral("errore simulato");

    // The hook runs after the line is logged and before the queue is read, so it finds its own
    // call last in calls and can still script that call's result.
    int res(const QString &name, const QString &line)
    {
        calls << line;
        if (onCall)
            onCall(name);
        auto &q = results[name];
        if (q.empty())
            return 0;
        int r = q.front();
        q.pop_front();
        return r;
    }
    void JobOpen() override { res("JobOpen", "JobOpen"); }
    void JobClose() override { res("JobClose", "JobClose"); }
    void DefineVariableExt(const QString &n, const QString &c, int t) override
    {
        res("Var", QStringLiteral("Var %1=%2 %3").arg(n, c).arg(t, 0, 16));
    }
    void DefineFieldExt(const QString &n, const QString &c, int t) override
    {
        res("Field", QStringLiteral("Field %1=%2 %3").arg(n, c).arg(t, 0, 16));
    }
    int PrintStart(int type, const QString &, int dest) override
    {
        // The type is logged in decimal and the destination in hexadecimal without prefix: type 2
        // with 0x200 gives "PrintStart 2 200".
        return res("PrintStart", QStringLiteral("PrintStart %1 %2").arg(type).arg(dest, 0, 16));
    }
    int Print() override { return res("Print", "Print"); }
    int PrintFields() override { return res("PrintFields", "PrintFields"); }
    int PrintFieldsEnd() override { return res("PrintFieldsEnd", "PrintFieldsEnd"); }
    int PrintEnd(int) override { return res("PrintEnd", "PrintEnd"); }
    int PrintAbort() override { return res("PrintAbort", "PrintAbort"); }
    int PrintSetOption(int o, int v) override { return res("PrintSetOption", QStringLiteral("PrintSetOption %1 %2").arg(o).arg(v)); }
    int PrintOptionsDialog(QWidget *, const QString &t) override { return res("PrintOptionsDialog", "PrintOptionsDialog " + t); }
    int PrintSetOptionString(int o, const QString &v) override
    {
        return res("PrintSetOptionString", QStringLiteral("PrintSetOptionString %1 %2").arg(o).arg(v));
    }
    int XSetParameter(int, const QString &, const QString &k, const QString &v) override
    {
        return res("XSetParameter", QStringLiteral("XSetParameter %1=%2").arg(k, v));
    }
    int PreviewSetTempPath(const QString &p) override { return res("PreviewSetTempPath", "PreviewSetTempPath " + p); }
    int PreviewDisplay(const QString &, const QString &f, QWidget *) override { return res("PreviewDisplay", "PreviewDisplay " + f); }
    int PreviewDeleteFiles(const QString &, const QString &f) override { return res("PreviewDeleteFiles", "PreviewDeleteFiles " + f); }
    int SelectFileDlgTitleEx(QWidget *, const QString &, int type, QString &buffer) override
    {
        return res("SelectFile", QStringLiteral("SelectFile %1 %2").arg(type, 0, 16).arg(buffer));
    }
    int DefineLayout(QWidget *, const QString &, int type, const QString &) override
    {
        return res("DefineLayout", QStringLiteral("DefineLayout %1").arg(type));
    }
    QString lastError() const override { return error; }

    // Matches by prefix, so "Print" also keeps "PrintFields" and "PrintEnd". The break lists a
    // line once even if several prefixes fit it.
    QStringList only(const QStringList &prefixes) const
    {
        QStringList out;
        for (const QString &c : calls)
            for (const QString &p : prefixes)
                if (c.startsWith(p)) {
                    out << c;
                    break;
                }
        return out;
    }
};

} // namespace qt
