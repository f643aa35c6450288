#pragma once
// The VAT register types window (TIPOREG): a one-character code, a
// description and whether the VAT of its registers is a credit or a debit.

#include "tablewindows/TTabellaContabile.h"

class QButtonGroup;
class QGroupBox;
class QRadioButton;
#include "ledger/windows/TFrameTipoRegEdit1.h"
#include "ledger/windows/TFrameTipoRegEdit2.h"

namespace ledger {

class TTipoRegForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    explicit TTipoRegForm(TDataModuleQuadrel *dm, QWidget *parent = nullptr);

    TFrameTipoRegEdit1 *FrameTipoRegEdit1_1;
    TFrameTipoRegEdit2 *FrameTipoRegEdit2_1;

protected:
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    QString VerificaUtilizzo(const QString &chiave) override;
};

ModuleWindow *ShowTipoRegForm(QObject *dataModule, TTabXForm *session);


} // namespace ledger
