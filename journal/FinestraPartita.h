#pragma once
// The journal-entry window as the windows of later areas open it: on an
// account's ledger card, or on one registration.
//
// Every area's windows stand above every domain, and one area's windows do
// not see another's: a later area's window asks here, and the composition
// root (module/WindowTable.cpp) fills the hooks with the journal-entry window
// when the library starts. A hook left empty makes the command say that the
// function is not available in this installation (MsgNonDisponibile).

#include <QString>

#include <functional>

class QWidget;
namespace ledger { class TDataModuleQuadrel; }
class TTabXForm;

namespace journal {

struct FinestraPartita {
    // The window on the ledger card of `conto` (its ledger page), modal
    // until it closes and then freed. Over `dm` when given, otherwise over a
    // data module of its own on `sessione`. False when the card could not
    // be loaded (the window said why), or when the caller `owner` is not on
    // the screen (nothing is shown then).
    std::function<bool(QWidget *owner, ledger::TDataModuleQuadrel *dm, TTabXForm *sessione, const QString &conto)>
        MostraPartitario;
    // The window over `dm`, a window of its own above `owner`, searching the
    // one registration `codiceInterno`; modal until it closes, then freed.
    std::function<void(QWidget *owner, ledger::TDataModuleQuadrel *dm, const QString &codiceInterno)> MostraRegistrazione;
};

// The hooks (empty until the window table fills them).
FinestraPartita &finestraPartita();

} // namespace journal
