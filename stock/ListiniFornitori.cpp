// Articles from the suppliers' price lists: rows of LISTINO, read through
// the session's second connection, become articles of ANAMAG.
//
// The articles are written in the session's main transaction, which the
// windows share: a savepoint marks where this call's writes begin, so that
// a failure undoes them and nothing else pending there.

#include "framework/session/TTabXForm.h"
#include "stock/ErroreSql.h"
#include "stock/ScritturaArticoli.h"
#include "stock/TDataModuleMagF.h"

namespace {

const QString kErrore = QStringLiteral("Errore interno SQL. Ribaltamento articolo fallito.");

// The LISTINO columns read, and the ANAMAG columns they fill, in order.
struct Colonna {
    const char *anamag, *listino;
    bool numero; // "," read as the decimal point
};
const Colonna kColonne[] = {
    {"CODICE2", "CODICEART2", false},
    {"CODICE3", "CODICEART3", false},
    {"FORNITORE", "CODICEFORN", false},
    {"DESCRIZIONE1", "DESCRIZIONE", false},
    {"CLASSIFICAZIONE1", "CLASSIFICAZIONE1", false},
    {"CLASSIFICAZIONE2", "CLASSIFICAZIONE2", false},
    {"CLASSIFICAZIONE3", "CLASSIFICAZIONE3", false},
    {"CLASSIFICAZIONE4", "CLASSIFICAZIONE4", false},
    {"CLASSIFICAZIONE5", "CLASSIFICAZIONE5", false},
    {"CLASSIFICAZIONE6", "CLASSIFICAZIONE6", false},
    {"INFO1", "INFO1", false},
    {"INFO2", "INFO2", false},
    {"INFO3", "INFO3", false},
    {"INFO4", "INFO4", true},
    {"INFO5", "INFO5", true},
    {"INFO6", "INFO6", true},
    {"UDM", "UDM", false},
    {"CODIVA", "CODIVA", false},
    {"NOTE", "NOTE", false},
    {"PREZZOLISTINOFORNITORE", "PRLISTINO", true},
    {"SCONTO1", "SCONTO1", true},
    {"SCONTO2", "SCONTO2", true},
    {"SCONTO3", "SCONTO3", true},
    {"PREZZOACQUISTONETTO", "PRACQNETTO", true},
    {"PERCONERI", "PERCONERI", true},
    {"NETTOPIUONERI", "NETPIUONER", true},
    {"PERCRICARICOVENDITA", "PERCRICVEN", true},
    {"PREZZOVENDITA", "PREZZOVEN", true},
};

QString sqlListino(const QString &condizione)
{
    QStringList c{QStringLiteral("ID"), QStringLiteral("CODICE"), QStringLiteral("ESTENSIONE")};
    for (const Colonna &k : kColonne)
        c << QLatin1String(k.listino);
    return QStringLiteral("SELECT %1 FROM LISTINO WHERE %2 ORDER BY ID").arg(c.join(QStringLiteral(", ")), condizione);
}

// A value as the article takes it: its text, NULL when empty, "," read as
// the decimal point in the numbers.
QVariant valore(const QVariant &v, bool numero)
{
    QString t = v.isNull() ? QString() : v.toString();
    if (t.trimmed().isEmpty())
        return QVariant();
    if (numero)
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

struct RigaListino {
    QString codice, estensione, fornitore;
    QVariantList valori; // in the order of kColonne
    QString prezzoVendita, prezzoListino;
};

RigaListino leggiRiga(const db::Query &q)
{
    RigaListino r;
    r.codice = q.value(1).toString();
    r.estensione = q.value(2).isNull() ? QString() : q.value(2).toString().trimmed();
    for (int i = 0; i < int(std::size(kColonne)); ++i)
        r.valori << valore(q.value(3 + i), kColonne[i].numero);
    r.fornitore = q.asString(QStringLiteral("CODICEFORN")).trimmed();
    r.prezzoVendita = valore(q.value(QStringLiteral("PREZZOVEN")), true).toString();
    r.prezzoListino = valore(q.value(QStringLiteral("PRLISTINO")), true).toString();
    return r;
}

// The list rows of a condition, read in the second connection's
// transaction (ended again when this read started it, so that the next
// read sees the list as it is then).
std::vector<RigaListino> leggiListino(TTabXForm &s, const QString &condizione, const QVariantList &valori)
{
    std::vector<RigaListino> r;
    db::Transaction &t = s.IBTransaction2;
    const bool avviata = !t.active();
    t.start();
    {
        db::Query q(s.IBDatabase2, &t, db::Sql::Composta(sqlListino(condizione)));
        for (int i = 0; i < valori.size(); ++i)
            q.bind(i, valori[i]);
        for (q.open(); !q.eof(); q.next())
            r.push_back(leggiRiga(q));
    }
    if (avviata)
        t.commit();
    return r;
}

// The article of one list row under the code and extension given. A code
// already in the master is refused like any other insert.
bool inserisciArticolo(TTabXForm &s, db::Transaction &tr, const QString &id, const QString &codice, const QString &estensione,
                       const QString &tipo, const RigaListino &r, bool conStato)
{
    QStringList colonne{QStringLiteral("ID"), QStringLiteral("CODICE"), QStringLiteral("ESTENSIONE"),
                        QStringLiteral("TIPOARTICOLO")};
    const auto testoONull = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    QVariantList valori{id, codice, testoONull(estensione), testoONull(tipo)};
    for (int i = 0; i < int(std::size(kColonne)); ++i) {
        colonne << QLatin1String(kColonne[i].anamag);
        valori << r.valori[i];
    }
    colonne << QStringLiteral("DATACREAZIONE") << QStringLiteral("DATAULTIMAMODIFICA");
    valori << stock::TDataModuleMagF::oggi() << stock::TDataModuleMagF::oggi();
    if (conStato) {
        colonne << QStringLiteral("STATUS");
        valori << (tipo == QLatin1String("L") ? QStringLiteral("2") : QStringLiteral("0"));
    }
    stock::ScritturaArticoli articoli(s.IBDatabase1, tr);
    try {
        db::Query presente(s.IBDatabase1, &tr,
                           u"SELECT FIRST 1 1 FROM ANAMAG WHERE CODICE=? AND COALESCE(ESTENSIONE,'')=?");
        presente.bind(0, codice);
        presente.bind(1, estensione);
        if (!presente.scalar().isNull())
            throw db::Error(QStringLiteral("L'articolo %1%2 è già presente in anagrafica")
                                .arg(codice, estensione.isEmpty() ? QString() : QStringLiteral(" ") + estensione));
        articoli.inserisci(colonne, valori);
    } catch (const db::Error &e) {
        // The statement as its writer spells it, also when the article was
        // refused before it ran.
        const QString testo = stock::ScritturaArticoli::testoInserimento(colonne);
        stock::salvaErrore(testo, valori, e.message());
        return false;
    }
    return true;
}

// The commit of the call's articles; false when it fails, what the call
// wrote then undone.
bool confermata(stock::TDataModuleMagF::UnitaScrittura &w)
{
    try {
        w.conferma();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

bool listiniAperti(TTabXForm &s, QString &errore)
{
    if (s.IBDatabase2.connected())
        return true;
    errore = kErrore + QStringLiteral("\rL'archivio dei listini non è aperto.");
    return false;
}

} // namespace

bool stock::TDataModuleMagF::RiversaArtListinoInAnaMag(const QString &idListino, const QString &codice,
                                                const QString &tipoArticolo, QString &estensione, QString &idAnaMag,
                                                QString &errore)
{
    errore.clear();
    if (!listiniAperti(*Sessione, errore))
        return false;
    const std::vector<RigaListino> lette = leggiListino(*Sessione, QStringLiteral("ID=?"), {idListino});
    if (lette.empty()) {
        errore = kErrore + QStringLiteral("\rRiga %1 del listino non trovata.").arg(idListino);
        return false;
    }
    const RigaListino &r = lette.front();
    if (estensione.isEmpty() && !r.fornitore.isEmpty()) {
        Sessione->IBTransaction1.start();
        db::Query c(Sessione->IBDatabase1, &Sessione->IBTransaction1,
                    u"SELECT CASA FROM CASEFORN WHERE CODICEFORNITORE=?");
        c.bind(0, r.fornitore);
        if (const QVariant casa = c.scalar(); !casa.isNull())
            estensione = casa.toString().trimmed();
    }
    {
        UnitaScrittura w(*this);
        idAnaMag = Sessione->ValoreGeneratore(QStringLiteral("IDANAMAGCOUNTER"));
        if (!inserisciArticolo(*Sessione, w.tr(), idAnaMag, codice, estensione, tipoArticolo, r, true) ||
            !confermata(w)) {
            errore = kErrore;
            return false;
        }
    }
    bool risultato = true;
    QString lista;
    ValoreTabX(QStringLiteral("IDListStoPrVen"), false, lista);
    if (!lista.isEmpty())
        risultato = AggiornaStoricoPrezziVendita(codice, estensione, lista, r.prezzoVendita, false);
    ValoreTabX(QStringLiteral("IDListStoPrPubl"), false, lista);
    QString abilita;
    ValoreTabX(QStringLiteral("AbilitaScoBasePrVendita"), false, abilita);
    if (risultato && !lista.isEmpty() && abilita == QLatin1String("1"))
        risultato = AggiornaStoricoPrezziPubblico(codice, estensione, lista, r.prezzoListino, false);
    return risultato;
}

bool stock::TDataModuleMagF::RiversaArtMulListinoInAnaMag(const QString &primoId, const QString &ultimoId,
                                                   const QString &tipoArticolo, QString &idAnaMag, QString &errore)
{
    errore.clear();
    if (!listiniAperti(*Sessione, errore))
        return false;
    const std::vector<RigaListino> righe =
        leggiListino(*Sessione, QStringLiteral("ID BETWEEN ? AND ?"), {primoId, ultimoId});
    UnitaScrittura w(*this);
    bool risultato = true;
    for (const RigaListino &r : righe) {
        idAnaMag = Sessione->ValoreGeneratore(QStringLiteral("IDANAMAGCOUNTER"));
        if (!inserisciArticolo(*Sessione, w.tr(), idAnaMag, r.codice, r.estensione, tipoArticolo, r, false)) {
            errore = kErrore;
            risultato = false;
        }
    }
    if (risultato && !confermata(w)) {
        errore = kErrore;
        risultato = false;
    }
    if (!risultato)
        w.annulla();
    return risultato;
}
