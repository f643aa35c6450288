#pragma once
// The summary block of the unpaid bills' posting dialogs: a caption, the
// read-only summary of the instalments in a fixed font, and the red note
// (hidden until shown) that a credit note is among them.

class QLabel;
class QPlainTextEdit;
class QString;
class QVBoxLayout;
class QWidget;

namespace schedule {

void AggiungiRiepilogo(QWidget *finestra, QVBoxLayout *layout, const QString &didascalia, QPlainTextEdit *&memo,
                       QLabel *&notaCredito);

} // namespace schedule
