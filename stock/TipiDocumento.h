#pragma once
// The kinds of documents whose headers and rows this area keeps, and the
// side (customers' or suppliers') that chooses an invoice's tables. The
// headers' writer (stock::ScritturaDocumenti) and the rows' writer
// (stock::ScritturaRigheDocumenti) take these and map them to their tables
// themselves (TabellaTestate, TabellaRighe), so no caller's text is put into
// their statements.

#include "platform/db/Database.h"

#include <QString>

#include <optional>

namespace stock {

enum class Documento {
    Ddt,             // DDT: delivery note
    DdtCarico,       // DDTCAR: goods-in note
    Fattura,         // FATTURE: sales invoice
    FatturaCarico,   // FATTURECAR: purchase invoice
    Corrispettivo,   // CORRISP: receipt
    OrdineCliente,   // ORDC: customer order
    OrdineFornitore, // ORDF: supplier order
};

// The customers' (sales) or the suppliers' (purchases) side.
enum class Lato { Clienti, Fornitori };
inline Lato LatoDi(bool acquisti) { return acquisti ? Lato::Fornitori : Lato::Clienti; }
inline Documento FatturaDi(Lato lato) { return lato == Lato::Fornitori ? Documento::FatturaCarico : Documento::Fattura; }

// The headers' table of a kind.
inline QString TabellaTestate(Documento d)
{
    switch (d) {
    case Documento::Ddt: return QStringLiteral("DDT");
    case Documento::DdtCarico: return QStringLiteral("DDTCAR");
    case Documento::Fattura: return QStringLiteral("FATTURE");
    case Documento::FatturaCarico: return QStringLiteral("FATTURECAR");
    case Documento::Corrispettivo: return QStringLiteral("CORRISP");
    case Documento::OrdineCliente: return QStringLiteral("ORDC");
    case Documento::OrdineFornitore: return QStringLiteral("ORDF");
    }
    throw db::Error(QStringLiteral("tipo di documento non previsto"));
}

// The kind whose headers' table is `testata`, for a name that comes from
// data (a caller's argument); another name throws db::Error.
inline Documento DocumentoDi(const QString &testata)
{
    for (Documento d : {Documento::Ddt, Documento::DdtCarico, Documento::Fattura, Documento::FatturaCarico,
                        Documento::Corrispettivo, Documento::OrdineCliente, Documento::OrdineFornitore})
        if (testata == TabellaTestate(d))
            return d;
    throw db::Error(QStringLiteral("tabella dei documenti non prevista: %1").arg(testata));
}

// The rows' table of a kind whose rows the rows' writer keeps; an order's
// rows (RIGHEORDC, RIGHEORDF) have a writer of their own: asking for them
// throws db::Error.
inline QString TabellaRighe(Documento d)
{
    switch (d) {
    case Documento::Ddt: return QStringLiteral("RIGHEDDT");
    case Documento::DdtCarico: return QStringLiteral("RIGHEDDTCAR");
    case Documento::Fattura: return QStringLiteral("RIGHE");
    case Documento::FatturaCarico: return QStringLiteral("RIGHEFATTURECAR");
    case Documento::Corrispettivo: return QStringLiteral("RCORRISP");
    case Documento::OrdineCliente:
    case Documento::OrdineFornitore: break;
    }
    throw db::Error(QStringLiteral("tabella dei documenti non prevista: righe di %1").arg(TabellaTestate(d)));
}

// The kind whose rows' table is `righe`, for a name that comes from data
// (a caller's argument): none for any other name, an order's rows among
// them.
inline std::optional<Documento> DocumentoDiRighe(const QString &righe)
{
    for (Documento d :
         {Documento::Ddt, Documento::DdtCarico, Documento::Fattura, Documento::FatturaCarico, Documento::Corrispettivo})
        if (righe == TabellaRighe(d))
            return d;
    return std::nullopt;
}

// Whether the purchases' side keeps `d` (its party a supplier).
inline bool DiFornitori(Documento d)
{
    return d == Documento::DdtCarico || d == Documento::FatturaCarico || d == Documento::OrdineFornitore;
}

} // namespace stock
