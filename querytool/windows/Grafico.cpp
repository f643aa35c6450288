/*
 * Turns the rows of a query result into chart records and draws them with one QPainter routine
 * that serves the screen, the printer and the PDF alike. In the chart dialog the x column must be
 * chosen first, because it fills the list of y columns, and columns added after that switch the
 * chart from the x/y types to the x/y/z ones. `Visualizza` then checks the choices, reads the
 * rows, flattens them into records of label, series name and value, and picks the template. The
 * resulting `DatiGrafico` goes by value to the preview window, which redraws, prints or saves it
 * without touching the query again.
 */
#include "querytool/windows/Grafico.h"
#include "platform/core/FileCompleto.h"

#include "querytool/windows/Attesa.h"

#include "querytool/Esportazione.h"
#include "querytool/Risultato.h"

#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace querytool {

namespace {

// Decides which columns are offered for the x axis; a column of any kind not listed here does not
// appear in `ComboX`.
bool tipoX(db::FieldKind k)
{
    return k == db::FieldKind::Text || k == db::FieldKind::Date || k == db::FieldKind::Time ||
           k == db::FieldKind::Timestamp || k == db::FieldKind::Integer || k == db::FieldKind::Float ||
           k == db::FieldKind::SmallInt || k == db::FieldKind::Decimal || k == db::FieldKind::BigInt;
}

// The numeric part of the kinds `tipoX` accepts, so a numeric column can serve on either axis;
// `xCambiato` keeps the same one from being picked for both.
bool tipoValore(db::FieldKind k)
{
    return k == db::FieldKind::Integer || k == db::FieldKind::Float || k == db::FieldKind::SmallInt ||
           k == db::FieldKind::Decimal || k == db::FieldKind::BigInt;
}

double numero(const QVariant &v)
{
    // A null counts as zero, so the row keeps its place on the x axis instead of leaving a gap.
    if (v.isNull())
        return 0.0;
    if (v.typeId() == qMetaTypeId<platform::Importo>())
        return v.value<platform::Importo>().toDouble();
    if (v.typeId() == qMetaTypeId<db::Decimal>())
        return v.value<db::Decimal>().toDouble();
    return v.toDouble();
}

// The ten colours repeat: index 10 gets the colour of index 0. `i` must not be negative, since the
// remainder is used directly as an array index.
QColor colore(int i)
{
    static const QColor c[] = {QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44), QColor(214, 39, 40),
                               QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(127, 127, 127),
                               QColor(188, 189, 34), QColor(23, 190, 207)};
    return c[i % 10];
}

} // namespace

// Makes one record for each row and value column, all the rows of the first column before those of
// the second: 3 rows and 2 columns give 6 records. `DisegnaGrafico` takes the series in first-seen
// order, so the order of `valori` is also the order of the series.
std::vector<RecordGrafico> RecordsGrafico(const std::vector<std::vector<QVariant>> &righe, int colonnaX,
                                          const std::vector<std::pair<QString, int>> &valori, bool originale)
{
    const int n = int(righe.size());
    // Digits of the row number put before the label: 99 rows take 2, 100 take 3, 1000 take 4. It
    // is a minimum width, so larger numbers are still written whole.
    const int cifre = n > 999 ? 4 : n > 99 ? 3 : 2;
    // `TestoModifica` is given this plain text field for every x value, whatever the column's own
    // kind; only QDate values are formatted here instead.
    db::FieldInfo testo;
    testo.kind = db::FieldKind::Text;
    std::vector<RecordGrafico> out;
    for (const auto &[nome, colonna] : valori)
        for (int i = 0; i < n; ++i) {
            const auto &riga = righe[size_t(i)];
            // A column of -1 becomes a huge `size_t` and fails the size test, so an unknown column
            // or a short row gives an empty value rather than a read outside the row.
            const QVariant x = size_t(colonnaX) < riga.size() ? riga[size_t(colonnaX)] : QVariant();
            QString d = x.typeId() == QMetaType::QDate ? x.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                                       : TestoModifica(x, testo);
            // The number makes each row its own category, so equal descriptions are not added
            // together: with 250 rows the seventh becomes "007." plus its text. The same row has
            // the same number in every series, which keeps the series aligned.
            if (originale)
                d = QStringLiteral("%1.").arg(i + 1, cifre, 10, QLatin1Char('0')) + d;
            // The cut to 20 characters comes after the number is added, so a long description
            // loses its tail and never its number. The drawing groups by these shortened texts.
            out.push_back({d.left(20), nome.left(20),
                           size_t(colonna) < riga.size() ? numero(riga[size_t(colonna)]) : 0.0});
        }
    return out;
}

