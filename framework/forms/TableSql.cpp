/*
 * Builds the SQL of a table window as statement text plus a list of parameters in the order of its
 * question marks, and runs it in a transaction the caller passes in. Column assignments become
 * either a bound value or an expression written into the text; the fragment builders turn a list
 * of them into an INSERT or UPDATE tail, and Componi puts the statement's head in front. Nothing
 * here commits, so the caller decides whether a write stays. The count is the exception on
 * transactions: it opens its own.
 */
#include "framework/forms/TableSql.h"
#include "framework/forms/InteroDigitato.h"

#include "framework/session/DatabaseOpen.h"

#include <QRegularExpression>

TAssegnazione Assegna(const QString &colonna, const QVariant &valore) { return {colonna, valore, {}}; }
// The expression goes into the statement as it stands, so it must be fixed SQL from code and not
// typed text. If it is empty, the builders bind the null value instead.
TAssegnazione AssegnaEspressione(const QString &colonna, const QString &espressione)
{
    return {colonna, {}, espressione};
}
// Empty text becomes a null QVariant, so the column gets NULL and not an empty string.
TAssegnazione AssegnaTesto(const QString &colonna, const QString &testo)
{
    return {colonna, testo.isEmpty() ? QVariant() : QVariant(testo), {}};
}
TAssegnazione AssegnaTestoLibero(const QString &colonna, const QString &testo)
{
    return AssegnaTesto(colonna, session::ApiceAcuto(testo));
}
TAssegnazione AssegnaFlag(const QString &colonna, bool valore) { return {colonna, valore ? 1 : 0, {}}; }
TAssegnazione AssegnaIntero(const QString &colonna, const QString &testo)
{
    return AssegnaIntero(colonna, testo, colonna);
}

// The text is not converted here: it travels with the field's name, so that a refusal can quote
// both.
TAssegnazione AssegnaIntero(const QString &colonna, const QString &testo, const QString &campo)
{
    return {colonna, QVariant::fromValue(InteroDigitato{campo.isEmpty() ? colonna : campo, testo.trimmed()}), {}};
}

// Returns the message to show, or an empty string when the number is acceptable; both limits are
// included and empty text passes. With limits 0 and 100, "101" parses but gets the range message,
// "12a" gets the whole-number message, and a run of thirty digits fails to parse yet still gets
// the range message.
QString RifiutoIntero(const InteroDigitato &i, qint64 minimo, qint64 massimo)
{
    if (i.testo.isEmpty())
        return QString();
    bool ok = false;
    const qint64 n = i.testo.toLongLong(&ok);
    if (!ok) {
        // Digits alone, too many for any number: beyond the column too.
        static const QRegularExpression cifre(QStringLiteral("^[+-]?[0-9]+$"));
        if (!cifre.match(i.testo).hasMatch())
            return QStringLiteral("Il campo \"%1\" deve contenere un numero intero: \"%2\" non lo è. Non è stato "
                                  "memorizzato nulla.")
                .arg(i.campo, i.testo);
    }
    if (!ok || n < minimo || n > massimo)
        return QStringLiteral("Il campo \"%1\" ammette un numero intero da %2 a %3: %4 è fuori da questi limiti. Non "
                              "è stato memorizzato nulla.")
            .arg(i.campo)
            .arg(minimo)
            .arg(massimo)
            .arg(i.testo);
    return QString();
}

db::Sql TTabellaSql::selezione() const
{
    return db::Sql::Composta(QStringLiteral("SELECT\n  *\nFROM\n  ") + m_chiave.tabella);
}

// The key columns come in a fixed order, the main one first, which parametriChiave must match
// value by value.
QString TTabellaSql::condizioneChiave() const
{
    QStringList condizioni{m_chiave.colonna + "=?"};
    for (const QString &c : m_chiave.altreColonne)
        condizioni << c + "=?";
    return condizioni.join(QStringLiteral("\n  AND "));
}

// A key of several columns is split at the semicolons: "10;A" gives "10" and "A" for two columns.
// The parts must be as many as the key columns, and none may itself contain a semicolon.
QVariantList TTabellaSql::parametriChiave(const QString &chiave) const
{
    if (m_chiave.altreColonne.isEmpty())
        return {valoreChiave(chiave)};
    QVariantList r;
    for (const QString &parte : chiave.split(QLatin1Char(';')))
        r << parte; // typed by the catalogue on binding
    return r;
}

QVariant TTabellaSql::valoreChiave(const QString &chiave) const
{
    if (m_chiave.numerica)
        return chiave.trimmed().toLongLong();
    return chiave;
}

TComandoSql Componi(const QString &testa, const TComandoSql &parte) { return {testa + parte.testo, parte.parametri}; }

