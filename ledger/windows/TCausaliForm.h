#pragma once
// The accounting reasons window (table CAUSALI): the table window with the
// reason's two frames, its checks and the duplication of a reason.

#include "tablewindows/TTabellaContabile.h"
#include "ledger/windows/TCausaliEdit1Frame.h"
#include "ledger/windows/TCausaliEdit2Frame.h"

namespace ledger {

class TCausaliForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    TCausaliForm(QWidget *owner, TDataModuleQuadrel *dm);
    TCausaliEdit1Frame *CausaliEditFrame1;
    TCausaliEdit2Frame *CausaliEditFrame2;

protected:
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    QString VerificaUtilizzo(const QString &chiave) override;
    QStringList ColonneDuplicazione() const override;
};

} // namespace ledger
