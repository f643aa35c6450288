#pragma once
// One journal row (PNOTAMOV) in memory, and the growable row list of a
// registration. A row with a VAT code is a VAT row (taxable amount and tax);
// any other row is a plain row (total amount).

#include <QString>

#include <vector>

struct TPNotaMov {
    QString Conto;             // CONTO, 11 digits
    QString DescrizioneConto;  // for display only
    QString DareAvere;         // "D" or "A"
    double Imponibile = 0;     // taxable amount of a VAT row
    QString CodiceIva;         // CODICEIVA
    QString DescrizioneIva;    // for display only
    double AliquotaIva = 0;    // rate in percent, for display and computation
    double Imposta = 0;        // tax of a VAT row
    double ImportoTotale = 0;  // amount of a plain row
    QString DescrizioneSupplementare;
};

// Rows in order; the writer numbers them 1, 2, 3 ... in this order.
using TMovimenti = std::vector<TPNotaMov>;
