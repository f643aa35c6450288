/*
 * Checks the instalments picked for a RiBa flow and gathers what is wrong with them as messages,
 * each blocking or not. CheckDiscrepanzeDatiBancari compares an instalment's bank data with the
 * customer's record and gives warnings alone; CheckRiBa first requires our bank and the company's
 * data, throwing ErroreControlloRiba at the first fault, then goes through the instalments. Each
 * check has one form that loads the session and one that takes rows already loaded, so a caller
 * can load once for both. ContieneBloccanti then tells whether the list holds anything that
 * blocks.
 */
#include "schedule/ControlliRiba.h"

#include "schedule/FlussoRiba.h"
#include "schedule/TDataModuleScadPagF.h"

#include "platform/db/Database.h"


namespace schedule {

// An empty list, or one of warnings alone, gives false.
bool ContieneBloccanti(const ArrayOfSegnalazioniScad &segnalazioni)
{
    for (const TSegnalazioniScad &s : segnalazioni)
        if (s.Bloccante)
            return true;
    return false;
}

namespace {

using schedule::RigaSessioneRiba;

QString virgolette(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Turns the apostrophe into the acute accent character, so that two spellings of a bank differing
// just in that compare as equal. It works on a copy: the messages quote the text as it was stored.
QString accento(QString s) { return s.replace(QLatin1Char('\''), QChar(0x00B4)); }

// `x` may be null when no row was found for a key; the document's fields then keep their defaults.
// The party's code is passed apart because it must be available in that case too.
TSegnalazioniScad notizia(const RigaSessioneRiba *x, const QString &persona, const QString &messaggio,
                          bool bloccante)
{
    TSegnalazioniScad s;
    if (x) {
        s.DataDocumento = x->rata.dataDocumento;
        s.NumeroDocumento = x->rata.numeroDocumento;
        s.NumeroRata = x->rata.numeroRata;
    }
    s.CodicePersona = persona;
    s.Messaggio = messaggio;
    s.Bloccante = bloccante;
    return s;
}

} // namespace

void CheckDiscrepanzeDatiBancari(schedule::TDataModuleScadPagF &dm, int32_t sessione, const schedule::ArrayOfInteger &chiavi,
                                 ArrayOfSegnalazioniScad &segnalazioni)
{
    // Cleared before the session is read, so a failure while loading does not leave the caller
    // with messages of an earlier check.
    segnalazioni.clear();
    CheckDiscrepanzeDatiBancari(schedule::LeggiSessioneRiba(dm, sessione, false), chiavi, segnalazioni);
}

void CheckDiscrepanzeDatiBancari(const schedule::SessioneRiba &righe, const schedule::ArrayOfInteger &chiavi,
                                 ArrayOfSegnalazioniScad &segnalazioni)
{
    segnalazioni.clear();
    for (int32_t chiave : chiavi) {
        const RigaSessioneRiba *r = righe.riga(chiave);
        // A key without a row is passed over in silence here; CheckRiBa reports it as blocking.
        if (!r)
            continue;
        const RigaSessioneRiba &x = *r;
        const QString persona = x.codicePersona;
        auto avviso = [&](const QString &m) { segnalazioni.push_back(notizia(&x, persona, m, false)); };
        if (!x.clienteCodificato)
            avviso(QStringLiteral("Cliente ") + virgolette(persona) + QStringLiteral(" non codificato"));
        const QString sDescr = x.rata.descrizioneBanca;
        const QString cDescr = x.clienteDescrBanca;
        // An empty value in the customer's record gives nothing to compare and is not reported.
        // The reverse is: a description in the record and none on the instalment counts as a
        // difference. The ABI and CAB below follow the same rule.
        if (!cDescr.isEmpty() && accento(cDescr) != accento(sDescr))
            avviso(QStringLiteral("Descrizione banca diversa tra la scadenza (") + virgolette(sDescr) +
                   QStringLiteral(") e l'anagrafica cliente (") + virgolette(cDescr) + QStringLiteral(")"));
        const QString sAbi = x.rata.abi;
        const QString cAbi = x.clienteAbi;
        // Compared as text, so "01234" and "1234" are different codes.
        if (!cAbi.isEmpty() && cAbi != sAbi)
            avviso(QStringLiteral("Codice ABI diverso tra la scadenza (") + virgolette(sAbi) +
                   QStringLiteral(") e l'anagrafica cliente (") + virgolette(cAbi) + QStringLiteral(")"));
        const QString sCab = x.rata.cab;
        const QString cCab = x.clienteCab;
        if (!cCab.isEmpty() && cCab != sCab)
            avviso(QStringLiteral("Codice CAB diverso tra la scadenza (") + virgolette(sCab) +
                   QStringLiteral(") e l'anagrafica cliente (") + virgolette(cCab) + QStringLiteral(")"));
    }
}

void CheckRiBa(schedule::TDataModuleScadPagF &dm, int32_t nsBanca, int32_t sessione, const schedule::ArrayOfInteger &chiavi,
               ArrayOfSegnalazioniScad &segnalazioni)
{
    segnalazioni.clear();
    // The setting is handed to LeggiSessioneRiba, where the discrepancy check passes a plain
    // false; rows loaded by the caller should be read with the value the check needs.
    const bool alternativo =
        dm.Sessione()->ValoreTabX(QStringLiteral("AbilitaCodPersAlternativo"), false) == QLatin1String("1");
    CheckRiBa(dm, nsBanca, schedule::LeggiSessioneRiba(dm, sessione, alternativo), chiavi, segnalazioni);
}

// Faults in our bank or in the company's data concern the whole flow, so they throw and the list
// stays empty; faults in an instalment are collected, so the user sees them all in one pass.
void CheckRiBa(schedule::TDataModuleScadPagF &dm, int32_t nsBanca, const schedule::SessioneRiba &righe,
               const schedule::ArrayOfInteger &chiavi, ArrayOfSegnalazioniScad &segnalazioni)
{
    segnalazioni.clear();
    TTabXForm &s = *dm.Sessione();
    schedule::TBanca banca;
    if (!dm.DecodificaBanca(nsBanca, banca))
        throw schedule::ErroreControlloRiba(QStringLiteral("Attenzione: Codice ns. banca ") +
                                            virgolette(QString::number(nsBanca)) + QStringLiteral(" non trovato"));
    // Missing codes are tested before malformed ones, so that an empty code is reported as missing
    // and not as wrong.
    if (banca.CodiceBancaABI.isEmpty() || banca.CodiceSportelloCAB.isEmpty())
        throw schedule::ErroreControlloRiba(QStringLiteral("Attenzione: ABI e/o CAB ns. banca (") +
                                            virgolette(QString::number(nsBanca)) + QStringLiteral(") mancanti"));
    if (!AbiRiba(banca.CodiceBancaABI) || !CabRiba(banca.CodiceSportelloCAB))
        throw schedule::ErroreControlloRiba(QStringLiteral("Attenzione: ABI e/o CAB ns. banca (") +
                                            virgolette(QString::number(nsBanca)) + QStringLiteral(") errati"));
    // Each required setting with the message for its absence. The messages are read as UTF-8 below
    // because one of them has an accented letter; the names are plain ASCII.
    const struct {
        const char *nome;
        const char *errore;
    } ditta[] = {
        {"FTE_RagSocCedente", "Attenzione: Ragione Sociale ditta non impostata"},
        {"FTE_IndirizzoCedente", "Attenzione: Indirizzo ditta non impostato"},
        {"FTE_CapCedente", "Attenzione: Cap ditta non impostato"},
        {"FTE_CittaCedente", "Attenzione: Città ditta non impostata"},
        {"FTE_ProvinciaCedente", "Attenzione: Provincia ditta non impostata"},
    };
    for (const auto &d : ditta)
        if (s.ValoreTabX(QString::fromLatin1(d.nome), false).isEmpty())
            throw schedule::ErroreControlloRiba(QString::fromUtf8(d.errore));
    // Either of the two identifiers is enough; the check fails when both are empty.
    if (s.ValoreTabX(QStringLiteral("FTE_PICedente"), false).isEmpty() &&
        s.ValoreTabX(QStringLiteral("FTE_CFCedente"), false).isEmpty())
        throw schedule::ErroreControlloRiba(QStringLiteral("Attenzione: Partita IVA e Codice Fiscale non impostati"));

    for (int32_t chiave : chiavi) {
        const RigaSessioneRiba *x = righe.riga(chiave);
        // A missing row and a row without a party's code both end up as an empty string, so one
        // test below covers the two. Its `continue` also keeps the later lines from using a null
        // `x`.
        const QString soggetto = x ? x->rata.codicePersona : QString();
        auto aggiungi = [&](const QString &m, bool bloccante) {
            segnalazioni.push_back(notizia(x, soggetto, m, bloccante));
        };
        if (soggetto.isEmpty()) {
            aggiungi(QStringLiteral("Codice cliente ") + virgolette(soggetto) + QStringLiteral(" non trovato in ") +
                         QStringLiteral("anagrafica"),
                     true);
            continue;
        }
        // No `continue` here: the bank codes are still checked, and one instalment may give
        // several messages.
        if (x->pi.isEmpty() && x->piEstera.isEmpty() && x->cf.isEmpty())
            aggiungi(QStringLiteral("Codice cliente ") + virgolette(soggetto) + QStringLiteral(" privo di ") +
                         QStringLiteral("identificativi fiscali"),
                     true);
        const QString abi = x->rata.abi;
        if (abi.isEmpty())
            aggiungi(QStringLiteral("Codice ABI mancante"), true);
        else if (CodiceBancaDiCifre(abi, 4))
            aggiungi(QStringLiteral("Codice ABI ") + virgolette(abi) + QStringLiteral(" incompleto"), false);
        else if (!CodiceBancaDiCifre(abi, 5))
            aggiungi(QStringLiteral("Codice ABI ") + virgolette(abi) + QStringLiteral(" errato"), true);
        const QString cab = x->rata.cab;
        if (cab.isEmpty())
            aggiungi(QStringLiteral("Codice CAB mancante"), true);
        else if (!CabRiba(cab))
            aggiungi(QStringLiteral("Codice CAB ") + virgolette(cab) + QStringLiteral(" errato"), true);
    }
}

} // namespace schedule
