#pragma once
// The balance engine: over a range of registrations, the totals of every
// mastro, conto and (on request) sottoconto of the balance sheet ("PA",
// "PP") and of the profit-and-loss account ("ER", "EC"); printed with the
// template StBilancio.LST or written as a ";" separated file (CP1252, CR LF),
// converted to a spreadsheet on request. The range is read once, grouped
// per account, and rolled up to conti and mastri in memory.

#include "platform/core/Importo.h"
#include "platform/core/Interlocutore.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }
namespace report {
class Engine;
}
namespace stampa {
class TStQXVStampa2;
}

using platform::Importo;

namespace fiscal {

struct TBil_DatiSottoconto {
    QString Codice; // mastro + conto + sottoconto, 11 characters
    QString Descrizione;
    Importo AperturaDare, AperturaAvere;
    Importo TotaleDare, TotaleAvere;
    Importo SaldoDare, SaldoAvere; // rounded to the cent, ties to even
    Importo Valore;                // with the nature's sign
};

struct TBil_DatiConto {
    QString Codice; // mastro + conto, 5 characters
    QString Descrizione;
    Importo Valore;
    std::vector<TBil_DatiSottoconto> Sottoconti;
    int NumeroSottoconti = 0; // groups of the range under it, expanded or not
};

struct TBil_DatiMastro {
    QString Codice; // 2 characters
    QString Descrizione;
    Importo Valore;
    std::vector<TBil_DatiConto> Conti;
};

struct TBil_DatiNatura {
    std::vector<TBil_DatiMastro> Mastri;
    Importo Totale;
};

// The four natures: PA, PP, ER, EC.
struct TBil_DatiBilancio {
    TBil_DatiNatura PA, PP, ER, EC;
};

class TBilancio : public QObject {
    Q_OBJECT
public:
    TBilancio(QObject *owner, ledger::TDataModuleQuadrel &dataModule);
    ~TBilancio() override;

    // --- options ---
    QDate DataInizio;   // null: no lower bound
    int NRegInizio = 0; // with DataInizio: first registration number of that day
    QDate DataFine;     // null: no upper bound
    int NRegFine = 0;
    bool Patrimoniale = true;
    bool Economico = false;
    bool Sottoconti = false;
    bool Clienti = false;
    bool Fornitori = false;
    bool EscludiZero = false;
    bool NascondiProgressivi = false;
    bool NascondiSaldi = true;
    bool NascondiSaldiApertura = true;
    int Esposizione = 0; // kept, not used
    int Formato = 0;     // 0 text file, 1 spreadsheet
    QString NomeFile;
    // Told the percentage done (0 to 100) as the accounts are computed.
    std::function<void(int)> Avanzamento;
    report::Engine *Motore = nullptr; // tests: a recording engine

    TBil_DatiBilancio Dati;

    void Reset();
    // False (after the notice to `interlocutore`) when a row of the range
    // names a VAT code that CODIVA does not know.
    bool CheckCodiciIva(const platform::Interlocutore &interlocutore);
    // True when at least one nature has a mastro.
    bool Calcola(bool perExport);
    // The print job of the computed data (the print dialog not shown).
    std::unique_ptr<stampa::TStQXVStampa2> PreparaStampa();
    // Throws std::runtime_error when the file cannot be written, db::Error
    // when the text file cannot be converted into the spreadsheet.
    bool EsportaCSV();
    // The text file EsportaCSV writes.
    QString FileTesto() const;

private:
    ledger::TDataModuleQuadrel &m_dm;
};

} // namespace fiscal
