#pragma once
// A check that a window speaks Italian down to its buttons: the captions of
// its buttons, labels, group boxes, actions and its own title are looked up
// in a short list of English words a dialog often shows ("Cancel", "Close",
// "Save", ...). "OK"/"Ok" and "No" are Italian usage and are not in the list.
//
//   EXPECT_EQ(qt::testiInglesi(dialogo), QStringList());
//
// Each hit reads "<object name>: <text>". A second check reports the buttons
// shown narrower than their caption needs ("<object name>: <width> < <hint>").

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace qt {

inline bool testoInglese(QString testo)
{
    static const QStringList parole{
        QStringLiteral("cancel"),  QStringLiteral("close"),       QStringLiteral("help"),
        QStringLiteral("browse"),  QStringLiteral("yes"),         QStringLiteral("save"),
        QStringLiteral("open"),    QStringLiteral("print"),       QStringLiteral("preview"),
        QStringLiteral("delete"),  QStringLiteral("apply"),       QStringLiteral("abort"),
        QStringLiteral("retry"),   QStringLiteral("ignore"),      QStringLiteral("error"),
        QStringLiteral("warning"), QStringLiteral("information"), QStringLiteral("confirm"),
        QStringLiteral("yes to all"),  QStringLiteral("no to all"),
        QStringLiteral("save as"), QStringLiteral("exit"),        QStringLiteral("discard"),
    };
    testo.remove(QLatin1Char('&'));
    testo = testo.trimmed();
    while (testo.endsWith(QLatin1Char('.')) || testo.endsWith(QLatin1Char(':')))
        testo.chop(1);
    return parole.contains(testo.trimmed().toLower());
}

inline QStringList testiInglesi(const QWidget *finestra)
{
    QStringList trovati;
    auto controlla = [&trovati](const QObject *o, const QString &testo) {
        if (testoInglese(testo))
            trovati << o->objectName() + QStringLiteral(": ") + testo;
    };
    controlla(finestra, finestra->windowTitle());
    for (const QAbstractButton *b : finestra->findChildren<QAbstractButton *>()) {
        controlla(b, b->text());
        controlla(b, b->toolTip());
    }
    for (const QLabel *l : finestra->findChildren<QLabel *>())
        controlla(l, l->text());
    for (const QGroupBox *g : finestra->findChildren<QGroupBox *>())
        controlla(g, g->title());
    for (const QAction *a : finestra->findChildren<QAction *>()) {
        controlla(a, a->text());
        controlla(a, a->toolTip());
    }
    return trovati;
}

// The buttons of a window that cannot show their whole caption: held
// narrower than the caption needs, or, once the window is shown, laid out so.
inline QStringList pulsantiStretti(const QWidget *finestra)
{
    QStringList trovati;
    for (const QAbstractButton *b : finestra->findChildren<QAbstractButton *>()) {
        if (b->text().isEmpty() || !b->isVisibleTo(finestra))
            continue;
        // A push button's hint is never below the style's least width; what
        // its caption needs is the text and the button's margins.
        int serve = b->sizeHint().width();
        if (qobject_cast<const QPushButton *>(b)) {
            QString testo = b->text();
            testo.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            serve = b->fontMetrics().horizontalAdvance(testo) + b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                    2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
            if (!b->icon().isNull())
                serve += b->iconSize().width() + 4;
        }
        const int ha = b->isVisible() ? std::min(b->width(), b->maximumWidth()) : b->maximumWidth();
        if (ha < serve)
            trovati << QStringLiteral("%1: %2 < %3").arg(b->objectName()).arg(ha).arg(serve);
    }
    return trovati;
}

} // namespace qt
