// The serial-number registry (ANASERMAG): a serial's entry by a goods-in
// note or purchase invoice, its commitment by a customer order, its exit by
// a delivery note or sales invoice, the undo of each step and the check the
// documents side asks before it, and the swap of a serial on a customer
// order for a free one.

#include "documents/ScritturaRigheOrdine.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/UnitaFinestra.h"
#include "framework/session/TTabXForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Interlocutore.h"
#include "platform/db/WriteScope.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace documents {

namespace {

const QString kFileErrore = QStringLiteral("erroreAnaSerMag.sql");

// The registry columns a replaced row keeps in ANASERMAGSTORESET, in order.
const QString kColonneStorico = QStringLiteral(
    "CODICESERIALE, CODICEARTICOLO, ESTENSIONECODICE, STATUS, TIPOCREAZIONE, DATACREAZIONE, TIPOARTICOLO, "
    "PRESENTE, CODICEKIT, PREZZOACQUISTO, CODICEELABCREAZ, CODICEELABSCAR, RIFLCREAZIONE, RIFLSCARICAMENTO, "
    "CODICEBARCODE, CODICERFID, RIFLINEADOCINGRESSO, RIFIDDOCINGRESSO, RIFNRIGADOCINGRESSO, RIFIDORDWEB, "
    "RIFNRIGAORDWEB, RIFIDORDIMPEGNO, RIFNRIGAORDIMPEGNO, RIFLINEADOCUSCITA, RIFIDDOCUSCITA, RIFNRIGADOCUSCITA");

QString conteggio(qint64 n) { return fmt::formatFloat(QStringLiteral("###,###,##0"), double(n)); }

// A document id as the documents side passes it: decimal text.
qint64 leggiId(const QString &testo)
{
    bool ok = false;
    const qint64 id = testo.trimmed().toLongLong(&ok);
    if (!ok)
        throw db::Error(QStringLiteral("Identificativo di documento non valido: \"%1\"").arg(testo));
    return id;
}

// The registry reads a document's serial rows as saved: rows the window
// holds unsaved would be left out of it. Such a document is saved first.
void salvatoPrima(db::Database &db, TTabXForm *sessione, const QString &testata, qint64 id)
{
    const stock::Documento d = stock::DocumentoDi(testata);
    if (UnitaFinestra::nonSalvato(db, sessione->IBTransaction1, d, id))
        throw db::Error(UnitaFinestra::RifiutoNonSalvato(QStringLiteral("aggiornare l'anagrafica seriali"), d, id));
}

// A reference is present when it reads as a non-empty text (a stored 0 is
// present).
bool presente(const QVariant &v) { return !v.isNull() && !v.toString().isEmpty(); }

// The rows of a document kind: header, rows, the rows' link column.
struct Documento {
    QString testata, righe, chiave;
};

const Documento *documentoEntrata(bool ddtCar)
{
    static const Documento ddt{QStringLiteral("DDTCAR"), QStringLiteral("RIGHEDDTCAR"), QStringLiteral("CODICEDOCUMENTO")};
    static const Documento ft{QStringLiteral("FATTURECAR"), QStringLiteral("RIGHEFATTURECAR"),
                              QStringLiteral("CODICEFATTURA")};
    return ddtCar ? &ddt : &ft;
}

// An exit document by its kind ("DDT" or "FATTURE"); another kind throws.
const Documento *documentoUscita(const QString &tipo)
{
    static const Documento ddt{QStringLiteral("DDT"), QStringLiteral("RIGHEDDT"), QStringLiteral("CODICEDOCUMENTO")};
    static const Documento ft{QStringLiteral("FATTURE"), QStringLiteral("RIGHE"), QStringLiteral("CODICEFATTURA")};
    const QString t = tipo.trimmed().toUpper();
    if (t == ddt.testata)
        return &ddt;
    if (t == ft.testata)
        return &ft;
    throw db::Error(QStringLiteral("Tipo di documento non valido per l'anagrafica seriali: \"%1\"").arg(tipo));
}

// The failed statement with its values, for whoever looks into the failure.
void salvaErrore(const QString &sql, const QVariantList &valori)
{
    QFile f(QDir::current().filePath(kFileErrore));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QStringList v;
    for (const QVariant &x : valori)
        v << (x.isNull() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(x.toString()));
    f.write((sql + QStringLiteral("\n-- ") + v.join(QStringLiteral(", ")) + QStringLiteral("\n")).toUtf8());
}

// Undoes what was written since the savepoint, keeping what the
// transaction held before it.
void annullaDa(db::Transaction &tr, const QString &savepoint)
{
    try {
        if (tr.active())
            tr.database().execute(db::Sql::Composta(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint), &tr);
    } catch (...) {
    }
}

void lega(db::Query &q, const QVariantList &valori)
{
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
}

// The series (LINEA) of a document header; null when there is no header.
QVariant lineaDi(db::Database &arch, db::Transaction &tr, const QString &testata, qint64 id)
{
    db::Query q(arch, &tr, db::Sql::Composta(QStringLiteral("SELECT LINEA FROM %1 WHERE ID=?").arg(testata)));
    q.bind(0, id);
    return q.scalar();
}

// The registry rows that document `proprio` entered (`verso` "INGRESSO") or
// took out ("USCITA"), by its series and id, the statement's two parameters.
// Two kinds of document numbered apart (goods-in notes and purchase
// invoices; delivery notes and invoices) may share an id and a series: a row
// that the `altro` kind's document row of that number carries, and this
// one's does not, is the other's.
QString righeDelDocumento(const Documento &proprio, const Documento &altro, const QString &verso)
{
    return QStringLiteral("RIFLINEADOC%6=? AND RIFIDDOC%6=? AND NOT (EXISTS (SELECT 1 FROM %1 H JOIN %2 R "
                          "ON R.%3=H.ID WHERE H.ID=ANASERMAG.RIFIDDOC%6 AND H.LINEA=ANASERMAG.RIFLINEADOC%6 "
                          "AND R.NRIGA=ANASERMAG.RIFNRIGADOC%6 AND R.SERIALE=ANASERMAG.CODICEBARCODE) AND NOT "
                          "EXISTS (SELECT 1 FROM %4 R WHERE R.%5=ANASERMAG.RIFIDDOC%6 AND "
                          "R.NRIGA=ANASERMAG.RIFNRIGADOC%6 AND R.SERIALE=ANASERMAG.CODICEBARCODE))")
        .arg(altro.testata, altro.righe, altro.chiave, proprio.righe, proprio.chiave, verso);
}

} // namespace

