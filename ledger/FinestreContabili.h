#pragma once
// The ledger's windows that the windows of later areas open: the search over
// the sottoconti, the account of a customer or supplier, the headings of a
// print.
//
// Every area's windows stand above every domain, and one area's windows do
// not see another's: a later area's window asks here, and the composition
// root (module/WindowTable.cpp) fills these hooks with the ledger's windows
// when the library starts. A hook left empty makes the command say that the
// function is not available in this installation (MsgNonDisponibile).
//
// Each hook takes the caller's accounting data module and plain values,
// shows its window modally and answers with plain values.

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;
namespace ledger { class TDataModuleQuadrel; }

namespace ledger {

struct FinestreContabili {
    // The sottoconto search, opened on `inizio` when not empty: the chosen
    // CODICE, empty when the user closed the window.
    std::function<QString(QWidget *owner, TDataModuleQuadrel &dm, const QString &inizio)> CercaSottoconto;
    // The sottoconto of customer (`tipo` 0) or supplier (1) `soggetto`,
    // chosen (or created when new) under the conti the company reserves for
    // them, opened on `contoAttuale`. True after OK with the account in
    // `conto` (group padded to 5, sottoconto to 6); it then exists in the
    // chart.
    std::function<bool(QWidget *owner, TDataModuleQuadrel *dm, const QString &soggetto, const QString &contoAttuale,
                       int tipo, QString &conto)>
        ScegliContoSoggetto;
    // The two heading lines of one kind of print (`tipostampa`), set by the
    // user. True when they were stored.
    std::function<bool(QWidget *owner, TDataModuleQuadrel *dm, uint8_t tipoIntestazione)> PersonalizzaIntestazioni;
};

// The hooks (empty until the window table fills them).
FinestreContabili &finestreContabili();

// The message of a command whose window is not registered.
QString MsgNonDisponibile();

// The print windows' "Personalizza": the headings of their kind of print,
// or the message when the window is not registered. True when stored; a
// failure of the archive is shown, false.
bool PersonalizzaIntestazioni(QWidget *owner, TDataModuleQuadrel *dm, uint8_t tipoIntestazione);

} // namespace ledger
