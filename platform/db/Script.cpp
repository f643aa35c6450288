// Scripts: statements split on their terminator (SET TERM aware), and run
// with each DDL statement committed as it goes.

#include "platform/db/Database.h"

#include <QRegularExpression>

namespace db {

// Gathers lines in `cur` until one ends with the terminator. A terminator inside a line does not
// split: "A; B;" on one line gives the single statement "A; B".
QStringList scriptStatements(const QString &script)
{
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString term = QStringLiteral(";");
    QStringList statements;
    QString cur;
    const QStringList lines = script.split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        QString trimmed = line.trimmed();
        if (cur.trimmed().isEmpty() && trimmed.startsWith("--"))
            continue;
        auto m = setTerm.match(trimmed);
        if (m.hasMatch()) {
            // SET TERM ^ ; (ends with the old terminator)
            QString nt = m.captured(1);
            // "SET TERM ^ ;" makes "^" the terminator, so the semicolons of a procedure's body no
            // longer cut it; "SET TERM ; ^" brings ";" back.
            if (nt.endsWith(term) && nt.size() > term.size())
                nt.chop(term.size());
            term = nt;
            continue;
        }
        if (trimmed.endsWith(term)) {
            QString l = line;
            int pos = l.lastIndexOf(term);
            cur += l.left(pos);
            if (!cur.trimmed().isEmpty())
                statements << cur;
            cur.clear();
        } else {
            cur += line + '\n';
        }
    }
    // The last statement may lack its terminator.
    if (!cur.trimmed().isEmpty())
        statements << cur;
    return statements;
}

void runScript(Database &db, const Sql &script)
{
    // Statements that start with one of these words are committed at once, as later ones may use
    // the objects they make. An INSERT stays pending until the next of them, or the end.
    static const QRegularExpression ddl(
        QStringLiteral("^\\s*(CREATE|ALTER|DROP|RECREATE|COMMENT|GRANT|DECLARE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList statements = scriptStatements(script.testo());
    Transaction t(db);
    t.start();
    for (const QString &s : statements) {
        try {
            Query q(db, &t, Sql::Composta(s, script.where()));
            q.exec();
        } catch (const Error &e) {
            // Undoes just the work since the last DDL commit: what came before stays in the
            // database.
            t.rollback();
            throw Error(e.message() + QStringLiteral("\nIn: ") + s.left(400), e.codes());
        }
        if (ddl.match(s).hasMatch())
            t.commitRetaining();
    }
    t.commit();
}

} // namespace db
