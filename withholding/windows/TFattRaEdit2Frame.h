#pragma once

#include "tablewindows/TTabellaContabileEdit2Frame.h"

#include <QHash>

class QLineEdit;
namespace withholding { class TFattRaForm; }

namespace withholding {

class TFattRaEdit2Frame : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    explicit TFattRaEdit2Frame(QWidget *parent, TFattRaForm *finestra);
    void Inizializza() override;
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    bool Valida() override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    // `EffettuaCalcoli`: the row's amounts and dates computed by
    // TRitenuteAcconto from what the edits hold (asking before a stored
    // amount is replaced only in edit state).
    void EffettuaCalcoli();

    QHash<QString, QLineEdit *> Campi; // by column
    QLineEdit *EditRagSoc;
    int Calcoli = 0; // how many times the amounts were computed

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TFattRaForm *m_finestra;
    QString m_testoEntrata; // of the edit that has the focus
    // The fields as shown for the stored row: an amount another program kept
    // past the cent is refused only once typed anew.
    QHash<QString, QString> m_mostrati;
};

} // namespace withholding
