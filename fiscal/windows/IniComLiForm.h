#pragma once
// "Comunicazione liquidazione IVA": the quarterly communication of the
// settlements of one quarter, opened from the settlement window. It proposes
// the file names, the previous debts below the payment threshold and the
// carry of January's credit, checks the declarant data and writes the
// CI-CON and CI-PER files into the chosen folder (fiscal/
// ComunicazioneLiquidazioni.h); the files can then be mailed. The window's
// settings are company-wide and stored when it closes.

#include "fiscal/ComunicazioneLiquidazioni.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
namespace ledger { class TDataModuleQuadrel; }

namespace fiscal::comliq {

class TIniComLiForm : public QDialog {
    Q_OBJECT
public:
    // periodicita: 1 monthly, 2 quarterly; trimestre 1-4.
    TIniComLiForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule, int periodicita, int trimestre, int anno);

    // "Esporta": the checks, the confirmation and the two files; true when
    // written.
    bool ButtonEsportaClick();
    void ButtonPercorsoFilesClick();
    // "Invia mail con file allegati": true when the message was sent.
    bool ButtonInviaMailClick();
    void ButtonImpoMailClick();

    // The CI-CON file at `percorso` (created or replaced).
    void ComposizioneFileCICON(const QString &percorso);
    // One CI-PER record of month `mese` of `anno` with its previous debt.
    QString ComposizioneFileCIPER(int mese, int anno, const fiscal::comliq::Importo &debitoPrecedente);
    void PopolaCodIvaEsclNativamente();

    int Trimestre() const { return m_trimestre; }
    int Periodicita() const { return m_periodicita; }
    // The time limits of the mailing (tests shorten them).
    int SecondiConnessione = 30;
    int SecondiTrasferimento = 300;

    QLabel *LabelPeriodo;
    QLineEdit *EditPercorsoFiles, *EditCodIvaEsclusImpVen, *EditCodIvaEsclusImpAcq, *EditCFDichiarante,
        *EditCodiceCarica, *EditCFSocDichiarante, *EditCFIncaricato, *EditMailDestinatario, *EditDataPresentazione,
        *EditNomeFileCICON, *EditNomeFileCIPER, *EditDebitoMese1, *EditDebitoMese2, *EditDebitoMese3,
        *EditDebitoTrimestre, *EditCodiciEsclusi;
    QTabWidget *PagineDebiti; // "Mensile", "Trimestrale"
    QCheckBox *CheckRiportoCredito;
    QPushButton *ButtonPercorsoFiles, *ButtonEsporta, *ButtonInviaMail, *ButtonImpoMail, *ButtonChiudi;

    void done(int r) override;

private:
    // The stored settings and the fields that show them.
    std::vector<std::pair<QString, QLineEdit *>> impostazioni() const;
    void caricaImpostazioni();
    // Writes back the settings whose field differs from what was read at
    // opening: another user's value stored meanwhile stays where this
    // window's user changed nothing.
    void salvaImpostazioni();
    void proponiDebiti();
    // The folder and the two names checked (the Part's messages); false
    // with the focus on the field.
    bool controllaPercorsoENomi(bool esportazione);
    QString cartella() const;

    ledger::TDataModuleQuadrel *m_dm;
    int m_periodicita, m_trimestre, m_anno;
    bool m_salvato = false;
    QHash<QString, QString> m_lette; // the settings as shown at opening
};

} // namespace fiscal::comliq
