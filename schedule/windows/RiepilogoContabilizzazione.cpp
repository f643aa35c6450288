/*
 * Appends a caption, a read-only memo and a hidden red label to the layout of a caller's dialog,
 * and hands the memo and the label back through reference parameters for the caller to fill and
 * show.
 */
#include "schedule/windows/RiepilogoContabilizzazione.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace schedule {

void AggiungiRiepilogo(QWidget *finestra, QVBoxLayout *layout, const QString &didascalia, QPlainTextEdit *&memo,
                       QLabel *&notaCredito)
{
    layout->addWidget(new QLabel(didascalia, finestra));
    memo = new QPlainTextEdit(finestra);
    memo->setObjectName(QStringLiteral("MemoRiepilogo"));
    memo->setReadOnly(true);
    memo->setFont(QFont(QStringLiteral("Courier New"), 9));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Stretch 1 gives the memo the spare height.
    layout->addWidget(memo, 1);
    notaCredito = new QLabel(QStringLiteral("Rilevata nota di credito nel riepilogo"), finestra);
    notaCredito->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    notaCredito->hide();
    layout->addWidget(notaCredito);
}

} // namespace schedule
