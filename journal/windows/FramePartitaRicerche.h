#pragma once
// The search page of the journal-entry window: the criteria that restrict
// the entry list, next to the current entry's values, and the buttons that
// activate and cancel the selection or return to the entries.

#include "journal/Regole.h"

#include <QTimer>
#include <QWidget>

class QLineEdit;
class QPushButton;
namespace ledger { class TDataModuleQuadrel; }
class TTabXForm;
class TDecodificatore;

namespace journal {

class TFramePartitaRicerche : public QWidget {
    Q_OBJECT
public:
    explicit TFramePartitaRicerche(QWidget *parent = nullptr);

    void Inizializza() {}
    void AbilitaControlli(bool abilitati);
    void AnnullaCriteriDiRicerca();
    journal::CriteriRicerca Criteri() const;
    // Shows the current entry's values (empty row: all empty).
    void MostraCorrente(const QHash<QString, QString> &valori);

    TTabXForm *Sessione = nullptr;
    ledger::TDataModuleQuadrel *DataModule = nullptr;

    QLineEdit *EditDataRegistrazione, *EditNRegistrazione, *EditDataDocumento, *EditNDocumento;
    QLineEdit *EditTipoRegIva, *EditNRegIva, *EditNProtocollo, *EditCausale, *EditDescrizioneCausale;
    QLineEdit *EditDescrizioneSupplementare, *EditCodiceInterno;
    QLineEdit *EditDataRegistrazione2, *EditNRegistrazione2, *EditDataDocumento2, *EditNDocumento2;
    QLineEdit *EditTipoRegIva2, *EditNRegIva2, *EditNProtocollo2, *EditCausale2, *EditDescrizioneCausale2;
    QLineEdit *EditDescrizioneSupplementare2, *EditCodiceInterno2;
    QPushButton *ButtonRegIva, *ButtonCausale;
    QPushButton *ButtonAttivaSel, *ButtonAnnullaSel, *ButtonRitorna, *ButtonChiudi;
    TDecodificatore *DecodificaCausale = nullptr, *DecodificaCausale2 = nullptr;

signals:
    // Enter pressed in a criterion edit.
    void invioCriterio();

private:
    void cercaCausale();
    void cercaRegIva();
};

} // namespace journal
