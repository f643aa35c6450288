#pragma once
// The chart of accounts window (table PCONTI) at one of its three levels:
// 0 mastri, 1 conti, 2 sottoconti; and the dialogs that take a new code.

#include "tablewindows/TTabellaContabile.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ledger {

// The text of every nature, in the order of the nature lists.
QStringList NatureConti();

class TContiEdit1Frame : public tablewindows::TTabellaContabileEdit1Frame {
    Q_OBJECT
public:
    TContiEdit1Frame(QWidget *parent, int livello);
    void Inizializza() override;
    void MostraRiga(const TRigaCorrente &riga) override;
    int Livello;
    QLineEdit *EditCodice, *EditDescrizione, *EditMastro, *EditConto, *EditSottoconto, *EditNatura;
    QLabel *StaticMastro, *StaticConto, *StaticNatura;
    QWidget *ButtonConto, *ButtonSottoconto;
    // Dare/Avere of the previous year, the current year and the opening.
    std::array<QLineEdit *, 6> EditImporti{};
    QLineEdit *EditUltimoAggiornamento;
    TDecodificatore *DecMastro = nullptr, *DecConto = nullptr;
};

class TContiEdit2Frame : public tablewindows::TTabellaContabileEdit2Frame {
    Q_OBJECT
public:
    TContiEdit2Frame(QWidget *parent, int livello);
    void Inizializza() override;
    void AbilitaControlli(bool abilitati) override;
    void SettaPerInserimento(const QString &chiave) override;
    void SettaPerEditazione(const TRigaCorrente &riga) override;
    std::vector<TAssegnazione> Valori() override;
    QWidget *PrimoControllo() override;
    // The descriptions of the upper levels, at once.
    void EditCodiceChange();

    int Livello;
    QLineEdit *EditCodice, *EditDescrizione, *EditMastro, *EditConto, *EditSottoconto, *EditUltimoAggiornamento;
    QLabel *StaticMastro, *StaticConto;
    QComboBox *ComboNatura;
    QWidget *PanelNatura;
    QPushButton *ButtonMastro, *ButtonConto, *ButtonSottoconto, *ButtonDescrizione;
};

class TContiForm : public tablewindows::TTabellaContabile {
    Q_OBJECT
public:
    TContiForm(QWidget *owner, TDataModuleQuadrel *dm, int livello);
    int Livello() const { return m_livello; }
    TContiEdit1Frame *ContiEditFrame1;
    TContiEdit2Frame *ContiEditFrame2;

protected:
    QStringList TestoQuery() const override;
    bool Blocca(const QString &chiave, bool blocca) override;
    void ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi) override;
    bool ChiediNuovaChiave(QString &chiave) override;
    std::vector<TAssegnazione> ValoriSegnaposto(const QString &chiave) override;
    QString VerificaUtilizzo(const QString &chiave) override;

private:
    int m_livello;
    QString m_mastro, m_conto, m_sottoconto, m_natura;
};

// --- new-code dialogs -------------------------------------------------------------

class TNMastroForm : public QDialog {
    Q_OBJECT
public:
    TNMastroForm(QWidget *owner, TDataModuleQuadrel *dm);
    void ButtonOkClick();
    QLineEdit *EditMastro;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    TDataModuleQuadrel *m_dm;
};

class TNContoForm : public QDialog {
    Q_OBJECT
public:
    TNContoForm(QWidget *owner, TDataModuleQuadrel *dm);
    void ButtonOkClick();
    void ComboMastroSelect();
    QString MastroSelezionato() const;
    QString NaturaSelezionata() const;
    QComboBox *ComboMastro;
    QLabel *StaticNatura;
    QLineEdit *EditConto;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    TDataModuleQuadrel *m_dm;
    QStringList m_codici, m_nature;
};

class TNSottocontoForm : public QDialog {
    Q_OBJECT
public:
    TNSottocontoForm(QWidget *owner, TDataModuleQuadrel *dm);
    void ButtonOkClick();
    void ComboMastroSelect();
    QString MastroSelezionato() const;
    QString ContoSelezionato() const;
    QString NaturaSelezionata() const;
    QComboBox *ComboMastro;
    QLabel *StaticNatura;
    QLineEdit *EditSottoconto;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    TDataModuleQuadrel *m_dm;
    QStringList m_mastri, m_nature, m_codici, m_conti;
};

} // namespace ledger
