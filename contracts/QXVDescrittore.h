#pragma once
// The search descriptor handed to the sibling search form: one line of
// tagged text naming the table, the codes under which the form keeps its
// position and grid layout, the searchable fields with their labels, the
// field with the initial focus, the fields to return, an optional filter
// and the row to position on.
//
// This header is the whole contract between the module and the search form
// library: both sides include it, neither compiles the other's code. Plain
// Qt and inline code only.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

struct QXVDescrittore {
    QString NomeTabella;
    int CodiceProgettoForm = 0;
    int SituazioneForm = 0;
    int CodiceProgetto = 0;
    int SituazioneQXVGrid = 0;
    QList<QPair<QString, QString>> CampiRic; // column, label
    QString FocusIniziale;
    QStringList CampiRitorno;
    bool ConFiltro = false;
    QString FiltroValore; // written between two "´"
    QString FiltroCampo;
    QList<QPair<QString, QString>> Posiziona; // column, value
    // What the user reads as the form's caption ("Ricerca sottoconti"); when
    // empty, the form names what it knows of the table (TitoloRicercaTabella).
    QString Titolo;

    QString testo() const;
    // Reads a descriptor; false when the mandatory elements are missing.
    static bool leggi(const QString &testo, QXVDescrittore &d);
};

// The caption of a search of a table, in the words of its user ("Ricerca
// clienti"); empty for a table not listed here.
inline QString TitoloRicercaTabella(const QString &tabella)
{
    static const QList<QPair<const char *, const char *>> titoli{
        {"PCONTI", "Ricerca piano dei conti"},
        {"CAUSALI", "Ricerca causali contabili"},
        {"CLIENTI", "Ricerca clienti"},
        {"FORNITO", "Ricerca fornitori"},
        {"PAGAMENT", "Ricerca pagamenti"},
        {"REGIVA", "Ricerca registri IVA"},
        {"CODIVA", "Ricerca codici IVA"},
        {"CAUPAGC", "Ricerca causali pagamento clienti"},
        {"CAUPAGF", "Ricerca causali pagamento fornitori"},
        {"IVAMESI", "Ricerca liquidazioni IVA"},
        {"CAURITA", "Ricerca causali ritenute d'acconto"},
        {"BANCHE", "Ricerca banche"},
        {"ZONE", "Ricerca zone"},
        {"AGENTI", "Ricerca agenti"},
        {"NAZIONI", "Ricerca nazioni"},
        {"FRASISEGNALAZSCAD", "Ricerca frasi di segnalazione scadenze"},
        {"CLASS1", "Ricerca classificazioni 1 clienti"},
        {"CLASS2", "Ricerca classificazioni 2 clienti"},
        {"CLASSF1", "Ricerca classificazioni 1 fornitori"},
        {"CLASSF2", "Ricerca classificazioni 2 fornitori"},
    };
    const QString t = tabella.trimmed().toUpper();
    for (const auto &x : titoli)
        if (t == QLatin1String(x.first))
            return QString::fromUtf8(x.second);
    return QString();
}

// Name of the search form's library and of its entry point.
inline constexpr const char *OrvaneLibreria = "Orvane.dll";
inline constexpr const char *OrvaneFunzione = "ShowQXVRicercheFormY";

// The entry point: (user number, window handle, descriptor as zero-terminated
// UTF-8 text, answer buffer of UTF-16 units, its capacity in units). The form
// writes the chosen row's return value (two values joined by ";") zero-
// terminated into the buffer, or an empty text when nothing was chosen.
using ShowQXVRicercheFormYFn = void (*)(int32_t utente, int32_t handle, const char *descrittore,
                                        char16_t *risposta, int32_t capacita);

namespace qxvdescrittore_detail {
inline QString tag(const QString &name, const QString &value) { return "<" + name + ">" + value + "</" + name + ">"; }

// The text between the first <name> and the next </name> after it, from `from`.
inline bool elemento(const QString &t, const QString &name, QString &out, int from = 0, int *end = nullptr)
{
    const QString open = "<" + name + ">", close = "</" + name + ">";
    const int a = t.indexOf(open, from);
    if (a < 0)
        return false;
    const int b = t.indexOf(close, a + open.size());
    if (b < 0)
        return false;
    out = t.mid(a + open.size(), b - a - open.size());
    if (end)
        *end = b + close.size();
    return true;
}

inline QList<QString> elementi(const QString &t, const QString &name)
{
    QList<QString> r;
    int pos = 0;
    QString v;
    int end = 0;
    while (elemento(t, name, v, pos, &end)) {
        r << v;
        pos = end;
    }
    return r;
}
} // namespace qxvdescrittore_detail

