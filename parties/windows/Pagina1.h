#pragma once
// Page 1 of the customer and supplier windows: the view frame (read-only,
// follows the grid's row, decodes the codes and draws the QR image of the
// code) and the edit frame (unbound controls, checks, dialogs, the store
// fragment). Both are built from the one description of page 1
// (CampiPagina1.h).

#include "framework/dbutil/Descrizioni.h"
#include "parties/RegoleScrittura.h"
#include "platform/db/Database.h"

#include <functional>
#include "parties/windows/CampiPagina1.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDecodificatore;
namespace parties { class TDataModuleCliForF; }
namespace parties { class TDataModuleOrvane; }
class TRigaCorrente;
class TTabXForm;
class TFormaXFScript;
struct QXVDescrittore;

namespace parties {

// What both frames share: the controls of page 1 by column, and the lookups.
class Pagina1Base : public QWidget {
    Q_OBJECT
public:
    Pagina1Base(QWidget *parent, bool clienti, bool modificabile);

    TTabXForm *Sessione = nullptr;
    TDataModuleCliForF *DataModule = nullptr;
    TDataModuleOrvane *Orvane = nullptr;
    // The transaction the lookups read through (the window's own).
    db::Transaction *Lettura = nullptr;

    // Fills the lists of SPESEIN, ZONE and the users; runs once.
    virtual void Inizializza();

    QWidget *controllo(const QString &colonna) const { return m_controlli.value(colonna); }
    QLineEdit *edit(const QString &colonna) const;
    QString testo(const QString &colonna) const;
    void imposta(const QString &colonna, const QString &valore);
    void pulisci();

    // The lookups (empty when not found).
    QString DecodificaConto(const QString &codice);
    QString DecodificaPagamento(const QString &codice);
    // The description of a code (dbutil::LeggiDescrizione), empty when not
    // found or when the archive has no such table.
    QString Descrivi(const dbutil::Codifica &dove, const QString &codice);
    QString NomeUtente(const QString &numero) const;

    bool clienti() const { return m_clienti; }
    // The caption button of a column's control.
    QPushButton *didascalia(const QString &colonna) const { return m_didascalie.value(colonna); }
    QLabel *StaticNaturaGiuridica, *StaticConto, *StaticControPartita, *StaticPagamento, *StaticDescrizioneNsBanca,
        *StaticOpCreazione, *StaticOpUltimoAgg;
    QLabel *MemoRagSocIntestatario = nullptr, *MemoRagSocAltroSoggetto = nullptr, *StaticRegimeFiscale = nullptr;
    QList<TDecodificatore *> Decodificatori;

protected:
    db::Transaction &lettura() const;
    bool m_clienti, m_modificabile;
    QHash<QString, QWidget *> m_controlli;
    QHash<QString, QPushButton *> m_didascalie;
    // The form script of the page (customers), applied once.
    void ApplicaScript(const QString &file);
    TFormaXFScript *m_script = nullptr;
    QPushButton *m_didascaliaSegnalazione = nullptr; // caption of the warning's text
    QStringList m_codiciSpese, m_descrZone, m_codiciUtenti, m_nomiUtenti;
};

class TFramePagina1Edit1 : public Pagina1Base {
    Q_OBJECT
public:
    TFramePagina1Edit1(QWidget *parent, bool clienti);
    void Inizializza() override;
    void MostraRiga(const TRigaCorrente &riga);
    // The photo button: the scanned photos of the subject shown, through
    // the suite's photo viewer ("CLI" or "FOR" and the code); nothing
    // without a code. The choice is not used here.
    void ButtonJyxPhotoClick();

    bool QRAttivo = false;
    // The popup menu: copy of the current record as tagged text, paste of
    // such a text as a new record (the window carries them out).
    QMenu *PopupMenuClientiPagina1;
    QAction *Copiaclienteinritaglio1, *Incollaclientedaritaglio1;
    QLabel *ImageQR;
    QPushButton *ButtonJyxPhoto, *ButtonDatiRitenuteAcconto = nullptr;
    QTimer TimerCodice;

private:
    void disegnaQR();
    QString m_codice;
};

class TFramePagina1Edit2 : public Pagina1Base {
    Q_OBJECT
public:
    TFramePagina1Edit2(QWidget *parent, bool clienti);
    void Inizializza() override;

    void SettaPerInserimento(const QString &codice);
    void SettaPerEditazione(const TRigaCorrente &riga);
    // The checks; true with the page's part of the store.
    bool Memorizza(Frammento &frammento);
    // True when the window is inserting or editing (set by the window).
    std::function<bool()> InModifica;
    // True when the edit notebook shows this page.
    std::function<bool()> PaginaVisibile;

    void ButtonIBANClick();
    void ButtonSDIClick();
    bool CheckSDI();
    // Leaving the fields (also called by tests).
    void UscitaPi();
    void UscitaCf();
    void UscitaIBAN();
    void UscitaConto(QLineEdit *e);
    void DecodificaBanca();

    // The searches of the page's buttons: the suite's search form, or the
    // external functions of hooks 5 and 7 where they serve.
    void ButtonPagamentoClick();
    void ButtonBancaClick();
    void ButtonNsBancaClick();
    void ButtonZonaClick();
    void ButtonIntestatarioFatturaClick();
    void ButtonAltroSoggettoClick();
    void ButtonControPartitaAbitualeClick();
    // Fills an empty short description from the company name.
    void ButtonDescrizioneSinteticaClick();
    // "&1", "&2": the warning text from the session values TestoClienti1/2.
    void ButtonTestoSegnalazioneClick(int n);
    // Suppliers: the withholding data of the record; Ok ticks its box.
    void ButtonDatiRitenuteAccontoClick();
    // Enter in the bank code moves on to its description.
    bool eventFilter(QObject *o, QEvent *e) override;

    // The search form: the chosen row's return value, empty when nothing
    // was chosen or the form is not installed (set by tests).
    std::function<QString(const QXVDescrittore &)> Ricerca;
    // The window's current row (the record being edited).
    std::function<TRigaCorrente()> RigaCorrente;

    bool AvvisatoUnaVolta = false;
    QPushButton *ButtonIBAN, *ButtonSDI = nullptr, *ButtonConto;
    // The row of the page's buttons; the window shows it below the fields.
    QWidget *BarraPulsanti;
    QPushButton *ButtonTestoSegnalazione1 = nullptr, *ButtonTestoSegnalazione2 = nullptr;
    QPushButton *ButtonDatiRitenuteAcconto = nullptr;

private:
    void bloccaDatiFiscali(bool blocco);
    void copia(const QString &colonna, const QVariant &v);
    void aggiornaSegnalazione();
    QString cerca(const QString &tabella, int progetto, int situazioneForm, int situazioneGriglia,
                  const QList<QPair<QString, QString>> &campi, const QString &ritorno, const QString &valore,
                  const QString &filtro = QString());
    bool m_rientro = false;
};

} // namespace parties
