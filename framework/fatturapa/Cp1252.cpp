/*
 * Converts between Windows-1252 bytes and Unicode. The two differ only in bytes 0x80 to 0x9F, so
 * one 32-entry table serves both directions: toUnicode() indexes it, fromUnicode() searches it,
 * and decode() and encode() apply them character by character.
 */
#include "framework/fatturapa/Cp1252.h"

namespace cp1252 {

namespace {
const char16_t kAlti[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

char16_t toUnicode(unsigned char byte)
{
    return (byte >= 0x80 && byte < 0xA0) ? kAlti[byte - 0x80] : char16_t(byte);
}

bool fromUnicode(char16_t c, unsigned char &byte)
{
    // The range 0x80 to 0x9F must go to the table: U+20AC is entry 0 and gives byte 0x80, while
    // U+0080 is in no entry and gives false.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = static_cast<unsigned char>(c);
        return true;
    }
    for (int i = 0; i < 32; ++i)
        if (kAlti[i] == c) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    return false;
}

QString decode(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out += QChar(toUnicode(static_cast<unsigned char>(b)));
    return out;
}

QByteArray encode(const QString &text, char sostituto)
{
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        unsigned char b = 0;
        // Both halves of a pair are consumed together, so the output gets one substitute, not two;
        // a lone half falls through to the last branch.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += sostituto; // one character outside the basic plane
            ++i;
        } else if (fromUnicode(c.unicode(), b))
            out += char(b);
        else
            out += sostituto;
    }
    return out;
}

} // namespace cp1252
