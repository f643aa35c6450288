// Sale and public price histories: dated rows of one list of LISTSCDTNET
// per article, kept in step with the article master's prices.
//
// Each operation writes in a transaction of its own and commits it: the
// session's main transaction, which the windows share, is never committed
// here. A synchronisation without its commit flag leaves its writes in the
// caller's work instead, for the caller to commit.

#include "framework/session/TTabXForm.h"
#include "platform/core/Formats.h"
#include "stock/TDataModuleMagF.h"

#include <stdexcept>

namespace {

// apriRigaStorico receives these in pairs, the first for ending the old row, the second for
// inserting the new one. E2 and E5 also report a failed change of a price already in the list.
const QString E1 = QStringLiteral("Errore interno durante il settaggio della data fine validità per il prezzo vendita in vigore");
const QString E2 = QStringLiteral("Errore interno durante l'inserimento del prezzo vendita nel listino");
const QString E3 = QStringLiteral("Errore interno durante la riassegnazione del prezzo vendita");
const QString E4 =
    QStringLiteral("Errore interno durante il settaggio della data fine validità per il prezzo al pubblico in vigore");
const QString E5 = QStringLiteral("Errore interno durante l'inserimento del prezzo al pubblico nel listino");

// This call's writes: undone on failure, committed on success when they
// are the call's own (see TDataModuleMagF::UnitaScrittura).
class ScritturaStorico {
public:
    explicit ScritturaStorico(stock::TDataModuleMagF &m, bool propria = true) : m_m(m), m_unita(m, propria) {}
    // Meant as the last step on each way out: it turns the outcome into the undo or the
    // confirmation and passes it back as the caller's result.
    bool chiudi(bool ok)
    {
        if (!ok) {
            m_unita.annulla();
            return false;
        }
        // A failed commit is shown to the user and becomes false, so callers see it like any other
        // failure and no db::Error leaves from here.
        try {
            m_unita.conferma();
        } catch (const db::Error &e) {
            m_m.Interlocutore().Errore(e.message());
            return false;
        }
        return true;
    }

private:
    stock::TDataModuleMagF &m_m;
    stock::TDataModuleMagF::UnitaScrittura m_unita;
};

QString oggiTesto() { return fmt::dateToStr(stock::TDataModuleMagF::oggi()); }

// Opens a history row from today: the row in force (when it has a start)
// ends yesterday, the new one runs to the day before the next later start.
bool apriRigaStorico(stock::TDataModuleMagF &m, const QString &codice, const QString &estensione, const QString &lista,
                     const QString &prezzo, const QString &erroreFine, const QString &erroreInserimento)
{
    // An article the master lacks: told once, nothing ended or written.
    if (!m.ArticoloInAnagrafica(codice, estensione))
        return false;
    // Read once, so that the end of the old row and the start of the new one are reckoned from the
    // same day even if midnight passes in between.
    const QDate oggi = stock::TDataModuleMagF::oggi();
    QString inizio;
    m.VerificaDataInizioValiditaListSc(codice, estensione, lista, oggi, inizio);
    // With today 10 March the old row ends on 9 March. The callers come here only when that row
    // does not start today; otherwise it would end before its own start.
    if (!inizio.isEmpty() && !m.SettaDataFineValiditaListSc(codice, estensione, lista, oggi, oggi.addDays(-1))) {
        m.Interlocutore().Errore(erroreFine);
        return false;
    }
    QString fine;
    m.ProponiDataFineValiditaListSc(codice, estensione, lista, oggi, fine);
    // If this fails the old row has already been ended; the false returned goes to chiudi, which
    // undoes that too.
    if (!m.SettaPrezzoInListSc(codice, estensione, lista, prezzo, fmt::dateToStr(oggi), fine)) {
        m.Interlocutore().Errore(erroreInserimento);
        return false;
    }
    return true;
}

// Whether the row in force today starts today.
bool iniziaOggi(stock::TDataModuleMagF &m, const QString &codice, const QString &estensione, const QString &lista)
{
    QString inizio;
    m.VerificaDataInizioValiditaListSc(codice, estensione, lista, stock::TDataModuleMagF::oggi(), inizio);
    // Compared as text, so both sides must use the format of fmt::dateToStr. An empty start, with
    // no dated row in force, differs from today and leads to a new row.
    return inizio == oggiTesto();
}

} // namespace

