#pragma once
// The shared windows that other parts open for a moment: the notice and
// progress window, its frame variant, and the small modal dialogs. Each is
// created by its caller, shown (modal ones through ui::execModal), read and
// freed by that caller.
//
// Modal results: OK is QDialog::Accepted, Cancel (and a plain close)
// QDialog::Rejected, Yes ui::Yes, No ui::No.

#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QComboBox;
class QListWidget;
class QStackedWidget;
class TTabXForm;
class TEditData;

namespace dialogs {
// Sets the window icon from the file `relativo` (written with "\") under the
// host program's folder, when that file exists.
void CaricaIcona(QWidget *w, const QString &relativo = QStringLiteral("Grafica\\DRUBOVA.ICO"));
// The block-date rule of the registration date: the warning to show for the
// typed text, or an empty text when the date is accepted.
// `abilitaBlocco` is the setting "AbilitaBloccoData", `dataLimite` the
// setting "DataLimiteBlocco".
QString ControllaDataRegistrazione(const QString &testo, const QString &abilitaBlocco, const QString &dataLimite);
} // namespace dialogs

// Notice and progress window shown modeless during long operations.
class TComunicazioneForm : public QDialog {
    Q_OBJECT
public:
    TComunicazioneForm(QWidget *owner, const QString &messaggio, bool barraVisibile);
    void SettaMessaggio(const QString &testo);
    // 0..255; the bar shows 0..100 (above 100 it stays full).
    void SettaProgresso(int valore);
    void MostraBarra(bool visibile);
    // A road's progress on the bar, for as long as the window lives: 0..100,
    // a negative value while the length of the work is not known (the bar
    // then shows it busy).
    std::function<void(int percento)> Avanzamento();

    QLabel *LabelMessaggio;
    QProgressBar *BarraProgresso;
};

class TFrameDialog : public QFrame {
    Q_OBJECT
public:
    explicit TFrameDialog(QWidget *parent);
    void SettaTesto(const QString &testo);
    void MostraBarra(bool visibile);

    QLabel *LabelTesto;
    QProgressBar *BarraProgresso;
};
// A TFrameDialog owned by and centred inside the panel.
TFrameDialog *CreaFrameDialog(QWidget *pannello, const QString &testo, bool barraVisibile);

class TInsDataForm : public QDialog {
    Q_OBJECT
public:
    // An invalid (null) date leaves the field empty.
    TInsDataForm(QWidget *owner, const QString &caption, const QString &messaggio, const QDate &data);
    // The typed date, or a null date when the field is not a date.
    QDate GetData() const;

    QLabel *LabelInfo;
    TEditData *EditValoreData;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

private:
    void ok();
};

class TDataRegForm : public QDialog {
    Q_OBJECT
public:
    // The block-date settings are read from the session's stored settings.
    TDataRegForm(QWidget *owner, TTabXForm *sessione);

    QToolButton *SpeedButtonDataRegistrazione;
    TEditData *EditDataRegistrazione;
    QLabel *LabelNumero;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void ok();
    TTabXForm *m_sessione;
};

// Small value dialogs: Risultato 1 after OK, 2 after Cancel.
class TYzoInBase : public QDialog {
    Q_OBJECT
public:
    int Risultato = 0;
    QLabel *Label1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

protected:
    explicit TYzoInBase(QWidget *owner);
    void finisci(QWidget *primoCampo);
    void showEvent(QShowEvent *e) override;
    QWidget *m_primo = nullptr;
};

class TYzoIn1Form : public TYzoInBase {
    Q_OBJECT
public:
    explicit TYzoIn1Form(QWidget *owner);
    QLineEdit *Edit1;
};

class TYzoIn2Form : public TYzoInBase {
    Q_OBJECT
public:
    explicit TYzoIn2Form(QWidget *owner);
    QLineEdit *Edit1;
    QLineEdit *Edit2;
};

class TYzoDataForm : public TYzoInBase {
    Q_OBJECT
public:
    explicit TYzoDataForm(QWidget *owner);
    TEditData *EditData1;
};

class TNoteQuadrelForm : public QDialog {
    Q_OBJECT
public:
    TNoteQuadrelForm(QWidget *owner, const QString &caption, const QString &titolo, const QString &note,
                     bool soloLettura);
    QString GetNote() const;

    QLabel *LabelTitolo;
    QPlainTextEdit *MemoNote;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;
    QPushButton *ButtonOk2;
};

class TMemoDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TMemoDlgForm(QWidget *owner);
    QLabel *LabelTitolo;
    QPlainTextEdit *MemoTesto;
    QPushButton *ButtonChiudi;
    QPushButton *ButtonSi; // hidden until the caller asks a question
    QPushButton *ButtonNo;
};

class TMemoForm : public TMemoDlgForm {
    Q_OBJECT
public:
    explicit TMemoForm(QWidget *owner);
};

class TMostraMemoForm : public QDialog {
    Q_OBJECT
public:
    explicit TMostraMemoForm(QWidget *owner);
    QPlainTextEdit *Memo;
    QPushButton *ButtonChiudi;
};

class TSelDirForm : public QDialog {
    Q_OBJECT
public:
    // A start folder that does not exist (empty included) becomes the host
    // program's folder.
    TSelDirForm(QWidget *owner, const QString &cartellaIniziale);
    QString Percorso;
    // Sets the icon "Grafica\BRUVODOC.ICO" (no caller uses it).
    void CaricaIcona();

    QComboBox *DirveComboBoxSelDir;
    QListWidget *DirectoryListBoxSelDir;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

    // The folder shown by the folder list.
    QString CartellaCorrente() const { return m_corrente; }
    void ApriCartella(const QString &cartella);

private:
    QString m_corrente;
};

class TInfoElabForm : public QDialog {
    Q_OBJECT
public:
    explicit TInfoElabForm(QWidget *owner);
    bool ElaborazioneAnnullata = false;
    QLabel *Label1;
    QLabel *Label2;
    QProgressBar *BarraProgresso;
    QToolButton *SpeedButtonAnnulla;

private:
    void annulla();
};

class TSegnalazSvegliaForm : public QDialog {
    Q_OBJECT
public:
    explicit TSegnalazSvegliaForm(QWidget *owner);
    // "Ok" or "SiNo".
    void MostraPagina(const QString &pagina);

    QLabel *Immagine;
    QLabel *LabelAvviso;
    QStackedWidget *Notebook;
    QPushButton *ButtonOk;
    QPushButton *ButtonSi;
    QPushButton *ButtonNo;
};

class TAvanzamentoForm : public QDialog {
    Q_OBJECT
public:
    explicit TAvanzamentoForm(QWidget *owner);
    QProgressBar *BarraProgresso;
};
