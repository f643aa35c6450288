/*
 * Serves lookups of the customer and supplier windows by calling functions in plug-in libraries.
 * Each hook method fills a Chiamata and passes it to chiama, which reads the library and function
 * names from CHIAMATEESTERNE, loads the library, calls the function through a shared text buffer
 * and turns that buffer into the answer. chiama does not look at STATUS or ModoContabScad, so
 * HookAttivo has to be asked beforehand. The schedule methods use neither the table nor the
 * plug-in folder: they go through chiamaBruvo with one fixed library. A failed load, resolve or
 * call is shown to the user and comes back as an empty text, false or 0.
 */
#include "parties/TDataModuleOrvane.h"

#include "framework/session/TTabXForm.h"
#include "platform/core/Library.h"
#include "platform/core/Paths.h"
#include "platform/ui/Interaction.h"

#include <QDir>
#include <QFileInfo>

#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

namespace parties {

namespace {
// Shared by all instances. While it is empty the normal search for the folder applies, so setting
// an empty text removes the override.
QString g_cartella;

using FnRicerca = int32_t (*)(int32_t, char *);
using FnDecodifica = int32_t (*)(int32_t, const char *, char *);
using FnAssegna = int32_t (*)(int32_t, char *, const char *, const char *);
using FnVerifica = int32_t (*)(int32_t, char *, const char *);

// The colon is refused too, which stops drive-relative names such as "C:x.dll" that contain no
// separator. "plug.dll" passes; "../plug.dll", ".plug" and an empty name do not.
bool nomeSemplice(const QString &n)
{
    return !n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\')) &&
           !n.contains(QLatin1String("..")) && !n.startsWith(QLatin1Char('.')) && !n.contains(QLatin1Char(':'));
}
} // namespace

TDataModuleOrvane::TDataModuleOrvane(QObject *owner, TTabXForm *sessione) : QObject(owner), m_sessione(sessione)
{
    setObjectName(QStringLiteral("DataModuleOrvane"));
}

void TDataModuleOrvane::setCartellaLibrerieOverride(const QString &cartella) { g_cartella = cartella; }

QString TDataModuleOrvane::CartellaLibrerie()
{
    // The first non-empty source wins, even when its folder does not exist: an override or
    // variable pointing to a missing folder turns the feature off instead of falling back to the
    // next source.
    QString c = g_cartella;
    if (c.isEmpty())
        c = qEnvironmentVariable("QUADREL_HOOK_DIR");
    if (c.isEmpty())
        c = platform::hostFolder() + QStringLiteral("ChiamateEsterne");
    return QFileInfo(c).isDir() ? platform::withSlash(c) : QString();
}

bool TDataModuleOrvane::FunzioneEsternaAbilitata(int hook)
{
    // Checked before the query, so without a folder the database is not touched.
    if (CartellaLibrerie().isEmpty())
        return false;
    db::Query q(m_sessione->IBDatabase1, &m_sessione->IBTransaction1,
                u"SELECT STATUS FROM CHIAMATEESTERNE\nWHERE ID=?");
    q.bind(0, hook);
    q.open();
    // A hook with no row reads as disabled. Trimming lets a blank-padded "1" count as enabled.
    return !q.eof() && q.value(0).toString().trimmed() == QLatin1String("1");
}

bool TDataModuleOrvane::GestisciFunzioneEsterna(int hook, QString &libreria, QString &funzione)
{
    // Cleared first, so that a false return leaves both outputs empty and not with values from an
    // earlier call.
    libreria.clear();
    funzione.clear();
    db::Query q(m_sessione->IBDatabase1, &m_sessione->IBTransaction1,
                u"SELECT NOMEDLL,NOMEFUNZIONE FROM CHIAMATEESTERNE\nWHERE ID=?");
    q.bind(0, hook);
    q.open();
    if (q.eof())
        return false;
    const QString l = q.asString("NOMEDLL").trimmed();
    const QString f = q.asString("NOMEFUNZIONE").trimmed();
    // A row with only one of the two names counts as not configured, and the outputs are filled
    // only when both are present.
    if (l.isEmpty() || f.isEmpty())
        return false;
    libreria = l;
    funzione = f;
    return true;
}

bool TDataModuleOrvane::HookAttivo(int hook)
{
    // This setting overrides the table: with "1" no hook is active, whatever its STATUS says.
    if (m_sessione->ValoreTabX(QStringLiteral("ModoContabScad"), false) == QLatin1String("1"))
        return false;
    return FunzioneEsternaAbilitata(hook);
}

// riuscita turns true only after the external function has returned. That separates a real empty
// answer, or a negative verdict, from a call that never took place or threw.
QString TDataModuleOrvane::chiama(const Chiamata &c, bool &riuscita)
{
    riuscita = false;
    // An empty code has nothing to decode; returning here avoids both the query and any error
    // message.
    if (c.forma == Forma::Decodifica && c.codice.isEmpty())
        return {};
    QString libreria, funzione;
    // A hook without a configured function ends silently, unlike a configured one whose library or
    // function cannot be found, which is reported below.
    if (!GestisciFunzioneEsterna(c.hook, libreria, funzione))
        return {};
    const QString cartella = CartellaLibrerie();
    std::unique_ptr<platform::Library> lib;
    // The name comes from a table, so it is checked before loading. A refused name leaves lib null
    // and gives the same message as a missing file.
    if (!cartella.isEmpty() && nomeSemplice(libreria))
        lib = platform::Library::loadFrom(cartella, libreria);
    if (!lib) {
        ui::error(QStringLiteral("Non trovato il file ") + libreria);
        return {};
    }
    const QByteArray nomeFunzione = funzione.toLatin1();
    void *indirizzo = lib->resolve(nomeFunzione.constData());
    if (!indirizzo) {
        ui::error(QStringLiteral("Non trovata funzione ") + funzione + QStringLiteral(" nel file ") + libreria);
        return {};
    }
    // One byte more than the capacity, all zero. The initial text is cut to the capacity, so the
    // last byte stays a terminator: with capacity 10 the buffer has 11 bytes, and a 12-character
    // text enters as its first 10.
    std::vector<char> buffer(size_t(c.capacita) + 1, '\0');
    const QByteArray iniziale = c.iniziale.toLatin1().left(c.capacita);
    std::copy(iniziale.begin(), iniziale.end(), buffer.begin());
    // Kept in local variables because the function receives raw pointers into them, which must
    // stay valid until it returns.
    const QByteArray codice = c.codice.toLatin1();
    const QByteArray tipo = c.tipo.toLatin1();
    const int32_t utente = int32_t(m_sessione->GetNumUser());
    int32_t n = 0;
    try {
        // The resolved address carries no type, so forma alone decides the signature used. The
        // function named in the table must have the signature of its hook's form, and a new form
        // needs its own pointer type and case here.
        switch (c.forma) {
        case Forma::Ricerca:
            n = reinterpret_cast<FnRicerca>(indirizzo)(utente, buffer.data());
            break;
        case Forma::Decodifica:
            n = reinterpret_cast<FnDecodifica>(indirizzo)(utente, codice.constData(), buffer.data());
            break;
        case Forma::Assegna:
            n = reinterpret_cast<FnAssegna>(indirizzo)(utente, buffer.data(), codice.constData(), tipo.constData());
            break;
        case Forma::Verifica:
            n = reinterpret_cast<FnVerifica>(indirizzo)(utente, buffer.data(), tipo.constData());
            break;
        }
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore nell'accesso alla DLL esterna per ") + c.soggetto +
                  (c.dueP ? QStringLiteral(":") : QString()) + QStringLiteral("\n\n") + QString::fromLocal8Bit(e.what()));
        return {};
    } catch (...) {
        ui::error(QStringLiteral("Errore nell'accesso alla DLL esterna per ") + c.soggetto);
        return {};
    }
    // Restores the terminator in case the function wrote to the last byte.
    buffer.back() = '\0';
    riuscita = true;
    // For a check the result is a verdict and not a length, so any non-zero value, negative ones
    // included, means yes and the buffer is ignored.
    if (c.forma == Forma::Verifica)
        return n != 0 ? QStringLiteral("1") : QString();
    if (n <= 0)
        return {};
    const int lunghezza = std::min<int>(n, c.capacita);
    // The text ends at the smallest of n, the capacity and the first zero byte. With capacity 10
    // and "ABC" in the buffer, n = 15 gives "ABC" and n = 2 gives "AB".
    return QString::fromLatin1(buffer.data(), int(std::min<size_t>(size_t(lunghezza), strnlen(buffer.data(), size_t(c.capacita)))));
}

