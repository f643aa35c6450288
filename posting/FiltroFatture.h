#pragma once
// The invoices a posting run or the instalments check works on: the filter
// of the invoice-posting window as a query with every typed value bound
// (dates as dates, reception times as timestamps; numbers and supplier codes
// compared as text, as typed).

#include "posting/TContabilizzazioneDoc.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace posting {

struct FiltroFatture {
    // Sales (FATTURE) or purchases (FATTURECAR).
    enum TContabilizzazioneDoc::TipoDocumenti Tipo = TContabilizzazioneDoc::Vendite;
    QString Linea;                 // empty: every series
    QDate DataIniziale, DataFinale; // null: open
    QString NumeroIniziale, NumeroFinale;
    QString FornitoreIniziale, FornitoreFinale; // purchases only
    bool PerReceptionTime = false; // purchases: the dates bound the reception time

    // SELECT A.ID, A.LINEA, A.DATADOCUMENTO, A.NDOCUMENTO, A.REGISTRATO
    // (purchases also A.CODICEFORNITORE) in the run's order; `parametri`
    // gets the values to bind, in order.
    QString Sql(QVariantList &parametri) const;
};

} // namespace posting
