#include "fiscal/RiepilogoIva.h"

#include "fiscal/ArchivioFiscale.h"

#include "framework/fatturapa/FTElettroniche.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace fiscal {

// --- register key -------------------------------------------------------------

int CodiceNumeroToRegIva(QChar codice, int numero)
{
    return int((uint32_t(numero & 0xFFFF) << 16) | (codice.unicode() & 0xFF));
}

QChar CodiceRegIva(int chiave) { return QChar(ushort(uint32_t(chiave) & 0xFF)); }

int NumeroRegIva(int chiave) { return int((uint32_t(chiave) >> 16) & 0xFFFF); }

bool ChiaveRegIvaValida(int chiave) { return (uint32_t(chiave) & 0xFF) != 0 && NumeroRegIva(chiave) != 0; }

void ResetDatiStampa(TDatiStampa &dati)
{
    for (TDatiRegistrazione &r : dati.Registrazioni)
        r.Movimenti.clear();
    dati.Registrazioni.clear();
    dati.Riepilogo.clear();
    dati.CodiceEsclusoPresente = false;
}

// --- the computation ------------------------------------------------------------

int SegnoRiga(QChar tipoIva, const QString &dareAvere)
{
    if (tipoIva == QLatin1Char('C'))
        return dareAvere == QLatin1String("D") ? 1 : -1;
    if (tipoIva == QLatin1Char('D'))
        return dareAvere == QLatin1String("A") ? 1 : -1;
    return -1;
}

Importo IndetraibilePercentuale(const Importo &imposta, const Importo &percentuale)
{
    if (percentuale == Importo(100))
        return imposta;
    return imposta.percent(percentuale, 2, platform::Rounding::HalfEven);
}

namespace {

bool codiceMinore(const QString &a, const QString &b)
{
    bool na = false, nb = false;
    const qlonglong ia = a.toLongLong(&na), ib = b.toLongLong(&nb);
    if (na && nb)
        return ia < ib;
    if (na != nb)
        return na; // numbers first
    return a < b;
}

} // namespace

ComposizioneRiepilogo::ComposizioneRiepilogo(QChar tipoIva, const QString &contoErarioIvaAcq)
    : m_tipoIva(tipoIva), m_conto(contoErarioIvaAcq.trimmed())
{
}

void ComposizioneRiepilogo::ImpostaCodici(std::vector<CodiceIva> codici, TDatiStampa &dati)
{
    std::stable_sort(codici.begin(), codici.end(),
                     [](const CodiceIva &a, const CodiceIva &b) { return codiceMinore(a.Codice, b.Codice); });
    dati.Riepilogo.clear();
    dati.Riepilogo.reserve(codici.size());
    for (const CodiceIva &c : codici) {
        if (!dati.Riepilogo.empty() && dati.Riepilogo.back().CodiceIva == c.Codice)
            continue;
        TDatiRiepilogoIVA e;
        e.CodiceIva = c.Codice;
        e.Descrizione = c.DescrizioneRidotta;
        e.Escluso = c.EsclComunicazIva;
        if (c.EsclComunicazIva) {
            e.Descrizione += QLatin1Char('*');
            dati.CodiceEsclusoPresente = true;
        }
        e.Aliquota = c.Aliquota;
        e.PercIndetraibilita = c.PercIndetraibilita;
        e.SplitPayment = c.SplitPayment;
        dati.Riepilogo.push_back(e);
    }
}

int ComposizioneRiepilogo::indiceCodice(const TDatiStampa &dati, const QString &codice) const
{
    for (size_t i = 0; i < dati.Riepilogo.size(); ++i)
        if (dati.Riepilogo[i].CodiceIva == codice)
            return int(i);
    return -1;
}

