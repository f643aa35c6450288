#pragma once
// The accounting reasons window (table CAUSALI): the table window with the
// reason's two frames, its checks and the duplication of a reason.

#include "tablewindows/TTabellaContabile.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;

namespace ledger {

// The controls of one frame; the view frame holds read-only edits where the
// edit frame holds lists, and no search buttons.
struct TCausaliControlli {
    bool modifica = false;
    QLineEdit *EditCodice = nullptr, *EditDescrizione = nullptr, *EditDescrizioneSintetica = nullptr;
    QComboBox *ComboPulsanteScadenzario = nullptr;
    QLineEdit *EditPulsanteScadenzario = nullptr;
    QPushButton *ButtonRegistroIva = nullptr;
    QLineEdit *EditTipoRegistrIva = nullptr, *EditNRegistroIva = nullptr;
    QLabel *StaticRegistroIva = nullptr;
    QCheckBox *CheckNumeroProtocollo = nullptr, *CheckDataDocumento = nullptr, *CheckNumeroDocumento = nullptr;
    QComboBox *ComboNumeroFattura = nullptr;
    QLineEdit *StaticNumeroFattura = nullptr;
    QCheckBox *CheckCliente = nullptr, *CheckFornitore = nullptr, *CheckCliForMovPrincipale = nullptr;
    QComboBox *ComboDaCliFor = nullptr;
    QLineEdit *EditDaCliFor = nullptr;
    QGroupBox *RadioMovimentaCPartita = nullptr;
    QButtonGroup *GruppoMovimentaCPartita = nullptr;
    std::array<QRadioButton *, 3> RadioCPartita{};
    QCheckBox *CheckDivisa = nullptr, *CheckCodicePagamento = nullptr, *CheckControlloImporti = nullptr,
              *CheckImponibile = nullptr, *CheckDescrizioneAggiuntiva = nullptr;
    QCheckBox *CheckAutoCompDescrSint = nullptr, *CheckAutoCompDataDoc = nullptr, *CheckAutoCompNumDoc = nullptr;
    QLineEdit *EditAutoCompSepNumData = nullptr;
    QComboBox *ComboTipoMovimento = nullptr;
    QLineEdit *StaticTipoMovimento = nullptr;
    std::array<QPushButton *, 7> ButtonConto{};
    std::array<QLineEdit *, 7> EditConto{};
    std::array<QLabel *, 7> LabelConto{};
    std::array<QComboBox *, 7> ComboDA{};
    std::array<QLineEdit *, 7> EditDA{};
    std::array<QComboBox *, 7> ComboTipoImporto{};
    std::array<QLineEdit *, 7> StaticTipoImporto{};
    QPushButton *ButtonIvaAutomazioni = nullptr;
    QLineEdit *EditIvaAutomazioni = nullptr;
    QLabel *StaticIvaAutomazioni = nullptr;
    // Decoders: register, VAT code, accounts 1..7.
    TDecodificatore *DecRegistroIva = nullptr, *DecIvaAutomazioni = nullptr;
    std::array<TDecodificatore *, 7> DecConto{};

    void costruisci(QWidget *contenuto, TDataModuleQuadrel *dm, bool modifica);
    void decodificaOra();
    // Ticks the flags of the reason from the grid's current row.
    void mostraFlag(const TRigaCorrente &r);
};

class TCausaliEdit1Frame : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    explicit TCausaliEdit1Frame(QWidget *parent = nullptr);
    void Inizializza() override;
    void MostraRiga(const TRigaCorrente &riga) override;
    // Text of an amount type: empty for 0 and outside 1..11.
    static void DecodificaTipoImporto(int tipo, QString &testo);
    TCausaliControlli c;
};

class TCausaliEdit2Frame : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    explicit TCausaliEdit2Frame(QWidget *parent = nullptr);
    void Inizializza() override;
    void AbilitaControlli(bool abilitati) override;
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    bool Valida() override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    // Normalises the account code of row i (0..6) when the chart holds it.
    void NormalizzaConto(int i);
    void ButtonContoClick(int i);
    void ButtonRegistroIvaClick();
    void ButtonIvaAutomazioniClick();
    TCausaliControlli c;
};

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

// Amount types of the template rows (index = stored value).
extern const char *const kTipiImporto[12];

} // namespace ledger
