#pragma once
// Charts of the query result: "Elaborazione grafici" (`TGraficoForm`) picks
// a description column, a value column and further value columns, a chart
// kind by its template name, the orientation and the order; the chart
// records (description, series, value) are drawn with QPainter in a preview
// that prints or writes a PDF file.

#include "platform/db/Database.h"

#include <QDialog>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;
class QRadioButton;
class QWidget;

namespace querytool {

class RisultatoQuery;

// One record of the chart table: the x label (at most 20 characters), the
// series (the value column's name) and the value.
struct RecordGrafico {
    QString Descrizione1;
    QString Descrizione2;
    double Valore = 0;
};

// The records of a chart: for the value column and then each further one,
// one record per row of the result in its order. With `originale` the label
// starts with the row's position (two digits, three past 99 rows, four past
// 999) and a point.
std::vector<RecordGrafico> RecordsGrafico(const std::vector<std::vector<QVariant>> &righe, int colonnaX,
                                          const std::vector<std::pair<QString, int>> &valori, bool originale);

// What a chart template draws.
enum class TipoGrafico { Colonne, Barre, Linee, Torta, Pila, Percentuali, Area, TorteFisse, TorteProporzionali };
struct ModelloGrafico {
    QString file;      // the template's name ("QGr04B3.RPT")
    TipoGrafico tipo = TipoGrafico::Colonne;
    bool tridimensionale = false;
};
// The template of an item of the x/y group (`xyz` false, items 0..4) or of
// the x/y/z group (items 0..10), by orientation.
ModelloGrafico ModelloScelto(bool xyz, int voce, bool orizzontale);

// Draws the chart into `area`.
struct DatiGrafico {
    std::vector<RecordGrafico> record;
    ModelloGrafico modello;
    bool ordina = true;
    QString titolo, asseX, asseY, asseZ;
};
void DisegnaGrafico(QPainter &p, const QRect &area, const DatiGrafico &d);

// The preview: "STAMPA GRAFICO", with "Stampa", "PDF" and "Chiudi".
class TAnteprimaGraficoForm : public QDialog {
    Q_OBJECT
public:
    TAnteprimaGraficoForm(QWidget *owner, DatiGrafico dati);
    const DatiGrafico &dati() const { return m_dati; }
    // Writes the chart as a one-page PDF file; false when it cannot.
    bool SalvaPdf(const QString &file) const;
    void stampa();
    void pdf();
    QPushButton *ButtonStampa, *ButtonPdf, *ButtonChiudi;

private:
    DatiGrafico m_dati;
};

class TGraficoForm : public QDialog {
    Q_OBJECT
public:
    TGraficoForm(QWidget *owner, const QString &ditta, RisultatoQuery &risultato);

    QComboBox *ComboX, *ComboY;
    QLineEdit *EditTitolo, *EditAsseX, *EditAsseY, *EditAsseZ;
    QRadioButton *RadioXY[5], *RadioXYZ[11];
    QRadioButton *RadioOrizzontale, *RadioVerticale, *RadioOrdina, *RadioOriginale;
    QWidget *GruppoXY, *GruppoXYZ;
    QListWidget *ListAggiunti, *ListScelta;
    QPushButton *ButtonAggiunti, *ButtonSceltaOk, *ButtonSceltaCancel, *ButtonVisualizza, *ButtonChiudi;

    // The further value columns (names, in list order).
    QStringList aggiunti() const;
    void campiAggiunti();
    void confermaAggiunti(bool ok);
    // Checks, builds the records and shows the preview (when `mostra`).
    bool Visualizza(bool mostra = true);
    DatiGrafico Ultimo;

private:
    void xCambiato();
    void yCambiato();
    void gruppi(bool xyz);
    int colonna(const QString &nome) const;
    RisultatoQuery *m_r;
    QButtonGroup *m_xy, *m_xyz;
};

} // namespace querytool
