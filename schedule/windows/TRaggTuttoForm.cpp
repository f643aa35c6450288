/*
 * Proposes all the groups of a session at once and forms the ones the user selects.
 * CaricaAnteprima must run first: it stores the session and type, fills Gruppi and adds one grid
 * row for each group, that of its starting instalment. Selezionate holds keys as text and Gruppi
 * holds them as numbers, so OkClick matches the two through QString::number. OkClick checks the
 * sums of all the selected groups before asking for confirmation, then forms the groups one after
 * the other.
 */
#include "schedule/windows/TRaggTuttoForm.h"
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

TRaggTuttoForm::TRaggTuttoForm(QWidget *owner, schedule::TDataModuleScadPagF *dm)
    : TAnteprimaRaggruppamento(owner, dm, QStringLiteral("Raggruppa tutte scadenze"))
{
    setObjectName(QStringLiteral("TRaggTuttoForm"));
    ButtonSeleziona->setText(QStringLiteral("Selez. Tutto"));
    ButtonDeseleziona->setText(QStringLiteral("Deselez. Tutto"));
    GridAnteprima->setColumnWidth(5, 120);
    GridAnteprima->setColumnWidth(6, 120);
    GridAnteprima->setColumnWidth(7, 60);
    GridAnteprima->setColumnWidth(8, 60);
}

// Groups are built greedily in the order of the starting instalments, and an instalment already
// taken as a member neither starts a group nor joins a second one. With starts 1, 2, 3 and 1
// compatible with 2 and 3, the result is the single group 1 with members 2 and 3; the starts 2 and
// 3 are then skipped.
bool TRaggTuttoForm::CaricaAnteprima(int32_t sessione, uint8_t tipo)
{
    m_sessione = sessione;
    m_tipo = tipo;
    TComunicazioneForm avviso(this, QStringLiteral("Calcolo anteprima in corso"), true);
    avviso.show();
    // The loop below keeps the event loop from running, so pending events are handled here to let
    // the notice appear first.
    QApplication::processEvents();
    Selezionate.clear();
    Gruppi.clear();
    GridAnteprima->setRowCount(0);
    const std::vector<schedule::RigaRaggruppamento> partenze = m_dm->PartenzeRaggruppamento(sessione);
    const int totale = int(partenze.size());
    QSet<int32_t> membri;
    int k = 0;
    for (const schedule::RigaRaggruppamento &x : partenze) {
        ++k;
        // The percentage counts the starts examined, skipped ones included: the first of 3 gives
        // 33, the last gives 100.
        if (totale > 0)
            avviso.SettaProgresso(int(std::lround(double(k) / totale * 100)));
        const int32_t chiave = x.codiceInterno.toInt();
        if (!membri.contains(chiave)) {
            schedule::ArrayOfInteger compatibili;
            m_dm->TrovaScadenzeRaggruppabili(sessione, chiave, compatibili);
            schedule::ArrayOfInteger restanti;
            for (int32_t m : compatibili)
                if (!membri.contains(m))
                    restanti.push_back(m);
            // A start whose compatible instalments are all taken, or that has none, gets neither a
            // group nor a row.
            if (!restanti.empty()) {
                Gruppi.push_back({chiave, restanti});
                for (int32_t m : restanti)
                    membri.insert(m);
                aggiungiRiga(x);
            }
        }
    }
    avviso.close();
    colora();
    return GridAnteprima->rowCount() > 0;
}

void TRaggTuttoForm::OkClick()
{
    if (Selezionate.isEmpty()) {
        ui::warning(QStringLiteral("Nessuna scadenza selezionata"));
        return;
    }
    {
        // The inner block ends the life of this notice before the confirmation question is asked.
        TComunicazioneForm avviso(this, QStringLiteral("Verifica importi in corso"), false);
        avviso.show();
        QApplication::processEvents();
        std::vector<const TRaggScadenze *> scelti;
        std::vector<schedule::ArrayOfInteger> gruppi;
        for (const TRaggScadenze &g : Gruppi) {
            if (!Selezionate.contains(QString::number(g.CodiceInterno)))
                continue;
            // Membri leaves out the starting instalment, so its key is added to a copy for the
            // sum; the group itself must stay unchanged for the grouping step.
            schedule::ArrayOfInteger chiavi = g.Membri;
            chiavi.push_back(g.CodiceInterno);
            // These pointers refer to elements of Gruppi, which must not change while they are in
            // use. The two vectors grow together, so position i names the same group in the sums
            // and in the warning.
            scelti.push_back(&g);
            gruppi.push_back(std::move(chiavi));
        }
        const std::vector<Importo> somme = m_dm->ImportiRaggruppamenti(m_sessione, gruppi);
        for (size_t i = 0; i < somme.size(); ++i) {
            // The smallest sum accepted is one cent: 0,01 passes, while 0,00 or a negative sum
            // stops everything before any group is written.
            if (somme[i] < Importo::fromCents(1)) {
                avviso.close();
                ui::warning(QStringLiteral("Attenzione: il raggruppamento fatto a partire dalla scadenza con "
                                           "CodiceInterno ")
                            + QString::number(scelti[i]->CodiceInterno) + QStringLiteral(" non produce un ")
                            + QStringLiteral("importo maggiore di 0"));
                return;
            }
        }
    }
    if (!ui::ask(QStringLiteral("Procedo a raggruppare le scadenze selezionate?")))
        return;
    TComunicazioneForm avviso(this, QStringLiteral("Raggruppamento in corso"), false);
    avviso.show();
    QApplication::processEvents();
    for (const TRaggScadenze &g : Gruppi) {
        if (!Selezionate.contains(QString::number(g.CodiceInterno)))
            continue;
        // Each group is formed by a call of its own, so a failure at the third leaves the first
        // two in place. The loop then stops, and the dialog still closes as accepted.
        try {
            m_dm->RaggruppaScadenze(m_tipo, m_sessione, g.CodiceInterno, g.Membri);
        } catch (const std::exception &e) {
            avviso.close();
            ui::error(QStringLiteral("Errore durante il raggruppamento fatto a partire dalla scadenza con CodiceInterno ")
                      + QString::number(g.CodiceInterno) + QStringLiteral(":") + QString::fromStdString(e.what())
                      + QStringLiteral("\r\r") + QStringLiteral("(I precedenti raggruppamenti sono comunque validi)"));
            break;
        }
    }
    avviso.close();
    accept();
}

} // namespace schedule
