// Gambrelio: converts a CSV file into a spreadsheet (Office Open XML).
//
//   int CSVToXLS(const char *csv, const char *xls, char separator);
//   int CSVToXLSNum(const char *csv, const char *xls, char separator, const char *numericColumns);
//
// Paths are NUL-terminated file names. `numericColumns` lists the columns
// (from 0) that hold numbers, each followed by ";" ("0;2;5;"): their cells
// are written as numbers when they read as one (Italian layout "1.234,56",
// or a plain "1234.56"), as text otherwise. Fields may be quoted with '"'
// ("" inside a quoted field is one quote; quoted fields may span lines; a
// quoted field never closed is a failure).
// The CSV text is UTF-8, or Windows-1252 when it is not valid UTF-8.
// Both return 1 on success and 0 on any failure; the spreadsheet is put in
// place only when written whole, and a failure leaves one already there as
// it was.

#include "siblings/Comune/ZipIntero.h"

#include <xlsxwriter.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#define GAMBRELIO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool readFile(const char *path, std::string &out) { return sibling::zip::leggi(path, out); }

bool validUtf8(const std::string &s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = s[i];
        int follow = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (follow < 0 || (follow == 1 && c < 0xC2))
            return false;
        if (i + follow >= s.size())
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += follow + 1;
    }
    return true;
}

void appendUtf8(std::string &out, unsigned cp)
{
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string cp1252ToUtf8(const std::string &s)
{
    static const unsigned short high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (char ch : s) {
        const unsigned char c = ch;
        appendUtf8(out, (c >= 0x80 && c < 0xA0) ? high[c - 0x80] : c);
    }
    return out;
}

using Row = std::vector<std::string>;

// `whole` is false when a quoted field is never closed: everything after
// its opening quote would be one cell, the rows after it lost.
std::vector<Row> parseCsv(const std::string &text, char sep, bool &whole)
{
    std::vector<Row> rows;
    Row row;
    std::string field;
    bool quoted = false, any = false, atStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else
                    quoted = false;
            } else
                field += c;
            continue;
        }
        if (c == '"' && atStart) { // a quote opens a field only at its start
            quoted = true;
            any = true;
            atStart = false;
        } else if (c == sep) {
            row.push_back(field);
            field.clear();
            any = true;
            atStart = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
            atStart = true;
        } else {
            field += c;
            any = true;
            atStart = false;
        }
    }
    whole = !quoted;
    if (any || !field.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

std::string trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.substr(a, b - a);
}

bool allDigits(const std::string &s, size_t a, size_t b)
{
    if (a >= b)
        return false;
    for (size_t i = a; i < b; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Digits with an optional "." before every group of three ("1.234.567").
bool groupedDigits(const std::string &ip, std::string &digits)
{
    if (ip.find('.') == std::string::npos) {
        digits = ip;
        return allDigits(ip, 0, ip.size());
    }
    digits.clear();
    size_t groupStart = 0;
    for (size_t i = 0; i <= ip.size(); ++i)
        if (i == ip.size() || ip[i] == '.') {
            const size_t len = i - groupStart;
            if (!allDigits(ip, groupStart, i) || (groupStart == 0 ? len > 3 : len != 3))
                return false;
            digits += ip.substr(groupStart, len);
            groupStart = i + 1;
        }
    return true;
}

// "1.234,56", "-1234,5", "1234.56", "1.234.567" (groups of three), "12".
bool parseNumber(const std::string &raw, double &value)
{
    const std::string s = trim(raw);
    if (s.empty())
        return false;
    const size_t start = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    const std::string body = s.substr(start);
    std::string plain = s[0] == '-' ? "-" : "";
    std::string digits;
    const size_t comma = body.find(',');
    if (comma != std::string::npos) {
        if (!groupedDigits(body.substr(0, comma), digits) || !allDigits(body, comma + 1, body.size()))
            return false;
        plain += digits + "." + body.substr(comma + 1);
    } else {
        const size_t dot = body.find('.');
        const bool oneDot = dot != std::string::npos && body.find('.', dot + 1) == std::string::npos;
        if (oneDot && !groupedDigits(body, digits)) {
            // a single point that does not separate thousands: decimals
            if (!allDigits(body, 0, dot) || !allDigits(body, dot + 1, body.size()))
                return false;
            plain += body;
        } else {
            if (!groupedDigits(body, digits))
                return false;
            plain += digits;
        }
    }
    // from_chars never looks at the process locale.
    const char *first = plain.c_str() + (plain[0] == '-' ? 1 : 0);
    const char *last = plain.c_str() + plain.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last)
        return false;
    if (plain[0] == '-')
        value = -value;
    return true;
}

std::set<int> parseColumns(const char *list)
{
    std::set<int> cols;
    if (!list)
        return cols;
    std::string cur;
    for (const char *p = list;; ++p) {
        if (*p == ';' || *p == '\0') {
            const std::string t = trim(cur);
            if (!t.empty() && allDigits(t, 0, t.size()))
                cols.insert(std::atoi(t.c_str()));
            cur.clear();
            if (!*p)
                break;
        } else
            cur += *p;
    }
    return cols;
}

int convert(const char *csv, const char *xls, char sep, const char *numeric)
{
    if (!csv || !xls || !*csv || !*xls)
        return 0;
    std::string text;
    if (!readFile(csv, text))
        return 0;
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    if (!validUtf8(text))
        text = cp1252ToUtf8(text);
    bool whole = true;
    const std::vector<Row> rows = parseCsv(text, sep ? sep : ';', whole);
    if (!whole)
        return 0;
    const std::set<int> numCols = parseColumns(numeric);

    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    // Written beside and put in place only when whole: a failed or broken
    // off conversion leaves the spreadsheet that was there as it was.
    const std::string provvisorio = std::string(xls) + ".nuovo";
    lxw_workbook *wb = workbook_new_opt(provvisorio.c_str(), &options);
    if (!wb)
        return 0;
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    bool ok = ws != nullptr;
    for (size_t r = 0; ok && r < rows.size(); ++r) {
        if (r >= LXW_ROW_MAX) {
            ok = false;
            break;
        }
        for (size_t c = 0; ok && c < rows[r].size(); ++c) {
            const std::string &cell = rows[r][c];
            if (cell.empty())
                continue;
            if (c >= LXW_COL_MAX) {
                ok = false;
                break;
            }
            double v = 0;
            lxw_error e;
            if (numCols.count(int(c)) && parseNumber(cell, v))
                e = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v, nullptr);
            else
                e = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cell.c_str(), nullptr);
            ok = e == LXW_NO_ERROR;
        }
    }
    const lxw_error closed = workbook_close(wb); // frees the workbook
    if (ok && closed == LXW_NO_ERROR && sibling::zipIntero(provvisorio.c_str())
        && std::rename(provvisorio.c_str(), xls) == 0)
        return 1;
    std::remove(provvisorio.c_str());
    return 0;
}

} // namespace

GAMBRELIO_EXPORT int CSVToXLS(const char *csv, const char *xls, char separator)
{
    return convert(csv, xls, separator, nullptr);
}

GAMBRELIO_EXPORT int CSVToXLSNum(const char *csv, const char *xls, char separator, const char *numericColumns)
{
    return convert(csv, xls, separator, numericColumns);
}
