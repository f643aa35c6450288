#pragma once
// Paradox tables written for the tests with the library the module reads
// them with (pxlib): the old accounting's chart and journal in a folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

extern "C" {
#include <paradox.h>
}

namespace parti {

struct CampoPx {
    const char *nome;
    char tipo; // pxfAlpha, pxfLong, pxfCurrency, pxfShort, pxfBCD ...
    int lunghezza;
    int decimali = 0;
};
// Empty: the field left empty. A string goes into text and BCD fields as
// its bytes (BCD: "123.45").
using ValorePx = std::variant<std::monostate, std::string, double, long>;

// Writes `file` (its folders made) with the fields and rows; `chiavi` first
// fields form the primary key. `codePage` is the code page the header names.
inline void ScriviTabellaPx(const QString &file, const std::vector<CampoPx> &campi,
                            const std::vector<std::vector<ValorePx>> &righe, int chiavi = 0, int codePage = 1252)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    pxdoc_t *doc = PX_new();
    auto *f = static_cast<pxfield_t *>(doc->malloc(doc, campi.size() * sizeof(pxfield_t), "campi"));
    for (size_t i = 0; i < campi.size(); ++i) {
        f[i].px_fname = PX_strdup(doc, campi[i].nome);
        f[i].px_ftype = campi[i].tipo;
        f[i].px_flen = campi[i].lunghezza;
        f[i].px_fdc = campi[i].decimali;
    }
    FILE *fp = std::fopen(QFile::encodeName(file).constData(), "w+b");
    if (!fp || PX_create_fp(doc, f, int(campi.size()), fp, chiavi ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("Paradox table not created");
    if (chiavi)
        PX_set_value(doc, "numprimkeys", float(chiavi));
    doc->px_head->px_doscodepage = codePage;
    std::vector<char> record(size_t(PX_get_recordsize(doc)));
    for (const auto &riga : righe) {
        std::fill(record.begin(), record.end(), '\0');
        char *p = record.data();
        for (size_t i = 0; i < campi.size(); ++i) {
            const CampoPx &c = campi[i];
            const ValorePx &v = i < riga.size() ? riga[i] : ValorePx{};
            if (const auto *s = std::get_if<std::string>(&v)) {
                std::vector<char> t(s->begin(), s->end());
                t.push_back('\0');
                if (c.tipo == pxfBCD)
                    PX_put_data_bcd(doc, p, c.decimali, t.data());
                else
                    PX_put_data_alpha(doc, p, c.lunghezza, t.data());
            } else if (const auto *d = std::get_if<double>(&v)) {
                PX_put_data_double(doc, p, c.lunghezza, *d);
            } else if (const auto *l = std::get_if<long>(&v)) {
                if (c.tipo == pxfShort)
                    PX_put_data_short(doc, p, c.lunghezza, short(*l));
                else
                    PX_put_data_long(doc, p, c.lunghezza, int(*l));
            }
            p += c.lunghezza;
        }
        if (PX_put_record(doc, record.data()) < 0)
            throw std::runtime_error("Paradox record not written");
    }
    PX_delete(doc);
    std::fclose(fp);
}

// A journal row: registration, account, side, VAT code, VAT amount, amount.
struct RigaPnota {
    long registrazione;
    std::string conto, dareAvere;
    long codiceIva;
    double imposta, importoTotale;
};

// The old accounting under `cartella`: the chart with `conti`, the
// registrations (number and Esercizio) and their rows.
inline void ScriviContabilitaPx(const QString &cartella, const std::vector<std::string> &conti,
                                const std::vector<std::pair<long, std::string>> &registrazioni,
                                const std::vector<RigaPnota> &righe)
{
    std::vector<std::vector<ValorePx>> pc;
    for (const auto &c : conti)
        pc.push_back({c, std::string("Conto ") + c});
    ScriviTabellaPx(cartella + "/PCONTI/PCONTI.DB", {{"Codice", pxfAlpha, 20}, {"Descrizione", pxfAlpha, 40}}, pc, 1);
    std::vector<std::vector<ValorePx>> pn;
    long numero = 0;
    for (const auto &r : registrazioni)
        pn.push_back({r.first, ++numero, long(PX_GregorianToSdn(2026, 1, 10) - 1721425), r.second});
    ScriviTabellaPx(cartella + "/PNOTA/PNOTA.DB",
                    {{"CodiceInterno", pxfLong, 4}, {"NRegistrazione", pxfLong, 4}, {"DataRegistrazione", pxfDate, 4},
                     {"Esercizio", pxfAlpha, 1}},
                    pn, 1);
    std::vector<std::vector<ValorePx>> mv;
    long riga = 0;
    for (const auto &r : righe)
        mv.push_back({++riga, r.registrazione, r.conto, r.dareAvere, r.codiceIva, r.imposta, r.importoTotale});
    ScriviTabellaPx(cartella + "/PNOTA/PNOTAMOV/PNOTAMOV.DB",
                    {{"Riga", pxfLong, 4}, {"CodiceRegistrazione", pxfLong, 4}, {"Conto", pxfAlpha, 20},
                     {"DareAvere", pxfAlpha, 1}, {"CodiceIva", pxfShort, 2}, {"Imposta", pxfCurrency, 8},
                     {"ImportoTotale", pxfCurrency, 8}},
                    mv, 1);
}

} // namespace parti
