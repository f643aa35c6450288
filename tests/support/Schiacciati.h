#pragma once
// Layout checks of windows and dialogs: the controls a layout gives less
// room than they need (squeezed, cut or wrapped).

#include <QSize>
#include <QStringList>

class QWidget;

namespace qt {

// The smallest size a layout may give a control (what Qt's layouts honour):
// its minimum size where set, else its minimum size hint, within its maximum.
QSize minimoEffettivo(const QWidget *w);
// Controls visible in the window whose size is below their minimum, one
// line each ("class name: WxH < WxH").
QStringList controlliSchiacciati(QWidget *finestra);

} // namespace qt