void ComposizioneRiepilogo::AggiungiRegistrazione(TDatiStampa &dati, TDatiRegistrazione reg,
                                                  const std::vector<RigaGiornale> &righe)
{
    const bool acquisti = m_tipoIva == QLatin1Char('C');
    Importo calcolata; // E: deductible VAT computed from the lines
    Importo registrata; // P: VAT posted on the purchase VAT account
    int candidato[3] = {-1, -1, -1}; // (i) first code, (ii) first at 100 %, (iii) first between 0 and 100 %
    Importo sommaLinee;
    reg.Movimenti.clear();
    for (const RigaGiornale &r : righe) {
        const int s = SegnoRiga(m_tipoIva, r.DareAvere);
        const bool sulConto = acquisti && !m_conto.isEmpty() && r.Conto == m_conto;
        const int i = r.CodiceIva.isEmpty() ? -1 : indiceCodice(dati, r.CodiceIva);
        if (i < 0) {
            if (sulConto)
                registrata += r.ImportoTotale * s;
            continue;
        }
        TDatiRiepilogoIVA &e = dati.Riepilogo[size_t(i)];
        TDatiMovimenti m;
        m.DescrizioneIva = e.Descrizione;
        m.Imponibile = r.Imponibile * s;
        m.Imposta = r.Imposta * s;
        if (sulConto)
            registrata += r.Imposta * s;
        e.Imponibile += m.Imponibile;
        if (e.SplitPayment)
            e.IvaSplitPayment += m.Imposta;
        else
            e.Imposta += m.Imposta;
        if (acquisti && !e.SplitPayment) {
            if (candidato[0] < 0)
                candidato[0] = i;
            if (candidato[1] < 0 && e.PercIndetraibilita == Importo(100))
                candidato[1] = i;
            if (candidato[2] < 0 && e.PercIndetraibilita > Importo(0) && e.PercIndetraibilita < Importo(100))
                candidato[2] = i;
            const Importo d = e.PercIndetraibilita.isZero() ? m.Imposta
                                                             : m.Imposta.percent(Importo(100) - e.PercIndetraibilita);
            e.DetraibileMetodo1 += d;
            calcolata += d;
        }
        sommaLinee += m.Imponibile + m.Imposta;
        reg.Movimenti.push_back(m);
    }
    if (sommaLinee < Importo(0))
        reg.ImportoRegistrazione = -reg.ImportoRegistrazione;
    const Importo diff = calcolata - registrata;
    if (!diff.isZero()) {
        const int c = candidato[2] >= 0 ? candidato[2] : candidato[1] >= 0 ? candidato[1] : candidato[0];
        if (c >= 0)
            dati.Riepilogo[size_t(c)].DetraibileMetodo1 -= diff;
    }
    dati.Registrazioni.push_back(std::move(reg));
}

void ComposizioneRiepilogo::Concludi(TDatiStampa &dati) const
{
    if (m_tipoIva != QLatin1Char('C'))
        return;
    for (TDatiRiepilogoIVA &e : dati.Riepilogo) {
        if (e.SplitPayment)
            continue;
        e.IndetraibileMetodo0 = IndetraibilePercentuale(e.Imposta, e.PercIndetraibilita);
        e.DetraibileMetodo0 = e.Imposta - e.IndetraibileMetodo0;
        e.IndetraibileMetodo1 = e.Imposta - e.DetraibileMetodo1;
    }
}

QStringList ComposizioneRiepilogo::Differenze(const TDatiStampa &dati)
{
    QStringList righe;
    for (const TDatiRiepilogoIVA &e : dati.Riepilogo)
        if (!e.SplitPayment && e.DetraibileMetodo0 != e.DetraibileMetodo1)
            righe << QStringLiteral("- Differenza di ") +
                         (e.DetraibileMetodo0 - e.DetraibileMetodo1).format(QStringLiteral("###,###,##0.00")) +
                         QStringLiteral(" su IVA \"") + e.Descrizione + QLatin1Char('"');
    return righe;
}

// --- composition from the journal ---------------------------------------------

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

