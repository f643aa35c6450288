// Searches through the sibling search form: the ten ready-made descriptors
// and the transport that loads the form's library by name at each search.

#include "contracts/QXVDescrittore.h"
#include "ledger/TDataModuleQuadrel.h"

#include "platform/core/Library.h"
#include "platform/ui/Interaction.h"

#include <vector>

namespace {

// One ready-made search as plain data. DescrittoreRicerca copies it into a descriptor and adds
// what depends on the call: the start values, the title and the filter.
struct Ricerca {
    const char *tabella;
    std::vector<std::pair<const char *, const char *>> campi;
    const char *focus;
    std::vector<const char *> ritorno;
    // Must hold at least one column, because DescrittoreRicerca takes the first one without a test
    // whenever a start value is given to a single-key search.
    std::vector<const char *> posiziona;
    // These two numbers go through Situazione before they reach the descriptor. No number appears
    // twice among the ten searches, so a new search needs a pair of its own.
    int situazioneForm;
    int situazioneGriglia;
};

// The entries are static, so the returned reference stays valid after the call. The first call
// builds all ten, whichever one it asks for.
const Ricerca &definizione(ledger::TipoRicerca t)
{
    static const Ricerca conto{"PCONTI",
                               {{"CODICE", "Codice"},
                                {"MASTRO", "Mastro"},
                                {"CONTO", "Conto"},
                                {"SOTTOCONTO", "Sottoconto"},
                                {"DESCRIZIONE", "Descrizione"},
                                {"NATURA", "Natura"}},
                               "CODICE", {"CODICE"}, {"CODICE"}, 7, 8};
    static const Ricerca causale{"CAUSALI", {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}}, "CODICE",
                                 {"CODICE"}, {"CODICE"}, 3, 4};
    static const Ricerca pagamento{"PAGAMENT", {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}}, "CODICE",
                                   {"CODICE"}, {"CODICE"}, 5, 6};
    static const Ricerca cliente{"CLIENTI", {{"CODICE", "Codice"}, {"RAGSOC", "Rag. Soc."}}, "CODICE", {"CODICE"},
                                 {"CODICE"}, 9, 10};
    static const Ricerca fornitore{"FORNITO", {{"CODICE", "Codice"}, {"RAGSOC", "Rag. Soc."}}, "CODICE", {"CODICE"},
                                   {"CODICE"}, 11, 12};
    // The one search with a two-column key: both columns are returned, and RicercaRegIva splits
    // them again.
    static const Ricerca regIva{"REGIVA",
                                {{"CODICE", "Tipo"}, {"NUMERO", "Numero"}, {"DESCRIZIONE", "Descrizione"}},
                                "CODICE", {"CODICE", "NUMERO"}, {"CODICE", "NUMERO"}, 13, 14};
    static const Ricerca codiceIva{"CODIVA",
                                   {{"CODICE", "Codice"},
                                    {"ALIQUOTA", "Aliquota"},
                                    {"DESCRIZIONERIDOTTA", "Descr. Ridotta"},
                                    {"DESCRIZIONEESTESA", "Descr. Estesa"}},
                                   "CODICE", {"CODICE"}, {"CODICE"}, 15, 16};
    // The user searches by title, but the key is ID, both for the answer and for the start
    // position. A start value therefore has to be an ID and not the beginning of a title.
    static const Ricerca cauPagC{"CAUPAGC", {{"TITOLO", "Titolo"}, {"DESCRIZIONE", "Descrizione"}}, "TITOLO", {"ID"},
                                 {"ID"}, 37, 42};
    static const Ricerca cauPagF{"CAUPAGF", {{"TITOLO", "Titolo"}, {"DESCRIZIONE", "Descrizione"}}, "TITOLO", {"ID"},
                                 {"ID"}, 39, 44};
    static const Ricerca ivaMesi{"IVAMESI", {{"ANNO", "Anno"}, {"MESE", "Mese"}}, "ANNO", {"ID"}, {"ID"}, 50, 51};
    switch (t) {
    case ledger::TipoRicerca::Conto: return conto;
    case ledger::TipoRicerca::Causale: return causale;
    case ledger::TipoRicerca::Pagamento: return pagamento;
    case ledger::TipoRicerca::Cliente: return cliente;
    case ledger::TipoRicerca::Fornitore: return fornitore;
    case ledger::TipoRicerca::RegIva: return regIva;
    case ledger::TipoRicerca::CodiceIva: return codiceIva;
    case ledger::TipoRicerca::CauPagC: return cauPagC;
    case ledger::TipoRicerca::CauPagF: return cauPagF;
    case ledger::TipoRicerca::IvaMesi: return ivaMesi;
    }
    // Reached only by a value that matches no case; the account search then stands in, since a
    // reference must be returned.
    return conto;
}

} // namespace

