#pragma once
// The SQL of the table window, apart from the screen: the placeholder row of
// an insert, the store's UPDATE, the DELETE, the duplicate, the condition on
// the key columns and the counts. Each statement comes with its parameters
// in order; every value is bound, only the table and column names (code
// constants) are written into the text.

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// One assignment of the store's UPDATE (or of a placeholder's INSERT).
struct TAssegnazione {
    QString colonna;
    QVariant valore;     // bound; a null QVariant writes NULL
    QString espressione; // when not empty: a server expression written as is (code constants only)
};
TAssegnazione Assegna(const QString &colonna, const QVariant &valore);
TAssegnazione AssegnaEspressione(const QString &colonna, const QString &espressione);
// A text column: NULL when empty.
TAssegnazione AssegnaTesto(const QString &colonna, const QString &testo);
// Free text typed by the user: apostrophes become "´", NULL when empty.
TAssegnazione AssegnaTestoLibero(const QString &colonna, const QString &testo);
// A flag: 1 or 0.
TAssegnazione AssegnaFlag(const QString &colonna, bool valore);
// An integer typed as text: NULL when empty (the caller validated it).
TAssegnazione AssegnaIntero(const QString &colonna, const QString &testo);

// A statement and its parameters, in order.
struct TComandoSql {
    QString testo;
    QVariantList parametri;
};
// The statement whose head is `testa` ("UPDATE PCONTI", naming the table)
// and whose rest is `parte` (a part of TTabellaSql below).
TComandoSql Componi(const QString &testa, const TComandoSql &parte);

class TTabellaSql {
public:
    struct Chiave {
        QString tabella;
        QString colonna = QStringLiteral("CODICE");
        // Further key columns: the key text is then the values of all key
        // columns joined by ";" (colonna first), and every statement on the
        // row matches them all.
        QStringList altreColonne;
        bool numerica = false;
    };
    explicit TTabellaSql(Chiave chiave) : m_chiave(std::move(chiave)) {}

    const Chiave &chiave() const { return m_chiave; }

    // The default query of the window: every column of the table.
    db::Sql selezione() const;
    // The WHERE condition on the key columns, and its parameters for a key
    // text.
    QString condizioneChiave() const;
    QVariantList parametriChiave(const QString &chiave) const;
    // A one-column key as bound: a number for a numeric key.
    QVariant valoreChiave(const QString &chiave) const;

    // --- the parts of the statements on a row ----------------------------------
    // Each part follows a head that names the table: the statements below
    // put the window's table there; the owner of a table that a domain keeps
    // spells its own head, with the table named, over the same parts (see
    // Componi), so that the composition is written once.
    // The columns and values of an INSERT: " (\n  A,\n  B)\nVALUES (\n  ?,\n  ?)".
    static TComandoSql colonneValori(const std::vector<TAssegnazione> &valori);
    // The assignments of an UPDATE on the row of `chiave`: " SET\n  A=?,\n
    // B=?\nWHERE\n  <key>".
    TComandoSql assegnazioni(const std::vector<TAssegnazione> &valori, const QString &chiave) const;
    // The row of `chiave`: "\nWHERE\n  <key>".
    TComandoSql sullaRiga(const QString &chiave) const;

    // --- the statements on the window's table ------------------------------------
    TComandoSql segnaposto(const std::vector<TAssegnazione> &valori) const;
    TComandoSql aggiornamento(const std::vector<TAssegnazione> &valori, const QString &chiave) const;
    TComandoSql eliminazione(const QString &chiave) const;
    // A copy of the row `origine` under the key `nuova`, with `colonne`.
    TComandoSql duplicazione(const QStringList &colonne, const QString &nuova, const QString &origine) const;
    TComandoSql conteggioChiave(const QString &chiave) const;

    // Runs a statement; returns the rows it hit.
    static qint64 esegui(db::Transaction &tr, const TComandoSql &c);
    // Binds `parametri` in order, runs `q` and returns the rows it hit (for
    // an owner that prepares its statement itself).
    static qint64 esegui(db::Query &q, const QVariantList &parametri);
    // Runs a statement that must hit exactly one row: otherwise throws
    // db::Error with `seMancante`.
    static void eseguiSuUnaRiga(db::Transaction &tr, const TComandoSql &c, const QString &seMancante);
    // The same for a statement an owner prepared itself.
    static void eseguiSuUnaRiga(db::Query &q, const QVariantList &parametri, const QString &seMancante);
    // SELECT COUNT(*) with its parameters, in a short read transaction.
    static qint64 conta(db::Database &database, const db::Sql &sql, const QVariantList &parametri);
    // The failure of a write on a row that is gone.
    static QString rigaMancante(const QString &descrizioneChiave);

private:
    Chiave m_chiave;
};
