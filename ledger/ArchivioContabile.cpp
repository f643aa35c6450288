#include "ledger/ArchivioContabile.h"

#include <QFile>
#include <QRegularExpression>

namespace ledger {

namespace {

const char *const kChiaveRigheTestata =
    "SELECT FIRST 1 1\n"
    "FROM\n"
    "  RDB$RELATION_CONSTRAINTS FK\n"
    "  INNER JOIN RDB$REF_CONSTRAINTS R ON\n"
    "  R.RDB$CONSTRAINT_NAME=FK.RDB$CONSTRAINT_NAME\n"
    "  INNER JOIN RDB$RELATION_CONSTRAINTS PK ON\n"
    "  PK.RDB$CONSTRAINT_NAME=R.RDB$CONST_NAME_UQ\n"
    "  INNER JOIN RDB$INDEX_SEGMENTS FS ON\n"
    "  FS.RDB$INDEX_NAME=FK.RDB$INDEX_NAME\n"
    "  INNER JOIN RDB$INDEX_SEGMENTS PS ON\n"
    "  PS.RDB$INDEX_NAME=PK.RDB$INDEX_NAME\n"
    "  INNER JOIN RDB$INDICES I ON\n"
    "  I.RDB$INDEX_NAME=FK.RDB$INDEX_NAME\n"
    "WHERE\n"
    "  FK.RDB$RELATION_NAME='PNOTAMOV'\n"
    "  AND FK.RDB$CONSTRAINT_TYPE='FOREIGN KEY'\n"
    "  AND FS.RDB$FIELD_NAME='CODICEREGISTRAZIONE'\n"
    "  AND I.RDB$SEGMENT_COUNT=1\n"
    "  AND COALESCE(I.RDB$INDEX_INACTIVE, 0)=0\n"
    "  AND PK.RDB$RELATION_NAME='PNOTA'\n"
    "  AND PS.RDB$FIELD_NAME='CODICEINTERNO'";

// The statements of the counter-account upkeep's script (the same the
// schema runs for a new archive), found by the name they create or grant to.
class ScriptControPartite {
public:
    ScriptControPartite()
    {
        QFile f(QStringLiteral(":/schema/021_ledger_counteraccount.sql"));
        if (f.open(QIODevice::ReadOnly))
            m_statements = db::scriptStatements(QString::fromUtf8(f.readAll()));
    }
    // "CREATE ... <name>"
    QString creazione(const QString &name) const
    {
        const QRegularExpression re(QStringLiteral("^\\s*CREATE\\s+(GLOBAL\\s+TEMPORARY\\s+TABLE|PROCEDURE|TRIGGER)\\s+%1\\b").arg(name),
                                    QRegularExpression::CaseInsensitiveOption);
        for (const QString &s : m_statements)
            if (re.match(s).hasMatch())
                return s;
        return QString();
    }
    // "GRANT ... TO PROCEDURE|TRIGGER <name>"
    QStringList permessi(const QString &name) const
    {
        return concessioni(QStringLiteral("(PROCEDURE|TRIGGER)\\s+%1").arg(name));
    }
    // "GRANT ... TO <user>"
    QStringList permessiA(const QString &user) const { return concessioni(user); }

private:
    QStringList concessioni(const QString &to) const
    {
        const QRegularExpression re(QStringLiteral("^\\s*GRANT\\b.*\\bTO\\s+%1\\s*$").arg(to),
                                    QRegularExpression::CaseInsensitiveOption
                                        | QRegularExpression::DotMatchesEverythingOption);
        QStringList l;
        for (const QString &s : m_statements)
            if (re.match(s).hasMatch())
                l << s;
        return l;
    }

