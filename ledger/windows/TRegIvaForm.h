#pragma once
// The VAT registers window (REGIVA): registers keyed by type and number,
// the dialog that chooses a new pair, the delete rules, and the check of a
// register's last protocol number against the journal of the current year.

#include "tablewindows/TTabellaContabile.h"

class QCheckBox;
#include "ledger/windows/TFrameRegIvaEdit1.h"
#include "ledger/windows/TFrameRegIvaEdit2.h"

namespace ledger {

class TRegIvaForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    explicit TRegIvaForm(TDataModuleQuadrel *dm, QWidget *parent = nullptr);

    // "Check ultimo protocollo".
    void CheckUltimoProtocollo();
    // The highest protocol number of the register's journal entries of the
    // year, as text (empty when none).
    static QString ProtocolloPartitaDoppia(db::Database &archivio, const QString &tipo, const QString &numero,
                                           int anno);

    TFrameRegIvaEdit1 *FrameRegIvaEdit1_1;
    TFrameRegIvaEdit2 *FrameRegIvaEdit2_1;

protected:
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    std::vector<TAssegnazione> ValoriSegnaposto(const QString &chiave) override;
    QString VerificaUtilizzo(const QString &chiave) override;
    QString DescrizioneChiave(const QString &chiave) const override;
    // The registers' rows are the numbering's.
    qint64 InserisciRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori) override;
    qint64 AggiornaRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &chiave) override;
    qint64 EliminaRiga(db::Transaction &tr, const QString &chiave) override;
};

ModuleWindow *ShowRegIvaForm(QObject *dataModule, TTabXForm *session);

} // namespace ledger
