#include "schedule/Insoluti.h"

#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/Database.h"
#include "schedule/CausaliIncasso.h"
#include "schedule/RiportoInVivo.h"
#include "schedule/ScritturaSessione.h"

namespace schedule {

namespace {
QString virgolette(const QString &t) { return QLatin1Char('"') + t + QLatin1Char('"'); }
}

std::vector<ScadDaContab> ScadenzeDaContabilizzare(db::Database &a, qint64 sessione, qint64 chiave, bool capogruppo)
{
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  NUMERORATA,\n  DATASCADENZA,\n  IMPORTORATA,\n  DATADOCUMENTO,\n  NUMERODOCUMENTO,\n"
                               "  LINEADOCUMENTO,\n  IDDOCUMENTO,\n  CODICEINTERNO,\n  TIPODOC,\n  NOTE\nFROM\n  EDITASCA\n"
                               "WHERE\n  CODICESESSIONE=:S\n  AND\n  ")
                    + (capogruppo ? QStringLiteral("CODICEINTRAGGRUPP=:K\n  AND\n  RAGGRUPPATO=1\nORDER BY\n  NUMERORATA")
                                  : QStringLiteral("CODICEINTERNO=:K"))));
    q.bind(QStringLiteral("S"), sessione);
    q.bind(QStringLiteral("K"), chiave);
    std::vector<ScadDaContab> r;
    for (q.open(); !q.eof(); q.next()) {
        ScadDaContab s;
        s.numeroRata = int(q.asInt(QStringLiteral("NUMERORATA")));
        s.dataScadenza = q.asDate(QStringLiteral("DATASCADENZA"));
        s.importoRata = q.asImporto(QStringLiteral("IMPORTORATA"));
        s.dataDocumento = q.asDate(QStringLiteral("DATADOCUMENTO"));
        s.numeroDocumento = q.asString(QStringLiteral("NUMERODOCUMENTO"));
        s.lineaDocumento = q.asString(QStringLiteral("LINEADOCUMENTO"));
        s.idDocumento = q.asString(QStringLiteral("IDDOCUMENTO"));
        s.codiceInterno = q.asInt(QStringLiteral("CODICEINTERNO"));
        s.tipoDoc = int(q.asInt(QStringLiteral("TIPODOC")));
        s.note = q.asString(QStringLiteral("NOTE"));
        r.push_back(s);
    }
    q.close();
    tr.rollback();
    return r;
}

std::vector<platform::Importo> QuoteSpese(const platform::Importo &spese, int n)
{
    if (n <= 1)
        return {spese};
    // Each share rounded to the cent (halves up), not cut: 0,05 over three
    // is 0,02 + 0,02 + 0,01. The last takes what is left, so that the
    // shares add up to the expenses exactly.
    const platform::Importo quota = spese.dividedBy(std::int64_t(n), 2);
    std::vector<platform::Importo> r(size_t(n), quota);
    r.back() = spese - quota * std::int64_t(n - 1);
    // A few cents over many instalments (0,07 over nine): the shares rounded
    // up would leave the last one below zero; they are cut then, the last
    // taking the rest.
    if (r.back().isNegative() != spese.isNegative() && !r.back().isZero())
        return spese.split(n, n - 1);
    return r;
}

namespace {

// How the bill's own posting left it: posted by an entry found in the
// journal (`contabilizzata`), and whether that entry moved it onto the
// bills' account rather than collecting it (a reason that is no collection,
// as the invoice posting's transfer of the bills or the posting of issued
// bills): the bill, or one of a group head's members.
struct PostingEffetto {
    bool contabilizzata = false;
    bool inEffetti = false;
    qint64 numero = 0;
    QDate data;
};

PostingEffetto postingEffetto(db::Database &a, db::Transaction &tr, qint64 sessione, qint64 chiave)
{
    db::Query q(a, &tr,
                u"SELECT\n  IIF(COALESCE(C.TIPOMOVIMENTO,0)=2,0,1) AS IN_EFFETTI,\n"
                 "  P.NREGISTRAZIONE,\n  P.DATAREGISTRAZIONE\nFROM\n  EDITASCA A\n"
                 "  JOIN PNOTA P ON P.CODICEINTERNO=A.ID_CONTABILIZZATO\n"
                 "  LEFT JOIN CAUSALI C ON C.CODICE=P.CAUSALE\nWHERE\n  A.CODICESESSIONE=:S\n"
                 "  AND\n  (A.CODICEINTERNO=:K OR (A.CODICEINTRAGGRUPP=:K AND A.RAGGRUPPATO=1))\n"
                 "  AND\n  COALESCE(A.CONTABILIZZATO,0)=1\n"
                 "ORDER BY\n  1 DESC, P.DATAREGISTRAZIONE, P.NREGISTRAZIONE");
    q.bind(QStringLiteral("S"), sessione);
    q.bind(QStringLiteral("K"), chiave);
    q.open();
    PostingEffetto p;
    if (!q.eof()) {
        p.contabilizzata = true;
        p.inEffetti = q.asInt(QStringLiteral("IN_EFFETTI")) == 1;
        p.numero = q.asInt(QStringLiteral("NREGISTRAZIONE"));
        p.data = q.asDate(QStringLiteral("DATAREGISTRAZIONE"));
    }
    q.close();
    return p;
}

} // namespace