    QStringList m_statements;
};

} // namespace

bool RigheConTestataGarantite(db::Database &archivio)
{
    db::Transaction t(archivio, db::TransactionParams::readCommitted());
    db::Query q(archivio, &t, QString::fromLatin1(kChiaveRigheTestata));
    return !q.scalar().isNull();
}

std::vector<session::ArchiveAddition> ledgerAdditions()
{
    using A = session::ArchiveAddition;
    const ScriptControPartite script;
    // With the trigger that makes the upkeep work, in its transaction: the
    // counter-account of every row already in the archive.
    const QString riempimento = QStringLiteral(
        "EXECUTE BLOCK AS\n"
        "  DECLARE CODICE INTEGER;\n"
        "BEGIN\n"
        "  FOR SELECT CODICEREGISTRAZIONE FROM PNOTAMOV GROUP BY CODICEREGISTRAZIONE INTO :CODICE DO\n"
        "    EXECUTE PROCEDURE PNOTAMOV_CONTROPARTITE(:CODICE);\n"
        "END");
    return {
        A::column("PNOTAMOV", "TIPOCONTROPARTITA", "SMALLINT"),
        A::column("PNOTAMOV", "CONTOCONTROPARTITA", "VARCHAR(11)"),
        A::newTable("PNOTAMOV_DARICALCOLARE", script.creazione("PNOTAMOV_DARICALCOLARE")),
        A::procedure("PNOTAMOV_CONTROPARTITE", script.creazione("PNOTAMOV_CONTROPARTITE"),
                     script.permessi("PNOTAMOV_CONTROPARTITE")),
        A::procedure("PNOTAMOV_CONTROPARTITE_NOTATE", script.creazione("PNOTAMOV_CONTROPARTITE_NOTATE"),
                     script.permessi("PNOTAMOV_CONTROPARTITE_NOTATE") << script.permessiA("PUBLIC")),
        A::trigger("PNOTAMOV", "PNOTAMOV_CONTROPARTITE_RIGA", script.creazione("PNOTAMOV_CONTROPARTITE_RIGA"),
                   script.permessi("PNOTAMOV_CONTROPARTITE_RIGA")),
        A::trigger(QString(), "PNOTAMOV_CONTROPARTITE_COMMIT", script.creazione("PNOTAMOV_CONTROPARTITE_COMMIT"),
                   script.permessi("PNOTAMOV_CONTROPARTITE_COMMIT") << riempimento),
        A::newTable("PROTOCOLLOASSEGNAZIONE",
                    "CREATE TABLE PROTOCOLLOASSEGNAZIONE ("
                    " TIPOREGISTROIVA VARCHAR(1) NOT NULL,"
                    " NREGISTROIVA SMALLINT NOT NULL,"
                    " CONSTRAINT PK_PROTOCOLLOASSEGNAZIONE PRIMARY KEY (TIPOREGISTROIVA, NREGISTROIVA))"),
        A::index("PNOTA", "PNOTA_DATA_NREGISTRAZIONE",
                 "CREATE DESCENDING INDEX PNOTA_DATA_NREGISTRAZIONE ON PNOTA (DATAREGISTRAZIONE, NREGISTRAZIONE)"),
        A::index("PNOTA", "PNOTA_REGISTRO_NPROTOCOLLO",
                 "CREATE DESCENDING INDEX PNOTA_REGISTRO_NPROTOCOLLO ON PNOTA (TIPOREGISTROIVA, NREGISTROIVA, "
                 "NPROTOCOLLO)"),
        A::constraint("PNOTAMOV", "FK_PNOTAMOV_PNOTA",
                      "ALTER TABLE PNOTAMOV ADD CONSTRAINT FK_PNOTAMOV_PNOTA FOREIGN KEY (CODICEREGISTRAZIONE) "
                      "REFERENCES PNOTA (CODICEINTERNO)",
                      QString::fromLatin1(kChiaveRigheTestata),
                      "SELECT FIRST 1 1 FROM PNOTAMOV A WHERE NOT EXISTS "
                      "(SELECT 1 FROM PNOTA C WHERE C.CODICEINTERNO=A.CODICEREGISTRAZIONE)"),
    };
}

} // namespace ledger
