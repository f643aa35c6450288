#pragma once
// The query result's print: the options dialog "Dialog" (`TTitStForm`),
// and the print itself through the report engine in three kinds: the
// advanced list project generated from the result (kind 0), the text pages
// through the one-column standard project (kind 1) or through the shipped
// template "TEXT" (kind 2). Every print goes to the engine's preview.

#include "querytool/PagineStampa.h"

#include <QDialog>
#include <QFont>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace report {
class Engine;
}

namespace querytool {

// "Dialog": the print options, kept in the settings file per company.
class TTitStForm : public QDialog {
    Q_OBJECT
public:
    // `cartellaReport`: the folder whose projects "Sfoglia" may choose.
    TTitStForm(QWidget *owner, const QString &note, const QString &ditta, bool numeraPagine, const QString &titolo,
               const QString &fileIni, const QString &cartellaReport);

    int Risultato = 2;
    QString Note, Titolo;
    bool NumeraPagine = true;
    int tipo() const;
    int orientamento() const;
    bool memoEstesi() const;
    QString nomeReport() const;
    QString righe() const;

    QLineEdit *EditTitolo, *EditRighe, *EditNoteDef, *EditNomeReport, *EditNote;
    QLabel *LabelRighe;
    QCheckBox *CheckNumeraPagine, *CheckMemoEstesi;
    QRadioButton *RadioTipo[3];
    QRadioButton *RadioVerticale, *RadioOrizzontale;
    QPushButton *ButtonSfoglia, *ButtonFont, *ButtonEditaReport, *ButtonOk, *ButtonCancel;
    QFont FontStampa;   // the print font (Arial 8)
    QFont FontDialogo;  // the font dialog's (Arial 10)

    // Bound by the window: "Edita report", and every option that makes the
    // generated project stale.
    std::function<void()> EditaReport;
    std::function<void()> ProgettoScaduto;

    void sfoglia();
    void scegliFont();
    void ok();

private:
    void tipoCambiato();
    void scaduto();
    QString m_fileIni, m_ditta, m_cartellaReport;
    QButtonGroup *m_tipi, *m_orientamenti;
};

// The folder of the projects under the program folder ("Report", found
// whatever its case, created when missing) and a project's file in it
// (found whatever its case).
QString CartellaReport(const QString &cartellaProgramma);
QString FileProgetto(const QString &cartellaReport, const QString &nome);
// The shipped template "TEXT" of kind 2, written into the folder when
// missing; its path.
QString ModelloTesto(const QString &cartellaReport);

// The prints through the report engine.
class StampaQuery {
public:
    // `motore` null: our report engine.
    StampaQuery(QWidget *padre, report::Engine *motore);
    ~StampaQuery();

    // Kind 0 over a source, with the project `progetto`. False when nothing
    // was printed (a message said why, or the options were cancelled).
    bool StampaAvanzata(const SorgenteStampa &s, const QString &progetto, const QString &titolo, const QString &note,
                        bool numeraPagine);
    // Kinds 1 and 2: the pages through a one-column project.
    bool StampaPagine(const std::vector<GeneratorePagine::Pagina> &pagine, const QString &progetto,
                      const QString &messaggioMancante);
    // The designer on a project, fields and variables of a source.
    void Edita(const QString &progetto, const SorgenteStampa *s, bool tipoTesto);

    report::Engine &motore() { return *m_motore; }

private:
    void variabile(const QString &nome, const QVariant &valore, int tipo);
    void campo(const QString &nome, const QVariant &valore, int tipo);
    void campiRecord(const SorgenteStampa &s, const std::vector<QVariant> *riga, bool totali,
                     const std::vector<double> &somme);
    bool avvia(const QString &progetto, const QString &messaggioMancante);
    int stampaCampi();
    void chiudi(bool mostra, const QString &progetto);
    QWidget *m_padre;
    std::unique_ptr<report::Engine> m_proprio;
    report::Engine *m_motore;
};

} // namespace querytool
