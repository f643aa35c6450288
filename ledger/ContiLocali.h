#pragma once
// Account-code decoding and the last closing date, as the accounting core's
// row generation and balances need them.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>

namespace ledger {

// Normalises a typed account code into mastro (2), conto (3) and sottoconto
// (6) digits and looks it up in PCONTI. A sottoconto gives its 11 digits and
// description; a conto "MMCCC******", a mastro "MM***"; nothing found "**".
bool DecodificaContoLocale(db::Database &archivio, QString &conto, QString &descrizione);

// Closing date of the latest year-end closing (LOGCHIUAPECONT), null when none.
QDate DataUltimaChiusuraLocale(db::Database &archivio);

} // namespace ledger
