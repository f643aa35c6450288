/*
 * Splits a document's total into dated instalments according to its payment terms.
 * CalcolaScadenzeDocumento first turns the document date into a start date and, when there is one,
 * passes it to CalcolaScadenze. That function fixes the number of instalments, divides the amount,
 * then steps from one due date to the next, letting Sposta move each date out of the excluded
 * months. The functions share no state, and the caller's array is emptied before any check can
 * throw.
 */
#include "schedule/CalcoloScadenze.h"

namespace schedule {

QDate FineMese(const QDate &data)
{
    return QDate(data.year(), data.month(), data.daysInMonth());
}

QDate GiornoDelMese(const QDate &data, int giorno)
{
    // Tested first because QDate would turn an impossible day into an invalid date: day 31 in
    // April becomes 30 April.
    if (giorno <= 0 || giorno > data.daysInMonth())
        return FineMese(data);
    return QDate(data.year(), data.month(), giorno);
}

QDate CalcolaDecorrenza(const TPagamento &pagamento, const QDate &dataDocumento)
{
    if (!dataDocumento.isValid())
        return {};
    switch (pagamento.Decorrenza) {
    case DecorrenzaDataDocumento: return dataDocumento;
    case DecorrenzaFineMese: return FineMese(dataDocumento);
    case DecorrenzaGiornoFisso: return GiornoDelMese(dataDocumento, pagamento.GiornoDecorrenza);
    default: return {};
    }
}

namespace {

// NUMERORATA is a small integer.
constexpr qint64 MassimoRate = 32767;

// How many instalments: the terms' count, fewer when each would stay below
// the minimum amount; at least one.
qint64 NumeroRate(const TPagamento &p, const Importo &totale)
{
    qint64 n;
    const Importo minimo = p.ValoreMinimoRata;
    // A minimum under one cent counts as no minimum.
    if (minimo < Importo::fromCents(1)) {
        n = p.NumeroRate;
    } else if (p.NumeroRate > 0) {
        // With a total of 100, a minimum of 30 and 5 instalments, 100 is below 150, so the count
        // becomes 100 / 30 cut to 3. Rounding up would put each instalment under the minimum
        // again.
        n = p.NumeroRate;
        // totale / NumeroRate < minimo, compared without a division
        if (totale < minimo * p.NumeroRate)
            n = totale.dividedBy(minimo, 0, platform::Rounding::TowardZero).units();
    } else {
        n = 0;
    }
    // Zero comes from terms without a count, or from a total smaller than one minimum (20 against
    // 30).
    if (n == 0)
        n = 1;
    if (n < 0)
        throw ErroreScadenze(QStringLiteral("Pagamento %1: il numero delle rate risulta negativo (%2). "
                                            "Impossibile calcolare le scadenze")
                                 .arg(p.Codice)
                                 .arg(n));
    // The loop later narrows the number to int16_t, so a larger count must stop here.
    if (n > MassimoRate)
        throw ErroreScadenze(QStringLiteral("Pagamento %1: %2 rate sono troppe (al massimo %3). "
                                            "Impossibile calcolare le scadenze")
                                 .arg(p.Codice)
                                 .arg(n)
                                 .arg(MassimoRate));
    return n;
}

// The three exclusions are tried in order on the date as already moved, so moves can chain: with
// August and then September excluded as type 0, 10 August goes to 10 September and on to 10
// October.
QDate Sposta(const QDate &data, const TPagamento &p, bool decorrenzaFineMese)
{
    QDate d = data;
    for (int k = 0; k < 3; ++k) {
        if (p.MeseEscluso[k] == 0 || d.month() != p.MeseEscluso[k])
            continue;
        switch (p.TipoEsclusione[k]) {
        case 0:
            d = d.addMonths(1);
            // addMonths keeps the day number, so 30 April would give 30 May; this takes it to 31
            // May.
            if (decorrenzaFineMese)
                d = FineMese(d);
            break;
        case 1: d = GiornoDelMese(d.addMonths(1), p.GiornoPosticipo[k]); break;
        case 2: d = GiornoDelMese(d, p.GiornoPosticipo[k]); break;
        default: break;
        }
    }
    return d;
}

} // namespace

void CalcolaScadenze(const TPagamento &p, int32_t nsBanca, const Importo &totale, const Importo &iva,
                     const QDate &decorrenza, ArrayOfScadenze &scadenze)
{
    scadenze.clear();
    if (!decorrenza.isValid())
        throw ErroreScadenze(
            QStringLiteral("Pagamento %1: manca la data di decorrenza. Impossibile calcolare le scadenze").arg(p.Codice));

    const qint64 n = NumeroRate(p, totale);
    // When the first instalment carries only the VAT, the others share the rest; a single
    // instalment would leave a divisor of 0, refused below.
    const qint64 divisore = p.PrimaRataSoloIva ? n - 1 : n;
    if (divisore < 1)
        throw ErroreScadenze(QStringLiteral("Pagamento %1: con l'IVA sola sulla prima rata occorrono almeno due "
                                            "rate. Impossibile calcolare le scadenze")
                                 .arg(p.Codice));
    const Importo base = (p.IvaSuPrimaRata || p.PrimaRataSoloIva) ? totale - iva : totale;
    const Importo quota = base.dividedBy(divisore, 2, platform::Rounding::HalfAwayFromZero);
    // Rounding leaves a few cents, of either sign, that go to the first instalment so the sum
    // matches the total: 100 in 3 gives 33.33 with 0.01 left, 200 in 3 gives 66.67 with -0.01
    // left.
    const Importo resto = base - quota * divisore;

    const bool fineMese = decorrenza == FineMese(decorrenza);
    // Due dates stick to month ends only when the terms ask for it, while fineMese alone is enough
    // for the type 0 exclusions in Sposta.
    const bool regolaFineMese = fineMese && p.Decorrenza == DecorrenzaFineMese;

    ArrayOfScadenze risultato;
    risultato.reserve(size_t(n));
    QDate data;
    for (qint64 i = 1; i <= n; ++i) {
        if (i == 1) {
            // Days when the division by 30 leaves a remainder above 0 (the
            // remainder takes the sign of the days): a negative difference
            // counts in whole months back, its days dropped (-45: one month).
            if (p.DiffGgRata1DaDecorr % 30 > 0)
                data = decorrenza.addDays(p.DiffGgRata1DaDecorr);
            else
                data = decorrenza.addMonths(p.DiffGgRata1DaDecorr / 30);
        } else {
            data = data.addMonths(p.IntervalloMesiTraRate);
        }
        // Without this, monthly steps from 31 January would go to 28 February and then stay on the
        // 28th; here March gives the 31st.
        if (regolaFineMese)
            data = FineMese(data);

        TScadenza s;
        s.NumeroRata = int16_t(i);
        // The moved date is stored but not carried on: the next instalment counts from the unmoved
        // one, so an excluded month delays just its own instalment.
        s.DataScadenza = Sposta(data, p, fineMese);
        // PrimaRataSoloIva wins when both flags are set. For a total of 122 with VAT 22 in 3
        // instalments, IvaSuPrimaRata gives 55.34, 33.33 and 33.33, while PrimaRataSoloIva gives
        // 22, 50 and 50.
        if (i == 1)
            s.Importo = p.PrimaRataSoloIva ? iva + resto : (p.IvaSuPrimaRata ? quota + resto + iva : quota + resto);
        else
            s.Importo = quota;
        s.CodiceNsBanca = nsBanca;
        risultato.push_back(std::move(s));
    }
    scadenze = std::move(risultato);
}

QDate CalcolaScadenzeDocumento(const TPagamento &pagamento, int32_t nsBanca, const Importo &totale,
                               const Importo &iva, const QDate &dataDocumento, ArrayOfScadenze &scadenze)
{
    // Needed here as well, since without a start date CalcolaScadenze is not called and old
    // instalments would remain.
    scadenze.clear();
    const QDate decorrenza = CalcolaDecorrenza(pagamento, dataDocumento);
    if (decorrenza.isValid())
        CalcolaScadenze(pagamento, nsBanca, totale, iva, decorrenza, scadenze);
    return decorrenza;
}

} // namespace schedule
