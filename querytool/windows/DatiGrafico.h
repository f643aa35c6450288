#pragma once
// What a chart of the query result is made of: its records (description,
// series, value), the template that gives its kind, the order and the
// titles.

#include <QString>

#include <vector>

namespace querytool {

// One record of the chart table: the x label (at most 20 characters), the
// series (the value column's name) and the value.
struct RecordGrafico {
    QString Descrizione1;
    QString Descrizione2;
    double Valore = 0;
};

// What a chart template draws.
enum class TipoGrafico { Colonne, Barre, Linee, Torta, Pila, Percentuali, Area, TorteFisse, TorteProporzionali };
struct ModelloGrafico {
    QString file;      // the template's name ("QGr04B3.RPT")
    TipoGrafico tipo = TipoGrafico::Colonne;
    bool tridimensionale = false;
};

// A chart as the preview draws it.
struct DatiGrafico {
    std::vector<RecordGrafico> record;
    ModelloGrafico modello;
    bool ordina = true;
    QString titolo, asseX, asseY, asseZ;
};

} // namespace querytool
