/*
 * Turns a text into a QR bitmap with libqrencode, when its header is found at build time. The
 * encoder's module matrix becomes a region of dark runs, painted in one black fill over a white
 * image. Without the header CreaBitmapQRCode returns a null image and QRCodeDisponibile returns
 * false, so a caller can ask first.
 */
#include "framework/qr/QrCode.h"

#include <QPainter>
#include <QRegion>

#if __has_include(<qrencode.h>)
#include <qrencode.h>
#define QUADREL_HAS_QRENCODE 1
#endif

namespace {
constexpr int kZonaQuiete = 4;
}

bool QRCodeDisponibile()
{
#ifdef QUADREL_HAS_QRENCODE
    return true;
#else
    return false;
#endif
}

QImage CreaBitmapQRCode(const QString &testo, int dimensioneModulo)
{
#ifdef QUADREL_HAS_QRENCODE
    if (dimensioneModulo < 1)
        return QImage();
    const QByteArray dati = testo.toUtf8();
    // Version 0: the smallest symbol that holds the data; with the 8-bit
    // hint and case sensitivity the encoder splits the data into numeric,
    // alphanumeric and byte segments as it sees fit.
    QRcode *qr = QRcode_encodeString(dati.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!qr)
        return QImage();
    const int simbolo = qr->width;
    // The quiet zone counts on both sides: a 21-module symbol at 3 pixels a module gives 29
    // modules, so 87 by 87 pixels.
    const int lato = simbolo + 2 * kZonaQuiete;
    QImage img(lato * dimensioneModulo, lato * dimensioneModulo, QImage::Format_RGB32);
    img.fill(Qt::white);
    QRegion scuri;
    for (int y = 0; y < simbolo; ++y) {
        const unsigned char *riga = qr->data + y * simbolo;
        int x = 0;
        while (x < simbolo) {
            // Only the lowest bit of a module's byte tells dark from light.
            if (!(riga[x] & 1)) {
                ++x;
                continue;
            }
            int fine = x;
            while (fine < simbolo && (riga[fine] & 1))
                ++fine;
            scuri += QRect((kZonaQuiete + x) * dimensioneModulo, (kZonaQuiete + y) * dimensioneModulo,
                           (fine - x) * dimensioneModulo, dimensioneModulo);
            x = fine;
        }
    }
    QRcode_free(qr);
    QPainter p(&img);
    p.setClipRegion(scuri);
    p.fillRect(img.rect(), Qt::black);
    p.end();
    return img;
#else
    Q_UNUSED(testo);
    Q_UNUSED(dimensioneModulo);
    return QImage();
#endif
}
