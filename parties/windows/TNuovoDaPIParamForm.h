#pragma once
// The small dialog that keeps the key of the importer's web service, sealed.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;
namespace parties { class TDataModuleCliForF; }

namespace parties {

class TNuovoDaPIParamForm : public QDialog {
    Q_OBJECT
public:
    TNuovoDaPIParamForm(QWidget *owner, TDataModuleCliForF *dm);
    void ButtonOkClick();
    QLineEdit *EditChiaveOpenAPI;
    QPushButton *ButtonOk, *ButtonCancel;
    QLabel *LabelChiaveNonApribile; // shown when the stored key does not open here

    // The stored key (sealed in TABX with the firm's key, as the firm's
    // passwords) in clear, and its writing. A stored key no key here opens
    // reads empty with *apribile false; a key file that cannot be used
    // throws platform::SegretiIlleggibili.
    static QString LeggiChiave(TDataModuleCliForF *dm, bool *apribile = nullptr);
    static bool ScriviChiave(TDataModuleCliForF *dm, const QString &chiave);
    // What the user reads when the stored key does not open here.
    static QString MessaggioChiaveNonApribile();

private:
    TDataModuleCliForF *m_dm;
    QString m_mostrata; // the key as the dialog showed it at the opening
};

} // namespace parties
