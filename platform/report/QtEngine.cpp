/*
 * Runs report prints and provides the preview and template-editing windows that go with them.
 * After JobOpen resets the job, PrintStart loads the template and picks the output, Print and
 * PrintFields store copies of the current values as sections and rows, and PrintEnd hands them to
 * a Document that lays them out. Nothing is drawn before PrintEnd, so rendering errors surface
 * there. A preview's Document stays with the engine after the run, and PreviewDialog only refers
 * to it. Exceptions raised while loading, laying out or rendering become an error code plus a text
 * for lastError.
 */
#include "platform/report/QtEngine.h"

#include "platform/core/FileCompleto.h"
#include "platform/ui/Interaction.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

namespace report {

// Constructor and destructor are defined here because the header only forward-declares QPrinter,
// and the unique_ptr that holds one needs the complete type to delete it.
QtEngine::QtEngine() = default;
QtEngine::~QtEngine() = default;

// Lets a caller write "return fail(...)". Only JobOpen and PrintStart clear the text, so it is
// meaningful only right after a call that returned an error.
int QtEngine::fail(const QString &text)
{
    m_error = text;
    return ll::ErrorGeneric;
}

// Export settings are cleared here too, so they have to be set after this call. The last preview
// is left alone.
void QtEngine::JobOpen()
{
    m_error.clear();
    m_vars.clear();
    // A fresh map rather than a cleared one: records still held by a preview share the old map and
    // would lose their names.
    m_fieldNames = std::make_shared<QHash<QString, int>>();
    m_fieldValues.clear();
    m_fieldOrder.clear();
    m_nextField = 0;
    m_sections.clear();
    m_started = false;
    m_exportPath.clear();
    m_exportFile.clear();
    m_showResult = false;
}

// Drops the printer and any rows not yet printed; a finished preview stays available to
// PreviewDisplay.
void QtEngine::JobClose()
{
    m_printer.reset();
    m_pdfInveceDellaStampante.clear();
    m_sections.clear();
    m_started = false;
}

// Empty or unreadable numbers and dates become a null value, not zero or text, so cells can tell
// "no value" from 0. Other types pass through untrimmed.
QVariant QtEngine::typedValue(const QString &contents, int type)
{
    if (type == ll::TypeNumber) {
        if (contents.trimmed().isEmpty())
            return QVariant::fromValue(nullptr);
        QString t = contents.trimmed();
        // Accepts a decimal comma: "12,50" becomes "12.50" and then 12.5, while "abc" fails the
        // conversion and gives null.
        t.replace(',', '.');
        bool ok = false;
        double d = t.toDouble(&ok);
        return ok ? QVariant(d) : QVariant::fromValue(nullptr);
    }
    if (type == ll::TypeDate) {
        // "20240305" gives 5 March 2024; "20240231" is no real day and gives null.
        QDate d = QDate::fromString(contents.trimmed(), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QVariant(d) : QVariant::fromValue(nullptr);
    }
    return contents;
}

void QtEngine::DefineVariableExt(const QString &name, const QString &contents, int type)
{
    m_vars.insert(name, typedValue(contents, type));
}

void QtEngine::DefineFieldExt(const QString &name, const QString &contents, int type)
{
    DefineFieldValue(name, typedValue(contents, type));
}

void QtEngine::DefineVariableValue(const QString &name, const QVariant &value) { m_vars.insert(name, value); }

// Values stay in place from row to row, so a field not defined again keeps its previous value.
// Name, value and order share one index: the map gives the position, the two vectors are read at
// it, and all three must grow together.
void QtEngine::DefineFieldValue(const QString &name, const QVariant &value)
{
    if (!m_fieldNames)
        m_fieldNames = std::make_shared<QHash<QString, int>>();
    // The name that followed the last one defined, else the name's own
    // place (each name has one: both ways find the same).
    if (m_nextField >= m_fieldOrder.size())
        m_nextField = 0;
    // Fast path without hashing. With A, B, C defined, the next row's A, B, C match positions 0,
    // 1, 2 directly, and the position wraps to 0 after C. If C comes first instead, A does not
    // match, the map gives 2, and the next expected position is 3, which wraps again.
    if (m_nextField < m_fieldOrder.size()) {
        const QString &atteso = m_fieldOrder[m_nextField];
        // Comparing data pointer and length first spares the character comparison when the caller
        // passes the same shared string each time.
        if ((atteso.constData() == name.constData() && atteso.size() == name.size()) || atteso == name) {
            m_fieldValues[m_nextField++] = value;
            return;
        }
    }
    auto it = m_fieldNames->constFind(name);
    if (it != m_fieldNames->constEnd()) {
        m_fieldValues[size_t(it.value())] = value;
        m_nextField = size_t(it.value()) + 1;
        return;
    }
    // A new name: the records handed over keep the names they had.
    if (m_fieldNames.use_count() > 1)
        m_fieldNames = std::make_shared<QHash<QString, int>>(*m_fieldNames);
    // The index is taken before the push_back below, so it is the position the new value is about
    // to get.
    m_fieldNames->insert(name, int(m_fieldValues.size()));
    m_fieldValues.push_back(value);
    m_fieldOrder.push_back(name);
    m_nextField = m_fieldValues.size();
}

// Uses no engine state. Read, parse and build failures all leave with the path in the message; the
// text is stored as UTF-8, which is why callers decode what() with fromUtf8.
ReportDef QtEngine::loadTemplate(const QString &path, bool label)
{
    QString err;
    QString text = readProjectText(path, &err);
    if (!err.isEmpty())
        throw std::runtime_error(QStringLiteral("Impossibile leggere il report \"%1\": %2")
                                     .arg(QDir::toNativeSeparators(path), err)
                                     .toStdString());
    try {
        return buildReport(parseProject(text), label);
    } catch (const std::exception &e) {
        throw std::runtime_error(QStringLiteral("Il report \"%1\" non è utilizzabile: %2")
                                     .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what()))
                                     .toStdString());
    }
}

