#include "schedule/Insoluti.h"

#include "ledger/RegolePeriodo.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/Database.h"
#include "schedule/CausaliIncasso.h"
#include "schedule/ContabilizzaComune.h"
#include "schedule/RiportoInVivo.h"
#include "schedule/ScritturaSessione.h"

#include <QHash>
#include <QSet>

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
    // Where each bill stands, so that no road charges one back from the
    // bank that is still on "Effetti s.b.f.".
    LuoghiEffetti(a, sessione, chiave, r);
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

// Where a bill's own posting entry left it (the bill, or one of a group
// head's members, whose own entry is its head's when it has none).
struct LuogoEffetto {
    qint64 rata = 0;
    bool contabilizzata = false;
    qint64 numero = 0;
    QDate data;
    // The entry has a row on our bank's account (or on the account its
    // reason for unpaid bills credits): the bank has the bill.
    bool inBanca = false;
    // Otherwise where the entry moved the bill: the accounts of its rows
    // on the side opposite the customer's.
    QStringList conti;
    // The one account it moved the bill onto is a transit account of the
    // bills ("Effetti s.b.f."), not a cash box nor another of our banks.
    bool transito = false;
};

// The decision of a charge-back by where the bill's entries left it.
struct DecisioneInsoluto {
    QString rifiuto;
    std::vector<LuogoEffetto> luoghi;
    // The bill's own entry (or its transfer to the bank) took it off the
    // customer's account: the customer stands credited with it until its
    // charge-back debits it again.
    bool clienteAccreditato = false;
    // The refusal is the transfer to the bank still to be posted: once it
    // is, the charge-back is taken.
    bool primaGiro = false;
};

