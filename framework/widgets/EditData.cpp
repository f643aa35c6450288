#include "framework/widgets/EditData.h"

#include <QKeyEvent>

bool TastoCorrezioneData(int qtKey)
{
    return qtKey == Qt::Key_Cancel || qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Left ||
           qtKey == Qt::Key_Right || qtKey == Qt::Key_Delete;
}

namespace {
// The number formed by the digits among the characters (0 when none).
int numeroDalleCifre(const QString &s)
{
    int n = 0;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            n = n * 10 + (c.unicode() - '0');
    return n;
}
} // namespace

CompletamentoData CompletaTestoData(const QString &testoDigitato)
{
    // A typed separator is the separator: "-" and "." stand for "/", and a
    // "/" typed where the edit has just put one is not a second one (typing
    // "14/12/2026" keys in the slashes the edit adds after day and month).
    QString testo = testoDigitato;
    testo.replace(QLatin1Char('-'), QLatin1Char('/')).replace(QLatin1Char('.'), QLatin1Char('/'));
    while (testo.contains(QLatin1String("//")))
        testo.replace(QLatin1String("//"), QLatin1String("/"));
    if (testo.startsWith(QLatin1Char('/')))
        testo.remove(0, 1);
    CompletamentoData r;
    r.testo = testo;
    switch (testo.size()) {
    case 2: {
        const int giorno = numeroDalleCifre(testo);
        if (giorno < 1 || giorno > 31) {
            r.selInizio = 0;
            r.selLunghezza = testo.size();
            break;
        }
        r.testo = (giorno < 10 ? QStringLiteral("0") + QString::number(giorno) : testo) + QLatin1Char('/');
        break;
    }
    case 5: {
        const int mese = numeroDalleCifre(testo.mid(3, 2));
        if (mese < 1 || mese > 12) {
            r.selInizio = 3;
            r.selLunghezza = 3;
            break;
        }
        r.testo = (mese > 9 ? testo : testo.left(3) + QLatin1Char('0') + QString::number(mese)) + QLatin1Char('/');
        break;
    }
    case 8: {
        bool ok = false;
        const int anno = testo.mid(6, 2).toInt(&ok);
        if (!ok) {
            r.selInizio = 6;
            r.selLunghezza = 3;
            break;
        }
        if (anno != 19 && anno != 20)
            r.testo = testo.left(6) + QString::number(anno >= 50 ? anno + 1900 : anno + 2000);
        break;
    }
    default:
        break;
    }
    return r;
}

void ApplicaCompletamentoData(QLineEdit *edit, int qtKey)
{
    if (!edit || TastoCorrezioneData(qtKey))
        return;
    const CompletamentoData c = CompletaTestoData(edit->text());
    if (c.selezione()) {
        if (edit->text() != c.testo)
            edit->setText(c.testo);
        edit->setSelection(c.selInizio, qMin(c.selLunghezza, qMax(0, int(edit->text().size()) - c.selInizio)));
        return;
    }
    // A text the rules leave as it is keeps its caret and selection: a
    // date selected whole (Ctrl+A, Shift+End) is replaced by what is typed.
    if (edit->text() == c.testo)
        return;
    edit->setText(c.testo);
    edit->setCursorPosition(c.testo.size());
}

bool TastoComando(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    }
}

TEditData::TEditData(QWidget *parent) : QLineEdit(parent) {}

void TEditData::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    if (!TastoComando(event))
        ApplicaCompletamentoData(this, event->key());
}

TDBEditData::TDBEditData(QWidget *parent) : QLineEdit(parent) {}

void TDBEditData::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    if (!TastoComando(event))
        ApplicaCompletamentoData(this, event->key());
}
