/*
 * Declares the window and its two frames, which hold the same four fields: the first only displays
 * the current row, the second loads a new or existing row and gives back the values to save. The
 * window creates both frames and passes them to the generic table window, which works with them
 * through the overridden methods.
 */
#pragma once
// The VAT register types window (TIPOREG): a one-character code, a
// description and whether the VAT of its registers is a credit or a debit.

#include "tablewindows/TTabellaContabile.h"

class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace ledger {

// Its field pointers are set in the constructor, and the widgets belong to the frame's content
// widget.
class TFrameTipoRegEdit1 : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    explicit TFrameTipoRegEdit1(QWidget *parent = nullptr);
    void MostraRiga(const TRigaCorrente &riga) override;

    QLineEdit *EditCodice;
    QLineEdit *EditDescrizione;
    QRadioButton *RadioCredito;
    QRadioButton *RadioDebito;
};

// One of the two Setta methods must fill the fields before Valori is read, or the values would not
// belong to the row being edited.
class TFrameTipoRegEdit2 : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    explicit TFrameTipoRegEdit2(QWidget *parent = nullptr);
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    QLineEdit *EditCodice;
    QLineEdit *EditDescrizione;
    QRadioButton *RadioCredito;
    QRadioButton *RadioDebito;
};

class TTipoRegForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    explicit TTipoRegForm(TDataModuleQuadrel *dm, QWidget *parent = nullptr);

    TFrameTipoRegEdit1 *FrameTipoRegEdit1_1;
    TFrameTipoRegEdit2 *FrameTipoRegEdit2_1;

protected:
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    QString VerificaUtilizzo(const QString &chiave) override;
};

ModuleWindow *ShowTipoRegForm(QObject *dataModule, TTabXForm *session);

} // namespace ledger
