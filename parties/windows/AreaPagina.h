#pragma once
// Helpers the two frames of the customer and supplier windows share to lay
// out their record pages.

#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace parties {

// The fields of a record page, scrolled on their own: the page's tabs, the
// window's commands and the page's buttons stay in view on a small screen.
// It asks for the whole page when there is room, and never scrolls sideways.
class AreaPagina : public QScrollArea {
public:
    explicit AreaPagina(QWidget *parent) : QScrollArea(parent)
    {
        setObjectName("AreaPagina1");
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        return widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width() + 2 * frameWidth(), 2 * frameWidth());
    }
    QSize minimumSizeHint() const override
    {
        QSize s = QScrollArea::minimumSizeHint();
        if (widget())
            s.setWidth(std::max(s.width(), widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() +
                                               2 * frameWidth()));
        return s;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == widget() && e->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(o, e);
    }
};

inline QPushButton *aggiungiPulsante(QWidget *pannello, const char *nome, const QString &testo, int posizione)
{
    auto *l = qobject_cast<QVBoxLayout *>(pannello->layout());
    auto *b = new QPushButton(testo, pannello);
    b->setObjectName(QLatin1String(nome));
    b->setMinimumWidth(100);
    b->setAutoDefault(false);
    l->insertWidget(posizione, b);
    return b;
}

// A page of fields in its own scrolled area, filling `pagina`.
template <typename Frame> Frame *inArea(QWidget *pagina, bool clienti)
{
    auto *v = new QVBoxLayout(pagina);
    v->setContentsMargins(0, 0, 0, 0);
    auto *area = new AreaPagina(pagina);
    auto *f = new Frame(area, clienti);
    area->setWidget(f);
    f->installEventFilter(area);
    v->addWidget(area);
    return f;
}

} // namespace parties