// --- entry ---------------------------------------------------------------------------

int TDataModuleBruvoElab::VerificaCaricaAnaSerMag(const QString &idDocumento, bool ddtCar,
                                                  const platform::Interlocutore &io)
{
    const qint64 id = leggiId(idDocumento);
    const Documento &doc = *documentoEntrata(ddtCar);
    // Read committed: the registry is written in transactions of their own
    // (this module's and other programs'), never the session's snapshot.
    db::Transaction tr(archivio(), db::TransactionParams::readCommitted(false));
    tr.start();
    db::Query q(archivio(), &tr,
                db::Sql::Composta(QStringLiteral("SELECT COUNT(*) AS TROVATI, "
                               "SUM(IIF(COALESCE(M.STATUS,0)<>0,1,0)) AS STATUS, "
                               "SUM(IIF(COALESCE(M.PRESENTE,0)<>0,1,0)) AS PRESENTE, "
                               "SUM(IIF(COALESCE(M.RIFIDDOCINGRESSO,0)<>0,1,0)) AS RIFIDDOCINGRESSO, "
                               "SUM(IIF(COALESCE(M.RIFIDORDWEB,0)<>0,1,0)) AS RIFIDORDWEB, "
                               "SUM(IIF(COALESCE(M.RIFIDORDIMPEGNO,0)<>0,1,0)) AS RIFIDORDIMPEGNO, "
                               "SUM(IIF(COALESCE(M.RIFIDDOCUSCITA,0)<>0,1,0)) AS RIFIDDOCUSCITA "
                               "FROM %1 R JOIN ANASERMAG M ON M.CODICEBARCODE=R.SERIALE WHERE R.%2=?")
                    .arg(doc.righe, doc.chiave)));
    q.bind(0, id);
    q.open();
    const qint64 trovati = q.asInt(QStringLiteral("TROVATI"));
    auto n = [&](const char *c) { return q.asInt(QLatin1String(c)); };
    const bool inUso = n("STATUS") || n("PRESENTE") || n("RIFIDDOCINGRESSO") || n("RIFIDORDWEB") ||
                       n("RIFIDORDIMPEGNO") || n("RIFIDDOCUSCITA");
    const bool usciti = n("RIFIDDOCUSCITA") != 0;
    q.close();
    int risposta = 1;
    if (trovati >= 1 && !inUso) {
        risposta = io.Chiedi(QStringLiteral("Nel documento sono presenti ") + conteggio(trovati) +
                             QStringLiteral(" seriali già codificati. Proseguire facendoli entrare?\n\n"
                                            "(Eventuali altri seriali non codificati verranno creati)"))
                       ? 2
                       : 0;
    } else if (trovati >= 1 && usciti) {
        risposta = io.Chiedi(QStringLiteral("Nel documento sono presenti ") + conteggio(trovati) +
                             QStringLiteral(" seriali già caricati. Proseguire facendoli entrare nuovamente?"))
                       ? 1
                       : 0;
    } else if (trovati >= 1) {
        io.Avvisa(QStringLiteral("Attenzione: nel documento sono presenti dei seriali già codificati ma che non "
                                 "risultano usciti"));
        risposta = 0;
    }
    if (risposta != 0 && m_session->ValoreTabX(QStringLiteral("AbilitaSerialiVirtuali"), false) == QLatin1String("1")) {
        db::Query v(archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT COUNT(*) FROM %1 A JOIN ANAMAG B ON B.CODICE=A.CODICEARTICOLO "
                                   "AND COALESCE(A.ESTENSIONECODICE,'')=COALESCE(B.ESTENSIONE,'') "
                                   "WHERE A.%2=? AND COALESCE(A.SERIALE,'')='' AND B.TIPOARTICOLO='F'")
                        .arg(doc.righe, doc.chiave)));
        v.bind(0, id);
        const qint64 senza = v.scalar().toLongLong();
        if (senza > 0) {
            io.Avvisa(QStringLiteral("Sono presenti ") + conteggio(senza) +
                      QStringLiteral(" articoli senza seriale specificato. Impossibile proseguire."));
            risposta = 0;
        }
    }
    return risposta;
}

