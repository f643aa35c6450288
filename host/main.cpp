// quadrel: the host program. Loads libQuadrel.so by name and calls its entry
// points with a user number and a window id, as the suite's host does.
#include "host/DemoSetup.h"
#include "host/HostWindow.h"
#include "platform/ui/FineOrdinata.h"
#include "platform/ui/Traduzioni.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    // Creating the demo installation needs no screen.
    bool headless = false;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--init-demo")
            headless = true;
    std::unique_ptr<QCoreApplication> appHolder(headless ? new QCoreApplication(argc, argv)
                                                         : new QApplication(argc, argv));
    QCoreApplication &app = *appHolder;
    QCoreApplication::setApplicationName(QStringLiteral("Quadrel"));
    // Qt's standard buttons and dialogs in Italian, and the command line's
    // own texts (help, an unknown option, a missing value) with them.
    ui::caricaTraduzioniQt();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Host del modulo di contabilità generale"));
    // The help option of our own: Qt's describes itself in English.
    QCommandLineOption help({"h", "help"}, "Mostra questa guida.");
    QCommandLineOption home({"H", "home"}, "Cartella dell'installazione (user/, dati/).", "cartella");
    QCommandLineOption user({"u", "user"}, "Numero dell'utente.", "numero", "1");
    QCommandLineOption lib({"l", "lib"}, "Percorso di libQuadrel.so.", "percorso");
    QCommandLineOption init("init-demo", "Crea l'installazione dimostrativa se manca, poi esce.");
    QCommandLineOption schema("schema", "Cartella dello schema (DDL e dati dimostrativi).", "cartella");
    QCommandLineOption call("call", "Chiama subito una funzione (nome dell'entry point).", "nome");
    parser.addOptions({help, home, user, lib, init, schema, call});
    parser.process(app);
    if (parser.isSet(help))
        parser.showHelp(0);

    QString homeDir = parser.value(home);
    if (homeDir.isEmpty())
        homeDir = QString::fromLocal8Bit(qgetenv("QUADREL_HOME"));
    if (homeDir.isEmpty())
        homeDir = QDir::currentPath() + "/install";
    homeDir = QDir(homeDir).absolutePath();
    // The module finds its user database beside "the host program": here,
    // the installation folder.
    qputenv("QUADREL_HOME", homeDir.toLocal8Bit());

    if (parser.isSet(init)) {
        QString schemaDir = parser.value(schema);
        if (schemaDir.isEmpty())
            schemaDir = QStringLiteral(QUADREL_SOURCE_DIR "/schema");
        QString message;
        bool ok = host::createDemoInstallation(homeDir, schemaDir, &message);
        std::fprintf(ok ? stdout : stderr, "%s\n", message.toUtf8().constData());
        return ok ? 0 : 1;
    }

    QString libPath = parser.value(lib);
    if (libPath.isEmpty())
        libPath = QCoreApplication::applicationDirPath() + "/libQuadrel.so";

    // SIGTERM and SIGINT close the windows and end the program (the module
    // puts its own handler back after the database client takes them).
    ui::installaFineOrdinata();
    // No display name: Qt would append it to the title of every window and
    // dialog.
    host::HostWindow w(libPath, parser.value(user).toInt(), homeDir);
    w.show();
    // The function is called from the event loop, as a click calls it: a
    // signal that arrives while its window or message is up ends that loop
    // too, and the program with it.
    if (parser.isSet(call))
        QTimer::singleShot(0, &w, [&w, name = parser.value(call)] { w.callByName(name); });
    return app.exec();
}
