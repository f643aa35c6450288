#pragma once
// "Contabilizzazione insoluto": the summary of the entries that post an
// unpaid bill (or the bills of a group) and the registration date.

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TEditData;

namespace schedule {

class TContabInsolutForm : public QDialog {
    Q_OBJECT
public:
    explicit TContabInsolutForm(QWidget *owner);
    QDate GetDataRegistrazione() const;
    void SettaDataRegistrazione(const QDate &data);
    void MostraNotaCredito();
    void ButtonSiClick();

    QLineEdit *StaticCausaleCodice, *StaticCausaleDescrizione, *StaticClienteCodice, *StaticClienteRagSoc;
    QPlainTextEdit *MemoRiepilogo;
    TEditData *EditDataRegistraz;
    QLabel *LabelNotaCredito;
    QPushButton *ButtonDataRegistraz, *ButtonSi, *ButtonNo;
};

} // namespace schedule
