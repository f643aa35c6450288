#pragma once
// The IBAN dialog (parties/windows/IbanForm.h) as the windows of later areas
// open it: the instalment editor of a schedule session.
//
// Every area's windows stand above every domain, and one area's windows do
// not see another's: a later area's window asks here, and the composition
// root (module/SharedWindows.cpp) fills the hook with the dialog when the
// library starts. A hook left empty makes the command say that the function
// is not available in this installation (MsgNonDisponibile).

#include <QString>

#include <functional>

class QWidget;

namespace parties {

struct FinestraIban {
    // The dialog owned by `owner`, on the bank data given, shown modally.
    // True after Ok, with all four values as the dialog left them; false
    // after Annulla, the values untouched.
    std::function<bool(QWidget *owner, QString &abi, QString &cab, QString &cin, QString &iban)> Modifica;
};

// The hook (empty until the window table fills it).
FinestraIban &finestraIban();

} // namespace parties
