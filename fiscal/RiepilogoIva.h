#pragma once
// The VAT summary of one register and period: the registrations of the
// register in the period with their VAT lines, totalled per VAT code, with
// the deductible and non-deductible VAT of purchase registers by both
// methods (composed by ComponiDatiStampa.h, computed by
// ComposizioneRiepilogo.h), and its consolidation into RIASSIVA, one row
// per year, period, register and VAT code (CheckRiassIva.h). The VAT
// register print lays the composed data out; the annual VAT print, the
// settlement and its communication read RIASSIVA.
//
// Every amount is exact (platform::Importo): the summary compares with the
// stored rows without tolerance, and the even-cent rounding of the
// non-deductible VAT by percentage is the rounding of the exact product.

#include "platform/core/Importo.h"

#include <QChar>
#include <QDate>
#include <QString>

#include <vector>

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
    qint64 CodiceInterno = 0; // the journal entry (PNOTA.CODICEINTERNO)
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

} // namespace fiscal
