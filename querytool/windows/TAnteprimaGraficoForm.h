#pragma once
// The chart of the query result drawn with QPainter in a preview that
// prints or writes a PDF file.

#include "querytool/windows/DatiGrafico.h"

#include <QDialog>

class QPainter;
class QPushButton;
class QRect;

namespace querytool {

// Draws the chart into `area`.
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

} // namespace querytool
