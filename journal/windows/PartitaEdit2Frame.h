#pragma once
// The edit page "Inserimento" of the journal-entry window: the header of one
// entry in unbound edits (which fields exist depends on the hooked
// accounting reason), its plain rows and VAT rows in two tables, and the
// store with every check in its order.
//
// Memorizza writes through the transaction it is given (the window's lock
// transaction, which holds the entry's row lock): rows, header, the
// withholding payment date found by the supplier check and the VAT
// protocol number. It commits only through the protocol assignment; the
// caller commits the rest. A refused check writes nothing and returns
// false; a failed write raises db::Error with the message to show, and the
// caller rolls the transaction back.

#include "framework/session/TTabXForm.h"
#include "journal/RegoleMemorizzazione.h"
#include "ledger/TurniRegistrazione.h"
#include "ledger/TCausale.h"
#include "ledger/TPNotaMov.h"
#include "ledger/TQuadratura.h"
#include "ledger/TPNota.h"

#include <QDate>
#include <QTimer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
namespace ledger { class TDataModuleQuadrel; }
class TRigaCorrente;

namespace db {
class Transaction;
}

namespace journal {

class TPartitaEdit2Frame : public QWidget {
    Q_OBJECT
public:
    explicit TPartitaEdit2Frame(QWidget *parent = nullptr);

    void Inizializza();
    void AbilitaControlli(bool abilitati);
    void SettaPerInserimento(const QString &codiceInterno);
    void SettaPerEditazione(const TRigaCorrente &riga);
    bool AgganciaCausale(const QString &codice);
    void AgganciaPagamento();
    void CheckRitAcc();
    bool Memorizza(const QString &codiceInterno, int modo, db::Transaction &tr);
    // The entry as the page holds it (the key as the page shows it).
    journal::VoceGiornale Voce() const;
    // The entry as the last successful store wrote it (its key set).
    const journal::VoceGiornale &VoceMemorizzata() const { return m_voceMemorizzata; }
    // The control of a field a refusal names (none: nullptr).
    QWidget *Campo(journal::CampoVoce campo) const;
    // The insert or edit was given up: a pending withholding payment date
    // is dropped.
    void Annullato();
    QWidget *PrimoControllo() const;

    // --- rows -------------------------------------------------------------------
    void CaricaGriglie(const QString &codiceInterno);
    void AggiungiMovimentiSuGriglie(const ledger::TMovimenti &movimenti);
    void OttieniMovimentiDaGriglie(ledger::TMovimenti &movimenti) const;
    void AgganciaContoMovimenti1(int riga, const QString &codice, bool segnoMancante);
    void AgganciaContoMovimenti2(int riga, const QString &codice);
    void AgganciaCodIva(int riga, const QString &codice);
    void AggiornaImposta(int riga);
    void ModificaImposta(int riga);
    void AggiornaQuadratura();
    void MostraMovimenti();
    void ImponibileAutomatico();
    void ProtocolloManuale();
    // Applies the column-exit rules to a cell (the grids call it when the
    // user leaves a column; tests call it directly).
    void UscitaColonna1(int riga, int colonna);
    void UscitaColonna2(int riga, int colonna);
    // The cell texts of a row table (empty rows included) for tests.
    QString Cella1(int riga, int colonna) const;
    QString Cella2(int riga, int colonna) const;
    void ImpostaCella1(int riga, int colonna, const QString &testo);
    void ImpostaCella2(int riga, int colonna, const QString &testo);
    QString SegnoPrimoMovimento() const { return m_segnoPrimo; }
    void EliminaRiga1(int riga);

    // Columns of the plain rows and of the VAT rows.
    enum { C1Conto, C1DareAvere, C1DescrizioneConto, C1Importo, C1Descrizione, C1Colonne };
    enum { C2CodiceIva, C2DescrizioneIva, C2Aliquota, C2Conto, C2DareAvere, C2Imponibile, C2Imposta, C2Descrizione,
           C2Colonne };

    const ledger::TCausale &Causale() const { return m_causale; }
    int TipoSoggetto() const { return m_tipoSoggetto; }
    // The whole supplementary description: the notes the box was cut from,
    // or what the box holds once it no longer shows what the window put
    // there (a description typed in the box replaces its notes).
    QString TestoNote() const;
    void SettaTestoNote(const QString &t);
    // The FATTRA row whose payment date the store will write (empty: none).
    QString PagamentoRitenutaPendente() const { return m_fattRaId; }