DecisioneInsoluto decidiInsoluto(db::Database &a, db::Transaction &tr, qint64 sessione, qint64 chiave)
{
    DecisioneInsoluto d;
    db::Query b(a, &tr,
                u"SELECT\n  B.CONTO AS CONTO_BANCA,\n  C.CONTO1 AS CONTO_INSOLUTO,\n  E.CONTO AS CONTO_CLIENTE,\n"
                 "  COALESCE(B.CRITERI_CONTAB_SCAD_RIBA,0) AS CRITERIO,\n"
                 "  IIF(G.CODICE IS NULL,0,1) AS GIRO_CODIFICATO,\n  A.CODICENSBANCA,\n"
                 "  A.ID_GIRO_EFFETTO_A_BANCA\nFROM\n  EDITASCA A\n"
                 "  LEFT JOIN BANCHE B ON A.CODICENSBANCA=B.CODICE\n"
                 "  LEFT JOIN CAUSALI C ON B.CAUSALECONTABILEINSOLUTO=C.CODICE\n"
                 "  LEFT JOIN CLIENTI E ON A.CODICEPERSONA=E.CODICE\n"
                 "  LEFT JOIN CAUSALI G ON B.CAUSALE_GIRO_EFFETTI_A_BANCA=G.CODICE\nWHERE\n"
                 "  A.CODICESESSIONE=:S\n  AND\n  A.CODICEINTERNO=:K");
    b.bind(QStringLiteral("S"), sessione);
    b.bind(QStringLiteral("K"), chiave);
    b.open();
    if (b.eof())
        return d;
    const QString contoBanca = b.asString(QStringLiteral("CONTO_BANCA")).trimmed();
    const QString contoInsoluto = b.asString(QStringLiteral("CONTO_INSOLUTO")).trimmed();
    const QString contoCliente = b.asString(QStringLiteral("CONTO_CLIENTE")).trimmed();
    const bool criterioGiro = b.asInt(QStringLiteral("CRITERIO")) == 1;
    const bool giroPossibile = criterioGiro && b.asInt(QStringLiteral("GIRO_CODIFICATO")) == 1;
    const QString banca = b.asString(QStringLiteral("CODICENSBANCA"));
    const bool girata = !b.isNull(QStringLiteral("ID_GIRO_EFFETTO_A_BANCA"));
    b.close();
    // Once transferred, the bank has it: the transfer moved it there.
    if (girata) {
        d.clienteAccreditato = true;
        return d;
    }

    // What the accounts are: our banks' own (BANCHE), and the transit
    // account of the bills, the one the transfer to a bank (or the
    // invoices' move of their bills) takes them from, or the one a payment
    // reason kept for RiBa bills posts them onto (a firm whose banks take no
    // transfer has no other). Any other account a
    // bill was collected onto (the cash box) never had it at a bank.
    QHash<QString, QString> contiBanche;
    {
        // A bank's account is its record's and the one its reason for unpaid
        // bills credits (the record may name none).
        db::Query q(a, &tr,
                    u"SELECT\n  B.CODICE,\n  B.CONTO,\n  C.CONTO1 AS CONTO_INSOLUTO\nFROM\n  BANCHE B\n"
                     "  LEFT JOIN CAUSALI C ON B.CAUSALECONTABILEINSOLUTO=C.CODICE\nORDER BY\n  B.CODICE");
        for (q.open(); !q.eof(); q.next())
            for (const QString &colonna : {QStringLiteral("CONTO"), QStringLiteral("CONTO_INSOLUTO")}) {
                const QString conto = q.asString(colonna).trimmed();
                if (!conto.isEmpty() && !contiBanche.contains(conto))
                    contiBanche.insert(conto, q.asString(QStringLiteral("CODICE")).trimmed());
            }
        q.close();
    }
    QSet<QString> contiTransito;
    {
        // The transfer to a bank credits the transit account (the bank's
        // own is the one it debits); the reasons that move the bills there
        // debit it.
        db::Query q(a, &tr,
                    u"SELECT\n  C.CONTO1, C.CONTO2, C.CONTO3, C.CONTO4, C.CONTO5, C.CONTO6, C.CONTO7,\n"
                     "  C.DA1, C.DA2, C.DA3, C.DA4, C.DA5, C.DA6, C.DA7,\n"
                     "  IIF(C.CODICE IN (SELECT CAUSALE_GIRO_EFFETTI_A_BANCA FROM BANCHE),1,0) AS GIRO,\n"
                     "  IIF(C.CODICE IN (SELECT CAUSALEGIROCASSAEFFETTI FROM TIPIDOC)\n"
                     "      OR C.CODICE IN (SELECT P.CAUSALECONTABILE FROM CAUPAGC P INNER JOIN TIPIPAG T ON "
                     "P.VINCOLOTIPOPAGAMENTO=T.CODICE WHERE T.REGOLE CONTAINING 'TipoPagamentoRiba=SI'),1,0) AS "
                     "EFFETTI\nFROM\n  CAUSALI C\nWHERE\n"
                     "  C.CODICE IN (SELECT CAUSALE_GIRO_EFFETTI_A_BANCA FROM BANCHE)\n"
                     "  OR\n  C.CODICE IN (SELECT CAUSALEGIROCASSAEFFETTI FROM TIPIDOC)\n"
                     "  OR\n  C.CODICE IN (SELECT P.CAUSALECONTABILE FROM CAUPAGC P INNER JOIN TIPIPAG T ON "
                     "P.VINCOLOTIPOPAGAMENTO=T.CODICE WHERE T.REGOLE CONTAINING 'TipoPagamentoRiba=SI')");
        for (q.open(); !q.eof(); q.next()) {
            const bool giro = q.asInt(QStringLiteral("GIRO")) == 1;
            const bool effetti = q.asInt(QStringLiteral("EFFETTI")) == 1;
            for (int i = 0; i < 7; ++i) {
                const QString conto = q.value(i).toString().trimmed();
                const QString lato = q.value(7 + i).toString().trimmed().toUpper();
                const bool latoTransito = lato.isEmpty() || (giro && lato == QLatin1String("A"))
                                          || (effetti && lato == QLatin1String("D"));
                if (!conto.isEmpty() && latoTransito && !contiBanche.contains(conto) && conto != contoCliente)
                    contiTransito.insert(conto);
            }
        }
        q.close();
    }

    struct Rata {
        qint64 rata = 0, registrazione = 0;
    };
    std::vector<Rata> rate;
    qint64 registrazioneCapo = 0;
    {
        db::Query q(a, &tr,
                    u"SELECT\n  A.CODICEINTERNO,\n  P.CODICEINTERNO AS REGISTRAZIONE\nFROM\n  EDITASCA A\n"
                     "  LEFT JOIN PNOTA P ON P.CODICEINTERNO=A.ID_CONTABILIZZATO AND COALESCE(A.CONTABILIZZATO,0)=1\n"
                     "WHERE\n  A.CODICESESSIONE=:S\n"
                     "  AND\n  (A.CODICEINTERNO=:K OR (A.CODICEINTRAGGRUPP=:K AND A.RAGGRUPPATO=1))\n"
                     "ORDER BY\n  A.NUMERORATA, A.CODICEINTERNO");
        q.bind(QStringLiteral("S"), sessione);
        q.bind(QStringLiteral("K"), chiave);
        for (q.open(); !q.eof(); q.next()) {
            const qint64 k = q.asInt(QStringLiteral("CODICEINTERNO"));
            const qint64 r = q.isNull(QStringLiteral("REGISTRAZIONE")) ? 0 : q.asInt(QStringLiteral("REGISTRAZIONE"));
            if (k == chiave)
                registrazioneCapo = r;
            else
                rate.push_back({k, r});
        }
        q.close();
    }
    // A head's members are the bills; one without an entry of its own was
    // posted, if at all, by its head's (the group collected as one).
    if (rate.empty())
        rate.push_back({chiave, registrazioneCapo});
    else
        for (Rata &r : rate)
            if (r.registrazione == 0)
                r.registrazione = registrazioneCapo;

    db::Query t(a, &tr, u"SELECT\n  NREGISTRAZIONE,\n  DATAREGISTRAZIONE\nFROM\n  PNOTA\nWHERE\n  CODICEINTERNO=:R");
    db::Query m(a, &tr,
                u"SELECT\n  CONTO,\n  DAREAVERE\nFROM\n  PNOTAMOV\nWHERE\n  CODICEREGISTRAZIONE=:R\n"
                 "ORDER BY\n  NRIGA");
    bool qualcunaContabilizzata = false;
    for (const Rata &r : rate) {
        LuogoEffetto l;
        l.rata = r.rata;
        if (r.registrazione != 0) {
            l.contabilizzata = qualcunaContabilizzata = d.clienteAccreditato = true;
            t.bind(QStringLiteral("R"), r.registrazione);
            t.open();
            if (!t.eof()) {
                l.numero = t.asInt(QStringLiteral("NREGISTRAZIONE"));
                l.data = t.asDate(QStringLiteral("DATAREGISTRAZIONE"));
            }
            t.close();
            std::vector<std::pair<QString, QString>> righe;
            QString latoCliente = QStringLiteral("A");
            bool clienteTrovato = false;
            m.bind(QStringLiteral("R"), r.registrazione);
            for (m.open(); !m.eof(); m.next()) {
                const QString conto = m.asString(QStringLiteral("CONTO")).trimmed();
                const QString lato = m.asString(QStringLiteral("DAREAVERE")).trimmed();
                if ((!contoBanca.isEmpty() && conto == contoBanca) || (!contoInsoluto.isEmpty() && conto == contoInsoluto))
                    l.inBanca = true;
                if (!clienteTrovato && conto == contoCliente) {
                    latoCliente = lato;
                    clienteTrovato = true;
                }
                righe.emplace_back(conto, lato);
            }
            m.close();
            for (const auto &[conto, lato] : righe)
                if (lato != latoCliente && conto != contoCliente && !l.conti.contains(conto))
                    l.conti << conto;
            l.transito = l.conti.size() == 1 && contiTransito.contains(l.conti.front());
        }
        d.luoghi.push_back(l);
    }

    for (const LuogoEffetto &l : d.luoghi) {
        if (!l.contabilizzata || l.inBanca)
            continue;
        const QString registrazione = QStringLiteral("(registrazione n° %1 del %2)")
                                          .arg(l.numero)
                                          .arg(l.data.toString(QStringLiteral("dd/MM/yyyy")));
        // Collected by another road, onto the cash box or another of our
        // banks: the bank of the bill never had it, and the account it went
        // onto never gave it back; crediting either would put in the books
        // money that never moved.
        // The bank's commission may sit on a row of its own beside the
        // account that took the money: another of our banks among the rows
        // is where the bill went, whatever else the entry moved.
        QString altraBanca;
        bool suTransito = false;
        for (const QString &conto : l.conti) {
            if (altraBanca.isEmpty() && contiBanche.contains(conto))
                altraBanca = conto;
            suTransito = suTransito || contiTransito.contains(conto);
        }
        if (!altraBanca.isEmpty() || (l.conti.size() == 1 && !l.transito)) {
            const QString conto = altraBanca.isEmpty() ? l.conti.front() : altraBanca;
            if (const auto altra = contiBanche.constFind(conto); altra != contiBanche.constEnd())
                d.rifiuto = QStringLiteral("La scadenza selezionata risulta incassata sul conto ") + virgolette(conto)
                            + QStringLiteral(" della ns. banca ") + virgolette(altra.value()) + QLatin1Char(' ')
                            + registrazione + QStringLiteral(", non tramite la ns. banca ") + virgolette(banca)
                            + QStringLiteral(" impostata nella scadenza: l'insoluto non può essere riaccreditato a "
                                             "questa banca; se l'effetto è tornato insoluto dalla ns. banca ")
                            + virgolette(altra.value()) + QStringLiteral(", registrarlo in prima nota");
            else
                d.rifiuto = QStringLiteral("La scadenza selezionata risulta incassata direttamente sul conto ")
                            + virgolette(conto) + QLatin1Char(' ') + registrazione
                            + QStringLiteral(", non tramite la ns. banca ") + virgolette(banca)
                            + QStringLiteral(": un effetto non presentato in banca non torna insoluto; per annullare "
                                             "l'incasso stornare la registrazione in prima nota");
            return d;
        }
        // A bill its posting moved onto "Effetti s.b.f." is not at the
        // bank: where the bank takes its bills through the transfer, the
        // transfer comes first (a charge-back crediting the bank would leave
        // the customer owing it twice and the bills' account holding it
        // still); where it takes none, the charge-back takes the bill back
        // from that account.
        if (giroPossibile && suTransito) {
            d.primaGiro = true;
            d.rifiuto = QStringLiteral("La scadenza selezionata risulta contabilizzata negli effetti s.b.f. ")
                        + registrazione
                        + QStringLiteral(" e non girata a banca: eseguire prima \"Giro effetti a banca\" e poi "
                                         "contabilizzare l'insoluto");
            return d;
        }
        if (l.conti.size() != 1) {
            d.rifiuto = QStringLiteral("La scadenza selezionata risulta contabilizzata ") + registrazione
                        + QStringLiteral(" senza il conto della ns. banca ") + virgolette(banca)
                        + QStringLiteral(" né un unico conto degli effetti: l'insoluto va registrato in prima nota");
            return d;
        }
    }
    if (!qualcunaContabilizzata && criterioGiro)
        // Not posted at all, at a bank that takes its bills through the
        // transfer at due date: the bill is nowhere the bank has it yet.
        d.rifiuto = QStringLiteral("La scadenza selezionata non risulta girata a banca: la ns. banca ") + virgolette(banca)
                    + QStringLiteral(" prevede il giro in cassa effetti, eseguire prima \"Giro effetti a banca\" e poi "
                                     "contabilizzare l'insoluto");
    return d;
}

