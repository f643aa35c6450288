#pragma once
// The VAT summary of one register and period: the registrations of the
// register in the period with their VAT lines, totalled per VAT code, with
// the deductible and non-deductible VAT of purchase registers by both
// methods (ComponiDatiStampa), and its consolidation into RIASSIVA, one row
// per year, period, register and VAT code (CheckRiassIva). The VAT register
// print lays the composed data out; the annual VAT print, the settlement
// and its communication read RIASSIVA.
//
// Every amount is exact (platform::Importo): the summary compares with the
// stored rows without tolerance, and the even-cent rounding of the
// non-deductible VAT by percentage is the rounding of the exact product.

#include "platform/core/Importo.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace db {
class Database;
}

namespace fiscal {

using platform::Importo;

// --- register key -----------------------------------------------------------
// A VAT register travels as one integer: its code character in the low
// byte, its number in the high 16 bits. A key with code 0 or number 0 names
// no register.
int CodiceNumeroToRegIva(QChar codice, int numero);
QChar CodiceRegIva(int chiave);
int NumeroRegIva(int chiave);
bool ChiaveRegIvaValida(int chiave);

// --- period -----------------------------------------------------------------
// Periodicity: 1 monthly, 2 quarterly. The first month of a quarter is
// 1, 4, 7 or 10.
constexpr int PeriodicitaMensile = 1;
constexpr int PeriodicitaTrimestrale = 2;

// --- composed data ------------------------------------------------------------
struct TDatiMovimenti {
    QString DescrizioneIva; // short description, "*" appended when excluded
    Importo Imponibile;     // signed
    Importo Imposta;        // signed
};

struct TDatiRegistrazione {
    int NProtocollo = 0;
    QDate DataRegistrazione;
    QString CodicePersona;
    QString RagSoc;
    QString PartitaIva;
    QString Causale;
    QString NDocumento;
    QString DataDocumento; // dd/MM/yyyy, empty without a date
    Importo ImportoRegistrazione;
    Importo ImportoInValuta;
    std::vector<TDatiMovimenti> Movimenti;
};

struct TDatiRiepilogoIVA {
    QString CodiceIva;
    QString Descrizione; // "*" appended when excluded from the VAT communication
    Importo Aliquota;
    Importo PercIndetraibilita;
    Importo Imponibile;
    Importo Imposta; // split-payment VAT not included
    Importo DetraibileMetodo1;
    Importo IndetraibileMetodo1;
    Importo DetraibileMetodo0;
    Importo IndetraibileMetodo0;
    bool SplitPayment = false;
    Importo IvaSplitPayment;
    bool Escluso = false;
};
using ArrayOfDatiRiepilogoIVA = std::vector<TDatiRiepilogoIVA>;

struct TDatiStampa {
    std::vector<TDatiRegistrazione> Registrazioni; // protocol order
    ArrayOfDatiRiepilogoIVA Riepilogo;            // code order
    bool CodiceEsclusoPresente = false;
};

// Empties the registrations (and their VAT lines) and the summary, and
// clears the flag.
void ResetDatiStampa(TDatiStampa &dati);

// --- the computation, without the database ------------------------------------
// A VAT code as read from CODIVA.
struct CodiceIva {
    QString Codice;
    QString DescrizioneRidotta;
    Importo Aliquota;
    Importo PercIndetraibilita;
    bool EsclComunicazIva = false;
    bool SplitPayment = false; // ESIGIBILITAIVA "S"
};

// One journal row of a registration.
struct RigaGiornale {
    QString Conto;
    QString DareAvere;
    Importo Imponibile;
    Importo Imposta;
    Importo ImportoTotale;
    // The row's VAT code as found in CODIVA; empty when the row has none or
    // the code is not in CODIVA (no VAT line).
    QString CodiceIva;
};

// The summary of one register and period built registration by
// registration (steps of the composition after the selection). `tipoIva`
// is the register type: 'C' purchases, 'D' sales, anything else none.
class ComposizioneRiepilogo {
public:
    ComposizioneRiepilogo(QChar tipoIva, const QString &contoErarioIvaAcq);

