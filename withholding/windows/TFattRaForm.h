#pragma once
// The archive of supplier invoices subject to withholding tax (FATTRA): one
// row per instalment. A table window over the accounting data module: the
// new-row dialog, the edit frame whose amounts TRitenuteAcconto computes,
// the search page and the due-date filter.

#include "platform/core/Importo.h"
#include "platform/db/Sql.h"
#include "tablewindows/TTabellaContabile.h"
#include "withholding/FattureRitenute.h"
#include "withholding/windows/TFattRaEdit1Frame.h"
#include "withholding/windows/TFattRaEdit2Frame.h"
#include "withholding/windows/TFattRaRicercheFrame.h"

#include <memory>

class QTimer;
namespace ledger { class TRitenuteAcconto; }

namespace withholding {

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
    db::Sql TestoQuery() const override;
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    std::vector<TAssegnazione> ValoriSegnaposto(const QString &chiave) override;
    QString DescrizioneChiave(const QString &chiave) const override;
    // The rows are the withholding service's (TRitenuteAcconto).
    qint64 InserisciRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori) override;
    qint64 AggiornaRiga(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &chiave) override;
    qint64 EliminaRiga(db::Transaction &tr, const QString &chiave) override;

private:
    void MostraRegistrazione(const QString &codiceInterno);
    void RiparaRiferimento(const QString &id);
    db::Transaction m_letturaPropria;
    std::unique_ptr<ledger::TRitenuteAcconto> m_ritenute;
    // The new row's references, between the dialog and the insert.
    QDate m_data;
    QString m_numero, m_fornitore;
    qint32 m_rata = 1;
    platform::Importo m_perc1, m_perc2, m_perc3;
};

ModuleWindow *ShowFattRaForm(QObject *dataModule, TTabXForm *session);

} // namespace withholding
