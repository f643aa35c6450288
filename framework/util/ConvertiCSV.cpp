#include "framework/util/ConvertiCSV.h"

#include "platform/core/Library.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

const char *const kLibreria = "Gambrelio.dll";
const char *const kErroreConversione = "Impossibile effettuare la conversione del file CSV in Excel";

// The library takes its texts in fixed buffers: paths of 256 characters and
// the column list of 254, the terminating NUL included.
constexpr int kBufferPercorso = 256;
constexpr int kBufferColonne = 254;

// What a file looked like before a conversion, to tell a fresh result from
// a leftover of an earlier one.
struct Impronta {
    bool esiste = false;
    QDateTime modifica;
    qint64 dimensione = -1;
    static Impronta di(const QString &path)
    {
        QFileInfo fi(path);
        Impronta r;
        r.esiste = fi.isFile();
        if (r.esiste) {
            r.modifica = fi.lastModified();
            r.dimensione = fi.size();
        }
        return r;
    }
    // True when `path` holds a file written after this snapshot.
    bool rinnovato(const QString &path) const
    {
        QFileInfo fi(path);
        if (!fi.isFile())
            return false;
        return !esiste || fi.lastModified() != modifica || fi.size() != dimensione;
    }
};

using FnCSVToXLS = int (*)(const char *, const char *, char);
using FnCSVToXLSNum = int (*)(const char *, const char *, char, const char *);

bool conversioneLibreria(const QString &fileCSV, const QString &fileXLS, const QString *colonne,
                         QString &messaggio)
{
    messaggio.clear();
    const QString dll = QString::fromLatin1(kLibreria);
    const char *funzione = colonne ? "CSVToXLSNum" : "CSVToXLS";
    auto lib = platform::Library::load(dll);
    if (!lib) {
        messaggio = QStringLiteral("File \"%1\" mancante").arg(dll);
        return false;
    }
    void *f = lib->resolve(funzione);
    if (!f) {
        messaggio = QStringLiteral("Funzione \"%1\" non trovata nel file \"%2\"").arg(QLatin1String(funzione), dll);
        return false;
    }
    const QByteArray csv = QFile::encodeName(QFileInfo(fileCSV).absoluteFilePath());
    const QByteArray xls = QFile::encodeName(QFileInfo(fileXLS).absoluteFilePath());
    for (const QByteArray *p : {&csv, &xls})
        if (p->size() >= kBufferPercorso) {
            messaggio = QStringLiteral("%1\nPercorso troppo lungo (al massimo %2 caratteri): %3")
                            .arg(QLatin1String(kErroreConversione))
                            .arg(kBufferPercorso - 1)
                            .arg(QFile::decodeName(*p));
            return false;
        }
    const QByteArray col = colonne ? colonne->toLatin1() : QByteArray();
    if (col.size() >= kBufferColonne) {
        messaggio = QStringLiteral("%1\nElenco delle colonne numeriche troppo lungo").arg(QLatin1String(kErroreConversione));
        return false;
    }
    const Impronta prima = Impronta::di(fileXLS);
    const int esito = colonne ? reinterpret_cast<FnCSVToXLSNum>(f)(csv.constData(), xls.constData(), ';', col.constData())
                              : reinterpret_cast<FnCSVToXLS>(f)(csv.constData(), xls.constData(), ';');
    // A success without the spreadsheet on disk is no success.
    if (esito != 1 || !prima.rinnovato(fileXLS)) {
        messaggio = QString::fromLatin1(kErroreConversione);
        return false;
    }
    return true;
}

// In use by another program: unreadable, or held open by LibreOffice (which
// leaves its lock file ".~lock.<name>#" beside the document).
bool fileInUso(const QString &path)
{
    QFileInfo fi(path);
    if (!fi.exists())
        return false;
    if (QFileInfo::exists(fi.absolutePath() + QStringLiteral("/.~lock.") + fi.fileName() + QLatin1Char('#')))
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true;
    return false;
}

QString cartellaSoffice()
{
    QString p = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (p.isEmpty()) {
        QStringList cartelle{QStringLiteral("/usr/lib/libreoffice/program"), QStringLiteral("/opt/libreoffice/program")};
        const QFileInfoList opt = QDir(QStringLiteral("/opt")).entryInfoList({QStringLiteral("libreoffice*")}, QDir::Dirs,
                                                                             QDir::Name | QDir::Reversed);
        for (const QFileInfo &d : opt)
            cartelle << d.absoluteFilePath() + QStringLiteral("/program");
        p = QStandardPaths::findExecutable(QStringLiteral("soffice"), cartelle);
    }
    return p.isEmpty() ? QString() : QFileInfo(p).absolutePath();
}

[[noreturn]] void errore(const QString &messaggio) { throw std::runtime_error(messaggio.toStdString()); }

} // namespace

bool ConvertiCSVInXLS(const QString &fileCSV, const QString &fileXLS, QString &messaggio)
{
    return conversioneLibreria(fileCSV, fileXLS, nullptr, messaggio);
}

bool ConvertiCSVInXLSNum(const QString &fileCSV, const QString &fileXLS, const QString &colonneNumeriche,
                         QString &messaggio)
{
    return conversioneLibreria(fileCSV, fileXLS, &colonneNumeriche, messaggio);
}

QString LetteraColonna(int colonna)
{
    QString r;
    while (colonna > 0) {
        r.prepend(QChar('A' + (colonna - 1) % 26));
        colonna = (colonna - 1) / 26;
    }
    return r;
}

