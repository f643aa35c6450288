#include "schedule/ControlliRiba.h"

#include "schedule/TDataModuleScadPagF.h"

#include "platform/db/Database.h"

#include <QHash>

#include <memory>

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

// The rows of a session read by one query, by instalment key; a row's
// columns by name.
struct Riga {
    const QHash<QString, int> *indici = nullptr;
    std::vector<QVariant> valori;
    QVariant valore(const QString &nome) const { return valori[size_t(indici->value(nome))]; }
    QString testo(const QString &nome) const
    {
        const QVariant v = valore(nome);
        return v.isNull() ? QString() : v.toString();
    }
};
struct RigheSessione : QHash<int32_t, Riga> {
    std::shared_ptr<QHash<QString, int>> indici = std::make_shared<QHash<QString, int>>();
};

RigheSessione leggiRighe(db::Query &q)
{
    RigheSessione r;
    q.open();
    for (int i = 0; i < q.fieldCount(); ++i)
        r.indici->insert(q.fields()[size_t(i)].name, i);
    const int codice = q.fieldIndex(QStringLiteral("CODICEINTERNO"));
    for (; !q.eof(); q.next()) {
        Riga x;
        x.indici = r.indici.get();
        x.valori = q.row();
        r.insert(int32_t(x.valori[size_t(codice)].toLongLong()), std::move(x));
    }
    q.close();
    return r;
}