bool TDataModuleBruvoElab::CaricaSerialeAnaSerMag(const QString &idDocumento, bool ddtCar, int modo)
{
    const qint64 id = leggiId(idDocumento);
    if (modo != 1 && modo != 2) {
        throw db::Error(QStringLiteral("Modo di caricamento dei seriali non valido: %1").arg(modo));
    }
    const Documento &doc = *documentoEntrata(ddtCar);
    salvatoPrima(archivio(), m_session, doc.testata, id);
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    const QString savepoint = QStringLiteral("CARICOSERIALI");
    archivio().execute(db::Sql::Composta(QStringLiteral("SAVEPOINT ") + savepoint), &tr);
    try {
        // The series and, for a goods-in note, the warehouse of its
        // locations: the series' own, else the user's current warehouse.
        QVariant linea, magazzino;
        {
            db::Query h(archivio(), &tr,
                        db::Sql::Composta(ddtCar ? QStringLiteral("SELECT H.LINEA, L.MAGAZZINOCOLLEGATO FROM DDTCAR H "
                                                "LEFT JOIN LINEE L ON L.NOME=H.LINEA WHERE H.ID=?")
                               : QStringLiteral("SELECT H.LINEA, NULL FROM FATTURECAR H WHERE H.ID=?")));
            h.bind(0, id);
            h.open();
            if (!h.eof()) {
                linea = h.value(0);
                magazzino = h.value(1);
            }
        }
        QString w;
        if (ddtCar) {
            w = magazzino.isNull() ? QString() : magazzino.toString().trimmed();
            if (w.isEmpty())
                w = m_session->CaricaParametro(QStringLiteral("MagazzinoCorrente"));
        }
        struct Riga {
            QVariant nriga, codice, estensione, seriale, ubicazione, cartone;
        };
        std::vector<Riga> righe;
        {
            db::Query r(archivio(), &tr,
                        db::Sql::Composta(QStringLiteral("SELECT NRIGA, CODICEARTICOLO, ESTENSIONECODICE, SERIALE%1 FROM %2 "
                                       "WHERE %3=? AND SERIALE IS NOT NULL ORDER BY NRIGA")
                            .arg(ddtCar ? QStringLiteral(", UBICAZIONE, SERIALECARTONE") : QString(), doc.righe,
                                 doc.chiave)));
            r.bind(0, id);
            for (r.open(); !r.eof(); r.next())
                righe.push_back({r.value(0), r.value(1), r.value(2), r.value(3), ddtCar ? r.value(4) : QVariant(),
                                 ddtCar ? r.value(5) : QVariant()});
        }
        const QString sqlConta = QStringLiteral("SELECT COUNT(*) FROM ANASERMAG WHERE CODICEBARCODE=?");
        const QString sqlStorico = QStringLiteral("INSERT INTO ANASERMAGSTORESET (%1, DATAORA, IDDOCINGRESSO) "
                                                  "SELECT %1, CURRENT_TIMESTAMP, CAST(? AS INTEGER) FROM ANASERMAG WHERE CODICEBARCODE=?")
                                       .arg(kColonneStorico);
        const QString sqlElimina = QStringLiteral("DELETE FROM ANASERMAG WHERE CODICEBARCODE=?");
        const QString ubicazioni = ddtCar ? QStringLiteral(", MAGUBIC, UBICAZIONE, SERIALEBOXINGRESSO") : QString();
        const QString sqlInserisci =
            QStringLiteral("INSERT INTO ANASERMAG (CODICESERIALE, CODICEARTICOLO, ESTENSIONECODICE, DATACREAZIONE, "
                           "PRESENTE, CODICEBARCODE, RIFLINEADOCINGRESSO, RIFIDDOCINGRESSO, RIFNRIGADOCINGRESSO%1) "
                           "VALUES (GEN_ID(CODICEANASERMAGCOUNTER,1), ?, ?, CURRENT_DATE, 1, ?, ?, ?, ?%2)")
                .arg(ubicazioni, ddtCar ? QStringLiteral(", ?, ?, ?") : QString());
        const QString sqlAggiorna =
            QStringLiteral("UPDATE ANASERMAG SET PRESENTE=1, RIFLINEADOCINGRESSO=?, RIFIDDOCINGRESSO=?, "
                           "RIFNRIGADOCINGRESSO=?%1 WHERE CODICEBARCODE=?")
                .arg(ddtCar ? QStringLiteral(", MAGUBIC=?, UBICAZIONE=?, SERIALEBOXINGRESSO=?") : QString());
        db::Query conta(archivio(), &tr, db::Sql::Composta(sqlConta)), storico(archivio(), &tr, db::Sql::Composta(sqlStorico)),
            elimina(archivio(), &tr, db::Sql::Composta(sqlElimina)), inserisci(archivio(), &tr, db::Sql::Composta(sqlInserisci)),
            aggiorna(archivio(), &tr, db::Sql::Composta(sqlAggiorna));
        // Runs one statement; on failure its text is saved and the failure
        // thrown (the load undone below).
        auto esegui = [&](db::Query &q, const QVariantList &valori, const QString &prefisso) {
            lega(q, valori);
            try {
                q.exec();
            } catch (const db::Error &e) {
                salvaErrore(q.sql(), valori);
                throw db::Error(prefisso + QStringLiteral("\n") + e.message() + QStringLiteral("\n") +
                                QStringLiteral(" si prega di controllare il file \"") + kFileErrore + QStringLiteral("\""));
            }
        };
        auto testo = [](const QVariant &v) { return v.isNull() || v.toString().isEmpty() ? QVariant() : v; };
        for (const Riga &r : righe) {
            QVariantList posto;
            if (ddtCar) {
                const bool ubicata = !w.isEmpty() && !r.ubicazione.toString().isEmpty();
                posto = {ubicata ? QVariant(w) : QVariant(), ubicata ? r.ubicazione : QVariant(), testo(r.cartone)};
            }
            conta.bind(0, r.seriale);
            const qint64 c = conta.scalar().toLongLong();
            if (c > 0 && modo == 2) {
                esegui(aggiorna, QVariantList{linea, id, r.nriga} + posto + QVariantList{r.seriale},
                       QStringLiteral("Errore nell'aggiornamento di ANASERMAG:"));
                continue;
            }
            if (c > 0) {
                esegui(storico, {id, r.seriale}, QStringLiteral("Errore nel popolamento di ANASERMAGSTORESET:"));
                esegui(elimina, {r.seriale}, QStringLiteral("Errore eliminazione vecchio seriale in ANASERMAG:"));
            }
            esegui(inserisci, QVariantList{r.codice, testo(r.estensione), r.seriale, linea, id, r.nriga} + posto,
                   QStringLiteral("Errore nel popolamento di ANASERMAG:"));
        }
        scope.commit();
        return true;
    } catch (...) {
        annullaDa(tr, savepoint);
        throw;
    }
}

