/*
 * Gives every caller the same hook set.
 */
#include "journal/FinestraPartita.h"

namespace journal {

FinestraPartita &finestraPartita()
{
    // Built on first call, whatever the static initialisation order.
    static FinestraPartita f;
    return f;
}

} // namespace journal
