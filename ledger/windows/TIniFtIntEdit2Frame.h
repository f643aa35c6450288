/*
 * Declares the input side for one parameter row: three reason codes, each with a decoded text, a
 * search button and a decoder.
 */
#pragma once
// The edit frame of the INTRA posting parameters window.

#include "tablewindows/TTabellaContabile.h"

class QRadioButton;

namespace ledger {

class TIniFtIntEdit2Frame : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    explicit TIniFtIntEdit2Frame(QWidget *parent = nullptr);
    // Must run before a search button can work, since it connects the buttons and creates the
    // decoders.
    void Inizializza() override;
    void AbilitaControlli(bool abilitati) override;
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    bool Valida() override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    QLineEdit *EditTipo, *EditCausaleFtForn, *EditCausaleFtCli, *EditCausaleGiro;
    QLineEdit *StaticCausaleFtForn, *StaticCausaleFtCli, *StaticCausaleGiro;
    QRadioButton *RadioFattura, *RadioNotaCred;
    QPushButton *ButtonCausaleFtForn, *ButtonCausaleFtCli, *ButtonCausaleGiro;
    // Null until Inizializza has run, unlike the widgets above, which the constructor sets.
    TDecodificatore *DecodFtForn = nullptr, *DecodFtCli = nullptr, *DecodGiro = nullptr;
};

} // namespace ledger
