#pragma once
// "Interrogazioni scadenze": the schedule browser. Its first page lists the
// saved views of customers or suppliers (live or historic) and edits them;
// from a view the user opens an editing session, shown on the second page,
// where the instalments copied into EDITASCA are browsed, edited one by one,
// grouped and given our bank, and written back when the session is closed.
//
// The window reads its two lists in a read-committed transaction of its
// own, and writes each change in a transaction of its own: the session's
// main transaction, which other windows share, is neither committed nor
// rolled back here.

#include "platform/db/Sql.h"
#include "schedule/RecordScadenze.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/Situazioni.h"
#include "schedule/windows/CampoRiga.h"
#include "schedule/windows/TEditaScadEdit1Frame.h"
#include "schedule/windows/TEditaScadEdit2Frame.h"
#include "schedule/windows/TIntScadEdit1Frame.h"
#include "schedule/windows/TIntScadEdit2Frame.h"

#include <QDate>
#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class TEditData;
class TTabXForm;
namespace schedule { class TDataModuleScadPagF; }

namespace db {
class Transaction;
}
namespace grid {
class QXVDataset;
class TQXVGrid;
}

namespace schedule {

class StatiSessione;

class TIntScadForm : public QDialog {
    Q_OBJECT
public:
    // tipo 0 customers, 1 suppliers; the session is the caller's.
    TIntScadForm(QWidget *owner, TTabXForm *sessione, uint8_t tipo, bool storico);
    ~TIntScadForm() override;

    schedule::TDataModuleScadPagF *DataModule() const { return m_dm; }
    const schedule::ModoScadenze &Modo() const { return m_modo; }
    // The user and the grid situation of the editing session's grid, whose
    // stored sort every session this browser opens puts back on the row number.
    int UtenteSessione() const;
    int SituazioneGrigliaSessione() const { return m_sit.sessione; }

    // Unpaid-items mode: the list holds only the view `id`.
    void IntScad_InterrogaPerInsoluti(const QString &id);
    void SettaPagina(int pagina);
    int Pagina() const;
    void IntScad_SettaggioInterfaccia(StatoPagina stato);
    // The session page has no insert state.
    void EditaScad_SettaggioInterfaccia(StatoPagina stato);
    StatoPagina StatoViste() const { return m_statoViste; }
    StatoPagina StatoSessione() const { return m_statoSessione; }
    void IntScad_Aggiorna();
    // The view of the current row; false when the list is empty.
    bool VistaCorrente(schedule::VistaScadenze &vista) const;
    int EditaSca_ConteggioInterrogazione(bool soloNonRaggruppate);

    // Views page.
    void Nuovo();
    void Elimina();
    void Edit();
    bool IntScad_Memorizzazione();
    void Annulla();
    void Storicizza();
    // Session page.
    void EditaScadenze();
    void ChiudiSessione();
    void EditScadenza();
    bool EditaScad_Memorizzazione();
    void AnnullaScadenza();
    void Raggruppa();
    void RaggruppaTutto();
    void EditaBanche();
    void ProponiNsBanca();
    // Status marks (schedule/windows/IntScadMarche.cpp).
    void SegnaTuttoRichiesta();
    void SegnaTuttoPagato();
    void SegnaInsoluto();
    void SegnaScadPagata();
    void SegnaPagInsoluto();
    // Postings (schedule/windows/IntScadContabilizza.cpp).
    void ContabilizzaPagato();
    void ContabilizzaDistinta();
    void GiroEffettiBanca();
    void ContabilizzaInsoluto();
    void ContabPagInsoluto();
    // Sets the bills-to-bank flag of a customer session (and the caption of
    // the posting button).
    void CheckGiroCassaEffetti();
    // Whether the session holds RiBa bills of one bank that transfers them
    // at due date: the posting then takes the issued bills.
    bool GiroEffetti() const { return m_giroEffetti; }

    qint64 CodiceSessione() const { return m_sessione; }
    bool SessioneModificata() const { return m_modificata; }
    void SegnaModificata() { m_modificata = true; }
    QDate DataLavoro() const { return m_dataLavoro; }

    // Moves the list to the row whose column has the value; false when none.
    bool Posiziona(grid::TQXVGrid *griglia, const QString &colonna, const QVariant &valore);
    // The current row of a list (null function when empty).
    CampoRiga RigaCorrente(grid::TQXVGrid *griglia) const;
    void RiapriSessione(const QVariant &codiceInterno = QVariant());

    TIntScadEdit1Frame *FrameIntScadEdit1_1;
    TIntScadEdit2Frame *FrameIntScadEdit2_1;
    TEditaScadEdit1Frame *FrameEditaScadEdit1_1;
    TEditaScadEdit2Frame *FrameEditaScadEdit2_1;
    grid::TQXVGrid *IntScad_Grid, *EditaScad_Grid;
    grid::QXVDataset *IntScad_Query, *EditaScad_Query;
    QStackedWidget *Notebook, *NotebookViste, *NotebookSessione;

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void Inizializzazione();
    db::Sql sqlViste();
    db::Sql sqlSessione();
    void mostraVista();
    void mostraScadenza();
    bool bloccaVista(qint64 id);
    void rilasciaVista();
    // The view of the grid's current row, locked: `id` gets its ID; false
    // after a warning when no row is current or the lock is refused.
    bool bloccaVistaCorrente(qint64 &id);
    // Reads the views again, placed by `posiziona`, and shows the current
    // one once.
    void rileggiViste(const std::function<void()> &posiziona);
    // The key of the session's current instalment (null: none).
    QVariant scadenzaCorrente() const;
    bool chiediTitolo(const QString &caption, QString &titolo, bool storico);
    // The first step of a single mark or posting on the current row: none,
    // or a group member whose head the user declines or the session lacks,
    // gives a null row; otherwise the row to work on (the head for a
    // member). `domanda` is the question asked for a member.
    CampoRiga rigaOCapogruppo(const QString &domanda);
    void segna(int segno);
    void segnaTutto(bool pagato);

    TTabXForm *m_session;
    schedule::TDataModuleScadPagF *m_dm;
    schedule::ModoScadenze m_modo;
    std::unique_ptr<schedule::SessioniScadenze> m_sessioni;
    std::unique_ptr<schedule::StatiSessione> m_stati;
    // The two lists read committed data in transactions of their own.
    std::unique_ptr<db::Transaction> m_lettura, m_letturaSessione;
    SituazioniBrowser m_sit = SituazioniClienti;
    StatoPagina m_statoViste = Consultazione, m_statoSessione = Consultazione;
    qint64 m_idVista = 0;
    qint64 m_sessione = 0;
    QString m_codiceScadenza;
    bool m_modificata = false;
    bool m_giroEffetti = false;
    bool m_insoluti = false;
    qint64 m_idInsoluti = 0;
    QDate m_dataLavoro;
    bool m_chiusura = false;
    // While the views (or a session's instalments) are read again: the row
    // is shown once at the end.
    bool m_vistaSospesa = false;
};

} // namespace schedule
