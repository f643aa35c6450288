/*
 * Adds journal rows into debit and credit totals, and returns the difference with the name of the
 * larger side.
 */
#include "parties/SaldoContabile.h"

#include "platform/core/Formats.h"

namespace parties {

Saldo SaldoDaMovimenti(const std::vector<MovimentoStorico> &righe)
{
    platform::Importo dare, avere;
    for (const MovimentoStorico &r : righe) {
        // A "D" row of 100 without VAT code and a credit row counted by its VAT amount 22 give 78
        // in "Dare".
        const platform::Importo v = r.codiceIva > 0 ? r.imposta : r.importoTotale;
        if (r.dareAvere == QLatin1String("D"))
            dare += v;
        else
            avere += v;
    }
    if (dare > avere)
        return {dare - avere, QStringLiteral("Dare")};
    if (avere > dare)
        return {avere - dare, QStringLiteral("Avere")};
    return {platform::Importo(), QString()};
}

QString TestoSaldo(const platform::Importo &importo, const QString &lato)
{
    const QString t = fmt::formatDecimal(QStringLiteral("###,###,##0.00"), importo.scaled(), 4);
    return lato.isEmpty() ? t : t + QStringLiteral(" in ") + lato;
}

} // namespace parties
