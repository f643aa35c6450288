/*
 * Declares the edit frame for an accounting reason, whose slots and overrides all work on the one
 * set of controls in c.
 */
#pragma once

#include "ledger/windows/TCausaliControlli.h"
#include "tablewindows/TTabellaContabileEdit2Frame.h"

namespace ledger {

class TCausaliEdit2Frame : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    explicit TCausaliEdit2Frame(QWidget *parent = nullptr);
    void Inizializza() override;
    void AbilitaControlli(bool abilitati) override;
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    bool Valida() override;
    // Reads the controls as they stand; running Valida first makes the account codes come out
    // normalised.
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    // Normalises the account code of row i (0..6) when the chart holds it.
    void NormalizzaConto(int i);
    void ButtonContoClick(int i);
    void ButtonRegistroIvaClick();
    void ButtonIvaAutomazioniClick();
    // Its pointers are null until Inizializza has run.
    TCausaliControlli c;
};

} // namespace ledger
