#pragma once
// What the journal book's reading and its history's share: both read in a
// read-only transaction of their own.

#include "platform/db/Database.h"

namespace fiscal::giornale {

inline db::TransactionParams soloLettura()
{
    db::TransactionParams p;
    p.readOnly = true;
    return p;
}

} // namespace fiscal::giornale
