#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ledger { class TDataModuleQuadrel; }

namespace fiscal::liq {

// "Nuova stampa liquidazione IVA": year and period of a new settlement.
class TNLiqIvaForm : public QDialog {
    Q_OBJECT
public:
    TNLiqIvaForm(QWidget *owner, int periodicita, ledger::TDataModuleQuadrel *dataModule);

    // After OK: the year, the month as two digits, the proposed first page.
    QString Anno() const { return m_anno; }
    QString Mese() const { return m_mese; }
    int PrimaPagina() const { return m_ultimaPagina + 1; }
    // Runs the checks of "Ok"; true when they pass (and the dialog accepts).
    bool Conferma();

    QLineEdit *EditAnno;
    QLabel *LabelPeriodo;
    QComboBox *ComboPeriodo;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

private:
    int m_periodicita;
    ledger::TDataModuleQuadrel *m_dm;
    int m_ultimaPagina = 0;
    QString m_anno, m_mese;
};

} // namespace fiscal::liq
