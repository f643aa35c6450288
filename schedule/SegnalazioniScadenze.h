#pragma once
// The payment reminders of a customer view: the reminder profiles
// (FRASISEGNALAZSCAD), the count of the view, and the contacts (CONTATT)
// with the list that gathers them (CONTATT_LISTE, CONTATT_LISTE_DETT),
// written all in one transaction: a failure leaves neither a list nor a
// contact.

#include "platform/db/Sql.h"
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
// column's value in the row (dates dd/MM/yyyy, amounts as money is shown,
// "3.806,40", other numbers without grouping and with the decimal comma,
// null empty); names match exactly, in column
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

    // The instalments of the view a reminder may claim, in the view's
    // order: the open group heads and the open instalments of no group.
    // A member's debt is its head's, claimed once there; what was collected
    // (paid, or returned unpaid and then paid) is owed no more. A bill
    // returned unpaid is still owed.
    static QStringList SqlDaSegnalare(const SqlVista &sql);

    // The preview grid's statement: those instalments (in the view's order)
    // read as a derived table named as the grid's table, so the grid may add
    // a sort.
    static db::Sql SqlAnteprima(const SqlVista &sql);

    // The profile `id`; none when it is not coded.
    std::optional<ProfiloSegnalazione> Profilo(int id);
    // The instalments of the preview.
    int Conteggio();

    // One contact per instalment of the preview, made by `utente`, with its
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
