#include "platform/core/FileCompleto.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {

// A disk with no room left, a quota or a size limit reached: the user must
// free space, which the system's English text does not tell them.
bool spazioEsaurito(int errore, const QString &testo)
{
    for (int e : {ENOSPC, EDQUOT, EFBIG})
        if (errore == e || testo == QString::fromLocal8Bit(std::strerror(e)))
            return true;
    return testo == QLatin1String("No space left on device");
}

} // namespace

QString FileCompleto::messaggio(const QString &nome, const QString &motivo)
{
    return QStringLiteral("Impossibile scrivere il file \"%1\": %2").arg(QDir::toNativeSeparators(nome), motivo);
}

FileCompleto::FileCompleto(const QString &nome) : m_nome(nome), m_file(std::make_unique<QSaveFile>(nome))
{
    // Never the final name itself: a folder we may not create files in is
    // a failure, not a reason to write over the old file piece by piece.
    m_file->setDirectWriteFallback(false);
    if (!m_file->open(QIODevice::WriteOnly))
        fallito(m_file->errorString());
}

FileCompleto::~FileCompleto() { annulla(); }

QIODevice &FileCompleto::device() { return *m_file; }

void FileCompleto::annulla()
{
    if (m_file && m_file->isOpen())
        m_file->cancelWriting();
    m_file.reset();
}

void FileCompleto::fallito(const QString &motivo) { fallito(motivo, 0); }

void FileCompleto::fallito(const QString &motivo, int errore)
{
    const QString sistema = m_file && m_file->error() != QFileDevice::NoError ? m_file->errorString() : QString();
    annulla();
    const QString perche = spazioEsaurito(errore, sistema) ? QStringLiteral("spazio su disco esaurito (disco pieno)")
                           : sistema.isEmpty()             ? motivo
                                                           : sistema;
    throw std::runtime_error(messaggio(m_nome, perche).toStdString());
}

void FileCompleto::scrivi(const QByteArray &dati)
{
    if (!m_file || !m_file->isOpen())
        fallito(QStringLiteral("file non aperto"));
    errno = 0;
    if (m_file->write(dati) != dati.size())
        fallito(QStringLiteral("scrittura incompleta"), errno);
}

void FileCompleto::completa()
{
    if (!m_file || !m_file->isOpen())
        fallito(QStringLiteral("file non aperto"));
    // The last bytes still sit in the device's buffer: a write of them that
    // fails (the disk filling up on the last block) is seen only here, and
    // the rename must not come after it. What reached the disk must also be
    // as long as what was written.
    errno = 0;
    if (!m_file->flush())
        fallito(QStringLiteral("scrittura incompleta"), errno);
    const int errore = errno;
    if (m_file->error() != QFileDevice::NoError)
        fallito(QStringLiteral("scrittura incompleta"), errore);
    if (m_file->size() != m_file->pos())
        fallito(QStringLiteral("scrittura incompleta"), errore);
    errno = 0;
    if (!m_file->commit()) {
        const int e = errno;
        const QString sistema = m_file->errorString();
        m_file.reset();
        throw std::runtime_error(
            messaggio(m_nome, spazioEsaurito(e, sistema) ? QStringLiteral("spazio su disco esaurito (disco pieno)") : sistema)
                .toStdString());
    }
    m_file.reset();
}

void scriviFileCompleto(const QString &nome, const QByteArray &dati)
{
    FileCompleto f(nome);
    f.scrivi(dati);
    f.completa();
}

void scriviPdfCompleto(const QString &nome, const QString &titolo, int dpi,
                       const std::function<void(QPagedPaintDevice &)> &disegna)
{
    FileCompleto f(nome);
    try {
        QPdfWriter writer(&f.device());
        writer.setResolution(dpi);
        writer.setCreator(QStringLiteral("Quadrel"));
        writer.setTitle(titolo.isEmpty() ? QFileInfo(nome).completeBaseName() : titolo);
        disegna(writer);
    } catch (const std::exception &e) {
        f.fallito(QString::fromUtf8(e.what()));
    }
    f.completa();
}

} // namespace platform
