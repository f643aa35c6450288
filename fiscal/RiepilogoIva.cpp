/*
 * Packs a VAT register's code and number into one integer key and back, and empties the composed
 * print data.
 */
#include "fiscal/RiepilogoIva.h"

namespace fiscal {

// --- register key -------------------------------------------------------------

int CodiceNumeroToRegIva(QChar codice, int numero)
{
    // Code 'A' (0x41) with number 3 gives 0x00030041; unsigned arithmetic keeps numbers from 32768
    // up intact.
    return int((uint32_t(numero & 0xFFFF) << 16) | (codice.unicode() & 0xFF));
}

QChar CodiceRegIva(int chiave) { return QChar(ushort(uint32_t(chiave) & 0xFF)); }

int NumeroRegIva(int chiave) { return int((uint32_t(chiave) >> 16) & 0xFFFF); }

bool ChiaveRegIvaValida(int chiave) { return (uint32_t(chiave) & 0xFF) != 0 && NumeroRegIva(chiave) != 0; }

void ResetDatiStampa(TDatiStampa &dati)
{
    for (TDatiRegistrazione &r : dati.Registrazioni)
        r.Movimenti.clear();
    dati.Registrazioni.clear();
    dati.Riepilogo.clear();
    dati.CodiceEsclusoPresente = false;
}

} // namespace fiscal
