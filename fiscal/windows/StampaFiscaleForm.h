#pragma once
// What the print windows of the fiscal books (journal book, VAT registers)
// share: the print kind (trial or definitive), the reference year asked for,
// the page options (next page, print date, rows per page, page numbering),
// the notice shown while the data are composed, and the recording of a
// definitive print once it was printed. Each window builds the shared
// controls through these helpers in its own order, so that its layout and
// tab order are its own.

#include "framework/forms/ModuleWindow.h"

#include <QDate>
#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;
namespace report {
class Engine;
}

namespace fiscal {

class TStampaFiscaleForm : public ModuleWindow {
    Q_OBJECT
public:
    int Anno() const { return m_anno; }

    // The report engine of the prints (null: our own); tests pass a recorder.
    report::Engine *Motore = nullptr;

    QGroupBox *RadioGroupTipoStampa;
    QButtonGroup *GruppoTipoStampa; // 0 trial, 1 definitive
    QPushButton *ButtonAnnoCorrente;
    QLineEdit *EditAnnoCorrente;
    QLineEdit *EditDataUltimaStampa;
    QLineEdit *EditUltimaPagina;
    QPushButton *ButtonProssimaPagina;
    QSpinBox *SpinProssimaPagina;
    QPushButton *ButtonDataStampa;
    TEditData *EditDataStampa;
    QPushButton *ButtonRighePerPagina;
    QSpinBox *SpinRighePerPagina;
    QCheckBox *CheckNumeraPagine;
    QCheckBox *CheckAggiungiAnno;
    QPushButton *ButtonPersonalizza;
    QPushButton *ButtonChiudi;

protected:
    TStampaFiscaleForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule, int situazione);

    bool definitiva() const;

    // The "Tipo stampa" group, trial print chosen; the caller places it.
    void CreaTipoStampa();
    // The next definitive page (from `minimo`), its caption moving the focus.
    void CreaProssimaPagina(int minimo);
    // The print date and the rows per page, their captions moving the focus.
    void CreaDataStampaERighe();
    // A check box of the options group (or of the window).
    static QCheckBox *Opzione(QWidget *opzioni, const QString &testo, const char *nome);
    // "Numera pagine" and "Aggiungi anno" (only with numbered pages).
    void CreaNumerazione(QWidget *opzioni);

    // The title "<titolo> - Utente: … - Ditta: …", the icon and the
    // reference year of the session's settings.
    void Intesta(const QString &titolo);
    // The numbering options as the company's fiscal prints set them.
    void LeggiNumerazione();
    // Asks the reference year until it is a number; false when cancelled.
    bool ChiediAnno();
    // The print date and rows per page checked (a warning for the first
    // fault); `data` gets the date.
    bool DataStampaValida(QDate &data) const;
    // Runs `componi` with a progress callback, under the notice
    // "Caricamento dati stampa in corso" while the window shows.
    void ComponiConAvviso(const std::function<void(const std::function<void(int)> &avanza)> &componi);
    // After a definitive print's dialog: whether to record the period (a
    // print only previewed is recorded if the user confirms).
    static bool RegistraDefinitiva(bool stampata, bool visualizzata);
    // Runs `registra` on the history of definitive prints; a database error
    // is shown and gives false.
    static bool AggiornaStorico(const std::function<void()> &registra);

    // The number a text holds, or `predefinito`.
    static int Intero(const QString &testo, int predefinito);

    ledger::TDataModuleQuadrel *m_dm;
    int m_anno = 0;
};

// Empties a print's composed data when it leaves scope.
template <class Dati>
struct SvuotaDatiStampa {
    Dati &d;
    ~SvuotaDatiStampa() { ResetDatiStampa(d); }
};

} // namespace fiscal
