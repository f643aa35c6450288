#pragma once

#include "framework/forms/NavigazioneRighe.h"

#include <QStringList>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QWidget;
class TDecodificatore;

namespace ledger {

class TDataModuleQuadrel;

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

// Amount types of the template rows (index = stored value).
extern const char *const kTipiImporto[12];

namespace causali {
// The choices of the invoice number, by stored value.
extern const QStringList kNumeroFattura;
} // namespace causali

} // namespace ledger
