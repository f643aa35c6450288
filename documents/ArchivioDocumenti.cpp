/*
 * Turns the SQL scripts bundled for documents, orders and invoicing into one list of archive
 * additions, closed by two unique keys on the monthly summary tables. The scripts are read one
 * after another, and one that cannot be opened adds nothing while the rest still count. The
 * serials script stays out of that list and is returned by a function of its own.
 */
#include "documents/ArchivioDocumenti.h"

#include <QFile>

namespace documents {

namespace {
// The unique key on (ANNO, MESE, party) of a summary table: present under
// any name when a unique constraint or index has exactly those columns.
session::ArchiveAddition chiaveMese(const QString &tabella, const QString &parte)
{
    const QString nome = QStringLiteral("UQ_%1_MESE").arg(tabella);
    // Three segments in all and three matching names together mean exactly these columns, in
    // whatever order. The catalogue stores unquoted names in capitals, so both arguments must be
    // given that way.
    const QString presenza = QStringLiteral(
                                 "SELECT FIRST 1 1 FROM RDB$INDICES I WHERE I.RDB$RELATION_NAME='%1' "
                                 "AND I.RDB$UNIQUE_FLAG=1 AND I.RDB$SEGMENT_COUNT=3 "
                                 "AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME=I.RDB$INDEX_NAME "
                                 "AND S.RDB$FIELD_NAME IN ('ANNO','MESE','%2'))=3")
                                 .arg(tabella, parte);
    // The last query returns a row when a month is repeated for the same party, a state in which
    // adding the constraint would fail.
    return session::ArchiveAddition::constraint(
        tabella, nome,
        QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 UNIQUE (ANNO, MESE, %3)").arg(tabella, nome, parte), presenza,
        QStringLiteral("SELECT FIRST 1 1 FROM %1 GROUP BY ANNO, MESE, %2 HAVING COUNT(*)>1").arg(tabella, parte));
}
} // namespace

std::vector<session::ArchiveAddition> documentsAdditions()
{
    // The first script assigns the list and the later ones append, so it has to stay first.
    std::vector<session::ArchiveAddition> r;
    QFile f(QStringLiteral(":/schema/110_documents.sql"));
    if (f.open(QIODevice::ReadOnly))
        r = session::additionsFromScript(QString::fromUtf8(f.readAll()));
    QFile o(QStringLiteral(":/schema/112_orders.sql"));
    if (o.open(QIODevice::ReadOnly))
        for (auto &a : session::additionsFromScript(QString::fromUtf8(o.readAll()), {QStringLiteral("BARCODEUNICILAV"), QStringLiteral("LANCI")}))
            r.push_back(std::move(a));
    // Invoicing notes: the vehicles are the documents programs' table.
    QFile fat(QStringLiteral(":/schema/114_invoicing.sql"));
    if (fat.open(QIODevice::ReadOnly))
        for (auto &a : session::additionsFromScript(QString::fromUtf8(fat.readAll()), {QStringLiteral("VEICOLI")}))
            r.push_back(std::move(a));
    r.push_back(chiaveMese(QStringLiteral("CONSCONTCLI"), QStringLiteral("CODICECLI")));
    r.push_back(chiaveMese(QStringLiteral("CONSCONTFOR"), QStringLiteral("CODICEFOR")));
    return r;
}

std::vector<session::ArchiveAddition> registroSeriali()
{
    QFile f(QStringLiteral(":/schema/113_serials.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return session::additionsFromScript(
        QString::fromUtf8(f.readAll()),
        {QStringLiteral("ANASERMAG"), QStringLiteral("ANASERMAGSTORESET"), QStringLiteral("P_STOINSCAR")});
}

} // namespace documents
