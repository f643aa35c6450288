#pragma once
// The new-code dialog "Nuovo": the code range from which the next free code
// is proposed; for customers also the creation of the whole record from a
// VAT number through the suite's importer.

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

struct TRangeCliFor {
    QString nome, inizio, fine;
};

class TNuovoCliForForm : public QDialog {
    Q_OBJECT
public:
    TNuovoCliForForm(QWidget *owner, TDataModuleCliForF *dm, char tipo);

    QString Codice() const { return m_codice; }
    bool CreatoDaPI() const;
    int Criterio() const;
    void SettaCriterio(int indice);

    // Throw with the notice to show.
    void VerificaFormatoPI(const QString &pi) const;
    void VerificaEsistenzaPI(const QString &pi) const;
    void VerificaNuovoDaPI(const QString &codice, const QString &pi) const;
    // Shows its failures; true when the record now exists.
    bool NuovoDaPI(const QString &codice);

    void ButtonOkClick();
    void ButtonVerificaPIClick();

    QGroupBox *RadioCriterio;
    QRadioButton *Criteri[4];
    QCheckBox *CheckNuovoDaPI, *CheckForzaNuovo;
    QGroupBox *GroupNuovoDaPI;
    QLineEdit *EditPI;
    QPushButton *ButtonVerificaPI, *ButtonParametri, *ButtonHelp, *ButtonOk, *ButtonCancel;

    // Tests: the importer's folder (default: host folder + "Vostrac").
    QString DirectoryVostrac;

private:
    TDataModuleCliForF *m_dm;
    bool m_clienti;
    TRangeCliFor m_range[3];
    QString m_codice;
    QButtonGroup *m_gruppo;
};

// The new-code dialog over the parties' data module: true with the code
// confirmed, false (code empty) when the user cancelled. With `offriPI` a
// customer's dialog offers "Nuovo da Partita IVA"; `daPI` then tells that
// the record already exists, made by the importer.
bool ProponiNuovoCodiceCliente(TDataModuleCliForF *dm, QString &codice);
bool ProponiNuovoCodiceClienteConPI(TDataModuleCliForF *dm, bool offriPI, bool &daPI, QString &codice);
bool ProponiNuovoCodiceFornitore(TDataModuleCliForF *dm, QString &codice);

} // namespace parties
