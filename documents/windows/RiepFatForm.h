#pragma once
// "Riepilogo Fatture Clienti / Fornitori": the window of the monthly invoice
// summary, opened by its own entry point over the document-processing data
// module. It creates the stock data module into that data module's stock
// reference and frees it when it closes; the calculation itself is
// documents::RiepilogoFatture. Two buttons show the summary tables through
// the sibling table form.

#include "framework/forms/ModuleWindow.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QFrame;
namespace documents { class TDataModuleBruvoElab; }
namespace stock { class TDataModuleMagF; }

namespace documents {

class TRiepFatForm : public ModuleWindow {
    Q_OBJECT
public:
    TRiepFatForm(QWidget *owner, TDataModuleBruvoElab *dataModule);
    ~TRiepFatForm() override;

    void Inizializzazione();
    bool CalcolaProgressivi(const QString &mese, const QString &anno);

    void ButtonElaboraClick();
    void ButtonMostraConsolidamentiClick();
    void ButtonMostraConsolidamentiForClick();
    void ButtonChiudiClick();

    QLabel *Label1, *Label2, *Label3, *Label4;
    QPushButton *ButtonElabora, *ButtonMostraConsolidamenti, *ButtonMostraConsolidamentiFor, *ButtonChiudi;
    QPushButton *ButtonMese, *ButtonAnno;
    QLineEdit *EditMese, *EditAnno;
    QLabel *Label5, *Label11, *Label12;
    QLabel *LabelEsclusioniCausali, *LabelEsclusioniRegistriIVA;
    QFrame *Panel1;
    QLabel *Label6, *Label7, *Label8, *Label9, *Label10;
    QPlainTextEdit *Memo1;

    stock::TDataModuleMagF *DataModuleMagF() const { return m_mag.get(); }

protected:
    void beforeRelease() override;

private:
    void mostraTabella(const QString &descrizione);
    TDataModuleBruvoElab *m_dm;
    std::unique_ptr<stock::TDataModuleMagF> m_mag;
};

ModuleWindow *ShowRiepFatForm(QObject *dataModule, TTabXForm *session);

} // namespace documents
