/*
 * Creates the notice lazily: the interlocutor handed to the work sends its progress here, and the
 * first call runs the opening hook, then builds and shows the window.
 */
#include "posting/windows/AvvisoLavoro.h"

#include "framework/dialogs/Dialogs.h"
#include "platform/ui/Interaction.h"

#include <QApplication>

namespace posting {

AvvisoLavoro::AvvisoLavoro(QWidget *owner, const QString &testo, std::function<void()> allInizio)
    : m_owner(owner), m_testo(testo), m_allInizio(std::move(allInizio))
{
}

AvvisoLavoro::~AvvisoLavoro()
{
    if (m_f)
        m_f->hide();
}

void AvvisoLavoro::Progresso(int percento)
{
    if (!m_f) {
        if (m_allInizio)
            m_allInizio();
        m_f = std::make_unique<TComunicazioneForm>(m_owner, m_testo, true);
        m_f->show();
        // Lets the window paint before the work goes on and keeps the event loop waiting.
        QApplication::processEvents();
    }
    m_f->SettaProgresso(percento);
}

platform::Interlocutore AvvisoLavoro::Interlocutore()
{
    platform::Interlocutore io = ui::interlocutore();
    // Captures this object, so the interlocutor must not outlive the notice.
    io.avanzamento = [this](int p) { Progresso(p); };
    return io;
}

} // namespace posting