// `voce` is the id of the checked radio button, so the order of the two tables must match the
// order in which `TGraficoForm` creates its buttons. For example x/y entry 0 set vertically gives
// "QGr01VN.RPT" and becomes a bar chart, while stacked, percentage, line and area types keep their
// type in both orientations.
ModelloGrafico ModelloScelto(bool xyz, int voce, bool orizzontale)
{
    struct Voce {
        // Template names for the horizontal (`o`) and the vertical (`v`) orientation; some entries
        // use the same name for both.
        const char *o, *v;
        TipoGrafico t;
        bool d3;
    };
    static const Voce xy[] = {{"QGr01N.RPT", "QGr01VN.RPT", TipoGrafico::Colonne, false},
                              {"QGr02N3.RPT", "QGr02VN3.RPT", TipoGrafico::Colonne, true},
                              {"QGr03L.RPT", "QGr03VL.RPT", TipoGrafico::Linee, false},
                              {"QGr04B3.RPT", "QGr04B3.RPT", TipoGrafico::Barre, true},
                              {"QGr05T.RPT", "QGr05T.RPT", TipoGrafico::Torta, false}};
    static const Voce tre[] = {{"QGr11N.RPT", "QGr11VN.RPT", TipoGrafico::Colonne, false},
                               {"QGr12N3.RPT", "QGr12VN3.RPT", TipoGrafico::Colonne, true},
                               {"QGr13P.RPT", "QGr13VP.RPT", TipoGrafico::Pila, false},
                               {"QGr14P3.RPT", "QGr14VP3.RPT", TipoGrafico::Pila, true},
                               {"QGr15P.RPT", "QGr15VP.RPT", TipoGrafico::Percentuali, false},
                               {"QGr16P3.RPT", "QGr16VP3.RPT", TipoGrafico::Percentuali, true},
                               {"QGr17L.RPT", "QGr17VL.RPT", TipoGrafico::Linee, false},
                               {"QGr18A.RPT", "QGr18VA.RPT", TipoGrafico::Area, false},
                               {"QGr19B.RPT", "QGr19B.RPT", TipoGrafico::Barre, true},
                               {"QGr20TF.RPT", "QGr20TF.RPT", TipoGrafico::TorteFisse, false},
                               {"QGr21TP.RPT", "QGr21TP.RPT", TipoGrafico::TorteProporzionali, false}};
    // The limits are the last indexes of the two tables, 10 and 4, and must grow with them.
    // Without the clamp an id of -1, meaning no button checked, would read outside the table.
    const Voce &v = xyz ? tre[std::clamp(voce, 0, 10)] : xy[std::clamp(voce, 0, 4)];
    ModelloGrafico m;
    m.file = QString::fromLatin1(orizzontale ? v.o : v.v);
    m.tipo = v.t;
    m.tridimensionale = v.d3;
    // A vertical template of columns lays its bars along the y axis.
    if (!orizzontale && m.tipo == TipoGrafico::Colonne)
        m.tipo = TipoGrafico::Barre;
    return m;
}