    // The summary's entries: every code used by the period's rows, in code
    // order (numeric codes by value). Call before the registrations.
    void ImpostaCodici(std::vector<CodiceIva> codici, TDatiStampa &dati);
    // One registration (its header fields filled), with its rows in row
    // order: VAT lines, summary totals, deductible VAT by method 1 with the
    // adjustment to the VAT posted on the purchase VAT account, and the sign
    // of the amount of a credit note.
    void AggiungiRegistrazione(TDatiStampa &dati, TDatiRegistrazione registrazione,
                               const std::vector<RigaGiornale> &righe);
    // Method 0 and the non-deductible VAT of method 1, purchase registers
    // only.
    void Concludi(TDatiStampa &dati) const;
    // The lines of the warning about entries whose deductible VAT differs
    // between the methods ("- Differenza di ... su IVA "..."").
    static QStringList Differenze(const TDatiStampa &dati);

    QChar TipoIva() const { return m_tipoIva; }

private:
    int indiceCodice(const TDatiStampa &dati, const QString &codice) const;
    QChar m_tipoIva;
    QString m_conto;
};

// The sign of a row in a register of type `tipoIva`.
int SegnoRiga(QChar tipoIva, const QString &dareAvere);
// The non-deductible VAT of an amount by percentage (method 0): the VAT
// itself at 100 %, else VAT x percentage / 100 to the cent, an exact half
// cent to the even cent.
Importo IndetraibilePercentuale(const Importo &imposta, const Importo &percentuale);

// --- composition from the journal -------------------------------------------
class ComponiDatiStampa {
public:
    // `metodo`: MetodoCalcoloIVADetr (0 or 1); `contoErarioIvaAcq`: the
    // purchase VAT account; `competenza`: "Considera competenza
    // registrazioni" (the VAT period stored on a registration, else its
    // registration date).
    ComponiDatiStampa(db::Database &archivio, int metodo, const QString &contoErarioIvaAcq, bool competenza = true);

    // Fills `dati` for the register and period, reading the journal in one
    // statement in a read-only transaction of its own; `progresso` (may be
    // empty) gets 0 to 100. With method 1, differences between the methods
    // are shown as a warning. Database errors pass (db::Error).
    void Esegui(int chiaveRegistro, int anno, TDatiStampa &dati, const std::function<void(int)> &progresso,
                int periodicita, int primoMese);

    // The register type (TIPOREG.TIPOIVA of the code; empty when none).
    QChar TipoIva() const { return m_tipoIva; }

private:
    db::Database &m_db;
    int m_metodo;
    QString m_conto;
    bool m_competenza;
    QChar m_tipoIva;
};

// --- RIASSIVA -------------------------------------------------------------------
struct RigaRiassIva {
    QString CodiceIva;
    Importo Aliquota;
    QString DescrizioneIva;
    Importo PercIndetraibilita;
    Importo Imponibile;
    Importo Imposta;
    Importo ImpostaDetraibile;     // method 1
    Importo ImpostaDetraibilePerc; // method 0
    int LiquidazioneEffettuata = 0;
    int Blocco = 0;
};

// The stored rows of a register, year and period (first month), in code
// order, read in a read-only transaction of its own.
std::vector<RigaRiassIva> LeggiRiassIva(db::Database &archivio, int chiaveRegistro, int anno, int primoMese);

// Whether the stored rows differ from the computed summary (count, a stored
// code without its entry, or any of the compared amounts; the description
// is not compared).
bool RiassIvaVariato(const std::vector<RigaRiassIva> &memorizzate, const ArrayOfDatiRiepilogoIVA &riepilogo);

class CheckRiassIva {
public:
    enum class Esito {
        Scritto,          // the summary was (re)written
        VariatoBloccato,  // changed, but locked: nothing written
        NonConfermato,    // changed, the user said No: nothing written
        Errore,           // the write failed and was undone
    };
    explicit CheckRiassIva(db::Database &archivio) : m_db(archivio) {}

    // Compares the computed summary with the stored rows of the register,
    // year and period and rewrites them in a transaction of its own, asking
    // the user when they changed and refusing when they are locked. An
    // unchanged summary is rewritten with the lock and settlement marks of
    // its stored rows.
    Esito Esegui(int chiaveRegistro, int anno, int primoMese, const ArrayOfDatiRiepilogoIVA &riepilogo);

private:
    db::Database &m_db;
};

} // namespace fiscal
