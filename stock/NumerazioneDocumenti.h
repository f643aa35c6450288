#pragma once
// The next number of a document series, from the numbers its period
// already holds. A number is its numeric part, zero-padded on the left to
// the series' digits, followed by the suffix, at most 12 characters.
//
// The highest number is the one whose leading digits have the highest value
// (all of them: after 9999 comes 10000, then 10001), among equal values the
// first in descending text order; wherever text order finds the same number
// the result is the one text order gives.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace stock {

struct SerieNumerazione {
    int cifre = 4;        // digits of the numeric part (LINEE.NCIFRENUMDOC)
    QString suffisso;     // LINEE.ESTENSIONENUMERAZIONE
    bool perData = false; // LINEE.INCREMENTONUMDOCDATAPIUREC = 1
};

// `acquisti`: purchase invoices (0 digits give "1" + suffix; a highest
// number without leading digits restarts the series). Sales invoices count
// fewer than 4 digits as 4, and a highest number without leading digits
// throws std::runtime_error. Without a configured suffix the highest
// number's rest after its digits carries over.
QString prossimoNumero(const SerieNumerazione &serie, bool acquisti, const QStringList &esistenti);

// A sales document that its series cannot number without a later number
// carrying an earlier date: its date precedes that of the series' last
// numbered document (of its year, with yearly numbering). Its message, in
// Italian, names the series and that document's number and date.
class DataFuoriSerie : public std::runtime_error {
public:
    DataFuoriSerie(const QString &serie, const QDate &data, const QString &ultimoNumero, const QDate &ultimaData);
    QString messaggio() const { return QString::fromStdString(what()); }
};

// An invoice header whose kind of document no series of TIPIDOC has:
// refused before anything is written or numbered. Its message, in
// Italian, names it.
class TestataNonValida : public std::runtime_error {
public:
    explicit TestataNonValida(const QString &messaggio) : std::runtime_error(messaggio.toStdString()) {}
    QString messaggio() const { return QString::fromStdString(what()); }
};

// A series' turn that another user holds (numbering a document of that
// series) beyond the wait: a lock conflict of the database layer, told in
// Italian with the series and what to do. Nothing was numbered.
class SerieOccupata : public db::Error {
public:
    // `causa`: the database's error, whose codes it keeps (its text goes to
    // testoMotore()).
    SerieOccupata(const QString &serie, const db::Error *causa = nullptr);
    static QString testo(const QString &serie);
};

} // namespace stock
