/*
 * Turns a document's kind into the SQL that inserts, copies, changes or deletes its rows, all
 * inside the transaction given at construction. A call usually resolves its table through righeDi,
 * which refuses kinds the call does not take, then binds its values in placeholder order and
 * returns the count of rows. Statements come from preparata, from tenuta where consecutive calls
 * repeat one text, or from a local query for renumbering and deletes. CopiaRigheNota works
 * differently: it runs one composed block and hands back its statement still open. Along the way
 * m_ultimoTesto is set to the text about to run, so a failure can be reported with it.
 */
#include "stock/ScritturaRigheDocumenti.h"

#include "stock/NomiAmmessi.h"

#include "stock/TDataModuleVusk.h"

#include <QChar>

#include <initializer_list>
#include <map>
#include <mutex>
#include <vector>

namespace stock {

namespace {

// The lists below are the kinds a call may take; each call passes the narrowest one that fits its
// columns. Corrispettivo appears only here, so receipts reach just the calls that use the default
// of righeDi.
constexpr std::initializer_list<Documento> kRighe{Documento::Ddt, Documento::DdtCarico, Documento::Corrispettivo,
                                                  Documento::Fattura, Documento::FatturaCarico};
constexpr std::initializer_list<Documento> kRigheCarico{Documento::Ddt, Documento::DdtCarico, Documento::Fattura,
                                                        Documento::FatturaCarico};
// Needed wherever a text names CODICEFATTURA outright or uses the columns that tie a row to its
// note.
constexpr std::initializer_list<Documento> kRigheFattura{Documento::Fattura, Documento::FatturaCarico};
constexpr std::initializer_list<Documento> kRigheNota{Documento::Ddt, Documento::DdtCarico};

// What a carried row may set: never its stock link nor its tie to a note.
const std::initializer_list<const char *> kColonneRiga{
    "CODICEDOCUMENTO", "CODICEFATTURA",   "NRIGA",          "CODICEARTICOLO",         "ESTENSIONECODICE",
    "DESCRIZIONE",     "NUMERATA",        "UDM",            "QUANTITA",               "QUANTITAINCIFRE",
    "PREZZOUNITARIO",  "SCONTO",          "SCONTO2",        "SCONTO3",                "IMPORTO",
    "PERCPROVVIGIONE", "AGENTE",          "CODIVA",         "NOTE",                   "SERIALE",
    "UBICAZIONE",      "DATASCADENZA",    "RIFMOVORD",      "CODICECARTONE",          "SERIALECARTONE",
    "SERIALECARTONEASSEGNATO"};

bool righeFattura(Documento tipo)
{
    return tipo == Documento::Fattura || tipo == Documento::FatturaCarico;
}

// The rows' table of `tipo`, which must be one of `ammessi`.
QString righeDi(Documento tipo, std::initializer_list<Documento> ammessi = kRighe)
{
    // The kind is checked before the table name is looked up, so a refused kind throws while the
    // SQL is still being composed and nothing has run.
    return TabellaRighe(DocumentoAmmesso(tipo, ammessi));
}

// The document's key on its rows' table.
QString chiaveRighe(Documento tipo)
{
    // No check is made here: notes and receipts both fall to CODICEDOCUMENTO, and so would an
    // unexpected kind. Callers pair it with righeDi on the same kind, which does the refusing.
    return righeFattura(tipo) ? QStringLiteral("CODICEFATTURA") : QStringLiteral("CODICEDOCUMENTO");
}

// The note's key on an invoice's rows taken over from it.
QString colonnaNota(Documento tipo)
{
    return DocumentoAmmesso(tipo, kRigheFattura) == Documento::Fattura ? QStringLiteral("RIFDDT")
                                                                       : QStringLiteral("RIFDDTCAR");
}

// The same matched, with the note's kind beside it where one column holds
// two kinds' keys.
QString rifNota(Documento tipo, Documento nota)
{
    // The text holds exactly one placeholder, the note's key, whichever kinds are given, so
    // callers bind the note once. For Fattura and Ddt it reads RIFDDT=? AND NOT EXISTS (...); for
    // FatturaCarico and DdtCarico it is RIFDDTCAR=? alone.
    return colonnaNota(tipo) + QStringLiteral("=?") + OrigineNota(tipo, nota, QString());
}

} // namespace

// The result is made to be appended after a first condition, hence the leading AND. The goods-in
// link is tested through DDTCAR, and a delivery note is recognised by that test failing, so for a
// sales document the two answers split the rows without overlap.
QString OrigineNota(Documento fattura, Documento nota, const QString &alias)
{
    DocumentoAmmesso(nota, kRigheNota);
    const QString a = alias.isEmpty() ? QString() : alias + QStringLiteral(".");
    // Purchase invoices keep the note's key in RIFDDTCAR, which holds one kind only, so no further
    // condition is needed. The pairing with a delivery note is refused rather than answered with a
    // condition that matches nothing.
    if (DocumentoAmmesso(fattura, kRigheFattura) == Documento::FatturaCarico) {
        if (nota != Documento::DdtCarico)
            throw db::Error(QStringLiteral("Un DDT di vendita non passa in una fattura d'acquisto"));
        return QString();
    }
    // Both columns of the invoice's row take the same prefix. With alias R the test becomes
    // NK.ID=R.RIFDDT AND NK.IDFATTURA=R.CODICEFATTURA: the goods-in note must have the key and
    // also point back to this very invoice, since a delivery note may bear the same number.
    const QString daCarico = QStringLiteral("EXISTS (SELECT 1 FROM DDTCAR NK WHERE NK.ID=%1RIFDDT AND "
                                            "NK.IDFATTURA=%1CODICEFATTURA)")
                                 .arg(a);
    return nota == Documento::DdtCarico ? QStringLiteral(" AND ") + daCarico : QStringLiteral(" AND NOT ") + daCarico;
}

db::Query &ScritturaRigheDocumenti::preparata(const QString &sql)
{
    // Recorded before preparing, so that a text the database refuses to prepare is still the one
    // ultimoTesto gives.
    m_ultimoTesto = sql;
    return m_db.keptStatement(db::Sql::Composta(sql), m_tr);
}

// Keeps one statement per slot and reuses it while table, kind and columns stay the same; `testo`
// is called only when one of them changes. Whatever alters the composed text must therefore be
// part of these three, or a stale statement would be run.
db::Query &ScritturaRigheDocumenti::tenuta(Tenuta &t, const QString &righe, int genere, const QString &colonne,
                                           const std::function<QString()> &testo)
{
    if (!t.q || t.genere != genere || t.righe != righe || t.colonne != colonne) {
        // Emptied first: if composing or preparing throws, the slot holds no statement and the
        // next call builds it again, even with the old keys still in place.
        t.q = nullptr;
        t.testo = testo();
        t.q = &preparata(t.testo);
        t.righe = righe;
        t.genere = genere;
        t.colonne = colonne;
    }
    // On a reuse preparata is not called, so the text has to be restored here; other calls may
    // have replaced it in between.
    m_ultimoTesto = t.testo;
    t.q->setTransaction(&m_tr); // another writer may have run it since, in its own
    return *t.q;
}

// --- new rows -------------------------------------------------------------------------

qint64 ScritturaRigheDocumenti::InserisciRiga(Documento tipo, const QStringList &colonne,
                                              const QVariantList &valori)
{
    // Checked before the slot is touched: a shorter list of values would leave placeholders
    // unbound, and an empty one would give an INSERT without columns.
    if (colonne.size() != valori.size() || colonne.isEmpty())
        throw db::Error(QStringLiteral("colonne e valori della riga non corrispondono"));
    const QString righe = righeDi(tipo, kRigheCarico);
    const QString elenco = colonne.join(QLatin1Char(','));
    // The joined column list is part of the slot's key, so the same columns in another order make
    // a new statement. The names are checked against kColonneRiga only then; on a reuse the
    // identical list has already passed. The kind 0 is fixed because this slot has a single form.
    db::Query &q = tenuta(m_inserimento, righe, 0, elenco, [&] {
        for (const QString &c : colonne)
            ColonnaAmmessa(c, kColonneRiga);
        // One placeholder per column: three columns give VALUES (?,?,?), and the values are bound
        // below by the same positions.
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(righe, elenco, QStringList(colonne.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    });
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    return RigheScritte(q);
}

// Open to every kind of kRighe, receipts included, because it writes only the key, NRIGA and
// DESCRIZIONE. The row number is taken as given; no free number is looked for.
qint64 ScritturaRigheDocumenti::InserisciTesto(Documento tipo, qint64 documento, qint64 nriga,
                                               const QVariant &descrizione)
{
    db::Query &q = preparata(QStringLiteral("INSERT INTO %1 (%2, NRIGA, DESCRIZIONE) VALUES (?, ?, ?)")
                                 .arg(righeDi(tipo), chiaveRighe(tipo)));
    q.bind(0, documento);
    q.bind(1, nriga);
    q.bind(2, descrizione);
    return RigheScritte(q);
}

// Takes the narrower list without receipts, since it also writes NOTE.
qint64 ScritturaRigheDocumenti::InserisciTesto(Documento tipo, qint64 documento, qint64 nriga,
                                               const QVariant &descrizione, const QVariant &note)
{
    db::Query &q = preparata(QStringLiteral("INSERT INTO %1 (%2,NRIGA,DESCRIZIONE,NOTE) VALUES (?,?,?,?)")
                                 .arg(righeDi(tipo, kRigheCarico), chiaveRighe(tipo)));
    q.bind(0, documento);
    q.bind(1, nriga);
    q.bind(2, descrizione);
    q.bind(3, note);
    return RigheScritte(q);
}

// --- the billing's copy ---------------------------------------------------------------

db::Query &ScritturaRigheDocumenti::CopiaRigheNota(const CopiaNota &c, qint64 fattura, int riga, qint64 nota,
                                                   const QStringList &riferimenti)
{
    // The order counts: the columns read, the variables and the columns written are all built by
    // walking this list. RIFMOVMAG is among them, so a copied row points at the movement of the
    // note's row from the start.
    static const QStringList copiate{"CODICEARTICOLO", "ESTENSIONECODICE", "CODICEARTICOLOCLIFOR", "DESCRIZIONE",
                                     "UDM", "QUANTITAINCIFRE", "PREZZOUNITARIO", "SCONTO", "SCONTO2", "SCONTO3",
                                     "IMPORTO", "CODIVA", "NOTE", "PERCPROVVIGIONE", "AGENTE", "RIFMOVMAG",
                                     "NUMERATA"};
    // Both kinds are checked before any text is composed, including the text used as the key of
    // the stored blocks.
    const QString righeNota = righeDi(c.nota, kRigheNota);
    const QString righe = righeDi(c.fattura, kRigheFattura);
    const QString colonnaRif = colonnaNota(c.fattura);
    // A goods-in note may go to either side, a delivery note only to a sales invoice, the same
    // rule OrigineNota applies when it looks for the rows later.
    if (c.nota == Documento::Ddt && c.fattura != Documento::Fattura)
        throw db::Error(QStringLiteral("tabella dei documenti non prevista: %1").arg(righe));
    // Without a function every column counts as no text and is copied as it stands: no trimming,
    // no NULL for empty, no change of apostrophes.
    auto genereTesto = [&c](const QString &col) { return c.testo ? c.testo(col) : Testo::No; };
    // The block's text is the same for every note of a kind, a selection, a
    // spacer and a number of reference rows over columns of the same kinds
    // of text: composed once, as composing it took a good part of a short
    // note's transfer.
    QString chiaveBlocco = righeNota + QLatin1Char('|') + righe + QLatin1Char('|') +
                           QLatin1Char(c.numerata ? '1' : '0') + QLatin1Char(c.spaziatore ? '1' : '0') +
                           QLatin1Char('|') + c.selezione + QLatin1Char('|') + QString::number(riferimenti.size()) +
                           QLatin1Char('|');
    // One digit per column, 0 for No, 1 for Variabile, 2 for Fisso, in the order of the list.
    // Anything new that changes the block's text has to enter this key as well, or a block
    // composed for other settings would be found.
    for (const QString &col : copiate)
        chiaveBlocco += QChar(u'0' + int(genereTesto(col)));
    // Shared by every object of the class in the process, hence the mutex. Entries are never
    // removed, so the map grows with each distinct selection text.
    static std::mutex guardiaBlocchi;
    static std::map<QString, QString> blocchi;
    QString blocco;
    {
        // The text is copied out under the lock and composed outside it. Two threads may compose
        // the same block at once; emplace then keeps the first, and both texts are equal.
        const std::lock_guard<std::mutex> l(guardiaBlocchi);
        if (const auto b = blocchi.find(chiaveBlocco); b != blocchi.end())
            blocco = b->second;
    }
    if (blocco.isEmpty()) {
        // These two take F and R, not values read from the note, so the variables further down
        // start at index 2.
        QStringList destinazione{"CODICEFATTURA", "NRIGA"};
        // The archive walks the selected rows in their order and numbers
        // them as it copies each: a count of the rows before each grew with
        // the square of a note's rows, a window sorted them at every
        // transfer.
        QStringList origine;
        for (const QString &col : copiate) {
            if (col == QLatin1String("NUMERATA") && !c.numerata)
                continue;
            // The invoice's QUANTITA is filled from the note's QUANTITAINCIFRE; the remaining
            // columns keep their names.
            destinazione << (col == QLatin1String("QUANTITAINCIFRE") ? QStringLiteral("QUANTITA") : col);
            const Testo testo = genereTesto(col);
            QString x = testo == Testo::Fisso ? QStringLiteral("TRIM(TRAILING FROM A.%1)").arg(col)
                                              : QStringLiteral("A.%1").arg(col);
            // Done inside the length test that follows, so the replaced text is what gets written.
            // Each apostrophe becomes the acute accent U+00B4, one character for one, and the
            // length stays the same.
            if (col == QLatin1String("NOTE") && testo != Testo::No)
                x = QStringLiteral("REPLACE(%1, '''', '%2')").arg(x, QString(QChar(0x00B4)));
            // For fixed-length text the test sees the trimmed value, so a UDM of blanks only
            // becomes NULL, while variable text of blanks is kept. A NULL makes the comparison
            // unknown and comes through the other branch as NULL.
            origine << (testo == Testo::No ? x : QStringLiteral("IIF(CHAR_LENGTH(%1) = 0, NULL, %1)").arg(x));
        }
        // Each row is read once, into variables typed as the columns its
        // values go to (the conversion an INSERT of them would make).
        QString variabili, lette, valoriRiga = QStringLiteral(":F, :R");
        // The index ties the three texts together: V2 is declared as CODICEARTICOLO's type, read
        // second-to-none from the select and inserted in that column's place. With NUMERATA the
        // variables run from V2 to V18, without it to V17.
        for (qsizetype i = 2; i < destinazione.size(); ++i) {
            variabili += QStringLiteral("DECLARE V%1 TYPE OF COLUMN %2.%3;\n").arg(i).arg(righe, destinazione[i]);
            lette += (lette.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral(":V%1").arg(i);
            valoriRiga += QStringLiteral(", :V%1").arg(i);
        }
        // Added after the loop because they have no variable: DADDT takes the constant 1 and the
        // tie column the note's key. Their order must match the two values appended next.
        destinazione << QStringLiteral("DADDT") << colonnaRif;
        valoriRiga += QStringLiteral(", 1, :N");
        // The spacer, and the reference rows as parameters of their own,
        // typed as the column they go to.
        QString parametri, prime;
        // R is the next free number and moves on after each insert. Starting at 5 with a spacer
        // and two references, the spacer gets 5, the references 6 and 7, and the first copied row
        // 8.
        if (c.spaziatore)
            prime = QStringLiteral("INSERT INTO %1 (CODICEFATTURA,NRIGA) VALUES (:F, :R);\nR = R + 1;\n").arg(righe);
        // The descriptions travel as parameters, so their wording does not enter the text; only
        // their number does, and it is in the key.
        for (qsizetype i = 0; i < riferimenti.size(); ++i) {
            parametri += QStringLiteral(",\nT%1 TYPE OF COLUMN %2.DESCRIZIONE = ?").arg(i).arg(righe);
            prime += QStringLiteral("INSERT INTO %1 (CODICEFATTURA,NRIGA,DESCRIZIONE) VALUES (:F, :R, :T%2);\n"
                                    "R = R + 1;\n")
                         .arg(righe)
                         .arg(i);
        }
        // Once the rows are in, the block hands back the invoice's VAT codes
        // as the totals read them, so the totals need no read of their own.
        blocco = QStringLiteral("EXECUTE BLOCK (F INTEGER = ?, R INTEGER = ?, N INTEGER = ?%7)\n"
                                "RETURNS (CODIVA TYPE OF COLUMN %1.CODIVA, ALIQUOTA TYPE OF COLUMN CODIVA.ALIQUOTA,\n"
                                "DESCRIZIONERIDOTTA TYPE OF COLUMN CODIVA.DESCRIZIONERIDOTTA,\n"
                                "IMPONIBILE TYPE OF COLUMN %1.IMPORTO) AS\n%9BEGIN\n%8"
                                "FOR SELECT %3\nFROM %4 A WHERE (A.CODICEDOCUMENTO=:N)\n%5\n"
                                "ORDER BY A.CODICEDOCUMENTO, A.NRIGA\n"
                                "INTO %10 DO BEGIN\n"
                                "INSERT INTO %1 (%2)\nVALUES (%11);\n"
                                "R = R + 1;\nEND\n"
                                "FOR %6\nINTO :CODIVA, :ALIQUOTA, :DESCRIZIONERIDOTTA, :IMPONIBILE DO SUSPEND;\nEND")
                     .arg(righe, destinazione.join(QLatin1Char(',')), origine.join(QLatin1Char(',')), righeNota,
                          c.selezione, TDataModuleVusk::SelezioneGruppiIva(righe, QStringLiteral(":F")), parametri,
                          prime)
                     .arg(variabili, lette, valoriRiga);
        const std::lock_guard<std::mutex> l(guardiaBlocchi);
        blocchi.emplace(chiaveBlocco, blocco);
    }
    db::Query &q = preparata(blocco);
    q.bind(0, fattura);
    q.bind(1, riga);
    q.bind(2, nota);
    // T0, T1 and so on are declared after F, R and N, so the first reference is parameter 3.
    for (qsizetype i = 0; i < riferimenti.size(); ++i)
        q.bind(int(3 + i), riferimenti[i]);
    // The statement is kept for later copies, so it is closed before the error goes on. On success
    // it stays open, as the caller still has the VAT groups to read.
    try {
        q.exec();
    } catch (...) {
        q.close();
        throw;
    }
    return q;
}

// Answers 0 when the invoice has no such row; it neither creates one nor throws for it.
qint64 ScritturaRigheDocumenti::ScriviNotaRiga(Documento tipo, qint64 fattura, qint64 nriga,
                                               const QString &nota)
{
    db::Query &q = preparata(QStringLiteral("UPDATE %1 SET NOTE=? WHERE CODICEFATTURA=? AND NRIGA=?")
                                 .arg(righeDi(tipo, kRigheFattura)));
    q.bind(0, nota);
    q.bind(1, fattura);
    q.bind(2, nriga);
    return RigheScritte(q);
}

// Every row of the note with that order movement gets the code. A null movement matches nothing,
// because = is not true against NULL. The table is fixed, so no kind is asked for.
qint64 ScritturaRigheDocumenti::ScriviCodiceFornitore(qint64 documento, const QVariant &movimentoOrdine,
                                                      const QVariant &codice)
{
    db::Query &q = preparata(
        QStringLiteral("UPDATE RIGHEDDTCAR SET CODICEARTICOLOCLIFOR=? WHERE RIFMOVORD=? AND CODICEDOCUMENTO=?"));
    q.bind(0, codice);
    q.bind(1, movimentoOrdine);
    q.bind(2, documento);
    return RigheScritte(q);
}

// --- numbers and deletes --------------------------------------------------------------

void ScritturaRigheDocumenti::Rinumera(Documento tipo, qint64 documento)
{
    // Ascending order gives each row a number not above its present one,
    // always free when the row moves.
    const QString righe = righeDi(tipo), chiave = chiaveRighe(tipo);
    // The numbers are all read before the first update, so the changes cannot disturb the reading;
    // the inner block also ends the query's life first.
    std::vector<qint64> numeri;
    {
        db::Query q(m_db, &m_tr, db::Sql::Composta(QStringLiteral("SELECT NRIGA FROM %1 WHERE %2=? ORDER BY NRIGA ASC").arg(righe, chiave)));
        q.bind(0, documento);
        for (q.open(); !q.eof(); q.next())
            numeri.push_back(q.value(0).toLongLong());
    }
    m_ultimoTesto = QStringLiteral("UPDATE %1 SET NRIGA=? WHERE %2=? AND NRIGA=?").arg(righe, chiave);
    db::Query u(m_db, &m_tr, db::Sql::Composta(m_ultimoTesto));
    qint64 n = 0;
    // Numbers 1, 2, 5, 6 leave the first two rows alone and move 5 to 3, then 6 to 4. This relies
    // on the numbers being distinct and not below 1; going downwards instead could move a row onto
    // a number still in use.
    for (qint64 vecchio : numeri) {
        if (++n == vecchio)
            continue;
        u.bind(0, n);
        u.bind(1, documento);
        u.bind(2, vecchio);
        u.exec();
        // The rows already moved stay changed in the caller's transaction, which has to be rolled
        // back to restore them.
        if (u.rowsAffected() != 1)
            throw db::Error(QStringLiteral("la riga %1 non esiste più").arg(vecchio));
    }
}

// Carried rows are known by RIFMOVORD, while the reference rows are plain text and can be told
// only by how DESCRIZIONE begins, so that wording must match what the carry writes. The percent
// sign is LIKE's wildcard; with no digit after it, arg() leaves it alone. Gaps in NRIGA remain
// until Rinumera is called.
qint64 ScritturaRigheDocumenti::EliminaRigheOrdine(Documento tipo, qint64 documento)
{
    m_ultimoTesto = QStringLiteral("DELETE FROM %1 WHERE %2=? AND ((RIFMOVORD IS NOT NULL) OR (DESCRIZIONE LIKE "
                                   "'Rif.to a Ordine%'))")
                        .arg(righeDi(tipo, kRigheCarico), chiaveRighe(tipo));
    db::Query d(m_db, &m_tr, db::Sql::Composta(m_ultimoTesto));
    d.bind(0, documento);
    return RigheScritte(d);
}

// DADDT is not looked at, so rows copied from a note together with its movement go too. Rows
// without a movement, such as spacers and references, stay.
qint64 ScritturaRigheDocumenti::EliminaRigheMovimentate(Documento tipo, qint64 fattura)
{
    m_ultimoTesto = QStringLiteral("DELETE FROM %1 R WHERE R.RIFMOVMAG IS NOT NULL AND R.CODICEFATTURA=?")
                        .arg(righeDi(tipo, kRigheFattura));
    db::Query d(m_db, &m_tr, db::Sql::Composta(m_ultimoTesto));
    d.bind(0, fattura);
    return RigheScritte(d);
}

// --- the rows' stock links ------------------------------------------------------------

qint64 ScritturaRigheDocumenti::SegnaMovimentoRiga(Documento tipo, qint64 documento, int nriga,
                                                   qint64 movimento, Collegamento chi)
{
    const QString righe = righeDi(tipo);
    // `chi` is the slot's kind because it changes the text; posting and pre-moving the same table
    // in turn rebuild the statement each time.
    db::Query &q = tenuta(m_collega, righe, int(chi), QString(), [&] {
        const QString chiave = chiaveRighe(tipo);
        // Only invoice rows posted by Scarico get DADDT=0, as in UPDATE RIGHE SET RIFMOVMAG=?,
        // DADDT=0 WHERE CODICEFATTURA=? AND NRIGA=?. That zero is what lets TogliMovimentiRighe
        // clear the link later.
        const bool propria = chi == Collegamento::Scarico && righeFattura(tipo);
        return QStringLiteral("UPDATE %1 SET RIFMOVMAG=?%2 WHERE %3=? AND NRIGA=?")
            .arg(righe, propria ? QStringLiteral(", DADDT=0") : QString(), chiave);
    });
    q.bind(0, movimento);
    q.bind(1, documento);
    q.bind(2, nriga);
    return RigheScritte(q);
}

// The rows are found by the note's key, not by an invoice's, so the caller need not know which
// invoice took them. COALESCE makes a NULL extension equal to an empty one.
qint64 ScritturaRigheDocumenti::SegnaMovimentoRigheNota(Documento tipo, Documento genereNota, qint64 nota,
                                                        const QString &codice, const QString &estensione,
                                                        qint64 movimento)
{
    db::Query &q = preparata(QStringLiteral("UPDATE %1 SET RIFMOVMAG=? WHERE %2 AND CODICEARTICOLO=? AND "
                                            "COALESCE(ESTENSIONECODICE,'')=?")
                                 .arg(righeDi(tipo, kRigheFattura), rifNota(tipo, genereNota)));
    q.bind(0, movimento);
    q.bind(1, nota);
    q.bind(2, codice);
    q.bind(3, estensione);
    return RigheScritte(q);
}

// NRIGA is compared on the invoice's table, so it is the row's number there, not its number on the
// note.
qint64 ScritturaRigheDocumenti::SegnaMovimentoRigaNota(Documento tipo, Documento genereNota, qint64 nota,
                                                       const QVariant &nriga, qint64 movimento)
{
    db::Query &q = preparata(QStringLiteral("UPDATE %1 SET RIFMOVMAG=? WHERE %2 AND NRIGA=?")
                                 .arg(righeDi(tipo, kRigheFattura), rifNota(tipo, genereNota)));
    q.bind(0, movimento);
    q.bind(1, nota);
    q.bind(2, nriga);
    return RigheScritte(q);
}

// A DADDT of NULL counts as 0, so rows never marked as taken over are cleared as well. On notes
// and receipts the condition is left out and all the document's rows are cleared.
qint64 ScritturaRigheDocumenti::TogliMovimentiRighe(Documento tipo, qint64 documento)
{
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET RIFMOVMAG=NULL WHERE %2=?%3")
            .arg(righeDi(tipo), chiaveRighe(tipo),
                 righeFattura(tipo) ? QStringLiteral(" AND COALESCE(DADDT,0)=0") : QString()));
    q.bind(0, documento);
    return RigheScritte(q);
}

// Looks at whether the movement exists, not at DADDT, so a taken-over row is cleared too once its
// movement is gone. Call it after the movements are deleted; before that it finds them and changes
// nothing.
qint64 ScritturaRigheDocumenti::TogliMovimentiPersi(Documento tipo, qint64 documento)
{
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 R SET R.RIFMOVMAG=NULL WHERE R.%2=? AND R.RIFMOVMAG IS NOT NULL AND NOT "
                       "EXISTS (SELECT 1 FROM MOVMAG M WHERE M.ID=R.RIFMOVMAG)")
            .arg(righeDi(tipo), chiaveRighe(tipo)));
    q.bind(0, documento);
    return RigheScritte(q);
}

// Limited to one movement, so rows of the same note linked to other movements keep their link.
qint64 ScritturaRigheDocumenti::TogliMovimentoRigheNota(Documento tipo, Documento genereNota, qint64 nota,
                                                        qint64 movimento)
{
    db::Query &q = preparata(QStringLiteral("UPDATE %1 SET RIFMOVMAG=NULL WHERE %2 AND RIFMOVMAG=?")
                                 .arg(righeDi(tipo, kRigheFattura), rifNota(tipo, genereNota)));
    q.bind(0, nota);
    q.bind(1, movimento);
    return RigheScritte(q);
}

} // namespace stock
