#pragma once
// Edits for typing a date as day/month/year ("dd/mm/yyyy"). While the user
// types they complete the separators, pad day and month to two digits and
// expand a two-digit year; a separator the user types ("/", "-" or ".") is
// taken as the separator, never as a second one after the one the edit put; a wrong day, month or year is pointed at by
// selecting it. They never show a message and never refuse a key: the
// window that reads the date checks it.

#include <QLineEdit>

class QKeyEvent;

// What one key release does to the text of a date edit.
struct CompletamentoData {
    QString testo;      // the text afterwards
    int selInizio = -1; // >= 0: select from here (nothing else changes)
    int selLunghezza = 0;
    bool selezione() const { return selInizio >= 0; }
};

// True for the keys with which the user corrects or moves (cancel,
// backspace, left, right, delete): they leave the text alone.
bool TastoCorrezioneData(int qtKey);
// The completion of `testo` after a key that is not a correction key.
CompletamentoData CompletaTestoData(const QString &testo);
// True for the release of a key that commands rather than types (a
// modifier, a combination with Ctrl, Alt or Meta such as Ctrl+A, Home, End,
// Tab): the edits leave their text, caret and selection alone.
bool TastoComando(const QKeyEvent *event);
// Applies the completion rules to an edit after the key `qtKey`; a text the
// rules leave unchanged keeps its caret and selection.
void ApplicaCompletamentoData(QLineEdit *edit, int qtKey);

class TEditData : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditData(QWidget *parent = nullptr);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
};

// The twin placed on forms whose date is bound to a record field; the
// binding is done by the form, the typing rules are the same.
class TDBEditData : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEditData(QWidget *parent = nullptr);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
};
