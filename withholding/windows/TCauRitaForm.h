#pragma once
// The withholding reasons (CAURITA): for each kind of payee the share of
// the fees subject to withholding, the rate, the tax payment code, the
// ENASARCO contribution and the accounting reason of the withholding
// transfer. A table window over the accounting data module.

#include "platform/db/Sql.h"
#include "tablewindows/TTabellaContabile.h"
#include "withholding/windows/TCauRitaEdit1Frame.h"
#include "withholding/windows/TCauRitaEdit2Frame.h"

namespace withholding {

class TCauRitaForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    explicit TCauRitaForm(ledger::TDataModuleQuadrel *dm, QWidget *parent = nullptr);

    TCauRitaEdit1Frame *CauRitaEditFrame1;
    TCauRitaEdit2Frame *CauRitaEditFrame2;

    // The code "Nuovo" proposes: the highest code + 1 (1 on an empty table).
    QString CodiceProposto();

protected:
    db::Sql TestoQuery() const override;
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    QString VerificaUtilizzo(const QString &chiave) override;
};

ModuleWindow *ShowCauRitaForm(QObject *dataModule, TTabXForm *session);

} // namespace withholding