QString TDataModuleBruvoElab::CheckCaricoAnaSerMagDDTCar(const QString &idDocumento)
{
    const qint64 id = leggiId(idDocumento);
    qint64 caricati = 0, registrati = 0;
    {
        db::Transaction t(archivio());
        t.start();
        db::Query q(archivio(), &t,
                    u"SELECT COUNT(A.SERIALE) AS TOT_1, COUNT(B.CODICEBARCODE) AS TOT_2 "
                     "FROM RIGHEDDTCAR A LEFT JOIN ANASERMAG B ON B.CODICEBARCODE=A.SERIALE "
                     "AND B.RIFIDDOCINGRESSO=? WHERE A.CODICEDOCUMENTO=? AND A.SERIALE IS NOT NULL");
        q.bind(0, id);
        q.bind(1, id);
        q.open();
        caricati = q.asInt(QStringLiteral("TOT_1"));
        registrati = q.asInt(QStringLiteral("TOT_2"));
        q.close();
        t.commit();
    }
    const QString testo = QStringLiteral("Totale seriali caricati: ") + conteggio(caricati) +
                          QStringLiteral("\nTotale seriali aggiunti/aggiornati su Ana.Ser.Mag.: ") + conteggio(registrati);
    if (caricati == registrati)
        return testo;
    throw db::Error(testo + QStringLiteral("\n\nAnnullare e ripetere il carico"));
}

