// The suite's print service: prints, previews, exports or opens in the
// designer a report described by an XML print request file, and shows the
// grid print (a list project generated for a grid, over the grid's rows).

#include "platform/report/QtEngine.h"
#include "platform/report/XmlRequest.h"
#include "platform/ui/Interaction.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

bool g_interactionInstalled = false;

// Runs a print; a failure is shown to the user (on a screen without anyone
// to read a message box, and no interaction installed by the caller, it
// goes to the log). 0 done, 1 cancelled by the user, 2 failed.
int32_t runShown(const std::function<bool()> &run)
{
    try {
        return run() ? 0 : 1;
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("Impossibile eseguire la stampa:\n") + QString::fromUtf8(e.what());
        const QString platform = QGuiApplication::platformName();
        if (g_interactionInstalled || (platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal")))
            ui::error(text);
        else
            fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    } catch (...) {
        fprintf(stderr, "Impossibile eseguire la stampa: errore imprevisto\n");
    }
    return 2;
}

struct GridRequest {
    QString sql, report, title, dataFile, exportFile;
    bool preview = false, design = false, exportPdf = false;
};

// "<QXVForm><SQLStampa>...</SQLStampa><NomeReport>...</NomeReport>
// <TitoloStampa>...</TitoloStampa><FileDati>...</FileDati>" followed by
// "<AnteprimaDiretta>1</AnteprimaDiretta>", "<EditaReportDiretto>1
// </EditaReportDiretto>" or "<EsportaPDF>file</EsportaPDF>", "</QXVForm>".
GridRequest readGridRequest(const QString &text)
{
    GridRequest r;
    QXmlStreamReader x(text);
    bool root = false;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = x.name().toString();
        if (!root) {
            if (name != QStringLiteral("QXVForm"))
                break;
            root = true;
            continue;
        }
        const QString value = x.readElementText();
        if (name == QStringLiteral("SQLStampa"))
            r.sql = value;
        else if (name == QStringLiteral("NomeReport"))
            r.report = value;
        else if (name == QStringLiteral("TitoloStampa"))
            r.title = value;
        else if (name == QStringLiteral("FileDati"))
            r.dataFile = value;
        else if (name == QStringLiteral("AnteprimaDiretta"))
            r.preview = value.trimmed() == QStringLiteral("1");
        else if (name == QStringLiteral("EditaReportDiretto"))
            r.design = value.trimmed() == QStringLiteral("1");
        else if (name == QStringLiteral("EsportaPDF")) {
            r.exportPdf = true;
            r.exportFile = value;
        }
    }
    if (x.hasError() || !root)
        throw std::runtime_error("la richiesta di stampa della griglia non è valida");
    if (r.report.isEmpty())
        throw std::runtime_error("la richiesta di stampa della griglia non indica il report");
    return r;
}

} // namespace

extern "C" {

// Tests hand the service the interaction they drive (null gives the screen
// back to the Qt one).
__attribute__((visibility("default"))) void ZuldImpostaInterazione(ui::Interaction *interaction)
{
    ui::install(interaction);
    g_interactionInstalled = interaction != nullptr;
}

__attribute__((visibility("default"))) int32_t ShowZuld11XMLFormD(const char *requestPath)
{
    if (!requestPath)
        return 2;
    const QString path = QFile::decodeName(requestPath);
    return runShown([&] {
        report::XmlRequest request = report::readXmlRequest(path);
        report::QtEngine engine;
        return report::runXmlRequest(request, engine);
    });
}

// The grid print. The rows come with the request, in the data file the
// module writes beside the project (an XML print request holding the grid's
// field definitions and rows, in the grid's order and search): the service
// needs neither the user's archive nor the grid's search values, and the
// SQL text is there for the record only.
__attribute__((visibility("default"))) int32_t ShowZuld11UniFormD(int32_t userNumber, int32_t, const char *request)
{
    Q_UNUSED(userNumber);
    const QString text = QString::fromLatin1(request ? request : "");
    return runShown([&] {
        const GridRequest g = readGridRequest(text);
        if (g.dataFile.isEmpty())
            throw std::runtime_error("la richiesta di stampa della griglia non contiene i dati da stampare");
        report::XmlRequest q = report::readXmlRequest(g.dataFile);
        q.report = g.report;
        q.label = false;
        q.title = g.title;
        if (g.design) {
            q.action = QStringLiteral("EditaReport");
        } else if (g.exportPdf) {
            q.action = QStringLiteral("Export");
            q.fileType = QStringLiteral("PDF");
            q.fileName = g.exportFile;
        } else {
            q.action = QStringLiteral("Anteprima");
        }
        report::QtEngine engine;
        return report::runXmlRequest(q, engine);
    });
}
}
