#pragma once
// The balance of a row list. Dare counts positive, any other side negative.

#include <QString>

struct TQuadratura {
    double TotaleMovimenti = 0;   // signed sum of the plain rows
    double TotaleIva = 0;         // signed sum of the tax of VAT rows that carry an account
    double Differenza = 0;        // TotaleMovimenti + TotaleIva
    QString Sezione;              // "A" when the difference is positive, "D" when negative, else empty
    double TotaleSezioneIva = 0;  // signed sum of taxable amount plus tax of all VAT rows
};
