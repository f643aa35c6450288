#pragma once
// Every field of a loaded electronic invoice, one "path = value" line each,
// in the model's declared order: what the golden files hold.

#include "posting/FatturaElettronica.h"

#include <QString>

QString DumpFattura(const posting::TFTE_FatturaElettronica &f);
