#pragma once
// The chart of accounts and the journal of the accounting kept before this
// module, Paradox tables under one folder (the session value "LavoroDir"):
// PCONTI/PCONTI.DB, PNOTA/PNOTA.DB and PNOTA/PNOTAMOV/PNOTAMOV.DB, the
// folder and file names found without regard to case. Each call reads the
// tables it needs and closes them before it returns; nothing is written.

#include "parties/SaldoContabile.h"

#include <QString>

#include <vector>

namespace parties {

class ContabilitaStorica {
public:
    // `cartella` as the setting names it; empty: the current folder.
    explicit ContabilitaStorica(const QString &cartella);

    enum class Esito { Trovato, NonTrovato, Errore };
    // Looks the account up by the chart's key field Codice. Errore with the
    // reason when the folder or the chart cannot be read.
    Esito CercaConto(const QString &conto, QString &errore) const;

    // The account's rows of the current year: the journal's rows whose
    // registration (PNOTA.CodiceInterno = PNOTAMOV.CodiceRegistrazione) has
    // Esercizio 'C', with their DareAvere, CodiceIva, Imposta and
    // ImportoTotale. False with the reason when the journal cannot be read.
    bool Movimenti(const QString &conto, std::vector<MovimentoStorico> &righe, QString &errore) const;

    QString Cartella() const { return m_cartella; }

private:
    bool file(const QString &relativo, QString &percorso, QString &errore) const;
    QString m_cartella;
};

} // namespace parties
