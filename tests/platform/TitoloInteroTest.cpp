// A box shows its whole title: the real message boxes and modal dialogs,
// shown through the interaction layer, are at least as wide as their title
// bar needs, whether their layout fixes their size or not, and one whose
// layout fixed it still grows with its contents.

#include "platform/ui/Interaction.h"
#include "platform/ui/TitoloIntero.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Shows `mostra` with the real dialogs; each box is measured once on screen
// and then closed.
QList<std::pair<QString, int>> misura(const std::function<void()> &mostra)
{
    EXPECT_EQ(ui::install(nullptr), nullptr);
    QList<std::pair<QString, int>> viste;
    QTimer chiudi;
    QObject::connect(&chiudi, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            viste << std::pair{d->windowTitle(), d->width()};
            d->done(QDialog::Rejected);
        }
    });
    chiudi.start(10);
    mostra();
    return viste;
}

TEST(TitoloIntero, EveryBoxIsAsWideAsItsTitle)
{
    const QString lungo = QStringLiteral("Stampa stato patrimoniale - Utente: admin - Ditta: DEMO");
    // A number alone, as the query tool's sum shows it.
    auto viste = misura([] { ui::information(QStringLiteral("1.234,00")); });
    // A box whose layout fixes its size, and one that leaves it free.
    for (const bool fissa : {true, false}) {
        QDialog d;
        d.setWindowTitle(lungo);
        auto *v = new QVBoxLayout(&d);
        v->addWidget(new QLabel(QStringLiteral("Ok"), &d));
        if (fissa)
            v->setSizeConstraint(QLayout::SetFixedSize);
        viste += misura([&] { ui::execModal(&d); });
    }
    ASSERT_EQ(viste.size(), 3);
    for (const auto &[titolo, larghezza] : viste)
        EXPECT_GE(larghezza, ui::larghezzaTitolo(titolo)) << titolo.toStdString();
}

TEST(TitoloIntero, ABoxWhoseLayoutFixedItsSizeStillGrowsWithItsContents)
{
    QDialog d;
    d.setWindowTitle(QStringLiteral("Nuovo codice cliente - Ditta: DEMO"));
    auto *v = new QVBoxLayout(&d);
    v->addWidget(new QLabel(QStringLiteral("Codice"), &d));
    auto *altro = new QLabel(QStringLiteral("Una riga\nun'altra\ne un'altra ancora"), &d);
    altro->hide();
    v->addWidget(altro);
    v->setSizeConstraint(QLayout::SetFixedSize);
    d.show();
    ui::titoloIntero(&d);
    QApplication::processEvents();
    EXPECT_GE(d.width(), ui::larghezzaTitolo(d.windowTitle()));
    altro->show();
    QApplication::processEvents();
    EXPECT_GE(d.height(), v->totalMinimumSize().height());
    EXPECT_GE(d.width(), ui::larghezzaTitolo(d.windowTitle()));
}

} // namespace
