#pragma once
// Reading a PDF written by the report engine back in tests, with poppler's
// pdfinfo and pdftotext (callers skip when they are missing: strumentiPdf()).

#include "tests/support/Processi.h"
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

namespace qt {

// Whether pdfinfo and pdftotext are on this machine.
inline bool strumentiPdf()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The number of pages, -1 when pdfinfo gives none.
inline int paginePdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!attendiFine(p))
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text as laid out on the pages, empty when pdftotext gives none.
inline QString testoPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!attendiFine(p))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace qt
