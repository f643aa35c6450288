#include "schedule/ControlliRiba.h"

#include "schedule/TDataModuleScadPagF.h"

#include "platform/db/Database.h"

bool ContieneBloccanti(const ArrayOfSegnalazioniScad &segnalazioni)
{
    for (const TSegnalazioniScad &s : segnalazioni)
        if (s.Bloccante)
            return true;
    return false;
}

namespace {

QString virgolette(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

QString accento(QString s) { return s.replace(QLatin1Char('\''), QChar(0x00B4)); }

TSegnalazioniScad notizia(const db::Query &q, const QString &persona, const QString &messaggio, bool bloccante)
{
    TSegnalazioniScad s;
    if (!q.eof()) {
        s.DataDocumento = q.asDate(QStringLiteral("DATADOCUMENTO"));
        s.NumeroDocumento = q.asString(QStringLiteral("NUMERODOCUMENTO"));
        s.NumeroRata = int32_t(q.asInt(QStringLiteral("NUMERORATA")));
    }
    s.CodicePersona = persona;
    s.Messaggio = messaggio;
    s.Bloccante = bloccante;
    return s;
}

} // namespace

void CheckDiscrepanzeDatiBancari(TDataModuleScadPagF &dm, int32_t sessione, const ArrayOfInteger &chiavi,
                                 ArrayOfSegnalazioniScad &segnalazioni)
{
    segnalazioni.clear();
    db::Database &a = dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                QStringLiteral("SELECT\n  A.DATADOCUMENTO,\n  A.NUMERODOCUMENTO,\n  A.NUMERORATA,\n"
                               "  A.CODICEPERSONA AS SCAD_CODCLI,\n  B.CODICE AS CLI_CODCLI,\n"
                               "  A.DESCRIZIONEBANCA AS SCAD_DESCRBANCA,\n  B.DESCRIZIONEBANCA AS CLI_DESCRBANCA,\n"
                               "  A.CODICEBANCAABI AS SCAD_ABI,\n  B.CODICEBANCAABI AS CLI_ABI,\n"
                               "  A.CODICESPORTELLOCAB AS SCAD_CAB,\n  B.CODICESPORTELLOCAB AS CLI_CAB\n"
                               "FROM\n  EDITASCA A\n  LEFT JOIN CLIENTI B ON\n  A.CODICEPERSONA=B.CODICE\n"
                               "WHERE\n  A.CODICESESSIONE=:SESSIONE\n  AND\n  A.CODICEINTERNO=:CODICEINTERNO"));
    for (int32_t chiave : chiavi) {
        q.bind(QStringLiteral("SESSIONE"), sessione);
        q.bind(QStringLiteral("CODICEINTERNO"), chiave);
        q.open();
        if (!q.eof()) {
            const QString persona = q.asString(QStringLiteral("SCAD_CODCLI"));
            auto avviso = [&](const QString &m) { segnalazioni.push_back(notizia(q, persona, m, false)); };
            if (q.asString(QStringLiteral("CLI_CODCLI")).isEmpty())
                avviso(QStringLiteral("Cliente ") + virgolette(persona) + QStringLiteral(" non codificato"));
            const QString sDescr = q.asString(QStringLiteral("SCAD_DESCRBANCA"));
            const QString cDescr = q.asString(QStringLiteral("CLI_DESCRBANCA"));
            if (!cDescr.isEmpty() && accento(cDescr) != accento(sDescr))
                avviso(QStringLiteral("Descrizione banca diversa tra la scadenza (") + virgolette(sDescr) +
                       QStringLiteral(") e l'anagrafica cliente (") + virgolette(cDescr) + QStringLiteral(")"));
            const QString sAbi = q.asString(QStringLiteral("SCAD_ABI"));
            const QString cAbi = q.asString(QStringLiteral("CLI_ABI"));
            if (!cAbi.isEmpty() && cAbi != sAbi)
                avviso(QStringLiteral("Codice ABI diverso tra la scadenza (") + virgolette(sAbi) +
                       QStringLiteral(") e l'anagrafica cliente (") + virgolette(cAbi) + QStringLiteral(")"));
            const QString sCab = q.asString(QStringLiteral("SCAD_CAB"));
            const QString cCab = q.asString(QStringLiteral("CLI_CAB"));
            if (!cCab.isEmpty() && cCab != sCab)
                avviso(QStringLiteral("Codice CAB diverso tra la scadenza (") + virgolette(sCab) +
                       QStringLiteral(") e l'anagrafica cliente (") + virgolette(cCab) + QStringLiteral(")"));
        }
        q.close();
    }
    tr.commit();
}

