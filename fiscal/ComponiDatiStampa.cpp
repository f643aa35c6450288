#include "fiscal/ComponiDatiStampa.h"

#include "fiscal/ArchivioFiscale.h"
#include "fiscal/ComposizioneRiepilogo.h"
#include "fiscal/TestoRiepilogoIva.h"

#include "framework/fatturapa/FTElettroniche.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace fiscal {

using namespace riepilogo;

namespace {

// The registrations of a register and period with the rows the summary
// reads (those with a VAT code, and those on the purchase VAT account): one
// statement for the whole period. The reader puts them in protocol order and
// row order (the engine would sort the wide rows whole, party names and all). A
// header's party, reason and register are looked up once per header, before
// its rows are joined. Only registrations with a VAT code that CODIVA knows
// are printed: the reader leaves out the others (it sees every such row).
QString selezioneRighe(bool competenza)
{
    QString registroEPeriodo;
    if (competenza)
        // The indexed key (register and period in one text) finds the rows;
        // the period's numbers, as before, decide.
        registroEPeriodo = QStringLiteral("  ") + ChiaveCompetenzaIva(QStringLiteral("A.")) +
                           QStringLiteral(
                               " BETWEEN :CHIAVE1 AND :CHIAVE2\n"
                               "  AND CAST(COALESCE(NULLIF(TRIM(A.ANNOCOMPLIQIVA), ''), EXTRACT(YEAR FROM A.DATAREGISTRAZIONE)) AS INTEGER)=:ANNO\n"
                               "  AND CAST(COALESCE(NULLIF(TRIM(A.MESECOMPLIQIVA), ''), EXTRACT(MONTH FROM A.DATAREGISTRAZIONE)) AS INTEGER)\n"
                               "      BETWEEN :MESE1 AND :MESE2\n");
    else
        registroEPeriodo = QStringLiteral("  A.TIPOREGISTROIVA=:TIPO\n"
                                          "  AND A.NREGISTROIVA=:NUMERO\n"
                                          "  AND A.DATAREGISTRAZIONE BETWEEN :DATA1 AND :DATA2\n");
    return QStringLiteral(
               "SELECT\n"
               "  A.CODICEINTERNO, A.NPROTOCOLLO, A.DATAREGISTRAZIONE, A.CODICECLIENTE, A.CODICEFORNITORE,\n"
               "  B.CODICE AS B_CODICE, B.RAGSOC AS B_RAGSOC, B.PI AS B_PI,\n"
               "  C.CODICE AS C_CODICE, C.RAGSOC AS C_RAGSOC, C.PI AS C_PI,\n"
               "  COALESCE(D.DESCRIZIONESINTETICA, D.DESCRIZIONE) AS DESCR_CAUSALE,\n"
               "  A.NDOCUMENTO, A.DATADOCUMENTO, A.IMPORTO, A.IMPONIBILE, A.CAMBIO,\n"
               "  E.DESCRIZIONE AS DESCR_REGISTRO,\n"
               "  M.NRIGA, M.CONTO, M.DAREAVERE, M.IMPONIBILE AS M_IMPONIBILE, M.IMPOSTA, M.IMPORTOTOTALE,\n"
               "  I.CODICE AS CODICE_IVA, I.DESCRIZIONERIDOTTA, I.ALIQUOTA, I.PERCINDETRAIBILITA,\n"
               "  I.ESCLCOMUNICAZIVA, I.ESIGIBILITAIVA\n"
               "FROM\n"
               "  PNOTA A\n"
               "  LEFT JOIN CLIENTI B ON\n"
               "  A.CODICECLIENTE=B.CODICE\n"
               "  LEFT JOIN FORNITO C ON\n"
               "  A.CODICEFORNITORE=C.CODICE\n"
               "  LEFT JOIN CAUSALI D ON\n"
               "  A.CAUSALE=D.CODICE\n"
               "  LEFT JOIN REGIVA E ON\n"
               "  A.TIPOREGISTROIVA=E.CODICE AND A.NREGISTROIVA=E.NUMERO\n"
               "  INNER JOIN PNOTAMOV M ON\n"
               "  M.CODICEREGISTRAZIONE=A.CODICEINTERNO\n"
               "  LEFT JOIN CODIVA I ON\n"
               "  I.CODICE=M.CODICEIVA\n"
               "WHERE\n") +
           registroEPeriodo +
           QStringLiteral("  AND (M.CODICEIVA IS NOT NULL OR M.CONTO=:CONTO)");
}

QString senzaACapo(QString s)
{
    s = s.replace(QLatin1String("\r\n"), QLatin1String(" ")).trimmed();
    s = s.replace(QLatin1Char('\r'), QLatin1Char(' ')).trimmed();
    s = s.replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
    return s;
}

// IMPONIBILE / CAMBIO, exact to four decimals.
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
    return imponibile.proportion(Importo::fromScaled(scala), Importo::fromScaled(mantissa));
}

} // namespace

ComponiDatiStampa::ComponiDatiStampa(db::Database &archivio, int metodo, const QString &contoErarioIvaAcq,
                                     bool competenza)
    : m_db(archivio), m_metodo(metodo), m_conto(contoErarioIvaAcq), m_competenza(competenza)
{
}