TSegnalazioniScad notizia(const Riga *x, const QString &persona, const QString &messaggio, bool bloccante)
{
    TSegnalazioniScad s;
    if (x) {
        s.DataDocumento = x->valore(QStringLiteral("DATADOCUMENTO")).toDate();
        s.NumeroDocumento = x->testo(QStringLiteral("NUMERODOCUMENTO"));
        s.NumeroRata = x->valore(QStringLiteral("NUMERORATA")).toInt();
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
    // The session's rows read at once, then taken in the keys' order.
    db::Query q(a, &tr,
                QStringLiteral("SELECT\n  A.CODICEINTERNO,\n  A.DATADOCUMENTO,\n  A.NUMERODOCUMENTO,\n  A.NUMERORATA,\n"
                               "  A.CODICEPERSONA AS SCAD_CODCLI,\n  B.CODICE AS CLI_CODCLI,\n"
                               "  A.DESCRIZIONEBANCA AS SCAD_DESCRBANCA,\n  B.DESCRIZIONEBANCA AS CLI_DESCRBANCA,\n"
                               "  A.CODICEBANCAABI AS SCAD_ABI,\n  B.CODICEBANCAABI AS CLI_ABI,\n"
                               "  A.CODICESPORTELLOCAB AS SCAD_CAB,\n  B.CODICESPORTELLOCAB AS CLI_CAB\n"
                               "FROM\n  EDITASCA A\n  LEFT JOIN CLIENTI B ON\n  A.CODICEPERSONA=B.CODICE\n"
                               "WHERE\n  A.CODICESESSIONE=:SESSIONE"));
    q.bind(QStringLiteral("SESSIONE"), sessione);
    const RigheSessione righe = leggiRighe(q);
    tr.commit();
    for (int32_t chiave : chiavi) {
        const auto r = righe.find(chiave);
        if (r == righe.end())
            continue;
        const Riga &x = r.value();
        const QString persona = x.testo(QStringLiteral("SCAD_CODCLI"));
        auto avviso = [&](const QString &m) { segnalazioni.push_back(notizia(&x, persona, m, false)); };
        if (x.testo(QStringLiteral("CLI_CODCLI")).isEmpty())
            avviso(QStringLiteral("Cliente ") + virgolette(persona) + QStringLiteral(" non codificato"));
        const QString sDescr = x.testo(QStringLiteral("SCAD_DESCRBANCA"));
        const QString cDescr = x.testo(QStringLiteral("CLI_DESCRBANCA"));
        if (!cDescr.isEmpty() && accento(cDescr) != accento(sDescr))
            avviso(QStringLiteral("Descrizione banca diversa tra la scadenza (") + virgolette(sDescr) +
                   QStringLiteral(") e l'anagrafica cliente (") + virgolette(cDescr) + QStringLiteral(")"));
        const QString sAbi = x.testo(QStringLiteral("SCAD_ABI"));
        const QString cAbi = x.testo(QStringLiteral("CLI_ABI"));
        if (!cAbi.isEmpty() && cAbi != sAbi)
            avviso(QStringLiteral("Codice ABI diverso tra la scadenza (") + virgolette(sAbi) +
                   QStringLiteral(") e l'anagrafica cliente (") + virgolette(cAbi) + QStringLiteral(")"));
        const QString sCab = x.testo(QStringLiteral("SCAD_CAB"));
        const QString cCab = x.testo(QStringLiteral("CLI_CAB"));
        if (!cCab.isEmpty() && cCab != sCab)
            avviso(QStringLiteral("Codice CAB diverso tra la scadenza (") + virgolette(sCab) +
                   QStringLiteral(") e l'anagrafica cliente (") + virgolette(cCab) + QStringLiteral(")"));
    }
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
                QStringLiteral("SELECT\n  A.CODICEINTERNO,\n  A.DATADOCUMENTO,\n  A.NUMERODOCUMENTO,\n  A.NUMERORATA,\n  ") +
                    persona +
                    QStringLiteral(" AS SOGGETTO,\n  B.PI,\n  B.PIESTERA,\n  B.CF,\n  A.CODICEBANCAABI,\n"
                                   "  A.CODICESPORTELLOCAB\nFROM\n  EDITASCA A\n  LEFT JOIN CLIENTI B ON\n  ") +
                    persona + QStringLiteral("=B.CODICE\nWHERE\n  A.CODICESESSIONE=:SESSIONE"));
    q.bind(QStringLiteral("SESSIONE"), sessione);
    const RigheSessione righe = leggiRighe(q);
    tr.commit();
    for (int32_t chiave : chiavi) {
        const auto r = righe.find(chiave);
        const Riga *x = r == righe.end() ? nullptr : &r.value();
        const QString soggetto = x ? x->testo(QStringLiteral("SOGGETTO")) : QString();
        auto aggiungi = [&](const QString &m, bool bloccante) {
            segnalazioni.push_back(notizia(x, soggetto, m, bloccante));
        };
        if (soggetto.isEmpty()) {
            aggiungi(QStringLiteral("Codice cliente ") + virgolette(soggetto) + QStringLiteral(" non trovato in ") +
                         QStringLiteral("anagrafica"),
                     true);
            continue;
        }
        if (x->testo(QStringLiteral("PI")).isEmpty() && x->testo(QStringLiteral("PIESTERA")).isEmpty() &&
            x->testo(QStringLiteral("CF")).isEmpty())
            aggiungi(QStringLiteral("Codice cliente ") + virgolette(soggetto) + QStringLiteral(" privo di ") +
                         QStringLiteral("identificativi fiscali"),
                     true);
        const QString abi = x->testo(QStringLiteral("CODICEBANCAABI"));
        if (abi.isEmpty())
            aggiungi(QStringLiteral("Codice ABI mancante"), true);
        else if (abi.size() == 4)
            aggiungi(QStringLiteral("Codice ABI ") + virgolette(abi) + QStringLiteral(" incompleto"), false);
        else if (abi.size() != 5)
            aggiungi(QStringLiteral("Codice ABI ") + virgolette(abi) + QStringLiteral(" errato"), true);
        const QString cab = x->testo(QStringLiteral("CODICESPORTELLOCAB"));
        if (cab.isEmpty())
            aggiungi(QStringLiteral("Codice CAB mancante"), true);
        else if (cab.size() != 5)
            aggiungi(QStringLiteral("Codice CAB ") + virgolette(cab) + QStringLiteral(" errato"), true);
    }
}
