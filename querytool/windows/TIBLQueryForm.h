#pragma once
// The query window: the end-user query tool over one table of the archive,
// opened modally from a grid's "Query" command (F8). The user builds the
// query as a list of rows (definition view), runs it, and reads the result
// (result view, record view). The window reads through a private connection
// of its own and never writes the archive.

#include "querytool/TIBFQuer.h"
#include "querytool/PagineStampa.h"
#include "querytool/RisultatoQuery.h"

#include "querytool/windows/ModelloRighe.h"
#include "querytool/windows/ModelloRisultato.h"

#include "framework/grid/QueryTool.h"

#include <QDialog>
#include <QFont>

#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QWidget;
class TTabXForm;
namespace report {
class Engine;
}

namespace querytool {

class TIBLQueryForm : public QDialog {
    Q_OBJECT
public:
    TIBLQueryForm(QWidget *owner, db::Database &connessione, const db::TransactionParams &parametri,
                  const QString &tabella, const QString &cartellaProgramma, const QString &cartellaLavoro,
                  const QString &sezione, int utente, TTabXForm *sessione);
    ~TIBLQueryForm() override;

    // What the entry routine sets before showing the window.
    bool EseguiSubito = false;
    // The module's own connection to the archive, through which the table
    // export makes and writes its table (the tool's own reads only); unset:
    // the tool's.
    db::Database *ArchivioScrittura = nullptr;
    QString FileIni;
    QString NomeExportPredefinito;

    // The rows (TabIntTmp) and the helper that composes and keeps the codes.
    Righe TabIntTmp;
    TIBFQuer &helper() { return *m_helper; }
    RisultatoQuery &risultato() { return *m_risultato; }
    bool Bloccata = false;
    bool Unione = false;

    // Commands (buttons, keys and popups call these).
    bool EseguiQuery();            // "&Esegui Query"; true when the result shows
    void SelezionaTutto(bool seleziona);
    void TastoRighe(int tasto);    // a key released on the rows grid
    void TastoRisultato(int tasto); // a key released on the result grid
    void ConteggioSomma(bool somma); // "COUNT" / "SUM"
    void CopiaSqlNelClipboard();
    void ContaRecord();            // "N.Rec."
    void RitornaAQuery();
    void VistaRecord();            // F7 / record-view button
    // Applies the display codes' sort to the result (what the sort and
    // totals dialog does on OK).
    void ApplicaOrdinamento();
    void MostraCampoMemo(int colonna);
    void ScegliFont();
    void ElaborazioniAvanzate();   // "Elab. a&vanzate"
    void AggiungiTabella();         // "&Aggiungi tabella"
    void EliminaTabellaCollegata(); // "E&limina tabella "
    void InserisciSomma();       // "Inserisci somma con raggruppamento corrente"
    void OrdinamentoETotali();   // "&Ord./Tot."
    void Somma();                // "So&mma"
    void Esporta();              // "&Esporta"
    void Stampa();               // "&Stampa"
    void Grafico();              // "&Grafico"
    // The print's source: the record view when it shows, else the result's
    // visible columns in the grid's order.
    SorgenteStampa sorgenteStampa();
    // The engine the prints use (tests set their own); null: our engine.
    report::Engine *MotoreStampa = nullptr;
    // Print options kept between prints.
    int TipoReport = 0;
    bool NumeraPagine = true, MemoEstesiStampa = false;
    QString TitoloStampa, NoteStampa;
    // The earlier, simpler text export of the grid as it shows (visible
    // columns in their order); what "&Esporta" falls back to.
    void EsportazioneSemplice();

    bool vistaRisultato() const;
    bool vistaRecordAttiva() const { return m_vistaRecord; }
    int rigaCorrente() const;
    void setRigaCorrente(int riga);
    int colonnaCorrente() const;
    void setColonnaCorrente(int colonna);
    int LarghezzaMassimaRecord = 100;
    bool ProgettoStampaAttuale = false;
    int BandeStampa = 1; // bands of columns of the generated advanced project

    QTableView *DBGrid1;
    QTableView *DBGrid2;
    QWidget *Panel4; // right panel of the definition view
    QWidget *Panel2; // top bar of the result view
    QWidget *Panel1; // bottom help of the result view
    QPushButton *ButtonEsegui, *ButtonSelTutto, *ButtonDeselTutto, *ButtonAggTabella, *ButtonElimTabella,
        *ButtonAvanzate, *ButtonChiudi, *ButtonCount, *ButtonSum;
    QPushButton *ButtonNRec, *ButtonFont, *ButtonRecord, *ButtonSomma, *ButtonOrdTot, *ButtonGrafico, *ButtonStampa,
        *ButtonEsporta, *ButtonRitorna, *ButtonChiudiRecord;
    QLabel *LabelF3Selez;
    QMenu *PopupMenu1;
    QMenu *PopupMenu2;
    QStandardItemModel *TabRecTmp;
    QFont FontStampa;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void costruisci();
    void abilitaPulsanti();
    void mostraRisultato();
    void larghezzeIniziali();
    void aggiornaPopupMemo();
    bool apri(const Composta &c, const QStringList &ordine);
    bool apriConOrdine(const Composta &c);
    void nonDisponibile();
    bool controllaBlocco();
    void valoreF10(int riga);
    void intervallo(int riga);
    void larghezze();
    void modificaCondizione(int riga, const QString &testo);
    void esporta();
    void apriFoglioCalcolo(int risultato, const QString &file, const QString &preimpostato);
    QString cartellaProgramma();
    void editaReport(class TTitStForm &f);
    // The generated project of a kind over the source; empty when the
    // source's read was stopped.
    QString progettoGenerato(int tipo, bool orizzontale, const SorgenteStampa &s);

    db::Database *m_conn;
    db::TransactionParams m_parametri;
    QString m_tabella, m_cartellaProgramma, m_cartellaLavoro, m_sezione;
    int m_utente = 0;
    TTabXForm *m_sessione;
    std::unique_ptr<CatalogoQuery> m_catalogo;
    std::unique_ptr<TIBFQuer> m_helper;
    std::unique_ptr<RisultatoQuery> m_risultato;
    ModelloRighe *m_modelloRighe;
    ModelloRisultato *m_modelloRisultato;
    Composta m_ultima;          // the statement the result shows
    bool m_ordineAggiunto = false;
    QStringList m_ordine;       // the ORDER BY lines it runs with
    bool m_vistaRecord = false;
    bool m_modificaInterna = false;
};

// The entry routines: the grid's table, connection, folders and user.
// They return when the window closes; a failure to open is thrown.
void MostraQueryConExport(const grid::QueryToolRequest &richiesta, const QString &nomeExport);
void MostraQuery(const grid::QueryToolRequest &richiesta);
void MostraQuerySenzaUtente(grid::QueryToolRequest richiesta);

// The tool the grid's F8 opens (registered by the module).
grid::QueryTool &strumentoQuery();

// The text of commands whose dialogs this installation does not have.
QString FunzioneNonDisponibile();

} // namespace querytool