// Only builds the descriptor's text and opens nothing. An empty start value adds no position.
QString ledger::TDataModuleQuadrel::DescrittoreRicerca(ledger::TipoRicerca tipo, const QString &inizio, const QString &inizio2,
                                               int tipoConto) const
{
    const Ricerca &r = definizione(tipo);
    QXVDescrittore d;
    d.NomeTabella = QString::fromLatin1(r.tabella);
    d.CodiceProgettoForm = CodiceProgetto;
    d.SituazioneForm = Situazione(r.situazioneForm);
    d.CodiceProgetto = CodiceProgetto;
    d.SituazioneQXVGrid = Situazione(r.situazioneGriglia);
    for (const auto &c : r.campi)
        d.CampiRic << qMakePair(QString::fromLatin1(c.first), QString::fromUtf8(c.second));
    d.FocusIniziale = QString::fromLatin1(r.focus);
    for (const char *c : r.ritorno)
        d.CampiRitorno << QString::fromLatin1(c);
    // Level 0, 1 or 2 narrows the account search and gives it a title; any other value leaves it
    // unfiltered. The filter compares TIPO with what TipoContoToInt gives for the level, not with
    // the level itself.
    if (tipo == ledger::TipoRicerca::Conto && tipoConto >= 0 && tipoConto <= 2) {
        d.Titolo = tipoConto == 0   ? QStringLiteral("Ricerca mastri")
                   : tipoConto == 1 ? QStringLiteral("Ricerca conti")
                                    : QStringLiteral("Ricerca sottoconti");
        d.ConFiltro = true;
        d.FiltroValore = QString::number(TipoContoToInt(tipoConto));
        d.FiltroCampo = QStringLiteral("TIPO");
    }
    // A register is found by type and number together, so one without the other sets no position:
    // type "A" with an empty number starts as if neither had been given.
    if (tipo == ledger::TipoRicerca::RegIva) {
        if (!inizio.isEmpty() && !inizio2.isEmpty())
            d.Posiziona << qMakePair(QStringLiteral("CODICE"), inizio) << qMakePair(QStringLiteral("NUMERO"), inizio2);
    } else if (!inizio.isEmpty()) {
        d.Posiziona << qMakePair(QString::fromLatin1(r.posiziona.front()), inizio);
    }
    return d.testo();
}

void ledger::TDataModuleQuadrel::RicercaQXVForm(const QString &descrittore, QString &risposta)
{
    MostraRicercaQXV(m_session->GetNumUser(), descrittore, risposta);
}

// Gives the same kind of answer as RicercaQXVForm, but without a warning when the library or its
// function is missing.
void ledger::TDataModuleQuadrel::RicercaQXVFormDiretta(const QString &descrittore, QString &risposta)
{
    risposta = RicercaQXVSilenziosa(m_session->GetNumUser(), descrittore);
}

// A missing library, a missing function and an empty answer all return an empty string, so the
// caller cannot tell them apart. Only an exception during the call is reported to the user.
QString ledger::TDataModuleQuadrel::RicercaQXVSilenziosa(int utente, const QString &descrittore)
{
    // The function pointer below leads into this library, so the handle stays in scope until the
    // call is over.
    auto lib = platform::Library::load(QString::fromLatin1(OrvaneLibreria));
    if (!lib)
        return {};
    auto fn = reinterpret_cast<ShowQXVRicercheFormYFn>(lib->resolve(OrvaneFunzione));
    if (!fn)
        return {};
    try {
        // Filled with zeros so that a call that writes nothing reads as an empty answer. The size
        // handed over counts 16-bit units and not bytes.
        std::vector<char16_t> buffer(4096, u'\0');
        // Kept in a named variable because the function receives a bare pointer into it, which has
        // to stay valid during the call.
        const QByteArray testo = descrittore.toUtf8();
        fn(int32_t(utente), 0, testo.constData(), buffer.data(), int32_t(buffer.size()));
        // Forces an end within the buffer even if it was filled completely, so at most 4095 units
        // are read.
        buffer.back() = u'\0';
        return QString::fromUtf16(buffer.data());
    } catch (...) {
        ui::error(QStringLiteral("Errore nell'accesso alla DLL Orvane"));
        return {};
    }
}

