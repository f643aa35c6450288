#pragma once
// The payment reasons window: customers' (CAUPAGC, kind 0) or suppliers'
// (CAUPAGF, kind 1) reasons that tell the payment postings which accounting
// reason to use, an optional additional-expense row and where the
// document's date and number go.

#include "platform/db/Sql.h"
#include "tablewindows/TTabellaContabile.h"

class QCheckBox;
class QComboBox;
class QLabel;
#include "ledger/windows/TCauPagEdit1Frame.h"
#include "ledger/windows/TCauPagEdit2Frame.h"

namespace ledger {

class TCauPagForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    // tipo: 0 customers (CAUPAGC), 1 suppliers (CAUPAGF).
    TCauPagForm(int tipo, TDataModuleQuadrel *dm, QWidget *parent = nullptr);

    int Tipo;
    TCauPagEdit1Frame *CauPagEditFrame1;
    TCauPagEdit2Frame *CauPagEditFrame2;

protected:
    db::Sql TestoQuery() const override;
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    std::vector<TAssegnazione> ValoriSegnaposto(const QString &chiave) override;
    QString DescrizioneChiave(const QString &chiave) const override;

private:
    QString m_titolo; // of the reason being inserted
};

ModuleWindow *ShowCauPagCForm(QObject *dataModule, TTabXForm *session);
ModuleWindow *ShowCauPagFForm(QObject *dataModule, TTabXForm *session);

} // namespace ledger
