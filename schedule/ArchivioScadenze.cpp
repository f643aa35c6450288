#include "schedule/ArchivioScadenze.h"

#include <QFile>

namespace schedule {

std::vector<session::ArchiveAddition> scheduleAdditions()
{
    // The postings' bank settings, the reminders' text and contacts and the
    // editing sessions' lock rows come from the scripts a new archive runs.
    // The contacts tables belong to the suite's contacts program: an archive
    // that has them keeps them as they are.
    std::vector<session::ArchiveAddition> r;
    for (const char *name : {":/schema/051_schedule_postings.sql", ":/schema/052_schedule_outputs.sql",
                             ":/schema/053_schedule_sessions.sql"}) {
        QFile f(QString::fromLatin1(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (auto &a : session::additionsFromScript(
                 QString::fromUtf8(f.readAll()),
                 {QStringLiteral("LINCON"), QStringLiteral("OPERATOR"), QStringLiteral("CONTATT"),
                  QStringLiteral("CONTATT_LISTE"), QStringLiteral("CONTATT_LISTE_DETT")}))
            r.push_back(std::move(a));
    }
    return r;
}

} // namespace schedule