// The typed text goes in through the same buffer that brings the answer back, so the function can
// use it as a starting value.
#define RICERCA(metodo, id, cap, sogg)                                                                                 \
    QString TDataModuleOrvane::metodo(const QString &testo)                                                            \
    {                                                                                                                  \
        bool ok;                                                                                                       \
        return chiama({id, Forma::Ricerca, cap, testo, {}, {}, QStringLiteral(sogg)}, ok);                             \
    }
// The buffer enters holding the name of the wanted field, which lets one hook serve several
// lookups: DecodificaCodIva is called with "Aliquota" and with "DescrizioneRidotta". The capacity
// must therefore hold the field name as well as the answer, because chiama cuts the initial text.
// "DescrizioneRidotta" takes exactly its 18 characters and "PercScontoSulPagamento" its 22.
#define DECODIFICA(metodo, id, cap, iniz, sogg, dp)                                                                    \
    QString TDataModuleOrvane::metodo(const QString &codice)                                                           \
    {                                                                                                                  \
        bool ok;                                                                                                       \
        return chiama({id, Forma::Decodifica, cap, QStringLiteral(iniz), codice, {}, QStringLiteral(sogg), dp}, ok);   \
    }

RICERCA(RicercaFornitoEst, RicercaFornitori, 10, "le ricerche fornitori")
DECODIFICA(DecodificaRagSocFornitoEst, DecodificaRagSocFornitori, 64, "RagSoc", "la decodifica ragione sociale fornitori", false)
RICERCA(RicercaCodIvaEst, RicercaCodIva, 10, "le ricerche codici IVA")
DECODIFICA(DecodificaAliquotaCodIvaEst, DecodificaCodIva, 10, "Aliquota", "la decodifica aliquota codici IVA", false)
DECODIFICA(DecodificaDescrizioneRidottaCodIvaEst, DecodificaCodIva, 18, "DescrizioneRidotta",
           "la decodifica descrizione ridotta codici IVA", true)