// The payment of an unpaid bill whose charge-back was never posted, where
// the bill's own entry (or its transfer to the bank) took it off the
// customer's account: the payment would credit the customer a second time
// for the one bill. Refused naming the charge-back to post first (with
// the transfer before it, where that is what the charge-back waits for).
// Where the charge-back is refused for good (the bill collected in cash
// or at another bank, its collection to be taken back in the journal), the
// payment is left to go on. Read in `tr`.
QString rifiutoPagamentoSenzaInsoluto(db::Database &a, db::Transaction &tr, qint64 sessione, qint64 chiave)
{
    {
        // The session's mark, or the live instalment's: either says the
        // charge-back is posted.
        db::Query q(a, &tr,
                    u"SELECT\n  COALESCE(A.CONTABILIZZATO_INS,0) AS SESSIONE,\n"
                     "  COALESCE(S.CONTABILIZZATO_INS,0) AS VIVA\nFROM\n  EDITASCA A\n"
                     "  LEFT JOIN SCADCLI S ON S.CODICEINTERNO=A.CODICEINTERNO\nWHERE\n"
                     "  A.CODICESESSIONE=:S\n  AND\n  A.CODICEINTERNO=:K");
        q.bind(QStringLiteral("S"), sessione);
        q.bind(QStringLiteral("K"), chiave);
        q.open();
        const bool contabilizzato =
            q.eof() || q.asInt(QStringLiteral("SESSIONE")) == 1 || q.asInt(QStringLiteral("VIVA")) == 1;
        q.close();
        if (contabilizzato)
            return {};
    }
    const DecisioneInsoluto d = decidiInsoluto(a, tr, sessione, chiave);
    if (!d.clienteAccreditato || (!d.rifiuto.isEmpty() && !d.primaGiro))
        return {};
    QString dove = QStringLiteral("l'effetto risulta girato a banca");
    for (const LuogoEffetto &l : d.luoghi)
        if (l.contabilizzata) {
            dove = QStringLiteral("l'effetto risulta contabilizzato (registrazione n° %1 del %2)")
                       .arg(l.numero)
                       .arg(l.data.toString(QStringLiteral("dd/MM/yyyy")));
            break;
        }
    return QStringLiteral("La scadenza selezionata non ha l'insoluto contabilizzato: ") + dove
           + QStringLiteral(" e il cliente ne è già stato accreditato, il pagamento lo accrediterebbe una seconda "
                            "volta. Eseguire prima ")
           + (d.primaGiro ? QStringLiteral("\"Giro effetti a banca\" e \"Contabilizza Insoluto\"")
                          : QStringLiteral("\"Contabilizza Insoluto\""))
           + QStringLiteral(", poi contabilizzare il pagamento dell'insoluto");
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
                 "  A.CODICEPAGAMENTO,\n  A.CODICENSBANCA\nFROM\n  EDITASCA A\nWHERE\n"
                 "  A.CODICESESSIONE=:S\n  AND\n  A.CODICEINTERNO=:K");
    q.bind(QStringLiteral("S"), sessione);
    q.bind(QStringLiteral("K"), chiave);
    q.open();
    QString r;
    bool luogo = false;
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
    else
        luogo = true;
    q.close();
    // Where the bill stands is told by its own entries, by the accounts
    // they moved, not by the reason they were posted on nor by what the
    // bank's setting said then (it may have changed since).
    if (luogo)
        r = pagamento ? rifiutoPagamentoSenzaInsoluto(a, tr, sessione, chiave)
                      : decidiInsoluto(a, tr, sessione, chiave).rifiuto;
    tr.rollback();
    return r;
}

