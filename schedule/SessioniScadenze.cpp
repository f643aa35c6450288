#include "schedule/SessioniScadenze.h"
#include "platform/db/InUso.h"

#include "framework/grid/GridStore.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/InterrogazioneInsoluti.h"
#include "schedule/PresenzaSessione.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/TScritturaScadenze.h"
#include "schedule/VisteScadenze.h"

#include <QList>

namespace schedule {

QString ModoScadenze::tabellaViste() const
{
    if (storico)
        return fornitori() ? QStringLiteral("STOSCAFORT") : QStringLiteral("STOSCACLIT");
    return fornitori() ? QStringLiteral("INTSCAF") : QStringLiteral("INTSCAC");
}

QString ModoScadenze::tabellaScadenze() const
{
    return fornitori() ? QStringLiteral("SCADFOR") : QStringLiteral("SCADCLI");
}

QString ModoScadenze::tabellaSoggetti() const
{
    return fornitori() ? QStringLiteral("FORNITO") : QStringLiteral("CLIENTI");
}

QString ModoScadenze::tabellaRigheStorico() const
{
    return fornitori() ? QStringLiteral("STOSCAFORR") : QStringLiteral("STOSCACLIR");
}

VistaScadenze VistaScadenze::daRiga(const std::function<QVariant(const QString &)> &campo)
{
    VistaScadenze v;
    v.id = campo(QStringLiteral("ID")).toLongLong();
    v.titolo = campo(QStringLiteral("TITOLO")).toString();
    v.dataStampa = campo(QStringLiteral("DATASTAMPA"));
    v.dataScadenzaIniziale = campo(QStringLiteral("DATASCADENZAINIZIALE"));
    v.dataScadenzaFinale = campo(QStringLiteral("DATASCADENZAFINALE"));
    v.dataDocumentoIniziale = campo(QStringLiteral("DATADOCUMENTOINIZIALE"));
    v.dataDocumentoFinale = campo(QStringLiteral("DATADOCUMENTOFINALE"));
    v.codiceCliFor = campo(QStringLiteral("CODICECLIFOR"));
    v.codiceBanca = campo(QStringLiteral("CODICEBANCA"));
    v.codicePagamento = campo(QStringLiteral("CODICEPAGAMENTO"));
    v.codiceTipoPagamento = campo(QStringLiteral("CODICETIPOPAGAMENTO"));
    v.codiceNsBanca = campo(QStringLiteral("CODICENSBANCA"));
    v.tipoReport = campo(QStringLiteral("TIPOREPORT"));
    v.ordinamento = campo(QStringLiteral("ORDINAMENTO"));
    v.selezione = campo(QStringLiteral("SELEZIONE"));
    v.selezione1 = campo(QStringLiteral("SELEZIONE1"));
    v.noteCreditoDetr = campo(QStringLiteral("NOTECREDITODETR"));
    return v;
}

namespace {

bool nullo(const QVariant &v) { return v.isNull() || !v.isValid(); }

int intero(const QVariant &v) { return nullo(v) ? 0 : v.toInt(); }

} // namespace

SqlVista ComponiSQLInterrogazione(const ModoScadenze &modo, const VistaScadenze &vista)
{
    SqlVista s;
    QStringList giunzione; // of the customers or suppliers
    bool perSoggetto = false;
    if (modo.storico) {
        s.origine << QStringLiteral("FROM") << QStringLiteral("  ") + modo.tabellaRigheStorico() + QStringLiteral(" AA")
                  << QStringLiteral("WHERE") << QStringLiteral("  AA.CODICETESTATA=:CODICETESTATA");
        s.parametri.insert(QStringLiteral("CODICETESTATA"), vista.id);
        s.ordine << QStringLiteral("AA.NRIGA");
    } else {
        giunzione << QStringLiteral("  LEFT JOIN ") + modo.tabellaSoggetti() + QStringLiteral(" BB ON")
                  << QStringLiteral("  AA.CODICEPERSONA=BB.CODICE");
        s.origine << QStringLiteral("FROM") << QStringLiteral("  ") + modo.tabellaScadenze() + QStringLiteral(" AA")
                  << giunzione << QStringLiteral("WHERE")
                  << QStringLiteral("  AA.CODICEINTERNO IS NOT NULL");
        auto condizione = [&](const QVariant &valore, const char *riga, const char *nome, bool numero) {
            if (nullo(valore))
                return;
            s.origine << QStringLiteral("  AND") << QString::fromLatin1(riga);
            s.parametri.insert(QString::fromLatin1(nome), numero ? QVariant(valore.toLongLong()) : valore);
        };
        condizione(vista.dataScadenzaIniziale, "  AA.DATASCADENZA>=:DATASCADENZAINIZIALE", "DATASCADENZAINIZIALE",
                   false);
        condizione(vista.dataScadenzaFinale, "  AA.DATASCADENZA<=:DATASCADENZAFINALE", "DATASCADENZAFINALE", false);
        condizione(vista.dataDocumentoIniziale, "  AA.DATADOCUMENTO>=:DATADOCUMENTOINIZIALE",
                   "DATADOCUMENTOINIZIALE", false);
        condizione(vista.dataDocumentoFinale, "  AA.DATADOCUMENTO<=:DATADOCUMENTOFINALE", "DATADOCUMENTOFINALE",
                   false);
        condizione(vista.codiceCliFor, "  AA.CODICEPERSONA=:CODICECLIFOR", "CODICECLIFOR", false);
        condizione(vista.codiceBanca, "  AA.CODICEBANCAAPPOGGIO=:CODICEBANCA", "CODICEBANCA", true);
        condizione(vista.codicePagamento, "  AA.CODICEPAGAMENTO=:CODICEPAGAMENTO", "CODICEPAGAMENTO", true);
        condizione(vista.codiceTipoPagamento, "  AA.TIPOPAGAMENTO=:CODICETIPOPAGAMENTO", "CODICETIPOPAGAMENTO", true);
        condizione(vista.codiceNsBanca, "  AA.CODICENSBANCA=:CODICENSBANCA", "CODICENSBANCA", true);
        switch (intero(vista.selezione1)) {
        case 0:
            s.origine << QStringLiteral("  AND") << QStringLiteral("  COALESCE(AA.TIPODOC,0)=0");
            break;
        case 1:
            s.origine << QStringLiteral("  AND") << QStringLiteral("  COALESCE(AA.TIPODOC,0)=1");
            break;
        default:
            break;
        }
        switch (intero(vista.selezione)) {
        case 1:
            s.origine << QStringLiteral("  AND") << QStringLiteral("  COALESCE(AA.EMESSARICHIESTAPAGAMENTO,0)=0");
            break;
        case 2:
            if (!modo.fornitori() && VistaInsoluti(vista.id))
                // The unpaid-items road shows the customer's bills that came
                // back unpaid too, until their payment is posted: it is the
                // road their charge-back and payment are reached by.
                s.origine << QStringLiteral("  AND")
                          << QStringLiteral("  (COALESCE(AA.PAGATO,0) IN (0,2) OR (AA.PAGATO=3 AND "
                                            "COALESCE(AA.CONTABILIZZATO_PAGINS,0)=0))");
            else
                s.origine << QStringLiteral("  AND") << QStringLiteral("  COALESCE(AA.PAGATO,0)=0");
            break;
        case 3:
            s.origine << QStringLiteral("  AND") << QStringLiteral("  COALESCE(AA.CONTABILIZZATO,0)=0");
            break;
        default:
            break;
        }
        switch (intero(vista.ordinamento)) {
        case 2:
            s.ordine << QStringLiteral("BB.RAGSOC");
            perSoggetto = true;
            break;
        case 3:
            s.ordine << QStringLiteral("AA.NUMERODOCUMENTO");
            break;
        default:
            s.ordine << QStringLiteral("AA.DATASCADENZA");
            break;
        }
        // Instalments alike in the view's order keep one order everywhere:
        // the list, the session's row numbers and the history.
        s.ordine << QStringLiteral("AA.CODICEINTERNO");
    }
    s.origineChiavi = s.origine;
    if (!perSoggetto)
        for (const QString &l : giunzione)
            s.origineChiavi.removeOne(l);
    s.righe << QStringLiteral("SELECT") << QStringLiteral("  AA.*");
    s.righe += s.origine;
    s.righe << QStringLiteral("ORDER BY");
    for (int i = 0; i < s.ordine.size(); ++i)
        s.righe << QStringLiteral("  ") + s.ordine[i] + (i + 1 < s.ordine.size() ? QStringLiteral(",") : QString());
    return s;
}

void legaParametri(db::Query &q, const QVariantMap &parametri)
{
    const QStringList nomi = q.paramNames();
    for (auto it = parametri.constBegin(); it != parametri.constEnd(); ++it)
        if (nomi.contains(it.key()))
            q.bind(it.key(), it.value());
}

QStringList colonneSessione(const ModoScadenze &modo)
{
    QStringList c{"DATADOCUMENTO", "NUMERODOCUMENTO", "LINEADOCUMENTO", "NUMERORATA", "IDDOCUMENTO",
                  "CODICEPERSONA", "TOTALERATE", "DATASCADENZA", "CODICEPAGAMENTO", "TIPOPAGAMENTO",
                  "IMPORTORATA", "IMPORTODOCUMENTO", "CODICEBANCAAPPOGGIO", "DESCRIZIONEBANCA", "CODICEBANCAABI",
                  "CODICESPORTELLOCAB", "NCONTOCORRENTE", "NOTE", "EMESSARICHIESTAPAGAMENTO", "PAGATO",
                  "CODICENSBANCA", "CONTABILIZZATO", "RIEMISSIONE", "TIPODOC", "RAGGRUPPATO", "CODICEINTRAGGRUPP",
                  "CIN", "CODICEIBAN"};
    if (!modo.fornitori())
        c << QStringLiteral("CODICEPERSONAALTERNATIVO");
    c << QStringLiteral("CONTABILIZZATO_INS") << QStringLiteral("CONTABILIZZATO_PAGINS")
      << QStringLiteral("ID_CONTABILIZZATO") << QStringLiteral("ID_CONTABILIZZATO_INS")
      << QStringLiteral("ID_CONTABILIZZATO_PAGINS");
    if (!modo.fornitori())
        c << QStringLiteral("ID_GIRO_EFFETTO_A_BANCA");
    return c;
}

QString ColonneCopiaNumerata(const ModoScadenze &modo, const QString &chiave)
{
    return QStringLiteral("(\n") + chiave + QStringLiteral(",\nCODICEINTERNO,\nNRIGA,\n")
           + colonneSessione(modo).join(QStringLiteral(",\n")) + QStringLiteral("\n)");
}

// The numbering sorts the keys alone (a sort that carried the rows' notes
// would move kilobytes per row), reading the customers or suppliers only
// when the order is by their name. Live instalments are then read again by
// the same selection and matched to their numbers in memory (the key's
// "+0" keeps the engine from looking each up by its index instead): read
// in the order they are stored, not the view's, they are copied in the
// order of the copy's own key, where taking each by its key wrote that key
// at random places of the copy's index (a sixth of the time of a large
// view). The caller's transaction is a snapshot: both reads see the same
// instalments.
QString SqlRigheNumerate(const ModoScadenze &modo, const SqlVista &v)
{
    const QStringList colonne = colonneSessione(modo);
    QStringList r;
    r << QStringLiteral("SELECT") << QStringLiteral("  CAST(:CHIAVE AS INTEGER),")
      << QStringLiteral("  ZZ.CODICEINTERNO,") << QStringLiteral("  NN.NRIGA,");
    for (int i = 0; i < colonne.size(); ++i)
        r << QStringLiteral("  ZZ.") + colonne[i] + (i + 1 < colonne.size() ? QStringLiteral(",") : QString());
    const QStringList &origine = v.origineChiavi.isEmpty() ? v.origine : v.origineChiavi;
    QStringList numerate{QStringLiteral("  ("), QStringLiteral("    SELECT"),
                         QStringLiteral("      AA.CODICEINTERNO AS CHIAVERIGA,"),
                         QStringLiteral("      ROW_NUMBER() OVER (ORDER BY ") + v.ordine.join(QStringLiteral(", ")) +
                             QStringLiteral(") AS NRIGA")};
    for (const QString &l : origine)
        numerate << QStringLiteral("    ") + l;
    numerate << QStringLiteral("  ) NN");
    r << QStringLiteral("FROM");
    if (modo.storico) {
        r << numerate;
        r << QStringLiteral("  JOIN ") + modo.tabellaRigheStorico() + QStringLiteral(" ZZ ON")
          << QStringLiteral("  ZZ.CODICETESTATA=:CODICETESTATA AND ZZ.CODICEINTERNO=NN.CHIAVERIGA");
    } else {
        r << QStringLiteral("  (") << QStringLiteral("    SELECT") << QStringLiteral("      AA.*");
        for (const QString &l : origine)
            r << QStringLiteral("    ") + l;
        r << QStringLiteral("  ) ZZ") << QStringLiteral("  JOIN");
        r << numerate;
        r << QStringLiteral("  ON") << QStringLiteral("  ZZ.CODICEINTERNO+0=NN.CHIAVERIGA");
    }
    return r.join(QLatin1Char('\n'));
}

int SessioniScadenze::Conteggio(const VistaScadenze &vista, bool soloNonRaggruppate)
{
    const SqlVista v = ComponiSQLInterrogazione(m_modo, vista);
    db::Database &a = m_dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    QString sql = QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  (\n") + v.righe.join(QLatin1Char('\n'))
                  + QStringLiteral("\n  )");
    if (soloNonRaggruppate)
        sql += QStringLiteral("\nWHERE\n  COALESCE(CODICEINTRAGGRUPP,0)<=0");
    db::Query q(a, &tr, db::Sql::Composta(sql));
    legaParametri(q, v.parametri);
    const int n = q.scalar().toInt();
    tr.commit();
    return n;
}

qint64 SessioniScadenze::NuovoCodiceSessione()
{
    return m_dm.Archivio().nextGeneratorValue(QStringLiteral("CODICESESSIONEEDITASCACOUNTER"));
}

SessioniScadenze::SessioniScadenze(TDataModuleScadPagF &dm, const ModoScadenze &modo) : m_dm(dm), m_modo(modo) {}

SessioniScadenze::~SessioniScadenze() = default;

void SessioniScadenze::Inizializza(qint64 sessione, const VistaScadenze &vista, int utente, int situazioneGriglia)
{
    const SqlVista v = ComponiSQLInterrogazione(m_modo, vista);
    db::Database &a = m_dm.Archivio();
    // Present before its first row is committed: another user's cleanup
    // never finds the session's rows without it.
    std::unique_ptr<PresenzaSessione> &presenza = m_presenze[sessione];
    if (!presenza) {
        try {
            presenza = std::make_unique<PresenzaSessione>(a, sessione);
        } catch (...) {
            m_presenze.erase(sessione);
            throw;
        }
    }
    db::WriteScope w(a);
    ScritturaSessione(a, w.transaction(), sessione).Copia(m_modo, v);
    // The session grid sorts by row number.
    if (utente > 0 && situazioneGriglia > 0)
        grid::sortByRowNumber(a, w.transaction(), {m_dm.CodiceProgetto, situazioneGriglia, utente});
    w.commit();
}

void SessioniScadenze::Azzera(qint64 sessione)
{
    db::Database &a = m_dm.Archivio();
    // Without waiting: the session's row, while a lock transaction still
    // holds it, stays for a later reset rather than being waited for.
    db::WriteScope w(a, db::TransactionParams::readCommitted(false));
    ScritturaSessione(a, w.transaction(), sessione).Azzera();
    BlocchiSessioni::Elimina(w.transaction(), sessione);
    w.commit();
    // The rows gone, the session need not be told from a leftover.
    m_presenze.erase(sessione);
}

int SessioniScadenze::RimuoviAbbandonate(db::Database &archivio)
{
    // An archive that does not yet refuse the programs that hold no
    // presence (its upgrade could not be made): a session without one may
    // be such a program's, still at work.
    if (!archivio.tableExists(QStringLiteral("VERSIONEARCHIVIO")))
        return 0;
    QList<qint64> sessioni;
    {
        db::Transaction t(archivio, db::TransactionParams::readCommitted());
        t.start();
        // The sessions given out before the archive refused those programs
        // may be theirs: they are left to them.
        qint64 precedenti = 0;
        {
            db::Query m(archivio, &t,
                        u"SELECT\n  COALESCE(MAX(ULTIMASESSIONEPRECEDENTE), 0)\nFROM\n"
                         "  VERSIONEARCHIVIO");
            precedenti = m.scalar().toLongLong();
        }
        // The sessions of EDITASCA one by one along its key, not its rows
        // (another user's session may have tens of thousands); the next one
        // from the next code on (a bound "greater than" walks the whole
        // session before it along the two-column key).
        db::Query q(archivio, &t,
                    u"EXECUTE BLOCK RETURNS (S INTEGER)\nAS\nBEGIN\n"
                     "  FOR SELECT CODICESESSIONE FROM EDITASCABLOCCO INTO :S DO\n    SUSPEND;\n"
                     "  S = (SELECT MIN(CODICESESSIONE) FROM EDITASCA);\n"
                     "  WHILE (S IS NOT NULL) DO\n  BEGIN\n    SUSPEND;\n"
                     "    S = (SELECT MIN(CODICESESSIONE) FROM EDITASCA WHERE CODICESESSIONE>=:S+1);\n"
                     "  END\nEND");
        for (q.open(); !q.eof(); q.next())
            if (q.value(0).toLongLong() > precedenti && !sessioni.contains(q.value(0).toLongLong()))
                sessioni << q.value(0).toLongLong();
        q.close();
        t.rollback();
    }
    int rimosse = 0;
    for (qint64 s : sessioni) {
        // Without waiting: a session held meanwhile is left to its program.
        db::Transaction t(archivio, db::TransactionParams::readCommitted(false));
        try {
            t.start();
            if (!PresenzaSessione::PrendiSeAbbandonata(t, s)) {
                t.rollback();
                continue;
            }
            // A lock row another attachment holds is a session at work,
            // whatever program opened it: the conflict undoes all of this
            // session's cleanup.
            BlocchiSessioni::EliminaLasciata(t, s);
            ScritturaSessione(archivio, t, s).Azzera();
            PresenzaSessione::Lascia(t, s);
            t.commit();
            ++rimosse;
        } catch (const db::Error &e) {
            if (!e.isLockConflict())
                throw;
        }
    }
    return rimosse;
}

bool SessioniScadenze::BloccaScadenze(qint64 sessione, bool blocca)
{
    const QString chiave = QString::number(sessione);
    return m_modo.fornitori() ? m_dm.CheckLockEditaScaFor(chiave, blocca) : m_dm.CheckLockEditaScaCli(chiave, blocca);
}

void SessioniScadenze::Salva(qint64 sessione, bool trattenuta)
{
    db::Database &a = m_dm.Archivio();
    db::WriteScope w(a);
    Salva(w.transaction(), sessione, trattenuta);
    w.commit();
}

void SessioniScadenze::Salva(db::Transaction &scrittura, qint64 sessione, bool trattenuta)
{
    TScritturaScadenze(m_dm.Archivio(), scrittura).RiportaSessione(LatoDi(m_modo.fornitori()), sessione);
    BlocchiSessioni::RispettaSessione(scrittura, LatoDi(m_modo.fornitori()), sessione, !trattenuta);
}

SessioniScadenze::Apertura SessioniScadenze::Apri(const VistaScadenze &vista, int utente, int situazioneGriglia)
{
    Apertura esito;
    try {
        esito.sessione = NuovoCodiceSessione();
        Azzera(esito.sessione);
    } catch (const db::Error &e) {
        esito.esito = !db::perUtente(e) ? Apertura::ErroreAzzeramento : Apertura::RifiutoArchivio;
        esito.errore = e.message();
        return esito;
    }
    auto ripulisci = [&] {
        try {
            Azzera(esito.sessione);
        } catch (const db::Error &) {
        }
    };
    try {
        Inizializza(esito.sessione, vista, utente, situazioneGriglia);
    } catch (const db::Error &e) {
        esito.esito = !db::perUtente(e) ? Apertura::ErroreInizializzazione : Apertura::RifiutoArchivio;
        esito.errore = e.message();
        ripulisci();
        return esito;
    }
    if (!m_modo.storico) {
        try {
            esito.esito = Prendi(esito.sessione, vista, utente, situazioneGriglia);
        } catch (const db::Error &e) {
            esito.esito =
                !db::perUtente(e) ? Apertura::ErroreInizializzazione : Apertura::RifiutoArchivio;
            esito.errore = e.message();
        }
        if (esito.esito != Apertura::Aperta) {
            BloccaScadenze(esito.sessione, false);
            ripulisci();
        }
    }
    return esito;
}

SessioniScadenze::Apertura::Esito SessioniScadenze::Prendi(qint64 sessione, const VistaScadenze &vista, int utente,
                                                           int situazioneGriglia)
{
    const QStringList confronta = TScritturaScadenze::ColonneRiportate(LatoDi(m_modo.fornitori()));
    for (int copie = 0;; ++copie) {
        qint64 cambiate = 0;
        if (!m_dm.BloccaEditaSca(m_modo.fornitori(), sessione, confronta, &cambiate))
            return Apertura::ScadenzeBloccate;
        if (cambiate == 0)
            return Apertura::Aperta;
        // Changes that keep coming are another user at work on them.
        if (copie == 3)
            return Apertura::ScadenzeBloccate;
        // Another user changed some of the instalments after the copy read
        // them and before the session held them: the copy would write the
        // old values back over the change. Copied again now, under the hold
        // (a writer from now on meets it, the session's rows being there all
        // the while), it reads the change; the hold is then taken again, to
        // look over the instalments the new copy may have brought.
        const SqlVista v = ComponiSQLInterrogazione(m_modo, vista);
        db::Database &a = m_dm.Archivio();
        db::WriteScope w(a);
        ScritturaSessione scrittura(a, w.transaction(), sessione);
        scrittura.Azzera();
        scrittura.Copia(m_modo, v);
        if (utente > 0 && situazioneGriglia > 0)
            grid::sortByRowNumber(a, w.transaction(), {m_dm.CodiceProgetto, situazioneGriglia, utente});
        w.commit();
    }
}

qint64 SessioniScadenze::Storicizza(const VistaScadenze &vista, const QString &titolo)
{
    db::Database &a = m_dm.Archivio();
    db::WriteScope w(a);
    const qint64 id = VisteScadenze(a, m_modo).Storicizza(w.transaction(), vista, titolo);
    w.commit();
    return id;
}

QString NumeroRaggruppamento(const QString &numero)
{
    if (numero.isEmpty())
        return numero;
    const int asterisco = numero.indexOf(QLatin1Char('*'));
    if (asterisco >= 0 && asterisco == numero.size() - 1)
        return numero;
    const int piu = numero.indexOf(QLatin1Char('+'));
    if (piu >= 0 && piu == numero.size() - 1)
        return numero.left(piu) + QLatin1Char('*');
    return numero + QLatin1Char('+');
}

} // namespace schedule
