/*
 * Builds a VAT summary in a TDatiStampa that the caller owns and passes to each step; the object
 * itself holds just the register type and the purchase VAT account. ImpostaCodici lays out one
 * entry per code, AggiungiRegistrazione then adds each registration's rows to those entries, and
 * Concludi derives the remaining figures once the totals are complete. Differenze comes last,
 * since it compares what the two methods left in the entries.
 */
#include "fiscal/ComposizioneRiepilogo.h"

#include <algorithm>

namespace fiscal {

// Gives 1 on the side where VAT normally grows, debit for purchases and credit for sales, so a
// credit note's rows come out negative. With another register type both sides give -1.
int SegnoRiga(QChar tipoIva, const QString &dareAvere)
{
    if (tipoIva == QLatin1Char('C'))
        return dareAvere == QLatin1String("D") ? 1 : -1;
    if (tipoIva == QLatin1Char('D'))
        return dareAvere == QLatin1String("A") ? 1 : -1;
    return -1;
}

Importo IndetraibilePercentuale(const Importo &imposta, const Importo &percentuale)
{
    // Returned unrounded so that nothing stays deductible: 10.005 rounded to the cent would be
    // 10.00 and leave 0.005.
    if (percentuale == Importo(100))
        return imposta;
    // Ties go to the even cent: 50 % of 0.25 is 0.125 and gives 0.12, while 50 % of 0.35 is 0.175
    // and gives 0.18.
    return imposta.percent(percentuale, 2, platform::Rounding::HalfEven);
}

namespace {

bool codiceMinore(const QString &a, const QString &b)
{
    bool na = false, nb = false;
    const qlonglong ia = a.toLongLong(&na), ib = b.toLongLong(&nb);
    // By value "9" comes before "10"; as text it would come after.
    if (na && nb)
        return ia < ib;
    if (na != nb)
        return na; // numbers first
    return a < b;
}

} // namespace

// The account is compared exactly with each row's, hence the trim; a blank setting becomes empty
// and matches no row.
ComposizioneRiepilogo::ComposizioneRiepilogo(QChar tipoIva, const QString &contoErarioIvaAcq)
    : m_tipoIva(tipoIva), m_conto(contoErarioIvaAcq.trimmed())
{
}

void ComposizioneRiepilogo::ImpostaCodici(std::vector<CodiceIva> codici, TDatiStampa &dati)
{
    std::stable_sort(codici.begin(), codici.end(),
                     [](const CodiceIva &a, const CodiceIva &b) { return codiceMinore(a.Codice, b.Codice); });
    dati.Riepilogo.clear();
    dati.Riepilogo.reserve(codici.size());
    for (const CodiceIva &c : codici) {
        // The sort is stable, so of identical neighbouring codes the first one received supplies
        // the description and the percentages.
        if (!dati.Riepilogo.empty() && dati.Riepilogo.back().CodiceIva == c.Codice)
            continue;
        TDatiRiepilogoIVA e;
        e.CodiceIva = c.Codice;
        e.Descrizione = c.DescrizioneRidotta;
        e.Escluso = c.EsclComunicazIva;
        // The asterisk becomes part of the description, so it also shows in the movements and in
        // the difference messages built from it.
        if (c.EsclComunicazIva) {
            e.Descrizione += QLatin1Char('*');
            dati.CodiceEsclusoPresente = true;
        }
        e.Aliquota = c.Aliquota;
        e.PercIndetraibilita = c.PercIndetraibilita;
        e.SplitPayment = c.SplitPayment;
        dati.Riepilogo.push_back(e);
    }
}

int ComposizioneRiepilogo::indiceCodice(const TDatiStampa &dati, const QString &codice) const
{
    for (size_t i = 0; i < dati.Riepilogo.size(); ++i)
        if (dati.Riepilogo[i].CodiceIva == codice)
            return int(i);
    return -1;
}

// Takes the registration by value, replaces its movements and moves it into the list, even when no
// row carries a VAT code. The summary entries are updated in place, so adding the same
// registration twice counts it twice.
void ComposizioneRiepilogo::AggiungiRegistrazione(TDatiStampa &dati, TDatiRegistrazione reg,
                                                  const std::vector<RigaGiornale> &righe)
{
    const bool acquisti = m_tipoIva == QLatin1Char('C');
    Importo calcolata; // E: deductible VAT computed from the lines
    Importo registrata; // P: VAT posted on the purchase VAT account
    int candidato[3] = {-1, -1, -1}; // (i) first code, (ii) first at 100 %, (iii) first between 0 and 100 %
    Importo sommaLinee;
    reg.Movimenti.clear();
    for (const RigaGiornale &r : righe) {
        const int s = SegnoRiga(m_tipoIva, r.DareAvere);
        const bool sulConto = acquisti && !m_conto.isEmpty() && r.Conto == m_conto;
        const int i = r.CodiceIva.isEmpty() ? -1 : indiceCodice(dati, r.CodiceIva);
        // A row without a summary entry yields no movement, but if it is on the VAT account its
        // whole amount is posted VAT.
        if (i < 0) {
            if (sulConto)
                registrata += r.ImportoTotale * s;
            continue;
        }
        TDatiRiepilogoIVA &e = dati.Riepilogo[size_t(i)];
        TDatiMovimenti m;
        m.DescrizioneIva = e.Descrizione;
        m.Imponibile = r.Imponibile * s;
        m.Imposta = r.Imposta * s;
        if (sulConto)
            registrata += r.Imposta * s;
        e.Imponibile += m.Imponibile;
        // Split payment VAT is kept in its own total and takes no part in the deductible
        // computation below.
        if (e.SplitPayment)
            e.IvaSplitPayment += m.Imposta;
        else
            e.Imposta += m.Imposta;
        if (acquisti && !e.SplitPayment) {
            if (candidato[0] < 0)
                candidato[0] = i;
            if (candidato[1] < 0 && e.PercIndetraibilita == Importo(100))
                candidato[1] = i;
            if (candidato[2] < 0 && e.PercIndetraibilita > Importo(0) && e.PercIndetraibilita < Importo(100))
                candidato[2] = i;
            // The line's deductible VAT to the cent: the line's VAT less its
            // non-deductible share, rounded as method 0 rounds it. Kept to
            // four decimals, a share of half a cent reached the summary,
            // whose print rounds each entry by itself while the settlement
            // adds the entries as stored: the two differed by a cent.
            const Importo d = m.Imposta - IndetraibilePercentuale(m.Imposta, e.PercIndetraibilita);
            // With 10.01 at 50 % the share is 5.005, rounded to 5.00, and 5.01 is deductible.
            e.DetraibileMetodo1 += d;
            calcolata += d;
        }
        sommaLinee += m.Imponibile + m.Imposta;
        reg.Movimenti.push_back(m);
    }
    // The sign is flipped, not forced: the amount is expected positive on arrival.
    if (sommaLinee < Importo(0))
        reg.ImportoRegistrazione = -reg.ImportoRegistrazione;
    // If the lines give 5.01 and the account shows 5.00, the 0.01 is taken off one entry so that
    // the total matches the posting. In a sales register both sums stay zero.
    const Importo diff = calcolata - registrata;
    if (!diff.isZero()) {
        // A partly deductible code is preferred, since rounding arises there; next a fully
        // non-deductible one, then the first used.
        const int c = candidato[2] >= 0 ? candidato[2] : candidato[1] >= 0 ? candidato[1] : candidato[0];
        if (c >= 0)
            dati.Riepilogo[size_t(c)].DetraibileMetodo1 -= diff;
    }
    dati.Registrazioni.push_back(std::move(reg));
}

// Must run after the last registration, because method 0 rounds once on each code's total whereas
// method 1 has already rounded line by line.
void ComposizioneRiepilogo::Concludi(TDatiStampa &dati) const
{
    if (m_tipoIva != QLatin1Char('C'))
        return;
    for (TDatiRiepilogoIVA &e : dati.Riepilogo) {
        if (e.SplitPayment)
            continue;
        // Two lines of 0.05 at 50 % make 0.10 here, so 0.05 is deductible; method 1 rounds each
        // share to 0.02 and reaches 0.06 before any adjustment.
        e.IndetraibileMetodo0 = IndetraibilePercentuale(e.Imposta, e.PercIndetraibilita);
        e.DetraibileMetodo0 = e.Imposta - e.IndetraibileMetodo0;
        e.IndetraibileMetodo1 = e.Imposta - e.DetraibileMetodo1;
    }
}

// Returns an empty list when the methods agree; the amount shown is method 0 less method 1, so it
// is negative when method 1 deducts more.
QStringList ComposizioneRiepilogo::Differenze(const TDatiStampa &dati)
{
    QStringList righe;
    for (const TDatiRiepilogoIVA &e : dati.Riepilogo)
        if (!e.SplitPayment && e.DetraibileMetodo0 != e.DetraibileMetodo1)
            righe << QStringLiteral("- Differenza di ") +
                         (e.DetraibileMetodo0 - e.DetraibileMetodo1).format(QStringLiteral("###,###,##0.00")) +
                         QStringLiteral(" su IVA \"") + e.Descrizione + QLatin1Char('"');
    return righe;
}

} // namespace fiscal
