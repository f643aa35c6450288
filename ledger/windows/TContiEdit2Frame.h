#pragma once

#include "tablewindows/TTabellaContabileEdit2Frame.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ledger {

// The text of every nature, in the order of the nature lists.
QStringList NatureConti();

class TContiEdit2Frame : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    TContiEdit2Frame(QWidget *parent, int livello);
    void Inizializza() override;
    void AbilitaControlli(bool abilitati) override;
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;
    // The descriptions of the upper levels, at once.
    void EditCodiceChange();

    int Livello;
    QLineEdit *EditCodice, *EditDescrizione, *EditMastro, *EditConto, *EditSottoconto, *EditUltimoAggiornamento;
    QLabel *StaticMastro, *StaticConto;
    QComboBox *ComboNatura;
    QWidget *PanelNatura;
    QPushButton *ButtonMastro, *ButtonConto, *ButtonSottoconto, *ButtonDescrizione;
};

} // namespace ledger
