#pragma once
// The direct print driver: the data of one print in two in-memory tables (the
// headers and their rows, linked by the integer field IDTestata), named
// constants and running sums, handed to the report engine to print, preview,
// export a PDF file or open the template in the designer. With it come the
// small print dialog offering those actions and the progress window shown
// while the engine works.

#include "framework/print/StampaQXVDati.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <stdexcept>

class QLabel;
class QProgressBar;
class QPushButton;

namespace report {
class Engine;
}

namespace stampa {

// An error of a print, with the text shown to the user.
class ErroreStampa : public std::runtime_error {
public:
    explicit ErroreStampa(const QString &testo) : std::runtime_error(testo.toStdString()), m_testo(testo) {}
    QString testo() const { return m_testo; }

private:
    QString m_testo;
};

class TStampaQXVComunicazioneForm : public QDialog {
    Q_OBJECT
public:
    explicit TStampaQXVComunicazioneForm(QWidget *parent = nullptr);
    void SettaTitolo(const QString &titolo);
    void SettaAzione(const QString &azione);
    void SettaProgresso(int posizione);
    bool Annullato() const { return m_annullato; }

    QLabel *LabelTitolo;
    QLabel *LabelAzione;
    QProgressBar *ProgressBar;
    QPushButton *ButtonAnnulla;

private:
    bool m_annullato = false;
};

class TStQXVStampa2 {
public:
    // The engine defaults to our report engine; tests pass their own (not
    // owned).
    explicit TStQXVStampa2(QWidget *owner = nullptr, report::Engine *engine = nullptr);
    ~TStQXVStampa2();
    TStQXVStampa2(const TStQXVStampa2 &) = delete;
    TStQXVStampa2 &operator=(const TStQXVStampa2 &) = delete;

    QPointer<QWidget> HandlePadre;
    TStQXVSommatorie Sommatorie;
    TStQXVCostanti Costanti;
    TStQXVTabella Testate;
    TStQXVTabella Righe;
    QString Report;
    uint8_t Modalita = 1;
    QString DirectoryAnteprima;
    bool MostraPrintDialog = false;
    bool MostraProgressBar = true;
    QString TitoloStampa = QStringLiteral("Stampa");

    void SettaHandlePadre(QWidget *handle) { HandlePadre = handle; }

    // What the runs of this job completed: the print sent to the printer,
    // the PDF file written, the preview shown (a fiscal book is recorded
    // only once it was printed or written).
    bool Stampata = false;
    bool PDFEsportato = false;
    bool Visualizzata = false;

    void InizializzaStruttura();
    void DefinisciTestateDaQuery(const db::Query &query) { DefinisciCampiDaQuery(query, Testate); }
    void DefinisciCampiDaQuery(const db::Query &query, TStQXVTabella &tabella);
    void CreaDataSet();
    void CaricaTestateDaQuery(db::Query &query);
    void CaricaRecordDaQuery(const db::Query &query, TStQXVTabella &tabella);

    bool Stampa() { return Esegui(2, QString(), false); }
    bool Anteprima() { return Esegui(3, QString(), false); }
    bool EsportaPDF(const QString &file, bool mostraRisultato) { return Esegui(7, file, mostraRisultato); }
    // Action 2 print, 3 preview, 7 PDF file. False when the user cancelled;
    // an error (ErroreStampa) when the print cannot run.
    bool Esegui(int azione, const QString &file, bool mostraRisultato);
    bool EditaReport();
    void MostraDialogo(QWidget *owner);

    void DefinisciStruttura();
    void DefinisciCostanti();
    void DefinisciVariabiliTestata();
    void DefinisciCampiRiga();
    void DefinisciSommatorie();

    // The progress window while a run shows it (tests press its button).
    TStampaQXVComunicazioneForm *Comunicazione() const { return m_comunicazione.get(); }
    report::Engine &Motore() { return *m_engine; }

private:
    int tipoProgetto() const { return Modalita == 2 ? 1 : 2; }
    bool passoProgresso(int &contatore, int totale);
    void controllaRisultato(int r);

    std::unique_ptr<report::Engine> m_ownEngine;
    report::Engine *m_engine;
    std::unique_ptr<TStampaQXVComunicazioneForm> m_comunicazione;
};

class TStampaQXVDialogForm : public QDialog {
    Q_OBJECT
public:
    TStampaQXVDialogForm(QWidget *owner, TStQXVStampa2 *stampa);

    QPushButton *ButtonAnteprima;
    QPushButton *ButtonStampa;
    QPushButton *ButtonEditaReport;
    QPushButton *ButtonEsportaPDF;
    QPushButton *ButtonChiudi;

    void AnteprimaClick();
    void StampaClick();
    void EditaReportClick();
    void EsportaPDFClick();

private:
    TStQXVStampa2 *m_stampa;
};

// Passing one value to the engine: its text and type code.
struct ValoreMotore {
    QString testo;
    int tipo;
};
ValoreMotore valorePerMotore(uint8_t tipoCampo, const QVariant &valore);
ValoreMotore valorePerMotore(const TStQXVDato &dato);
// The same value as an engine that keeps values typed reads it from that
// text (report::Engine::acceptsTypedValues), computed without the text
// where the type allows.
QVariant valoreTipizzato(uint8_t tipoCampo, const QVariant &valore);

} // namespace stampa
