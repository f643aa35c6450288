/*
 * Fixes TCliForForm's third argument to true and adds nothing else; TFornitoForm passes false.
 */
#pragma once

#include "parties/windows/TCliForForm.h"

namespace parties {

class TClientiForm : public TCliForForm {
    Q_OBJECT
public:
    TClientiForm(QWidget *parent, TTabXForm *sessione) : TCliForForm(parent, sessione, true) {}
};

} // namespace parties