RICERCA(RicercaPagamentEst, RicercaPagamenti, 10, "le ricerche pagamenti")
DECODIFICA(DecodificaDescrizionePagamentEst, DecodificaPagamenti, 30, "Descrizione", "la decodifica descrizione pagamenti", true)
DECODIFICA(DecodificaPercScontoSulPagamentoPagamentEst, DecodificaPagamenti, 22, "PercScontoSulPagamento",
           "la decodifica percentuale sconto sul pagamento", true)
RICERCA(RicercaPContiEst, RicercaPConti, 11, "le ricerche conti")
DECODIFICA(DecodificaDescrizionePContiEst, DecodificaPConti, 30, "Descrizione", "la decodifica descrizione conti", true)
RICERCA(NormalizzaPContiEst, NormalizzaPConti, 11, "la normalizzazione dei conti")
RICERCA(RicercaCausaliEst, RicercaCausali, 10, "le ricerche causali")
DECODIFICA(DecodificaDescrizioneCausaliEst, DecodificaCausali, 30, "Descrizione", "la decodifica descrizione causali", true)

bool TDataModuleOrvane::VerificaEsistenzaCodicePContiEst(const QString &codice)
{
    // Existence is asked through the decode hook with the field "Codice": any non-empty answer
    // means the account exists. An empty code, an unconfigured hook and a failed call all read as
    // not existing.
    bool ok;
    return !chiama({DecodificaPConti, Forma::Decodifica, 10, QStringLiteral("Codice"), codice, {},
                    QStringLiteral("la verifica esistenza conti"), true},
                   ok)
                .isEmpty();
}

