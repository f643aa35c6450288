#pragma once
// "Elaborazione grafici": picks a description column, a value column and
// further value columns, a chart kind by its template name, the orientation
// and the order, and shows the chart in the preview.

#include "querytool/windows/DatiGrafico.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace querytool {

class RisultatoQuery;

// The records of a chart: for the value column and then each further one,
// one record per row of the result in its order. With `originale` the label
// starts with the row's position (two digits, three past 99 rows, four past
// 999) and a point.
std::vector<RecordGrafico> RecordsGrafico(const std::vector<std::vector<QVariant>> &righe, int colonnaX,
                                          const std::vector<std::pair<QString, int>> &valori, bool originale);

// The template of an item of the x/y group (`xyz` false, items 0..4) or of
// the x/y/z group (items 0..10), by orientation.
ModelloGrafico ModelloScelto(bool xyz, int voce, bool orizzontale);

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
    // The result column an entry stands for; -1 for none.
    int colonna(const QVariant &posto) const;
    RisultatoQuery *m_r;
    QButtonGroup *m_xy, *m_xyz;
};

} // namespace querytool