// A first change of the day opens a new history row. When today's row exists already, the user may
// overwrite its price; otherwise the price in the list wins and is reassigned to the article.
bool stock::TDataModuleMagF::AggiornaStoricoPrezziVendita(const QString &codice, const QString &estensione,
                                                   const QString &lista, const QString &prezzo, bool chiedi)
{
    ScritturaStorico w(*this);
    if (!iniziaOggi(*this, codice, estensione, lista))
        return w.chiudi(apriRigaStorico(*this, codice, estensione, lista, prezzo, E1, E2));
    // The listed price serves twice, in the question and as the value reassigned if the answer is
    // no.
    const QString p = fmt::floatToStr(PrezzoDaListSc(codice, estensione, lista, oggi()));
    // Stays false when no question is asked, so with `chiedi` false the new price is dropped and
    // the listed one reassigned, and the call still succeeds.
    bool cambia = false;
    if (chiedi)
        cambia = Interlocutore().Chiedi(
            {QStringLiteral("Nel listino è già presente il prezzo vendita %1 con data inizio validità %2. "
                            "Confermi cambio prezzo?")
                 .arg(p, oggiTesto()),
             true, true});
    if (cambia) {
        if (!ModificaPrezzoInListSc(codice, estensione, lista, prezzo, oggi())) {
            Interlocutore().Errore(E2);
            return w.chiudi(false);
        }
    } else if (!RiassegnaPrezzoVendita(codice, estensione, p)) {
        Interlocutore().Errore(E3);
        return w.chiudi(false);
    }
    return w.chiudi(true);
}

// Overwrites today's row without asking, where AggiornaStoricoPrezziVendita would ask or keep the
// listed price.
bool stock::TDataModuleMagF::AggiornaStoricoPrezziVenditaForza(const QString &codice, const QString &estensione,
                                                        const QString &lista, const QString &prezzo)
{
    ScritturaStorico w(*this);
    if (!iniziaOggi(*this, codice, estensione, lista))
        return w.chiudi(apriRigaStorico(*this, codice, estensione, lista, prezzo, E1, E2));
    if (!ModificaPrezzoInListSc(codice, estensione, lista, prezzo, oggi())) {
        Interlocutore().Errore(E2);
        return w.chiudi(false);
    }
    return w.chiudi(true);
}

// When today's row exists the list is left as it is, and `prezzo`, not the listed price, is
// reassigned to the article.
bool stock::TDataModuleMagF::AssegnaStoricoPrezziVendita(const QString &codice, const QString &estensione,
                                                  const QString &lista, const QString &prezzo)
{
    ScritturaStorico w(*this);
    if (!iniziaOggi(*this, codice, estensione, lista))
        return w.chiudi(apriRigaStorico(*this, codice, estensione, lista, prezzo, E1, E2));
    if (!RiassegnaPrezzoVendita(codice, estensione, prezzo)) {
        Interlocutore().Errore(E3);
        return w.chiudi(false);
    }
    return w.chiudi(true);
}

// Without `sovrascrivi` an existing row of today is kept and the call returns true with nothing
// written, so true does not prove that `prezzo` is in the list.
bool stock::TDataModuleMagF::AggiornaStoricoPrezziPubblico(const QString &codice, const QString &estensione,
                                                    const QString &lista, const QString &prezzo, bool sovrascrivi)
{
    ScritturaStorico w(*this);
    if (!iniziaOggi(*this, codice, estensione, lista))
        return w.chiudi(apriRigaStorico(*this, codice, estensione, lista, prezzo, E4, E5));
    if (sovrascrivi && !ModificaPrezzoInListSc(codice, estensione, lista, prezzo, oggi())) {
        Interlocutore().Errore(E5);
        return w.chiudi(false);
    }
    return w.chiudi(true);
}

