#pragma once
// The VAT registers window (REGIVA): registers keyed by type and number,
// the dialog that chooses a new pair, the delete rules, and the check of a
// register's last protocol number against the journal of the current year.

#include "tablewindows/TTabellaContabile.h"

class QCheckBox;

namespace ledger {

class TFrameRegIvaEdit1 : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    explicit TFrameRegIvaEdit1(QWidget *parent = nullptr);
    void MostraRiga(const TRigaCorrente &riga) override;

    QLineEdit *EditCodice, *EditNumero, *EditDescrizione, *EditUltimoProtocollo, *EditDataUltimaStampa,
        *EditUltimoDocumento;
    QCheckBox *CheckRegistroIntra;
    QPushButton *ButtonCheckUltimoProtocollo;
};

class TFrameRegIvaEdit2 : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    explicit TFrameRegIvaEdit2(QWidget *parent = nullptr);
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    QLineEdit *EditCodice, *EditNumero, *EditDescrizione, *EditUltimoProtocollo, *EditDataUltimaStampa,
        *EditUltimoDocumento;
    QCheckBox *CheckRegistroIntra;
};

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
};

ModuleWindow *ShowRegIvaForm(QObject *dataModule, TTabXForm *session);

} // namespace ledger
