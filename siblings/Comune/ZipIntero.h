#pragma once
// Whether a workbook libxlsxwriter wrote is whole. The library does not see
// every failed write: a disk that fills (or a size limit) on the zip's last
// bytes, or on the temporary files its parts are first written to, leaves a
// zip without its end, or with parts cut short, and it reports success. A
// workbook is whole when the zip's end record stands where its directory
// says, each entry is where the directory puts it and unpacks to its size,
// and every XML part ends with the closing tag of its root element.

#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sibling {

namespace zip {

inline bool leggi(const char *percorso, std::string &out)
{
    FILE *f = std::fopen(percorso, "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

inline std::uint32_t u16(const std::string &s, size_t i)
{
    return std::uint32_t(static_cast<unsigned char>(s[i])) | std::uint32_t(static_cast<unsigned char>(s[i + 1])) << 8;
}

inline std::uint32_t u32(const std::string &s, size_t i) { return u16(s, i) | u16(s, i + 2) << 16; }

// The part ends with the closing tag of its root element.
inline bool xmlChiuso(const std::string &xml)
{
    size_t i = 0;
    for (;;) {
        i = xml.find('<', i);
        if (i == std::string::npos || i + 1 >= xml.size())
            return false;
        if (std::isalpha(static_cast<unsigned char>(xml[i + 1])))
            break;
        ++i;
    }
    size_t j = i + 1;
    while (j < xml.size() && !std::isspace(static_cast<unsigned char>(xml[j])) && xml[j] != '/' && xml[j] != '>')
        ++j;
    const std::string chiusura = "</" + xml.substr(i + 1, j - i - 1) + ">";
    const size_t fine = xml.find_last_not_of(" \t\r\n");
    return fine != std::string::npos && fine + 1 >= chiusura.size()
           && xml.compare(fine + 1 - chiusura.size(), chiusura.size(), chiusura) == 0;
}

inline bool finisceCon(const std::string &s, const char *coda)
{
    const std::string c(coda);
    return s.size() >= c.size() && s.compare(s.size() - c.size(), c.size(), c) == 0;
}

} // namespace zip

inline bool zipIntero(const char *percorso)
{
    using namespace zip;
    std::string z;
    if (!leggi(percorso, z) || z.size() < 22)
        return false;
    const size_t fine = z.size() - 22;
    if (u32(z, fine) != 0x06054b50u || u16(z, fine + 20) != 0)
        return false;
    const std::uint32_t voci = u16(z, fine + 10);
    const std::uint64_t inizioDirectory = u32(z, fine + 16);
    if (inizioDirectory + u32(z, fine + 12) != fine)
        return false;
    size_t c = size_t(inizioDirectory);
    for (std::uint32_t k = 0; k < voci; ++k) {
        if (c + 46 > fine || u32(z, c) != 0x02014b50u)
            return false;
        const std::uint32_t metodo = u16(z, c + 10), compressi = u32(z, c + 20), dimensione = u32(z, c + 24);
        const std::uint32_t lunghezzaNome = u16(z, c + 28);
        const std::uint64_t locale = u32(z, c + 42);
        if (c + 46 + lunghezzaNome > fine)
            return false;
        const std::string nome = z.substr(c + 46, lunghezzaNome);
        c += 46 + lunghezzaNome + u16(z, c + 30) + u16(z, c + 32);
        if (locale + 30 > inizioDirectory || u32(z, size_t(locale)) != 0x04034b50u)
            return false;
        const std::uint64_t dati = locale + 30 + u16(z, size_t(locale) + 26) + u16(z, size_t(locale) + 28);
        if (dati + compressi > inizioDirectory)
            return false;
        if (!finisceCon(nome, ".xml") && !finisceCon(nome, ".rels"))
            continue;
        std::string xml;
        if (metodo == 0) {
            xml = z.substr(size_t(dati), compressi);
        } else if (metodo == 8) {
            xml.resize(dimensione);
            z_stream s{};
            if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
                return false;
            s.next_in = reinterpret_cast<Bytef *>(&z[size_t(dati)]);
            s.avail_in = compressi;
            s.next_out = reinterpret_cast<Bytef *>(xml.data());
            s.avail_out = dimensione;
            const int esito = inflate(&s, Z_FINISH);
            const uLong scritti = s.total_out;
            inflateEnd(&s);
            if (esito != Z_STREAM_END || scritti != dimensione)
                return false;
        } else {
            return false;
        }
        if (xml.size() != dimensione || !xmlChiuso(xml))
            return false;
    }
    return c == fine;
}

} // namespace sibling
