// Files named by the system without regard to case (the icons, the
// libraries, the files of a folder stored the Windows way) are found with
// the case they have on disk; a name that matches nothing comes back as
// written.

#include "platform/core/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(Percorsi, ANameIsFoundWithTheCaseItHasOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();
    ASSERT_TRUE(QDir(base).mkpath("Grafica/Icone"));
    for (const char *nome : {"Grafica/TURVAMEX.ICO", "Grafica/Icone/Prova.ico", "Grafica/doppio.ico",
                             "Grafica/DOPPIO.ICO"}) {
        QFile f(base + "/" + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct {
        QString cercato, trovato;
    } casi[] = {
        {"Grafica/TURVAMEX.ICO", "Grafica/TURVAMEX.ICO"},
        {"grafica\\turvamex.ico", "Grafica/TURVAMEX.ICO"},
        {"GRAFICA/icone/PROVA.ICO", "Grafica/Icone/Prova.ico"},
        // Two files differing only by case: the one written so is taken.
        {"Grafica/doppio.ico", "Grafica/doppio.ico"},
        {"Grafica/DOPPIO.ICO", "Grafica/DOPPIO.ICO"},
        // Nothing matches: the name comes back as written.
        {"Grafica/MANCA.ICO", "Grafica/MANCA.ICO"},
        {"Manca/TURVAMEX.ICO", "Manca/TURVAMEX.ICO"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.cercato.toStdString());
        EXPECT_EQ(platform::findCaseInsensitive(base + "/" + c.cercato), base + "/" + c.trovato);
    }
    // A relative name, from the current folder.
    const QString prima = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(base));
    EXPECT_EQ(platform::findCaseInsensitive("grafica/icone/prova.ICO"), "Grafica/Icone/Prova.ico");
    QDir::setCurrent(prima);
}

} // namespace