// Clears the answer first, so each early return leaves it empty. The descriptor goes out as UTF-8
// and the answer comes back as UTF-16. Unlike RicercaQXVSilenziosa it catches no exception, so one
// raised by the call goes on to the caller.
void ledger::TDataModuleQuadrel::MostraRicercaQXV(int utente, const QString &descrittore, QString &risposta)
{
    risposta.clear();
    const QString libreria = QString::fromLatin1(OrvaneLibreria);
    const QString funzione = QString::fromLatin1(OrvaneFunzione);
    auto lib = platform::Library::load(libreria);
    if (!lib) {
        ui::message(ui::Kind::Warning, "Attenzione: file \"" + libreria + "\" mancante", ui::Ok, ui::Ok);
        return;
    }
    auto fn = reinterpret_cast<ShowQXVRicercheFormYFn>(lib->resolve(OrvaneFunzione));
    if (!fn) {
        ui::message(ui::Kind::Warning,
                    "Attenzione: funzione \"" + funzione + "\" non trovata nel file \"" + libreria + "\"", ui::Ok,
                    ui::Ok);
        return;
    }
    std::vector<char16_t> buffer(4096, u'\0');
    const QByteArray testo = descrittore.toUtf8();
    fn(int32_t(utente), 0, testo.constData(), buffer.data(), int32_t(buffer.size()));
    buffer.back() = u'\0';
    const QString r = QString::fromUtf16(buffer.data());
    if (!r.isEmpty())
        risposta = r;
}

// The descriptor is complete before the answer is cleared, so the same string may serve as start
// and result. When nothing is picked, codice ends up empty and does not keep its old value.
void ledger::TDataModuleQuadrel::RicercaConto(const QString &inizio, int tipoConto, QString &codice)
{
    RicercaQXVForm(DescrittoreRicerca(ledger::TipoRicerca::Conto, inizio, QString(), tipoConto), codice);
}

void ledger::TDataModuleQuadrel::RicercaCausale(const QString &inizio, QString &codice)
{
    RicercaQXVForm(DescrittoreRicerca(ledger::TipoRicerca::Causale, inizio), codice);
}

void ledger::TDataModuleQuadrel::RicercaPagamento(const QString &inizio, QString &codice)
{
    RicercaQXVForm(DescrittoreRicerca(ledger::TipoRicerca::Pagamento, inizio), codice);
}

void ledger::TDataModuleQuadrel::RicercaCliente(const QString &inizio, QString &codice)
{
    RicercaQXVForm(DescrittoreRicerca(ledger::TipoRicerca::Cliente, inizio), codice);
}

void ledger::TDataModuleQuadrel::RicercaFornitore(const QString &inizio, QString &codice)
{
    RicercaQXVForm(DescrittoreRicerca(ledger::TipoRicerca::Fornitore, inizio), codice);
}

// Both arguments are start values going in and results coming out. The descriptor has to be built
// before they are cleared, or the position would be lost. When nothing is picked both stay empty.
bool ledger::TDataModuleQuadrel::RicercaRegIva(QString &tipo, QString &numero)
{
    const QString descrittore = DescrittoreRicerca(ledger::TipoRicerca::RegIva, tipo, numero);
    tipo.clear();
    numero.clear();
    QString risposta;
    RicercaQXVForm(descrittore, risposta);
    if (risposta.isEmpty())
        return false;
    const int p = risposta.indexOf(';');
    // The answer "A;3" gives type "A" and number "3". Without a semicolon the whole answer is
    // taken as the number and the type stays empty.
    if (p < 0) {
        numero = risposta;
    } else {
        tipo = risposta.left(p);
        numero = risposta.mid(p + 1);
    }
    return true;
}

void ledger::TDataModuleQuadrel::RicercaCodiceIva(const QString &inizio, QString &codice)
{
    RicercaQXVForm(DescrittoreRicerca(ledger::TipoRicerca::CodiceIva, inizio), codice);
}

// The start value is compared with ID, not with the title on show, and the answer is an ID as
// well.
void ledger::TDataModuleQuadrel::RicercaCauPagC(const QString &inizio, QString &id)
{
    RicercaQXVForm(DescrittoreRicerca(ledger::TipoRicerca::CauPagC, inizio), id);
}

void ledger::TDataModuleQuadrel::RicercaCauPagF(const QString &inizio, QString &id)
{
    RicercaQXVForm(DescrittoreRicerca(ledger::TipoRicerca::CauPagF, inizio), id);
}

// Year and month are what the user sees, but the start value and the answer are the row's ID.
void ledger::TDataModuleQuadrel::RicercaIvaMesi(const QString &inizio, QString &id)
{
    RicercaQXVForm(DescrittoreRicerca(ledger::TipoRicerca::IvaMesi, inizio), id);
}
