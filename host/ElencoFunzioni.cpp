#include "host/ElencoFunzioni.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidgetItemIterator>

namespace host {

ElencoFunzioni::ElencoFunzioni(QWidget *parent) : QTreeWidget(parent) {}

void ElencoFunzioni::keyboardSearch(const QString &testo)
{
    if (testo.isEmpty()) {
        m_cercato.clear();
        QTreeWidget::keyboardSearch(testo);
        return;
    }
    // Keys typed in quick succession make one text, as in every list.
    const bool prosegue = !m_cercato.isEmpty() && m_tempo.isValid() &&
                          m_tempo.elapsed() <= QApplication::keyboardInputInterval();
    m_tempo.start();
    m_cercato = prosegue ? m_cercato + testo : testo;

    QList<QTreeWidgetItem *> funzioni;
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if ((*it)->parent() && (*it)->childCount() == 0)
            funzioni << *it;
    // From the current function: itself while the text grows, the next one
    // when a new text starts (the same letter again goes on to the next).
    int da = 0;
    const int corrente = int(funzioni.indexOf(currentItem()));
    if (corrente >= 0)
        da = prosegue ? corrente : corrente + 1;
    for (int k = 0; k < funzioni.size(); ++k) {
        QTreeWidgetItem *f = funzioni[(da + k) % funzioni.size()];
        if (f->text(0).startsWith(m_cercato, Qt::CaseInsensitive)) {
            setCurrentItem(f);
            scrollToItem(f);
            return;
        }
    }
    for (int a = 0; a < topLevelItemCount(); ++a) {
        QTreeWidgetItem *area = topLevelItem(a);
        if (area->text(0).startsWith(m_cercato, Qt::CaseInsensitive)) {
            setCurrentItem(area);
            scrollToItem(area);
            return;
        }
    }
}

void ElencoFunzioni::keyPressEvent(QKeyEvent *event)
{
    QTreeWidgetItem *corrente = currentItem();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && corrente && corrente->childCount() > 0) {
        QTreeWidgetItem *prima = corrente->child(0);
        setCurrentItem(prima);
        emit itemActivated(prima, 0);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace host
