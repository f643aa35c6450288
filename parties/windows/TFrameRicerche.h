#pragma once

#include "framework/forms/NavigazioneRighe.h"
#include "parties/LettureSoggetti.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace parties {

// The search page: criteria typed by the user, turned into bound conditions.
// Its controls are made when it is first shown or asked for (Costruisci);
// until then there are no criteria.
class TFrameRicerche : public QWidget {
    Q_OBJECT
public:
    TFrameRicerche(QWidget *parent, bool clienti);
    void Costruisci();
    // Called once, when the controls have been made.
    std::function<void(TFrameRicerche *)> AllaCostruzione;
    void setVisible(bool visible) override;
    // The criteria typed; none before the controls are made.
    std::optional<CriteriSoggetti> Criteri() const;
    void AnnullaCriteriDiRicerca();
    // The window's current row, echoed beside each criterion.
    void MostraRiga(const TRigaCorrente &riga);
    QLineEdit *EditCodice = nullptr, *EditConto = nullptr, *MemoRagSoc = nullptr, *EditPI = nullptr;
    // Read-only: the current row's code, account, name and VAT number.
    QLineEdit *EditCodice2 = nullptr, *EditConto2 = nullptr, *MemoRagSoc2 = nullptr, *EditPI2 = nullptr;
    QPushButton *ButtonAttivaSel = nullptr, *ButtonAnnullaSel = nullptr, *ButtonRitorna = nullptr,
                *ButtonChiudi = nullptr;

private:
    void mostraEco();
    bool m_clienti;
    TRigaCorrente m_riga;
};

} // namespace parties