// The account enters in the buffer and the answer replaces it there, while the subject travels as
// a separate argument. Customers and suppliers share one hook, told apart by the kind "C" or "F".
QString TDataModuleOrvane::ImpostaPContiCliEst(const QString &conto, const QString &soggetto)
{
    bool ok;
    return chiama({ImpostaPConti, Forma::Assegna, 11, conto, soggetto, QStringLiteral("C"),
                   QStringLiteral("l' assegnazione dei conti")},
                  ok);
}

QString TDataModuleOrvane::ImpostaPContiForEst(const QString &conto, const QString &soggetto)
{
    bool ok;
    return chiama({ImpostaPConti, Forma::Assegna, 11, conto, soggetto, QStringLiteral("F"),
                   QStringLiteral("l' assegnazione dei conti")},
                  ok);
}

// The check form has no code parameter, so the account travels in the buffer. False covers both a
// zero verdict and a call that could not be made.
bool TDataModuleOrvane::VerificaDelPContiCliEst(const QString &codice)
{
    bool ok;
    return !chiama({VerificaDelPConti, Forma::Verifica, 10, codice, {}, QStringLiteral("C"),
                    QStringLiteral("la verifica del conto cliente")},
                   ok)
                .isEmpty();
}

bool TDataModuleOrvane::VerificaDelPContiForEst(const QString &codice)
{
    bool ok;
    return !chiama({VerificaDelPConti, Forma::Verifica, 10, codice, {}, QStringLiteral("F"),
                    QStringLiteral("la verifica del conto fornitore")},
                   ok)
                .isEmpty();
}

// --- the schedule library ------------------------------------------------------------

namespace {
// Loaded with Library::load and not from CartellaLibrerie, so the schedule works independently of
// the plug-in folder.
const QString LibreriaScadenze = QStringLiteral("BruvoPX.dll");
const QString SoggettoScadenze = QStringLiteral("la decodifica scadenze");

using FnNumeroRate = int32_t (*)(int32_t, const char *, const char *);
using FnRata = int32_t (*)(int32_t, const char *, const char *, int32_t, char *);
using FnTotale = int32_t (*)(int32_t, const char *, const char *, char *);

// The answer in a buffer of `capacita` characters: its first n characters.
QString risposta(const std::vector<char> &buffer, int32_t n, int capacita)
{
    // Zero or a negative result means no answer, even if the buffer still holds its initial text.
    if (n <= 0)
        return {};
    const size_t lunghezza = std::min<size_t>(size_t(std::min<int>(n, capacita)), strnlen(buffer.data(), size_t(capacita)));
    return QString::fromLatin1(buffer.data(), qsizetype(lunghezza));
}

std::vector<char> bufferPronto(int capacita, const char *iniziale)
{
    std::vector<char> b(size_t(capacita) + 1, '\0');
    // strncpy adds no terminator when the text fills the capacity, as the 10 characters of
    // "01/01/1900" do with capacity 10; the extra zero byte supplies it.
    std::strncpy(b.data(), iniziale, size_t(capacita));
    return b;
}
} // namespace

