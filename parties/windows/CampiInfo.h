#pragma once
// The info page of the customer and supplier windows, described once: free
// fields whose captions each company sets, the e-mail addresses for invoices
// and orders, and per kind of party a few further fields. The view frame and
// the edit frame are both built from it.

#include "parties/windows/PaginaCampi.h"

#include <QStringList>

namespace parties {

// The fields of the info page in the order of the store fragment.
const std::vector<CampoPagina> &CampiInfo(bool clienti);

// What both info frames share: the captions from the company settings.
void ImpostaDidascalieInfo(PaginaCampi &p);

} // namespace parties

// What the two info frames build their page with.
namespace parties::info {

inline const QStringList gruppiInfo{QStringLiteral("Informazioni"), QString()};

// The customer's note: PEC and SDI code are on page 1.
void notaPecSdi(PaginaCampi *p);

} // namespace parties::info
