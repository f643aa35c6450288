#pragma once
// The dialog that chooses (and creates when new) the sottoconto of one
// customer or supplier under the conti the company reserves for them
// (settings Mastro1Cli..Mastro5Cli, Mastro1For..Mastro5For).

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace ledger { class TDataModuleQuadrel; }
class TTabXForm;

namespace ledger {

class TContoForm : public QDialog {
    Q_OBJECT
public:
    // tipo: 0 customer, 1 supplier.
    TContoForm(QWidget *owner, TDataModuleQuadrel *dm, const QString &soggetto, const QString &contoAttuale, int tipo);
    ~TContoForm() override;

    // The chosen code: group padded to 5, sottoconto padded to 6. Valid
    // after the dialog ended with Ok: the account then exists in the chart.
    void OttieniConto(QString &codice) const;
    bool VerificaEsistenzaConto(const QString &codice);
    bool CaricaDatiConto(const QString &codice);
    static void LPad(const QString &testo, int lunghezza, QString &out, QChar carattere);
    void CreaConto();
    void ButtonOkClick();

    QLineEdit *EditPersona;
    QPlainTextEdit *MemoRagSoc;
    QComboBox *ComboMastroConto;
    QLineEdit *EditSottoConto, *EditDescrizione, *EditNatura;
    QLineEdit *EditTotaleAPDare, *EditTotaleAPAvere, *EditProgrDare, *EditProgrAvere, *EditSaldoAperturaDare,
        *EditSaldoAperturaAvere, *EditDataUltimoAgg;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    void costruisci();
    void apri(const QString &soggetto);
    bool caricaEsistente(const QString &codice);
    TDataModuleQuadrel *m_dm;
    QString m_soggetto, m_contoAttuale;
    int m_tipo;
    QStringList m_gruppi; // codes in the order of the list, the first empty
};

} // namespace ledger