bool TDataModuleBruvoElab::AnnullaCaricaSerialeAnaSerMag(const QString &idDocumento, const QString &tabella,
                                                         const platform::Interlocutore &io)
{
    const qint64 id = leggiId(idDocumento);
    const QString testata = tabella.trimmed().toUpper();
    if (testata != QLatin1String("DDTCAR") && testata != QLatin1String("FATTURECAR")) {
        throw db::Error(QStringLiteral("Tabella di testata non valida per l'anagrafica seriali: \"%1\"").arg(tabella));
    }
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    const QVariant linea = lineaDi(archivio(), tr, testata, id);
    // The rows this document entered, not those of the other kind's
    // document with the same id and series.
    const bool ddtCar = testata == QLatin1String("DDTCAR");
    const QString suoi =
        righeDelDocumento(*documentoEntrata(ddtCar), *documentoEntrata(!ddtCar), QStringLiteral("INGRESSO"));
    {
        db::Query q(archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT RIFIDORDWEB, RIFNRIGAORDWEB, RIFIDORDIMPEGNO, RIFNRIGAORDIMPEGNO, "
                                   "RIFLINEADOCUSCITA, RIFIDDOCUSCITA, RIFNRIGADOCUSCITA FROM ANASERMAG WHERE ") +
                        suoi));
        q.bind(0, linea);
        q.bind(1, id);
        for (q.open(); !q.eof(); q.next())
            for (int i = 0; i < q.fieldCount(); ++i)
                if (presente(q.value(i))) {
                    io.Avvisa(QStringLiteral("Impossibile rimuovere il seriale da AnaSerMag in quanto è già stato "
                                             "movimentato!"));
                    return false;
                }
    }
    const QString sql = QStringLiteral("DELETE FROM ANASERMAG WHERE ") + suoi;
    try {
        db::Query d(archivio(), &tr, db::Sql::Composta(sql));
        d.bind(0, linea);
        d.bind(1, id);
        d.exec();
    } catch (const db::Error &) {
        salvaErrore(sql, {linea, id});
        throw db::Error(QStringLiteral("Errore nello svuotamento di ANASERMAG, si prega di controllare il file ") +
                        kFileErrore);
    }
    scope.commit();
    return true;
}

// --- reference checks --------------------------------------------------------------

bool TDataModuleBruvoElab::verificaSeriali(ControlloSeriali controllo, const QString &idDocumento, const QString &tipo,
                                           const platform::Interlocutore &io)
{
    const qint64 id = leggiId(idDocumento);
    static const Documento ordine{QStringLiteral("ORDC"), QStringLiteral("RIGHEORDC"), QStringLiteral("CODICEDOCUMENTO")};
    const Documento *doc = controllo == ControlloSeriali::Scarico ? documentoUscita(tipo) : &ordine;
    // Read committed: the registry is written in transactions of their own
    // (this module's and other programs'), never the session's snapshot.
    db::Transaction tr(archivio(), db::TransactionParams::readCommitted(false));
    tr.start();
    db::Query q(archivio(), &tr,
                db::Sql::Composta(QStringLiteral("SELECT R.SERIALE, M.CODICEBARCODE, M.RIFLINEADOCINGRESSO, M.RIFIDDOCINGRESSO, "
                               "M.RIFNRIGADOCINGRESSO, M.RIFIDORDWEB, M.RIFIDORDIMPEGNO, M.RIFNRIGAORDIMPEGNO, "
                               "M.RIFLINEADOCUSCITA, M.RIFIDDOCUSCITA, M.RIFNRIGADOCUSCITA FROM %1 R "
                               "LEFT JOIN ANASERMAG M ON R.SERIALE=M.CODICEBARCODE "
                               "WHERE R.%2=? AND R.SERIALE IS NOT NULL ORDER BY R.NRIGA")
                    .arg(doc->righe, doc->chiave)));
    q.bind(0, id);
    // Each reference: its column, its phrase, and whether this check wants
    // it present.
    struct Prova {
        const char *colonna, *frase;
        bool richiesto;
    };
    const bool impegno = controllo == ControlloSeriali::Impegno;
    const Prova prove[] = {
        {"RIFLINEADOCINGRESSO", "il rif. linea doc. ingresso", true},
        {"RIFIDDOCINGRESSO", "il rif. ID doc. ingresso", true},
        {"RIFNRIGADOCINGRESSO", "il rif. n° riga doc. ingresso", true},
        {"RIFIDORDWEB", "il rif. ID ord. web", !impegno},
        {"RIFIDORDIMPEGNO", "il rif. ID ord. impegno", !impegno},
        {"RIFNRIGAORDIMPEGNO", "il rif. n° riga ord. impegno", !impegno},
        {"RIFLINEADOCUSCITA", "il rif. linea doc. uscita", false},
        {"RIFIDDOCUSCITA", "il rif. ID doc. uscita", false},
        {"RIFNRIGADOCUSCITA", "il rif. n° riga doc. uscita", false},
    };
    for (q.open(); !q.eof(); q.next()) {
        const QString seriale = QStringLiteral("\"") + q.asString(QStringLiteral("SERIALE")) + QStringLiteral("\"");
        if (q.isNull(QStringLiteral("CODICEBARCODE"))) {
            io.Avvisa(QStringLiteral("Seriale ") + seriale +
                      QStringLiteral(" non codificato in anagrafica seriali magazzino: impossibile procedere"));
            return false;
        }
        for (const Prova &p : prove) {
            const bool c = presente(q.value(QLatin1String(p.colonna)));
            if (c == p.richiesto)
                continue;
            io.Avvisa(QStringLiteral("Il seriale ") + seriale +
                      (p.richiesto ? QStringLiteral(" non ha ") : QStringLiteral(" ha già ")) + QString::fromUtf8(p.frase));
            return false;
        }
    }
    return true;
}

