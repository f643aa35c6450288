#pragma once
// The small dialog that keeps the key of the importer's web service, sealed.

#include <QDialog>
#include <QString>

class QCheckBox;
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

    // The stored key (sealed in TABX) in clear, and its writing.
    static QString LeggiChiave(TDataModuleCliForF *dm);
    static bool ScriviChiave(TDataModuleCliForF *dm, const QString &chiave);

private:
    TDataModuleCliForF *m_dm;
    QString m_mostrata; // the key as the dialog showed it at the opening
};

} // namespace parties
