/*
 * Serves the customer and supplier windows with session settings, tagged clipboard values, free
 * codes and the copying of a bank onto a party. Code checks and the bank update share
 * Transazione2, which is restarted before each use so that it reads current data; a query must
 * therefore be finished before a method that restarts it is called. A proposed code is only found
 * free, not reserved, so another user can still take it before it is stored.
 */
#include "parties/TDataModuleCliForF.h"
#include "parties/ScritturaSoggetti.h"
#include "platform/core/Testo.h"

#include "framework/session/TTabXForm.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>

#include <set>

namespace parties {

// `sessione` must not be null and must outlive this object: its database is taken here for
// Transazione2 and the pointer is kept for settings and queries.
TDataModuleCliForF::TDataModuleCliForF(QObject *owner, TTabXForm *sessione)
    : QObject(owner), Transazione2(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait()),
      m_sessione(sessione)
{
    setObjectName(QStringLiteral("DataModuleCliForF"));
    Transazione2.start();
}

TDataModuleCliForF::~TDataModuleCliForF() = default;

QString TDataModuleCliForF::ValoreTabX(const QString &nome, bool perUtente)
{
    return m_sessione->ValoreTabX(nome, perUtente);
}

bool TDataModuleCliForF::SettaValoreTabX(const QString &nome, const QString &valore, bool perUtente)
{
    return m_sessione->SettaValoreTabX(nome, valore, perUtente);
}

QString TDataModuleCliForF::EstraiValore(const QString &testo, const QString &nome)
{
    const QString apre = "<" + nome + ">";
    const QString chiude = "</" + nome + ">";
    const int i = testo.indexOf(apre);
    const int j = testo.indexOf(chiude);
    // Both tags must be present and the closing one must follow the opening one. For name A,
    // "<A>12</A>" gives i=0 and j=5, so two characters are taken from position 3: "12". Otherwise
    // the result is empty.
    if (i < 0 || j < 0 || j < i + apre.size())
        return {};
    return testo.mid(i + apre.size(), j - i - apre.size());
}

QString TDataModuleCliForF::CopiaValoreDaClipboard(const QString &nome) const
{
    const QClipboard *c = QApplication::clipboard();
    return c ? EstraiValore(c->text(), nome) : QString();
}

bool TDataModuleCliForF::giaInUso(const QString &tabella, const QString &codice)
{
    // A snapshot transaction does not see what others commit after it began, so it is restarted to
    // count codes stored since. `tabella` goes into the statement text and must be one of the
    // fixed table names.
    Transazione2.restart();
    db::Query q(m_sessione->IBDatabase1, &Transazione2, db::Sql::Composta("SELECT COUNT(*) FROM " + tabella + " WHERE CODICE=?"));
    q.bind(0, codice);
    return q.scalar().toLongLong() > 0;
}

bool TDataModuleCliForF::CodiceClienteGiaInUso(const QString &codice) { return giaInUso("CLIENTI", codice); }
bool TDataModuleCliForF::CodiceFornitoreGiaInUso(const QString &codice) { return giaInUso("FORNITO", codice); }

QString TDataModuleCliForF::AvvisoCodiceLungo(const QString &codice)
{
    // Counted in characters; a code of exactly 20 passes and gives an empty text, meaning no
    // warning.
    constexpr int lunghezza = 20; // CLIENTI.CODICE, FORNITO.CODICE
    return platform::lunghezzaCaratteri(codice) > lunghezza
               ? QStringLiteral("Attenzione: il codice inserito supera i %1 caratteri").arg(lunghezza)
               : QString();
}

namespace {

bool leggiIntero(const QString &t, qint64 &n)
{
    // On failure `n` is set to 0 rather than left alone, which is why callers put their default
    // back afterwards.
    bool ok = false;
    n = t.trimmed().toLongLong(&ok);
    return ok;
}

// Right-aligned to n characters with zeros; customers cut a longer text to
// its first n characters, suppliers keep it whole.
QString allinea(const QString &t, int n, bool taglia)
{
    QString r = t.trimmed();
    if (r.size() > n)
        return taglia ? platform::primiCaratteri(r, n) : r;
    return QString(n - r.size(), QLatin1Char('0')) + r;
}

} // namespace

// Tries the number after the highest code in the range first, which is quick but ignores gaps.
// Only when that is taken, or lies past the end of a chosen range, does it list the used codes and
// look for the lowest gap. Index 0 means the whole width, 1 to 3 a configured range; on false
// `errore` holds the message to show.
bool TDataModuleCliForF::nuovoCodice(bool clienti, int indice, QString &codice, QString &errore)
{
    codice.clear();
    errore.clear();
    const QString tipo = clienti ? QStringLiteral("Clienti") : QStringLiteral("Fornitori");
    const QString tabella = clienti ? QStringLiteral("CLIENTI") : QStringLiteral("FORNITO");
    qint64 n = 4;
    // A missing, unreadable or out-of-range width falls back to 4. Up to 18 digits, the all-nines
    // upper bound still fits in a qint64.
    if (!leggiIntero(ValoreTabX("CaratteriRiempimento" + tipo, false), n) || n <= 0 || n > 18)
        n = 4;
    const int larghezza = int(n);
    qint64 rapido = 0;
    const bool soloLarghezza = leggiIntero(ValoreTabX(QStringLiteral("ModoRapidoCarRiempiCliFor"), false), rapido) && rapido > 0;

    QString inferiore, superiore;
    qint64 partenza = 1;
    if (indice == 0) {
        // With width 4 the bounds are "0001" and "9999". They are compared as text, which agrees
        // with numeric order only because codes are padded with zeros.
        inferiore = allinea(QStringLiteral("1"), larghezza, clienti);
        superiore = QString(larghezza, QLatin1Char('9'));
    } else if (indice >= 1 && indice <= 3) {
        const QString inizio = ValoreTabX("InizioRange" + tipo + QString::number(indice), false);
        const QString fine = ValoreTabX("FineRange" + tipo + QString::number(indice), false);
        qint64 fineNum = 0;
        // A customer's range must be numeric at both ends, and this test also fills `partenza`. A
        // supplier's bounds need only be present, since its codes may contain letters.
        if (inizio.trimmed().isEmpty() || fine.trimmed().isEmpty() ||
            (clienti && (!leggiIntero(inizio, partenza) || !leggiIntero(fine, fineNum)))) {
            errore = QStringLiteral("Attenzione\nIl Range %1 non è configurato correttamente").arg(indice);
            return false;
        }
        inferiore = allinea(inizio, larghezza, clienti);
        superiore = allinea(fine, larghezza, clienti);
        if (!clienti && !leggiIntero(inferiore, partenza))
            partenza = 1;
    } else {
        errore = QStringLiteral("Operazione fallita (impossibile determinare il nuovo codice)");
        return false;
    }

    // Codes holding "_" never count; in the quick mode only codes exactly as
    // long as the width.
    const QString condizioni = QStringLiteral("WHERE\n  CODICE>=?\n  AND\n  CODICE<=?\n  AND\n"
                                              "  CODICE NOT LIKE '%\\_%' ESCAPE '\\'") +
                               (soloLarghezza ? QStringLiteral("\n  AND\n  CHAR_LENGTH(CODICE)=?") : QString());
    // Both queries use the same conditions, so they bind through this one function; the third
    // parameter exists only when the length condition was added.
    auto lega = [&](db::Query &q) {
        q.bind(0, inferiore);
        q.bind(1, superiore);
        if (soloLarghezza)
            q.bind(2, larghezza);
    };
    Transazione2.restart();
    QString massimo;
    {
        db::Query q(m_sessione->IBDatabase1, &Transazione2, db::Sql::Composta("SELECT\n  MAX(CODICE)\nFROM\n  " + tabella + "\n" + condizioni));
        lega(q);
        // MAX over no rows is NULL, which becomes an empty text here, and the numbering then
        // begins at `partenza`.
        massimo = q.scalar().toString();
    }
    qint64 prossimo = partenza;
    if (!massimo.isEmpty()) {
        qint64 m = 0;
        // A highest code "0041" reads as 41, so 42 follows and is proposed as "0042".
        if (leggiIntero(massimo, m))
            prossimo = clienti ? (m != 0 ? m + 1 : 0) : m + 1;
        else
            prossimo = 0;
    }
    qint64 limite = 0;
    if (!leggiIntero(superiore, limite))
        limite = 0;
    const auto formatta = [&](qint64 v) { return allinea(QString::number(v), larghezza, clienti); };

    QString proposta = formatta(prossimo);
    // With width 4 and the range 100 to 199, a highest code "0199" gives 200, past the limit 199,
    // so the search for a gap below takes over.
    const bool oltre = prossimo > limite || QString::number(prossimo).size() > larghezza;
    // Past the last code of the width, with no range chosen, the next
    // number stands: a customer's cut to the width ("10000" gives "1000"),
    // a supplier's whole ("10000").
    if ((!oltre || indice == 0) && !giaInUso(tabella, proposta)) {
        codice = proposta;
        return true;
    }
    // Taken, or past the end of a range: the lowest free number of the
    // range from its start.
    std::set<QString> usati;
    {
        // The set saves one query for each used number. The block closes this query before the
        // loop calls giaInUso, which restarts the transaction it reads in.
        Transazione2.restart();
        db::Query q(m_sessione->IBDatabase1, &Transazione2, db::Sql::Composta("SELECT\n  CODICE\nFROM\n  " + tabella + "\n" + condizioni));
        lega(q);
        q.open();
        for (; !q.eof(); q.next())
            usati.insert(q.value(0).toString());
    }
    qint64 primo = partenza;
    qint64 basso = 0;
    if (leggiIntero(inferiore, basso) && basso > primo)
        primo = basso;
    for (qint64 v = primo; v <= limite && QString::number(v).size() <= larghezza; ++v) {
        const QString c = formatta(v);
        // The set is tested first because it costs nothing; giaInUso then asks the database again,
        // which catches a code stored after the list was read.
        if (!usati.count(c) && !giaInUso(tabella, c)) {
            codice = c;
            return true;
        }
        // Limits the time spent on a very wide range whose first two million numbers are all
        // taken.
        if (v - primo > 2000000)
            break;
    }
    if (indice == 0)
        errore = QStringLiteral("Attenzione: non ci sono più codici liberi di %1 cifre (da %2 a %3)")
                     .arg(larghezza)
                     .arg(inferiore, superiore);
    else
        errore = QStringLiteral("Attenzione: il Range %1 non ha più codici liberi (da %2 a %3)")
                     .arg(indice)
                     .arg(inferiore, superiore);
    return false;
}

bool TDataModuleCliForF::NuovoCodiceClienteTipo(int indice, QString &codice, QString &errore)
{
    return nuovoCodice(true, indice, codice, errore);
}

bool TDataModuleCliForF::NuovoCodiceFornitoreTipo(int indice, QString &codice, QString &errore)
{
    return nuovoCodice(false, indice, codice, errore);
}

bool TDataModuleCliForF::AgganciaBancaDaAbiECab(const QString &codice, const QString &abi, const QString &cab,
                                               const QString &tabella)
{
    // Only the two tables of parties take a bank.
    const bool clienti = tabella.compare(QLatin1String("CLIENTI"), Qt::CaseInsensitive) == 0;
    const QString destinazione = clienti ? QStringLiteral("CLIENTI") : QStringLiteral("FORNITO");
    db::Database &db = m_sessione->IBDatabase1;
    QVariant banca, descrizione;
    {
        db::Query q(db, &m_sessione->IBTransaction1,
                    "SELECT CODICE,DESCRIZIONE FROM BANCHE\n"
                    "WHERE (CODICEBANCAABI=?) AND (CODICESPORTELLOCAB=?)");
        q.bind(0, abi);
        q.bind(1, cab);
        q.open();
        // No bank with this ABI and CAB is not a failure: the party keeps the bank it had and the
        // answer is true.
        if (q.eof())
            return true;
        banca = q.value(0);
        descrizione = q.value(1);
    }
    const QString testoBanca = banca.isNull() ? QString() : banca.toString().trimmed();
    // Apostrophes become the acute accent U+00B4, as in the other stored texts. A NULL becomes an
    // empty text, which AgganciaBanca writes back as NULL.
    const QString testoDescrizione =
        descrizione.isNull() ? QString() : QString(descrizione.toString()).replace(QLatin1Char('\''), QChar(0x00B4));
    const QString sql = ScritturaSoggetti::TestoBanca(clienti);
    try {
        Transazione2.restart();
        // A party deleted meanwhile (or a code that names none) takes no
        // bank: told as a failed link, not as one made.
        if (ScritturaSoggetti::AgganciaBanca(Transazione2, clienti, codice, testoBanca, testoDescrizione) == 0)
            throw db::Error(QStringLiteral("Nessun record con CODICE \"%1\" in %2").arg(codice, destinazione));
        Transazione2.commitRetaining();
    } catch (const db::Error &e) {
        // Transazione2 must be left started for the next caller, so the failed work is rolled back
        // if still active and a new transaction begins before anything is reported.
        if (Transazione2.active())
            Transazione2.rollback();
        Transazione2.start();
        // The file is truncated each time and holds only the latest failure. The statement has
        // bare markers, so the values are added below it as SQL comments.
        QFile f(QDir::current().filePath(QStringLiteral("DMCliForF.sql")));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            f.write((sql + "\n-- CODICEBANCA=" + testoBanca + "\n-- DESCRIZIONEBANCA=" + testoDescrizione +
                     "\n-- CODICE=" + codice + "\n-- " + e.message() + "\n")
                        .toUtf8());
        ui::error(QStringLiteral("Errore nell'associazione della banca per il ") +
                  (clienti ? QStringLiteral("cliente ") : QStringLiteral("fornitore ")) + codice +
                  QStringLiteral(", verifica il file DMCliForF.sql"));
        return false;
    }
    return true;
}

// Lists what this area needs in the archive: three columns named here, followed by the additions
// read from a script in the program's resources, in the script's order.
std::vector<session::ArchiveAddition> partiesAdditions()
{
    using A = session::ArchiveAddition;
    std::vector<A> r{
        A::column("FORNITO", "NSBANCA", "VARCHAR(20)"),
        A::column("FORNITO", "BLOCCO", "SMALLINT"),
        A::column("FORNRA", "CAUSALERITENUTA", "INTEGER"),
    };
    // The code tables of page 2 and the agents' classification.
    QFile f(QStringLiteral(":/schema/041_parties_pages.sql"));
    if (f.open(QIODevice::ReadOnly))
        for (A &a : session::additionsFromScript(QString::fromUtf8(f.readAll())))
            r.push_back(std::move(a));
    return r;
}
} // namespace parties
