/*
 * Lays out a query result for printing in two ways: as pages of plain text with ruled columns, and
 * as the text of a report project with measured columns. For the pages, RigheTesto reads the rows
 * once into headed bands and PagineTesto feeds these to a GeneratorePagine, which breaks them into
 * pages. For the project, ImpaginaColonne reads the rows once to measure and group the columns,
 * and ProgettoAvanzato writes from that. Both readings share the number masks and the Totale sums,
 * and tell through completo whether they reached the end.
 */
#include "querytool/PagineStampa.h"

#include "querytool/Esportazione.h"

#include "framework/util/Utils.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/report/Render.h"

#include <QColor>

#include <cmath>

namespace querytool {

namespace {

bool reale(const db::FieldInfo &f) { return f.kind == db::FieldKind::Float || f.kind == db::FieldKind::Decimal; }
bool memo(const db::FieldInfo &f) { return f.kind == db::FieldKind::Memo || f.kind == db::FieldKind::Blob; }
// Exact columns total in the amount type, real ones in long double.
bool esatta(const db::FieldInfo &f)
{
    // A Decimal with more decimals than the amount type holds would lose digits there, so it
    // totals as a real.
    return f.kind == db::FieldKind::SmallInt || f.kind == db::FieldKind::Integer || f.kind == db::FieldKind::BigInt ||
           (f.kind == db::FieldKind::Decimal && f.decimals() <= platform::Importo::Decimals);
}

QString testoMemo(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

QStringList pezziMemo(const QString &testo, int larghezza)
{
    QStringList out;
    int inizio = 0;
    while (inizio < testo.size()) {
        QString pezzo;
        // The count of characters used, not the piece's length, moves the start. A count of zero
        // or less has to end the loop, which would otherwise repeat at the same place.
        const int usati = EstraiRigaTesto(testo, pezzo, inizio, larghezza);
        if (usati <= 0)
            break;
        out << pezzo;
        inizio += usati;
    }
    if (out.isEmpty())
        out << QString();
    return out;
}

// The result has exactly w characters, longer text being cut; this keeps the bars of successive
// lines under one another.
QString pad(const QString &t, int w) { return t.size() < w ? t + QString(w - t.size(), QLatin1Char(' ')) : t.left(w); }

double numero(const QVariant &v)
{
    if (v.isNull())
        return 0.0;
    if (v.typeId() == qMetaTypeId<platform::Importo>())
        return v.value<platform::Importo>().toDouble();
    if (v.typeId() == qMetaTypeId<db::Decimal>())
        return v.value<db::Decimal>().toDouble();
    return v.toDouble();
}

// Running total of one column, held in importo or in reale according to esatto, the other staying
// at zero. The flag has to be set before the first aggiungi, since the two sums are not merged.
// Nulls add nothing.
struct Totale {
    bool esatto = true;
    platform::Importo importo;
    long double reale = 0;
    double valore() const { return esatto ? importo.toDouble() : double(reale); }
    void aggiungi(const QVariant &v)
    {
        if (v.isNull())
            return;
        if (esatto)
            importo += db::toImporto(v);
        else
            reale += numero(v);
    }
};

// Makes a string literal for the project's expressions: inner quotes are doubled, so a"b becomes
// "a""b".
QString virgolette(const QString &t)
{
    QString r = t;
    r.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

QString defFont(const QFont &f, int altezza = -16)
{
    const QColor c(Qt::black);
    // The family goes in with the last arg, so a "%1" inside it is left alone, as no later arg
    // scans the text again. A font sized in pixels has a point size of -1 and gets 9.
    return QStringLiteral("{(%1,%2,%3),%4,%5,0,0,0,%6,%7,%8,%9,0,0,0,0,0,%10}")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(f.pointSizeF() > 0 ? f.pointSizeF() : 9)
        .arg(altezza)
        .arg(f.bold() ? 700 : 400)
        .arg(f.italic() ? 255 : 0)
        .arg(f.underline() ? 1 : 0)
        .arg(f.strikeOut() ? 1 : 0)
        .arg(f.family());
}

QString bloccoFont(const QString &rientro, const QFont &f, bool grassetto)
{
    return rientro + QStringLiteral("[Font]\n") + rientro + QStringLiteral(" {\n") + rientro +
           QStringLiteral(" FaceName=") + virgolette(f.family()) + QLatin1Char('\n') + rientro + QStringLiteral(" Size=") +
           QString::number(f.pointSizeF() > 0 ? f.pointSizeF() : 9) + QLatin1Char('\n') + rientro +
           QStringLiteral(" Bold=") + (grassetto ? QStringLiteral("True") : QStringLiteral("False")) + QLatin1Char('\n') +
           rientro + QStringLiteral(" Italic=") + (f.italic() ? QStringLiteral("True") : QStringLiteral("False")) +
           QLatin1Char('\n') + rientro + QStringLiteral(" Default=False\n") + rientro + QStringLiteral(" }\n");
}

// Takes the box as edges and writes it as origin and size: left 12200 and right 194400 give a
// width of 182200. The text is an expression, so a literal must come already quoted.
QString oggettoTesto(int sinistra, int alto, int destra, int basso, const QString &testo, int allinea, const QFont &f)
{
    QString o;
    o += QStringLiteral("[Object]\n ObjectName=Text\n Condition=True\n");
    o += QStringLiteral(" Position/Left=%1\n Position/Top=%2\n Position/Width=%3\n Position/Height=%4\n")
             .arg(sinistra)
             .arg(alto)
             .arg(destra - sinistra)
             .arg(basso - alto);
    o += QStringLiteral(" [@Lines]\n  {\n  [Lines]\n   {\n   [Line]\n    {\n");
    o += QStringLiteral("    Align=%1\n    LineWrap=1\n    Text=%2\n").arg(allinea).arg(testo);
    o += bloccoFont(QStringLiteral("    "), f, f.bold());
    o += QStringLiteral("    }\n   }\n  }\n");
    return o;
}

QString colonna(int larghezza, int allinea, bool aCapo, const QString &testo, const QFont *font, bool grassetto)
{
    QString c = QStringLiteral("        [Column]\n         {\n");
    c += QStringLiteral("         Width=%1\n         Align=%2\n         LineWrap=%3\n         Text=%4\n")
             .arg(larghezza)
             .arg(allinea)
             .arg(aCapo ? 1 : 0)
             .arg(testo);
    if (font)
        c += bloccoFont(QStringLiteral("         "), *font, grassetto);
    c += QStringLiteral("         }\n");
    return c;
}

QString lineaTabella(const QString &condizione, const QStringList &colonne)
{
    QString l = QStringLiteral("      [Line]\n       {\n       LCondition=") + condizione +
                QStringLiteral("\n       [Columns]\n        {\n");
    l += QStringLiteral("        Columns=%1\n").arg(colonne.size());
    for (const QString &c : colonne)
        l += c;
    l += QStringLiteral("        }\n       }\n");
    return l;
}

QString sezioneTabella(const QString &nome, const QString &linee)
{
    return QStringLiteral("    [") + nome + QStringLiteral("]\n     {\n     [Lines]\n      {\n") + linee +
           QStringLiteral("      }\n     }\n");
}

// Declared here because RigheTesto uses them; the bodies are in the second unnamed namespace
// below, which is the same namespace within one source file.
QString MascheraColonna(const ColonnaStampa &c);
QString TestoStampato(const ColonnaStampa &c, const QString &maschera, const QVariant &v);

bool allineaDestra(const db::FieldInfo &f)
{
    return f.kind == db::FieldKind::SmallInt || f.kind == db::FieldKind::Integer || f.kind == db::FieldKind::BigInt ||
           f.kind == db::FieldKind::Decimal || f.kind == db::FieldKind::Float;
}

} // namespace

bool Sommabile(const db::FieldInfo &f)
{
    return f.kind == db::FieldKind::SmallInt || f.kind == db::FieldKind::Integer || f.kind == db::FieldKind::BigInt ||
           f.kind == db::FieldKind::Decimal || f.kind == db::FieldKind::Float;
}

bool SorgenteStampa::conTotali() const
{
    if (vistaRecord)
        return false;
    for (const ColonnaStampa &c : colonne)
        if (c.totale)
            return true;
    return false;
}

// --- text pages ------------------------------------------------------------------

void AggiungiCella(QString &riga, const QString &cella)
{
    // One place is kept for the closing bar, so the cell cannot push the line beyond
    // LunghezzaRigaTesto. With ten places left, nine characters of the cell fit; with one or none
    // the cell is dropped whole, bar included.
    const int spazio = LunghezzaRigaTesto - int(riga.size()) - 1;
    if (spazio <= 0)
        return;
    riga += cella.left(spazio) + QLatin1Char('|');
}

// Builds the lines of all bands side by side while reading, and adds the totals at the end. When
// the reading is stopped, the lines gathered so far stay in the local bands and are not handed
// over.
TestoStampa RigheTesto(const SorgenteStampa &s, const QString &titolo, const QString &note, bool memoEstesi)
{
    TestoStampa t;
    const size_t n = s.colonne.size();
    // The bands: the columns in order while they fit a line whole; the next
    // band starts with the first that does not. Only a column wider than a
    // line by itself is cut. The record view keeps its two columns on one
    // line, the value cut to the room left.
    std::vector<std::vector<size_t>> bande;
    std::vector<int> larghezze(n);
    // Starts at 1 for the opening bar; a column then costs its width plus one bar. On a line of,
    // say, 137, columns of 60, 50 and 30 reach 62, 113 and 144, so the third opens a new band.
    int usato = 1;
    for (size_t i = 0; i < n; ++i) {
        const int w = s.vistaRecord ? std::max(1, s.colonne[i].larghezza)
                                    : std::min(std::max(1, s.colonne[i].larghezza), LunghezzaRigaTesto - 1);
        if (bande.empty() || (!s.vistaRecord && usato + w + 1 > LunghezzaRigaTesto)) {
            bande.emplace_back();
            usato = 1;
        }
        bande.back().push_back(i);
        usato += w + 1;
        larghezze[i] = w;
    }
    // Even without columns one band must exist, because the first is read unconditionally at the
    // end.
    if (bande.empty())
        bande.emplace_back();
    std::vector<BandaTesto> testi(bande.size());
    for (size_t b = 0; b < bande.size(); ++b) {
        QString titoli = QStringLiteral("|");
        for (size_t i : bande[b])
            AggiungiCella(titoli, pad(s.colonne[i].campo.name.left(larghezze[i]), larghezze[i]));
        // The order matters later: entry 3, the column titles, gives the filler of the last page
        // and the length of the totals rule; entry 4, the dashes, is repeated above the page
        // number.
        testi[b].intestazione = {titolo, note, QString(), titoli, QString(titoli.size(), QLatin1Char('-'))};
    }
    const bool totali = s.conTotali();
    std::vector<Totale> somme(n);
    std::vector<QString> maschere(n);
    for (size_t i = 0; i < n; ++i) {
        somme[i].esatto = esatta(s.colonne[i].campo);
        maschere[i] = MascheraColonna(s.colonne[i]);
    }
    t.completo = s.scorri([&](const std::vector<QVariant> &riga) {
        std::vector<QStringList> pezzi(n);
        int linee = 1;
        for (size_t i = 0; i < n; ++i) {
            const ColonnaStampa &c = s.colonne[i];
            const int w = larghezze[i];
            const QVariant v = size_t(c.indice) < riga.size() ? riga[size_t(c.indice)] : QVariant();
            if (memo(c.campo) && memoEstesi) {
                pezzi[i] = pezziMemo(testoMemo(v), w);
                linee = std::max(linee, int(pezzi[i].size()));
            } else if (reale(c.campo) && (c.stile == 1 || c.stile == 2)) {
                pezzi[i] << AllineaDestra(TestoRaggruppato(v, c.stile), w);
            } else if (c.campo.kind == db::FieldKind::Decimal && !v.isNull() && v.isValid()) {
                // An amount as the result grid shows it: two decimals and
                // the further ones it has, grouped.
                pezzi[i] << AllineaDestra(TestoStampato(c, maschere[i], v), w);
            } else {
                pezzi[i] << SostituisciACapo(TestoModifica(v, c.campo).left(w));
            }
            if (totali && c.totale && Sommabile(c.campo))
                somme[i].aggiungi(v);
        }
        // A row takes the same number of lines in all bands, blank ones included, so line k of one
        // band continues line k of another and their pages correspond when laid side by side.
        for (size_t b = 0; b < bande.size(); ++b)
            for (int l = 0; l < linee; ++l) {
                QString testo = QStringLiteral("|");
                for (size_t i : bande[b])
                    AggiungiCella(testo, pad(l < pezzi[i].size() ? pezzi[i][l] : QString(), larghezze[i]));
                testi[b].righe << testo;
            }
        return true;
    });
    if (!t.completo)
        return t;
    if (totali) {
        for (size_t b = 0; b < bande.size(); ++b) {
            testi[b].righe << QString(testi[b].intestazione[3].size(), QLatin1Char('-'));
            QString testo = QStringLiteral("|");
            for (size_t i : bande[b]) {
                const ColonnaStampa &c = s.colonne[i];
                const int w = larghezze[i];
                const double d = somme[i].valore();
                // An exact total is rounded from its own value, not from the
                // nearest real (a half cent over a million falls below it).
                auto formato = [&](const QString &maschera) {
                    return somme[i].esatto ? somme[i].importo.format(maschera) : fmt::formatFloat(maschera, d);
                };
                QString cella;
                // A total of zero is left blank, as is the cell of a column without totals; the
                // padded cell is still added so the columns stay aligned.
                if (c.totale && Sommabile(c.campo) &&
                    (somme[i].esatto ? somme[i].importo != platform::Importo() : d != 0)) {
                    if (reale(c.campo) && c.stile == 1)
                        cella = AllineaDestra(formato(QStringLiteral("#,##0.00")), w);
                    else if (reale(c.campo) && c.stile == 2)
                        cella = AllineaDestra(formato(QStringLiteral("#,##0")), w);
                    else if (c.campo.kind == db::FieldKind::Decimal)
                        cella = AllineaDestra(formato(maschere[i]), w);
                    else if (c.campo.kind == db::FieldKind::Float)
                        cella = AllineaDestra(fmt::floatToStr(d), w);
                    else
                        cella = formato(QStringLiteral("#,##0")).left(w);
                }
                AggiungiCella(testo, pad(cella, w));
            }
            testi[b].righe << testo;
        }
    }
    t.intestazione = testi[0].intestazione;
    t.righe = testi[0].righe;
    t.altreBande.assign(std::make_move_iterator(testi.begin() + 1), std::make_move_iterator(testi.end()));
    return t;
}

// Bands are paged one after another, each starting on a new page, with the numbering carried on:
// if the first band ends on page 3, the second starts at 4.
std::vector<GeneratorePagine::Pagina> PagineTesto(const TestoStampa &t, bool numeraPagine, int righePerPagina)
{
    std::vector<GeneratorePagine::Pagina> out;
    auto aggiungi = [&](const QStringList &intestazione, const QStringList &righe) {
        GeneratorePagine g(intestazione, numeraPagine, righePerPagina, out.empty() ? 1 : out.back().numero + 1);
        for (const QString &r : righe)
            g.AggiungiRiga(r);
        // Has to come before the pages are copied, since it fills up the last page and writes its
        // footer.
        g.TerminaUltimaPagina();
        out.insert(out.end(), g.pagine().begin(), g.pagine().end());
    };
    aggiungi(t.intestazione, t.righe);
    for (const BandaTesto &b : t.altreBande)
        aggiungi(b.intestazione, b.righe);
    return out;
}

int RighePerPagina(const QString &impostazione, bool numeraPagine)
{
    bool ok = false;
    const int n = impostazione.trimmed().toInt(&ok);
    // A page must hold at least one row beside five header lines and, when numbered, two footer
    // lines. So 8 is the smallest setting accepted with numbering and 6 without; smaller values
    // and text that is no number give 50.
    if (!ok || n - (numeraPagine ? 2 : 0) - 5 < 1)
        return 50;
    return n;
}

GeneratorePagine::GeneratorePagine(const QStringList &intestazione, bool numeraPagine, int righePerPagina,
                                   int primaPagina)
    : m_intestazione(intestazione), m_numera(numeraPagine), m_righe(righePerPagina), m_riserva(numeraPagine ? 2 : 0),
      m_primaPagina(primaPagina)
{
    // Five entries are indexed from here on, so a shorter header is filled with blanks; entries
    // past the fifth are not printed.
    while (m_intestazione.size() < 5)
        m_intestazione << QString();
    // The same test as in RighePerPagina, for a count passed directly; without it a row could find
    // no room below the header and force a new page each time.
    if (m_righe - m_riserva - 5 < 1)
        m_righe = 50;
    nuovaPagina();
    for (int i = 0; i < 5; ++i)
        scrivi(m_intestazione[i]);
}

void GeneratorePagine::nuovaPagina()
{
    Pagina p;
    p.numero = m_pagine.empty() ? m_primaPagina : m_pagine.back().numero + 1;
    m_pagine.push_back(p);
    m_contatore = 0;
}

// The methods here add lines through this one, so m_contatore equals the number of lines on the
// open page; the page breaks rely on it.
void GeneratorePagine::scrivi(const QString &testo)
{
    m_pagine.back().righe << testo;
    ++m_contatore;
}

void GeneratorePagine::piede()
{
    scrivi(m_intestazione[4]);
    scrivi(QStringLiteral("Pagina N° ") + QString::number(m_pagine.back().numero));
}

void GeneratorePagine::AggiungiRiga(const QString &testo)
{
    if (m_contatore >= m_righe - m_riserva) {
        // Equality means the footer is still due; a numbered page closed by TerminaUltimaPagina is
        // past the limit and does not get a second one.
        if (m_numera && m_contatore == m_righe - m_riserva)
            piede();
        nuovaPagina();
        for (int i = 0; i < 5; ++i)
            scrivi(m_intestazione[i]);
    }
    scrivi(testo);
}

void GeneratorePagine::TerminaUltimaPagina()
{
    // Filler lines keep the bars of the column titles and blank the rest, so "|COD|NOME|" gives "|
    // |    |" and the rulings run to the page's foot. Call this once, after the last row: a second
    // call on a numbered page would add another footer.
    QString riempitivo = m_intestazione[3];
    for (QChar &c : riempitivo)
        if (c != QLatin1Char('|'))
            c = QLatin1Char(' ');
    while (m_contatore < m_righe - m_riserva)
        scrivi(riempitivo);
    if (m_numera)
        piede();
}

// --- projects ------------------------------------------------------------------------

int LarghezzaProgetto(int larghezzaCaratteri) { return larghezzaCaratteri < 3 ? 20000 : larghezzaCaratteri * 2000; }

namespace {

// The mask a column's numbers print through, empty when they print as they
// are. An exact decimal shows two decimals and the further ones it has, as
// the result grid does ("18.900,20", not "18.900,2000").
QString MascheraColonna(const ColonnaStampa &c)
{
    QString maschera;
    const QString zeri6 = QStringLiteral("#,##0.000000");
    switch (c.campo.kind) {
    case db::FieldKind::Float:
        // Floats without a style print six fixed decimals in the project, whereas the text pages
        // send them through TestoModifica.
        maschera = c.stile == 1 ? QStringLiteral("#,##0.00") : c.stile == 2 ? QStringLiteral("#,##0") : zeri6;
        break;
    case db::FieldKind::Decimal:
        if (c.stile == 1)
            maschera = QStringLiteral("#,##0.00");
        else if (c.stile == 2)
            maschera = QStringLiteral("#,##0");
        else {
            // Four decimals give "#,##0.00##" and one gives "#,##0.0"; none, two or more than six
            // give plain "#,##0.00".
            const int d = c.campo.decimals();
            maschera = d == 1 ? QStringLiteral("#,##0.0")
                              : QStringLiteral("#,##0.00") + QString(d >= 3 && d <= 6 ? d - 2 : 0, QLatin1Char('#'));
        }
        break;
    case db::FieldKind::SmallInt:
    case db::FieldKind::Integer:
    case db::FieldKind::BigInt:
        if (c.stile == 1)
            maschera = QStringLiteral("#,##0.00");
        else if (c.stile == 2)
            maschera = QStringLiteral("#,##0");
        break;
    default:
        break;
    }
    return maschera;
}

// A value as the advanced print shows it, for measuring its column.
QString TestoStampato(const ColonnaStampa &c, const QString &maschera, const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (!maschera.isEmpty()) {
        // Amounts and exact decimals are formatted from their own digits; going through a double
        // first could shift a half cent before the rounding.
        if (v.typeId() == qMetaTypeId<platform::Importo>())
            return v.value<platform::Importo>().format(maschera);
        if (v.typeId() == qMetaTypeId<db::Decimal>()) {
            const db::Decimal d = v.value<db::Decimal>();
            return fmt::formatDecimal(maschera, d.mantissa, d.decimals);
        }
        return fmt::formatFloat(maschera, numero(v));
    }
    switch (c.campo.kind) {
    case db::FieldKind::SmallInt:
    case db::FieldKind::Integer:
    case db::FieldKind::BigInt:
        return QString::number(v.toLongLong());
    case db::FieldKind::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case db::FieldKind::Timestamp:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    default:
        return testoMemo(v);
    }
}

// Kinds whose longest printed text sets the column width as it is, dates and times included;
// ImpaginaColonne holds the others to their display width.
bool numerica(const db::FieldInfo &f)
{
    switch (f.kind) {
    case db::FieldKind::SmallInt:
    case db::FieldKind::Integer:
    case db::FieldKind::BigInt:
    case db::FieldKind::Decimal:
    case db::FieldKind::Float:
    case db::FieldKind::Date:
    case db::FieldKind::Time:
    case db::FieldKind::Timestamp:
        return true;
    default:
        return false;
    }
}

report::FontDef fontStampa(const QFont &font, bool grassetto)
{
    report::FontDef f;
    f.face = font.family();
    f.size = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
    f.bold = grassetto;
    f.italic = font.italic();
    return f;
}

} // namespace

QString EspressioneColonna(const ColonnaStampa &c, bool totale)
{
    // A field IMPORTO in style 1 gives FStr$(IMPORTO, "#,##0.00"), and its total
    // FStr$(Totale.IMPORTO, "#,##0.00"); without a mask the bare name is left.
    const QString x = (totale ? QStringLiteral("Totale.") : QString()) + c.campo.name;
    const QString maschera = MascheraColonna(c);
    return maschera.isEmpty() ? x : QStringLiteral("FStr$(") + x + QStringLiteral(", \"") + maschera + QStringLiteral("\")");
}

// The value of TipoRiga that selects a band's line: "DETTAGLI" for the first band, which carries
// no number, then "DETTAGLI2", and likewise "TOTALI" and "TOTALI2".
QString TipoRigaBanda(bool totali, int banda)
{
    return (totali ? QStringLiteral("TOTALI") : QStringLiteral("DETTAGLI")) +
           (banda > 0 ? QString::number(banda + 1) : QString());
}

ColonneAvanzate ImpaginaColonne(const SorgenteStampa &s, bool orizzontale, const QFont &font)
{
    ColonneAvanzate out;
    // The width of the table that ProgettoAvanzato draws, 269400 - 11600 or 193600 - 11600. Change
    // both places together, or the bands no longer match the table.
    const int spazio = orizzontale ? 257800 : 182000;
    const size_t n = s.colonne.size();
    const report::FontDef normale = fontStampa(font, font.bold());
    const report::FontDef grassetto = fontStampa(font, true);
    std::vector<QString> maschere(n), piuLunghi(n);
    std::vector<Totale> somme(n);
    const bool totali = s.conTotali();
    for (size_t i = 0; i < n; ++i) {
        maschere[i] = MascheraColonna(s.colonne[i]);
        somme[i].esatto = esatta(s.colonne[i].campo);
    }
    // The longest text of each column stands for its widest: digits are as
    // wide as each other, and a text column is held to its display width.
    out.completo = s.scorri([&](const std::vector<QVariant> &riga) {
        for (size_t i = 0; i < n; ++i) {
            const ColonnaStampa &c = s.colonne[i];
            const QVariant v = size_t(c.indice) < riga.size() ? riga[size_t(c.indice)] : QVariant();
            if (memo(c.campo))
                continue;
            const QString t = TestoStampato(c, maschere[i], v);
            if (t.size() > piuLunghi[i].size())
                piuLunghi[i] = t;
            if (totali && c.totale && Sommabile(c.campo))
                somme[i].aggiungi(v);
        }
        return true;
    });
    const double margini = 2 * report::margineCella() + 400;
    for (size_t i = 0; i < n; ++i) {
        const ColonnaStampa &c = s.colonne[i];
        double w = report::larghezzaTesto(grassetto, c.campo.name);
        QString valore = piuLunghi[i];
        if (!numerica(c.campo)) {
            // A row of zeros as long as the display width stands for the widest text allowed.
            // Memos, which are not measured, take it as it is; other texts only when their longest
            // value is wider, so short texts get narrow columns.
            const QString massimo(std::max(1, c.larghezza), QLatin1Char('0'));
            if (memo(c.campo) || report::larghezzaTesto(normale, valore) > report::larghezzaTesto(normale, massimo))
                valore = massimo;
        }
        w = std::max(w, report::larghezzaTesto(normale, valore));
        if (totali && c.totale && Sommabile(c.campo)) {
            // The total prints in bold and can be wider than the values it sums, so it may widen
            // the column. It needs a mask even where the cells have none, hence "0".
            const QString maschera = maschere[i].isEmpty() ? QStringLiteral("0") : maschere[i];
            const QString totale = somme[i].esatto ? somme[i].importo.format(maschera)
                                                   : fmt::formatFloat(maschera, somme[i].valore());
            w = std::max(w, report::larghezzaTesto(grassetto, totale));
        }
        // Rounded up so that the text still fits, and capped at the table's width so that a column
        // fits a band by itself.
        out.larghezze.push_back(std::min(spazio, int(std::ceil(w + margini))));
    }
    // The bands: the columns in order while they fit the page's width.
    int somma = 0;
    // Upright, with 182000 available, widths of 100000, 70000 and 50000 give a first band with two
    // columns (170000) and a second with the third.
    for (size_t i = 0; i < n; ++i) {
        if (out.bande.empty() || somma + out.larghezze[i] > spazio) {
            out.bande.emplace_back();
            somma = 0;
        }
        out.bande.back().push_back(i);
        somma += out.larghezze[i];
    }
    if (out.bande.empty())
        out.bande.emplace_back();
    return out;
}

// Measures and writes in one call. A stopped reading does not show in the returned text; to notice
// it, call ImpaginaColonne first and pass its result to the other form.
QString ProgettoAvanzato(const SorgenteStampa &s, bool orizzontale, bool numeraPagine, bool memoEstesi,
                         const QFont &font)
{
    return ProgettoAvanzato(s, ImpaginaColonne(s, orizzontale, font), orizzontale, numeraPagine, memoEstesi, font);
}

// Reads no rows. The argument colonne must come from the same source and orientation, because its
// bands index s.colonne and its widths assume this table's width.
QString ProgettoAvanzato(const SorgenteStampa &s, const ColonneAvanzate &colonne, bool orizzontale,
                         bool numeraPagine, bool memoEstesi, const QFont &font)
{
    const int larghezzaPagina = orizzontale ? 296900 : 210000;
    const int altezzaPagina = orizzontale ? 210000 : 296900;
    QString p;
    p += QStringLiteral("[List description]\n[Description]\n Text=Report\n FileVersion=6\n Units=SCM-Units\n");
    p += QStringLiteral("[Layout]\n xSize=%1\n ySize=%2\n P1.xPaperSize=%1\n P1.yPaperSize=%2\n Orientation=%3\n")
             .arg(larghezzaPagina)
             .arg(altezzaPagina)
             .arg(orizzontale ? 2 : 1);
    p += QStringLiteral(" DefFont=") + defFont(font) + QLatin1Char('\n');
    QFont titolo = font;
    titolo.setBold(true);
    // Titolo and Note are bare names in the expression, whereas the fixed words of the page number
    // below are quoted.
    p += oggettoTesto(12200, 7900, 194400, 13400, QStringLiteral("Titolo"), 0, titolo);
    p += oggettoTesto(12200, 17000, 194400, 25400, QStringLiteral("Note"), 0, font);
    if (numeraPagine) {
        if (orizzontale)
            p += oggettoTesto(242500, 196700, 269400, 204100, QStringLiteral("\"Pagina n° \"+Str$(Page(),2,0)"), 2, font);
        else
            p += oggettoTesto(161600, 276700, 188500, 284100, QStringLiteral("\"Pagina n° \"+Str$(Page(),2,0)"), 2, font);
    }
    // One header, detail and totals line per band of columns; a record
    // prints the lines of its band. One band keeps the plain conditions.
    const bool conTotali = s.conTotali();
    const bool piuBande = colonne.bande.size() > 1;
    QString testate, corpo;
    for (size_t b = 0; b < colonne.bande.size(); ++b) {
        QStringList intestazioni, dettagli, totali;
        for (size_t i : colonne.bande[b]) {
            const ColonnaStampa &c = s.colonne[i];
            const int w = colonne.larghezze[i];
            const int a = allineaDestra(c.campo) ? 2 : 0;
            intestazioni << colonna(w, a, false, virgolette(c.campo.name), &font, true);
            dettagli << colonna(w, a, memo(c.campo) && memoEstesi, EspressioneColonna(c, false), nullptr, false);
            // A column without a total gets an empty literal, keeping its place so that the totals
            // after it stay under their columns.
            totali << colonna(w, a, false,
                              conTotali && c.totale && Sommabile(c.campo) ? EspressioneColonna(c, true)
                                                                           : QStringLiteral("\"\""),
                              &font, true);
        }
        const QString dettaglio = QStringLiteral("TipoRiga=\"") + TipoRigaBanda(false, int(b)) + QLatin1Char('"');
        const QString totale = QStringLiteral("TipoRiga=\"") + TipoRigaBanda(true, int(b)) + QLatin1Char('"');
        QString condizioneTestata;
        // A band's header goes with its detail and totals lines, the first band's also with an
        // empty TipoRiga. For the second band the condition reads TipoRiga="DETTAGLI2" or
        // TipoRiga="TOTALI2".
        if (piuBande)
            condizioneTestata = dettaglio + QStringLiteral(" or ") + totale + (b == 0 ? QStringLiteral(" or Empty(TipoRiga)") : QString());
        testate += lineaTabella(condizioneTestata, intestazioni);
        corpo += lineaTabella(dettaglio, dettagli);
        // Outside the record view the totals line is written even when no column has totals; its
        // condition holds it back until a totals record comes.
        if (!s.vistaRecord)
            corpo += lineaTabella(totale, totali);
    }
    const int sinistra = 11600, alto = 27400;
    const int destra = orizzontale ? 269400 : 193600, basso = orizzontale ? 193600 : 269400;
    p += QStringLiteral("[Object]\n ObjectName=Table\n Condition=True\n");
    p += QStringLiteral(" Position/Left=%1\n Position/Top=%2\n Position/Width=%3\n Position/Height=%4\n")
             .arg(sinistra)
             .arg(alto)
             .arg(destra - sinistra)
             .arg(basso - alto);
    p += QStringLiteral(" DefaultFont=") + defFont(font) + QLatin1Char('\n');
    p += QStringLiteral(" [@Tables]\n  {\n  [Tables]\n   {\n   [Table]\n    {\n");
    p += sezioneTabella(QStringLiteral("Header"), testate);
    p += sezioneTabella(QStringLiteral("Body"), corpo);
    p += QStringLiteral("    }\n   }\n  }\n");
    return p;
}

// The project is one table with a single column of its full width, 186000, which prints the field
// Descrizione: a ready-made line of text per record, without a header section.
QString ProgettoStandard(const QFont &fontDato)
{
    // 137 characters across the page: a monospace face small enough.
    QFont font = fontDato;
    // A size at or below 6.5 is kept; a larger one, or that of a font sized in pixels, which reads
    // as -1, becomes 6.5.
    if (font.pointSizeF() <= 0 || font.pointSizeF() > 6.5)
        font.setPointSizeF(6.5);
    QString p;
    p += QStringLiteral("[List description]\n[Description]\n Text=Stampa Query\n FileVersion=6\n Units=SCM-Units\n");
    p += QStringLiteral("[Layout]\n xSize=210000\n ySize=296900\n P1.xPaperSize=210000\n P1.yPaperSize=296900\n "
                        "Orientation=1\n");
    p += QStringLiteral(" DefFont=") + defFont(font) + QLatin1Char('\n');
    p += QStringLiteral("[Object]\n ObjectName=Table\n Condition=True\n");
    p += QStringLiteral(" Position/Left=12000\n Position/Top=6000\n Position/Width=186000\n Position/Height=280000\n");
    p += QStringLiteral(" DefaultFont=") + defFont(font) + QLatin1Char('\n');
    p += QStringLiteral(" [@Tables]\n  {\n  [Tables]\n   {\n   [Table]\n    {\n");
    p += sezioneTabella(QStringLiteral("Body"),
                        lineaTabella(QString(), {colonna(186000, 0, false, QStringLiteral("Descrizione"), &font, false)}));
    p += QStringLiteral("    }\n   }\n  }\n");
    return p;
}

} // namespace querytool
