/*
 * Joins the table window's edit frame with the shared reason fields and adds what editing needs:
 * preparing, checking and collecting the values.
 */
#pragma once

#include "tablewindows/TTabellaContabileEdit2Frame.h"
#include "withholding/windows/TCampiCauRita.h"

class TDecodificatore;

namespace withholding {

class TCauRitaEdit2Frame : public tablewindows::TTabellaContabileEdit2Frame, public TCampiCauRita {
    Q_OBJECT
public:
    explicit TCauRitaEdit2Frame(QWidget *parent);
    void Inizializza() override;
    void AbilitaControlli(bool abilitati) override;
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    bool Valida() override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    // Null until Inizializza creates it, so it must not be used straight after construction.
    TDecodificatore *DecodCausaleGiro = nullptr;
};

} // namespace withholding