QString RifiutoStatoInsoluto(db::Database &a, qint64 sessione, qint64 chiave, bool pagamento)
{
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                u"SELECT\n  COALESCE(A.PAGATO,0) AS PAGATO,\n"
                 "  COALESCE(A.CONTABILIZZATO_INS,0) AS CONTABILIZZATO_INS,\n"
                 "  COALESCE(A.CONTABILIZZATO_PAGINS,0) AS CONTABILIZZATO_PAGINS,\n"
                 "  A.CODICEPAGAMENTO,\n  A.CODICENSBANCA,\n  A.ID_GIRO_EFFETTO_A_BANCA,\n"
                 "  COALESCE(B.CRITERI_CONTAB_SCAD_RIBA,0) AS CRITERIO\nFROM\n  EDITASCA A\n"
                 "  LEFT JOIN BANCHE B ON A.CODICENSBANCA=B.CODICE\nWHERE\n"
                 "  A.CODICESESSIONE=:S\n  AND\n  A.CODICEINTERNO=:K");
    q.bind(QStringLiteral("S"), sessione);
    q.bind(QStringLiteral("K"), chiave);
    q.open();
    QString r;
    if (q.eof())
        r.clear();
    else if (!pagamento && q.asInt(QStringLiteral("PAGATO")) != 2)
        r = QStringLiteral("La scadenza selezionata non risulta insoluta");
    else if (!pagamento && q.asInt(QStringLiteral("CONTABILIZZATO_INS")) == 1)
        r = QStringLiteral("La scadenza selezionata ha già l'insoluto contabilizzato");
    else if (pagamento && q.asInt(QStringLiteral("PAGATO")) != 3)
        r = QStringLiteral("Per la scadenza selezionata non risulta pagato l'insoluto");
    else if (pagamento && q.asInt(QStringLiteral("CONTABILIZZATO_PAGINS")) == 1)
        r = QStringLiteral("La scadenza selezionata ha già il pagamento dell'insoluto contabilizzato");
    else if (q.isNull(QStringLiteral("CODICEPAGAMENTO")))
        r = QStringLiteral("La scadenza selezionata non ha un pagamento assegnato");
    else if (!pagamento && q.isNull(QStringLiteral("CODICENSBANCA")))
        r = QStringLiteral("La scadenza selezionata non ha la ns. banca impostata");
    else if (!pagamento && q.isNull(QStringLiteral("ID_GIRO_EFFETTO_A_BANCA"))) {
        // Where the bill stands is told by its own entries, not by what the
        // bank's setting says today (it may have changed since the bill was
        // posted): a bill its posting moved onto the bills' account
        // ("Effetti s.b.f.") and never transferred is not at the bank, and
        // a charge-back that credits the bank would leave the customer
        // owing it twice and "Effetti s.b.f." holding it still.
        const PostingEffetto p = postingEffetto(a, tr, sessione, chiave);
        if (p.inEffetti)
            r = QStringLiteral("La scadenza selezionata risulta contabilizzata negli effetti s.b.f. (registrazione "
                               "n° %1 del %2) e non girata a banca: eseguire prima \"Giro effetti a banca\" e poi "
                               "contabilizzare l'insoluto")
                    .arg(p.numero)
                    .arg(p.data.toString(QStringLiteral("dd/MM/yyyy")));
        else if (!p.contabilizzata && q.asInt(QStringLiteral("CRITERIO")) == 1)
            // Not posted at all, at a bank that takes its bills through the
            // transfer at due date: the bill is nowhere the bank has it yet.
            r = QStringLiteral("La scadenza selezionata non risulta girata a banca: la ns. banca ")
                + virgolette(q.asString(QStringLiteral("CODICENSBANCA")))
                + QStringLiteral(" prevede il giro in cassa effetti, eseguire prima \"Giro effetti a banca\" e poi "
                                 "contabilizzare l'insoluto");
    }
    q.close();
    tr.rollback();
    return r;
}

