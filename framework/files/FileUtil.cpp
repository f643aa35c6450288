/*
 * File helpers that answer with a bool, and a CSV writer. The helpers pass paths through
 * platform::normalizePath() before touching the disk. The writer is driven in order: Open(), then
 * SetCell() or SetCellTesto() and WriteRow() for each row, and Close() at the end, which calls
 * completa() on the stream. The cells live apart from the stream and WriteRow() does not empty
 * them, so values carry over to the next row unless ClearRow() is called.
 */
#include "framework/files/FileUtil.h"

#include "framework/fatturapa/Cp1252.h"
#include "platform/core/FileCompleto.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <sys/file.h>

bool TDirectory::Exists(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(platform::normalizePath(folder)).isDir();
}

bool TFile::Exists(const QString &file)
{
    return !file.isEmpty() && QFileInfo(platform::normalizePath(file)).isFile();
}

bool TFile::Copy(const QString &sourceIn, const QString &destinationIn)
{
    const QString source = platform::normalizePath(sourceIn);
    const QString destination = platform::normalizePath(destinationIn);
    if (!QFileInfo(source).isFile())
        return false;
    // Keeps a file from being removed as its own destination, also when the two paths meet through
    // a link. A destination that does not exist has an empty canonical path and so cannot match.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(destination).canonicalFilePath())
        return true;
    // Copy beside the destination first, so that a failed copy leaves an
    // existing destination as it was.
    const QString temp = destination + QStringLiteral(".copia-in-corso");
    // Neither QFile::copy() nor QFile::rename() overwrites, so a leftover copy goes now and the
    // old destination before the rename.
    QFile::remove(temp);
    if (!QFile::copy(source, temp))
        return false;
    if (QFileInfo::exists(destination) && !QFile::remove(destination)) {
        QFile::remove(temp);
        return false;
    }
    if (!QFile::rename(temp, destination)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool TFile::Delete(const QString &file)
{
    return !file.isEmpty() && QFile::remove(platform::normalizePath(file));
}

bool TFile::Rename(const QString &fileIn, const QString &newName)
{
    const QString file = platform::normalizePath(fileIn);
    const QFileInfo info(file);
    // A name that differs only in case counts as the same, and nothing on disk changes.
    if (newName.toUpper() == info.fileName().toUpper())
        return true;
    if (newName.isEmpty() || newName.contains('/') || newName.contains('\\'))
        return false;
    const QString destination = info.path() + "/" + newName;
    if (!Copy(file, destination))
        return false; // the source stays
    return QFile::remove(file);
}

bool TFile::IsInUse(const QString &fileIn)
{
    const QString file = platform::normalizePath(fileIn);
    if (!QFileInfo(file).isFile())
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return true;
    // LOCK_NB returns at once instead of waiting. flock() locks are advisory, so a program that
    // merely has the file open is not noticed.
    const bool locked = ::flock(f.handle(), LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(f.handle(), LOCK_UN);
    return locked;
}

// ---------------------------------------------------------------------------
TFileCSV::TFileCSV() = default;

TFileCSV::~TFileCSV() { m_celle.clear(); }

void TFileCSV::Close()
{
    if (m_stream) {
        // Moved out first, so m_stream is empty even if completa() throws, and a second Close()
        // does nothing.
        auto f = std::move(m_stream);
        f->completa();
    }
}

TFileCSVWrite::TFileCSVWrite() = default;

void TFileCSVWrite::Open(bool ricrea)
{
    // Comes before the old content is read, since the stream still open may be on the same file.
    Close();
    const QString path = platform::normalizePath(NomeFile);
    const bool nuovo = ricrea || !QFileInfo::exists(path);
    QByteArray prima;
    if (!nuovo) {
        QFile vecchio(path);
        if (!vecchio.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                QStringLiteral("Impossibile aprire il file %1: %2").arg(NomeFile, vecchio.errorString()).toStdString());
        prima = vecchio.readAll();
    }
    auto f = std::make_unique<platform::FileCompleto>(path);
    // Appending is done by rewriting: the old bytes go in first, new rows after them. RigheScritte
    // counts only the new ones.
    f->scrivi(prima);
    m_stream = std::move(f);
    RigheScritte = 0;
}

void TFileCSVWrite::SetCell(int n, const QString &valore) { imposta(n, valore, false); }

void TFileCSVWrite::SetCellTesto(int n, const QString &valore) { imposta(n, valore, true); }

void TFileCSVWrite::imposta(int n, const QString &valoreIn, bool testo)
{
    if (n < 0)
        return;
    QString valore = valoreIn;
    valore.replace(Separatore, SostitutoSeparatore);
    // The pair goes first, or one line break would be replaced twice.
    valore.replace(QStringLiteral("\r\n"), SostitutoACapo);
    valore.replace(QLatin1Char('\n'), SostitutoACapo);
    valore.replace(QLatin1Char('\r'), SostitutoACapo);
    // Skipped columns become empty cells: SetCell(3) on a cleared row creates cells 0 to 3.
    while (m_celle.size() <= n)
        m_celle << QString();
    while (m_testo.size() <= n)
        m_testo << false;
    m_celle[n] = valore;
    m_testo[n] = testo;
}

void TFileCSVWrite::ClearRow()
{
    m_celle.clear();
    m_testo.clear();
}

QString TFileCSVWrite::cellaScritta(int n) const
{
    const QString &valore = m_celle[n];
    if (Delimitatore.isNull())
        return valore;
    // With a double quote as delimiter, the text cell 5"x7" is written "5""x7"""; the same value
    // through SetCell() stays as it is, since it does not open with the delimiter.
    bool quota = n < m_testo.size() && m_testo[n];
    if (!quota) {
        // A reader takes a field that opens with the delimiter (some after
        // leading blanks) for a quoted one, up to the next lone delimiter.
        qsizetype i = 0;
        while (i < valore.size() && valore[i] == QLatin1Char(' '))
            ++i;
        quota = i < valore.size() && valore[i] == Delimitatore;
    }
    if (!quota)
        return valore;
    QString doppio = valore;
    doppio.replace(Delimitatore, QString(2, Delimitatore));
    return Delimitatore + doppio + Delimitatore;
}

QByteArray TFileCSVWrite::RigaCodificata() const
{
    QStringList celle;
    celle.reserve(m_celle.size());
    for (int i = 0; i < int(m_celle.size()); ++i)
        celle << cellaScritta(i);
    const QString riga = celle.join(Separatore) + QStringLiteral("\r\n");
    return Utf8 ? riga.toUtf8() : cp1252::encode(riga);
}

void TFileCSVWrite::WriteRow()
{
    if (!m_stream)
        throw std::runtime_error(QStringLiteral("File %1 non aperto").arg(NomeFile).toStdString());
    const QByteArray b = RigaCodificata();
    try {
        m_stream->scrivi(b);
    } catch (...) {
        // After a failed write the stream is dropped without completa(): Close() then has nothing
        // to finish, and a further WriteRow() raises until Open() is called again.
        m_stream.reset();
        throw;
    }
    ++RigheScritte;
}
