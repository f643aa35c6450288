#pragma once
// Small helpers every window builds its fields with: fields as wide as the
// characters they hold, named line edits (read-only ones take no focus),
// framed labels for decoded texts, caption and command buttons, and the decimal-comma
// edit.

#include <QLineEdit>
#include <QString>

#include <initializer_list>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Gives a field the width of `caratteri` characters of its font, fixed, so
// that a layout can neither clip the code or text it holds nor stretch it.
void LarghezzaInCaratteri(QWidget *campo, int caratteri);

// Controls that a setting or the current record shows or hides keep their
// place when hidden: the layout around them (and the window's minimum size)
// stays the same whatever they show, instead of jumping row by row.
void TieniPosto(std::initializer_list<QWidget *> controlli);

// A field at least `caratteri` characters wide that a layout may stretch.
void LarghezzaMinimaInCaratteri(QWidget *campo, int caratteri);

// A line edit named `nome`: read-only ones take no focus; `lunghezza` is the
// most characters typed (0: no limit), `caratteri` its fixed width in
// characters (0: the layout's).
QLineEdit *CampoTesto(QWidget *parent, const QString &nome, bool soloLettura, int lunghezza = 0, int caratteri = 0);
// The same settings given to an edit already made.
void ImpostaCampoTesto(QLineEdit *campo, const QString &nome, bool soloLettura, int lunghezza = 0, int caratteri = 0);
// The same for an edit of another class (an amount edit, say).
template <class Edit>
Edit *CampoTesto(QWidget *parent, const QString &nome, bool soloLettura, int lunghezza = 0, int caratteri = 0)
{
    auto *e = new Edit(parent);
    ImpostaCampoTesto(e, nome, soloLettura, lunghezza, caratteri);
    return e;
}

// A memo in which at most `lunghezza` characters are typed or pasted, as a
// line edit's maximum length: what goes beyond is dropped where it was put.
void LimitaMemo(QPlainTextEdit *memo, int lunghezza);
// Puts `testo` in a memo LimitaMemo limits: whole when `intero` (a stored
// value longer than what may be typed, which a store that does not touch it
// must write back as it was; the limit is then its length until the next
// text put in), otherwise cut to the limit as if typed.
void MostraInMemo(QPlainTextEdit *memo, const QString &testo, bool intero);
// A stored value shown whole in a one-line edit, even where typing has a
// limit (the limit then grows to the value's length), so that a store that
// compares the edit with what it showed finds it untouched.
void MostraIntero(QLineEdit *e, const QString &testo);

// A framed label that shows a decoded description.
QLabel *CampoDecodifica(QWidget *parent, const QString &nome, int larghezzaMinima);

// A caption: a flat button with its text on the left that takes no focus;
// clicking it moves the focus to `controllo` when that takes focus.
// `spaziata` keeps a small margin around the text.
QPushButton *BottoneDidascalia(QWidget *parent, const QString &testo, QWidget *controllo = nullptr,
                               const QString &nome = QString(), bool spaziata = false);

// A command button named `nome` (unnamed when empty) that Enter in a
// dialog does not press; `piatto` draws it flat.
QPushButton *PulsanteComando(QWidget *parent, const QString &nome, const QString &testo, bool piatto = false);

// The text of an amount edit after the key `tasto` ("." or the decimal
// separator) typed between `prima` and `dopo`; `cursore` gets the caret.
// The point stands for the decimal separator; a decimal separator typed
// after separators the point gave turns them into thousands separators
// when they group the digits by three ("1.234,56" shows as typed).
QString TestoImportoDigitato(const QString &prima, const QString &dopo, QChar tasto, int &cursore);
// A pasted text as an amount edit shows it: read as Importo::parseTyped
// reads it ("12.34" becomes "12,34", "1.234,56" and "1.000" stay).
QString TestoImportoIncollato(const QString &testo);

// An edit for decimal numbers: a typed "." becomes ",", thousands
// separators typed before a decimal comma stay, a pasted "12.34" shows
// 12,34. Read what it holds with platform::Importo::parseTyped.
class TEditVirgola : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditVirgola(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *e) override;
};
