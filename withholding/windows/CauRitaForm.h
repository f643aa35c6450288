#pragma once
// The withholding reasons (CAURITA): for each kind of payee the share of
// the fees subject to withholding, the rate, the tax payment code, the
// ENASARCO contribution and the accounting reason of the withholding
// transfer. A table window over the accounting data module.

#include "tablewindows/TTabellaContabile.h"

class QCheckBox;
class QLabel;
class QRadioButton;

namespace withholding {

// The fields both frames show at the same places.
struct TCampiCauRita {
    QLineEdit *EditCodice = nullptr, *EditDescrizione = nullptr, *EditCodiceTributo = nullptr,
              *EditPercImpDaAssaRit = nullptr, *EditPercRitAcc = nullptr, *EditPercEnasarco = nullptr,
              *EditMaxImpEnasarco = nullptr, *EditCausaleGiro = nullptr, *EditDescCausaleGiro = nullptr;
    QRadioButton *RadioAgente = nullptr, *RadioRappresentante = nullptr, *RadioProfessionista = nullptr;
    QCheckBox *CheckEnasarco = nullptr;
    QPushButton *ButtonPercEnasarco = nullptr, *ButtonMaxImpEnasarco = nullptr, *ButtonCausaleGiro = nullptr;
    // Enables the two ENASARCO fields and their caption buttons.
    void AbilitaEnasarco(bool abilitati);
    void MostraRiga(const TRigaCorrente &riga);
};

class TCauRitaEdit1Frame : public tablewindows::TTabellaContabileEdit1Frame, public TCampiCauRita {
    Q_OBJECT
public:
    explicit TCauRitaEdit1Frame(QWidget *parent);
    void Inizializza() override;
    void MostraRiga(const TRigaCorrente &riga) override;
};

class TCauRitaEdit2Frame : public tablewindows::TTabellaContabileEdit2Frame, public TCampiCauRita {
    Q_OBJECT
public:
    explicit TCauRitaEdit2Frame(QWidget *parent);
    void Inizializza() override;
    void AbilitaControlli(bool abilitati) override;
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    bool Valida() override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    TDecodificatore *DecodCausaleGiro = nullptr;
};

class TCauRitaForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    explicit TCauRitaForm(ledger::TDataModuleQuadrel *dm, QWidget *parent = nullptr);

    TCauRitaEdit1Frame *CauRitaEditFrame1;
    TCauRitaEdit2Frame *CauRitaEditFrame2;

    // The code "Nuovo" proposes: the highest code + 1 (1 on an empty table).
    QString CodiceProposto();

protected:
    QStringList TestoQuery() const override;
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    QString VerificaUtilizzo(const QString &chiave) override;
};

ModuleWindow *ShowCauRitaForm(QObject *dataModule, TTabXForm *session);

} // namespace withholding
