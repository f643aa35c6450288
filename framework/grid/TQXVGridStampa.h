#pragma once
// The grid print: TQXVGridStampa writes a list project for what a grid
// shows (its visible columns in their stored order, widths and captions)
// and the grid's rows into a data file beside it, then hands both to the
// suite's print service (Zuld.dll, ShowZuld11UniFormD), which shows the
// preview, opens the designer or exports a PDF file. TStQXVGridForm is the
// options dialog (heading lines, orientation, page numbers, truncation,
// last column, font size).

#include "platform/db/Database.h"

#include <QDialog>
#include <QGroupBox>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QCheckBox;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;

namespace grid {

class QXVDataset;

// One column of the print: the stored layout row and, when the grid's data
// is known, how its values print.
struct ColonnaStampa {
    QString nomeCampo;   // NOMECAMPO: the field printed
    QString nomeColonna; // NOMECOLONNA: the caption
    int larghezza = 0;   // LARGHEZZA, pixels
    // Number pattern of a numeric field ("#,##0.00"; "0" for integers);
    // empty for other fields, which print as text on the left.
    QString formatoNumero = {};
};

struct OpzioniStampaGriglia {
    QString intestazione1, intestazione2;
    int allineamentoIntestazione = 0; // 0 left, 1 centred
    QString orientamento = QStringLiteral("VERTICALE"); // or "ORIZZONTALE"
    int dimensioneFont = 10;                            // 6, 8, 10, 12
    bool numeraPagine = false;
    bool troncaTesti = false;
    bool forzaUltimaColonna = false;
};

// Millimetre width of a column of `pixel` pixels: pixels / 3.7795, to the
// nearest integer with halves to the even one.
int larghezzaMm(int pixel);
// Printable width in millimetres: 195 portrait, 282 landscape.
int larghezzaStampabile(const QString &orientamento);
// The columns that fit, with their widths in millimetres (the last one
// taking the rest of the width when the last column is forced).
struct ColonnaAdattata {
    ColonnaStampa colonna;
    int mm = 0;
};
std::vector<ColonnaAdattata> adattaColonne(const std::vector<ColonnaStampa> &colonne,
                                           const OpzioniStampaGriglia &opzioni);
// The list project's lines (written with CR LF).
QStringList componiProgetto(const std::vector<ColonnaStampa> &colonne, const OpzioniStampaGriglia &opzioni);
// A text between double quotes in a project expression ("" for a quote).
QString testoTraVirgolette(const QString &testo);
// Makes a text safe inside the print-service request: markup characters,
// control characters and everything beyond ASCII as character references.
QString codificaRichiesta(const QString &testo);

class TQXVGridStampa : public QObject {
    Q_OBJECT
public:
    explicit TQXVGridStampa(QObject *owner = nullptr);
    ~TQXVGridStampa() override; // deletes the project file

    QString NomeFile; // "StQXVGrid_" + creation time + ".LST"
    int CodiceProgetto = 0, CodiceSituazione = 0, Utente = 0;
    QString NomeTabella;
    QString SQL;
    QString DirectoryBin;
    db::Database *Database = nullptr;
    // The grid's data: the rows printed are read again from its SQL and
    // parameters on its transaction (so the print follows the grid's order
    // and search).
    QXVDataset *Dati = nullptr;
    OpzioniStampaGriglia Opzioni;

    QString NomeFileReport() const;
    QString NomeFileDati() const;
    // Reads the visible columns and writes the project. Throws on failure.
    void CreaReport();
    void CancellaReport();

    // Result of a run.
    enum Esito { Eseguita = 0, Annullata = 1, Fallita = 2, ServizioAssente = -1 };
    // Mode 0 preview, 1 designer, 2 PDF file `fileEsportazione` (no
    // window). Failures are shown to the user; the project and the data
    // file are removed in every case.
    int Esegui(int modo, const QString &fileEsportazione = QString());
    int Anteprima() { return Esegui(0); }
    int EditaReport() { return Esegui(1); }
    int EsportaPDF(const QString &file) { return Esegui(2, file); }

    // The request text for a mode.
    QString Richiesta(int modo, const QString &fileEsportazione) const;
    // The columns of the last CreaReport.
    const std::vector<ColonnaStampa> &Colonne() const { return m_colonne; }

private:
    std::vector<ColonnaStampa> leggiColonne();
    void scriviDati();
    std::vector<db::FieldInfo> m_campi;
    std::vector<ColonnaStampa> m_colonne;
};

// A group of radio buttons with an item index, like a radio group box.
class GruppoRadio : public QGroupBox {
    Q_OBJECT
public:
    GruppoRadio(const QString &titolo, const QStringList &voci, QWidget *parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int i);
    QRadioButton *Voce(int i) const { return m_voci.value(i); }

private:
    QList<QRadioButton *> m_voci;
};

class TStQXVGridForm : public QDialog {
    Q_OBJECT
public:
    TStQXVGridForm(QWidget *ownerGrid, TQXVGridStampa *stampa);

    QGroupBox *GroupIntestazione;
    QLineEdit *EditIntestazione1;
    QLineEdit *EditIntestazione2;
    GruppoRadio *RadioAllineaIntestazione;
    QGroupBox *GroupOpzioni;
    GruppoRadio *RadioOrientamentoPagina;
    QCheckBox *CheckNumeraPagine;
    QCheckBox *CheckTroncaTesti;
    QCheckBox *CheckForzaUltimaColonna;
    GruppoRadio *RadioDimensioneFont;
    QPushButton *ButtonAnteprima;
    QPushButton *ButtonChiudi;
    QMenu *PopupMenu1;
    QAction *Aprieditazionereportassistenzatecnica1;

    void LeggiOpzioni();
    void ButtonAnteprimaClick();
    void Aprieditazionereportassistenzatecnica1Click();
    void ButtonChiudiClick() { reject(); }

protected:
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    TQXVGridStampa *m_stampa;
};

} // namespace grid
