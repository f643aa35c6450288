// Every demo installation the documents tool has run on ends with its books
// holding (tests/support/Invarianti.h), whatever the tool did to it.

#include "tests/support/ControlloLibri.h"

namespace {

[[maybe_unused]] const bool controllo = (qt::controllaLibriAllaFine = true);

} // namespace
