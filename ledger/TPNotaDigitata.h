#pragma once
// What an entry typed by hand in the journal window stores as it was typed,
// where the writer's rules for generated entries would store it otherwise:
// the notes apart from the description, amounts and exchange rate NULL only
// when their edit was empty (a typed 0 is stored as 0, the rate whole), the
// VAT code of a plain row as 0 and the rows' descriptions as typed.

#include <QString>

namespace ledger {

struct TPNotaDigitata {
    QString Note;             // NOTE, apostrophes stored as "´"; NULL when empty
    bool ImportoVuoto = true;
    bool ImponibileVuoto = true;
    bool CambioVuoto = true;
};

} // namespace ledger