// Works in three steps: group the records into categories and series, reserve room for title and
// legend, then draw either pies or a chart with axes. `r` is the space still free and shrinks as
// each part is placed. The painter must already be active.
void DisegnaGrafico(QPainter &p, const QRect &area, const DatiGrafico &d)
{
    // Matched by a `restore` on each way out, including the two early returns, so the caller gets
    // its painter back with its own font, pen and brush.
    p.save();
    p.fillRect(area, Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPointSizeF(9);
    p.setFont(f);
    const QFontMetrics fm(f);
    // Categories and series, in first-seen order (labels sorted with "Ordina").
    std::vector<QString> categorie, serie;
    // Records with the same label and series are added up: two records "A"/"Vendite" of 10 and 5
    // give one value of 15.
    std::map<std::pair<QString, QString>, double> valori;
    for (const RecordGrafico &r : d.record) {
        // A linear search instead of a set, because the vector has to keep the order in which the
        // labels first appear.
        if (std::find(categorie.begin(), categorie.end(), r.Descrizione1) == categorie.end())
            categorie.push_back(r.Descrizione1);
        if (std::find(serie.begin(), serie.end(), r.Descrizione2) == serie.end())
            serie.push_back(r.Descrizione2);
        valori[{r.Descrizione1, r.Descrizione2}] += r.Valore;
    }
    // Compares the labels as text, so "10" comes before "9". Only the categories are sorted; the
    // series keep their order.
    if (d.ordina)
        std::sort(categorie.begin(), categorie.end());
    // A category without a record for some series reads as zero. `find` is used so that asking
    // does not add entries to the map.
    auto valore = [&](const QString &c, const QString &s) {
        auto it = valori.find({c, s});
        return it == valori.end() ? 0.0 : it->second;
    };
    QRect r = area.adjusted(12, 8, -12, -8);
    QFont ft = f;
    ft.setBold(true);
    ft.setPointSizeF(12);
    p.setFont(ft);
    p.setPen(Qt::black);
    const QString titolo = d.titolo.isEmpty() ? QStringLiteral("Senza titolo") : d.titolo;
    p.drawText(QRect(r.left(), r.top(), r.width(), 24), Qt::AlignHCenter | Qt::AlignVCenter, titolo);
    p.setFont(f);
    // Takes the title's 24 units and a gap of 6 off the free area.
    r.setTop(r.top() + 30);
    // Legend on the right.
    int larghezzaLegenda = 0;
    // The extra 24 covers the colour square and the gap beside it, 18 in all, plus a little space
    // after the text.
    for (const QString &s : serie)
        larghezzaLegenda = std::max(larghezzaLegenda, fm.horizontalAdvance(s) + 24);
    const bool torte = d.modello.tipo == TipoGrafico::Torta || d.modello.tipo == TipoGrafico::TorteFisse ||
                       d.modello.tipo == TipoGrafico::TorteProporzionali;
    // In the single pie the slices are the categories, so the legend lists those. In the charts
    // with axes the colour follows the series index, which is the same index the legend uses.
    const std::vector<QString> &voci = d.modello.tipo == TipoGrafico::Torta ? categorie : serie;
    if (d.modello.tipo == TipoGrafico::Torta)
        for (const QString &c : categorie)
            larghezzaLegenda = std::max(larghezzaLegenda, fm.horizontalAdvance(c) + 24);
    // The z axis is the series': its description heads the legend.
    if (!d.asseZ.isEmpty())
        larghezzaLegenda = std::max(larghezzaLegenda, fm.horizontalAdvance(d.asseZ) + 4);
    // However long the names are, the legend takes at most a third of the width; texts that do not
    // fit are shortened with an ellipsis.
    larghezzaLegenda = std::min(larghezzaLegenda, r.width() / 3);
    const QRect legenda(r.right() - larghezzaLegenda, r.top(), larghezzaLegenda, r.height());
    int primaVoce = legenda.top();
    if (!d.asseZ.isEmpty()) {
        p.drawText(QRect(legenda.left(), legenda.top(), legenda.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(d.asseZ, Qt::ElideRight, legenda.width()));
        primaVoce += fm.height() + 6;
    }
    for (size_t i = 0; i < voci.size(); ++i) {
        const int y = primaVoce + int(i) * (fm.height() + 4);
        // Entries that would run below the area are left out; their data is still drawn.
        if (y + fm.height() > legenda.bottom())
            break;
        p.fillRect(QRect(legenda.left(), y + 2, 12, fm.height() - 4), colore(int(i)));
        p.drawText(QRect(legenda.left() + 18, y, legenda.width() - 18, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(voci[i], Qt::ElideRight, legenda.width() - 18));
    }
    r.setRight(legenda.left() - 12);
    // Each record adds both a category and a series, so past this point neither list is empty. The
    // code below relies on it for `serie.front()`, for `max_element` and for the divisions by the
    // number of pies and of categories.
    if (categorie.empty() || r.width() < 40 || r.height() < 40) {
        p.restore();
        return;
    }
    if (torte) {
        // One pie for the x/y chart, one per series otherwise.
        const std::vector<QString> torteDa = d.modello.tipo == TipoGrafico::Torta ? std::vector<QString>{serie.front()}
                                                                                   : serie;
        // Totals use absolute values, because a slice cannot be negative: 30 and -10 make a total
        // of 40 and slices of 75% and 25%.
        std::vector<double> totali;
        for (const QString &s : torteDa) {
            double t = 0;
            for (const QString &c : categorie)
                t += std::fabs(valore(c, s));
            totali.push_back(t);
        }
        const double massimo = *std::max_element(totali.begin(), totali.end());
        const int n = int(torteDa.size());
        // Each pie has an equal share of the width. With 3 pies in 600 by 300 the side is min(200,
        // 300) - 16 = 184.
        const int lato = std::min(r.width() / n, r.height()) - 16;
        for (int k = 0; k < n; ++k) {
            double scala = 1.0;
            // The square root makes the area, not the diameter, follow the total: a series with a
            // quarter of the largest total gets half the diameter.
            if (d.modello.tipo == TipoGrafico::TorteProporzionali && massimo > 0)
                scala = std::sqrt(totali[size_t(k)] / massimo);
            // Even a series with a tiny or zero total keeps a circle of 8, which also fixes where
            // its name goes.
            const int l = std::max(8, int(lato * scala));
            const QRect cerchio(r.left() + k * (r.width() / n) + (r.width() / n - l) / 2, r.top() + (r.height() - l) / 2,
                                l, l);
            // `drawPie` counts in sixteenths of a degree, from three o'clock and anticlockwise.
            // Starting at 90 degrees puts the first slice at twelve o'clock, and the negative
            // spans below run clockwise: a share of 0.25 spans -1440 and leaves the next slice
            // starting at 0.
            double angolo = 90 * 16;
            for (size_t i = 0; i < categorie.size(); ++i) {
                // A series whose values are all zero draws no slices; the test also avoids
                // dividing by zero.
                if (totali[size_t(k)] <= 0)
                    break;
                const double quota = std::fabs(valore(categorie[i], torteDa[size_t(k)])) / totali[size_t(k)];
                const int ampiezza = int(std::lround(-quota * 360 * 16));
                p.setBrush(colore(d.modello.tipo == TipoGrafico::Torta ? int(i) : int(i)));
                p.setPen(Qt::white);
                p.drawPie(cerchio, int(angolo), ampiezza);
                // The rounded span is added, not the exact one, so each slice begins exactly where
                // the previous one ended.
                angolo += ampiezza;
            }
            if (d.modello.tipo != TipoGrafico::Torta) {
                p.setPen(Qt::black);
                p.drawText(QRect(cerchio.left(), cerchio.bottom() + 2, cerchio.width(), fm.height()), Qt::AlignHCenter,
                           torteDa[size_t(k)]);
            }
        }
        p.restore();
        return;
    }
    // Axes charts: values per category, stacked or side by side.
    const bool pila = d.modello.tipo == TipoGrafico::Pila || d.modello.tipo == TipoGrafico::Percentuali ||
                      d.modello.tipo == TipoGrafico::Area;
    // Percentages are also stacked, so both flags are true for that type.
    const bool percento = d.modello.tipo == TipoGrafico::Percentuali;
    // Both limits start at zero, so the zero line always lies within the scale, even when all the
    // values have the same sign.
    double minimo = 0, massimo = 0;
    for (const QString &c : categorie) {
        double su = 0, giu = 0, tot = 0;
        for (const QString &s : serie)
            tot += std::fabs(valore(c, s));
        for (const QString &s : serie) {
            double v = valore(c, s);
            // The sign is kept while the total is absolute: 30 and -10 become 75 and -25, and the
            // two parts together span 100. A category that is all zeros stays at zero.
            if (percento)
                v = tot > 0 ? v / tot * 100 : 0;
            // Positive values pile up and negative ones pile down, separately: 5, -3 and 2 reach 7
            // above zero and -3 below.
            if (pila)
                (v >= 0 ? su : giu) += v;
            else {
                massimo = std::max(massimo, v);
                minimo = std::min(minimo, v);
            }
        }
        if (pila) {
            massimo = std::max(massimo, su);
            minimo = std::min(minimo, giu);
        }
    }
    // Happens when every value is zero. Without a range of at least 1, `scala` would divide by
    // zero.
    if (massimo == minimo)
        massimo = minimo + 1;
    const bool barre = d.modello.tipo == TipoGrafico::Barre;
    // Lying bars have the category names on the left, so the margin is a width, about twelve wide
    // letters but no more than a third of the area. Otherwise the names are below and the margin
    // is a height.
    const int margineEtichette = barre ? std::min(r.width() / 3, 20 + fm.horizontalAdvance(QString(12, QLatin1Char('W'))))
                                       : fm.height() + 8;
    // The rectangle of the plot itself. With upright charts the 60 on the left hold the value
    // labels; with bars the values go underneath and the left margin holds the names.
    QRect piano = r.adjusted(barre ? margineEtichette : 60, 0, 0, barre ? -fm.height() - 8 : -margineEtichette - 16);
    p.setPen(Qt::black);
    if (!d.asseX.isEmpty())
        p.drawText(QRect(r.left(), r.bottom() - fm.height(), r.width(), fm.height()), Qt::AlignHCenter, d.asseX);
    if (!d.asseY.isEmpty()) {
        p.save();
        // Moves the origin to the left edge at mid-height before rotating, so the title reads
        // upwards and is centred on the plot; the inner save and restore confine the rotation to
        // this text.
        p.translate(r.left() + fm.height(), piano.center().y());
        p.rotate(-90);
        p.drawText(QRect(-piano.height() / 2, -fm.height(), piano.height(), fm.height()), Qt::AlignHCenter, d.asseY);
        p.restore();
    }
    // Maps a value to a fraction of the plot, 0 at `minimo` and 1 at `massimo`: with a range of
    // -50 to 150, zero falls at 0.25.
    auto scala = [&](double v) { return (v - minimo) / (massimo - minimo); };
    // Grid and value labels.
    p.setPen(QColor(210, 210, 210));
    // Six lines for five equal steps: a range of 0 to 100 is marked at 0, 20, 40, 60, 80 and 100.
    for (int g = 0; g <= 5; ++g) {
        const double v = minimo + (massimo - minimo) * g / 5;
        // Ranges under 10 need decimals, or neighbouring lines could show the same number: 0 to 4
        // gives "0,80" for the second line.
        const QString t = QLocale(QLocale::Italian).toString(v, 'f', std::fabs(massimo - minimo) < 10 ? 2 : 0);
        if (barre) {
            const int x = piano.left() + int(scala(v) * piano.width());
            p.setPen(QColor(210, 210, 210));
            p.drawLine(x, piano.top(), x, piano.bottom());
            p.setPen(Qt::black);
            p.drawText(QRect(x - 40, piano.bottom() + 2, 80, fm.height()), Qt::AlignHCenter, t);
        } else {
            const int y = piano.bottom() - int(scala(v) * piano.height());
            p.setPen(QColor(210, 210, 210));
            p.drawLine(piano.left(), y, piano.right(), y);
            p.setPen(Qt::black);
            p.drawText(QRect(piano.left() - 58, y - fm.height() / 2, 54, fm.height()), Qt::AlignRight, t);
        }
    }
    const int nc = int(categorie.size()), ns = int(serie.size());
    // Space for one category along its axis. It is kept as a double so that rounding does not
    // build up over many categories.
    const double passo = double(barre ? piano.height() : piano.width()) / nc;
    const double zero = scala(0);
    // What carries over from one category to the next: the last point of each series for the
    // lines, the height reached by each stack above and below zero, and the outline of each area.
    std::vector<QPointF> ultimi(static_cast<size_t>(ns));
    std::vector<double> base(size_t(nc), 0.0), baseNeg(size_t(nc), 0.0);
    std::vector<QPolygonF> aree(static_cast<size_t>(ns));
    for (int ci = 0; ci < nc; ++ci) {
        const QString &c = categorie[size_t(ci)];
        // The same total as in the pass that found the limits; the two must be computed alike, or
        // percentages would leave the scale.
        double tot = 0;
        for (const QString &s : serie)
            tot += std::fabs(valore(c, s));
        // Category label.
        p.setPen(Qt::black);
        if (barre)
            p.drawText(QRect(r.left(), piano.top() + int(ci * passo), margineEtichette - 6, int(passo)),
                       Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(c, Qt::ElideRight, margineEtichette - 6));
        else {
            p.save();
            p.translate(piano.left() + (ci + 0.5) * passo, piano.bottom() + 4);
            // Beyond 8 categories the names are turned by 45 degrees and start at the tick instead
            // of being centred on it, so that they do not run into each other.
            p.rotate(nc > 8 ? 45 : 0);
            p.drawText(QRect(nc > 8 ? 0 : -int(passo / 2), 0, nc > 8 ? margineEtichette * 6 : int(passo), fm.height()),
                       nc > 8 ? Qt::AlignLeft : Qt::AlignHCenter, c);
            p.restore();
        }
        for (int si = 0; si < ns; ++si) {
            double v = valore(c, serie[size_t(si)]);
            if (percento)
                v = tot > 0 ? v / tot * 100 : 0;
            const QColor col = colore(si);
            if (d.modello.tipo == TipoGrafico::Linee || d.modello.tipo == TipoGrafico::Area) {
                double dal = 0;
                // Areas are stacked by adding the series reached so far: values 10 and 5 put the
                // points at 10 and 15.
                if (d.modello.tipo == TipoGrafico::Area) {
                    dal = base[size_t(ci)];
                    base[size_t(ci)] += v;
                    v = base[size_t(ci)];
                }
                const QPointF punto(piano.left() + (ci + 0.5) * passo, piano.bottom() - scala(v) * piano.height());
                if (d.modello.tipo == TipoGrafico::Linee) {
                    p.setPen(QPen(col, 2));
                    // The first category has no earlier point to join; `ultimi` holds a real point
                    // only after it has been visited.
                    if (ci > 0)
                        p.drawLine(ultimi[size_t(si)], punto);
                    p.setBrush(col);
                    p.drawEllipse(punto, 3, 3);
                } else {
                    aree[size_t(si)].append(punto);
                    Q_UNUSED(dal);
                }
                ultimi[size_t(si)] = punto;
                // Lines and areas are done here; the code below is for bars and columns only.
                continue;
            }
            // Bars or columns.
            double da = zero, a = scala(v);
            // The bar fills 80% of the category's space, with 10% left free on each side.
            double spessore = passo * 0.8, offset = passo * 0.1;
            if (pila) {
                // The reference picks the pile by sign, as the limits pass does. With a range of 0
                // to 10, values 5 and 2 give one bar from 0 to 0.5 and the next from 0.5 to 0.7.
                double &b = v >= 0 ? base[size_t(ci)] : baseNeg[size_t(ci)];
                da = scala(b);
                b += v;
                a = scala(b);
            } else {
                // Side by side, the series share that 80%: with 100 units and two series each bar
                // is 40 thick, at offsets 10 and 50.
                spessore = passo * 0.8 / ns;
                offset = passo * 0.1 + si * spessore;
            }
            QRectF barra;
            // `min`, `max` and `fabs` keep the rectangle's size positive whichever side of zero
            // the value lies on.
            if (barre)
                barra = QRectF(piano.left() + std::min(da, a) * piano.width(), piano.top() + ci * passo + offset,
                               std::fabs(a - da) * piano.width(), spessore);
            else
                barra = QRectF(piano.left() + ci * passo + offset, piano.bottom() - std::max(da, a) * piano.height(),
                               spessore, std::fabs(a - da) * piano.height());
            // The depth effect is a darker copy shifted right and up by a third of the thickness,
            // at most 6. It has to be drawn first so that the bar covers most of it.
            if (d.modello.tridimensionale) {
                const double o = std::min(6.0, spessore / 3);
                p.setPen(Qt::NoPen);
                p.setBrush(col.darker(150));
                p.drawRect(barra.translated(o, -o));
            }
            p.setPen(QPen(col.darker(130), 1));
            p.setBrush(col);
            p.drawRect(barra);
        }
    }
    if (d.modello.tipo == TipoGrafico::Area) {
        // From the top series down, each area closed on the one below.
        for (int si = ns - 1; si >= 0; --si) {
            QPolygonF poli = aree[size_t(si)];
            if (poli.isEmpty())
                continue;
            // Each outline is closed down to the zero line, not to the series beneath. Only a band
            // of each remains visible because the lower series are painted later, over it;
            // reversing the loop would hide them.
            poli.append(QPointF(poli.last().x(), piano.bottom() - zero * piano.height()));
            poli.append(QPointF(poli.first().x(), piano.bottom() - zero * piano.height()));
            p.setPen(QPen(colore(si).darker(130), 1));
            p.setBrush(colore(si));
            p.drawPolygon(poli);
        }
    }
    // The frame comes last so that bars and areas do not paint over it, and without a brush so
    // that it does not cover them.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(piano);
    p.restore();
}

// --- preview --------------------------------------------------------------------

namespace {
class AreaGrafico : public QWidget {
public:
    // Keeps only the address of `d`, so the data must outlive the widget's painting; a temporary
    // must not be passed.
    AreaGrafico(QWidget *padre, const DatiGrafico &d) : QWidget(padre), m_d(&d) { setMinimumSize(520, 320); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The chart is laid out afresh from the current size at each repaint, so it follows the
        // window as it is resized.
        QPainter p(this);
        DisegnaGrafico(p, rect(), *m_d);
    }

private:
    const DatiGrafico *m_d;
};
} // namespace

TAnteprimaGraficoForm::TAnteprimaGraficoForm(QWidget *owner, DatiGrafico dati) : QDialog(owner), m_dati(std::move(dati))
{
    setObjectName(QStringLiteral("TAnteprimaGraficoForm"));
    setWindowTitle(QStringLiteral("STAMPA GRAFICO"));
    resize(820, 560);
    auto *l = new QVBoxLayout(this);
    // Must be given the member `m_dati`: the parameter `dati` has already been moved from, and it
    // ends with the constructor.
    l->addWidget(new AreaGrafico(this, m_dati), 1);
    auto *b = new QHBoxLayout;
    ButtonStampa = new QPushButton(QStringLiteral("Stampa"), this);
    ButtonPdf = new QPushButton(QStringLiteral("PDF"), this);
    ButtonChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    b->addStretch();
    for (QPushButton *x : {ButtonStampa, ButtonPdf, ButtonChiudi}) {
        // Stops the Enter key from triggering one of these buttons by itself.
        x->setAutoDefault(false);
        b->addWidget(x);
    }
    l->addLayout(b);
    connect(ButtonStampa, &QPushButton::clicked, this, [this] { ui::guard([this] { stampa(); }); });
    connect(ButtonPdf, &QPushButton::clicked, this, [this] { ui::guard([this] { pdf(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::accept);
}

// The result is true whenever the method returns. A painter that cannot start or finish is
// reported with an exception, so callers need a `try` rather than a test of the value.
bool TAnteprimaGraficoForm::SalvaPdf(const QString &file) const
{
    platform::scriviPdfCompleto(file, QString(), 150, [&](QPagedPaintDevice &w) {
        // The page is set before the painter begins, because the width and height used for the
        // drawing depend on it.
        w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                    QPageLayout::Millimeter));
        QPainter p;
        if (!p.begin(&w))
            throw std::runtime_error("impossibile iniziare il disegno");
        DisegnaGrafico(p, QRect(QPoint(0, 0), QSize(w.width(), w.height())), m_dati);
        // `end` is called explicitly to learn whether it succeeded; the painter's destructor would
        // close the drawing without telling.
        if (!p.end())
            throw std::runtime_error("impossibile completare il disegno");
    });
    return true;
}

// Landscape is only the proposal made to the print dialog; the drawing area is read after the
// dialog closes, so it follows what the user set there.
void TAnteprimaGraficoForm::stampa()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog d(&printer, this);
    d.setWindowTitle(QStringLiteral("Stampa grafico"));
    if (ui::execModal(&d) != QDialog::Accepted)
        return;
    QPainter p;
    if (!p.begin(&printer)) {
        ui::error(QStringLiteral("Impossibile avviare la stampa"));
        return;
    }
    // The paint rectangle is measured from the corner of the sheet, while the painter's origin is
    // already inside the margins. Moving the rectangle to 0,0 keeps the margins from being counted
    // twice.
    DisegnaGrafico(p, printer.pageLayout().paintRectPixels(printer.resolution()).translated(
                          -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft()),
                   m_dati);
    p.end();
}

void TAnteprimaGraficoForm::pdf()
{
    const QString f =
        ui::current().pickFile(QStringLiteral("Salva grafico in PDF"), QStringLiteral("Grafico.pdf"),
                               QStringLiteral("File PDF (*.pdf)"), true);
    // An empty name means that no file was chosen, and nothing is written.
    if (f.isEmpty())
        return;
    try {
        SalvaPdf(f);
    } catch (const std::exception &e) {
        ui::error(QString::fromUtf8(e.what()));
    }
}

// --- dialog ------------------------------------------------------------------------

TGraficoForm::TGraficoForm(QWidget *owner, const QString &ditta, RisultatoQuery &risultato)
    : QDialog(owner), m_r(&risultato)
{
    // The form keeps a pointer to `risultato` and reads it again at each change and each chart, so
    // the result must outlive the form.
    setObjectName(QStringLiteral("TGraficoForm"));
    setWindowTitle(QStringLiteral("Elaborazione grafici - Ditta: ") + ditta);
    auto *g = new QGridLayout(this);
    int riga = 0;
    g->addWidget(new QLabel(QStringLiteral("Campo descrizione asse x:"), this), riga, 0);
    ComboX = new QComboBox(this);
    g->addWidget(ComboX, riga++, 1);
    g->addWidget(new QLabel(QStringLiteral("Campo valori asse y:"), this), riga, 0);
    ComboY = new QComboBox(this);
    g->addWidget(ComboY, riga++, 1);
    // The blank first entry stands for "not chosen". `ComboY` stays empty until an x column is
    // picked.
    ComboX->addItem(QString());
    for (const db::FieldInfo &f : risultato.campi())
        if (tipoX(f.kind))
            ComboX->addItem(f.name);
    // Adds one row made of a button and its edit, stores the edit in the member passed by
    // reference and advances `riga`. The button only moves the focus, which lets its Alt shortcut
    // reach the edit.
    auto edit = [&](const QString &testo, QLineEdit *&e) {
        auto *b = new QPushButton(testo, this);
        b->setAutoDefault(false);
        e = new QLineEdit(this);
        g->addWidget(b, riga, 0);
        g->addWidget(e, riga++, 1);
        connect(b, &QPushButton::clicked, e, [e] { e->setFocus(); });
    };
    edit(QStringLiteral("&Titolo grafico"), EditTitolo);
    edit(QStringLiteral("Descrizione asse &x"), EditAsseX);
    edit(QStringLiteral("Descrizione asse &y"), EditAsseY);
    edit(QStringLiteral("Descrizione asse &z"), EditAsseZ);

    auto *gxy = new QGroupBox(QStringLiteral("Tipo grafico (valori x/y)"), this);
    auto *lxy = new QVBoxLayout(gxy);
    m_xy = new QButtonGroup(this);
    // The position in this list becomes the button's id and then the index in the x/y table of
    // `ModelloScelto`, so the two must change together.
    const char *vociXY[] = {"Normale", "Normale 3D", "A linee", "A barre", "A torta"};
    for (int i = 0; i < 5; ++i) {
        RadioXY[i] = new QRadioButton(QString::fromUtf8(vociXY[i]), gxy);
        m_xy->addButton(RadioXY[i], i);
        lxy->addWidget(RadioXY[i]);
    }
    auto *gxyz = new QGroupBox(QStringLiteral("Tipo grafico (valori x/y/z)"), this);
    auto *lxyz = new QGridLayout(gxyz);
    m_xyz = new QButtonGroup(this);
    // Same rule as above, for the eleven x/y/z entries of `ModelloScelto`.
    const char *vociXYZ[] = {"Normale",     "Normale 3D",     "In pila", "In pila 3D", "Percentuali",
                             "Percentuali 3D", "A linee",     "Area",    "A barre 3D",
                             "A torta con torte a dim. fissa", "A torta con torte a dim. proporz."};
    for (int i = 0; i < 11; ++i) {
        RadioXYZ[i] = new QRadioButton(QString::fromUtf8(vociXYZ[i]), gxyz);
        m_xyz->addButton(RadioXYZ[i], i);
        // Fills the first column with six entries and then the second: entry 7 goes to row 1,
        // column 1.
        lxyz->addWidget(RadioXYZ[i], i % 6, i / 6);
    }
    GruppoXY = gxy;
    GruppoXYZ = gxyz;
    g->addWidget(gxy, riga, 0);
    g->addWidget(gxyz, riga++, 1);
    // Each pair of radio buttons has its own group box as parent, and Qt makes them exclusive
    // within the parent, so orientation and ordering are chosen independently.
    auto *go = new QGroupBox(QStringLiteral("Orientamento"), this);
    auto *lo = new QHBoxLayout(go);
    RadioOrizzontale = new QRadioButton(QStringLiteral("Orizzontale"), go);
    RadioVerticale = new QRadioButton(QStringLiteral("Verticale"), go);
    RadioOrizzontale->setChecked(true);
    lo->addWidget(RadioOrizzontale);
    lo->addWidget(RadioVerticale);
    auto *gs = new QGroupBox(QStringLiteral("Ordinamento"), this);
    auto *ls = new QHBoxLayout(gs);
    RadioOrdina = new QRadioButton(QStringLiteral("Ordina"), gs);
    RadioOriginale = new QRadioButton(QStringLiteral("Originale"), gs);
    RadioOrdina->setChecked(true);
    ls->addWidget(RadioOrdina);
    ls->addWidget(RadioOriginale);
    g->addWidget(go, riga, 0);
    g->addWidget(gs, riga++, 1);
    ListAggiunti = new QListWidget(this);
    // For display only: its contents come from `confermaAggiunti`, and its count is what decides
    // between x/y and x/y/z charts.
    ListAggiunti->setEnabled(false);
    ListAggiunti->setMaximumHeight(70);
    ButtonAggiunti = new QPushButton(QStringLiteral("&Campi valori aggiunti"), this);
    g->addWidget(ButtonAggiunti, riga, 0);
    g->addWidget(ListAggiunti, riga++, 1);
    // The chooser for added columns lives in this same window and stays hidden until
    // `campiAggiunti` shows it.
    ListScelta = new QListWidget(this);
    ListScelta->setSelectionMode(QAbstractItemView::MultiSelection);
    ButtonSceltaOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonSceltaCancel = new QPushButton(QStringLiteral("Cancel"), this);
    g->addWidget(ListScelta, riga++, 0, 1, 2);
    auto *bs = new QHBoxLayout;
    bs->addStretch();
    bs->addWidget(ButtonSceltaOk);
    bs->addWidget(ButtonSceltaCancel);
    g->addLayout(bs, riga++, 0, 1, 2);
    ListScelta->hide();
    ButtonSceltaOk->hide();
    ButtonSceltaCancel->hide();
    auto *b = new QHBoxLayout;
    ButtonVisualizza = new QPushButton(QStringLiteral("&Visualizza"), this);
    ButtonChiudi = new QPushButton(QStringLiteral("Ch&iudi"), this);
    b->addStretch();
    for (QPushButton *x : {ButtonAggiunti, ButtonSceltaOk, ButtonSceltaCancel, ButtonVisualizza, ButtonChiudi})
        x->setAutoDefault(false);
    b->addWidget(ButtonVisualizza);
    b->addWidget(ButtonChiudi);
    g->addLayout(b, riga++, 0, 1, 2);
    gruppi(false);

    // Connected only after everything is built: adding the first item to `ComboX` already changes
    // its index, and `xCambiato` uses edits and lists that did not exist yet at that point.
    connect(ComboX, &QComboBox::currentIndexChanged, this, [this] { xCambiato(); });
    connect(ComboY, &QComboBox::currentIndexChanged, this, [this] { yCambiato(); });
    connect(ButtonAggiunti, &QPushButton::clicked, this, [this] { ui::guard([this] { campiAggiunti(); }); });
    connect(ButtonSceltaOk, &QPushButton::clicked, this, [this] { confermaAggiunti(true); });
    connect(ButtonSceltaCancel, &QPushButton::clicked, this, [this] { confermaAggiunti(false); });
    connect(ButtonVisualizza, &QPushButton::clicked, this, [this] { ui::guard([this] { Visualizza(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::accept);
}

// Looks for the exact name, upper and lower case included, and returns the first match or -1. The
// blank combo entry therefore normally counts as no column.
int TGraficoForm::colonna(const QString &nome) const
{
    const auto &c = m_r->campi();
    for (int i = 0; i < int(c.size()); ++i)
        if (c[size_t(i)].name == nome)
            return i;
    return -1;
}

// Enables one set of chart types and clears the choice in the other, so a type that no longer
// applies cannot stay selected in a disabled box.
void TGraficoForm::gruppi(bool xyz)
{
    GruppoXY->setEnabled(!xyz);
    GruppoXYZ->setEnabled(xyz);
    QButtonGroup *spento = xyz ? m_xy : m_xyz;
    if (QAbstractButton *b = spento->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one call. Afterwards `checkedId` gives -1 until the user picks a type
        // again.
        spento->setExclusive(false);
        b->setChecked(false);
        spento->setExclusive(true);
    }
}

void TGraficoForm::xCambiato()
{
    // With the signals of `ComboY` blocked, `yCambiato` does not run while the list is rebuilt;
    // that is why this method clears the added columns and the y description itself.
    const QSignalBlocker blocco(ComboY);
    ComboY->clear();
    ComboY->addItem(QString());
    for (const db::FieldInfo &f : m_r->campi())
        if (tipoValore(f.kind) && f.name != ComboX->currentText())
            ComboY->addItem(f.name);
    // Checked before the list is cleared, and only when there were added columns, so a chart type
    // already picked among the x/y ones survives a change of column.
    if (ListAggiunti->count() > 0)
        gruppi(false);
    ListAggiunti->clear();
    EditAsseX->setText(ComboX->currentText());
    EditAsseY->clear();
}

// The added columns are dropped because the new y column may be one of them and would then be
// charted twice.
void TGraficoForm::yCambiato()
{
    EditAsseY->setText(ComboY->currentText());
    if (ListAggiunti->count() > 0)
        gruppi(false);
    ListAggiunti->clear();
}

QStringList TGraficoForm::aggiunti() const
{
    QStringList out;
    for (int i = 0; i < ListAggiunti->count(); ++i)
        out << ListAggiunti->item(i)->text();
    return out;
}

void TGraficoForm::campiAggiunti()
{
    if (ComboX->currentText().isEmpty() || ComboY->currentText().isEmpty()) {
        ui::warning(QStringLiteral("Impostare prima i Campi relativi alle coordinate X e Y"));
        return;
    }
    // Offers the columns of `ComboY` other than the chosen one, skipping the blank entry at index
    // 0. The list is rebuilt each time, so an earlier selection does not come back ticked.
    ListScelta->clear();
    for (int i = 1; i < ComboY->count(); ++i)
        if (ComboY->itemText(i) != ComboY->currentText())
            ListScelta->addItem(ComboY->itemText(i));
    // These widgets make room for the chooser; `confermaAggiunti` shows the same set again, so the
    // two lists must stay equal.
    for (QWidget *w : std::initializer_list<QWidget *>{EditTitolo, EditAsseX, EditAsseY, EditAsseZ, GruppoXY, GruppoXYZ})
        w->hide();
    ListScelta->show();
    ButtonSceltaOk->show();
    ButtonSceltaCancel->show();
}

// Confirming with nothing selected empties the added columns and goes back to the x/y types;
// cancelling leaves them as they were. Both ways close the chooser.
void TGraficoForm::confermaAggiunti(bool ok)
{
    if (ok) {
        ListAggiunti->clear();
        for (QListWidgetItem *i : ListScelta->selectedItems())
            ListAggiunti->addItem(i->text());
        gruppi(ListAggiunti->count() > 0);
    }
    ListScelta->hide();
    ButtonSceltaOk->hide();
    ButtonSceltaCancel->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{EditTitolo, EditAsseX, EditAsseY, EditAsseZ, GruppoXY, GruppoXYZ})
        w->show();
}

// Returns false, leaving `Ultimo` as it was, when a column or the chart type is missing or the
// reading is cancelled. With `mostra` false it prepares the chart in `Ultimo` without opening the
// preview.
bool TGraficoForm::Visualizza(bool mostra)
{
    const int x = colonna(ComboX->currentText());
    const int y = colonna(ComboY->currentText());
    if (x < 0 || y < 0) {
        ui::warning(QStringLiteral("Dati non sufficienti per la creazione del grafico!\nVerificare e correggere"));
        return false;
    }
    const bool xyz = ListAggiunti->count() > 0;
    // Only the group in force is asked, and it answers -1 when none of its buttons is checked.
    const int voce = (xyz ? m_xyz : m_xy)->checkedId();
    if (voce < 0) {
        ui::warning(QStringLiteral("Selezionare il tipo grafico da visualizzare!"));
        return false;
    }
    // The y column goes first, so it becomes the first series and takes the first colour; the
    // added ones follow in list order.
    std::vector<std::pair<QString, int>> valori{{ComboY->currentText(), y}};
    for (const QString &a : aggiunti())
        valori.push_back({a, colonna(a)});
    // The rows read again off the screen's thread; "Annulla" leaves no chart.
    std::vector<std::vector<QVariant>> righe;
    if (!LeggiRigheConAnnulla(this, *m_r, QStringLiteral("Preparazione del grafico in corso..."), righe))
        return false;
    DatiGrafico d;
    d.record = RecordsGrafico(righe, x, valori, RadioOriginale->isChecked());
    d.modello = ModelloScelto(xyz, voce, RadioOrizzontale->isChecked());
    d.ordina = RadioOrdina->isChecked();
    d.titolo = EditTitolo->text();
    // The prefix is added only to a description that has text, since the drawing leaves out an
    // axis title only when its string is empty.
    d.asseX = EditAsseX->text().isEmpty() ? QString() : QStringLiteral("Asse X: ") + EditAsseX->text();
    d.asseY = EditAsseY->text().isEmpty() ? QString() : QStringLiteral("Asse Y: ") + EditAsseY->text();
    d.asseZ = EditAsseZ->text().isEmpty() ? QString() : QStringLiteral("Asse Z: ") + EditAsseZ->text();
    // Set before the preview opens, so the chart is already available while that window is still
    // up.
    Ultimo = d;
    if (mostra) {
        TAnteprimaGraficoForm a(this, d);
        ui::execModal(&a);
    }
    return true;
}

} // namespace querytool
