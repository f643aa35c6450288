/*
 * Runs unzip to fetch single XML parts of the workbook and picks them apart with regular
 * expressions rather than an XML parser. readSheet loads the shared strings before the sheet,
 * because a string cell holds only an index into that table. A part that cannot be read comes back
 * empty, so the result is an empty map and not an error.
 */
#pragma once
// Reading a spreadsheet written by the converter back in tests: the cells of
// its first sheet (unzip is needed; callers skip when it is missing).

#include "tests/support/Processi.h"
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace qt {

inline QByteArray unzipEntry(const QString &zip, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    if (!attendiFine(p))
        return QByteArray();
    return p.readAllStandardOutput();
}

inline QString xmlText(QString s)
{
    // The ampersand goes last: "&amp;lt;" must become the text "&lt;", and replacing it first
    // would turn it into "<".
    s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'").replace("&amp;", "&");
    return s;
}

struct Cell {
    bool number = false;
    QString value;
};

// The cells of the first sheet by reference ("A1"), shared strings resolved.
inline QMap<QString, Cell> readSheet(const QString &xlsx)
{
    QStringList shared;
    const QString sst = QString::fromUtf8(unzipEntry(xlsx, "xl/sharedStrings.xml"));
    static const QRegularExpression si(QStringLiteral("<si>(.*?)</si>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression t(QStringLiteral("<t[^>]*>(.*?)</t>"), QRegularExpression::DotMatchesEverythingOption);
    for (auto it = si.globalMatch(sst); it.hasNext();) {
        QString text;
        const QString inner = it.next().captured(1);
        // One shared string may be split into several formatted runs, which are joined into a
        // single text.
        for (auto jt = t.globalMatch(inner); jt.hasNext();)
            text += xmlText(jt.next().captured(1));
        shared << text;
    }
    QMap<QString, Cell> cells;
    const QString sheet = QString::fromUtf8(unzipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    static const QRegularExpression c(QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"([^>]*)>(.*?)</c>"),
                                      QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression v(QStringLiteral("<v>(.*?)</v>"));
    for (auto it = c.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        Cell cell;
        const QString val = v.match(m.captured(3)).captured(1);
        // An index of 3 takes the fourth shared string; one past the end gives an empty text.
        if (m.captured(2).contains("t=\"s\""))
            cell.value = shared.value(val.toInt());
        else {
            cell.number = true;
            cell.value = val;
        }
        cells[m.captured(1)] = cell;
    }
    return cells;
}

} // namespace qt
