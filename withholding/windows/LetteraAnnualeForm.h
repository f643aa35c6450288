#pragma once
// What the yearly letters' windows (ENASARCO, agents) share: the year, the
// preview of the letters' lines generated for it, the commands below it and
// the checks before generating and printing.

#include "framework/forms/ModuleWindow.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
namespace ledger { class TDataModuleQuadrel; }
namespace report {
class Engine;
}

namespace withholding {

class TLetteraAnnualeForm : public ModuleWindow {
    Q_OBJECT
public:
    virtual void ButtonGeneraClick() = 0;
    virtual void ButtonStampaClick() = 0;

    QLineEdit *EditAnno;
    QCheckBox *CheckEditaReport;
    QTableWidget *GridAnteprima;
    QPushButton *ButtonGenera, *ButtonStampa, *ButtonChiudi;
    report::Engine *Motore = nullptr;

protected:
    // The window `nome` titled `titolo`: the procedure's text, the year row,
    // the preview grid with `colonne`, then the commands: "Genera elenco",
    // the window's own (`propri`: name and caption, in ComandiPropri), "Stampa"
    // and, on the right, "Chiudi"; `dimensione` is its first size.
    TLetteraAnnualeForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule, const char *nome,
                        const QString &titolo, const QString &procedura, const QStringList &colonne,
                        std::initializer_list<std::pair<const char *, QString>> propri, QSize dimensione);

    // The year typed, checked: false after its warning.
    bool AnnoValido(int &anno) const;
    // Whether there is a list to print (`vuota`: it has no lines); false
    // after the warning.
    bool ElencoDaStampare(bool vuota) const;
    // The year the letters print: the one the list's amounts were read for
    // (m_annoElenco), or, for a list made by hand alone, the year typed. A
    // year field changed since the list was built is refused (the letters
    // would print a year their amounts do not belong to): false after the
    // warning.
    bool AnnoDaStampare(QString &anno) const;

    ledger::TDataModuleQuadrel *m_dm;
    std::vector<QPushButton *> ComandiPropri;
    bool m_aperta = false;
    int m_annoElenco = 0; // the year of the list built; 0: none built
};

} // namespace withholding