bool TDataModuleBruvoElab::VerificaImpegnoAnaSerMag(const QString &idOrdine, const platform::Interlocutore &io)
{
    return verificaSeriali(ControlloSeriali::Impegno, idOrdine, QString(), io);
}

bool TDataModuleBruvoElab::VerificaAnnullaImpegnoAnaSerMag(const QString &idOrdine, const platform::Interlocutore &io)
{
    return verificaSeriali(ControlloSeriali::AnnullaImpegno, idOrdine, QString(), io);
}

bool TDataModuleBruvoElab::VerificaScaricaAnaSerMag(const QString &idDocumento, const QString &tipo,
                                                    const platform::Interlocutore &io)
{
    return verificaSeriali(ControlloSeriali::Scarico, idDocumento, tipo, io);
}

// --- commitment and exit ---------------------------------------------------------------

bool TDataModuleBruvoElab::aggiornaSeriali(const QString &sql, const QVariantList &valori, const QString &errore)
{
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    try {
        db::Query q(archivio(), &tr, db::Sql::Composta(sql));
        lega(q, valori);
        q.exec();
        scope.commit();
        return true;
    } catch (const db::Error &e) {
        throw db::Error(errore + QStringLiteral("\n") + e.message());
    }
}

bool TDataModuleBruvoElab::ImpegnoArticoliAnaSerMag(const QString &idOrdine)
{
    const qint64 id = leggiId(idOrdine);
    salvatoPrima(archivio(), m_session, QStringLiteral("ORDC"), id);
    // Read committed: the registry is written in transactions of their own
    // (this module's and other programs'), never the session's snapshot.
    db::Transaction tr(archivio(), db::TransactionParams::readCommitted(false));
    tr.start();
    QVariant web;
    {
        db::Query q(archivio(), &tr, u"SELECT RIFIDWEB FROM ORDC WHERE ID=?");
        q.bind(0, id);
        web = q.scalar();
    }
    return aggiornaSeriali(
        QStringLiteral("MERGE INTO ANASERMAG A USING (SELECT NRIGA, SERIALE FROM RIGHEORDC "
                       "WHERE CODICEDOCUMENTO=? AND SERIALE IS NOT NULL) B ON A.CODICEBARCODE=B.SERIALE "
                       "WHEN MATCHED THEN UPDATE SET A.RIFIDORDWEB=?, A.RIFIDORDIMPEGNO=?, "
                       "A.RIFNRIGAORDIMPEGNO=B.NRIGA"),
        {id, presente(web) ? web : QVariant(), id});
}

bool TDataModuleBruvoElab::AnnullaImpegnoArticoliAnaSerMag(const QString &idOrdine)
{
    const qint64 id = leggiId(idOrdine);
    salvatoPrima(archivio(), m_session, QStringLiteral("ORDC"), id);
    // Only the serials this order committed: a serial of its rows that
    // another order committed since keeps that commitment.
    return aggiornaSeriali(
        QStringLiteral("MERGE INTO ANASERMAG A USING (SELECT DISTINCT SERIALE FROM RIGHEORDC "
                       "WHERE CODICEDOCUMENTO=? AND SERIALE IS NOT NULL) B "
                       "ON A.CODICEBARCODE=B.SERIALE AND A.RIFIDORDIMPEGNO=? "
                       "WHEN MATCHED THEN UPDATE SET A.RIFIDORDWEB=NULL, A.RIFIDORDIMPEGNO=NULL, "
                       "A.RIFNRIGAORDIMPEGNO=NULL"),
        {id, id});
}

