#pragma once
// Our report engine: reads a template (TEMPLATES.md), collects the values
// handed to it, lays the pages out and renders them to a PDF file, to a
// printer or into a preview window; its designer is a text editor on the
// template.

#include "platform/report/Engine.h"
#include "platform/report/Render.h"

#include <QDialog>

#include <memory>

class QPrinter;
class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace report {

class QtEngine : public Engine {
public:
    QtEngine();
    ~QtEngine() override;

    void JobOpen() override;
    void JobClose() override;
    void DefineVariableExt(const QString &name, const QString &contents, int type) override;
    void DefineFieldExt(const QString &name, const QString &contents, int type) override;
    bool acceptsTypedValues() const override { return true; }
    void DefineVariableValue(const QString &name, const QVariant &value) override;
    void DefineFieldValue(const QString &name, const QVariant &value) override;
    int PrintStart(int projectType, const QString &project, int destination) override;
    int Print() override;
    int PrintFields() override;
    int PrintFieldsEnd() override;
    int PrintEnd(int pages) override;
    int PrintAbort() override;
    int PrintSetOption(int option, int value) override;
    int PrintOptionsDialog(QWidget *parent, const QString &title) override;
    int PrintSetOptionString(int option, const QString &value) override;
    int XSetParameter(int extensionType, const QString &extension, const QString &key, const QString &value) override;
    int PreviewSetTempPath(const QString &path) override;
    int PreviewDisplay(const QString &project, const QString &folder, QWidget *parent) override;
    void PreviewTitle(const QString &title) override { m_titoloAnteprima = title; }
    int PreviewDeleteFiles(const QString &project, const QString &folder) override;
    int SelectFileDlgTitleEx(QWidget *parent, const QString &title, int type, QString &buffer) override;
    int DefineLayout(QWidget *parent, const QString &title, int type, const QString &project) override;
    QString lastError() const override { return m_error; }

    // Pages of the last finished run (0 before one).
    int lastPageCount() const { return m_lastPages; }
    // Converts a value handed with a type code into the engine's typed
    // value (null for an empty number or date).
    static QVariant typedValue(const QString &contents, int type);
    // Loads and checks a template; throws std::runtime_error with the
    // reason when it cannot be used.
    static ReportDef loadTemplate(const QString &path, bool label);

private:
    int fail(const QString &text);
    void snapshotSection();

    QString m_error;
    Values m_vars;
    // The row being defined: its names (shared with the records already
    // handed over until a new name comes) and values.
    std::shared_ptr<QHash<QString, int>> m_fieldNames;
    std::vector<QVariant> m_fieldValues;
    // The names by position, and the position the next name is looked for
    // at first: a print defines the same names in the same order row after
    // row.
    std::vector<QString> m_fieldOrder;
    size_t m_nextField = 0;
    std::vector<SectionData> m_sections;
    ReportDef m_def;
    QString m_project;
    int m_destination = 0;
    bool m_started = false;
    bool m_list = true;
    bool m_sectionOpen = false;
    bool m_aborted = false;
    QString m_exportPath;
    QString m_exportFile;
    bool m_showResult = false;
    std::unique_ptr<QPrinter> m_printer;
    // No printer installed: the PDF file the user chose in its place.
    QString m_pdfInveceDellaStampante;
    std::unique_ptr<Document> m_preview;
    QString m_titoloAnteprima;
    int m_lastPages = 0;
};

// The preview window: the pages one at a time, with print and PDF export.
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(const Document &doc, const QString &title, QWidget *parent = nullptr);
    int currentPage() const { return m_page; }
    void showPage(int index);
    void printPages();
    void exportPdf();

    QLabel *PageLabel;
    QLabel *Image;

private:
    const Document &m_doc;
    int m_page = 0;
    double m_zoom = 1.0;
};

// The designer: the template's text in an editor; saving checks it first.
class DesignDialog : public QDialog {
    Q_OBJECT
public:
    DesignDialog(const QString &project, const QString &title, bool label, QWidget *parent = nullptr);
    QPlainTextEdit *Editor;
    // Checks and writes the text; false (with a message) when refused.
    bool save();

private:
    QString m_project;
    bool m_label;
};

// The text of a new, empty list or label project.
QString newProjectText(bool label);
// No printer on this machine: asks whether to print to a PDF file and which;
// the file's path, or empty when the user declines.
QString pdfInveceDellaStampante(const QString &nome);

} // namespace report
