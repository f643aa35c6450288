/*
 * Looks up tables and columns in the Firebird catalogue and keeps the answers for the object's
 * lifetime. Column reads first resolve the table's name, and kinds and name lists come from the
 * cached columns. The full table list is read afresh on each call.
 */
#include "querytool/CatalogoQuery.h"

namespace querytool {

QString CatalogoQuery::tabella(const QString &nomeDato)
{
    const QString nome = nomeDato.trimmed();
    // A double quote is refused because the resolved name is later placed between double quotes in
    // a SELECT.
    if (nome.isEmpty() || nome.size() > 63 || nome.contains(QLatin1Char('"')))
        return QString();
    auto it = m_nomi.find(nome);
    if (it != m_nomi.end())
        return it->second;
    QString trovato;
    db::Query &q = m_db->keptStatement(
        u"SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ? AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0",
        m_db->keptReadTransaction());
    // The spelling as given wins: "Clienti" finds a table written that way, and only then CLIENTI.
    for (const QString &prova : {nome, nome.toUpper()}) {
        q.bind(0, prova);
        if (!q.scalar().isNull()) {
            trovato = prova;
            break;
        }
    }
    // A miss is kept too, as an empty name, so a table created later stays unknown to this object.
    m_nomi[nome] = trovato;
    return trovato;
}

const std::vector<db::FieldInfo> &CatalogoQuery::colonne(const QString &tabellaData)
{
    static const std::vector<db::FieldInfo> nessuna;
    const QString t = tabella(tabellaData);
    if (t.isEmpty())
        return nessuna;
    auto it = m_colonne.find(t);
    if (it != m_colonne.end())
        return it->second;
    // The statement is only prepared: the engine describes the columns with
    // the kinds every other read of the layer sees.
    db::Query q(*m_db, &m_db->keptReadTransaction(), db::Sql::Composta(QStringLiteral("SELECT * FROM \"%1\"").arg(t)));
    q.prepare();
    // Keyed by the resolved name, so two spellings of one table share an entry. The returned
    // reference survives later insertions, as std::map does not move its elements.
    return m_colonne[t] = q.fields();
}

std::optional<db::FieldKind> CatalogoQuery::tipo(const QString &tabellaData, const QString &colonna)
{
    const QString up = colonna.trimmed().toUpper();
    for (const db::FieldInfo &f : colonne(tabellaData))
        if (f.field == up || f.name == up)
            return f.kind;
    return std::nullopt;
}

QStringList CatalogoQuery::tabelle()
{
    QStringList out;
    db::Query q(*m_db, &m_db->keptReadTransaction(),
                u"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    // The catalogue pads its names with blanks, hence the trim.
    for (q.open(); !q.eof(); q.next())
        out << q.value(0).toString().trimmed();
    out.sort();
    return out;
}

QStringList CatalogoQuery::nomiColonne(const QString &tabellaData)
{
    QStringList out;
    for (const db::FieldInfo &f : colonne(tabellaData))
        out << f.name;
    return out;
}

} // namespace querytool
