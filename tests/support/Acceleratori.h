#pragma once
// A check that every Alt+letter of a window reaches one control: the
// accelerators ("&" in a caption) of its buttons, check boxes, radio buttons,
// group boxes and labels with a buddy, and the Alt+letter keys of its menu bar,
// actions and shortcuts, are looked up for a letter used twice.
//
//   EXPECT_EQ(qt::acceleratoriDoppi(dialogo), QStringList());
//
// Only visible, enabled controls of one top-level window are compared; the
// current page of a tab widget is compared with the controls outside it, the
// other pages each within itself, never two pages with one another. Each hit reads "Alt+<letter>: <name> \"<caption>\", ...".

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QMenuBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>
#include <QVector>
#include <QWidget>

namespace qt {

namespace detail {

struct Acceleratore
{
    const QWidget *finestra = nullptr;         // the top-level window
    QVector<QPair<const QWidget *, const QWidget *>> pagine; // (tab widget, page) from the outside in
    QKeySequence tasto;
    QString descrizione;
};

// The letter a caption's "&" gives (Alt+letter), or an empty sequence.
inline QKeySequence mnemonico(const QString &testo)
{
    for (qsizetype i = 0; i + 1 < testo.size(); ++i) {
        if (testo.at(i) != QLatin1Char('&'))
            continue;
        const QChar c = testo.at(i + 1);
        if (c == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (c.isSpace())
            return {};
        return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(c.toUpper().unicode())));
    }
    return {};
}

// Whether a widget shows and takes input within its window, counting every
// page of a tab widget as shown.
inline bool attivo(const QWidget *w)
{
    if (!w->isEnabledTo(w->window()) || (w->isWindow() && !w->isEnabled()))
        return false;
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (!p->isHidden())
            continue;
        const QWidget *pila = p->parentWidget();
        const bool paginaTab = qobject_cast<const QStackedWidget *>(pila) && qobject_cast<const QTabWidget *>(pila->parentWidget());
        if (!paginaTab)
            return false;
    }
    return true;
}

inline QVector<QPair<const QWidget *, const QWidget *>> pagineDi(const QWidget *w)
{
    QVector<QPair<const QWidget *, const QWidget *>> pagine;
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        const QWidget *pila = p->parentWidget();
        if (qobject_cast<const QStackedWidget *>(pila) && qobject_cast<const QTabWidget *>(pila->parentWidget()))
            pagine.prepend({pila->parentWidget(), p});
    }
    return pagine;
}

// Whether every page that holds a but is not the current one holds b too.
inline bool pagineNascosteComuni(const Acceleratore &a, const Acceleratore &b)
{
    for (const auto &pa : a.pagine)
        if (static_cast<const QTabWidget *>(pa.first)->currentWidget() != pa.second && !b.pagine.contains(pa))
            return false;
    return true;
}

// Two controls are on screen together unless they sit on different pages of
// one tab widget. A page not shown now is compared only within itself: what
// stays around it may be enabled differently while it is shown.
inline bool insieme(const Acceleratore &a, const Acceleratore &b)
{
    if (a.finestra != b.finestra)
        return false;
    for (const auto &pa : a.pagine)
        for (const auto &pb : b.pagine)
            if (pa.first == pb.first && pa.second != pb.second)
                return false;
    return pagineNascosteComuni(a, b) && pagineNascosteComuni(b, a);
}

inline bool tastoAlt(const QKeySequence &k)
{
    if (k.count() != 1)
        return false;
    const QKeyCombination c = k[0];
    return c.keyboardModifiers() == Qt::AltModifier &&
           ((c.key() >= Qt::Key_A && c.key() <= Qt::Key_Z) || (c.key() >= Qt::Key_0 && c.key() <= Qt::Key_9));
}

} // namespace detail

inline QStringList acceleratoriDoppi(const QWidget *radice)
{
    using detail::Acceleratore;
    QVector<Acceleratore> tutti;
    auto aggiungi = [&tutti](const QWidget *w, const QKeySequence &k, const QString &testo) {
        if (!detail::tastoAlt(k) || !detail::attivo(w))
            return;
        tutti.push_back({w->window(), detail::pagineDi(w), k,
                         (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()) +
                             QStringLiteral(" \"") + testo + QLatin1Char('"')});
    };
    QList<const QWidget *> widget{radice};
    for (const QWidget *w : radice->findChildren<QWidget *>())
        widget << w;
    for (const QWidget *w : widget) {
        if (const auto *b = qobject_cast<const QAbstractButton *>(w)) {
            aggiungi(b, detail::mnemonico(b->text()), b->text());
            if (b->shortcut() != detail::mnemonico(b->text()))
                aggiungi(b, b->shortcut(), b->text());
        } else if (const auto *l = qobject_cast<const QLabel *>(w)) {
            if (l->buddy() && detail::attivo(l->buddy()))
                aggiungi(l, detail::mnemonico(l->text()), l->text());
        } else if (const auto *g = qobject_cast<const QGroupBox *>(w)) {
            aggiungi(g, detail::mnemonico(g->title()), g->title());
        } else if (const auto *m = qobject_cast<const QMenuBar *>(w)) {
            for (const QAction *a : m->actions())
                if (a->isVisible() && a->isEnabled())
                    aggiungi(m, detail::mnemonico(a->text()), a->text());
        }
        // Keys of the window itself: its actions and shortcuts.
        for (const QAction *a : w->actions())
            if (a->isVisible() && a->isEnabled() && a->shortcutContext() != Qt::WidgetShortcut)
                for (const QKeySequence &k : a->shortcuts())
                    aggiungi(w, k, a->text());
    }
    for (const QShortcut *s : radice->findChildren<QShortcut *>()) {
        const auto *w = qobject_cast<const QWidget *>(s->parent());
        if (w && s->isEnabled() && s->context() != Qt::WidgetShortcut)
            for (const QKeySequence &k : s->keys())
                aggiungi(w, k, QStringLiteral("QShortcut"));
    }

    QStringList trovati;
    QVector<bool> fatto(tutti.size(), false);
    for (qsizetype i = 0; i < tutti.size(); ++i) {
        if (fatto[i])
            continue;
        QStringList insieme{tutti[i].descrizione};
        for (qsizetype j = i + 1; j < tutti.size(); ++j)
            if (!fatto[j] && tutti[j].tasto == tutti[i].tasto && detail::insieme(tutti[i], tutti[j])) {
                insieme << tutti[j].descrizione;
                fatto[j] = true;
            }
        if (insieme.size() > 1)
            trovati << tutti[i].tasto.toString(QKeySequence::PortableText) + QStringLiteral(": ") + insieme.join(QStringLiteral(", "));
    }
    return trovati;
}

} // namespace qt