void ComponiDatiStampa::Esegui(int chiaveRegistro, int anno, TDatiStampa &dati,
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
        db::Query tipo(m_db, &t, QStringLiteral("SELECT TIPOIVA FROM TIPOREG WHERE CODICE=:CODICE"));
        tipo.bind(QStringLiteral("CODICE"), codice);
        const QString ti = testo(tipo.scalar()).trimmed();
        m_tipoIva = ti.isEmpty() ? QChar() : ti.at(0);
    }

    db::Query q(m_db, &t, selezioneRighe(m_competenza));
    if (m_competenza) {
        const QChar c = codice.isEmpty() ? QChar() : codice.at(0);
        q.bind(QStringLiteral("CHIAVE1"), ValoreChiaveCompetenzaIva(c, numero, anno, primoMese));
        q.bind(QStringLiteral("CHIAVE2"), ValoreChiaveCompetenzaIva(c, numero, anno, ultimoMese));
        q.bind(QStringLiteral("ANNO"), anno);
        q.bind(QStringLiteral("MESE1"), primoMese);
        q.bind(QStringLiteral("MESE2"), ultimoMese);
    } else {
        q.bind(QStringLiteral("TIPO"), codice);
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
    };
    std::vector<Letta> lette;
    QHash<qint64, size_t> posizione;
    QHash<QString, CodiceIva> codici;
    const int iCodice = q.fieldIndex(QStringLiteral("CODICEINTERNO"));
    const int iRiga = q.fieldIndex(QStringLiteral("NRIGA"));
    for (; !q.eof(); q.next()) {
        const qint64 chiave = q.value(iCodice).toLongLong();
        auto dove = posizione.constFind(chiave);
        if (dove == posizione.constEnd()) {
            dove = posizione.insert(chiave, lette.size());
            Letta l;
            l.chiave = chiave;
            l.senzaProtocollo = q.isNull(QStringLiteral("NPROTOCOLLO"));
            TDatiRegistrazione &r = l.reg;
            r.NProtocollo = int(q.asInt(QStringLiteral("NPROTOCOLLO")));
            r.DataRegistrazione = q.asDate(QStringLiteral("DATAREGISTRAZIONE"));
            const QString cliente = testo(q.value(QStringLiteral("CODICECLIENTE")));
            const QString fornitore = testo(q.value(QStringLiteral("CODICEFORNITORE")));
            const bool haCliente = !q.isNull(QStringLiteral("CODICECLIENTE"));
            const bool haFornitore = !q.isNull(QStringLiteral("CODICEFORNITORE"));
            r.CodicePersona = haFornitore ? fornitore : cliente;
            QString nome;
            if (haCliente)
                nome = q.isNull(QStringLiteral("B_CODICE")) ? QStringLiteral("Cliente non trovato")
                                                            : testo(q.value(QStringLiteral("B_RAGSOC")));
            else if (!q.isNull(QStringLiteral("C_CODICE")))
                nome = testo(q.value(QStringLiteral("C_RAGSOC")));
            else if (testo(q.value(QStringLiteral("DESCR_REGISTRO"))) == QLatin1String("CORRISPETTIVI"))
                nome = QStringLiteral("Cliente generico");
            else
                nome = QStringLiteral("Fornitore non trovato");
            r.RagSoc = senzaACapo(nome);
            r.PartitaIva = testo(q.value(haFornitore ? QStringLiteral("C_PI") : QStringLiteral("B_PI")));
            r.Causale = testo(q.value(QStringLiteral("DESCR_CAUSALE")));
            r.NDocumento = testo(q.value(QStringLiteral("NDOCUMENTO")));
            const QDate dd = q.asDate(QStringLiteral("DATADOCUMENTO"));
            r.DataDocumento = dd.isValid() ? dd.toString(QStringLiteral("dd/MM/yyyy")) : QString();
            r.ImportoRegistrazione = q.asImporto(QStringLiteral("IMPORTO"));
            r.ImportoInValuta = inValuta(q.asImporto(QStringLiteral("IMPONIBILE")), q.value(QStringLiteral("CAMBIO")));
            lette.push_back(std::move(l));
        }
        Letta &letta = lette[*dove];
        RigaGiornale g;
        g.Conto = testo(q.value(QStringLiteral("CONTO")));
        g.DareAvere = testo(q.value(QStringLiteral("DAREAVERE")));
        g.Imponibile = q.asImporto(QStringLiteral("M_IMPONIBILE"));
        g.Imposta = q.asImporto(QStringLiteral("IMPOSTA"));
        g.ImportoTotale = q.asImporto(QStringLiteral("IMPORTOTOTALE"));
        if (!q.isNull(QStringLiteral("CODICE_IVA"))) {
            letta.conCodice = true;
            g.CodiceIva = testo(q.value(QStringLiteral("CODICE_IVA")));
            if (!codici.contains(g.CodiceIva)) {
                CodiceIva c;
                c.Codice = g.CodiceIva;
                c.DescrizioneRidotta = testo(q.value(QStringLiteral("DESCRIZIONERIDOTTA")));
                c.Aliquota = q.asImporto(QStringLiteral("ALIQUOTA"));
                c.PercIndetraibilita = q.asImporto(QStringLiteral("PERCINDETRAIBILITA"));
                c.EsclComunicazIva = q.asInt(QStringLiteral("ESCLCOMUNICAZIVA")) == 1;
                c.SplitPayment = StrToEsigibilitaIVA(testo(q.value(QStringLiteral("ESIGIBILITAIVA")))) == 3;
                codici.insert(c.Codice, c);
            }
        }
        letta.righe.emplace_back(q.value(iRiga).toLongLong(), std::move(g));
    }
    q.close();
    t.commit();
    std::sort(lette.begin(), lette.end(), [](const Letta &a, const Letta &b) {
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
        Letta &l = lette[n];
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
            ui::warning(QStringLiteral("Attenzione: ci sono delle differenze sull'imposta detraibile a seconda che si "
                                       "calcoli con il metodo 0 o 1 (in uso: ") +
                        QString::number(m_metodo) + QStringLiteral(").\n\nRiepilogo:\n") + righe.join(QLatin1Char('\n')));
    }
}

} // namespace fiscal
