/*
 * Builds one table window out of a form and two frames, and lets a kind number choose which of two
 * tables it works on. The first frame receives the current row through MostraRiga and displays it;
 * the second is the editing side, filled by SettaPerInserimento or SettaPerEditazione, checked by
 * Valida and read back as assignments by Valori. The form supplies the query, the locking and the
 * writing around them. The three classes override hooks of the TTabellaContabile classes, which
 * decide when they run.
 */
#pragma once
// The payment reasons window: customers' (CAUPAGC, kind 0) or suppliers'
// (CAUPAGF, kind 1) reasons that tell the payment postings which accounting
// reason to use, an optional additional-expense row and where the
// document's date and number go.

#include "tablewindows/TTabellaContabile.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace ledger {

class TCauPagEdit1Frame : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    TCauPagEdit1Frame(QWidget *parent, int tipo);
    void Inizializza() override;
    void MostraRiga(const TRigaCorrente &riga) override;

    int Tipo;
    QLineEdit *EditId, *EditTitolo, *EditDescrizione, *EditCausale, *EditDescCausale, *EditDA, *EditConto,
        *EditDescConto, *EditImporto, *EditTipoPagamento, *EditPagamento, *EditDescPagamento;
    QCheckBox *CheckRipDataNum, *CheckRipDataNumDesc;
    QPushButton *ButtonAggiorna;

private:
    QStringList m_codiciTipi, m_descrizioniTipi;
};

class TCauPagEdit2Frame : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    TCauPagEdit2Frame(QWidget *parent, int tipo);
    void Inizializza() override;
    void AbilitaControlli(bool abilitati) override;
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    bool Valida() override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;

    int Tipo;
    QLineEdit *EditId, *EditTitolo, *EditDescrizione, *EditCausale, *EditDescCausale, *EditDA, *EditConto,
        *EditDescConto, *EditImporto, *EditPagamento, *EditDescPagamento;
    QComboBox *ComboTipoPagamento;
    QCheckBox *CheckRipDataNum, *CheckRipDataNumDesc;
    QPushButton *ButtonCausale, *ButtonConto, *ButtonPagamento;
    // The decoders start null, unlike the widget pointers above, which hold no value until they
    // are assigned.
    TDecodificatore *DecodCausale = nullptr, *DecodConto = nullptr, *DecodPagamento = nullptr;

private:
    QStringList m_codiciTipi;
};

class TCauPagForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    // tipo: 0 customers (CAUPAGC), 1 suppliers (CAUPAGF).
    TCauPagForm(int tipo, TDataModuleQuadrel *dm, QWidget *parent = nullptr);

    // Both frames hold their own copy of the kind, so the three values must stay equal.
    int Tipo;
    TCauPagEdit1Frame *CauPagEditFrame1;
    TCauPagEdit2Frame *CauPagEditFrame2;

protected:
    QStringList TestoQuery() const override;
    bool Blocca(const QString &chiave, bool blocca) override;
    // The writes arrive as a callback that needs a transaction, so the override chooses when they
    // run and on which transaction.
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    std::vector<TAssegnazione> ValoriSegnaposto(const QString &chiave) override;
    QString DescrizioneChiave(const QString &chiave) const override;

private:
    QString m_titolo; // of the reason being inserted
};

ModuleWindow *ShowCauPagCForm(QObject *dataModule, TTabXForm *session);
ModuleWindow *ShowCauPagFForm(QObject *dataModule, TTabXForm *session);

} // namespace ledger
