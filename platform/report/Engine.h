#pragma once
// The report engine's calls, as the print drivers use them: a job defines
// named values (variables for the page, fields for the table rows), starts a
// print of a template to a destination, hands over the data record by record
// and ends the print. The calls, their arguments and result codes follow the
// classic list-and-label engine interface, so that a driver written against
// that interface runs unchanged on our engine (report::QtEngine) or on a
// recording fake in tests.

#include <QString>
#include <QVariant>

class QWidget;

namespace report {

namespace ll {
// Results.
constexpr int Ok = 0;
constexpr int UserAbort = -99;     // the user cancelled
constexpr int RepeatData = -998;   // page full: hand the same record again
constexpr int ErrorGeneric = -1;   // see Engine::lastError()
// Value types.
constexpr int TypeNumber = 0x08000000;
constexpr int TypeDate = 0x04000007;
constexpr int TypeText = 0x10000000;
// Project types.
constexpr int ProjectLabel = 1;
constexpr int ProjectList = 2;
constexpr int FileDlgNewFile = 0x8000;
// Destinations.
constexpr int DestPrinter = 0x0100;
constexpr int DestPreview = 0x0200;
constexpr int DestExport = 0x0800;
// Options.
constexpr int OptionCopies = 0;
constexpr int OptionStartPage = 1;
constexpr int OptionHidden = -32768;
constexpr int OptionStringExportTarget = 2;
constexpr int ExtensionTypeExport = 1;
} // namespace ll

class Engine {
public:
    virtual ~Engine() = default;

    // A job: opened before and closed after each run.
    virtual void JobOpen() = 0;
    virtual void JobClose() = 0;

    virtual void DefineVariableExt(const QString &name, const QString &contents, int type) = 0;
    virtual void DefineFieldExt(const QString &name, const QString &contents, int type) = 0;
    // An engine that keeps its values typed takes them without the round
    // trip through text: the value as the engine would read it from the
    // text of DefineVariableExt/DefineFieldExt (a number as double, a date
    // as QDate, an empty number or date as null, the rest as QString).
    // Called only when acceptsTypedValues().
    virtual bool acceptsTypedValues() const { return false; }
    virtual void DefineVariableValue(const QString &name, const QVariant &value) { DefineVariableExt(name, value.toString(), ll::TypeText); }
    virtual void DefineFieldValue(const QString &name, const QVariant &value) { DefineFieldExt(name, value.toString(), ll::TypeText); }

    virtual int PrintStart(int projectType, const QString &project, int destination) = 0;
    virtual int Print() = 0;
    virtual int PrintFields() = 0;
    virtual int PrintFieldsEnd() = 0;
    virtual int PrintEnd(int pages) = 0;
    // Discards what the running print produced: called before PrintEnd when
    // a run is cancelled or fails, so that nothing half-done is output.
    virtual int PrintAbort() = 0;

    virtual int PrintSetOption(int option, int value) = 0;
    virtual int PrintOptionsDialog(QWidget *parent, const QString &title) = 0;
    virtual int PrintSetOptionString(int option, const QString &value) = 0;
    virtual int XSetParameter(int extensionType, const QString &extension, const QString &key,
                              const QString &value) = 0;

    virtual int PreviewSetTempPath(const QString &path) = 0;
    virtual int PreviewDisplay(const QString &project, const QString &folder, QWidget *parent) = 0;
    // What the preview window's caption names (the print's title); without
    // it, the template's name.
    virtual void PreviewTitle(const QString &title) { Q_UNUSED(title); }
    virtual int PreviewDeleteFiles(const QString &project, const QString &folder) = 0;

    // File chooser for a project: `buffer` holds the proposed path on entry
    // and the chosen one on exit; UserAbort when cancelled.
    virtual int SelectFileDlgTitleEx(QWidget *parent, const QString &title, int type, QString &buffer) = 0;
    // Opens the designer on the project and returns when it is closed.
    virtual int DefineLayout(QWidget *parent, const QString &title, int type, const QString &project) = 0;

    // The text of the last error (a result below 0 other than UserAbort and
    // RepeatData).
    virtual QString lastError() const = 0;
};

} // namespace report
