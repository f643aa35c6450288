/*
 * Keeps the single hook object, built on the first call.
 */
#include "parties/FinestraIban.h"

namespace parties {

FinestraIban &finestraIban()
{
    static FinestraIban f;
    return f;
}

} // namespace parties
