/*
 * Holds the rules of the periodic VAT settlement that need no window: reading typed amounts,
 * interest, company settings, the carry-over from the previous period and period names. The
 * functions keep no state; settings are pulled through a lookup function and questions go through
 * the Interlocutore passed in. For the carry-over, DecidiRiporto computes credit and plafond with
 * CreditoDaRiportare and PlafondDaRiportare, compares them with the current values, and returns a
 * Riporto without storing anything itself. A caller writes it only when scrive() says so.
 */
#include "fiscal/LiquidazioneIva.h"

#include "platform/core/ImportoDigitato.h"

namespace fiscal::liq {

using platform::Rounding;

void ResetDatiStampa(TDatiStampa &dati)
{
    dati = TDatiStampa{};
}

namespace {

// The settlement's amount boxes: a "." is a thousands separator only where
// it can be one ("1.234", "1.234,56"); elsewhere it is the keypad's decimal
// point ("12.34"), never dropped. Empty: 0.
std::optional<Importo> leggiImporto(const QString &testo)
{
    if (testo.trimmed().isEmpty())
        return Importo();
    return platform::parseTyped(testo, platform::LonePoint::GroupWhereInPlace);
}

} // namespace

// Unreadable text and a typed zero both come back as 0, so a caller that must tell them apart asks
// ImportoValido first.
Importo ConvertiImporto(const QString &testo)
{
    return leggiImporto(testo).value_or(Importo());
}

bool ImportoValido(const QString &testo)
{
    return leggiImporto(testo).has_value();
}

// Only exact half cents go to the even cent: 1% of 12.50 is 0.125 and gives 0.12, 1% of 13.50 is
// 0.135 and gives 0.14.
Importo Interessi(const Importo &daPagare, const Importo &percentuale)
{
    return daPagare.percent(percentuale, 2, Rounding::HalfEven);
}

ImpostazioniLiq ImpostazioniLiq::leggi(const std::function<QString(const QString &)> &valore)
{
    ImpostazioniLiq i;
    // Only "T" means quarterly; an empty or different setting falls back to monthly.
    i.periodicita = valore(QStringLiteral("TipoLiqIva")).trimmed() == QLatin1String("T") ? 2 : 1;
    // Stored as the settings window reads it: its "." is the keypad's.
    i.percProRata = Importo::parseTyped(valore(QStringLiteral("PercProRata"))).value_or(Importo());
    // toInt gives 0 for empty or non-numeric text, so a missing setting takes the meaning of 0.
    i.tipoPercProRata = valore(QStringLiteral("TipoPercProRata")).trimmed().toInt();
    i.metodoCalcoloIVADetr = valore(QStringLiteral("MetodoCalcoloIVADetr")).trimmed().toInt();
    i.evidenziaIntra = valore(QStringLiteral("EvidenziaIntra")).trimmed() == QLatin1String("1");
    i.ivaEsigDiff = valore(QStringLiteral("IvaEsigDiff")).trimmed() == QLatin1String("1");
    i.gestFTFuoriMese = valore(QStringLiteral("AbilitaGestFTFuoriMese")).trimmed() == QLatin1String("1");
    return i;
}

Importo CreditoDaRiportare(const PeriodoPrecedente &p)
{
    // With a pro-rata, the reduced credit replaces the full one. For example, 100 carried + 500
    // credit - 450 debit - 50 refund leaves 100; with a debit of 700 the sum is -150 and nothing
    // is carried.
    const Importo credito = p.creditoPrecedente +
                            (p.proRata > Importo() ? p.impostaACreditoProRata : p.impostaACredito) +
                            p.esigDiffDetrazione - p.esigDiffAddizione - p.impostaADebito - p.rimborsoRichiesto -
                            p.importoCompensato;
    return credito.isNegative() ? Importo() : credito;
}

Importo PlafondDaRiportare(const PeriodoPrecedente &p)
{
    return p.plafondIniziale - p.plafondUtilizzato;
}

Riporto DecidiRiporto(const std::optional<PeriodoPrecedente> &precedente, bool disabilitato, const Importo &credito,
                      const Importo &plafond, int mese, const platform::Interlocutore &interlocutore)
{
    Riporto r;
    r.disabilita = disabilitato;
    if (!precedente)
        return r;
    // A credit already put in compensation must not be carried again, so the carry-over is
    // switched off here, with a warning only if the user had not done so already.
    if (precedente->mettiInCompensazione) {
        if (!disabilitato) {
            interlocutore.Avvisa(QStringLiteral("Attenzione: nel periodo precedente c'è stata una messa in "
                                                "compensazione dell'IVA. Procedo a disabilitare il riporto credito "
                                                "precedente."));
            r.disabilita = true;
        }
        return r;
    }
    if (disabilitato)
        return r;
    const Importo nuovoCredito = CreditoDaRiportare(*precedente);
    const Importo nuovoPlafond = PlafondDaRiportare(*precedente);
    // Nothing would change, so the user is not asked.
    if (nuovoCredito == credito && nuovoPlafond == plafond)
        return r;
    if (!interlocutore.Chiedi(platform::Domanda{QStringLiteral("Attenzione: riporto i dati della liquidazione IVA "
                                                               "precedente?\r(IVA a credito, plafond disponibile)"),
                                                true, true}))
        return r;
    r.credito = nuovoCredito;
    r.plafond = nuovoPlafond;
    // The yes clears only the plafond, which is then left unwritten rather than set to 0; the
    // credit is still carried.
    if (mese == 1 && interlocutore.Chiedi(QStringLiteral("Siamo in gennaio: annullo riporto plafond?")))
        r.plafond.reset();
    return r;
}

QString NomePeriodo(int mese, int periodicita)
{
    const QStringList nomi = NomiPeriodi(periodicita);
    if (periodicita == 2) {
        // The bounds protect the index as well: 13 would pass the remainder test but give index 4.
        // Month 7 gives (7 - 1) / 3 = 2, the third quarter.
        if (mese < 1 || mese > 10 || (mese - 1) % 3 != 0)
            return QString();
        return nomi[(mese - 1) / 3];
    }
    return mese >= 1 && mese <= 12 ? nomi[mese - 1] : QString();
}

QStringList NomiPeriodi(int periodicita)
{
    if (periodicita == 2)
        return {QStringLiteral("1° Trimestre (Gen.-Mar.)"), QStringLiteral("2° Trimestre (Apr.-Giu.)"),
                QStringLiteral("3° Trimestre (Lug.-Set.)"), QStringLiteral("4° Trimestre (Ott.-Dic.)")};
    return {QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),
            QStringLiteral("Aprile"),  QStringLiteral("Maggio"),   QStringLiteral("Giugno"),
            QStringLiteral("Luglio"),  QStringLiteral("Agosto"),   QStringLiteral("Settembre"),
            QStringLiteral("Ottobre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre")};
}

} // namespace fiscal::liq