QString testo(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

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

// --- RIASSIVA -------------------------------------------------------------------

namespace {

const char *const kCondizioniRiassIva =
    " WHERE ANNO=:ANNO AND MESE=:MESE AND TIPOREGISTRO=:TIPO AND NUMEROREGISTRO=:NUMERO";

void bindPeriodo(db::Query &q, int chiave, int anno, int mese)
{
    q.bind(QStringLiteral("ANNO"), QString::number(anno).rightJustified(4, QLatin1Char('0')));
    q.bind(QStringLiteral("MESE"), QString::number(mese).rightJustified(2, QLatin1Char('0')));
    q.bind(QStringLiteral("TIPO"), QString(CodiceRegIva(chiave)));
    q.bind(QStringLiteral("NUMERO"), NumeroRegIva(chiave));
}

} // namespace

std::vector<RigaRiassIva> LeggiRiassIva(db::Database &archivio, int chiaveRegistro, int anno, int primoMese)
{
    db::TransactionParams par;
    par.readOnly = true;
    db::Transaction t(archivio, par);
    t.start();
    db::Query q(archivio, &t,
                QStringLiteral("SELECT CODICEIVA, ALIQUOTA, DESCRIZIONEIVA, PERCINDETRAIBILITA, IMPONIBILE, IMPOSTA, "
                               "IMPOSTADETRAIBILE, IMPOSTADETRAIBILEPERC, LIQUIDAZIONEEFFETTUATA, BLOCCO FROM RIASSIVA") +
                    QLatin1String(kCondizioniRiassIva) + QStringLiteral(" ORDER BY CODICEIVA"));
    bindPeriodo(q, chiaveRegistro, anno, primoMese);
    std::vector<RigaRiassIva> righe;
    for (q.open(); !q.eof(); q.next()) {
        RigaRiassIva r;
        r.CodiceIva = testo(q.value(QStringLiteral("CODICEIVA")));
        r.Aliquota = q.asImporto(QStringLiteral("ALIQUOTA"));
        r.DescrizioneIva = testo(q.value(QStringLiteral("DESCRIZIONEIVA")));
        r.PercIndetraibilita = q.asImporto(QStringLiteral("PERCINDETRAIBILITA"));
        r.Imponibile = q.asImporto(QStringLiteral("IMPONIBILE"));
        r.Imposta = q.asImporto(QStringLiteral("IMPOSTA"));
        r.ImpostaDetraibile = q.asImporto(QStringLiteral("IMPOSTADETRAIBILE"));
        r.ImpostaDetraibilePerc = q.asImporto(QStringLiteral("IMPOSTADETRAIBILEPERC"));
        r.LiquidazioneEffettuata = int(q.asInt(QStringLiteral("LIQUIDAZIONEEFFETTUATA")));
        r.Blocco = int(q.asInt(QStringLiteral("BLOCCO")));
        righe.push_back(r);
    }
    t.commit();
    return righe;
}

bool RiassIvaVariato(const std::vector<RigaRiassIva> &memorizzate, const ArrayOfDatiRiepilogoIVA &riepilogo)
{
    if (memorizzate.size() != riepilogo.size())
        return true;
    for (const RigaRiassIva &m : memorizzate) {
        auto e = std::find_if(riepilogo.begin(), riepilogo.end(),
                              [&](const TDatiRiepilogoIVA &x) { return x.CodiceIva == m.CodiceIva; });
        if (e == riepilogo.end())
            return true;
        if (m.Aliquota != e->Aliquota || m.PercIndetraibilita != e->PercIndetraibilita ||
            m.Imponibile != e->Imponibile || m.Imposta != e->Imposta || m.ImpostaDetraibile != e->DetraibileMetodo1 ||
            m.ImpostaDetraibilePerc != e->DetraibileMetodo0)
            return true;
    }
    return false;
}

CheckRiassIva::Esito CheckRiassIva::Esegui(int chiaveRegistro, int anno, int primoMese,
                                           const ArrayOfDatiRiepilogoIVA &riepilogo)
{
    const std::vector<RigaRiassIva> memorizzate = LeggiRiassIva(m_db, chiaveRegistro, anno, primoMese);
    const bool bloccato = std::any_of(memorizzate.begin(), memorizzate.end(),
                                      [](const RigaRiassIva &r) { return r.Blocco == 1; });
    const bool variato = !memorizzate.empty() && RiassIvaVariato(memorizzate, riepilogo);
    if (variato && bloccato) {
        ui::warning(QStringLiteral("Il riassunto IVA è variato rispetto alla versione definitiva. Non verrà però modificato"));
        return Esito::VariatoBloccato;
    }
    if (variato && !ui::ask(QStringLiteral("Il riassunto IVA è variato rispetto alla versione salvata: procedere con "
                                           "l'aggiornamento?")))
        return Esito::NonConfermato;

    try {
        db::WriteScope w(m_db);
        if (!memorizzate.empty()) {
            db::Query del(m_db, &w.transaction(), QStringLiteral("DELETE FROM RIASSIVA") + QLatin1String(kCondizioniRiassIva));
            bindPeriodo(del, chiaveRegistro, anno, primoMese);
            del.exec();
        }
        db::Query ins(m_db, &w.transaction(),
                      QStringLiteral("INSERT INTO RIASSIVA(ID, ANNO, MESE, TIPOREGISTRO, NUMEROREGISTRO, CODICEIVA, "
                                     "ALIQUOTA, DESCRIZIONEIVA, PERCINDETRAIBILITA, IMPONIBILE, IMPOSTA, "
                                     "IMPOSTADETRAIBILE, IMPOSTADETRAIBILEPERC, DATAULTIMOAGGIORNAMENTO, "
                                     "LIQUIDAZIONEEFFETTUATA, BLOCCO) VALUES (GEN_ID(IDRIASSIVACOUNTER,1), :ANNO, "
                                     ":MESE, :TIPO, :NUMERO, :CODICEIVA, :ALIQUOTA, :DESCRIZIONEIVA, "
                                     ":PERCINDETRAIBILITA, :IMPONIBILE, :IMPOSTA, :IMPOSTADETRAIBILE, "
                                     ":IMPOSTADETRAIBILEPERC, CURRENT_DATE, :LIQUIDAZIONEEFFETTUATA, :BLOCCO)"));
        for (const TDatiRiepilogoIVA &e : riepilogo) {
            int liquidazione = 0, blocco = 0;
            if (!variato) {
                // An unchanged summary keeps the marks its stored rows carry.
                for (const RigaRiassIva &m : memorizzate)
                    if (m.CodiceIva == e.CodiceIva) {
                        liquidazione = m.LiquidazioneEffettuata;
                        blocco = m.Blocco;
                        break;
                    }
            }
            bindPeriodo(ins, chiaveRegistro, anno, primoMese);
            ins.bind(QStringLiteral("CODICEIVA"), e.CodiceIva);
            ins.bind(QStringLiteral("ALIQUOTA"), e.Aliquota);
            ins.bind(QStringLiteral("DESCRIZIONEIVA"), e.Descrizione);
            ins.bind(QStringLiteral("PERCINDETRAIBILITA"), e.PercIndetraibilita);
            ins.bind(QStringLiteral("IMPONIBILE"), e.Imponibile);
            ins.bind(QStringLiteral("IMPOSTA"), e.Imposta);
            ins.bind(QStringLiteral("IMPOSTADETRAIBILE"), e.DetraibileMetodo1);
            ins.bind(QStringLiteral("IMPOSTADETRAIBILEPERC"), e.DetraibileMetodo0);
            ins.bind(QStringLiteral("LIQUIDAZIONEEFFETTUATA"), liquidazione);
            ins.bind(QStringLiteral("BLOCCO"), blocco);
            ins.exec();
        }
        w.commit();
    } catch (const db::Error &e) {
        ui::error(QStringLiteral("Errore interno durante il consolidamento del riassunto IVA:\n") + e.message());
        return Esito::Errore;
    }
    return Esito::Scritto;
}

} // namespace fiscal
