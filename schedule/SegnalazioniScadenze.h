#pragma once
// The payment reminders of a customer view: the reminder profiles
// (FRASISEGNALAZSCAD), the count of the view, and the contacts (CONTATT)
// with the list that gathers them (CONTATT_LISTE, CONTATT_LISTE_DETT),
// written all in one transaction: a failure leaves neither a list nor a
// contact.

#include "schedule/SessioniScadenze.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace db {
class Database;
}

namespace schedule {

// The profile's text with every "<NAME>" of a column replaced by that
// column's value in the row (dates dd/MM/yyyy, numbers without grouping and
// with the decimal comma, null empty); names match exactly, in column
// order; a placeholder that names no column stays.
QString CompilaSegnalazione(const QString &testo, const QStringList &colonne, const std::vector<QVariant> &valori);

struct ProfiloSegnalazione {
    QString titolo, descrizione, testo;
};

// A failed generation: the step's message with the database's text.
class ErroreSegnalazioni : public std::runtime_error {
public:
    explicit ErroreSegnalazioni(const QString &messaggio)
        : std::runtime_error(messaggio.toStdString()), m_messaggio(messaggio) {}
    const QString &messaggio() const { return m_messaggio; }

private:
    QString m_messaggio;
};

class SegnalazioniScadenze {
public:
    SegnalazioniScadenze(db::Database &archivio, const SqlVista &sql) : m_db(archivio), m_sql(sql) {}

    // The preview grid's statement: the view's (with its order) read as a
    // derived table named as the grid's table, so the grid may add a sort.
    static QStringList SqlAnteprima(const SqlVista &sql);

    // The profile `id`; none when it is not coded.
    std::optional<ProfiloSegnalazione> Profilo(int id);
    // The instalments of the view.
    int Conteggio();

    // One contact per instalment of the view, made by `utente`, with its
    // notes from the profile's text, and the list titled `titolo` (its
    // apostrophes stored as "´") gathering them; `progresso` hears the
    // percentage done. Returns the list's ID. Throws ErroreSegnalazioni;
    // nothing stays written then.
    int32_t Genera(int utente, const QString &titolo, const ProfiloSegnalazione &profilo, int conteggio,
                   const std::function<void(int)> &progresso = {});

private:
    db::Database &m_db;
    SqlVista m_sql;
};

} // namespace schedule