bool TDataModuleBruvoElab::scaricoSeriali(const QString &idDocumento, const QString &tipo, bool annulla)
{
    const qint64 id = leggiId(idDocumento);
    const Documento *doc = documentoUscita(tipo);
    salvatoPrima(archivio(), m_session, doc->testata, id);
    // Read committed: the registry is written in transactions of their own
    // (this module's and other programs'), never the session's snapshot.
    db::Transaction tr(archivio(), db::TransactionParams::readCommitted(false));
    tr.start();
    const QVariant linea = lineaDi(archivio(), tr, doc->testata, id);
    // The undo puts back the serials this document took out, not those of
    // the other kind's document with the same id and series.
    if (annulla) {
        const Documento &altro =
            *documentoUscita(doc->testata == QLatin1String("DDT") ? QStringLiteral("FATTURE") : QStringLiteral("DDT"));
        return aggiornaSeriali(QStringLiteral("UPDATE ANASERMAG SET RIFLINEADOCUSCITA=NULL, RIFIDDOCUSCITA=NULL, "
                                              "RIFNRIGADOCUSCITA=NULL, PRESENTE=1 WHERE ") +
                                   righeDelDocumento(*doc, altro, QStringLiteral("USCITA")),
                               {linea, id}, QStringLiteral("Errore nell'aggiornamento di ANASERMAG:"));
    }
    return aggiornaSeriali(QStringLiteral("MERGE INTO ANASERMAG A USING (SELECT NRIGA, SERIALE FROM %1 "
                                          "WHERE %2=? AND SERIALE IS NOT NULL) B ON A.CODICEBARCODE=B.SERIALE "
                                          "WHEN MATCHED THEN UPDATE SET A.RIFLINEADOCUSCITA=?, A.RIFIDDOCUSCITA=?, "
                                          "A.RIFNRIGADOCUSCITA=B.NRIGA, A.PRESENTE=0")
                               .arg(doc->righe, doc->chiave),
                           {id, linea, id});
}

bool TDataModuleBruvoElab::ScaricaSerialeAnaSerMag(const QString &idDocumento, const QString &tipo)
{
    return scaricoSeriali(idDocumento, tipo, false);
}

bool TDataModuleBruvoElab::AnnullaScaricaSerialeAnaSerMag(const QString &idDocumento, const QString &tipo)
{
    return scaricoSeriali(idDocumento, tipo, true);
}

// --- serial swap on a customer order ----------------------------------------------------

