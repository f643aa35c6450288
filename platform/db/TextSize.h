#pragma once
// The size of a text field in characters: the widths of grids, the
// definitions of prints, the columns of a copied table.

#include "platform/db/Database.h"

namespace db {

// The most bytes a character takes in a Firebird character set, by its id
// (RDB$CHARACTER_SETS): 1 for NONE, OCTETS, ASCII and the single-byte code
// pages, 2 for the double-byte East Asian sets, 3 for UNICODE_FSS, 4 for
// UTF8 and GB18030.
unsigned bytesPerCharacter(int charSet);

// A text field's size in characters. Query gives a text's length as the
// connection's UTF8 would hold it, four bytes a character, worked out from
// the column's own character set: a column without one (archives other
// programs of the suite made) counts as many characters as its bytes.
inline unsigned characters(const FieldInfo &f) { return f.length / 4; }

} // namespace db