namespace {

// Which of the article's prices is brought back to the listed one when the two differ; Nessuno
// leaves the difference standing.
enum class Riallinea { Vendita, ListinoFornitore, Nessuno };

// The list wins wherever it has a price: the article is then realigned to it. Only when the listed
// price is 0 does `prezzo` go the other way and open a row from today.
bool sincronizza(stock::TDataModuleMagF &m, const QString &codice, const QString &estensione, const QString &prezzo,
                 const QString &lista, bool conferma, Riallinea riallinea)
{
    ScritturaStorico w(m, conferma);
    const QDate oggi = stock::TDataModuleMagF::oggi();
    const QString p = fmt::floatToStr(m.PrezzoDaListSc(codice, estensione, lista, oggi));
    bool ok = true;
    if (p == QLatin1String("0")) {
        // An empty price with nothing in the list is no error: nothing is written and the result
        // is true.
        if (!prezzo.trimmed().isEmpty()) {
            bool numero = false;
            const double valore = fmt::strToFloat(prezzo, &numero);
            // Thrown before any write of this call, and as a runtime_error, so a caller that
            // catches only db::Error will not stop it.
            if (!numero)
                throw std::runtime_error(
                    QStringLiteral("'%1' non è un valore numerico valido").arg(prezzo).toStdString());
            // Zero, negative and vanishingly small prices open no row. A price of 0 with a list at
            // 0 thus ends as success without a write.
            if (valore > 0.0000001) {
                QString fine;
                m.ProponiDataFineValiditaListSc(codice, estensione, lista, oggi, fine);
                // Unlike apriRigaStorico, no earlier row is ended and no message is shown; a
                // failure appears only in the result.
                ok = m.SettaPrezzoInListSc(codice, estensione, lista, prezzo, fmt::dateToStr(oggi), fine);
            }
        }
    } else if (p != prezzo) {
        // The difference was judged on the texts, so the same number written another way also
        // counts as different and is reassigned.
        if (riallinea == Riallinea::Vendita)
            ok = m.RiassegnaPrezzoVendita(codice, estensione, p);
        else if (riallinea == Riallinea::ListinoFornitore)
            ok = m.RiassegnaPrezzoListinoForn(codice, estensione, p);
    }
    // With `conferma` false the writes remain in the caller's work, so true then means done but
    // not yet committed.
    return w.chiudi(ok);
}

} // namespace

// A price that differs from the list is replaced on the article through RiassegnaPrezzoVendita.
bool stock::TDataModuleMagF::SincStoricoVendita(const QString &codice, const QString &estensione, const QString &prezzo,
                                         const QString &lista, bool conferma)
{
    return sincronizza(*this, codice, estensione, prezzo, lista, conferma, Riallinea::Vendita);
}

// Same path, but a difference is settled through RiassegnaPrezzoListinoForn.
bool stock::TDataModuleMagF::SincStoricoPubbl(const QString &codice, const QString &estensione, const QString &prezzo,
                                       const QString &lista, bool conferma)
{
    return sincronizza(*this, codice, estensione, prezzo, lista, conferma, Riallinea::ListinoFornitore);
}

// Can only add a missing price to the list: when the two differ it changes neither and returns
// true if the closing succeeds.
bool stock::TDataModuleMagF::SincStoricoPubblico(const QString &codice, const QString &estensione, const QString &prezzo,
                                          const QString &lista, bool conferma)
{
    return sincronizza(*this, codice, estensione, prezzo, lista, conferma, Riallinea::Nessuno);
}