bool TDataModuleBruvoElab::RiparaAgo(const QString &idOrdine, const QString &seriale)
{
    const platform::Interlocutore &io = Interlocutore();
    const qint64 ordine = leggiId(idOrdine);
    db::Database &arch = archivio();
    const QString tabellaLog = QStringLiteral("LOGRIPARAAGO"), generatoreLog = QStringLiteral("IDLOGRIPARAAGOCOUNTER");
    // The log comes with the archive upgrade: an archive without it reports
    // the log as not saved below and the swap goes on. Read and written in
    // a transaction of its own, never the session's main one.
    db::WriteScope scope(arch, db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    // A free serial of the same article that came in on the same series: in
    // stock, on no order row and in no cart, neither committed nor out. Its
    // registry row is locked until the swap is committed: another swap that
    // found it free as well takes the next free one (a row locked or changed
    // by a swap since this one began is passed over).
    QString sostituto;
    {
        db::Query q(arch, &tr,
                    u"SELECT B.CODICEBARCODE FROM ANASERMAG A "
                     "JOIN ANASERMAG B ON B.CODICEARTICOLO=A.CODICEARTICOLO "
                     "AND COALESCE(B.ESTENSIONECODICE,'')=COALESCE(A.ESTENSIONECODICE,'') "
                     "AND B.RIFLINEADOCINGRESSO=A.RIFLINEADOCINGRESSO "
                     "LEFT JOIN RIGHEORDC R ON R.SERIALE=B.CODICEBARCODE "
                     "LEFT JOIN P_STOINSCAR P ON P.CODICEBARCODE=B.CODICEBARCODE "
                     "WHERE A.CODICEBARCODE=? AND B.CODICEBARCODE<>A.CODICEBARCODE AND R.SERIALE IS NULL AND P.CODICEBARCODE IS NULL "
                     "AND B.PRESENTE=1 AND B.RIFLINEADOCINGRESSO IS NOT NULL "
                     "AND B.RIFIDDOCINGRESSO IS NOT NULL AND B.RIFNRIGADOCINGRESSO IS NOT NULL "
                     "AND B.RIFIDORDWEB IS NULL AND B.RIFIDORDIMPEGNO IS NULL "
                     "AND B.RIFNRIGAORDIMPEGNO IS NULL AND B.RIFLINEADOCUSCITA IS NULL "
                     "AND B.RIFIDDOCUSCITA IS NULL AND B.RIFNRIGADOCUSCITA IS NULL "
                     "ORDER BY B.CODICEBARCODE");
        q.bind(0, seriale);
        QStringList liberi;
        for (q.open(); !q.eof(); q.next())
            liberi << q.value(0).toString();
        q.close();
        db::Query blocco(arch, &tr, u"SELECT CODICEBARCODE FROM ANASERMAG WHERE CODICEBARCODE=? WITH LOCK");
        // An order row the window has typed and not saved holds its serial
        // too: read through the window's unit, it is passed over.
        db::Transaction &finestra = m_session->IBTransaction1;
        std::unique_ptr<db::Query> inFinestra;
        if (finestra.active())
            inFinestra.reset(new db::Query(arch, &finestra, u"SELECT FIRST 1 1 FROM RIGHEORDC WHERE SERIALE=?"));
        for (const QString &b : liberi) {
            if (inFinestra) {
                inFinestra->bind(0, b);
                if (!inFinestra->scalar().isNull())
                    continue;
            }
            try {
                blocco.bind(0, b);
                for (blocco.open(); !blocco.eof(); blocco.next()) {
                }
                blocco.close();
                sostituto = b;
                break;
            } catch (const db::Error &e) {
                if (!e.isLockConflict())
                    throw;
            }
        }
    }
    qint64 riga = 0, carrello = 0;
    if (!sostituto.isEmpty()) {
        db::Query r(arch, &tr,
                    u"SELECT FIRST 1 COALESCE(NRIGA,0) FROM RIGHEORDC WHERE CODICEDOCUMENTO=? "
                     "AND SERIALE=? ORDER BY NRIGA");
        r.bind(0, ordine);
        r.bind(1, seriale);
        riga = r.scalar().toLongLong();
        db::Query c(arch, &tr,
                    u"SELECT FIRST 1 P.IDINSERIMENTO FROM ORDC C JOIN P_STOINSCAR P "
                     "ON C.RIFIDWEB=P.IDSESSIONE WHERE C.ID=? AND P.CODICEBARCODE=? "
                     "ORDER BY P.IDINSERIMENTO");
        c.bind(0, ordine);
        c.bind(1, seriale);
        carrello = c.scalar().toLongLong();
    }
    // The attempt is logged whatever follows.
    try {
        db::Query l(arch, &tr,
                    u"INSERT INTO LOGRIPARAAGO VALUES (GEN_ID(IDLOGRIPARAAGOCOUNTER,1), "
                     "CURRENT_TIMESTAMP, ?, ?, ?, ?, ?)");
        lega(l, {ordine, riga, seriale, sostituto, carrello});
        l.exec();
    } catch (const db::Error &e) {
        io.Informa(QStringLiteral("Impossibile salvare storico RiparaAgo\n") + e.message());
    }
    if (sostituto.isEmpty()) {
        scope.commit();
        return false;
    }
    // The order row and its cart row change together or not at all.
    const QString savepoint = QStringLiteral("RIPARAAGO");
    arch.execute(db::Sql::Composta(QStringLiteral("SAVEPOINT ") + savepoint), &tr);
    QString fallito = QStringLiteral("RiparaAgo: Impossibile aggiornare riga ordine corrente");
    try {
        if (documents::ScritturaRigheOrdine(arch, tr).seriale(ordine, riga, sostituto) == 0)
            throw db::Error(QStringLiteral("Il seriale \"%1\" non è su una riga dell'ordine").arg(seriale));
        if (carrello != 0) {
            fallito = QStringLiteral("RiparaAgo: Impossibile aggiornare riga carrello ordine corrente");
            db::Query p(arch, &tr, u"UPDATE P_STOINSCAR SET CODICEBARCODE=? WHERE IDINSERIMENTO=?");
            lega(p, {sostituto, carrello});
            p.exec();
        }
        scope.commit();
        return true;
    } catch (const db::Error &e) {
        annullaDa(tr, savepoint);
        // The log of the attempt is kept.
        scope.commit();
        io.Informa(fallito + QStringLiteral("\n") + e.message());
        return false;
    } catch (...) {
        annullaDa(tr, savepoint);
        throw;
    }
}

} // namespace documents
