#pragma once
// The VAT summary computed registration by registration from VAT codes and
// journal rows already read, without the database.

#include "fiscal/RiepilogoIva.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

namespace fiscal {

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

} // namespace fiscal
