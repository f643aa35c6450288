#pragma once
// The nature of an account of the chart (PCONTI.NATURA), as the archive
// stores it: the balance sheet's assets and liabilities, the profit-and-loss
// account's costs and revenues, and the memorandum accounts.

#include <QLatin1String>

namespace ledger::natura {

inline constexpr QLatin1String PatrimonialeAttivo("PA");
inline constexpr QLatin1String PatrimonialePassivo("PP");
inline constexpr QLatin1String EconomicoCosto("EC");
inline constexpr QLatin1String EconomicoRicavo("ER");
inline constexpr QLatin1String ContoOrdine("CO");

// Whether an account of nature `n` has its balance on the debit side
// (assets and costs) rather than on the credit side.
inline bool SaldoInDare(const QString &n) { return n == PatrimonialeAttivo || n == EconomicoCosto; }

} // namespace ledger::natura
