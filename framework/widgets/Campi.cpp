#include "framework/widgets/Campi.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

void LarghezzaInCaratteri(QWidget *campo, int caratteri)
{
    const QFontMetrics fm = campo->fontMetrics();
    const int testo = std::max(fm.horizontalAdvance(QString(caratteri, QLatin1Char('0'))), fm.averageCharWidth() * caratteri);
    campo->setFixedWidth(testo + 14); // frame and text margins
}

void TieniPosto(std::initializer_list<QWidget *> controlli)
{
    for (QWidget *w : controlli) {
        QSizePolicy sp = w->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sp);
    }
}

QLineEdit *CampoTesto(QWidget *parent, const QString &nome, bool soloLettura, int lunghezza, int caratteri)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setReadOnly(soloLettura);
    if (soloLettura)
        e->setFocusPolicy(Qt::NoFocus);
    if (lunghezza > 0)
        e->setMaxLength(lunghezza);
    if (caratteri > 0)
        LarghezzaInCaratteri(e, caratteri);
    return e;
}

QLabel *CampoDecodifica(QWidget *parent, const QString &nome, int larghezzaMinima)
{
    auto *l = new QLabel(parent);
    l->setObjectName(nome);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(larghezzaMinima);
    return l;
}

QPushButton *BottoneDidascalia(QWidget *parent, const QString &testo, QWidget *controllo, const QString &nome,
                               bool spaziata)
{
    auto *b = new QPushButton(testo, parent);
    if (!nome.isEmpty())
        b->setObjectName(nome);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(spaziata ? QStringLiteral("text-align: left; padding: 2px 4px;")
                              : QStringLiteral("text-align: left; padding: 0px;"));
    if (controllo)
        QObject::connect(b, &QPushButton::clicked, controllo, [controllo] {
            if (controllo->focusPolicy() != Qt::NoFocus)
                controllo->setFocus();
        });
    return b;
}

QPushButton *PulsanteComando(QWidget *parent, const QString &nome, const QString &testo, bool piatto)
{
    auto *b = new QPushButton(testo, parent);
    if (!nome.isEmpty())
        b->setObjectName(nome);
    b->setAutoDefault(false);
    b->setFlat(piatto);
    return b;
}

void TEditVirgola::keyPressEvent(QKeyEvent *e)
{
    if (e->text() == QLatin1String(".")) {
        QKeyEvent virgola(e->type(), Qt::Key_Comma, e->modifiers(), QStringLiteral(","), e->isAutoRepeat(),
                          ushort(e->count()));
        QLineEdit::keyPressEvent(&virgola);
        return;
    }
    QLineEdit::keyPressEvent(e);
}
