#include "tests/support/Schiacciati.h"

#include <QLayout>
#include <QScrollArea>
#include <QSplitter>

#include <algorithm>

namespace qt {

namespace {

QString nome(const QWidget *w)
{
    QString n = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        n += " " + w->objectName();
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty()) {
            n += " in " + p->objectName();
            break;
        }
    return n;
}

bool nelLayout(const QLayout *l, const QWidget *w)
{
    if (!l)
        return false;
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem *it = l->itemAt(i);
        if (it->widget() == w || nelLayout(it->layout(), w))
            return true;
    }
    return false;
}

// A control whose size a layout or a splitter gives (not one its parent
// places by itself, like a grid's header or a tab bar's scroll buttons).
bool gestito(const QWidget *w)
{
    const QWidget *p = w->parentWidget();
    if (!p)
        return false;
    if (qobject_cast<const QSplitter *>(p))
        return true;
    return nelLayout(p->layout(), w);
}

} // namespace

// The smallest size a layout may give a control (what Qt's layouts honour):
// its minimum size where set, else its minimum size hint, within its maximum.
QSize minimoEffettivo(const QWidget *w)
{
    const QSize hint = w->minimumSizeHint();
    const QSize min = w->minimumSize();
    const QSizePolicy sp = w->sizePolicy();
    int mw = min.width() > 0 ? min.width() : (sp.horizontalPolicy() & QSizePolicy::ShrinkFlag ? hint.width() : w->sizeHint().width());
    int mh = min.height() > 0 ? min.height() : (sp.verticalPolicy() & QSizePolicy::ShrinkFlag ? hint.height() : w->sizeHint().height());
    if (sp.horizontalPolicy() == QSizePolicy::Ignored && min.width() <= 0)
        mw = 0;
    if (sp.verticalPolicy() == QSizePolicy::Ignored && min.height() <= 0)
        mh = 0;
    return QSize(std::min(std::max(mw, 0), w->maximumWidth()), std::min(std::max(mh, 0), w->maximumHeight()));
}

// Controls visible in the window whose size is below their minimum.
QStringList controlliSchiacciati(QWidget *finestra)
{
    QStringList out;
    // A page that does not scroll sideways must be as wide as its content.
    for (QScrollArea *a : finestra->findChildren<QScrollArea *>()) {
        if (!a->isVisibleTo(finestra) || !a->widget() || a->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            continue;
        const int serve = minimoEffettivo(a->widget()).width();
        if (a->viewport()->width() < serve)
            out << QStringLiteral("%1: view %2 wide < content %3").arg(nome(a)).arg(a->viewport()->width()).arg(serve);
    }
    const auto figli = finestra->findChildren<QWidget *>();
    for (QWidget *w : figli) {
        if (w->window() != finestra || !w->isVisibleTo(finestra) || !gestito(w))
            continue;
        // Inside a scrolled area a control may lie beyond the view: the area
        // scrolls, the control keeps its size.
        const QSize min = minimoEffettivo(w);
        const bool largo = min.width() <= 0 || w->width() >= min.width();
        const bool alto = min.height() <= 0 || w->height() >= min.height() || w->hasHeightForWidth();
        if (!largo || !alto)
            out << QStringLiteral("%1: %2x%3 < %4x%5")
                       .arg(nome(w))
                       .arg(w->width())
                       .arg(w->height())
                       .arg(min.width())
                       .arg(min.height());
    }
    return out;
}

} // namespace qt
