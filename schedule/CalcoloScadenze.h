#pragma once
// The instalments of a document from its payment terms. Pure functions: the
// schedule data module reads the terms and calls them; nothing here touches
// the database.
//
// Exclusion types (a due date that falls in an excluded month moves):
//   0  one month later; the last day of that month when the start date is
//      the last day of its own month
//   1  the exclusion's day of the next month
//   2  the exclusion's day of the same month
//   any other: unchanged
// A day that the month lacks (the fixed start day or an exclusion's day, 29
// to 31 in a shorter month, or 0 and less) gives the month's last day.

#include "schedule/RecordScadenze.h"

#include <QString>

#include <stdexcept>

namespace schedule {

// A calculation the terms make impossible; the text is for the user.
class ErroreScadenze : public std::runtime_error {
public:
    explicit ErroreScadenze(const QString &testo) : std::runtime_error(testo.toStdString()), m_testo(testo) {}
    QString testo() const { return m_testo; }

private:
    QString m_testo;
};

// The start date of the terms for a document date; null when `Decorrenza`
// is not 0, 1 or 2 (or the document date is null).
QDate CalcolaDecorrenza(const TPagamento &pagamento, const QDate &dataDocumento);

// Fills `scadenze` (emptied first) with the instalments of a document of
// total `totale` (VAT included) and VAT `iva`, every instalment with our bank
// `nsBanca`. Throws ErroreScadenze (the array left empty) when the count
// comes out negative or the VAT-only first instalment leaves none for the
// rest.
void CalcolaScadenze(const TPagamento &pagamento, int32_t nsBanca, const Importo &totale, const Importo &iva,
                     const QDate &decorrenza, ArrayOfScadenze &scadenze);

// The start date and the instalments of a document dated `dataDocumento`
// from terms already read: a batch of documents on the same terms reads
// them once, and every document of the batch is computed on the same
// reading. No start date: a null date and no instalments.
QDate CalcolaScadenzeDocumento(const TPagamento &pagamento, int32_t nsBanca, const Importo &totale,
                               const Importo &iva, const QDate &dataDocumento, ArrayOfScadenze &scadenze);

// Day `giorno` of the month of `data`, or its last day when the month has
// no such day (giorno 0 or less included).
QDate GiornoDelMese(const QDate &data, int giorno);
QDate FineMese(const QDate &data);

} // namespace schedule
