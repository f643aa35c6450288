#include "schedule/ArchivioScadenze.h"

#include "platform/core/Versione.h"

#include <QFile>
#include <QRegularExpression>

namespace schedule {

namespace {

// The exceptions and triggers a script makes (the tables' additions read
// only its tables, indexes and generators).
void eccezioniETrigger(const QString &script, std::vector<session::ArchiveAddition> &r)
{
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    static const QRegularExpression eccezione(QStringLiteral("^\\s*CREATE\\s+EXCEPTION\\s+(\\w+)\\s"), ci);
    static const QRegularExpression trigger(QStringLiteral("^\\s*CREATE\\s+TRIGGER\\s+(\\w+)\\s+FOR\\s+(\\w+)\\s"), ci);
    for (const QString &s : db::scriptStatements(script)) {
        QRegularExpressionMatch m;
        if ((m = eccezione.match(s)).hasMatch())
            r.push_back(session::ArchiveAddition::exception(m.captured(1), s.trimmed()));
        else if ((m = trigger.match(s)).hasMatch())
            r.push_back(session::ArchiveAddition::trigger(m.captured(2), m.captured(1), s.trimmed()));
    }
}

// The archive names this program's version as the oldest that may work on
// it, once its sessions' tables and their check are there: from then on a
// program that holds no presence for its sessions is refused before it
// writes one. The session codes given out until then are kept, for the
// cleanup to leave the sessions an older program may still have open.
// Never lowered.
session::ArchiveAddition versioneMinima()
{
    const QString v = QString::number(platform::kVersioneProgramma);
    return session::ArchiveAddition::conversion(
        QStringLiteral("VERSIONEARCHIVIO"), QStringLiteral("VERSIONEMINIMA"),
        QStringLiteral("EXECUTE BLOCK RETURNS (P INTEGER)\nAS\nBEGIN\n"
                       "  IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='VERSIONEARCHIVIO')) THEN\n"
                       "    EXECUTE STATEMENT 'SELECT 1 FROM VERSIONEARCHIVIO WHERE ID=1 AND VERSIONEMINIMA>=%1' INTO :P;\n"
                       "  IF (P IS NOT NULL) THEN\n    SUSPEND;\nEND")
            .arg(v),
        {QStringLiteral("EXECUTE BLOCK\nAS\nBEGIN\n"
                        "  IF (NOT EXISTS(SELECT 1 FROM VERSIONEARCHIVIO WHERE ID=1)) THEN\n"
                        "    INSERT INTO VERSIONEARCHIVIO (ID, VERSIONEMINIMA, ULTIMASESSIONEPRECEDENTE)\n"
                        "    VALUES (1, %1, GEN_ID(CODICESESSIONEEDITASCACOUNTER, 0));\n"
                        "  ELSE\n"
                        "    UPDATE VERSIONEARCHIVIO SET\n      VERSIONEMINIMA=%1\n"
                        "    WHERE\n      ID=1\n      AND\n      VERSIONEMINIMA<%1;\nEND")
             .arg(v)});
}

} // namespace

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
        const QString script = QString::fromUtf8(f.readAll());
        for (auto &a : session::additionsFromScript(
                 script, {QStringLiteral("LINCON"), QStringLiteral("OPERATOR"), QStringLiteral("CONTATT"),
                          QStringLiteral("CONTATT_LISTE"), QStringLiteral("CONTATT_LISTE_DETT")}))
            r.push_back(std::move(a));
        eccezioniETrigger(script, r);
    }
    r.push_back(versioneMinima());
    return r;
}

} // namespace schedule
