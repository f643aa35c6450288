#pragma once
// The periodic VAT settlement of one month or quarter, without a window: the
// carry-over of the previous period's credit and plafond, what the
// computation per register and VAT code from the consolidated summary
// (RIASSIVA) reads and gives (the computation: CalcoloLiquidazione.h), and the
// record the settlement print lays out. Every amount is exact
// (platform::Importo); the three roundings are those of the settlement:
// halves away from zero for the non-deductible VAT and the pro-rata, the
// even cent for the interest of a quarterly payer.
//
// The records here are the settlement's own; the VAT register print has
// records of the same names in fiscal:: with other fields.

#include "platform/core/Importo.h"
#include "platform/core/Interlocutore.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace fiscal::liq {

using platform::Importo;

// --- the record of the print ---------------------------------------------------
struct TDatiRiepilogoIVA {
    QString DescrizioneIVA;
    Importo Aliquota;
    Importo PercIndetraibilita;
    Importo Imponibile;
    Importo Imposta;
    Importo ImpostaDetr;   // 0 on a register of VAT owed
    Importo ImpostaIndetr; // 0 on a register of VAT owed
};

struct TDatiRegIva {
    QChar TipoRegistro;
    int NumeroRegistro = 0;
    QString Descrizione;
    std::vector<TDatiRiepilogoIVA> Righe;
    bool IvaADebito = false;
    Importo TotImponibile;
    Importo TotImposta;
    Importo TotImpostaDetr;   // also on a register of VAT owed
    Importo TotImpostaIndetr;
};

struct TDatiStampa {
    Importo ImpostaADebito;
    Importo ImpostaADebitoNoIntra;
    Importo ImpostaADebitoIntra;
    Importo ImpostaACredito;
    Importo ImpostaACreditoIntra;
    Importo ImpostaACreditoNoIntra;
    Importo ImpostaACreditoProRata;
    Importo ImpostaACreditoEffettiva;
    Importo CreditoResiduo;
    Importo DaPagare;
    Importo SaldoDebito;
    Importo SaldoCredito;
    Importo PlafondUtilizzato;
    Importo PlafondResiduo;
    std::vector<TDatiRegIva> Registri;
};

void ResetDatiStampa(TDatiStampa &dati);

// --- typed amounts ---------------------------------------------------------------
// An amount typed in a settlement box, with the decimal ","; a "." counts
// as a thousands separator where it stands in one's place ("1.234",
// "1.234,56") and as the decimal point elsewhere ("12.34", "1.5");
// empty or unreadable: 0.
Importo ConvertiImporto(const QString &testo);
// True when the text is empty or an amount as ConvertiImporto reads it.
bool ImportoValido(const QString &testo);
// amount / 100 x percentage, to the cent with halves to the even cent.
Importo Interessi(const Importo &daPagare, const Importo &percentuale);

// --- settings ----------------------------------------------------------------------
struct ImpostazioniLiq {
    int periodicita = 1;        // 1 monthly, 2 quarterly ("T")
    Importo percProRata;        // proposed for a new period
    int tipoPercProRata = 0;    // 0: the percentage is the deductible share
    int metodoCalcoloIVADetr = 0; // 1: RIASSIVA.IMPOSTADETRAIBILE, else ...PERC
    bool evidenziaIntra = false;
    bool ivaEsigDiff = false;
    bool gestFTFuoriMese = false;
    // From the company settings (the lookup gives a setting's text).
    static ImpostazioniLiq leggi(const std::function<QString(const QString &)> &valore);
};

// The values of the period the computation takes from the window.
struct ValoriPeriodo {
    Importo creditoPrecedente;
    Importo plafondIniziale;
    Importo proRata;
    Importo accontoDicembre;
    Importo rimborsoRichiesto;
    Importo importoCompensato;
    Importo esigDiffDetrazione;
    Importo esigDiffAddizione;
    Importo ftFuoriMeseDetrazione;
    Importo ftFuoriMeseAddizione;
    Importo percInteressi;
};

// --- the summary the computation reads -------------------------------------------
struct RigaRiassunto {
    QString descrizioneIva;
    Importo aliquota;
    Importo percIndetraibilita;
    Importo imponibile;
    Importo imposta;
    Importo impostaDetr; // the consolidated deductible VAT by the firm's method
    bool gestionePlafond = false;
};

struct RegistroRiassunto {
    QChar tipo;
    int numero = 0;
    QString descrizione;
    bool intra = false;
    bool ivaADebito = false; // register type of VAT owed ("D")
    std::vector<RigaRiassunto> righe;
};

// --- the computation -----------------------------------------------------------------
// The six amounts the computation stores in the period's row.
struct ImportiLiquidazione {
    Importo impostaACredito;
    Importo impostaACreditoProRata;
    Importo impostaADebito;
    Importo plafondUtilizzato;
    Importo impostaDaPagare;
    Importo impostaDaPagareInt;
};

// --- carry-over ----------------------------------------------------------------------
// The previous period's row, as far as the carry-over reads it (NULL as 0).
struct PeriodoPrecedente {
    bool mettiInCompensazione = false;
    Importo creditoPrecedente;
    Importo proRata;
    Importo impostaACredito;
    Importo impostaACreditoProRata;
    Importo esigDiffDetrazione;
    Importo esigDiffAddizione;
    Importo impostaADebito;
    Importo rimborsoRichiesto;
    Importo importoCompensato;
    Importo plafondIniziale;
    Importo plafondUtilizzato;
};

// The credit to carry (never negative) and the plafond to carry.
Importo CreditoDaRiportare(const PeriodoPrecedente &p);
Importo PlafondDaRiportare(const PeriodoPrecedente &p);

// What the carry-over writes in the current period.
struct Riporto {
    bool disabilita = false; // DISABRIPDATILIQPREC = 1
    std::optional<Importo> credito;
    std::optional<Importo> plafond;
    bool scrive() const { return disabilita || credito || plafond; }
};

// The carry-over's decision, asking `interlocutore` where the settlement
// asks: `disabilitato` is the check box, `credito` and `plafond` the
// window's values, `mese` the current period's month.
Riporto DecidiRiporto(const std::optional<PeriodoPrecedente> &precedente, bool disabilitato, const Importo &credito,
                      const Importo &plafond, int mese, const platform::Interlocutore &interlocutore);

// --- period names ------------------------------------------------------------------
// "Gennaio" ... "Dicembre" monthly; "1° Trimestre (Gen.-Mar.)" ... quarterly
// (months 1, 4, 7, 10; empty otherwise).
QString NomePeriodo(int mese, int periodicita);
QStringList NomiPeriodi(int periodicita);

} // namespace fiscal::liq