// Variables and fields defined since JobOpen are kept; only sections, output and error state start
// over.
int QtEngine::PrintStart(int projectType, const QString &project, int destination)
{
    m_error.clear();
    m_list = projectType != ll::ProjectLabel;
    try {
        m_def = loadTemplate(project, !m_list);
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    m_project = project;
    m_destination = destination;
    m_sections.clear();
    m_sectionOpen = false;
    m_aborted = false;
    // Both outputs are cleared before one is chosen, because PrintEnd picks between PDF file and
    // printer by which of them is set.
    m_pdfInveceDellaStampante.clear();
    m_printer.reset();
    if (destination == ll::DestPrinter) {
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            // No printer: print to a PDF file, as desktop programs offer.
            const QString file = pdfInveceDellaStampante(QFileInfo(project).completeBaseName());
            if (file.isEmpty())
                return fail(QStringLiteral("Nessuna stampante disponibile: impossibile stampare"));
            m_pdfInveceDellaStampante = file;
        } else {
            m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            // Measures from the paper's edge instead of the printable area, matching the zero
            // margins the Document sets and the template's positions.
            m_printer->setFullPage(true);
        }
    }
    // Set last, so that after JobOpen a failed start leaves Print and PrintFields refusing to
    // work.
    m_started = true;
    return ll::Ok;
}

// Freezes the variables for the new section: later definitions reach only sections opened
// afterwards. The empty row knows the current field names with null values, and stands in for a
// record when a section has no rows.
void QtEngine::snapshotSection()
{
    if (!m_fieldNames)
        m_fieldNames = std::make_shared<QHash<QString, int>>();
    Record empty{m_fieldNames, std::vector<QVariant>(m_fieldValues.size(), QVariant::fromValue(nullptr))};
    m_sections.push_back(SectionData{m_vars, {}, std::move(empty)});
    m_sectionOpen = true;
}

int QtEngine::Print()
{
    if (!m_started)
        return fail(QStringLiteral("Stampa non avviata"));
    snapshotSection();
    return ll::Ok;
}

int QtEngine::PrintFields()
{
    if (!m_started)
        return fail(QStringLiteral("Stampa non avviata"));
    // A caller may send rows without calling Print first; the first row then opens the section,
    // which also guarantees that back() below has an element.
    if (!m_sectionOpen)
        snapshotSection();
    // The values are copied, but the name map is shared by pointer; DefineFieldValue copies the
    // map before adding a name to one that records still use.
    m_sections.back().rows.push_back(Record{m_fieldNames, m_fieldValues});
    return ll::Ok;
}

int QtEngine::PrintFieldsEnd() { return m_started ? ll::Ok : fail(QStringLiteral("Stampa non avviata")); }

// Only marks the run. Rows are still accepted until PrintEnd, which discards everything without
// output.
int QtEngine::PrintAbort()
{
    m_aborted = true;
    return ll::Ok;
}

