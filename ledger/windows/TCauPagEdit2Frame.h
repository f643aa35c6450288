#pragma once
// The edit frame of the payment reasons window.

#include "tablewindows/TTabellaContabile.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace ledger {

class TCauPagEdit2Frame : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    TCauPagEdit2Frame(QWidget *parent, int tipo);
    void Inizializza() override;
    void AbilitaControlli(bool abilitati) override;
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    bool Valida() override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    int Tipo;
    QLineEdit *EditId, *EditTitolo, *EditDescrizione, *EditCausale, *EditDescCausale, *EditDA, *EditConto,
        *EditDescConto, *EditImporto, *EditPagamento, *EditDescPagamento;
    QComboBox *ComboTipoPagamento;
    QCheckBox *CheckRipDataNum, *CheckRipDataNumDesc;
    QPushButton *ButtonCausale, *ButtonConto, *ButtonPagamento;
    TDecodificatore *DecodCausale = nullptr, *DecodConto = nullptr, *DecodPagamento = nullptr;

private:
    QStringList m_codiciTipi;
    // The expenses as shown for the stored row: stored again unchanged, an
    // amount another program kept past the cent is not refused.
    QString m_importoMostrato;
};

} // namespace ledger
