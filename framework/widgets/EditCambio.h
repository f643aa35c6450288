#pragma once
// The edit of an exchange rate: as an amount edit, but a rate is never shown
// grouped, so a pasted lone "." is its decimal point even before three
// digits ("1.082" shows as 1,082, as journal::LeggiCambio reads it).

#include "framework/widgets/Campi.h"
#include "platform/core/Formats.h"

class TEditCambio : public TEditVirgola {
public:
    explicit TEditCambio(QWidget *parent = nullptr) : TEditVirgola(parent)
    {
        // After the amount edit's own reading, which keeps "1.082" as a
        // thousand: in a rate the one point is the decimal separator.
        connect(this, &QLineEdit::textEdited, this, [this](const QString &t) {
            const QChar dec = fmt::settings().decimalSeparator;
            if (dec == QLatin1Char('.') || t.contains(dec) || t.count(QLatin1Char('.')) != 1)
                return;
            QString letto = t;
            letto.replace(QLatin1Char('.'), dec);
            const int c = cursorPosition();
            setText(letto);
            setCursorPosition(c);
        });
    }
};
