/*
 * Declares the frame that shows a row, the frame that edits it and the window that owns both. The
 * frames have the same field members, filled by one shared builder in their constructors, and work
 * only as overrides called through their base classes. The window adds what is specific to this
 * table: its lock, its write, the question for a new key and the key's description.
 */
#pragma once
// The INTRA posting parameters window (INIFTINT): per kind of document, the
// accounting reasons of the supplier's purchase registration, of the
// self-invoice on the sales side and of the transfer between the two.

#include "tablewindows/TTabellaContabile.h"

class QRadioButton;

namespace ledger {

class TIniFtIntEdit1Frame : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    explicit TIniFtIntEdit1Frame(QWidget *parent = nullptr);
    void Inizializza() override;
    void MostraRiga(const TRigaCorrente &riga) override;

    // Assigned in the constructor and owned by their Qt parents, so they must not be deleted by
    // hand.
    QLineEdit *EditTipo, *EditCausaleFtForn, *EditCausaleFtCli, *EditCausaleGiro;
    QLineEdit *StaticCausaleFtForn, *StaticCausaleFtCli, *StaticCausaleGiro;
    QRadioButton *RadioFattura, *RadioNotaCred;
};

class TIniFtIntEdit2Frame : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    explicit TIniFtIntEdit2Frame(QWidget *parent = nullptr);
    void Inizializza() override;
    void AbilitaControlli(bool abilitati) override;
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    bool Valida() override;
    // Reads the fields without checking the codes again; that is the task of Valida.
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    QLineEdit *EditTipo, *EditCausaleFtForn, *EditCausaleFtCli, *EditCausaleGiro;
    QLineEdit *StaticCausaleFtForn, *StaticCausaleFtCli, *StaticCausaleGiro;
    QRadioButton *RadioFattura, *RadioNotaCred;
    QPushButton *ButtonCausaleFtForn, *ButtonCausaleFtCli, *ButtonCausaleGiro;
    // Null until Inizializza creates them; the search buttons use them to refresh a description
    // after a choice.
    TDecodificatore *DecodFtForn = nullptr, *DecodFtCli = nullptr, *DecodGiro = nullptr;
};

class TIniFtIntForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    explicit TIniFtIntForm(TDataModuleQuadrel *dm, QWidget *parent = nullptr);

    TIniFtIntEdit1Frame *FrameIniFtIntEdit1;
    TIniFtIntEdit2Frame *FrameIniFtIntEdit2;

protected:
    // The key passed to these overrides is the TIPO text of the row.
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    QString DescrizioneChiave(const QString &chiave) const override;
};

// Returns null when dataModule is not a TDataModuleQuadrel.
ModuleWindow *ShowIniFtIntForm(QObject *dataModule, TTabXForm *session);

} // namespace ledger