inline QString QXVDescrittore::testo() const
{
    using namespace qxvdescrittore_detail;
    QString campi;
    for (const auto &c : CampiRic)
        campi += tag("CampoRic", tag("Nome", c.first) + tag("Etichetta", c.second));
    QString ritorno;
    for (const auto &c : CampiRitorno)
        ritorno += tag("CampoRitorno", c);
    QString s = tag("NomeTabella", NomeTabella) + tag("CodiceProgettoForm", QString::number(CodiceProgettoForm))
                + tag("SituazioneForm", QString::number(SituazioneForm))
                + tag("CodiceProgetto", QString::number(CodiceProgetto))
                + tag("SituazioneQXVGrid", QString::number(SituazioneQXVGrid)) + tag("CampiRic", campi)
                + tag("FocusIniziale", FocusIniziale) + tag("CampiRitorno", ritorno);
    if (ConFiltro)
        s += tag("Filtro", tag("Query", QStringLiteral("´") + FiltroValore + QStringLiteral("´"))
                               + tag("CampoFiltro", FiltroCampo));
    if (!Titolo.isEmpty())
        s += tag("Titolo", Titolo);
    if (!Posiziona.isEmpty()) {
        QString p;
        for (const auto &c : Posiziona)
            p += tag("Campo", tag("NomeCampo", c.first) + tag("ValoreCampo", c.second));
        s += tag("PosizionaCampo", p);
    }
    return tag("QXVForm", s);
}

inline bool QXVDescrittore::leggi(const QString &t, QXVDescrittore &d)
{
    using namespace qxvdescrittore_detail;
    d = QXVDescrittore();
    QString corpo, v;
    if (!elemento(t, "QXVForm", corpo) || !elemento(corpo, "NomeTabella", d.NomeTabella))
        return false;
    auto intero = [&](const char *name, int &out) {
        if (elemento(corpo, name, v))
            out = v.toInt();
    };
    intero("CodiceProgettoForm", d.CodiceProgettoForm);
    intero("SituazioneForm", d.SituazioneForm);
    intero("CodiceProgetto", d.CodiceProgetto);
    intero("SituazioneQXVGrid", d.SituazioneQXVGrid);
    if (elemento(corpo, "CampiRic", v)) {
        for (const QString &c : elementi(v, "CampoRic")) {
            QString nome, etichetta;
            elemento(c, "Nome", nome);
            elemento(c, "Etichetta", etichetta);
            d.CampiRic << qMakePair(nome, etichetta);
        }
    }
    elemento(corpo, "FocusIniziale", d.FocusIniziale);
    elemento(corpo, "Titolo", d.Titolo);
    if (elemento(corpo, "CampiRitorno", v))
        d.CampiRitorno = elementi(v, "CampoRitorno");
    if (elemento(corpo, "Filtro", v)) {
        d.ConFiltro = true;
        elemento(v, "Query", d.FiltroValore);
        const QString acuto = QStringLiteral("´");
        if (d.FiltroValore.startsWith(acuto) && d.FiltroValore.endsWith(acuto) && d.FiltroValore.size() >= 2)
            d.FiltroValore = d.FiltroValore.mid(1, d.FiltroValore.size() - 2);
        elemento(v, "CampoFiltro", d.FiltroCampo);
    }
    if (elemento(corpo, "PosizionaCampo", v)) {
        for (const QString &c : elementi(v, "Campo")) {
            QString nome, valore;
            elemento(c, "NomeCampo", nome);
            elemento(c, "ValoreCampo", valore);
            d.Posiziona << qMakePair(nome, valore);
        }
    }
    return !d.CampiRic.isEmpty() && !d.CampiRitorno.isEmpty();
}
