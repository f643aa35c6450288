#pragma once
// The chart of accounts window (table PCONTI) at one of its three levels:
// 0 mastri, 1 conti, 2 sottoconti. A new code is taken by TNMastroForm,
// TNContoForm or TNSottocontoForm.

#include "ledger/windows/TContiEdit1Frame.h"
#include "ledger/windows/TContiEdit2Frame.h"
#include "platform/db/Sql.h"
#include "tablewindows/TTabellaContabile.h"

namespace ledger {

class TContiForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    TContiForm(QWidget *owner, TDataModuleQuadrel *dm, int livello);
    int Livello() const { return m_livello; }
    TContiEdit1Frame *ContiEditFrame1;
    TContiEdit2Frame *ContiEditFrame2;

protected:
    db::Sql TestoQuery() const override;
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    std::vector<TAssegnazione> ValoriSegnaposto(const QString &chiave) override;
    QString VerificaUtilizzo(const QString &chiave) override;
    // The accounts' rows are the chart's (PianoDeiConti).
    qint64 InserisciRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori) override;
    qint64 AggiornaRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &chiave) override;
    qint64 EliminaRiga(db::Transaction &tr, const QString &chiave) override;

private:
    int m_livello;
    QString m_mastro, m_conto, m_sottoconto, m_natura;
};

} // namespace ledger