// The page argument is ignored, since the count comes from the layout. Without a started run this
// does nothing and succeeds, so a second call is harmless.
int QtEngine::PrintEnd(int)
{
    if (!m_started)
        return ll::Ok;
    // Cleared before any work so that every return below, failures included, leaves the run ended.
    m_started = false;
    if (m_aborted) {
        m_sections.clear();
        return ll::Ok;
    }
    // The template is copied and the sections are moved, so the Document owns all it needs and can
    // outlive this job as a preview.
    auto doc = std::make_unique<Document>(m_def, std::move(m_sections));
    m_sections.clear();
    try {
        // Layout evaluates the template's expressions, so a broken one is reported here under the
        // report's name, before any output begins.
        doc->layout();
    } catch (const std::exception &e) {
        return fail(QStringLiteral("Il report \"%1\" non è utilizzabile: %2")
                        .arg(QDir::toNativeSeparators(m_project), QString::fromUtf8(e.what())));
    }
    // Taken from the layout, so it is set even if writing or printing fails afterwards.
    m_lastPages = doc->pageCount();
    try {
        if (m_destination == ll::DestExport) {
            QString path = m_exportPath + m_exportFile;
            if (m_exportFile.isEmpty())
                return fail(QStringLiteral("Nessun file indicato per l'esportazione"));
            doc->writePdf(path, 600);
            // The offscreen and minimal Qt platforms have no desktop on which to open the file.
            if (m_showResult && QGuiApplication::platformName() != QStringLiteral("offscreen") &&
                QGuiApplication::platformName() != QStringLiteral("minimal"))
                QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        } else if (m_destination == ll::DestPreview) {
            m_preview = std::move(doc);
        } else if (!m_pdfInveceDellaStampante.isEmpty()) {
            doc->writePdf(m_pdfInveceDellaStampante, 1200);
        } else if (m_printer) {
            doc->print(*m_printer);
        }
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return ll::Ok;
}

int QtEngine::PrintSetOption(int, int) { return ll::Ok; }

// Works between PrintStart and PrintEnd, on the very printer PrintEnd will use. Other destinations
// have no printer and count as accepted. Cancelling is only reported: the run stays started until
// the caller ends it, with PrintAbort first if nothing is to be printed.
int QtEngine::PrintOptionsDialog(QWidget *parent, const QString &title)
{
    if (!m_printer || m_printer->outputFormat() == QPrinter::PdfFormat)
        return ll::Ok;
    auto *dlg = new QPrintDialog(m_printer.get(), parent);
    dlg->setWindowTitle(title);
    int r = ui::execModal(dlg);
    delete dlg;
    return r == QDialog::Accepted ? ll::Ok : ll::UserAbort;
}

int QtEngine::PrintSetOptionString(int, const QString &) { return ll::Ok; }

// Keys are matched exactly and others are ignored with success. A missing slash is added, so "out"
// and "a.pdf" make "out/a.pdf" in PrintEnd.
int QtEngine::XSetParameter(int, const QString &, const QString &key, const QString &value)
{
    if (key == QStringLiteral("Export.Path"))
        m_exportPath = value.isEmpty() || value.endsWith('/') ? value : value + '/';
    else if (key == QStringLiteral("Export.File"))
        m_exportFile = value;
    else if (key == QStringLiteral("Export.ShowResult"))
        m_showResult = value == QStringLiteral("1");
    return ll::Ok;
}

// The preview is held in memory, so a folder for temporary files has no use.
int QtEngine::PreviewSetTempPath(const QString &) { return ll::Ok; }

int QtEngine::PreviewDisplay(const QString &project, const QString &, QWidget *parent)
{
    // No preview, for example after an aborted run, counts as success and shows nothing.
    if (!m_preview)
        return ll::Ok;
    // The title is the one of this print only.
    const QString titolo = std::exchange(m_titoloAnteprima, QString());
    auto *dlg = new PreviewDialog(*m_preview, titolo.isEmpty() ? QFileInfo(project).completeBaseName() : titolo, parent);
    ui::execModal(dlg);
    delete dlg;
    return ll::Ok;
}

// Releases the Document the preview window refers to, so no such window may still be open.
int QtEngine::PreviewDeleteFiles(const QString &, const QString &)
{
    m_preview.reset();
    return ll::Ok;
}

int QtEngine::SelectFileDlgTitleEx(QWidget *, const QString &title, int type, QString &buffer)
{
    // The low byte carries the project kind and is masked out; the new-file flag is tested
    // separately below.
    bool label = (type & 0xFF) == ll::ProjectLabel;
    QString f = ui::current().pickFile(title, buffer, label ? QStringLiteral("*.lbl") : QStringLiteral("*.lst"),
                                       (type & ll::FileDlgNewFile) != 0);
    if (f.isEmpty())
        return ll::UserAbort;
    buffer = f;
    return ll::Ok;
}

int QtEngine::DefineLayout(QWidget *parent, const QString &title, int type, const QString &project)
{
    bool label = type == ll::ProjectLabel;
    // The designer reads its text from disk, so a missing project is first created from the empty
    // template. That file remains even if the user closes without saving.
    if (!QFileInfo::exists(project)) {
        try {
            platform::scriviFileCompleto(project, newProjectText(label).toUtf8());
        } catch (const std::exception &e) {
            return fail(QStringLiteral("Impossibile creare il report \"%1\": %2")
                            .arg(QDir::toNativeSeparators(project), QString::fromUtf8(e.what())));
        }
    }
    auto *dlg = new DesignDialog(project, title, label, parent);
    ui::execModal(dlg);
    delete dlg;
    return ll::Ok;
}

// --- preview window ------------------------------------------------------------------

QString pdfInveceDellaStampante(const QString &nome)
{
    if (ui::message(ui::Kind::Confirmation,
                    QStringLiteral("Nessuna stampante disponibile: stampare su un file PDF?"), ui::Yes | ui::No,
                    ui::Yes) != ui::Yes)
        return QString();
    QString file = ui::current().pickFile(
        QStringLiteral("Stampa su file PDF"),
        ui::percorsoExport((nome.isEmpty() ? QStringLiteral("Stampa") : nome) + QStringLiteral(".pdf")),
                                          QStringLiteral("*.pdf"), true);
    // Only a name without a suffix is completed: "fattura" becomes "fattura.pdf", while "elenco.2"
    // stays as it is.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    return file;
}

PreviewDialog::PreviewDialog(const Document &doc, const QString &title, QWidget *parent)
    : QDialog(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("ReportPreview"));
    // printPages and exportPdf recover the report name from this title by taking everything after
    // the first " - ", so the prefix must contain that separator exactly once.
    setWindowTitle(QStringLiteral("Anteprima - ") + title);
    resize(900, 700); // fits a 1366x768 screen with its title bar and task bar
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto button = [&](const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        // Keeps Enter from pressing whichever button the dialog would otherwise choose by default.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("|<"), [this] { showPage(0); });
    button(QStringLiteral("<"), [this] { showPage(m_page - 1); });
    PageLabel = new QLabel(this);
    bar->addWidget(PageLabel);
    button(QStringLiteral(">"), [this] { showPage(m_page + 1); });
    button(QStringLiteral(">|"), [this] { showPage(m_doc.pageCount() - 1); });
    button(QStringLiteral("Zoom +"), [this] {
        // Five presses from 1.0 reach the limit: 1.25 to the fifth is about 3.05, held at 3.0.
        m_zoom = std::min(3.0, m_zoom * 1.25);
        showPage(m_page);
    });
    button(QStringLiteral("Zoom -"), [this] {
        m_zoom = std::max(0.4, m_zoom / 1.25);
        showPage(m_page);
    });
    bar->addStretch();
    button(QStringLiteral("&Stampa"), [this] { printPages(); });
    button(QStringLiteral("Esporta PDF"), [this] { exportPdf(); });
    button(QStringLiteral("&Chiudi"), [this] { accept(); });
    lay->addLayout(bar);
    auto *scroll = new QScrollArea(this);
    Image = new QLabel;
    Image->setAlignment(Qt::AlignCenter);
    // The scroll area takes ownership of the label, which was created without a parent. Resizing
    // it with the viewport is what lets a small page appear centred.
    scroll->setWidget(Image);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Dark);
    lay->addWidget(scroll);
    showPage(0);
}

