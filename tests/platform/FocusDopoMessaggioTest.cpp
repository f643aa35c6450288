// A message shown by the handler of a field the user has just left (the
// focus on its way to the next field) gives the focus back to that next
// field when it closes: what the user types next lands there, whatever the
// window manager does with the activation.

#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class UscitaConAvviso : public QObject {
public:
    explicit UscitaConAvviso(QLineEdit *campo) : m_campo(campo) { campo->installEventFilter(this); }
    int avvisi = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_campo && e->type() == QEvent::FocusOut) {
            ++avvisi;
            ui::information(QStringLiteral("Generazione movimenti previsti dalla causale"));
        }
        return false;
    }

private:
    QLineEdit *m_campo;
};

TEST(FocusDopoMessaggio, TheFieldTheUserWasGoingToKeepsTheTyping)
{
    // The real dialogs, closed as a user closes them as soon as they show.
    ASSERT_EQ(ui::install(nullptr), nullptr);
    QTimer chiudi;
    int chiusi = 0;
    QObject::connect(&chiudi, &QTimer::timeout, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            if (auto *d = qobject_cast<QDialog *>(m)) {
                ++chiusi;
                d->accept();
            }
        }
    });
    chiudi.start(10);

    QWidget finestra;
    auto *v = new QVBoxLayout(&finestra);
    auto *importo = new QLineEdit(&finestra);
    auto *cliente = new QLineEdit(&finestra);
    v->addWidget(importo);
    v->addWidget(cliente);
    finestra.show();
    finestra.activateWindow();
    importo->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), importo);
    UscitaConAvviso avviso(importo);

    // Tab out of the amount: the box opens and is closed.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(importo, &tab);
    QApplication::processEvents();
    EXPECT_EQ(avviso.avvisi, 1);
    EXPECT_EQ(chiusi, 1);
    EXPECT_EQ(QApplication::focusWidget(), cliente);
    EXPECT_EQ(QApplication::activeWindow(), &finestra);

    // The box of a command (no field left) leaves the focus where it was.
    chiudi.stop();
    chiudi.start(10);
    ui::warning(QStringLiteral("Attenzione"));
    QApplication::processEvents();
    EXPECT_EQ(chiusi, 2);
    EXPECT_EQ(QApplication::focusWidget(), cliente);
}

} // namespace
