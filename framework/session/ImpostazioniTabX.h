#pragma once
// The one store of the firm's stored settings (rows of TABX). The session's
// setting writers and the module settings window both write through it, so
// a setting is stored the same way whoever writes it: apostrophes as the
// acute accent, an empty value NULL when its row is new and the empty text
// when the row exists. It works in the transaction it is given and commits
// nothing: the session commits each write at once, the settings window all
// of its writes together.

#include "platform/db/Database.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace session {

class ImpostazioniTabX {
public:
    // `colonna`: "TESTO" (the setting's text) or "MEMO" (its long text).
    ImpostazioniTabX(db::Database &db, db::Transaction &tr, const QString &colonna = QStringLiteral("TESTO"));
    ~ImpostazioniTabX();
    ImpostazioniTabX(const ImpostazioniTabX &) = delete;
    ImpostazioniTabX &operator=(const ImpostazioniTabX &) = delete;

    // Stores one setting. Per user: the rows of `utente` are updated, or one
    // is inserted with that user. Company-wide: every row of the name is
    // updated, or one is inserted with no user. A value longer than the
    // column, or an update that finds no row, throws db::Error; so does any
    // failure of the database.
    void scrivi(const QString &nome, const QString &valore, bool perUtente, int utente = 0);

    // The characters the column holds (0 when it has no limit), as the
    // archive's catalogue declares it.
    int lunghezzaMassima();

    // Those of `nomi` that have a row (of any user), by one read in `tr`.
    static QSet<QString> conRiga(db::Database &db, db::Transaction &tr, const QStringList &nomi);
    static int lunghezzaColonna(db::Database &db, db::Transaction &tr, const QString &colonna);

private:
    struct Istruzioni;
    Istruzioni &istruzioni(bool perUtente);

    db::Database &m_db;
    db::Transaction &m_tr;
    QString m_colonna;
    int m_lunghezza = -1;
    std::unique_ptr<Istruzioni> m_perUtente, m_ditta;
};

} // namespace session
