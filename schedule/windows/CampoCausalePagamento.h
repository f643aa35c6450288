#pragma once
// The payment reason field of the posting windows: the reason typed shows
// its title and description after a short pause (a change clears them at
// once), and its search button types the chosen reason in.

#include <cstdint>

class QLineEdit;
class QWidget;
namespace ledger { class TDataModuleQuadrel; }

namespace db {
class Database;
}

namespace schedule {

// `tipo`: the customers' reasons (0, CAUPAGC) or the suppliers' (1, CAUPAGF).
void DecodificaCausaleDigitata(QWidget *finestra, db::Database &archivio, uint8_t tipo, QLineEdit *edit,
                               QLineEdit *titolo, QLineEdit *descrizione);
void CercaCausalePagamento(ledger::TDataModuleQuadrel &dm, uint8_t tipo, QLineEdit *edit);

} // namespace schedule