void PreviewDialog::showPage(int index)
{
    // Must come before the clamp, whose upper bound would be -1 with no pages.
    if (m_doc.pageCount() == 0) {
        PageLabel->setText(QStringLiteral("Nessuna pagina"));
        return;
    }
    // The buttons rely on this: "<" on the first page asks for -1 and stays at 0.
    m_page = std::clamp(index, 0, m_doc.pageCount() - 1);
    PageLabel->setText(QStringLiteral("Pagina %1 di %2").arg(m_page + 1).arg(m_doc.pageCount()));
    // Each change renders the page anew, so zoomed text stays sharp: at 1.25 it is drawn at 120
    // dpi instead of a stretched 96.
    Image->setPixmap(QPixmap::fromImage(m_doc.pageImage(m_page, 96.0 * m_zoom)));
}

void PreviewDialog::printPages()
{
    ui::guard(
        [this] {
            if (QPrinterInfo::availablePrinterNames().isEmpty()) {
                // No printer: print to a PDF file instead.
                const QString file = pdfInveceDellaStampante(windowTitle().section(" - ", 1));
                if (file.isEmpty())
                    return;
                m_doc.writePdf(file, 1200);
                ui::information(QStringLiteral("Stampa effettuata sul file ") + QDir::toNativeSeparators(file));
                return;
            }
            QPrinter printer(QPrinter::HighResolution);
            printer.setFullPage(true);
            auto *dlg = new QPrintDialog(&printer, this);
            int r = ui::execModal(dlg);
            delete dlg;
            if (r == QDialog::Accepted)
                m_doc.print(printer);
        },
        QStringLiteral("Impossibile avviare la stampa:"));
}

