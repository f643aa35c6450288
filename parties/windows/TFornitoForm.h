/*
 * Fixes TCliForForm's third argument to false and adds nothing else; TClientiForm passes true.
 */
#pragma once

#include "parties/windows/TCliForForm.h"

namespace parties {

class TFornitoForm : public TCliForForm {
    Q_OBJECT
public:
    TFornitoForm(QWidget *parent, TTabXForm *sessione) : TCliForForm(parent, sessione, false) {}
};

} // namespace parties