// A parameter is added only where a question mark is written. A column with value 5 followed by
// one with CURRENT_DATE gives VALUES (?, CURRENT_DATE) and the single parameter 5.
TComandoSql TTabellaSql::colonneValori(const std::vector<TAssegnazione> &valori)
{
    TComandoSql c;
    QStringList colonne, segnaposti;
    for (const TAssegnazione &a : valori) {
        colonne << a.colonna;
        segnaposti << (a.espressione.isEmpty() ? QStringLiteral("?") : a.espressione);
        if (a.espressione.isEmpty())
            c.parametri << a.valore;
    }
    c.testo = " (\n  " + colonne.join(",\n  ") + ")\nVALUES (\n  " + segnaposti.join(",\n  ") + ")";
    return c;
}

TComandoSql TTabellaSql::assegnazioni(const std::vector<TAssegnazione> &valori, const QString &chiave) const
{
    TComandoSql c;
    QStringList righe;
    for (const TAssegnazione &a : valori) {
        righe << "  " + a.colonna + "=" + (a.espressione.isEmpty() ? QStringLiteral("?") : a.espressione);
        if (a.espressione.isEmpty())
            c.parametri << a.valore;
    }
    c.testo = " SET\n" + righe.join(",\n") + "\nWHERE\n  " + condizioneChiave();
    // The key's values go last because the WHERE follows the SET list, and binding is by position.
    c.parametri << parametriChiave(chiave);
    return c;
}

TComandoSql TTabellaSql::sullaRiga(const QString &chiave) const
{
    return {"\nWHERE\n  " + condizioneChiave(), parametriChiave(chiave)};
}

TComandoSql TTabellaSql::segnaposto(const std::vector<TAssegnazione> &valori) const
{
    return Componi("INSERT INTO " + m_chiave.tabella, colonneValori(valori));
}

TComandoSql TTabellaSql::aggiornamento(const std::vector<TAssegnazione> &valori, const QString &chiave) const
{
    return Componi("UPDATE " + m_chiave.tabella, assegnazioni(valori, chiave));
}

TComandoSql TTabellaSql::eliminazione(const QString &chiave) const
{
    return Componi("DELETE FROM\n  " + m_chiave.tabella, sullaRiga(chiave));
}

// Copies the row inside the database: the new key is selected as a constant beside the source's
// columns. The CAST gives that parameter a type, which a bare question mark in a select list
// lacks. It needs at least one column to copy and matches on the main key column alone.
TComandoSql TTabellaSql::duplicazione(const QStringList &colonne, const QString &nuova, const QString &origine) const
{
    TComandoSql c;
    c.testo = "INSERT INTO " + m_chiave.tabella + " (\n  " + m_chiave.colonna + ",\n  " + colonne.join(",\n  ") +
              ")\nSELECT\n  " +
              (m_chiave.numerica ? QStringLiteral("CAST(? AS INTEGER)") : QStringLiteral("CAST(? AS VARCHAR(100))")) +
              ",\n  " + colonne.join(",\n  ") + "\nFROM\n  " + m_chiave.tabella + "\nWHERE\n  " + m_chiave.colonna +
              "=?";
    c.parametri << valoreChiave(nuova) << valoreChiave(origine);
    return c;
}

TComandoSql TTabellaSql::conteggioChiave(const QString &chiave) const
{
    return {"SELECT\n  COUNT(*)\nFROM\n  " + m_chiave.tabella + "\nWHERE\n  " + condizioneChiave(),
            parametriChiave(chiave)};
}

qint64 TTabellaSql::esegui(db::Transaction &tr, const TComandoSql &c)
{
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return esegui(q, c.parametri);
}

// Taking a prepared query lets a caller repeat one statement with other values.
qint64 TTabellaSql::esegui(db::Query &q, const QVariantList &parametri)
{
    for (int i = 0; i < parametri.size(); ++i)
        q.bind(i, parametri[i]);
    q.exec();
    return q.rowsAffected();
}

// Zero rows and several rows both throw, but by then the statement has run, so the caller must
// roll back.
void TTabellaSql::eseguiSuUnaRiga(db::Transaction &tr, const TComandoSql &c, const QString &seMancante)
{
    if (esegui(tr, c) != 1)
        throw db::Error(seMancante);
}

void TTabellaSql::eseguiSuUnaRiga(db::Query &q, const QVariantList &parametri, const QString &seMancante)
{
    if (esegui(q, parametri) != 1)
        throw db::Error(seMancante);
}

// Reading committed data in its own transaction, the count leaves out rows still pending
// elsewhere, the caller's included.
qint64 TTabellaSql::conta(db::Database &database, const db::Sql &sql, const QVariantList &parametri)
{
    db::Transaction tr(database, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(database, &tr, sql);
    for (int i = 0; i < parametri.size(); ++i)
        q.bind(i, parametri[i]);
    return q.scalar().toLongLong();
}

QString TTabellaSql::rigaMancante(const QString &descrizioneChiave)
{
    return QStringLiteral("Il record con %1 non esiste più: è stato eliminato da un altro utente").arg(descrizioneChiave);
}