QString ControllaConfigInsoluto(db::Database &a, qint64 sessione, qint64 chiave, ConfigInsoluto &c, bool soloCliente)
{
    c = ConfigInsoluto();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                
                    u"SELECT\n  A.CODICEPAGAMENTO, A.CODICEPERSONA, A.CODICENSBANCA,\n  B.CODICE AS PAGAMENT_CODICE,\n"
      "  B.MODALITAPAGAMENTO,\n  C.CODICE AS BANCHE_CODICE,\n  C.CAUSALECONTABILEINSOLUTO,\n"
      "  C.SPESEINSOLUTO,\n  D.CODICE AS CAUSALI_CODICE,\n  D.DESCRIZIONE AS CAUSALI_DESCRIZIONE,\n"
      "  D.DATADOCUMENTO AS CAUSALI_DATADOCUMENTO,\n  D.NUMERODOCUMENTO AS CAUSALI_NUMERODOCUMENTO,\n"
      "  D.CLIENTE AS CAUSALI_CLIENTE,\n  D.DACLIFOR AS CAUSALI_DACLIFOR,\n"
      "  D.DESCRIZIONEAGGIUNTIVA AS CAUSALI_DESCRIZIONEAGGIUNTIVA,\n"
      "  D.CONTROLLOIMPORTI AS CAUSALI_CONTROLLOIMPORTI,\n  D.CONTO1 AS CAUSALI_CONTO1,\n"
      "  D.DA1 AS CAUSALI_DA1,\n  E.CODICE AS CLIENTI_CODICE,\n  E.CONTO AS CLIENTI_CONTO,\n"
      "  F.CODICE AS CLIENTI_CONTO_CODICE,\n  G.CODICE AS CAUSALI_CONTO1_CODICE,\n"
      "  D.CONTO2 AS CAUSALI_CONTO2,\n  H.CODICE AS CAUSALI_CONTO2_CODICE,\n  E.RAGSOC AS CLIENTI_RAGSOC\n"
      "FROM\n  EDITASCA A\n  LEFT JOIN PAGAMENT B ON A.CODICEPAGAMENTO=B.CODICE\n"
      "  LEFT JOIN BANCHE C ON A.CODICENSBANCA=C.CODICE\n"
      "  LEFT JOIN CAUSALI D ON C.CAUSALECONTABILEINSOLUTO=D.CODICE\n"
      "  LEFT JOIN CLIENTI E ON A.CODICEPERSONA=E.CODICE\n"
      "  LEFT JOIN PCONTI F ON E.CONTO=F.CODICE AND F.TIPO=3\n"
      "  LEFT JOIN PCONTI G ON D.CONTO1=G.CODICE AND G.TIPO=3\n"
      "  LEFT JOIN PCONTI H ON D.CONTO2=H.CODICE AND H.TIPO=3\nWHERE\n"
      "  A.CODICESESSIONE=:S\n  AND\n  A.CODICEINTERNO=:K");
    q.bind(QStringLiteral("S"), sessione);
    q.bind(QStringLiteral("K"), chiave);
    q.open();
    if (q.eof())
        return QStringLiteral("Nessuna scadenza selezionata");
    auto t = [&](const char *n) { return q.asString(QString::fromLatin1(n)).trimmed(); };
    auto nullo = [&](const char *n) { return q.isNull(QString::fromLatin1(n)); };
    auto uno = [&](const char *n) { return !nullo(n) && q.asInt(QString::fromLatin1(n)) == 1; };
    const QString pag = t("CODICEPAGAMENTO"), cli = t("CODICEPERSONA"), banca = t("CODICENSBANCA"),
                  causale = t("CAUSALECONTABILEINSOLUTO");
    const QString S = QStringLiteral("La scadenza selezionata ha ");
    const QString C = QStringLiteral("La causale ") + virgolette(causale)
                      + QStringLiteral(" impostata nella ns. banca per gli insoluti ");
    QString r;
    if (nullo("PAGAMENT_CODICE"))
        r = S + QStringLiteral("il pagamento ") + virgolette(pag) + QStringLiteral(" che non risulta codificato");
    else if (t("MODALITAPAGAMENTO") != QLatin1String("MP12"))
        r = S + QStringLiteral("il pagamento ") + virgolette(pag) + QStringLiteral(" che non è di tipo Riba (MP12)");
    else if (nullo("CLIENTI_CODICE"))
        r = S + QStringLiteral("il cliente ") + virgolette(cli) + QStringLiteral(" che non risulta codificato");
    else if (nullo("CLIENTI_CONTO"))
        r = S + QStringLiteral("il cliente ") + virgolette(cli) + QStringLiteral(" che non ha un conto impostato");
    else if (nullo("CLIENTI_CONTO_CODICE"))
        r = S + QStringLiteral("il cliente ") + virgolette(cli) + QStringLiteral(" che ha il conto ")
            + virgolette(t("CLIENTI_CONTO")) + QStringLiteral(" che non è codificato");
    else if (soloCliente) {
        // the bank is not asked for
    } else if (nullo("BANCHE_CODICE"))
        r = S + QStringLiteral("la ns. banca ") + virgolette(banca) + QStringLiteral(" che non risulta codificata");
    else if (nullo("CAUSALECONTABILEINSOLUTO"))
        r = S + QStringLiteral("la ns. banca ") + virgolette(banca)
            + QStringLiteral(" che non ha una causale contabile configurata per gli insoluti");
    else if (nullo("CAUSALI_CODICE"))
        r = S + QStringLiteral("la ns. banca ") + virgolette(banca)
            + QStringLiteral(" che ha una causale contabile configurata per gli insoluti ") + virgolette(causale)
            + QStringLiteral(" che non è codificata");
    else if (!uno("CAUSALI_DATADOCUMENTO"))
        r = C + QStringLiteral("non prevede la visualizzazione della data documento");
    else if (!uno("CAUSALI_NUMERODOCUMENTO"))
        r = C + QStringLiteral("non prevede la visualizzazione del numero documento");
    else if (!uno("CAUSALI_CLIENTE"))
        r = C + QStringLiteral("non prevede la visualizzazione del cliente");
    else if (t("CAUSALI_DACLIFOR") != QLatin1String("D"))
        r = C + QStringLiteral("non prevede il segno Dare nel cliente");
    else if (!uno("CAUSALI_DESCRIZIONEAGGIUNTIVA"))
        r = C + QStringLiteral("non prevede la visualizzazione della descrizione aggiuntiva");
    else if (!uno("CAUSALI_CONTROLLOIMPORTI"))
        r = C + QStringLiteral("non prevede il controllo sugli importi nulli");
    else if (nullo("CAUSALI_CONTO1"))
        r = C + QStringLiteral("non ha il conto 1 impostato");
    else if (t("CAUSALI_DA1") != QLatin1String("A"))
        r = C + QStringLiteral("non ha il segno Avere per il conto 1");
    else if (nullo("CAUSALI_CONTO1_CODICE"))
        r = C + QStringLiteral("ha il conto 1 ") + virgolette(t("CAUSALI_CONTO1")) + QStringLiteral(" che non è codificato");
    else if (!nullo("CAUSALI_CONTO2") && nullo("CAUSALI_CONTO2_CODICE"))
        r = C + QStringLiteral("ha il conto 2 ") + virgolette(t("CAUSALI_CONTO2")) + QStringLiteral(" che non è codificato");
    if (r.isEmpty()) {
        c.causale = causale;
        c.descrizioneCausale = t("CAUSALI_DESCRIZIONE");
        c.spese = q.asImporto(QStringLiteral("SPESEINSOLUTO"));
        c.codiceCliente = cli;
        c.ragSoc = t("CLIENTI_RAGSOC");
        c.contoCliente = t("CLIENTI_CONTO");
        c.conto1 = t("CAUSALI_CONTO1");
        c.conto2 = nullo("CAUSALI_CONTO2") ? QString() : t("CAUSALI_CONTO2");
    }
    q.close();
    tr.rollback();
    return r;
}

