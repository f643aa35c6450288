/*
 * Prints query results, or ready-made text pages, through a report engine and shows the preview. A
 * print opens a job, defines its variables and fields, starts the project through avvia, sends the
 * rows, and ends in chiudi. Fields are defined once before the start, with empty or sample values,
 * and again for each row. Both avvia on failure and chiudi close the job, so a caller must not
 * close it again. All steps act on the one engine in m_motore, whose state carries over from call
 * to call.
 */
#include "querytool/windows/StampaQuery.h"
#include "platform/core/FileCompleto.h"

#include "platform/core/Paths.h"
#include "platform/report/Engine.h"
#include "platform/report/QtEngine.h"
#include "platform/ui/Interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>

#include <algorithm>

namespace querytool {

// --- files ---------------------------------------------------------------------------

QString CartellaReport(const QString &cartellaProgramma)
{
    const QString base = platform::withSlash(platform::normalizePath(cartellaProgramma));
    const QString trovata = platform::findCaseInsensitive(base + QStringLiteral("Report"));
    // A match counts only if it is a directory. Otherwise the exact name "Report" is used and
    // created below.
    const QString cartella = QFileInfo(trovata).isDir() ? trovata : base + QStringLiteral("Report");
    QDir().mkpath(cartella);
    return platform::withSlash(cartella);
}

QString FileProgetto(const QString &cartellaReport, const QString &nome)
{
    return platform::findCaseInsensitive(platform::withSlash(cartellaReport) + nome);
}

QString ModelloTesto(const QString &cartellaReport)
{
    const QString file = FileProgetto(cartellaReport, QStringLiteral("TEXT.lst"));
    // An existing template is left alone, so changes made to it in the designer survive; it is
    // written only when the file is missing.
    if (!QFileInfo::exists(file))
        platform::scriviFileCompleto(file, ProgettoStandard(QFont(QStringLiteral("Courier New"), 6.5)).toUtf8());
    return file;
}

// --- prints ---------------------------------------------------------------------------

StampaQuery::StampaQuery(QWidget *padre, report::Engine *motore) : m_padre(padre), m_motore(motore)
{
    // m_motore is the pointer used everywhere. m_proprio holds an engine only when the caller gave
    // none, so a caller's engine is never deleted here.
    if (!m_motore) {
        m_proprio = std::make_unique<report::QtEngine>();
        m_motore = m_proprio.get();
    }
}

// Defined here because the header only declares report::Engine in advance, and unique_ptr needs
// the complete type to delete it.
StampaQuery::~StampaQuery() = default;

namespace {
// The type must agree between the definition before the start and the later rows, so it is taken
// from the field's kind and not from the value. A kind not listed goes as text.
int tipoEngine(const db::FieldInfo &f)
{
    switch (f.kind) {
    case db::FieldKind::SmallInt:
    case db::FieldKind::Integer:
    case db::FieldKind::BigInt:
    case db::FieldKind::Float:
    case db::FieldKind::Decimal:
        return report::ll::TypeNumber;
    case db::FieldKind::Date:
        return report::ll::TypeDate;
    default:
        return report::ll::TypeText;
    }
}

QVariant valoreEngine(const QVariant &v, int tipo)
{
    // An empty value is the engine's null (an empty date prints empty), never
    // a value left undefined, which the engine takes for an unknown name.
    if (v.isNull() || !v.isValid())
        return tipo == report::ll::TypeText ? QVariant(QString()) : QVariant::fromValue(nullptr);
    if (tipo == report::ll::TypeNumber) {
        if (v.typeId() == qMetaTypeId<platform::Importo>())
            return v.value<platform::Importo>().toDouble();
        if (v.typeId() == qMetaTypeId<db::Decimal>())
            return v.value<db::Decimal>().toDouble();
        return v.toDouble();
    }
    if (tipo == report::ll::TypeDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// The text form for engines that take no typed values. It expects a value already passed through
// valoreEngine, so numbers are plain doubles here. Seventeen significant digits let a double be
// read back unchanged. A date becomes its days from 30 December 1899: 1 January 1900 gives 2.
QString testoEngine(const QVariant &v, int tipo)
{
    if (v.isNull())
        return QString();
    if (tipo == report::ll::TypeNumber)
        return QString::number(v.toDouble(), 'g', 17);
    if (tipo == report::ll::TypeDate)
        return QString::number(QDate(1899, 12, 30).daysTo(v.toDate()));
    return v.toString();
}
} // namespace

// Defines a variable, typed or as text according to what the engine accepts. Both ways start from
// valoreEngine, so empty values are treated alike; campo does the same for fields.
void StampaQuery::variabile(const QString &nome, const QVariant &valore, int tipo)
{
    const QVariant v = valoreEngine(valore, tipo);
    if (m_motore->acceptsTypedValues())
        m_motore->DefineVariableValue(nome, v);
    else
        m_motore->DefineVariableExt(nome, testoEngine(v, tipo), tipo);
}

void StampaQuery::campo(const QString &nome, const QVariant &valore, int tipo)
{
    const QVariant v = valoreEngine(valore, tipo);
    if (m_motore->acceptsTypedValues())
        m_motore->DefineFieldValue(nome, v);
    else
        m_motore->DefineFieldExt(nome, testoEngine(v, tipo), tipo);
}

// Defines the whole set of fields for one row. With riga null every column is empty, which serves
// both for declaring the fields before the start and for the totals row, where only the "Totale."
// fields carry figures. somme must have one entry per column of the source, in the same order.
void StampaQuery::campiRecord(const SorgenteStampa &s, const std::vector<QVariant> *riga, const QString &tipoRiga,
                              const std::vector<double> &somme)
{
    for (size_t i = 0; i < s.colonne.size(); ++i) {
        const ColonnaStampa &c = s.colonne[i];
        // A column whose index lies beyond the row's end prints as empty.
        const QVariant v = riga && size_t(c.indice) < riga->size() ? (*riga)[size_t(c.indice)] : QVariant();
        campo(c.campo.name, v, tipoEngine(c.campo));
    }
    campo(QStringLiteral("TipoRiga"), tipoRiga, report::ll::TypeText);
    // Total fields exist only for columns that are marked for a total and can be summed.
    // StampaAvanzata applies the same two conditions when it adds, so the two must change
    // together.
    if (s.conTotali())
        for (size_t i = 0; i < s.colonne.size(); ++i)
            if (s.colonne[i].totale && Sommabile(s.colonne[i].campo))
                campo(QStringLiteral("Totale.") + s.colonne[i].campo.name, somme[i], report::ll::TypeNumber);
}

// Starts the project and asks for the print options. On false the job is already closed and the
// caller just returns. Fields and variables must be defined before this call, since the project is
// started against them.
bool StampaQuery::avvia(const QString &progetto, const QString &messaggioMancante)
{
    if (!QFileInfo(progetto).isFile()) {
        ui::warning(messaggioMancante);
        m_motore->JobClose();
        return false;
    }
    if (m_motore->PrintStart(report::ll::ProjectList, progetto, report::ll::DestPreview) < 0) {
        ui::warning(QStringLiteral("Attenzione: il file ") + progetto +
                    QStringLiteral(" non è un report valido per questa query\nSugg.: controllare i campi con totali alla "
                                   "fine.\n\n") +
                    m_motore->lastError());
        m_motore->JobClose();
        return false;
    }
    m_motore->PrintSetOption(report::ll::OptionCopies, report::ll::OptionHidden);
    if (m_motore->PrintOptionsDialog(m_padre, QStringLiteral("Configurazione parametri di stampa")) != 0) {
        // The print has already started when the options are cancelled, so it is aborted and ended
        // before the job is closed.
        m_motore->PrintAbort();
        m_motore->PrintEnd(0);
        m_motore->JobClose();
        return false;
    }
    return true;
}

// Finishes the table, ends the print and shows the preview if mostra is true. With mostra false
// the print is aborted first, so nothing is displayed.
void StampaQuery::chiudi(bool mostra, const QString &progetto, const QString &titolo)
{
    // The end of the table can itself ask to be repeated, so the call goes on until the engine no
    // longer answers RepeatData.
    while (m_motore->PrintFieldsEnd() == report::ll::RepeatData) {
    }
    if (!mostra)
        m_motore->PrintAbort();
    const int fine = m_motore->PrintEnd(0);
    if (mostra && fine >= 0) {
        m_motore->PreviewTitle(titolo.trimmed().isEmpty() ? QStringLiteral("Stampa query") : titolo.trimmed());
        m_motore->PreviewDisplay(progetto, QString(), m_padre);
        // The preview files are deleted only after PreviewDisplay returns.
        m_motore->PreviewDeleteFiles(progetto, QString());
    } else if (fine < 0 && fine != report::ll::UserAbort) {
        ui::error(m_motore->lastError());
    }
    m_motore->JobClose();
}

bool StampaQuery::StampaAvanzata(const SorgenteStampa &s, const QString &progetto, const QString &titolo,
                                 const QString &note, bool numeraPagine, int bande)
{
    const bool totali = s.conTotali();
    std::vector<double> somme(s.colonne.size(), 0.0);
    // esatte holds the sums kept as Importo and somme the doubles handed to the engine. Both are
    // indexed by column position in s.colonne, not by c.indice, which is the position in the row
    // read.
    std::vector<platform::Importo> esatte(s.colonne.size());
    m_motore->JobOpen();
    auto variabili = [&] {
        variabile(QStringLiteral("NumeraPagine"), numeraPagine ? QStringLiteral("Si") : QStringLiteral("No"),
                  report::ll::TypeText);
        variabile(QStringLiteral("Titolo"), titolo, report::ll::TypeText);
        variabile(QStringLiteral("Note"), note, report::ll::TypeText);
    };
    variabili();
    campiRecord(s, nullptr, TipoRigaBanda(false, 0), somme);
    if (!avvia(progetto, QStringLiteral("Attenzione: file ") + progetto +
                             QStringLiteral(" non trovato, impossibile continuare")))
        return false;
    int esito = m_motore->Print();
    bool annullato = esito == report::ll::UserAbort;
    // Sends the current row. On RepeatData the variables are defined again, Print is called and
    // the same row is offered once more; the fields still hold it, as nothing redefines them in
    // between. The result is the first answer other than RepeatData.
    auto stampa = [&] {
        int r = m_motore->PrintFields();
        while (r == report::ll::RepeatData) {
            variabili();
            m_motore->Print();
            r = m_motore->PrintFields();
        }
        return r;
    };
    // A bande of zero or less still prints one band.
    for (int banda = 0; banda < std::max(1, bande) && !annullato; ++banda) {
        // Each further band of columns starts a page of its own and prints
        // every record again, with its totals.
        if (banda > 0) {
            // Sums start over because the records are read again. Without this, three rows of 10
            // would total 60 at the end of the second band instead of 30. Both vectors are
            // cleared, since somme is rewritten from esatte.
            std::fill(somme.begin(), somme.end(), 0.0);
            std::fill(esatte.begin(), esatte.end(), platform::Importo());
            variabili();
            if (m_motore->Print() == report::ll::UserAbort) {
                annullato = true;
                break;
            }
        }
        // A source whose read is stopped prints nothing.
        const bool letta = s.scorri([&](const std::vector<QVariant> &riga) {
            if (totali)
                for (size_t i = 0; i < s.colonne.size(); ++i) {
                    const ColonnaStampa &c = s.colonne[i];
                    // A null value is skipped and leaves the sum as it was.
                    if (!c.totale || !Sommabile(c.campo) || size_t(c.indice) >= riga.size() ||
                        riga[size_t(c.indice)].isNull())
                        continue;
                    const QVariant &v = riga[size_t(c.indice)];
                    // Float columns, and Decimal columns with more decimals than Importo keeps,
                    // are added as doubles. The others are added as Importo and converted after
                    // each step, so the rounding of doubles does not build up.
                    const bool esatta = c.campo.kind != db::FieldKind::Float &&
                                        !(c.campo.kind == db::FieldKind::Decimal &&
                                          c.campo.decimals() > platform::Importo::Decimals);
                    if (esatta) {
                        esatte[i] += db::toImporto(v);
                        somme[i] = esatte[i].toDouble();
                    } else {
                        somme[i] += v.toDouble();
                    }
                }
            // The sums already include this row, so a total field printed on a record line is a
            // running total.
            campiRecord(s, &riga, TipoRigaBanda(false, banda), somme);
            if (stampa() == report::ll::UserAbort) {
                annullato = true;
                return false;
            }
            return true;
        });
        // An unfinished read counts as cancelled: the totals row is skipped and chiudi aborts
        // instead of showing part of the data.
        annullato = annullato || !letta;
        if (!annullato && totali) {
            campiRecord(s, nullptr, TipoRigaBanda(true, banda), somme);
            annullato = stampa() == report::ll::UserAbort;
        }
    }
    chiudi(!annullato, progetto, titolo);
    return !annullato;
}

bool StampaQuery::StampaPagine(const std::vector<GeneratorePagine::Pagina> &pagine, const QString &progetto,
                               const QString &messaggioMancante, const QString &titolo)
{
    m_motore->JobOpen();
    // These first values only declare the names and types before the project starts; the loop
    // below replaces them.
    variabile(QStringLiteral("NumeroPagina"), 1, report::ll::TypeNumber);
    campo(QStringLiteral("NumeroPagina"), 1, report::ll::TypeNumber);
    campo(QStringLiteral("NumeroRiga"), 1, report::ll::TypeNumber);
    // TipoRiga is a number left null here, while StampaAvanzata defines it as text.
    campo(QStringLiteral("TipoRiga"), QVariant(), report::ll::TypeNumber);
    campo(QStringLiteral("Descrizione"), QString(), report::ll::TypeText);
    if (!avvia(progetto, messaggioMancante))
        return false;
    bool annullato = false;
    for (const auto &p : pagine) {
        variabile(QStringLiteral("NumeroPagina"), p.numero, report::ll::TypeNumber);
        // Each page is begun with its own Print, after its number has been set.
        if (m_motore->Print() == report::ll::UserAbort) {
            annullato = true;
            break;
        }
        for (int i = 0; i < p.righe.size() && !annullato; ++i) {
            campo(QStringLiteral("NumeroPagina"), p.numero, report::ll::TypeNumber);
            // Row numbers start from 1 again on each page.
            campo(QStringLiteral("NumeroRiga"), i + 1, report::ll::TypeNumber);
            campo(QStringLiteral("TipoRiga"), QVariant(), report::ll::TypeNumber);
            campo(QStringLiteral("Descrizione"), p.righe[i], report::ll::TypeText);
            int r = m_motore->PrintFields();
            // The row is offered again after Print for as long as the engine asks for it.
            while (r == report::ll::RepeatData) {
                m_motore->Print();
                r = m_motore->PrintFields();
            }
            annullato = r == report::ll::UserAbort;
        }
        if (annullato)
            break;
    }
    chiudi(!annullato, progetto, titolo);
    return !annullato;
}

// Opens the designer with the same names a print defines, so that expressions in the project can
// find them. Without a source, or for a text project, only a sample Descrizione is defined.
void StampaQuery::Edita(const QString &progetto, const SorgenteStampa *s, bool tipoTesto)
{
    m_motore->JobOpen();
    if (tipoTesto || !s) {
        campo(QStringLiteral("Descrizione"), QStringLiteral("Riga di prova"), report::ll::TypeText);
    } else {
        variabile(QStringLiteral("NumeraPagine"), QStringLiteral("Si"), report::ll::TypeText);
        variabile(QStringLiteral("Titolo"), QString(), report::ll::TypeText);
        variabile(QStringLiteral("Note"), QString(), report::ll::TypeText);
        // The record type is that of the first band, and every total is shown as zero.
        campiRecord(*s, nullptr, TipoRigaBanda(false, 0), std::vector<double>(s->colonne.size(), 0.0));
    }
    m_motore->DefineLayout(m_padre, QStringLiteral("Design Lists"), report::ll::ProjectList, progetto);
    m_motore->JobClose();
}

} // namespace querytool
