/*
 * Previews the instalments that can be grouped with a given one and forms a single group from the
 * selected rows. CaricaAnteprima must come first, since it stores the session, the starting
 * instalment and the type that OkClick passes on. OkClick refuses a selection that is too small or
 * whose sum is too low, leaving the dialog open so the selection can be changed. After acceptance
 * the caller finds the key of the group head in Testa.
 */
#include "schedule/windows/TRaggruppForm.h"
#include "framework/widgets/Campi.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/VisteScadenze.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace schedule {

TRaggruppForm::TRaggruppForm(QWidget *owner, schedule::TDataModuleScadPagF *dm)
    : TAnteprimaRaggruppamento(owner, dm, QStringLiteral("Raggruppa scadenze"))
{
    setObjectName(QStringLiteral("TRaggruppForm"));
    LabelSuggerimento->setText(QStringLiteral("F3/Doppio click per selezionare/deselezionare"));
    LabelSpiegazione->setText(QStringLiteral(
        "E' possibile raggrupare più scadenze di uno stesso cliente. Devono coincidere: Data scadenza - Banca cliente - "
        "Ns. banca. Nella scadenza somma, vengono adottati pagamento e tipo pag. della 1° scad. Le note credito vengono "
        "sommate in negativo. Se il risultato è positivo il tipo documento sarà una fattura. Se il risultato è negativo "
        "il tipo documento sarà una nota credito. Il risultato viene riportato in importo rata sempre con segno "
        "positivo. Le scadenze sommate devono essere non emesse, non pagate, non contabilizzate."));
    LabelSpiegazione->show();
}

void TRaggruppForm::CaricaAnteprima(int32_t sessione, int32_t partenza, uint8_t tipo, const schedule::ArrayOfInteger &compatibili)
{
    m_sessione = sessione;
    m_partenza = partenza;
    m_tipo = tipo;
    Selezionate.clear();
    GridAnteprima->setRowCount(0);
    // The caller's list is copied so that the starting instalment can be added and previewed along
    // with the compatible ones.
    schedule::ArrayOfInteger chiavi = compatibili;
    chiavi.push_back(partenza);
    for (const schedule::RigaRaggruppamento &x : m_dm->AnteprimaRaggruppamento(sessione, chiavi))
        aggiungiRiga(x);
    colora();
}

void TRaggruppForm::OkClick()
{
    if (Selezionate.isEmpty()) {
        ui::warning(QStringLiteral("Nessuna scadenza selezionata"));
        return;
    }
    if (Selezionate.size() == 1) {
        ui::warning(QStringLiteral("Per il raggruppamento è necessario selezionare più di una scadenza"));
        return;
    }
    // The selected rows alone, as the session holds them: the start counts
    // only when selected.
    schedule::ArrayOfInteger scelte;
    for (const QString &k : Selezionate)
        scelte.push_back(k.toInt());
    // A single list of keys is passed, so the single sum returned is taken with front.
    const Importo somma = m_dm->ImportiRaggruppamenti(m_sessione, {scelte}).front();
    // The sum must reach one cent: 0,01 is accepted, while 0,00 and negative results are refused
    // and shown in the warning.
    if (somma < Importo::fromCents(1)) {
        ui::warning(QStringLiteral("Il raggruppamento deve produrre un importo maggiore di 0.\rL'importo attualmente "
                                   "risultante è ")
                    + fmt::formatFloat(QStringLiteral("###,###,##0.00"), somma.toDouble()));
        return;
    }
    // The starting instalment is passed as a separate argument, so it is left out of the members:
    // with start 7 and rows 7, 9 and 12 selected, the members are 9 and 12.
    schedule::ArrayOfInteger membri;
    for (const QString &k : Selezionate)
        if (k.toInt() != m_partenza)
            membri.push_back(k.toInt());
    // Testa is assigned only when the call returns. On an exception it keeps its earlier value and
    // the dialog stays open with its selection.
    try {
        Testa = m_dm->RaggruppaScadenze(m_tipo, m_sessione, m_partenza, membri);
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Impossibile effettuare il raggruppamento.\r") + QString::fromStdString(e.what()));
        return;
    }
    accept();
}

} // namespace schedule