// Keeps loading, resolving and error messages in one place, while the callback knows the signature
// and holds the arguments. The callback runs before this method returns, with lib still held, so
// it may capture the caller's local variables by reference. risultato is 0 whenever false is
// returned.
bool TDataModuleOrvane::chiamaBruvo(const char *funzione, const std::function<int32_t(void *)> &chiamata,
                                    int32_t &risultato)
{
    risultato = 0;
    auto lib = platform::Library::load(LibreriaScadenze);
    if (!lib) {
        ui::error(QStringLiteral("Non trovato il file ") + LibreriaScadenze);
        return false;
    }
    void *indirizzo = lib->resolve(funzione);
    if (!indirizzo) {
        ui::error(QStringLiteral("Non trovata funzione ") + QString::fromLatin1(funzione) + QStringLiteral(" nel file ") +
                  LibreriaScadenze);
        return false;
    }
    try {
        risultato = chiamata(indirizzo);
    } catch (const std::exception &e) {
        ui::error(QStringLiteral("Errore nell'accesso alla DLL esterna per ") + SoggettoScadenze + QStringLiteral(":\n\n") +
                  QString::fromLocal8Bit(e.what()));
        risultato = 0;
        return false;
    } catch (...) {
        ui::error(QStringLiteral("Errore nell'accesso alla DLL esterna per ") + SoggettoScadenze);
        risultato = 0;
        return false;
    }
    return true;
}

int TDataModuleOrvane::RiceviNumeroRateEst(const QString &chiave1, const QString &chiave2)
{
    const QByteArray k1 = chiave1.toLatin1(), k2 = chiave2.toLatin1();
    const int32_t utente = int32_t(m_sessione->GetNumUser());
    int32_t n = 0;
    if (!chiamaBruvo("RiceviNumeroRateE",
                     [&](void *f) { return reinterpret_cast<FnNumeroRate>(f)(utente, k1.constData(), k2.constData()); },
                     n))
        return 0;
    // Passed on as the library returned it, without a lower limit.
    return int(n);
}

QString TDataModuleOrvane::RiceviDataScadenzaEst(const QString &chiave1, const QString &chiave2, int rata)
{
    const QByteArray k1 = chiave1.toLatin1(), k2 = chiave2.toLatin1();
    const int32_t utente = int32_t(m_sessione->GetNumUser());
    // The default date is only the content on entry. If the function leaves it alone and returns
    // 10, the answer is "01/01/1900"; if it returns 0, the answer is empty.
    std::vector<char> b = bufferPronto(10, "01/01/1900");
    int32_t n = 0;
    if (!chiamaBruvo("RiceviDataScadenzaE",
                     [&](void *f) {
                         // The instalment number is passed on unchanged and unchecked.
                         return reinterpret_cast<FnRata>(f)(utente, k1.constData(), k2.constData(), int32_t(rata), b.data());
                     },
                     n))
        return {};
    b.back() = '\0';
    return risposta(b, n, 10);
}

QString TDataModuleOrvane::RiceviImportoScadenzaEst(const QString &chiave1, const QString &chiave2, int rata)
{
    const QByteArray k1 = chiave1.toLatin1(), k2 = chiave2.toLatin1();
    const int32_t utente = int32_t(m_sessione->GetNumUser());
    std::vector<char> b = bufferPronto(13, "0");
    int32_t n = 0;
    if (!chiamaBruvo("RiceviImportoScadenzaE",
                     [&](void *f) {
                         return reinterpret_cast<FnRata>(f)(utente, k1.constData(), k2.constData(), int32_t(rata), b.data());
                     },
                     n))
        return {};
    b.back() = '\0';
    return risposta(b, n, 13);
}

QString TDataModuleOrvane::RiceviImportoScadenzeTotEst(const QString &chiave1, const QString &chiave2)
{
    const QByteArray k1 = chiave1.toLatin1(), k2 = chiave2.toLatin1();
    const int32_t utente = int32_t(m_sessione->GetNumUser());
    std::vector<char> b = bufferPronto(13, "0");
    int32_t n = 0;
    // The exported name orders its words differently from this method's name; it is resolved by
    // its exact text, so the two must not be aligned.
    if (!chiamaBruvo("RiceviImportoTotScadenzeE",
                     [&](void *f) { return reinterpret_cast<FnTotale>(f)(utente, k1.constData(), k2.constData(), b.data()); },
                     n))
        return {};
    b.back() = '\0';
    return risposta(b, n, 13);
}

} // namespace parties