std::vector<ledger::TRegistrazione> ComponiPagamentiInsoluti(ledger::TDataModuleQuadrel &dm, const CausalePagamento &c,
                                                     const ConfigInsoluto &cliente,
                                                     const std::vector<ScadDaContab> &scadenze, const QDate &data,
                                                     int stdContabScad,
                                                     const std::function<QString(qint64)> &descrizione)
{
    std::vector<ledger::TRegistrazione> r;
    for (const ScadDaContab &s : scadenze) {
        ledger::TRegistrazione reg;
        dm.ResetPNota(reg.PNota);
        ledger::TPNota &p = reg.PNota;
        p.DataRegistrazione = data;
        p.Esercizio = QStringLiteral("C");
        p.Causale = c.causale.Codice;
        if (c.ripDataNum) {
            p.DataDocumento = s.dataDocumento;
            p.NDocumento = s.numeroDocumento;
        }
        p.Importo = s.importoRata;
        if (c.causale.Soggetto == 0)
            p.CodiceCliente = cliente.codiceCliente;
        if (c.ripDataNumDesc) {
            if (stdContabScad == 1 && descrizione)
                p.DescrizioneSupplementare = QStringLiteral("*PAG. INS.* ") + descrizione(s.codiceInterno);
            else
                p.DescrizioneSupplementare =
                    QStringLiteral("*PAG. INS.* ") + DescrizioneFattura(s.numeroDocumento, s.dataDocumento, s.note);
        }
        const QString conto2 = c.conto2.isEmpty() ? cliente.contoCliente : c.conto2;
        const QString segno2 = c.conto2.isEmpty() ? (c.segno1 == QLatin1String("D") ? QStringLiteral("A")
                                                                                   : QStringLiteral("D"))
                                                  : c.segno2;
        auto riga = [&](const QString &conto, const QString &segno, const platform::Importo &i) {
            ledger::TPNotaMov m;
            m.Conto = conto;
            m.DareAvere = segno;
            m.ImportoTotale = i;
            reg.Movimenti.push_back(m);
        };
        // As a paid instalment's collection: the customer's row (row 2)
        // takes the bill, the bank's row what reached it.
        riga(c.conto1, c.segno1, ImportoConto1(c, s.importoRata));
        riga(conto2, segno2, s.importoRata);
        if (c.spese)
            riga(c.contoSpese, c.segnoSpese, c.importoSpese);
        r.push_back(std::move(reg));
    }
    return r;
}

