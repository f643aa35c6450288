// The suite's print service: prints, previews, exports or opens in the
// designer a report described by an XML print request file.

#include "platform/report/QtEngine.h"
#include "platform/report/XmlRequest.h"
#include "platform/ui/Interaction.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <QRegularExpression>

extern "C" {

__attribute__((visibility("default"))) void ShowZuld11XMLFormD(const char *requestPath)
{
    if (!requestPath)
        return;
    const QString path = QFile::decodeName(requestPath);
    auto run = [&] {
        report::XmlRequest request = report::readXmlRequest(path);
        report::QtEngine engine;
        report::runXmlRequest(request, engine);
    };
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        // No one to read a message box: the error goes to the log.
        try {
            run();
        } catch (const std::exception &e) {
            fprintf(stderr, "Impossibile eseguire la stampa: %s\n", e.what());
        }
        return;
    }
    ui::guard(run, QStringLiteral("Impossibile eseguire la stampa:"));
}

// The grid print request: "<QXVForm><SQLStampa>...</SQLStampa><NomeReport>...
// </NomeReport>...". Running the grid's query needs the user's archive,
// which this stand-in does not reach: it says so.
__attribute__((visibility("default"))) void ShowZuld11UniFormD(int userNumber, int, const char *request)
{
    Q_UNUSED(userNumber);
    const QString text = QString::fromLatin1(request ? request : "");
    static const QRegularExpression re(QStringLiteral("<NomeReport>(.*)</NomeReport>"));
    const QString report = re.match(text).captured(1);
    ui::warning(QStringLiteral("Attenzione: la stampa della griglia (%1) non è disponibile in questa installazione")
                    .arg(report));
}
}
