#pragma once
// The year-end closing: the economic accounts moved to profit and loss, the
// profit or loss to its account, the patrimonial accounts closed to the
// closing balance and, with an opening date, reopened from the opening
// balance; then one row of LOGCHIUAPECONT. The registrations and the log row
// are written in ONE transaction and commit together: a failure leaves
// journal, chart totals and log as they were.

#include "ledger/TRegistrazione.h"
#include "platform/core/Importo.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }

namespace fiscal::chiusura {

using platform::Importo;

// The company settings of the closing (TABX, company-wide), codes as stored.
struct Impostazioni {
    QString profittiPerdite;   // ProfittiPerditeConto
    QString utile;             // UtileEsercizioConto
    QString perdita;           // PerditaEsercizioConto
    QString bilancioChiusura;  // BilancioChiusuraConto
    QString bilancioApertura;  // BilancioAperturaConto
    QString cauGiroContiEc;    // CauGiroContiEc
    QString cauProfPerAUtPer;  // CauProfPerAUtPer
    QString cauChiuConPat;     // CauChiuConPat
    QString cauApConPat;       // CauApConPat
};
Impostazioni LeggiImpostazioni(ledger::TDataModuleQuadrel &dm);

// An account's balance of the period being closed, on its larger side.
struct SaldoConto {
    QString codice;
    Importo dare;  // SALDOAPERTURADARE
    Importo avere; // SALDOAPERTURAAVERE
};

// The registrations of a closing, numbered in the order they are written:
// the economic accounts to profit and loss (their Dare, then their Avere
// balances), profit and loss to the profit or the loss account, the
// patrimonial accounts to the closing balance (Dare, then Avere), and with
// a valid opening date the two reopenings.
enum RegistrazioneChiusura {
    EconomiciInDare = 1,
    EconomiciInAvere,
    GiroUtilePerdita,
    PatrimonialiInDare,
    PatrimonialiInAvere,
    RiaperturaDare,
    RiaperturaAvere,
};

// Registrations EconomiciInDare to PatrimonialiInAvere (and the reopenings
// with a valid opening date) of a closing, in the order they are written. Amounts are added as read, without rounding.
std::vector<ledger::TRegistrazione> CostruisciRegistrazioni(const Impostazioni &imp,
                                                    const std::vector<SaldoConto> &economici,
                                                    const std::vector<SaldoConto> &patrimoniali,
                                                    const QDate &chiusura, const QDate &apertura);

// The steps of a run, in their order: told to the caller as they start,
// with their number of the run's steps as the user reads it (NumeroPasso).
// Without a reopening there is no Apertura nor Progressivi, and the log row
// is step 6.
enum class PassoChiusura {
    Inizializzazione,
    SaldiAnnoPrecedente,
    GiroEconomici,
    GiroUtilePerdita,
    GiroPatrimoniali,
    Apertura,
    Storicizzazione,
    Progressivi,
};
int NumeroPasso(PassoChiusura passo, bool riapertura);
// Whether a step is long enough for a progress bar: the balances' and the
// running totals' loops, the accounts read and the assets' entries.
bool ConAvanzamento(PassoChiusura passo);

// What a run needs once the checks passed.
struct Richiesta {
    QDate chiusura;
    QDate apertura;        // null: no reopening
    QDate inizioPeriodo;   // null: no lower bound
    Impostazioni imp;
    // The user's entries on the closing's reasons and dates (no closing
    // wrote them): named to the user, left where they are.
    QStringList estranee;
    bool riapertura() const { return apertura.isValid(); }
    int passi() const { return riapertura() ? 8 : 6; }
};

// A failure of the run with the message to show. `scritto` is true when the
// closing was committed and only the later recalculation failed; `regola`
// when a rule of the books (a closed or printed period) refused an entry,
// which the user corrects, rather than a fault.
struct ErroreChiusura : std::runtime_error {
    ErroreChiusura(const QString &m, bool s, bool r = false)
        : std::runtime_error(m.toStdString()), messaggio(m), scritto(s), regola(r)
    {
    }
    QString messaggio;
    bool scritto;
    bool regola;
};

class ChiusuraConti {
public:
    explicit ChiusuraConti(ledger::TDataModuleQuadrel &dataModule);

    // Checks 1 to 7 over the two dates as typed (dd/mm/yyyy; the opening
    // may be empty). The first failure's warning text, or empty when the
    // run may start (then `richiesta` is filled).
    QString Controlla(const QString &testoChiusura, const QString &testoApertura, Richiesta &richiesta);
    // The sentence that names the user's entries on the closing's reasons
    // and dates (Richiesta::estranee), added to the run's question; empty
    // when there are none.
    static QString AvvisoEstranee(const Richiesta &richiesta);

    // The run, one closing at a time per archive: the registrations, the
    // log row and the chart's totals commit together at its end. Checks 4
    // and 5 are made again once the run holds its turn, and the period
    // starts after the latest closing as the log has it then (check 7 made
    // again when that moved it). `passo(p, numero, titolo)` is told each
    // step; `avanzamento` (optional) is told the loops' percentage done.
    // Throws ErroreChiusura.
    void Esegui(const Richiesta &richiesta,
                const std::function<void(PassoChiusura, int, const QString &)> &passo = {},
                const std::function<void(int)> &avanzamento = {});

    // What the run's message would be for a database error at registration n.
    static QString MessaggioRegistrazione(int n);
    // The message of a run that finds another closing running.
    static QString MessaggioAltraChiusura();

private:
    ledger::TDataModuleQuadrel &m_dm;
};

} // namespace fiscal::chiusura