std::vector<ledger::TRegistrazione> ComponiInsoluti(ledger::TDataModuleQuadrel &dm, const ConfigInsoluto &c,
                                            const std::vector<ScadDaContab> &scadenze)
{
    std::vector<ledger::TRegistrazione> r;
    if (scadenze.empty())
        return r;
    const std::vector<platform::Importo> quote = QuoteSpese(c.spese, int(scadenze.size()));
    for (size_t i = 0; i < scadenze.size(); ++i) {
        const ScadDaContab &s = scadenze[i];
        ledger::TRegistrazione reg;
        dm.ResetPNota(reg.PNota);
        ledger::TPNota &p = reg.PNota;
        p.Esercizio = QStringLiteral("C");
        p.Causale = c.causale;
        p.DataDocumento = s.dataDocumento;
        p.NDocumento = s.numeroDocumento;
        p.CodiceCliente = c.codiceCliente;
        p.DescrizioneSupplementare = QStringLiteral("*INS%1*").arg(s.numeroRata);
        p.Importo = s.importoRata + quote[i];
        auto riga = [&](const QString &conto, const QString &segno, const platform::Importo &importo) {
            ledger::TPNotaMov m;
            m.Conto = conto;
            m.DareAvere = segno;
            m.ImportoTotale = importo;
            reg.Movimenti.push_back(m);
        };
        riga(c.contoCliente, QStringLiteral("D"), p.Importo);
        riga(c.conto1, QStringLiteral("A"), c.conto2.isEmpty() ? p.Importo : p.Importo - quote[i]);
        if (!c.conto2.isEmpty())
            riga(c.conto2, QStringLiteral("A"), quote[i]);
        r.push_back(std::move(reg));
    }
    return r;
}

void ScriviConMarche(ledger::TDataModuleQuadrel &dm, const ModoScadenze &modo, qint64 sessione,
                     std::vector<ledger::TRegistrazione> &registrazioni, const std::vector<ScadDaContab> &scadenze, qint64 capo,
                     MarcaScadenza marcaScadenze, const std::function<void(int, int)> &progresso)
{
    const QString colonnaFlag = ColonnaMarca(marcaScadenze);
    const QString colonnaId = QStringLiteral("ID_") + colonnaFlag;
    ledger::ScritturaRegistrazioni s(dm);
    db::Transaction &tr = s.transazione();
    ScritturaSessione marca(dm.Archivio(), tr, sessione);
    RiportoInVivo riporto(tr, modo, sessione, marcaScadenze);
    auto segna = [&](qint64 k, const QVariant &id) {
        if (marca.Marca(colonnaFlag, colonnaId, k, id) != 1)
            throw db::Error(QStringLiteral("la scadenza cod.Int. %1 risulta già contabilizzata: nessuna "
                                           "registrazione è stata memorizzata")
                                .arg(k));
        riporto.Riporta(k, false);
    };
    for (size_t i = 0; i < registrazioni.size(); ++i) {
        s.Scrivi(registrazioni[i]);
        segna(scadenze[i].codiceInterno, registrazioni[i].PNota.CodiceInterno);
        if (progresso)
            progresso(int(i) + 1, int(registrazioni.size()));
    }
    if (capo != 0)
        segna(capo, QVariant());
    s.Conferma();
}

} // namespace schedule
