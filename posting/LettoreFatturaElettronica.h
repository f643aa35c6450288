#pragma once
// Reading one electronic-invoice file into the model, tolerant of what the
// files sent through the exchange system really hold:
//
// - a byte-order mark and blanks before the first "<" are dropped; what
//   follows must be XML;
// - UTF-8 or UTF-16 (either byte order), with or without byte-order mark; a
//   declared ISO-8859-1 or windows-1252 is honoured; bytes that are not
//   UTF-8 where UTF-8 is declared or implied (any other declaration
//   included) are read as Windows-1252 characters, not refused;
// - no schema validation: element order, missing or unknown elements and
//   later versions load as the model says;
// - the parser reaches no network, loads no DTD and expands no external
//   entity;
// - comments and processing instructions are dropped: the text on either
//   side of one is one value.
//
// A file that is not XML, is not well-formed even so, or whose document
// element has no header or no body holds no invoice: Leggi gives false.

#include "posting/FatturaElettronica.h"

#include <QByteArray>
#include <QString>

class QFile;
struct _xmlParserCtxt;

namespace posting {

// The file's bytes as the UTF-8 text handed to the parser, from its first
// "<"; false when, past a byte-order mark and blanks, the file does not
// begin with "<".
bool TestoXmlUtf8(const QByteArray &file, QByteArray &utf8);

class LettoreFatturaElettronica {
public:
    // The exchange system takes no file above 5 MB, so a larger one is no
    // invoice it delivered; read whole, it would cost many times its size
    // in memory. Read as 5 MiB, the more lenient reading of "5 MB".
    static constexpr qint64 DimensioneMassimaFile = 5 * 1024 * 1024;

    LettoreFatturaElettronica();
    ~LettoreFatturaElettronica();
    LettoreFatturaElettronica(const LettoreFatturaElettronica &) = delete;
    LettoreFatturaElettronica &operator=(const LettoreFatturaElettronica &) = delete;

    // Loads the file into `fattura` (reset first). True when an invoice was
    // recognised; `corpi` gets the number of bodies of the document element
    // (the model reads the first). A file above DimensioneMassimaFile is not
    // read: false.
    bool Leggi(const QString &percorso, TFTE_FatturaElettronica &fattura, int *corpi = nullptr);
    // The same from a file its caller has opened for reading.
    bool Leggi(QFile &file, TFTE_FatturaElettronica &fattura, int *corpi = nullptr);
    bool LeggiDati(const QByteArray &dati, TFTE_FatturaElettronica &fattura, int *corpi = nullptr);

private:
    _xmlParserCtxt *m_ctxt = nullptr;
};

} // namespace posting
