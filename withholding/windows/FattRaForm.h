#pragma once
// The archive of supplier invoices subject to withholding tax (FATTRA): one
// row per instalment. A table window over the accounting data module: the
// new-row dialog, the edit frame whose amounts TRitenuteAcconto computes,
// the search page and the due-date filter.

#include "tablewindows/TTabellaContabile.h"
#include "platform/core/Importo.h"
#include "withholding/FattureRitenute.h"

#include <QDialog>

#include <memory>

class QLabel;
class TEditData;
namespace ledger { class TRitenuteAcconto; }
namespace withholding { class TFattRaForm; }

namespace withholding {

// "Inserimento nuova fattura con ritenuta d'acconto": the four references of
// a new row, checked on "Ok"; the supplier's reason gives the percentages.
class TFattRaInsForm : public QDialog {
    Q_OBJECT
public:
    TFattRaInsForm(QWidget *owner, ledger::TDataModuleQuadrel *dm);

    TEditData *EditDataFattura;
    QLineEdit *EditNumeroFattura, *EditRata, *EditFornitore, *EditRagSoc;
    QPushButton *ButtonFornitore, *ButtonOk, *ButtonCancel;

    // After OK: the references as stored (number and supplier with the
    // apostrophe as "´") and the three percentages of the supplier's reason.
    QDate DataFattura;
    QString NumeroFattura, Fornitore;
    qint32 Rata = 1;
    platform::Importo PercDaAssARitenuta, PercRitenuta, PercEnasarco;

    void Ok();

private:
    ledger::TDataModuleQuadrel *m_dm;
};

class TFattRaEdit1Frame : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    explicit TFattRaEdit1Frame(QWidget *parent);
    void Inizializza() override;
    void AbilitaControlli(bool abilitati) override;
    void MostraRiga(const TRigaCorrente &riga) override;

    QHash<QString, QLineEdit *> Campi; // by column
    QLineEdit *EditRagSoc;
    TEditData *FiltroDataScadVers;
    QPushButton *ButtonRicerche, *ButtonGiroRitenuta, *ButtonGiroRitenutaMassivo;
};

class TFattRaEdit2Frame : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    explicit TFattRaEdit2Frame(QWidget *parent, TFattRaForm *finestra);
    void Inizializza() override;
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    bool Valida() override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    // `EffettuaCalcoli`: the row's amounts and dates computed by
    // TRitenuteAcconto from what the edits hold (asking before a stored
    // amount is replaced only in edit state).
    void EffettuaCalcoli();

    QHash<QString, QLineEdit *> Campi; // by column
    QLineEdit *EditRagSoc;
    int Calcoli = 0; // how many times the amounts were computed

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TFattRaForm *m_finestra;
    QString m_testoEntrata; // of the edit that has the focus
};

// The search page: criteria of the list and the selection they make.
class TFattRaRicercheFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFattRaRicercheFrame(QWidget *parent);

    QLineEdit *EditId, *EditNumeroFattura, *EditFornitore, *EditRagSoc;
    TEditData *EditDataFattura, *EditScadVers;
    QPushButton *ButtonFornitore, *ButtonAttiva, *ButtonAnnulla, *ButtonRitorna, *ButtonChiudi;
    // The current row's references, beside the criteria.
    QLineEdit *EditIdCorrente, *EditNumeroCorrente, *EditFornitoreCorrente, *EditScadVersCorrente;

    // The criteria as typed (the archive's reads turn them into bound
    // conditions, skipping invalid values).
    withholding::CriteriFattRa Criteri() const;
    void Svuota();

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

class TFattRaForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    explicit TFattRaForm(ledger::TDataModuleQuadrel *dm, QWidget *parent = nullptr);
    ~TFattRaForm() override;

    // Shows the row FATTRA.ID = `id` alone (the search's ID criterion,
    // selection on); true when the list then holds a row.
    bool SelezionaFattRa(const QString &id);
    // Shows the window modally over a caller's data module; returns when
    // it has closed.
    void Esegui();

    // The transfer of the current row to the tax account ("Giro
    // ritenuta"): posts an untransferred row after its confirmation, shows
    // the registration of a transferred one, or mends a reference whose
    // registration is gone.
    void GiroRitenuta();
    // Every untransferred row of the list filtered by its due date ("Giro
    // ritenuta massivo"): all checked first, then posted one by one.
    void GiroRitenutaMassivo();

    // The search page and its selection.
    void MostraRicerche();
    void AttivaSelezione();
    void AnnullaSelezione();
    void Ritorna();
    void ChiudiRicerche();
    bool SelezioneAttiva() const;

    ledger::TRitenuteAcconto *Ritenute() const { return m_ritenute.get(); }

    TFattRaEdit1Frame *FattRaEditFrame1;
    TFattRaEdit2Frame *FattRaEditFrame2;
    TFattRaRicercheFrame *FattRaRicercheFrame;
    QWidget *PanelSelezione;
    QLineEdit *EditSelezione;
    QTimer *TimerFiltro;

protected:
    QStringList TestoQuery() const override;
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    std::vector<TAssegnazione> ValoriSegnaposto(const QString &chiave) override;
    QString DescrizioneChiave(const QString &chiave) const override;

private:
    void MostraRegistrazione(const QString &codiceInterno);
    void RiparaRiferimento(const QString &id);
    db::Transaction m_letturaPropria;
    ledger::TDataModuleQuadrel *m_dmRef;
    std::unique_ptr<ledger::TRitenuteAcconto> m_ritenute;
    // The new row's references, between the dialog and the insert.
    QDate m_data;
    QString m_numero, m_fornitore;
    qint32 m_rata = 1;
    platform::Importo m_perc1, m_perc2, m_perc3;
};

ModuleWindow *ShowFattRaForm(QObject *dataModule, TTabXForm *session);

} // namespace withholding
