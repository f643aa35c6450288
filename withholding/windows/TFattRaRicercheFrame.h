#pragma once

#include "withholding/FattureRitenute.h"

#include <QWidget>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class TEditData;

namespace withholding {

// The search page: criteria of the list and the selection they make.
class TFattRaRicercheFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFattRaRicercheFrame(QWidget *parent);

    QLineEdit *EditId, *EditNumeroFattura, *EditFornitore, *EditRagSoc;
    TEditData *EditDataFattura, *EditScadVers;
    QPushButton *ButtonFornitore, *ButtonAttiva, *ButtonAnnulla, *ButtonRitorna, *ButtonChiudi;
    // The current row's references, beside the criteria.
    QLineEdit *EditIdCorrente, *EditNumeroCorrente, *EditFornitoreCorrente, *EditScadVersCorrente;

    // The criteria as typed (the archive's reads turn them into bound
    // conditions, skipping invalid values).
    withholding::CriteriFattRa Criteri() const;
    void Svuota();

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

} // namespace withholding
