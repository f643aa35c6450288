#pragma once
// The bitmap of a QR symbol: black modules on white, each module a square of
// `dimensioneModulo` pixels, with the quiet zone of 4 modules around it.
// Error correction level L, modes chosen automatically by the encoder.

#include <QImage>
#include <QString>

// The text is encoded as UTF-8. A null image when the text cannot be
// encoded (too long for a symbol) or no QR encoder was built in.
QImage CreaBitmapQRCode(const QString &testo, int dimensioneModulo);

// True when the module was built with a QR encoder.
bool QRCodeDisponibile();
