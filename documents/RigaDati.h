#pragma once
// A source row handed to the order transfers: named fields with text values
// in the session's number format (decimal comma, no thousands separator),
// read by name. The whole-order transfers fill it from their order-row
// query; the documents program from the order rows its user selected, with
// the quantities to fulfil ("Q.EVADERE") and to cancel ("Q.ANNULLARE") now.
// A field asked for and missing throws std::runtime_error, before anything
// is written.

#include "platform/core/Importo.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class Query;
}

namespace documents {

class RigaDati {
public:
    RigaDati() = default;
    RigaDati(std::initializer_list<std::pair<QString, QString>> campi);

    // Sets (or replaces) a field.
    RigaDati &imposta(const QString &nome, const QString &valore);
    bool ha(const QString &nome) const;
    // The field's text; missing: std::runtime_error.
    QString operator[](const QString &nome) const;
    QStringList nomi() const;

    // The current row of a query: every column by its name (the first of
    // two columns with one name), numbers in the session's number format,
    // dates "dd/MM/yyyy", times "hh:mm", NULL as the empty text.
    static RigaDati daQuery(const db::Query &q);

private:
    int indice(const QString &nome) const;
    std::vector<std::pair<QString, QString>> m_campi;
};

// A number typed in the session's format ("2,5", "-3", "10"), or with the
// keypad's point ("2.5"; "1.234" is 1234, a group in its place); empty: 0;
// not a number, or separators out of place ("1.2.3", "12.34,5"): nothing.
std::optional<platform::Importo> numero(const QString &testo);
// A date "dd/MM/yyyy" (the session's short date); empty or wrong: null.
QDate data(const QString &testo);

} // namespace documents
