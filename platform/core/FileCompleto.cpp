#include "platform/core/FileCompleto.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

#include <stdexcept>

namespace platform {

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

void FileCompleto::fallito(const QString &motivo)
{
    const QString sistema = m_file && m_file->error() != QFileDevice::NoError ? m_file->errorString() : QString();
    annulla();
    throw std::runtime_error(messaggio(m_nome, sistema.isEmpty() ? motivo : sistema).toStdString());
}

void FileCompleto::scrivi(const QByteArray &dati)
{
    if (!m_file || !m_file->isOpen())
        fallito(QStringLiteral("file non aperto"));
    if (m_file->write(dati) != dati.size())
        fallito(QStringLiteral("scrittura incompleta"));
}

void FileCompleto::completa()
{
    if (!m_file || !m_file->isOpen())
        fallito(QStringLiteral("file non aperto"));
    if (!m_file->commit()) {
        const QString motivo = m_file->errorString();
        m_file.reset();
        throw std::runtime_error(messaggio(m_nome, motivo).toStdString());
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
