#pragma once
// The IBAN dialog: the user types or corrects an IBAN; Ok checks it against
// the dialog's table of countries (length, and where the bank code "ABI",
// the branch code "CAB" and the national check character "CIN" lie), the
// ISO 13616 check digits, and fills ABI, CAB and CIN from it (asking first
// when bank data already there disagree).
//
// Caller protocol: create it, write the current values into the four edits,
// run it through ui::execModal; on Accepted read the four edits back (all
// four), then focus the caller's IBAN field and free the dialog.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace parties {

// One country of the table: the IBAN's length and the positions (from 1,
// both ends included; 0 when the part is absent) of ABI, CAB and CIN.
struct TPaeseIban {
    const char *sigla;
    int lunghezza;
    int abiDa, abiA, cabDa, cabA, cin;
};

class TIbanForm : public QDialog {
    Q_OBJECT
public:
    explicit TIbanForm(QWidget *owner = nullptr);

    // --- the checks, usable without the dialog --------------------------------
    // Country, length, check digits; false with the message of the first
    // failure.
    static bool VerificaIban(const QString &iban, QString &messaggio);
    static bool CheckModulo97(const QString &iban, QString &messaggio);
    // The split by the country table (only for an IBAN that passed the check).
    static void ScomponiIban(const QString &iban, QString &abi, QString &cab, QString &cin);
    static const TPaeseIban *Paese(const QString &sigla);
    static QString TogliSpazi(const QString &testo);

    // The validation behind Ok and behind leaving the IBAN field.
    bool VerificaEImposta();

    QLineEdit *EditCodIBAN, *EditCodiceBancaABI, *EditCodiceSportelloCAB, *EditCIN;
    QPushButton *ButtonIBAN, *ButtonABI, *ButtonCAB, *ButtonCIN, *ButtonOk, *ButtonCancel;

private:
    void ButtonOkClick();
};

} // namespace parties
