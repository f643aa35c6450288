/*
 * Computes one period's VAT settlement from register summaries already in memory, without touching
 * the database. The row loop splits each tax amount and adds up debit, credit and plafond;
 * pro-rata and the December advance then give the effective credit, from which the balance, the
 * remaining credit and the amount due follow. The steps read fields of d set by earlier ones, so
 * their order matters. The print data goes into d, while the returned record carries the period's
 * amounts.
 */
#include "fiscal/CalcoloLiquidazione.h"

#include <cmath>

namespace fiscal::liq {

using platform::Rounding;

// The difference is the stored deductible tax minus the computed one, so it is negative when less
// was stored than the percentage gives.
QString CalcoloLiquidazione::TestoNota(QChar tipo, int numero, const QString &descrizioneIva,
                                       const Importo &differenza)
{
    return QStringLiteral("Nota: la differenza fra imposta detr. teorica e reale nel registro ") + tipo +
           QStringLiteral(" ") + QString::number(numero) + QStringLiteral(" tipo ") + QStringLiteral("imposta ") +
           descrizioneIva + QStringLiteral(" è di ") + differenza.format(QStringLiteral("###,###,##0.00")) +
           QStringLiteral(" euro");
}

ImportiLiquidazione CalcoloLiquidazione::Calcola(const std::vector<RegistroRiassunto> &registri,
                                                 const ImpostazioniLiq &imp, const ValoriPeriodo &v, TDatiStampa &d,
                                                 const Nota &nota, const Avanzamento &avanzamento)
{
    if (avanzamento)
        avanzamento(0);
    ResetDatiStampa(d);
    const bool conProRata = v.proRata > Importo();
    Importo plafondUsato;
    const Importo cento(100);

    int posizione = 0;
    for (const RegistroRiassunto &r : registri) {
        ++posizione;
        if (avanzamento)
            avanzamento(int(std::lround(100.0 * posizione / double(registri.size()))));
        TDatiRegIva reg;
        reg.TipoRegistro = r.tipo;
        reg.NumeroRegistro = r.numero;
        reg.Descrizione = r.descrizione;
        reg.IvaADebito = r.ivaADebito;
        for (const RigaRiassunto &g : r.righe) {
            // A tax of 100.00 at 40 percent gives 40.00 non-deductible and 60.00 deductible. At
            // exactly 100 the whole tax is taken without rounding, which leaves a deductible part
            // of zero.
            Importo indetraibile = g.percIndetraibilita == cento
                                       ? g.imposta
                                       : g.imposta.percent(g.percIndetraibilita, 2, Rounding::HalfAwayFromZero);
            Importo detraibile = g.imposta - indetraibile;
            // A stored amount other than zero wins over the computed one: with 59.99 stored
            // against 60.00, the note reports a difference of -0.01 and the split becomes 59.99
            // and 40.01. A stored zero counts as absent and keeps the computed split.
            if (!g.impostaDetr.isZero() && g.impostaDetr != detraibile) {
                if (nota)
                    nota(TestoNota(r.tipo, r.numero, g.descrizioneIva, g.impostaDetr - detraibile));
                detraibile = g.impostaDetr;
                indetraibile = g.imposta - detraibile;
            }
            TDatiRiepilogoIVA riga;
            riga.DescrizioneIVA = g.descrizioneIva;
            riga.Aliquota = g.aliquota;
            riga.PercIndetraibilita = g.percIndetraibilita;
            riga.Imponibile = g.imponibile;
            riga.Imposta = g.imposta;
            if (r.ivaADebito) {
                d.ImpostaADebito += g.imposta;
                (r.intra ? d.ImpostaADebitoIntra : d.ImpostaADebitoNoIntra) += g.imposta;
            } else {
                riga.ImpostaDetr = detraibile;
                riga.ImpostaIndetr = indetraibile;
                d.ImpostaACredito += detraibile;
                (r.intra ? d.ImpostaACreditoIntra : d.ImpostaACreditoNoIntra) += detraibile;
                // Only rows of credit registers use up the plafond, and they do so by taxable
                // amount, not by tax.
                if (g.gestionePlafond)
                    plafondUsato += g.imponibile;
            }
            reg.Righe.push_back(riga);
            reg.TotImponibile += g.imponibile;
            reg.TotImposta += g.imposta;
            reg.TotImpostaDetr += detraibile;
            reg.TotImpostaIndetr += indetraibile;
        }
        d.Registri.push_back(std::move(reg));
    }
    // Pro-rata on the deductible VAT of the period: the percentage is the
    // deductible share (kind 0) or the non-deductible one.
    if (conProRata)
        d.ImpostaACreditoProRata = d.ImpostaACredito.percent(imp.tipoPercProRata != 0 ? cento - v.proRata : v.proRata,
                                                             2, Rounding::HalfAwayFromZero);
    // The advance is added after the percentage so that pro-rata does not reduce it: a credit of
    // 1000 at 80 percent (kind 0) with an advance of 50 gives 850. In that case ImpostaACredito
    // stays without the advance.
    if (conProRata)
        d.ImpostaACreditoProRata += v.accontoDicembre;
    else
        d.ImpostaACredito += v.accontoDicembre;
    d.ImpostaACreditoEffettiva = conProRata ? d.ImpostaACreditoProRata : d.ImpostaACredito;

    // Equal amounts take the second branch and give a debit balance of zero.
    if (d.ImpostaADebito < d.ImpostaACreditoEffettiva)
        d.SaldoCredito = d.ImpostaACreditoEffettiva - d.ImpostaADebito;
    else
        d.SaldoDebito = d.ImpostaADebito - d.ImpostaACreditoEffettiva;

    // Not floored at zero, unlike the amount due: a negative value means the debit exceeds the
    // credit at hand.
    d.CreditoResiduo =
        v.creditoPrecedente + d.ImpostaACreditoEffettiva - d.ImpostaADebito - v.rimborsoRichiesto - v.importoCompensato;

    // Refund and compensation are added back because they use up the previous credit: 1000 due,
    // 300 of credit and 100 compensated give 800. A result below zero becomes zero.
    const auto correzioni = [&](Importo x) {
        x = x - v.creditoPrecedente + v.rimborsoRichiesto + v.importoCompensato;
        if (imp.ivaEsigDiff)
            x = x - v.esigDiffDetrazione + v.esigDiffAddizione;
        if (imp.gestFTFuoriMese)
            x = x - v.ftFuoriMeseDetrazione + v.ftFuoriMeseAddizione;
        return x.isNegative() ? Importo() : x;
    };
    // With evidenziaIntra the printed amount leaves out the intra registers, and with them
    // pro-rata and the December advance, which the NoIntra fields do not include.
    d.DaPagare = correzioni(imp.evidenziaIntra ? d.ImpostaADebitoNoIntra - d.ImpostaACreditoNoIntra
                                               : d.ImpostaADebito - d.ImpostaACreditoEffettiva);

    // Use is capped at the initial plafond: 1200 against 1000 counts as 1000 and leaves a residue
    // of zero.
    d.PlafondUtilizzato = plafondUsato < v.plafondIniziale ? plafondUsato : v.plafondIniziale;
    d.PlafondResiduo = v.plafondIniziale - d.PlafondUtilizzato;

    ImportiLiquidazione out;
    out.impostaACredito = d.ImpostaACredito;
    out.impostaACreditoProRata = d.ImpostaACreditoProRata;
    out.impostaADebito = d.ImpostaADebito;
    out.plafondUtilizzato = d.PlafondUtilizzato;
    // Computed again on the full totals, so it can differ from d.DaPagare when evidenziaIntra is
    // set.
    out.impostaDaPagare = correzioni(d.ImpostaADebito - d.ImpostaACreditoEffettiva);
    out.impostaDaPagareInt = out.impostaDaPagare;
    // Interest is worked out on the amount already floored at zero; with another periodicity or a
    // zero rate the two amounts are equal.
    if (imp.periodicita == 2 && !v.percInteressi.isZero())
        out.impostaDaPagareInt = out.impostaDaPagare + Interessi(out.impostaDaPagare, v.percInteressi);
    // With no registers the loop reports nothing, so this call is what brings progress to 100.
    if (avanzamento)
        avanzamento(100);
    return out;
}

} // namespace fiscal::liq
