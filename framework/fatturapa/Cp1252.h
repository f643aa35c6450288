#pragma once
// Windows-1252, the 8-bit code page of the module's texts and of files that
// a format calls "ANSI". Our own table, so no conversion depends on the
// process locale or on an ICU build.

#include <QByteArray>
#include <QString>

namespace cp1252 {

// The Unicode character of a byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same number, as Windows does.
char16_t toUnicode(unsigned char byte);
// The byte of a character; false when the code page has none for it.
bool fromUnicode(char16_t c, unsigned char &byte);

QString decode(const QByteArray &bytes);
// Characters the code page cannot hold become `sostituto`.
QByteArray encode(const QString &text, char sostituto = '?');

} // namespace cp1252