// ---------------------------------------------------------------------------
TSofficeConvertTo::TSofficeConvertTo(const QString &directoryConfigurata)
    : DirectoryBinLibreOffice(directoryConfigurata.isEmpty() ? cartellaSoffice() : directoryConfigurata)
{
}

QString TSofficeConvertTo::programma() const
{
    return QDir(DirectoryBinLibreOffice).filePath(QStringLiteral("soffice"));
}

QString TSofficeConvertTo::opzioneFiltro() const
{
    return QStringLiteral("Text - txt - csv (StarCalc):%1,%2,%3,%4,0,0,%5")
        .arg(SeparatoreCampi)
        .arg(DelimitatoreTesto)
        .arg(SetCaratteri)
        .arg(PrimaRiga)
        .arg(CampiTraVirgoletteComeTesto ? QStringLiteral("true") : QStringLiteral("false"));
}

QStringList TSofficeConvertTo::argomenti(const QString &cartellaProfilo, const QString &cartellaUscita) const
{
    QStringList a;
    // A profile of its own, so that a LibreOffice the user has open does
    // not take the request over (and then ignore it).
    if (!cartellaProfilo.isEmpty())
        a << QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(cartellaProfilo).toString();
    a << QStringLiteral("--headless") << QStringLiteral("--convert-to")
      << (Formato == 1 ? QStringLiteral("xlsx:Calc MS Excel 2007 XML") : QStringLiteral("xls:MS Excel 97"))
      << QStringLiteral("--infilter=") + opzioneFiltro() << QStringLiteral("--outdir")
      << (cartellaUscita.isEmpty() ? QFileInfo(FileOutput).absolutePath() : cartellaUscita)
      << QFileInfo(FileInput).absoluteFilePath();
    return a;
}

QString TSofficeConvertTo::fileRisultato() const
{
    const QFileInfo fi(FileOutput);
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() +
           (Formato == 1 ? QStringLiteral(".xlsx") : QStringLiteral(".xls"));
}

void TSofficeConvertTo::Converti()
{
    if (DirectoryBinLibreOffice.isEmpty())
        errore(QStringLiteral("Directory bin LibreOffice non specificata"));
    if (!QFileInfo(DirectoryBinLibreOffice).isDir())
        errore(QStringLiteral("Directory bin LibreOffice \"%1\" non trovata").arg(DirectoryBinLibreOffice));
    if (FileInput.isEmpty())
        errore(QStringLiteral("File Input non specificato"));
    if (!QFileInfo(FileInput).isFile())
        errore(QStringLiteral("File Input \"%1\" non trovato").arg(FileInput));
    if (fileInUso(FileInput))
        errore(QStringLiteral("File %1 aperto in un'altra sessione").arg(FileInput));
    if (FileOutput.isEmpty())
        errore(QStringLiteral("File Output non specificato"));
    if (fileInUso(FileOutput))
        errore(QStringLiteral("File %1 aperto in un'altra sessione").arg(FileOutput));
    if (CampiTraVirgoletteComeTesto && DelimitatoreTesto == 0)
        errore(QStringLiteral("Text Delimiter non specificato"));

    const QString estensione = Formato == 1 ? QStringLiteral(".xlsx") : QStringLiteral(".xls");
    const QString risultato = fileRisultato();
    // LibreOffice writes into a folder of its own beside the result, which
    // takes the finished file's place by a rename: a conversion cut short
    // (a full disk, a time limit) leaves no half file under the result's name
    // and an older file of that name as it was; the folder goes with what is
    // left in it.
    QTemporaryDir uscita(QFileInfo(FileOutput).absolutePath() + QStringLiteral("/.conversione-XXXXXX"));
    if (!uscita.isValid())
        errore(QStringLiteral("Impossibile scrivere il file \"%1\": %2").arg(risultato, uscita.errorString()));
    const QString prodotto = uscita.path() + QLatin1Char('/') + QFileInfo(FileInput).completeBaseName() + estensione;
    const Impronta prima = Impronta::di(prodotto);

    QTemporaryDir profilo;
    QProcess p;
    p.setProgram(programma());
    p.setArguments(argomenti(profilo.isValid() ? profilo.path() : QString(), uscita.path()));
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
    if (!p.waitForStarted(30000))
        errore(QStringLiteral("CreateProcess Error\n") + p.errorString());
    p.closeWriteChannel(); // nothing to read: a prompt would get end of file, not a wait
    // QProcess reads both pipes while it waits, so the program never blocks
    // on a full pipe.
    if (!p.waitForFinished(TempoMassimoSecondi * 1000)) {
        p.kill();
        p.waitForFinished(5000);
        errore(QStringLiteral("La conversione con LibreOffice non è terminata entro %1 secondi").arg(TempoMassimoSecondi));
    }
    const QString erroriProgramma = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    p.readAllStandardOutput();
    const bool riuscito = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && prima.rinnovato(prodotto);
    if (!riuscito) {
        if (!erroriProgramma.isEmpty())
            errore(erroriProgramma);
        errore(QStringLiteral("LibreOffice non ha prodotto il file \"%1\"").arg(risultato));
    }
    // rename(2) puts the finished file in place of an older one in one step.
    if (std::rename(QFile::encodeName(prodotto).constData(), QFile::encodeName(risultato).constData()) != 0)
        errore(QStringLiteral("Impossibile scrivere il file \"%1\": %2")
                   .arg(risultato, QString::fromLocal8Bit(std::strerror(errno))));
}
