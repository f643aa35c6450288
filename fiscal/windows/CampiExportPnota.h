#pragma once
// What the export window and its delivery settings dialog share.

#include "framework/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QWidget>

#include <functional>
#include <memory>

namespace fiscal::exportpnota::campi {

// While a network call blocks the screen: the widget disabled, the wait
// frame painted over its panel, and no click taken until it ends. Clicks
// made while it blocked are delivered before the widget is enabled again,
// so they reach disabled buttons and are dropped: a second export, test or
// notice does not start behind the first.
inline void attesa(QWidget *finestra, QWidget *pannello, const QString &testo, const std::function<void()> &f)
{
    finestra->setEnabled(false);
    std::unique_ptr<TFrameDialog> frame(CreaFrameDialog(pannello, testo, false));
    frame->raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const auto fine = [&] {
        QCoreApplication::processEvents();
        frame.reset();
        finestra->setEnabled(true);
    };
    try {
        f();
    } catch (...) {
        fine();
        throw;
    }
    fine();
}

} // namespace fiscal::exportpnota::campi