void LuoghiEffetti(db::Database &a, qint64 sessione, qint64 chiave, std::vector<ScadDaContab> &scadenze)
{
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    const DecisioneInsoluto d = decidiInsoluto(a, tr, sessione, chiave);
    tr.rollback();
    for (ScadDaContab &s : scadenze) {
        s.contoEffetti.clear();
        if (!d.rifiuto.isEmpty())
            continue;
        for (const LuogoEffetto &l : d.luoghi)
            if (l.rata == s.codiceInterno && l.contabilizzata && !l.inBanca && l.transito)
                s.contoEffetti = l.conti.front();
    }
}

QString RifiutoNoteCredito(const std::vector<ScadDaContab> &scadenze, bool pagamento)
{
    platform::Importo netto;
    bool note = false;
    for (const ScadDaContab &s : scadenze) {
        note = note || s.tipoDoc == 1;
        netto += s.tipoDoc == 1 ? -s.importoRata : s.importoRata;
    }
    if (!note)
        return {};
    const QString cosa = pagamento ? QStringLiteral("il pagamento di un insoluto") : QStringLiteral("un insoluto");
    if (scadenze.size() == 1)
        return QStringLiteral("La scadenza selezionata è la rata di una nota di credito (un rimborso al cliente, non un "
                              "effetto presentato in banca): non può essere contabilizzata come ")
               + cosa;
    if (netto > platform::Importo())
        return {};
    return QStringLiteral("Le scadenze raggruppate nella scadenza selezionata hanno un totale di ")
           + virgolette(netto.format(QStringLiteral("#,##0.00")))
           + QStringLiteral(": le note di credito non lasciano un effetto presentato in banca da contabilizzare come ")
           + cosa;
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

std::vector<ledger::TRegistrazione> ComponiPagamentiInsoluti(ledger::TDataModuleQuadrel &dm, const CausalePagamento &causale,
                                                     const ConfigInsoluto &cliente,
                                                     const std::vector<ScadDaContab> &scadenze, const QDate &data,
                                                     int stdContabScad,
                                                     const std::function<QString(qint64)> &descrizione)
{
    std::vector<ledger::TRegistrazione> r;
    CausalePagamento rimborso = causale;
    RimborsoNotaCredito(rimborso);
    // The bank charged its commission once, on the bill it took: a credit
    // note's member of the group carries none, the invoices' members share
    // the one commission.
    rimborso.spese = false;
    std::vector<platform::Importo> pesi;
    for (const ScadDaContab &s : scadenze)
        pesi.push_back(s.tipoDoc == 1 ? platform::Importo() : s.importoRata);
    const std::vector<platform::Importo> quote =
        causale.spese ? QuoteCommissione(causale.importoSpese, pesi) : std::vector<platform::Importo>(pesi.size());
    for (size_t i = 0; i < scadenze.size(); ++i) {
        const ScadDaContab &s = scadenze[i];
        // A credit note's instalment is money back to the customer, as on
        // the collections.
        CausalePagamento c = s.tipoDoc == 1 ? rimborso : causale;
        if (c.spese) {
            c.importoSpese = quote[i];
            c.spese = !quote[i].isZero();
        }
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

std::vector<platform::Importo> QuoteCommissione(const platform::Importo &spese,
                                               const std::vector<platform::Importo> &importi)
{
    std::vector<platform::Importo> r(importi.size());
    platform::Importo totale;
    size_t maggiore = importi.size();
    for (size_t i = 0; i < importi.size(); ++i) {
        if (!importi[i].isNegative())
            totale += importi[i];
        if (importi[i] > platform::Importo() && (maggiore == importi.size() || importi[i] > importi[maggiore]))
            maggiore = i;
    }
    if (maggiore == importi.size())
        return r;
    // In proportion to each bill, so that no share is larger than its own
    // instalment while the commission is below the bill; what the rounding
    // leaves goes to the largest, where it weighs least.
    platform::Importo assegnate;
    for (size_t i = 0; i < importi.size(); ++i)
        if (importi[i] > platform::Importo()) {
            r[i] = spese.proportion(importi[i], totale, 2);
            assegnate += r[i];
        }
    r[maggiore] += spese - assegnate;
    return r;
}

QString RifiutoSpesePagamento(const CausalePagamento &causale, const std::vector<ScadDaContab> &scadenze)
{
    platform::Importo effetto;
    for (const ScadDaContab &s : scadenze)
        effetto += s.tipoDoc == 1 ? -s.importoRata : s.importoRata;
    return RifiutoSpese(causale, effetto);
}

std::vector<ledger::TRegistrazione> ComponiInsoluti(ledger::TDataModuleQuadrel &dm, const ConfigInsoluto &c,
                                            const std::vector<ScadDaContab> &scadenze)
{
    std::vector<ledger::TRegistrazione> r;
    if (scadenze.empty())
        return r;
    // The bank returned the group's net bill: a credit note's instalment
    // goes back on the sides opposite an invoice's, and the expenses are the
    // invoices' alone (split over them, to the cent).
    int fatture = 0;
    for (const ScadDaContab &s : scadenze)
        if (s.tipoDoc != 1)
            ++fatture;
    const std::vector<platform::Importo> quoteFatture =
        fatture > 0 ? QuoteSpese(c.spese, fatture) : std::vector<platform::Importo>();
    size_t prossima = 0;
    for (const ScadDaContab &s : scadenze) {
        const bool notaCredito = s.tipoDoc == 1 && fatture > 0;
        const platform::Importo quota =
            notaCredito || prossima >= quoteFatture.size() ? platform::Importo() : quoteFatture[prossima++];
        ledger::TRegistrazione reg;
        dm.ResetPNota(reg.PNota);
        ledger::TPNota &p = reg.PNota;
        p.Esercizio = QStringLiteral("C");
        p.Causale = c.causale;
        p.DataDocumento = s.dataDocumento;
        p.NDocumento = s.numeroDocumento;
        p.CodiceCliente = c.codiceCliente;
        p.DescrizioneSupplementare = QStringLiteral("*INS%1*").arg(s.numeroRata);
        p.Importo = s.importoRata + quota;
        auto riga = [&](const QString &conto, const QString &segno, const platform::Importo &importo) {
            ledger::TPNotaMov m;
            m.Conto = conto;
            m.DareAvere = segno;
            m.ImportoTotale = importo;
            reg.Movimenti.push_back(m);
        };
        const QString dare = notaCredito ? QStringLiteral("A") : QStringLiteral("D");
        const QString avere = notaCredito ? QStringLiteral("D") : QStringLiteral("A");
        riga(c.contoCliente, dare, p.Importo);
        if (!s.contoEffetti.isEmpty()) {
            // Still on "Effetti s.b.f.": the bill comes back from there, the
            // bank's expenses from the bank.
            riga(s.contoEffetti, avere, s.importoRata);
            if (!c.conto2.isEmpty())
                riga(c.conto2, QStringLiteral("A"), quota);
            else if (!quota.isZero())
                riga(c.conto1, QStringLiteral("A"), quota);
        } else {
            riga(c.conto1, avere, c.conto2.isEmpty() ? p.Importo : p.Importo - quota);
            if (!c.conto2.isEmpty())
                riga(c.conto2, QStringLiteral("A"), quota);
        }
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
    // Asked again where the entries are written: the customer is credited
    // by the payment only once its charge-back has debited it again.
    if (marcaScadenze == MarcaScadenza::ContabilizzatoPagIns && !scadenze.empty()) {
        const QString rifiuto =
            rifiutoPagamentoSenzaInsoluto(dm.Archivio(), tr, sessione, capo != 0 ? capo : scadenze.front().codiceInterno);
        if (!rifiuto.isEmpty())
            throw ledger::ErroreRegola(rifiuto);
    }
    auto segna = [&](qint64 k, const QVariant &id) {
        if (marca.Marca(colonnaFlag, colonnaId, k, id) != 1)
            throw contabilizza::altroUtente(QStringLiteral("La scadenza cod.Int. %1 risulta già contabilizzata: "
                                                           "nessuna registrazione è stata memorizzata. Chiudere la "
                                                           "sessione di editazione e riaprirla sulla situazione "
                                                           "attuale.")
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
