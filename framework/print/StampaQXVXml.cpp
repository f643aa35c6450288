/*
 * Writes a print job as an XML file and hands its path to a function in an external library.
 * Esegui is the entry point: it picks a folder, has SalvaXML write the lines built by ComponiXML,
 * calls the service and removes the file. The document holds the parameters, the action, the
 * constants, the field definitions and then the headers with their rows. Field names serve both as
 * element text and as tags, and each use has its own escaping.
 */
#include "framework/print/StampaQXVXml.h"
#include "platform/core/FileCompleto.h"

#include "framework/fatturapa/FTElettroniche.h"
#include "framework/print/StampaQXVStampa2.h"
#include "platform/core/Library.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace stampa {

QString codificaTestoXML(const QString &testo) { return ::CodificaTestoXML(testo); }

namespace {
bool inizioNome(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool carattereNome(QChar c) { return inizioNome(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
} // namespace

// Turns a field name into a valid XML tag. Characters outside the ASCII set accepted above, and
// digits, hyphens or dots in first place, become _xHHHH_ with the UTF-16 code in hex: "Cod Art"
// gives "Cod_x0020_Art" and "1a" gives "_x0031_a". A literal "_x" gives "_x005F_x", and an empty
// name a single underscore.
QString nomeComeTag(const QString &nome)
{
    QString out;
    for (int i = 0; i < nome.size(); ++i) {
        QChar c = nome[i];
        bool ok = i == 0 ? inizioNome(c) : carattereNome(c);
        // "_x" itself is escaped so that decoding is unambiguous.
        if (c == '_' && i + 1 < nome.size() && nome[i + 1] == 'x')
            ok = false;
        if (ok)
            out += c;
        else
            out += QStringLiteral("_x") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QChar('0')) +
                   QChar('_');
    }
    if (out.isEmpty())
        out = QStringLiteral("_");
    return out;
}

QString nomeComeTesto(const QString &nome)
{
    QString out = nome;
    // The ampersand has to go first. Done later, it would escape the ones added by the other
    // replacements and turn "&lt;" into "&amp;lt;".
    out.replace('&', QStringLiteral("&amp;"));
    out.replace('<', QStringLiteral("&lt;"));
    out.replace('>', QStringLiteral("&gt;"));
    return out;
}

TStQXVStampa::TStQXVStampa(QObject *) {}

void TStQXVStampa::AggiungiRiga()
{
    // Without a current header there is nowhere to put a row, and the call does nothing.
    if (TStQXVTestata *t = Testate.TestataCorrente())
        t->Righe().Aggiungi();
}

TStQXVRiga *TStQXVStampa::RigaCorrente() const
{
    TStQXVTestata *t = Testate.TestataCorrente();
    // Null when there is no current header or its row cursor is past the end, so callers must test
    // the result.
    if (!t || t->Righe().Fine())
        return nullptr;
    return t->Righe().RigaCorrente();
}

namespace {

QString nomeTipo(uint8_t codice)
{
    // The top bit of the code is masked off, so 130 is read as 2 and gives ftInteger. Codes not
    // listed are described as strings.
    switch (codice & 0x7F) {
    case 2:
    case 3: return QStringLiteral("ftInteger");
    case 6:
    case 8: return QStringLiteral("ftFloat");
    case 9: return QStringLiteral("ftDate");
    case 10: return QStringLiteral("ftTime");
    case 11: return QStringLiteral("ftDateTime");
    case 15:
    case 16: return QStringLiteral("ftBlob");
    default: return QStringLiteral("ftString");
    }
}

QString valoreXML(const TStQXVDato &d)
{
    // Uses the same mask as nomeTipo, so the value agrees with the declared type. Only the text
    // branch needs XML encoding, since numbers and formatted dates contain no markup characters.
    // Blob codes take that branch too.
    switch (d.Definizione().Tipo & 0x7F) {
    case 2:
    case 3: return QString::number(d.GetAsInteger());
    case 6:
    case 8: return d.HaImportoEsatto() ? importoInTesto(d.GetAsImporto()) : realeInTesto(d.GetAsFloat());
    case 9: return serialToData(d.GetAsDate()).toString(QStringLiteral("dd/MM/yyyy"));
    case 10: return serialToOra(d.GetAsTime()).toString(QStringLiteral("HH:mm:ss"));
    case 11: return serialToDataOra(d.GetAsDateTime()).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default: return codificaTestoXML(d.GetAsString());
    }
}

// Codes 2, 3 and 7 mean print, preview and export, as in TStQXVStampa2::Esegui. Codes not listed
// fall back to the window action.
QString azioneTesto(uint8_t a)
{
    switch (a) {
    case 2: return QStringLiteral("Stampa");
    case 3: return QStringLiteral("Anteprima");
    case 4: return QStringLiteral("EditaReport");
    case 5: return QStringLiteral("StampaMultiOpz");
    case 6: return QStringLiteral("InvioMail");
    case 7: return QStringLiteral("Export");
    default: return QStringLiteral("MostraFinestraZuld");
    }
}

QString fileTipo(uint8_t t)
{
    switch (t) {
    case 2: return QStringLiteral("XLS");
    case 3: return QStringLiteral("CSV");
    case 4: return QStringLiteral("RTF");
    default: return QStringLiteral("PDF");
    }
}

// Adds indented lines to a list it only refers to, so the list must outlive it. Each level is
// three spaces, so level 2 is indented by six. Values are written as they come: the caller encodes
// them, and also pairs apri and chiudi with the same level and tag.
struct Scrittore {
    QStringList &righe;
    QString rientro(int livello) const { return QString(livello * 3, QChar(' ')); }
    void apri(int l, const QString &tag) { righe << rientro(l) + '<' + tag + '>'; }
    void chiudi(int l, const QString &tag) { righe << rientro(l) + "</" + tag + '>'; }
    void semplice(int l, const QString &tag, const QString &valore)
    {
        righe << rientro(l) + '<' + tag + '>' + valore + "</" + tag + '>';
    }
    void bool01(int l, const QString &tag, bool v) { semplice(l, tag, v ? "1" : "0"); }
};

void definizioni(Scrittore &w, const TStQXVListaTipiDati &lista, const QString &blocco, const QString &voce)
{
    // An empty list produces no block at all, not an empty element.
    if (lista.Conta() == 0)
        return;
    w.apri(2, blocco);
    for (int i = 0; i < lista.Conta(); ++i) {
        TStQXVTipoDato d = lista.Definizione(i);
        w.apri(3, voce);
        w.semplice(4, QStringLiteral("Nome"), nomeComeTesto(d.Nome));
        w.semplice(4, QStringLiteral("Tipo"), nomeTipo(d.Tipo));
        w.semplice(4, QStringLiteral("Dimensione"), QString::number(d.Dimensione));
        w.chiudi(3, voce);
    }
    w.chiudi(2, blocco);
}

} // namespace

// Adds to righe without clearing it, so the caller passes an empty list. Optional parameters are
// left out when empty, while the DefinizioneDati and Dati elements are written even with nothing
// inside.
bool TStQXVStampa::ComponiXML(QStringList &righe) const
{
    Scrittore w{righe};
    const TStQXVParametri &p = Parametri;
    w.apri(0, QStringLiteral("StampaQXV"));
    w.apri(1, QStringLiteral("Parametri"));
    w.semplice(2, QStringLiteral("Report"), codificaTestoXML(p.Report));
    w.semplice(2, QStringLiteral("Modalita"), p.Modalita == 2 ? QStringLiteral("Etichetta") : QStringLiteral("Lista"));
    if (!p.DirectoryTemp.isEmpty())
        w.semplice(2, QStringLiteral("DirectoryTemp"), codificaTestoXML(p.DirectoryTemp));
    w.bool01(2, QStringLiteral("MostraPrintDialog"), p.MostraPrintDialog);
    w.bool01(2, QStringLiteral("MostraProgressBar"), p.MostraProgressBar);
    if (!p.TitoloStampa.isEmpty())
        w.semplice(2, QStringLiteral("TitoloStampa"), codificaTestoXML(p.TitoloStampa));
    // One filled mail field or attachment is enough to open the block. The flag for the default
    // mail program is written only inside it, so it is absent when the four are all empty.
    if (!p.MailIndirizzo.isEmpty() || !p.MailOggetto.isEmpty() || !p.MailCorpo.isEmpty() || !p.Allegati.isEmpty()) {
        w.apri(2, QStringLiteral("Mail"));
        if (!p.MailIndirizzo.isEmpty())
            w.semplice(3, QStringLiteral("Indirizzo"), codificaTestoXML(p.MailIndirizzo));
        if (!p.MailOggetto.isEmpty())
            w.semplice(3, QStringLiteral("Oggetto"), codificaTestoXML(p.MailOggetto));
        if (!p.MailCorpo.isEmpty())
            w.semplice(3, QStringLiteral("Corpo"), codificaTestoXML(p.MailCorpo));
        w.bool01(3, QStringLiteral("UsaApplicativoMailDefault"), p.UsaApplicativoMailDefault);
        if (!p.Allegati.isEmpty()) {
            w.apri(3, QStringLiteral("Allegati"));
            for (const QString &a : p.Allegati)
                w.semplice(4, QStringLiteral("File"), codificaTestoXML(a));
            w.chiudi(3, QStringLiteral("Allegati"));
        }
        w.chiudi(2, QStringLiteral("Mail"));
    }
    if (!p.FileNome.isEmpty()) {
        w.apri(2, QStringLiteral("File"));
        w.semplice(3, QStringLiteral("Tipo"), fileTipo(p.FileTipo));
        w.semplice(3, QStringLiteral("Nome"), codificaTestoXML(p.FileNome));
        w.bool01(3, QStringLiteral("GeneraImplicitamente"), p.GeneraImplicitamente);
        w.bool01(3, QStringLiteral("MostraSubito"), p.MostraSubito);
        w.chiudi(2, QStringLiteral("File"));
    }
    w.chiudi(1, QStringLiteral("Parametri"));

    w.semplice(1, QStringLiteral("Azione"), azioneTesto(Azione));

    if (Costanti.Conta() > 0) {
        w.apri(1, QStringLiteral("Costanti"));
        for (int i = 0; i < Costanti.Conta(); ++i) {
            const TStQXVDato *d = Costanti.Dato(i);
            w.apri(2, QStringLiteral("Costante"));
            w.semplice(3, QStringLiteral("Nome"), nomeComeTesto(d->Definizione().Nome));
            w.semplice(3, QStringLiteral("Tipo"), nomeTipo(d->Definizione().Tipo));
            w.semplice(3, QStringLiteral("Dimensione"), QString::number(d->Definizione().Dimensione));
            w.semplice(3, QStringLiteral("Valore"), valoreXML(*d));
            w.chiudi(2, QStringLiteral("Costante"));
        }
        w.chiudi(1, QStringLiteral("Costanti"));
    }

    w.apri(1, QStringLiteral("DefinizioneDati"));
    definizioni(w, Variabili, QStringLiteral("Variabili"), QStringLiteral("Variabile"));
    definizioni(w, Campi, QStringLiteral("Campi"), QStringLiteral("Campo"));
    w.chiudi(1, QStringLiteral("DefinizioneDati"));

    w.apri(1, QStringLiteral("Dati"));
    for (int h = 0; h < Testate.Conta(); ++h) {
        const TStQXVTestata *t = Testate.Testata(h);
        w.apri(2, QStringLiteral("Testata"));
        w.apri(3, QStringLiteral("Variabili"));
        for (int i = 0; i < t->Conta(); ++i) {
            const TStQXVDato *d = t->Dato(i);
            // A null is written as an empty element, which keeps it apart from a zero, written as
            // 0.
            w.semplice(4, nomeComeTag(d->Definizione().Nome), d->IsNull() ? QString() : valoreXML(*d));
        }
        w.chiudi(3, QStringLiteral("Variabili"));
        if (t->Righe().Conta() > 0) {
            w.apri(3, QStringLiteral("Righe"));
            for (int r = 0; r < t->Righe().Conta(); ++r) {
                const TStQXVRiga *riga = t->Righe().Riga(r);
                w.apri(4, QStringLiteral("Riga"));
                for (int i = 0; i < riga->Conta(); ++i) {
                    const TStQXVDato *d = riga->Dato(i);
                    w.semplice(5, nomeComeTag(d->Definizione().Nome), d->IsNull() ? QString() : valoreXML(*d));
                }
                w.chiudi(4, QStringLiteral("Riga"));
            }
            w.chiudi(3, QStringLiteral("Righe"));
        }
        w.chiudi(2, QStringLiteral("Testata"));
    }
    w.chiudi(1, QStringLiteral("Dati"));
    w.chiudi(0, QStringLiteral("StampaQXV"));
    return true;
}

bool TStQXVStampa::SalvaXML(const QString &file) const
{
    QStringList righe;
    ComponiXML(righe);
    QByteArray dati;
    // Lines are stored as Latin-1 and end in CR LF, the last one included.
    for (const QString &r : righe)
        dati += r.toLatin1() + "\r\n";
    try {
        platform::scriviFileCompleto(file, dati);
    } catch (const std::exception &e) {
        // Failures while writing are rethrown as ErroreStampa, the type the print code reports to
        // the user.
        throw ErroreStampa(QString::fromUtf8(e.what()));
    }
    return true;
}

void TStQXVStampa::ChiamaServizioStampa(const QString &file) const
{
    auto lib = platform::Library::load(QStringLiteral("Zuld.dll"));
    if (!lib)
        throw ErroreStampa(QStringLiteral("Zuld.dll non trovata"));
    using Funzione = void (*)(const char *);
    // The cast is unchecked: the exported function must match Funzione, taking one char pointer
    // and returning nothing.
    auto f = reinterpret_cast<Funzione>(lib->resolve("ShowZuld11XMLFormD"));
    if (!f) {
        lib.reset();
        throw ErroreStampa(QStringLiteral("Funzione \"ShowZuld11XMLFormD\" non trovata in Zuld.dll"));
    }
    // The array is a named variable because the function receives a pointer into it, which has to
    // stay valid until the call returns.
    QByteArray percorso = QFile::encodeName(file);
    f(percorso.constData());
}

QString TStQXVStampa::Esegui()
{
    QString cartella;
    // The temporary folder is used only if it exists; otherwise the file goes next to the report
    // template.
    if (!Parametri.DirectoryTemp.isEmpty() && QFileInfo(Parametri.DirectoryTemp).isDir())
        cartella = Parametri.DirectoryTemp;
    else
        cartella = QFileInfo(Parametri.Report).absolutePath();
    cartella = QDir::fromNativeSeparators(cartella);
    if (!cartella.endsWith('/'))
        cartella += '/';
    // The name is the current time down to the millisecond, seventeen digits, so runs at different
    // moments get different files.
    QString file = cartella + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
                   QStringLiteral(".xml");
    // Declared before SalvaXML so that the file is also removed when writing or the service call
    // throws. It is deleted on success too, when this method returns: the service must have
    // finished with the file before its call ends, and the returned path is only a name for the
    // caller.
    struct Rimuovi {
        QString f;
        ~Rimuovi() { QFile::remove(f); }
    } rimuovi{file};
    SalvaXML(file);
    ChiamaServizioStampa(file);
    return file;
}

} // namespace stampa
