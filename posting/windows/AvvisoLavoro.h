#pragma once
// The notice window of a posting road's work: it shows at the road's first
// progress, once its questions are answered, and is hidden whichever way the
// work ends. The window's own preparation for the work (emptying its memo,
// its preview) runs when the notice shows, so a road refused or declined
// leaves the window as it was.

#include "platform/core/Interlocutore.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TComunicazioneForm;

namespace posting {

class AvvisoLavoro {
public:
    AvvisoLavoro(QWidget *owner, const QString &testo, std::function<void()> allInizio = {});
    ~AvvisoLavoro();
    AvvisoLavoro(const AvvisoLavoro &) = delete;
    AvvisoLavoro &operator=(const AvvisoLavoro &) = delete;

    // The screen's interlocutor, its progress on this notice.
    platform::Interlocutore Interlocutore();
    void Progresso(int percento);

private:
    QWidget *m_owner;
    QString m_testo;
    std::function<void()> m_allInizio;
    std::unique_ptr<TComunicazioneForm> m_f;
};

} // namespace posting
