#pragma once
// "Contabilizza pagamento insoluto": the unpaid bills paid later by a
// customer, the payment reason that posts them and the registration date.

#include "schedule/CausaliIncasso.h"

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
namespace ledger { class TDataModuleQuadrel; }
namespace schedule { class TDataModuleScadPagF; }
class TEditData;

namespace schedule {

class TContPagInsForm : public QDialog {
    Q_OBJECT
public:
    TContPagInsForm(QWidget *owner, TDataModuleScadPagF *dm);
    ~TContPagInsForm() override;

    void MostraNotaCredito();
    void ButtonCausalePagClick();
    // The checks; closes with Yes when the reason and the date are usable.
    void ButtonSiClick();

    // The result.
    QDate DataRegistrazione;
    schedule::CausalePagamento Causale;

    QLineEdit *StaticClienteCodice, *StaticClienteRagSoc, *EditCausalePag, *StaticCausalePagTitolo,
        *StaticCausalePagDescrizione;
    QPlainTextEdit *MemoRiepilogo;
    TEditData *EditDataRegistraz;
    QLabel *LabelNotaCredito;
    QPushButton *ButtonCausalePag, *ButtonSi, *ButtonNo;

private:
    TDataModuleScadPagF *m_dm;
    std::unique_ptr<ledger::TDataModuleQuadrel> m_dmq;
};

} // namespace schedule
