#include "framework/widgets/Campi.h"

#include "platform/core/Formats.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>

namespace {
int larghezzaCaratteri(const QWidget *campo, int caratteri)
{
    const QFontMetrics fm = campo->fontMetrics();
    const int testo = std::max(fm.horizontalAdvance(QString(caratteri, QLatin1Char('0'))), fm.averageCharWidth() * caratteri);
    return testo + 14; // frame and text margins
}
} // namespace

void LarghezzaInCaratteri(QWidget *campo, int caratteri) { campo->setFixedWidth(larghezzaCaratteri(campo, caratteri)); }

void LarghezzaMinimaInCaratteri(QWidget *campo, int caratteri)
{
    campo->setMinimumWidth(larghezzaCaratteri(campo, caratteri));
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
    ImpostaCampoTesto(e, nome, soloLettura, lunghezza, caratteri);
    return e;
}

namespace {
// The property of a limited memo that holds the length of a stored text
// shown whole.
const char *const LunghezzaIntera = "lunghezzaIntera";
} // namespace

void LimitaMemo(QPlainTextEdit *memo, int lunghezza)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, lunghezza] {
        const qsizetype limite = std::max<qsizetype>(lunghezza, memo->property(LunghezzaIntera).toLongLong());
        const qsizetype eccesso = memo->toPlainText().size() - limite;
        if (eccesso <= 0)
            return;
        // The characters just put before the caret go; a text put in whole
        // (the caret elsewhere) is cut at its end.
        QTextCursor c = memo->textCursor();
        const int fine = c.position();
        if (fine >= eccesso) {
            c.setPosition(int(fine - eccesso));
            c.setPosition(fine, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            memo->setTextCursor(c);
        } else {
            memo->setPlainText(memo->toPlainText().left(limite));
            memo->moveCursor(QTextCursor::End);
        }
    });
}

void MostraInMemo(QPlainTextEdit *memo, const QString &testo, bool intero)
{
    memo->setProperty(LunghezzaIntera, intero ? qlonglong(testo.size()) : qlonglong(0));
    memo->setPlainText(testo);
}

void MostraIntero(QLineEdit *e, const QString &testo)
{
    if (e->maxLength() < testo.size())
        e->setMaxLength(int(testo.size()));
    e->setText(testo);
}

void ImpostaCampoTesto(QLineEdit *e, const QString &nome, bool soloLettura, int lunghezza, int caratteri)
{
    e->setObjectName(nome);
    e->setReadOnly(soloLettura);
    if (soloLettura)
        e->setFocusPolicy(Qt::NoFocus);
    if (lunghezza > 0)
        e->setMaxLength(lunghezza);
    if (caratteri > 0)
        LarghezzaInCaratteri(e, caratteri);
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

namespace {
// True when `intero` (the integer part, with its sign) groups its digits by
// three with `gruppo` after a first group of one to three digits.
bool gruppiDiTre(QString intero, QChar gruppo)
{
    if (intero.startsWith(QLatin1Char('-')) || intero.startsWith(QLatin1Char('+')))
        intero.remove(0, 1);
    const QStringList parti = intero.split(gruppo);
    if (parti.size() < 2)
        return false;
    for (int k = 0; k < parti.size(); ++k) {
        const QString &p = parti[k];
        if (p.isEmpty() || p.size() > 3 || (k > 0 && p.size() != 3))
            return false;
        for (QChar c : p)
            if (!c.isDigit())
                return false;
    }
    return true;
}
} // namespace

QString TestoImportoDigitato(const QString &prima, const QString &dopo, QChar tasto, int &cursore)
{
    const fmt::Settings &st = fmt::settings();
    const QChar dec = st.decimalSeparator, gruppo = st.thousandSeparator;
    QString sinistra = prima;
    QChar c = tasto;
    if (c == QLatin1Char('.') && dec != QLatin1Char('.'))
        c = dec; // the keypad's point: the decimal separator
    // A decimal separator typed after one the point already gave: the
    // earlier ones were the thousands separators ("1.234,56").
    if (c == dec && !gruppo.isNull() && gruppo != dec && sinistra.contains(dec) && !dopo.contains(dec)) {
        QString raggruppata = sinistra;
        raggruppata.replace(dec, gruppo);
        if (gruppiDiTre(raggruppata, gruppo))
            sinistra = raggruppata;
    }
    sinistra += c;
    cursore = int(sinistra.size());
    return sinistra + dopo;
}

QString TestoImportoIncollato(const QString &testo)
{
    const fmt::Settings &st = fmt::settings();
    const QChar dec = st.decimalSeparator;
    // As an amount is read (Importo::parseTyped): a lone point in a text
    // without the decimal separator is the decimal separator, unless exactly
    // three digits follow it ("1.000" is a thousand and stays as pasted).
    const auto treCifre = [](const QString &testo) {
        // Read as the amount is: without the blanks around it.
        const QString t = testo.trimmed();
        const QString dopo = t.mid(t.indexOf(QLatin1Char('.')) + 1);
        return dopo.size() == 3 && std::all_of(dopo.begin(), dopo.end(), [](QChar c) {
                   return c >= QLatin1Char('0') && c <= QLatin1Char('9');
               });
    };
    if (dec != QLatin1Char('.') && !testo.contains(dec) && testo.count(QLatin1Char('.')) == 1 && !treCifre(testo)) {
        QString t = testo;
        t.replace(QLatin1Char('.'), dec);
        return t;
    }
    return testo;
}

TEditVirgola::TEditVirgola(QWidget *parent) : QLineEdit(parent)
{
    // A pasted or dropped "12.34" shows as it is read: 12,34.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QString letto = TestoImportoIncollato(t);
        if (letto == t)
            return;
        const int c = cursorPosition();
        setText(letto);
        setCursorPosition(c);
    });
}

void TEditVirgola::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    const fmt::Settings &st = fmt::settings();
    if (!isReadOnly() && (t == QLatin1String(".") || (t.size() == 1 && t[0] == st.decimalSeparator))) {
        const QString testo = text();
        const int inizio = hasSelectedText() ? selectionStart() : cursorPosition();
        const int fine = hasSelectedText() ? selectionStart() + int(selectedText().size()) : cursorPosition();
        int cursore = 0;
        const QString nuovo = TestoImportoDigitato(testo.left(inizio), testo.mid(fine), t[0], cursore);
        if (maxLength() > 0 && nuovo.size() > maxLength())
            return;
        setText(nuovo);
        setCursorPosition(cursore);
        emit textEdited(text());
        return;
    }
    QLineEdit::keyPressEvent(e);
}
