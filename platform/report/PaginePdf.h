#pragma once
// A PDF writer for pages of text, lines and rectangles: what the report
// engine draws. It is a paint device, so the same painting code writes the
// pages, but each run of text becomes one show-text operation on the glyphs
// of the font Qt chose (embedded as a subset), where Qt's own PDF writer
// places every glyph by itself; that made writing a long print several times
// slower than laying it out.
//
// Anything it cannot write as Qt would (a curve, an image, a rotated text, a
// glyph from a fallback font, a font Qt would embolden or slant by itself)
// marks the document unsupported, and the caller writes it with QPdfWriter
// instead: what the user sees never depends on which writer ran.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QTransform>
#include <QPaintDevice>
#include <QSizeF>
#include <QString>

#include <memory>

namespace report {

class PaginePdfEngine;

class PaginePdf : public QPaintDevice {
public:
    // Pages of `points` (the media box); painting coordinates are device
    // pixels at `dpi` on a page of `pixels`, as QPdfWriter has them.
    PaginePdf(const QSize &pixels, const QSizeF &points, int dpi);
    ~PaginePdf() override;

    QPaintEngine *paintEngine() const override;
    // Ends the page being painted and starts another (no painter active).
    void newPage();
    // Writes one line of `text` in the box `r` (the painter's coordinates
    // under `t`), as QPainter::drawText(r, flags, text) with that
    // transform would, without the text engine: for a text of one font on
    // one line that fits its box, with the flags of AlignTop and a
    // horizontal alignment. False when it does not apply (nothing written):
    // the caller draws the text through the painter.
    bool drawSimpleText(const QTransform &t, const QFont &font, const QColor &color, const QRectF &r, int flags,
                        const QString &text);
    // False once something was painted that this writer cannot write.
    bool supported() const;
    // The whole file; empty when unsupported. Call after the painter ended.
    QByteArray finish(const QString &title, const QString &creator);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_pixels;
    QSizeF m_points;
    int m_dpi;
    std::unique_ptr<PaginePdfEngine> m_engine;
};

} // namespace report
