#pragma once
// One article's data for a document row: the caller fills the code and the
// extension, the documents data module's lookup the master data and the
// present stock of the current warehouse and opening, the customer price
// operation the price, discounts, commission and free goods.

#include "platform/core/Importo.h"

#include <QString>

namespace stock {

struct TArticolo {
    QString Codice;
    QString Estensione; // empty: none
    QString Codice2;
    QString Descrizione1;
    QString Descrizione2;
    QString Udm;
    QString Note;
    int CodIva = 0;
    platform::Importo PrezzoListinoFornitore;
    platform::Importo Sconto1;
    platform::Importo Sconto2;
    platform::Importo Sconto3;
    platform::Importo PrezzoAcquistoNetto;
    platform::Importo PrezzoVendita;
    platform::Importo Provvigione;
    bool Bloccato = false; // the article's status is "1"
    platform::Importo QuantitaPresente;
    int OmaSoglia = -1; // free goods: -1 none
    QString OmaCodice;
    QString OmaEstensione;
    int OmaQuantita = -1;
    int OmaMultipli = -1;
};

} // namespace stock
