/*
 * Copies a dataset's records into a work table, pairing field i with column i by position, never
 * by name. It checks the table name, reads the records into memory, learns the columns from a
 * prepared SELECT, then deletes and inserts inside one transaction. Columns beyond the last field
 * are left out of the INSERT, so 3 fields and 5 columns fill only the first 3.
 */
#include "framework/grid/TabellaAppoggio.h"

#include "framework/grid/GridStore.h"
#include "framework/grid/QXVGridModel.h"

namespace grid {

void CopiaInTabellaAppoggio(db::Database &database, const QString &tabella, QXVDataset &dati)
{
    const QString nome = tabella.trimmed().toUpper();
    const QString quoted = checkedTable(database, nome);
    if (quoted.isEmpty())
        throw db::Error(QStringLiteral("Attenzione: la tabella di appoggio \"%1\" non esiste nell'archivio.").arg(nome));
    dati.fetchAll();
    const auto &campi = dati.fields();
    db::Transaction tr(database, db::TransactionParams::concurrencyNoWait());
    // The work table's columns, in their order, as the catalogue gives them.
    db::Query descrizione(database, &tr, db::Sql::Composta(QStringLiteral("SELECT * FROM ") + quoted));
    // Prepared but never executed: only the column descriptions are wanted, not the rows.
    descrizione.prepare();
    const std::vector<db::FieldInfo> colonne = descrizione.fields();
    if (colonne.size() < campi.size())
        throw db::Error(QStringLiteral("Attenzione: la tabella di appoggio \"%1\" ha %2 colonne, i dati da copiare %3 campi.")
                            .arg(nome)
                            .arg(colonne.size())
                            .arg(campi.size()));
    database.execute(db::Sql::Composta(QStringLiteral("DELETE FROM ") + quoted), &tr);
    if (!campi.empty() && dati.fetchedCount() > 0) {
        QStringList nomi, segnaposto;
        // Names and placeholders grow together, so parameter i below belongs to both column i and
        // field i.
        for (size_t i = 0; i < campi.size(); ++i) {
            nomi << QLatin1Char('"') + colonne[i].field.trimmed() + QLatin1Char('"');
            segnaposto << QStringLiteral("?");
        }
        db::Query ins(database, &tr,
                      db::Sql::Composta(QStringLiteral("INSERT INTO ") + quoted + QStringLiteral(" (") + nomi.join(QLatin1Char(',')) +
                          QStringLiteral(") VALUES (") + segnaposto.join(QLatin1Char(',')) + QLatin1Char(')')));
        ins.prepare();
        for (int r = 0; r < dati.fetchedCount(); ++r) {
            const std::vector<QVariant> &riga = dati.row(r);
            for (size_t i = 0; i < campi.size(); ++i) {
                const QVariant &v = riga[i];
                // The kind tested is the column's, not the field's: a number bound for a text
                // column is written as formatted text, using the field's own description.
                if (v.isNull() || !v.isValid())
                    ins.bindNull(int(i));
                else if (colonne[i].kind == db::FieldKind::Text || colonne[i].kind == db::FieldKind::Memo)
                    ins.bind(int(i), QXVGridModel::displayText(v, campi[i]));
                else
                    ins.bind(int(i), v);
            }
            ins.exec();
        }
    }
    tr.commit();
}

} // namespace grid
