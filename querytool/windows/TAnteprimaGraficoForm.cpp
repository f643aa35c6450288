/*
 * Draws a chart from a list of records and shows it in a dialog that can also print it or save it
 * as PDF. DisegnaGrafico does all the drawing on the painter it is given, so screen, paper and PDF
 * share one picture. It first groups the records, then draws title and legend, and gives the space
 * left to either pies or a chart with axes. The order matters, because the legend's width fixes
 * the width of the plot. The dialog owns the data, and its drawing widget only points to them.
 */
#include "querytool/windows/TAnteprimaGraficoForm.h"
#include "platform/core/FileCompleto.h"

#include "platform/ui/Interaction.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace querytool {

namespace {

QColor colore(int i)
{
    static const QColor c[] = {QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44), QColor(214, 39, 40),
                               QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(127, 127, 127),
                               QColor(188, 189, 34), QColor(23, 190, 207)};
    // Colours repeat after ten: index 10 gets the first one again.
    return c[i % 10];
}

} // namespace

// Draws the chart d inside area. Everything is measured from area, while the painter's state is
// saved first and restored on each way out, so a new early return must call restore too.
void DisegnaGrafico(QPainter &p, const QRect &area, const DatiGrafico &d)
{
    p.save();
    p.fillRect(area, Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPointSizeF(9);
    p.setFont(f);
    const QFontMetrics fm(f);
    // Categories and series, in first-seen order (labels sorted with "Ordina").
    std::vector<QString> categorie, serie;
    // Values are keyed by category and series. A pair that never occurs stays out of the map and
    // counts as 0 through valore.
    std::map<std::pair<QString, QString>, double> valori;
    for (const RecordGrafico &r : d.record) {
        if (std::find(categorie.begin(), categorie.end(), r.Descrizione1) == categorie.end())
            categorie.push_back(r.Descrizione1);
        if (std::find(serie.begin(), serie.end(), r.Descrizione2) == serie.end())
            serie.push_back(r.Descrizione2);
        // Records with the same category and series add up: 10 and 5 make a single value of 15.
        valori[{r.Descrizione1, r.Descrizione2}] += r.Valore;
    }
    if (d.ordina)
        std::sort(categorie.begin(), categorie.end());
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
    r.setTop(r.top() + 30);
    // Legend on the right.
    int larghezzaLegenda = 0;
    for (const QString &s : serie)
        larghezzaLegenda = std::max(larghezzaLegenda, fm.horizontalAdvance(s) + 24);
    const bool torte = d.modello.tipo == TipoGrafico::Torta || d.modello.tipo == TipoGrafico::TorteFisse ||
                       d.modello.tipo == TipoGrafico::TorteProporzionali;
    const std::vector<QString> &voci = d.modello.tipo == TipoGrafico::Torta ? categorie : serie;
    if (d.modello.tipo == TipoGrafico::Torta)
        for (const QString &c : categorie)
            larghezzaLegenda = std::max(larghezzaLegenda, fm.horizontalAdvance(c) + 24);
    // The z axis is the series': its description heads the legend.
    if (!d.asseZ.isEmpty())
        larghezzaLegenda = std::max(larghezzaLegenda, fm.horizontalAdvance(d.asseZ) + 4);
    // The legend takes at most a third of the width; longer texts are cut with an ellipsis where
    // they are drawn.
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
        // Entries that would pass the bottom of the legend are left out.
        if (y + fm.height() > legenda.bottom())
            break;
        p.fillRect(QRect(legenda.left(), y + 2, 12, fm.height() - 4), colore(int(i)));
        p.drawText(QRect(legenda.left() + 18, y, legenda.width() - 18, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(voci[i], Qt::ElideRight, legenda.width() - 18));
    }
    // From here on r is the space left for the chart itself.
    r.setRight(legenda.left() - 12);
    // Each record adds to both lists, so past this check there is at least one category and one
    // series. serie.front and the divisions by their counts below rely on that.
    if (categorie.empty() || r.width() < 40 || r.height() < 40) {
        p.restore();
        return;
    }
    if (torte) {
        // One pie for the x/y chart, one per series otherwise.
        const std::vector<QString> torteDa = d.modello.tipo == TipoGrafico::Torta ? std::vector<QString>{serie.front()}
                                                                                   : serie;
        std::vector<double> totali;
        for (const QString &s : torteDa) {
            double t = 0;
            // Absolute values are summed, so a negative value still takes a slice of its size and
            // the shares add up to one.
            for (const QString &c : categorie)
                t += std::fabs(valore(c, s));
            totali.push_back(t);
        }
        const double massimo = *std::max_element(totali.begin(), totali.end());
        const int n = int(torteDa.size());
        // The pies stand side by side in equal slots, and the side is limited by the slot's width
        // or by the height, whichever is smaller.
        const int lato = std::min(r.width() / n, r.height()) - 16;
        for (int k = 0; k < n; ++k) {
            double scala = 1.0;
            if (d.modello.tipo == TipoGrafico::TorteProporzionali && massimo > 0)
                scala = std::sqrt(totali[size_t(k)] / massimo);
            // The diameter is kept at 8 or more, even when many pies leave lato at zero or below.
            const int l = std::max(8, int(lato * scala));
            const QRect cerchio(r.left() + k * (r.width() / n) + (r.width() / n - l) / 2, r.top() + (r.height() - l) / 2,
                                l, l);
            // Qt measures pie angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. Starting at 90 * 16 puts the first slice at twelve o'clock, and negative
            // spans go clockwise: a share of 0.25 gives -1440.
            double angolo = 90 * 16;
            for (size_t i = 0; i < categorie.size(); ++i) {
                // A series with a total of zero gets no slices, which also avoids the division by
                // zero below.
                if (totali[size_t(k)] <= 0)
                    break;
                const double quota = std::fabs(valore(categorie[i], torteDa[size_t(k)])) / totali[size_t(k)];
                const int ampiezza = int(std::lround(-quota * 360 * 16));
                p.setBrush(colore(d.modello.tipo == TipoGrafico::Torta ? int(i) : int(i)));
                p.setPen(Qt::white);
                p.drawPie(cerchio, int(angolo), ampiezza);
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
    const bool percento = d.modello.tipo == TipoGrafico::Percentuali;
    // Both limits start at 0, so the zero line always lies on the axis, even when all values are
    // positive or all are negative.
    double minimo = 0, massimo = 0;
    for (const QString &c : categorie) {
        double su = 0, giu = 0, tot = 0;
        for (const QString &s : serie)
            tot += std::fabs(valore(c, s));
        for (const QString &s : serie) {
            double v = valore(c, s);
            if (percento)
                v = tot > 0 ? v / tot * 100 : 0;
            // In a stack, positive and negative values pile up apart. For 30, -10 and 20 su
            // reaches 50 and giu -10, and these two set the limits of the axis.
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
    // With all values at zero the range would be empty and scala would divide by zero, so the axis
    // runs from 0 to 1.
    if (massimo == minimo)
        massimo = minimo + 1;
    const bool barre = d.modello.tipo == TipoGrafico::Barre;
    // Horizontal bars have the category names on the left, so this is a width there, capped at a
    // third of the space. For the other charts it is the height kept for names under the plot.
    const int margineEtichette = barre ? std::min(r.width() / 3, 20 + fm.horizontalAdvance(QString(12, QLatin1Char('W'))))
                                       : fm.height() + 8;
    QRect piano = r.adjusted(barre ? margineEtichette : 60, 0, 0, barre ? -fm.height() - 8 : -margineEtichette - 16);
    p.setPen(Qt::black);
    if (!d.asseX.isEmpty())
        p.drawText(QRect(r.left(), r.bottom() - fm.height(), r.width(), fm.height()), Qt::AlignHCenter, d.asseX);
    if (!d.asseY.isEmpty()) {
        p.save();
        // The origin is moved to the middle of the plot's height and turned, so the text rectangle
        // is centred on 0 and its width is the plot's height.
        p.translate(r.left() + fm.height(), piano.center().y());
        p.rotate(-90);
        p.drawText(QRect(-piano.height() / 2, -fm.height(), piano.height(), fm.height()), Qt::AlignHCenter, d.asseY);
        p.restore();
    }
    // Maps a value to its fraction of the axis, 0 at minimo and 1 at massimo. With limits -50 and
    // 150, zero falls at 0.25.
    auto scala = [&](double v) { return (v - minimo) / (massimo - minimo); };
    // Grid and value labels.
    p.setPen(QColor(210, 210, 210));
    // Six lines divide the range into five equal steps. For 0 to 100 the labels are 0, 20, 40, 60,
    // 80 and 100.
    for (int g = 0; g <= 5; ++g) {
        const double v = minimo + (massimo - minimo) * g / 5;
        // A range below 10 gets two decimals, since whole numbers could repeat from one line to
        // the next.
        const QString t = QLocale(QLocale::Italian).toString(v, 'f', std::fabs(massimo - minimo) < 10 ? 2 : 0);
        if (barre) {
            const int x = piano.left() + int(scala(v) * piano.width());
            p.setPen(QColor(210, 210, 210));
            p.drawLine(x, piano.top(), x, piano.bottom());
            p.setPen(Qt::black);
            p.drawText(QRect(x - 40, piano.bottom() + 2, 80, fm.height()), Qt::AlignHCenter, t);
        } else {
            // Painter coordinates grow downwards, so heights are subtracted from the bottom edge
            // here and for points and columns.
            const int y = piano.bottom() - int(scala(v) * piano.height());
            p.setPen(QColor(210, 210, 210));
            p.drawLine(piano.left(), y, piano.right(), y);
            p.setPen(Qt::black);
            p.drawText(QRect(piano.left() - 58, y - fm.height() / 2, 54, fm.height()), Qt::AlignRight, t);
        }
    }
    const int nc = int(categorie.size()), ns = int(serie.size());
    // The room for one category along its axis: height for horizontal bars, width otherwise.
    const double passo = double(barre ? piano.height() : piano.width()) / nc;
    const double zero = scala(0);
    // The last point drawn for each series, from which the next line segment starts.
    std::vector<QPointF> ultimi(static_cast<size_t>(ns));
    // Running ends of each category's stack, in axis values and not pixels: base for values of
    // zero or more, baseNeg for those below. They must grow in the same way as su and giu above,
    // or the stacks would not match the axis.
    std::vector<double> base(size_t(nc), 0.0), baseNeg(size_t(nc), 0.0);
    std::vector<QPolygonF> aree(static_cast<size_t>(ns));
    for (int ci = 0; ci < nc; ++ci) {
        const QString &c = categorie[size_t(ci)];
        // The total is worked out again for this category because percentages need it before the
        // first series is drawn.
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
            // With more than eight categories the names are tilted by 45 degrees and start at the
            // middle of their slot; otherwise they lie flat and are centred in it.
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
                if (d.modello.tipo == TipoGrafico::Area) {
                    dal = base[size_t(ci)];
                    // Area points are cumulative: series of 10 and 20 give points at 10 and 30.
                    // The polygons are only collected here and drawn after the loop.
                    base[size_t(ci)] += v;
                    v = base[size_t(ci)];
                }
                const QPointF punto(piano.left() + (ci + 0.5) * passo, piano.bottom() - scala(v) * piano.height());
                if (d.modello.tipo == TipoGrafico::Linee) {
                    p.setPen(QPen(col, 2));
                    // The first category has no earlier point, so it gets just its dot.
                    if (ci > 0)
                        p.drawLine(ultimi[size_t(si)], punto);
                    p.setBrush(col);
                    p.drawEllipse(punto, 3, 3);
                } else {
                    aree[size_t(si)].append(punto);
                    Q_UNUSED(dal);
                }
                ultimi[size_t(si)] = punto;
                continue;
            }
            // Bars or columns.
            double da = zero, a = scala(v);
            double spessore = passo * 0.8, offset = passo * 0.1;
            if (pila) {
                // Each piece starts where the last one of the same sign ended. For 30, -10 and 20
                // the pieces are 0 to 30, 0 to -10 and 30 to 50.
                double &b = v >= 0 ? base[size_t(ci)] : baseNeg[size_t(ci)];
                da = scala(b);
                b += v;
                a = scala(b);
            } else {
                // A tenth of the slot stays free at each end and the series share the rest. With a
                // slot of 100 and two series, each is 40 wide, at offsets 10 and 50.
                spessore = passo * 0.8 / ns;
                offset = passo * 0.1 + si * spessore;
            }
            QRectF barra;
            // min and fabs keep the rectangle's size positive when the value lies below zero.
            if (barre)
                barra = QRectF(piano.left() + std::min(da, a) * piano.width(), piano.top() + ci * passo + offset,
                               std::fabs(a - da) * piano.width(), spessore);
            else
                barra = QRectF(piano.left() + ci * passo + offset, piano.bottom() - std::max(da, a) * piano.height(),
                               spessore, std::fabs(a - da) * piano.height());
            if (d.modello.tridimensionale) {
                // The darker copy is shifted up and to the right by at most 6, or a third of a
                // thin bar, and drawn first so that the bar covers most of it.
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
            // The polygon is closed along the zero line and not along the series below. With
            // values of zero or more, the lower areas drawn afterwards cover its lower part and
            // leave only its own band visible, so the loop must run downwards.
            poli.append(QPointF(poli.last().x(), piano.bottom() - zero * piano.height()));
            poli.append(QPointF(poli.first().x(), piano.bottom() - zero * piano.height()));
            p.setPen(QPen(colore(si).darker(130), 1));
            p.setBrush(colore(si));
            p.drawPolygon(poli);
        }
    }
    // The frame comes last so that bars and areas do not paint over it.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(piano);
    p.restore();
}

namespace {
// The chart inside the dialog. It draws the whole picture again at each paint, to the widget's
// current size, so resizing needs no further code.
class AreaGrafico : public QWidget {
public:
    AreaGrafico(QWidget *padre, const DatiGrafico &d) : QWidget(padre), m_d(&d) { setMinimumSize(520, 320); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        DisegnaGrafico(p, rect(), *m_d);
    }

private:
    // Not owned; it points to the dialog's m_dati, which must stay in place while the widget can
    // paint.
    const DatiGrafico *m_d;
};
} // namespace

// Takes the data by value and moves them into m_dati before the body runs, so the drawing widget
// can be given their address.
TAnteprimaGraficoForm::TAnteprimaGraficoForm(QWidget *owner, DatiGrafico dati) : QDialog(owner), m_dati(std::move(dati))
{
    setObjectName(QStringLiteral("TAnteprimaGraficoForm"));
    setWindowTitle(QStringLiteral("STAMPA GRAFICO"));
    resize(820, 560);
    auto *l = new QVBoxLayout(this);
    // The stretch of 1 gives the chart all the extra height when the dialog grows.
    l->addWidget(new AreaGrafico(this, m_dati), 1);
    auto *b = new QHBoxLayout;
    ButtonStampa = new QPushButton(QStringLiteral("Stampa"), this);
    ButtonPdf = new QPushButton(QStringLiteral("PDF"), this);
    ButtonChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    b->addStretch();
    for (QPushButton *x : {ButtonStampa, ButtonPdf, ButtonChiudi}) {
        // Otherwise QDialog would let the Enter key press one of these buttons.
        x->setAutoDefault(false);
        b->addWidget(x);
    }
    l->addLayout(b);
    connect(ButtonStampa, &QPushButton::clicked, this, [this] { ui::guard([this] { stampa(); }); });
    connect(ButtonPdf, &QPushButton::clicked, this, [this] { ui::guard([this] { pdf(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::accept);
}

// Writes the chart as one landscape A4 page. A failure leaves by exception and never as false, so
// callers must catch.
bool TAnteprimaGraficoForm::SalvaPdf(const QString &file) const
{
    platform::scriviPdfCompleto(file, QString(), 150, [&](QPagedPaintDevice &w) {
        // Set before the painter begins, so that w.width and w.height below already measure the
        // landscape page inside its margins.
        w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                    QPageLayout::Millimeter));
        QPainter p;
        if (!p.begin(&w))
            throw std::runtime_error("impossibile iniziare il disegno");
        DisegnaGrafico(p, QRect(QPoint(0, 0), QSize(w.width(), w.height())), m_dati);
        // Ending the painter can fail too, and throwing here keeps an incomplete drawing from
        // passing as finished.
        if (!p.end())
            throw std::runtime_error("impossibile completare il disegno");
    });
    return true;
}

void TAnteprimaGraficoForm::stampa()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog d(&printer, this);
    d.setWindowTitle(QStringLiteral("Stampa grafico"));
    // Refusing the dialog ends here, before anything is sent to the printer.
    if (ui::execModal(&d) != QDialog::Accepted)
        return;
    QPainter p;
    if (!p.begin(&printer)) {
        ui::error(QStringLiteral("Impossibile avviare la stampa"));
        return;
    }
    // The painter's origin is already the corner of the printable area, so the rectangle is moved
    // back to 0,0; otherwise the margins would be counted twice.
    DisegnaGrafico(p, printer.pageLayout().paintRectPixels(printer.resolution()).translated(
                          -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft()),
                   m_dati);
    p.end();
}

void TAnteprimaGraficoForm::pdf()
{
    const QString f =
        ui::current().pickFile(QStringLiteral("Salva grafico in PDF"), ui::percorsoExport(QStringLiteral("Grafico.pdf")),
                               QStringLiteral("File PDF (*.pdf)"), true);
    // No file name means nothing is written.
    if (f.isEmpty())
        return;
    // SalvaPdf reports trouble by throwing, and here the exception's text becomes the message
    // shown to the user.
    try {
        SalvaPdf(f);
    } catch (const std::exception &e) {
        ui::error(QString::fromUtf8(e.what()));
    }
}

} // namespace querytool