void PreviewDialog::exportPdf()
{
    QString name = ui::current().pickFile(QStringLiteral("Esporta PDF"),
                                          ui::percorsoExport(windowTitle().section(" - ", 1) + ".pdf"),
                                          QStringLiteral("*.pdf"), true);
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".pdf");
    // The confirmation depends on this result, so a failed export does not announce success.
    bool ok = ui::guard(
        [&] {
            m_doc.writePdf(name, 600);
        },
        QStringLiteral("Impossibile esportare il file PDF:"));
    if (ok)
        ui::information(QStringLiteral("Esportazione effettuata"));
}

// --- designer --------------------------------------------------------------------------

DesignDialog::DesignDialog(const QString &project, const QString &title, bool label, QWidget *parent)
    : QDialog(parent), m_project(project), m_label(label)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(title + QStringLiteral(" - ") + QDir::toNativeSeparators(project));
    resize(900, 700);
    auto *lay = new QVBoxLayout(this);
    Editor = new QPlainTextEdit(this);
    Editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    QString err;
    Editor->setPlainText(readProjectText(project, &err));
    lay->addWidget(Editor);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    auto *save = new QPushButton(QStringLiteral("&Salva"), this);
    auto *close = new QPushButton(QStringLiteral("&Chiudi"), this);
    bar->addWidget(save);
    bar->addWidget(close);
    lay->addLayout(bar);
    // The local button is also called save, so the method has to be reached through this.
    connect(save, &QPushButton::clicked, this, [this] { ui::guard([this] { this->save(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

bool DesignDialog::save()
{
    const QString text = Editor->toPlainText();
    try {
        // A trial build whose result is discarded; it is the same parse and build loadTemplate
        // runs. A template saved despite the errors is therefore refused at the next PrintStart.
        buildReport(parseProject(text), m_label);
    } catch (const std::exception &e) {
        if (!ui::ask(QStringLiteral("Attenzione: il report contiene errori:\n%1\n\nSalvare comunque?")
                         .arg(QString::fromUtf8(e.what())),
                     QString(), ui::No))
            return false;
    }
    try {
        platform::scriviFileCompleto(m_project, text.toUtf8());
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Impossibile salvare il report \"%1\": %2")
                      .arg(QDir::toNativeSeparators(m_project), QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

QString newProjectText(bool label)
{
    // Sizes are in thousandths of a millimetre: a 70 by 36 mm label on a 210 by 297 mm sheet. The
    // text starts at 3000 and is 64000 wide, leaving 3 mm on either side.
    if (label)
        return QStringLiteral("[Label description]\r\n[Layout]\r\n xSize=70000\r\n ySize=36000\r\n"
                              " P1.xPaperSize=210000\r\n P1.yPaperSize=297000\r\n"
                              "[Object]\r\n ObjectName=Text\r\n Position/Left=3000\r\n Position/Top=3000\r\n"
                              " Position/Width=64000\r\n Position/Height=30000\r\n [@Lines]\r\n  {\r\n  [Lines]\r\n"
                              "   {\r\n   [Line]\r\n    {\r\n    Text=\"\"\r\n    }\r\n   }\r\n  }\r\n");
    return QStringLiteral("[List description]\r\n[Layout]\r\n xSize=210000\r\n ySize=296900\r\n"
                          " P1.xPaperSize=210000\r\n P1.yPaperSize=296900\r\n"
                          "[Object]\r\n ObjectName=Text\r\n Position/Left=7400\r\n Position/Top=7700\r\n"
                          " Position/Width=194900\r\n Position/Height=10400\r\n [@Lines]\r\n  {\r\n  [Lines]\r\n"
                          "   {\r\n   [Line]\r\n    {\r\n    Text=\"\"\r\n    }\r\n   }\r\n  }\r\n");
}

} // namespace report