    TTabXForm *Sessione = nullptr;
    ledger::TDataModuleQuadrel *DataModule = nullptr;

    QPushButton *ButtonDataNRegistrazione, *ButtonCausale, *ButtonRegIva, *ButtonNProtocollo, *ButtonImponibile;
    QPushButton *ButtonPersona, *ButtonEdita, *ButtonPagamento, *ButtonDescrSuppl, *ButtonMemorizza, *ButtonAnnulla;
    QPushButton *ButtonMostraMovimenti, *ButtonCalcolaSaldo;
    QLineEdit *EditDataRegistrazione, *EditNRegistrazione, *EditCausale, *EditDescrizioneCausale, *EditEsercizio;
    QLineEdit *EditTipoRegIva, *EditNRegIva, *EditNProtocollo, *EditDataDoc, *EditNDoc, *EditImporto, *EditImponibile;
    QLineEdit *EditPersona, *EditRagSocPersona, *EditPagamento, *EditDescrizionePagamento, *EditDescrSuppl;
    QLineEdit *EditCambio, *EditAnnoCompLiqIva, *EditMeseCompLiqIva, *EditCodiceInterno, *EditQuadratura;
    QLineEdit *EditSegnoQuadratura;
    QComboBox *ComboDivisa;
    QStringList ComboCodDivisa, ComboCambioDivisa;
    QLabel *LabelCompLiqIva;
    QWidget *PanelMostraMovimenti, *PanelMovimenti;
    QTableWidget *GridMovimenti1, *GridMovimenti2;
    QTimer TimerPersona, TimerPagamento;

    // Lets go the registration-number turn a store took; the window calls
    // it once the store's transaction has committed or rolled back.
    void RilasciaTurni() noexcept;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The date's turn of the registration numbers, held from the number's
    // assignment in a store to the end of its transaction.
    std::unique_ptr<ledger::TurniRegistrazione> m_turniRegistrazione;
    void svuota();
    void applicaCausale(bool decodificata);
    void decodificaPersona();
    void decodificaPagamento();
    void uscitaPersona();
    void invioPersona();
    void cercaPersona();
    void editaPersona();
    void cercaCausale();
    void cercaRegIva();
    void cercaPagamento();
    void dataRegistrazione();
    void descrizioneSupplementare();
    void divisaScelta(int i);
    void cellaCambiata1(int riga, int colonna);
    void cellaCambiata2(int riga, int colonna);
    void rigaVuotaInFondo(QTableWidget *t);
    bool rigaVuota1(int riga) const;
    bool rigaVuota2(int riga) const;
    void scrivi(QTableWidget *t, int riga, int colonna, const QString &testo);
    platform::Importo numero(QTableWidget *t, int riga, int colonna) const;
    // Whether the cell is empty or reads as a number; whether it reads as 0.
    bool numerico(QTableWidget *t, int riga, int colonna) const;
    bool zero(QTableWidget *t, int riga, int colonna) const;
    void aggiornaSegnoPrimo();
    bool tastoGriglia1(int key, Qt::KeyboardModifiers m);
    bool tastoGriglia2(int key, Qt::KeyboardModifiers m);
    void saldoRiga();
    void focus(QWidget *w);
    bool scriviPagamentoRitenuta(db::Transaction &tr);

    ledger::TCausale m_causale;
    int m_tipoSoggetto = 0;
    QString m_causalePrecedente, m_personaPrecedente;
    QString m_segnoPrimo;
    QString m_note;
    // What the window last put in EditDescrSuppl (from the notes or the
    // stored entry).
    QString m_descrMostrata;
    QString m_contoErarioAcq, m_contoErarioVen;
    int m_scrivendo = 0;
    // The field an Enter was last pressed in (its release acts there only).
    QObject *m_invioPremutoIn = nullptr;
    // The entry's header as stored: the columns this page does not show
    // (document line and id, print mark, subject flag, item number) are
    // written back with the page's own by the registration writer.
    ledger::TPNota m_memorizzata;
    journal::VoceGiornale m_voceMemorizzata;
    // Pending withholding payment date (written with the store).
    QString m_fattRaId;
    QDate m_fattRaDataPagamento;
};

} // namespace journal
