#pragma once
// The INTRA posting parameters window (INIFTINT): per kind of document, the
// accounting reasons of the supplier's purchase registration, of the
// self-invoice on the sales side and of the transfer between the two.

#include "tablewindows/TTabellaContabile.h"

class QRadioButton;
#include "ledger/windows/TIniFtIntEdit1Frame.h"
#include "ledger/windows/TIniFtIntEdit2Frame.h"

namespace ledger {

class TIniFtIntForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    explicit TIniFtIntForm(TDataModuleQuadrel *dm, QWidget *parent = nullptr);

    TIniFtIntEdit1Frame *FrameIniFtIntEdit1;
    TIniFtIntEdit2Frame *FrameIniFtIntEdit2;

protected:
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    QString DescrizioneChiave(const QString &chiave) const override;
};

ModuleWindow *ShowIniFtIntForm(QObject *dataModule, TTabXForm *session);

} // namespace ledger
