#pragma once
// The import from an e-invoicing QR code: the JSON text of the code (typed,
// pasted, or typed by a reader into the field) creates a new customer or
// supplier, or, when the subject is already in the master data, tells which
// of its stored data differ from the code.
//
// Caller protocol: create with the window's data module and the kind
// ("fornitori" for suppliers, anything else for customers), ui::execModal;
// Accepted means a record was created: CodiceCreato names it.
//
// The values of the code are checked (customers: VAT number and fiscal
// code) and bound; a subject is looked up by a VAT number or fiscal code
// only when the code carries it, so an empty value never matches records
// whose value is empty.

#include <QDialog>
#include <QHash>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
namespace parties { class TDataModuleCliForF; }

namespace parties {

// The ten values of the code.
struct DatiQrCode {
    QString cf, piva, denom, prov, cap, com, ind, naz, pec, cod;
};

// Reads the JSON text. False with the message: "Formato non valido" when
// it is not a JSON object, and a message naming the member when one of the
// ten is missing or not a text.
bool LeggiQrCode(const QString &testo, DatiQrCode &dati, QString &errore);

// The columns compared, in the order of the report.
const QStringList &ColonneQrCode();
// The report of the stored values (by column) that differ from the code's,
// two lines each ended by CR LF; empty when they all agree. The code's
// texts are compared as they would be stored (apostrophes as "´").
QString DifferenzeQrCode(const QHash<QString, QString> &memorizzati, const DatiQrCode &dati);

class TQrCodeForm : public QDialog {
    Q_OBJECT
public:
    TQrCodeForm(QWidget *owner, TDataModuleCliForF *dataModule, const QString &tipo);
    // "Nuovo": NuovoFornitore for suppliers, else NuovoCliente.
    void ButtonNuovoClick();
    void NuovoCliente();
    void NuovoFornitore();

    QString CodiceCreato;
    QLabel *LabelIstruzioni;
    QPlainTextEdit *MemoQrCode;
    QPushButton *ButtonNuovo, *ButtonChiudi;

private:
    void nuovo(bool clienti);
    TDataModuleCliForF *m_dm;
    bool m_fornitori;
};

} // namespace parties