void CheckRiBa(TDataModuleScadPagF &dm, int32_t nsBanca, int32_t sessione, const ArrayOfInteger &chiavi,
               ArrayOfSegnalazioniScad &segnalazioni)
{
    segnalazioni.clear();
    TTabXForm &s = *dm.Sessione();
    const bool alternativo = s.ValoreTabX(QStringLiteral("AbilitaCodPersAlternativo"), false) == QLatin1String("1");

    TBanca banca;
    if (!dm.DecodificaBanca(nsBanca, banca))
        throw schedule::ErroreControlloRiba(QStringLiteral("Attenzione: Codice ns. banca ") +
                                            virgolette(QString::number(nsBanca)) + QStringLiteral(" non trovato"));
    if (banca.CodiceBancaABI.isEmpty() || banca.CodiceSportelloCAB.isEmpty())
        throw schedule::ErroreControlloRiba(QStringLiteral("Attenzione: ABI e/o CAB ns. banca (") +
                                            virgolette(QString::number(nsBanca)) + QStringLiteral(") mancanti"));
    const struct {
        const char *nome;
        const char *errore;
    } ditta[] = {
        {"FTE_RagSocCedente", "Attenzione: Ragione Sociale ditta non impostata"},
        {"FTE_IndirizzoCedente", "Attenzione: Indirizzo ditta non impostato"},
        {"FTE_CapCedente", "Attenzione: Cap ditta non impostato"},
        {"FTE_CittaCedente", "Attenzione: Città ditta non impostata"},
        {"FTE_ProvinciaCedente", "Attenzione: Provincia ditta non impostata"},
    };
    for (const auto &d : ditta)
        if (s.ValoreTabX(QString::fromLatin1(d.nome), false).isEmpty())
            throw schedule::ErroreControlloRiba(QString::fromUtf8(d.errore));
    if (s.ValoreTabX(QStringLiteral("FTE_PICedente"), false).isEmpty() &&
        s.ValoreTabX(QStringLiteral("FTE_CFCedente"), false).isEmpty())
        throw schedule::ErroreControlloRiba(QStringLiteral("Attenzione: Partita IVA e Codice Fiscale non impostati"));

    const QString persona = alternativo ? QStringLiteral("COALESCE(A.CODICEPERSONAALTERNATIVO,A.CODICEPERSONA)")
                                        : QStringLiteral("A.CODICEPERSONA");
    db::Database &a = dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                QStringLiteral("SELECT\n  A.DATADOCUMENTO,\n  A.NUMERODOCUMENTO,\n  A.NUMERORATA,\n  ") + persona +
                    QStringLiteral(" AS SOGGETTO,\n  B.PI,\n  B.PIESTERA,\n  B.CF,\n  A.CODICEBANCAABI,\n"
                                   "  A.CODICESPORTELLOCAB\nFROM\n  EDITASCA A\n  LEFT JOIN CLIENTI B ON\n  ") +
                    persona +
                    QStringLiteral("=B.CODICE\nWHERE\n  A.CODICESESSIONE=:SESSIONE\n  AND\n"
                                   "  A.CODICEINTERNO=:CODICEINTERNO"));
    for (int32_t chiave : chiavi) {
        q.bind(QStringLiteral("SESSIONE"), sessione);
        q.bind(QStringLiteral("CODICEINTERNO"), chiave);
        q.open();
        const QString soggetto = q.eof() ? QString() : q.asString(QStringLiteral("SOGGETTO"));
        auto aggiungi = [&](const QString &m, bool bloccante) {
            segnalazioni.push_back(notizia(q, soggetto, m, bloccante));
        };
        if (soggetto.isEmpty()) {
            aggiungi(QStringLiteral("Codice cliente ") + virgolette(soggetto) + QStringLiteral(" non trovato in ") +
                         QStringLiteral("anagrafica"),
                     true);
            q.close();
            continue;
        }
        if (q.asString(QStringLiteral("PI")).isEmpty() && q.asString(QStringLiteral("PIESTERA")).isEmpty() &&
            q.asString(QStringLiteral("CF")).isEmpty())
            aggiungi(QStringLiteral("Codice cliente ") + virgolette(soggetto) + QStringLiteral(" privo di ") +
                         QStringLiteral("identificativi fiscali"),
                     true);
        const QString abi = q.asString(QStringLiteral("CODICEBANCAABI"));
        if (abi.isEmpty())
            aggiungi(QStringLiteral("Codice ABI mancante"), true);
        else if (abi.size() == 4)
            aggiungi(QStringLiteral("Codice ABI ") + virgolette(abi) + QStringLiteral(" incompleto"), false);
        else if (abi.size() != 5)
            aggiungi(QStringLiteral("Codice ABI ") + virgolette(abi) + QStringLiteral(" errato"), true);
        const QString cab = q.asString(QStringLiteral("CODICESPORTELLOCAB"));
        if (cab.isEmpty())
            aggiungi(QStringLiteral("Codice CAB mancante"), true);
        else if (cab.size() != 5)
            aggiungi(QStringLiteral("Codice CAB ") + virgolette(cab) + QStringLiteral(" errato"), true);
        q.close();
    }
    tr.commit();
}
