#pragma once
// The fiscal area's own additions to a firm's archive (see ArchiveUpgrade.h):
// the VAT summaries, the histories of the definitive prints and the VAT
// code attributes they read. The same statements as schema/archive/
// 060_fiscal.sql.

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace fiscal {

std::vector<session::ArchiveAddition> fiscalAdditions();
// The settlement periods' year and month turned from numbers into text.
session::ArchiveAddition conversioneIvaMesi();

// A registration's VAT register and competence period as one text, "V1/202603"
// (register code and number, "/", year and month of the VAT period stored on
// it, else of its registration date): the key of the expression index
// PNOTA_COMPETENZAIVA, which the register's monthly print selects by. Firebird
// indexes one expression, so register and period travel in one key. `alias`:
// the journal header's alias in the query ("A."), empty in the index.
QString ChiaveCompetenzaIva(const QString &alias);
// The key's value for a register and period.
QString ValoreChiaveCompetenzaIva(QChar codiceRegistro, int numeroRegistro, int anno, int mese);

} // namespace fiscal
