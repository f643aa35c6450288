#pragma once
// The caption of the schedule browser's dialogs: what the dialog does, then
// the user and the firm of the session.

#include "framework/session/TTabXForm.h"

#include <QString>

namespace schedule::intscad {

inline QString titolo(TTabXForm *s, const QString &t)
{
    return t + QStringLiteral(" - Utente: ") + s->GetNomeUser() + QStringLiteral(" - Ditta: ") + s->DittaCorrente;
}

} // namespace schedule::intscad
