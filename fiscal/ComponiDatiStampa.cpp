#include "fiscal/ComponiDatiStampa.h"

#include "fiscal/ArchivioFiscale.h"
#include "fiscal/ComposizioneRiepilogo.h"
#include "fiscal/TestoRiepilogoIva.h"

#include "framework/fatturapa/FTElettroniche.h"
#include "platform/db/CursoreChiuso.h"
#include "platform/db/Database.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace fiscal {

using namespace riepilogo;

namespace {

// The registrations of a register and period with the rows the summary
// reads (those with a VAT code, and those on the purchase VAT account): one
// statement for the whole period. The reader puts them in protocol order and
// row order (the engine would sort the wide rows whole). The VAT codes and
// the names of the parties, reasons and registers the registrations name are
// read afterwards, once each (see perCodice): joined here, they were looked
// up again for every row. Only registrations with a VAT code that CODIVA knows are
// printed: the reader leaves out the others (it sees every such row).
QString selezioneRighe(bool competenza)
{
    QString registroEPeriodo;
    if (competenza)
        // A registration without a period of its own belongs to its date's:
        // the register-and-date index finds those, and their test is cheap
        // (the engine tests every row it reads). The others are found by the
        // indexed key (register and period in one text), and the period's
        // numbers, as before, decide. The first test takes no registration
        // the second would leave out.
        registroEPeriodo = QStringLiteral("  ((A.TIPOREGISTROIVA=:TIPO\n"
                                          "    AND A.NREGISTROIVA=:NUMERO\n"
                                          "    AND A.DATAREGISTRAZIONE BETWEEN :DATA1 AND :DATA2\n"
                                          "    AND NULLIF(TRIM(A.ANNOCOMPLIQIVA), '') IS NULL\n"
                                          "    AND NULLIF(TRIM(A.MESECOMPLIQIVA), '') IS NULL)\n"
                                          "  OR (") +
                           ChiaveCompetenzaIva(QStringLiteral("A.")) +
                           QStringLiteral(
                               " BETWEEN :CHIAVE1 AND :CHIAVE2\n"
                               "  AND CAST(COALESCE(NULLIF(TRIM(A.ANNOCOMPLIQIVA), ''), EXTRACT(YEAR FROM A.DATAREGISTRAZIONE)) AS INTEGER)=:ANNO\n"
                               "  AND CAST(COALESCE(NULLIF(TRIM(A.MESECOMPLIQIVA), ''), EXTRACT(MONTH FROM A.DATAREGISTRAZIONE)) AS INTEGER)\n"
                               "      BETWEEN :MESE1 AND :MESE2))\n");
    else
        registroEPeriodo = QStringLiteral("  A.TIPOREGISTROIVA=:TIPO\n"
                                          "  AND A.NREGISTROIVA=:NUMERO\n"
                                          "  AND A.DATAREGISTRAZIONE BETWEEN :DATA1 AND :DATA2\n");
    return QStringLiteral(
               "SELECT\n"
               "  A.CODICEINTERNO, A.NPROTOCOLLO, A.DATAREGISTRAZIONE, A.CODICECLIENTE, A.CODICEFORNITORE,\n"
               "  A.CAUSALE, A.TIPOREGISTROIVA, A.NREGISTROIVA,\n"
               "  A.NDOCUMENTO, A.DATADOCUMENTO, A.IMPORTO, A.IMPONIBILE, A.CAMBIO,\n"
               "  M.NRIGA, M.CONTO, M.DAREAVERE, M.IMPONIBILE AS M_IMPONIBILE, M.IMPOSTA, M.IMPORTOTOTALE,\n"
               "  M.CODICEIVA\n"
               "FROM\n"
               "  PNOTA A\n"
               "  INNER JOIN PNOTAMOV M ON\n"
               "  M.CODICEREGISTRAZIONE=A.CODICEINTERNO\n"
               "WHERE\n") +
           registroEPeriodo +
           QStringLiteral("  AND (M.CODICEIVA IS NOT NULL OR M.CONTO=:CONTO)");
}

// A code as the engine compares it: trailing blanks do not count.
QString chiaveCodice(const QVariant &v)
{
    QString s = testo(v);
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

// The names the registrations of a print name, each read once, in the
// print's transaction: the rows of `tabella` whose key is among `codici`,
// by the key as chiaveCodice gives it; `colonne` after the key.
QHash<QString, std::vector<QVariant>> perCodice(db::Database &d, db::Transaction &t, const QString &tabella,
                                                const QString &colonne, const QList<QVariant> &codici)
{
    QHash<QString, std::vector<QVariant>> trovati;
    constexpr int kBlocco = 64;
    for (qsizetype inizio = 0; inizio < codici.size(); inizio += kBlocco) {
        const qsizetype n = std::min<qsizetype>(kBlocco, codici.size() - inizio);
        // As many places as the power of two that holds the codes (the last
        // code repeated in the others): a few texts, kept prepared on the
        // connection for the prints that follow.
        qsizetype posti = 1;
        while (posti < n)
            posti *= 2;
        QStringList segnaposto;
        for (qsizetype i = 0; i < posti; ++i)
            segnaposto << QStringLiteral("?");
        db::Query &q = d.keptStatement(db::Sql::Composta(QStringLiteral("SELECT CODICE, %1 FROM %2 WHERE CODICE IN (%3)")
                                           .arg(colonne, tabella, segnaposto.join(QLatin1Char(',')))),
                                       t);
        const db::CursoreChiuso chiusa(q);
        for (qsizetype i = 0; i < posti; ++i)
            q.bind(int(i), codici.at(inizio + std::min(i, n - 1)));
        for (q.open(); !q.eof(); q.next()) {
            std::vector<QVariant> valori;
            for (int c = 1; c < q.fieldCount(); ++c)
                valori.push_back(q.value(c));
            trovati.insert(chiaveCodice(q.value(0)), std::move(valori));
        }
    }
    return trovati;
}

QString senzaACapo(QString s)
{
    s = s.replace(QLatin1String("\r\n"), QLatin1String(" ")).trimmed();
    s = s.replace(QLatin1Char('\r'), QLatin1Char(' ')).trimmed();
    s = s.replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
    return s;
}

// IMPONIBILE / CAMBIO to the cent, rounded once as the print rounds (kept
// to four decimals first, a quotient just above a half cent, 12.345046,
// became 12.3450 and was printed a cent short).
Importo inValuta(const Importo &imponibile, const QVariant &cambio)
{
    if (cambio.isNull())
        return Importo();
    qint64 mantissa = 0;
    int decimali = 0;
    if (cambio.canConvert<db::Decimal>() && cambio.userType() == qMetaTypeId<db::Decimal>()) {
        const db::Decimal d = cambio.value<db::Decimal>();
        mantissa = d.mantissa;
        decimali = d.decimals;
    } else {
        const Importo c = db::toImporto(cambio);
        mantissa = c.scaled();
        decimali = Importo::Decimals;
    }
    if (mantissa == 0)
        return Importo();
    qint64 scala = 1;
    for (int i = 0; i < decimali; ++i)
        scala *= 10;
    // imponibile x 10^decimali / mantissa
    return imponibile.proportion(Importo::fromScaled(scala), Importo::fromScaled(mantissa), 2,
                                 platform::Rounding::HalfEven);
}

} // namespace

ComponiDatiStampa::ComponiDatiStampa(db::Database &archivio, int metodo, const QString &contoErarioIvaAcq,
                                     bool competenza)
    : m_db(archivio), m_metodo(metodo), m_conto(contoErarioIvaAcq), m_competenza(competenza)
{
}

QString ComponiDatiStampa::Esegui(int chiaveRegistro, int anno, TDatiStampa &dati,
                                  const std::function<void(int)> &progresso, int periodicita, int primoMese)
{
    ResetDatiStampa(dati);
    if (progresso)
        progresso(0);
    const QString codice = QString(CodiceRegIva(chiaveRegistro));
    const int numero = NumeroRegIva(chiaveRegistro);
    const int ultimoMese = periodicita == PeriodicitaTrimestrale ? primoMese + 2 : primoMese;

    db::TransactionParams par;
    par.readOnly = true;
    db::Transaction t(m_db, par);
    t.start();

    {
        db::Query tipo(m_db, &t, u"SELECT TIPOIVA FROM TIPOREG WHERE CODICE=:CODICE");
        tipo.bind(QStringLiteral("CODICE"), codice);
        const QString ti = testo(tipo.scalar()).trimmed();
        m_tipoIva = ti.isEmpty() ? QChar() : ti.at(0);
    }

    // Kept prepared on the connection: the next print reads alike.
    db::Query &q = m_db.keptStatement(db::Sql::Composta(selezioneRighe(m_competenza)), t);
    const db::CursoreChiuso chiusa(q);
    if (m_competenza) {
        const QChar c = codice.isEmpty() ? QChar() : codice.at(0);
        q.bind(QStringLiteral("CHIAVE1"), ValoreChiaveCompetenzaIva(c, numero, anno, primoMese));
        q.bind(QStringLiteral("CHIAVE2"), ValoreChiaveCompetenzaIva(c, numero, anno, ultimoMese));
        q.bind(QStringLiteral("ANNO"), anno);
        q.bind(QStringLiteral("MESE1"), primoMese);
        q.bind(QStringLiteral("MESE2"), ultimoMese);
    }
    {
        // By period, the register's code as the key holds it (its first
        // letter); a blank one, which the key never holds as it compares,
        // finds nothing by date.
        const QString lettera = codice.left(1);
        q.bind(QStringLiteral("TIPO"), !m_competenza ? QVariant(codice)
                                       : lettera.trimmed().isEmpty() ? QVariant()
                                                                     : QVariant(lettera));
        q.bind(QStringLiteral("NUMERO"), numero);
        const QDate inizio(anno, primoMese, 1);
        const QDate fine = QDate(anno, ultimoMese, 1).addMonths(1).addDays(-1);
        q.bind(QStringLiteral("DATA1"), inizio);
        q.bind(QStringLiteral("DATA2"), fine);
    }
    // Rows without a known VAT code count only on the purchase VAT account.
    q.bind(QStringLiteral("CONTO"), m_tipoIva == QLatin1Char('C') && !m_conto.trimmed().isEmpty()
                                        ? QVariant(m_conto.trimmed())
                                        : QVariant());
    q.open();

    struct Letta {
        TDatiRegistrazione reg;
        qint64 chiave = 0;
        bool senzaProtocollo = false; // NULL: first, as the engine orders it
        std::vector<std::pair<qint64, RigaGiornale>> righe; // by NRIGA
        bool conCodice = false; // a row with a code CODIVA knows
        std::vector<std::optional<qint64>> codiciIva; // each row's code, as read, in `righe`'s order
        // What the names are looked up by once every registration is read.
        QVariant cliente, fornitore, causale, tipoRegistro, numeroRegistro;
        QString chiavi[3]; // customer, supplier, reason as chiaveCodice gives them
    };
    std::vector<Letta> lette;
    QHash<qint64, size_t> posizione;
    QHash<QString, CodiceIva> codici;
    QSet<qint64> codiciRighe; // the VAT codes the rows name (an integer column)
    // The columns by position, found once: by name each value would be
    // looked for among all the columns again, for every row.
    const int iCAMBIO = q.fieldIndexOrThrow(QStringLiteral("CAMBIO"));
    const int iCAUSALE = q.fieldIndexOrThrow(QStringLiteral("CAUSALE"));
    const int iCODICECLIENTE = q.fieldIndexOrThrow(QStringLiteral("CODICECLIENTE"));
    const int iCODICEFORNITORE = q.fieldIndexOrThrow(QStringLiteral("CODICEFORNITORE"));
    const int iCODICEIVA = q.fieldIndexOrThrow(QStringLiteral("CODICEIVA"));
    const int iCONTO = q.fieldIndexOrThrow(QStringLiteral("CONTO"));
    const int iDAREAVERE = q.fieldIndexOrThrow(QStringLiteral("DAREAVERE"));
    const int iDATADOCUMENTO = q.fieldIndexOrThrow(QStringLiteral("DATADOCUMENTO"));
    const int iDATAREGISTRAZIONE = q.fieldIndexOrThrow(QStringLiteral("DATAREGISTRAZIONE"));
    const int iIMPONIBILE = q.fieldIndexOrThrow(QStringLiteral("IMPONIBILE"));
    const int iIMPORTO = q.fieldIndexOrThrow(QStringLiteral("IMPORTO"));
    const int iIMPORTOTOTALE = q.fieldIndexOrThrow(QStringLiteral("IMPORTOTOTALE"));
    const int iIMPOSTA = q.fieldIndexOrThrow(QStringLiteral("IMPOSTA"));
    const int iM_IMPONIBILE = q.fieldIndexOrThrow(QStringLiteral("M_IMPONIBILE"));
    const int iNDOCUMENTO = q.fieldIndexOrThrow(QStringLiteral("NDOCUMENTO"));
    const int iNPROTOCOLLO = q.fieldIndexOrThrow(QStringLiteral("NPROTOCOLLO"));
    const int iNREGISTROIVA = q.fieldIndexOrThrow(QStringLiteral("NREGISTROIVA"));
    const int iTIPOREGISTROIVA = q.fieldIndexOrThrow(QStringLiteral("TIPOREGISTROIVA"));
    const int iCodice = q.fieldIndex(QStringLiteral("CODICEINTERNO"));
    const int iRiga = q.fieldIndex(QStringLiteral("NRIGA"));
    for (; !q.eof(); q.next()) {
        const qint64 chiave = q.value(iCodice).toLongLong();
        auto dove = posizione.constFind(chiave);
        if (dove == posizione.constEnd()) {
            dove = posizione.insert(chiave, lette.size());
            Letta l;
            l.chiave = chiave;
            l.senzaProtocollo = q.value(iNPROTOCOLLO).isNull();
            TDatiRegistrazione &r = l.reg;
            r.CodiceInterno = chiave;
            r.NProtocollo = int(q.asInt(iNPROTOCOLLO));
            r.DataRegistrazione = q.asDate(iDATAREGISTRAZIONE);
            l.cliente = q.value(iCODICECLIENTE);
            l.fornitore = q.value(iCODICEFORNITORE);
            l.causale = q.value(iCAUSALE);
            l.tipoRegistro = q.value(iTIPOREGISTROIVA);
            l.numeroRegistro = q.value(iNREGISTROIVA);
            r.CodicePersona = testo(l.fornitore.isNull() ? l.cliente : l.fornitore);
            r.NDocumento = testo(q.value(iNDOCUMENTO));
            const QDate dd = q.asDate(iDATADOCUMENTO);
            r.DataDocumento = dd.isValid() ? dd.toString(QStringLiteral("dd/MM/yyyy")) : QString();
            r.ImportoRegistrazione = q.asImporto(iIMPORTO);
            r.ImportoInValuta = inValuta(q.asImporto(iIMPONIBILE), q.value(iCAMBIO));
            lette.push_back(std::move(l));
        }
        Letta &letta = lette[*dove];
        RigaGiornale g;
        g.Conto = testo(q.value(iCONTO));
        g.DareAvere = testo(q.value(iDAREAVERE));
        g.Imponibile = q.asImporto(iM_IMPONIBILE);
        g.Imposta = q.asImporto(iIMPOSTA);
        g.ImportoTotale = q.asImporto(iIMPORTOTOTALE);
        // The row's code as read; the code as CODIVA holds it, or none when
        // CODIVA does not know it, once the codes are read.
        const QVariant codiceIva = q.value(iCODICEIVA);
        if (codiceIva.isNull()) {
            letta.codiciIva.emplace_back();
        } else {
            const qint64 c = codiceIva.toLongLong();
            letta.codiciIva.emplace_back(c);
            codiciRighe.insert(c);
        }
        letta.righe.emplace_back(q.value(iRiga).toLongLong(), std::move(g));
    }
    q.close();

    // The VAT codes the rows name, each read once: a row whose code CODIVA
    // does not know keeps none, and does not make its registration printed.
    {
        QList<QVariant> daLeggere;
        for (qint64 c : codiciRighe)
            daLeggere.push_back(c);
        const auto letti = perCodice(m_db, t, QStringLiteral("CODIVA"),
                                     QStringLiteral("CODICE, DESCRIZIONERIDOTTA, ALIQUOTA, PERCINDETRAIBILITA, "
                                                    "ESCLCOMUNICAZIVA, ESIGIBILITAIVA"),
                                     daLeggere);
        QHash<qint64, QString> noti; // the code read -> the code as CODIVA holds it
        for (auto it = letti.cbegin(); it != letti.cend(); ++it) {
            const std::vector<QVariant> &v = it.value();
            CodiceIva c;
            c.Codice = testo(v[0]);
            c.DescrizioneRidotta = testo(v[1]);
            c.Aliquota = db::toImporto(v[2]);
            c.PercIndetraibilita = db::toImporto(v[3]);
            c.EsclComunicazIva = v[4].toLongLong() == 1;
            c.SplitPayment = StrToEsigibilitaIVA(testo(v[5])) == 3;
            noti.insert(v[0].toLongLong(), c.Codice);
            codici.insert(c.Codice, c);
        }
        for (Letta &l : lette)
            for (size_t r = 0; r < l.righe.size(); ++r) {
                const std::optional<qint64> &c = l.codiciIva[r];
                if (!c)
                    continue;
                const auto i = noti.constFind(*c);
                if (i == noti.constEnd())
                    continue;
                l.conCodice = true;
                l.righe[r].second.CodiceIva = *i;
            }
    }

    // The parties', reasons' and registers' names, each read once.
    {
        QList<QVariant> clienti, fornitori, causali;
        QSet<QString> visti[3];
        for (Letta &l : lette) {
            const std::pair<const QVariant *, QList<QVariant> *> codici[] = {
                {&l.cliente, &clienti}, {&l.fornitore, &fornitori}, {&l.causale, &causali}};
            for (int i = 0; i < 3; ++i) {
                if (codici[i].first->isNull())
                    continue;
                l.chiavi[i] = chiaveCodice(*codici[i].first);
                const qsizetype prima = visti[i].size();
                visti[i].insert(l.chiavi[i]);
                if (visti[i].size() != prima)
                    codici[i].second->push_back(*codici[i].first);
            }
        }
        const auto nomiClienti = perCodice(m_db, t, QStringLiteral("CLIENTI"), QStringLiteral("RAGSOC, PI"), clienti);
        const auto nomiFornitori =
            perCodice(m_db, t, QStringLiteral("FORNITO"), QStringLiteral("RAGSOC, PI"), fornitori);
        const auto nomiCausali = perCodice(m_db, t, QStringLiteral("CAUSALI"),
                                           QStringLiteral("COALESCE(DESCRIZIONESINTETICA, DESCRIZIONE)"), causali);
        QHash<QString, QString> registri; // "tipo|numero" -> description
        auto descrizioneRegistro = [&](const Letta &l) {
            if (l.tipoRegistro.isNull() || l.numeroRegistro.isNull())
                return QString();
            const QString k = chiaveCodice(l.tipoRegistro) + QLatin1Char('|') + testo(l.numeroRegistro);
            auto r = registri.constFind(k);
            if (r == registri.constEnd()) {
                db::Query e(m_db, &t, u"SELECT DESCRIZIONE FROM REGIVA WHERE CODICE=? AND NUMERO=?");
                e.bind(0, l.tipoRegistro);
                e.bind(1, l.numeroRegistro);
                r = registri.insert(k, testo(e.scalar()));
            }
            return *r;
        };
        for (Letta &l : lette) {
            TDatiRegistrazione &r = l.reg;
            const auto b = l.cliente.isNull() ? nomiClienti.constEnd() : nomiClienti.constFind(l.chiavi[0]);
            const auto c =
                l.fornitore.isNull() ? nomiFornitori.constEnd() : nomiFornitori.constFind(l.chiavi[1]);
            QString nome;
            if (!l.cliente.isNull())
                nome = b == nomiClienti.constEnd() ? QStringLiteral("Cliente non trovato") : testo(b->at(0));
            else if (c != nomiFornitori.constEnd())
                nome = testo(c->at(0));
            else if (descrizioneRegistro(l) == QLatin1String("CORRISPETTIVI"))
                nome = QStringLiteral("Cliente generico");
            else
                nome = QStringLiteral("Fornitore non trovato");
            r.RagSoc = senzaACapo(nome);
            if (!l.fornitore.isNull())
                r.PartitaIva = c == nomiFornitori.constEnd() ? QString() : testo(c->at(1));
            else
                r.PartitaIva = b == nomiClienti.constEnd() ? QString() : testo(b->at(1));
            const auto d = l.causale.isNull() ? nomiCausali.constEnd() : nomiCausali.constFind(l.chiavi[2]);
            r.Causale = d == nomiCausali.constEnd() ? QString() : testo(d->at(0));
        }
    }
    t.commit();
    // Their order by protocol (the registrations themselves stay where
    // they are: each is a wide record).
    std::vector<size_t> ordine(lette.size());
    for (size_t i = 0; i < ordine.size(); ++i)
        ordine[i] = i;
    std::sort(ordine.begin(), ordine.end(), [&lette](size_t i, size_t j) {
        const Letta &a = lette[i];
        const Letta &b = lette[j];
        if (a.senzaProtocollo != b.senzaProtocollo)
            return a.senzaProtocollo;
        if (a.reg.NProtocollo != b.reg.NProtocollo)
            return a.reg.NProtocollo < b.reg.NProtocollo;
        return a.chiave < b.chiave;
    });

    ComposizioneRiepilogo calcolo(m_tipoIva, m_conto);
    calcolo.ImpostaCodici(std::vector<CodiceIva>(codici.cbegin(), codici.cend()), dati);
    dati.Registrazioni.reserve(lette.size());
    const double totale = double(lette.size());
    int ultimo = 0;
    std::vector<RigaGiornale> righeInOrdine;
    for (size_t n = 0; n < lette.size(); ++n) {
        if (progresso) {
            const int p = int(std::lround(double(n + 1) / totale * 100.0));
            if (p != ultimo) {
                ultimo = p;
                progresso(p);
            }
        }
        Letta &l = lette[ordine[n]];
        if (!l.conCodice)
            continue;
        std::sort(l.righe.begin(), l.righe.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        righeInOrdine.clear();
        for (auto &r : l.righe)
            righeInOrdine.push_back(std::move(r.second));
        calcolo.AggiungiRegistrazione(dati, std::move(l.reg), righeInOrdine);
    }
    calcolo.Concludi(dati);

    if (m_tipoIva == QLatin1Char('C') && m_metodo == 1) {
        const QStringList righe = ComposizioneRiepilogo::Differenze(dati);
        if (!righe.isEmpty())
            return QStringLiteral("Attenzione: ci sono delle differenze sull'imposta detraibile a seconda che si "
                                  "calcoli con il metodo 0 o 1 (in uso: ") +
                   QString::number(m_metodo) + QStringLiteral(").\n\nRiepilogo:\n") + righe.join(QLatin1Char('\n'));
    }
    return QString();
}

} // namespace fiscal
