/*
 * Turns what the caller or the settings hold into paths in the platform's form, falling back on
 * the host program's folder when the value is empty or the maker's Windows default.
 */
#include "querytool/Impostazioni.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace querytool {

QString PercorsoFileImpostazioni(const QString &cartellaData)
{
    const QString cartella = platform::withSlash(
        platform::normalizePath(cartellaData.isEmpty() ? platform::hostFolder() : cartellaData));
    const QString log = platform::findCaseInsensitive(cartella + QStringLiteral("ini_log_err"));
    // A plain file of that name does not count; the ini is then looked for directly in the folder.
    if (QFileInfo(log).isDir())
        return platform::withSlash(log) + QStringLiteral("quorven.ini");
    return cartella + QStringLiteral("quorven.ini");
}

QString FileImpostazioniQuery(const QString &richiesto)
{
    const QString r = richiesto.trimmed();
    if (r.isEmpty() || r.compare(QLatin1String("c:\\windows\\quorven.ini"), Qt::CaseInsensitive) == 0)
        return PercorsoFileImpostazioni();
    return platform::normalizePath(r);
}

QString CartellaImpostazioni(const QString &letta)
{
    QString l = letta.trimmed();
    // Trailing separators go first so that "C:\WINDOWS\" also matches below; a lone "/" stays,
    // being the root.
    while (l.endsWith(QLatin1Char('\\')) || (l.endsWith(QLatin1Char('/')) && l.size() > 1))
        l.chop(1);
    if (l.isEmpty() || l.compare(QLatin1String("C:\\WINDOWS"), Qt::CaseInsensitive) == 0 ||
        l.compare(QLatin1String("C:/WINDOWS"), Qt::CaseInsensitive) == 0)
        return platform::hostFolder();
    return platform::withSlash(platform::normalizePath(l));
}

} // namespace querytool
