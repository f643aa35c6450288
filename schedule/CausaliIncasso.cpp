/*
 * Prepares a payment reason for posting and writes a single collection or payment together with
 * the mark on its instalment. LeggiCausalePagamento fills a CausalePagamento, whose sides
 * RimborsoNotaCredito can then reverse for a credit note; ImportoConto1 and RifiutoSpese work out
 * from it the bank row's amount and whether it can be posted. ScriviIncasso takes an entry already
 * composed, writes it, marks the instalment and commits last. Unusable reasons come back as a text
 * to show, while an instalment changed by another user is thrown as a db::Error.
 */
#include "schedule/CausaliIncasso.h"

#include "ledger/PianoDeiConti.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/ContabilizzaComune.h"
#include "schedule/TScritturaScadenze.h"

#include <limits>
#include <utility>

namespace schedule {

using namespace contabilizza;

namespace {
// The reasons' IDs are whole numbers of 32 bits.
bool IdCausalePagamento(qlonglong id)
{
    return id >= std::numeric_limits<qint32>::min() && id <= std::numeric_limits<qint32>::max();
}
} // namespace

QString LeggiCausalePagamento(ledger::TDataModuleQuadrel &dm, db::Transaction &tr, uint8_t tipo, const QString &testo,
                              CausalePagamento &c, const std::function<QString(CausalePagamento &)> &secondoConto)
{
    // Starting from a blank value keeps accounts or expenses of an earlier reading out of this
    // one. After a refusal the structure may be partly filled, so it is fit for use only when the
    // returned text is empty.
    c = CausalePagamento();
    c.testo = testo;
    const QString P = QStringLiteral("Attenzione: la causale pagamento ") + virgolette(testo);
    bool numero = false;
    const qlonglong id = testo.trimmed().toLongLong(&numero);
    // A text that is no ID names no payment reason, nor does a number no
    // ID column can hold (the engine would refuse it as out of range).
    if (!numero || !IdCausalePagamento(id))
        return P + QStringLiteral(" non è codificata");
    db::Database &a = dm.Archivio();
    // The kind can only choose between two fixed table names; the ID itself travels as a bound
    // parameter.
    db::Query q(a, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  CAUSALECONTABILE,\n  SPESEAGGIUNTIVEDA,\n  CONTOSPESEAGGIUNTIVE,\n"
                               "  IMPORTOSPESEAGGIUNTIVE,\n  RIPDATANUM,\n  RIPDATANUMDESC\nFROM\n  ")
                    + (tipo == ScadenzeFornitori ? QStringLiteral("CAUPAGF") : QStringLiteral("CAUPAGC"))
                    + QStringLiteral("\nWHERE\n  ID=:ID")));
    q.bind(QStringLiteral("ID"), id);
    q.open();
    if (q.eof())
        return P + QStringLiteral(" non è codificata");
    if (q.isNull(QStringLiteral("CAUSALECONTABILE")))
        return P + QStringLiteral(" non ha la causale contabile assegnata");
    const QString cc = q.asString(QStringLiteral("CAUSALECONTABILE"));
    c.segnoSpese = q.asString(QStringLiteral("SPESEAGGIUNTIVEDA")).trimmed();
    c.contoSpese = q.asString(QStringLiteral("CONTOSPESEAGGIUNTIVE")).trimmed();
    c.importoSpese = q.asImporto(QStringLiteral("IMPORTOSPESEAGGIUNTIVE"));
    c.ripDataNum = q.asInt(QStringLiteral("RIPDATANUM")) == 1;
    c.ripDataNumDesc = q.asInt(QStringLiteral("RIPDATANUMDESC")) == 1;
    q.close();

    const QString R = P + QStringLiteral(" ha la causale contabile ") + virgolette(cc);
    if (!dm.DecodificaCausale(cc, c.causale))
        return R + QStringLiteral(" che non è codificata");
    int trovati = 0;
    // Rows without an account are skipped, so the two accounts found need not be adjacent in the
    // template; the search stops at the second.
    for (int i = 0; i < ledger::TCausale::NumeroRighe && trovati < 2; ++i) {
        const QString conto = c.causale.Conto[size_t(i)].trimmed();
        if (conto.isEmpty())
            continue;
        (trovati == 0 ? c.conto1 : c.conto2) = conto;
        (trovati == 0 ? c.segno1 : c.segno2) = c.causale.Da[size_t(i)].trimmed();
        ++trovati;
    }
    if (c.conto1.isEmpty() && c.conto2.isEmpty())
        return R + QStringLiteral(" che non ha nessun conto predefinito configurato");
    // The template's order says nothing of the rows' roles: the bank (the
    // row that takes what reached it, less a commission) is the one on the
    // side opposite the party's, the party's side the reason's own or, when
    // it names none, the one a collection (payment) gives it.
    if (!c.conto2.isEmpty()) {
        QString lato = c.causale.DaCliFor.trimmed();
        if (lato != QLatin1String("D") && lato != QLatin1String("A"))
            lato = tipo == ScadenzeFornitori ? QStringLiteral("D") : QStringLiteral("A");
        // For a customer with no side of its own on the reason, lato is A: a template listing A
        // and then D is swapped, so conto1 becomes the D row. Two rows both on A are left alone
        // and refused by the equal-sides check below.
        if (c.segno1 == lato && c.segno2 != lato) {
            std::swap(c.conto1, c.conto2);
            std::swap(c.segno1, c.segno2);
        }
    }
    if ((!c.conto1.isEmpty() && c.segno1.isEmpty()) || (!c.conto2.isEmpty() && c.segno2.isEmpty()))
        return R + QStringLiteral(" con i segni incompleti per i conti predefiniti");
    // Two rows on the same side could not balance each other in one entry.
    if (!c.segno1.isEmpty() && !c.segno2.isEmpty() && c.segno1 == c.segno2)
        return R + QStringLiteral(" con i conti predefiniti aventi lo stesso segno");
    for (const QString &conto : {c.conto1, c.conto2})
        if (!conto.isEmpty() && !ledger::Sottoconti::Esiste(a, tr, conto))
            return R + QStringLiteral(" con un conto predefinito ") + virgolette(conto)
                   + QStringLiteral(" che non è codificato");
    // The callback runs once the template's accounts have passed, so what it puts in conto2 and
    // segno2 does not go through the checks above.
    if (c.conto2.isEmpty() && secondoConto) {
        const QString rifiuto = secondoConto(c);
        if (!rifiuto.isEmpty())
            return rifiuto;
    }
    // With no side, no account and no positive amount the reason simply has no expenses. If one of
    // the three is present, all of them must be valid: an amount of 2 without a side is refused.
    if (c.segnoSpese.isEmpty() && c.contoSpese.isEmpty() && c.importoSpese <= platform::Importo())
        return {};
    if (c.segnoSpese != QLatin1String("D") && c.segnoSpese != QLatin1String("A"))
        return P + QStringLiteral(" ha le spese aggiuntive con segno ") + virgolette(c.segnoSpese)
               + QStringLiteral(" non valido");
    if (c.importoSpese <= platform::Importo())
        return P + QStringLiteral(" ha le spese aggiuntive con importo ")
               + virgolette(c.importoSpese.format(QStringLiteral("###,###,##0"))) + QStringLiteral(" non valido");
    if (c.contoSpese.isEmpty())
        return P + QStringLiteral(" ha le spese aggiuntive senza conto di appoggio");
    if (!ledger::Sottoconti::Esiste(a, tr, c.contoSpese))
        return P + QStringLiteral(" ha le spese aggiuntive con il conto ") + virgolette(c.contoSpese)
               + QStringLiteral(" che non è codificato");
    // Set only after the side, amount and account have passed, so ImportoConto1 can rely on a side
    // of D or A and a positive amount whenever this is true.
    c.spese = true;
    return {};
}

// When the result is false, titolo and descrizione keep whatever the caller had in them.
bool DecodificaCausalePagamento(db::Database &a, uint8_t tipo, qlonglong id, QString &titolo,
                                QString &descrizione)
{
    if (!IdCausalePagamento(id))
        return false;
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  DESCRIZIONE,\n  TITOLO\nFROM\n  ")
                    + (tipo == ScadenzeFornitori ? QStringLiteral("CAUPAGF") : QStringLiteral("CAUPAGC"))
                    + QStringLiteral("\nWHERE\n  ID=:ID")));
    q.bind(QStringLiteral("ID"), id);
    q.open();
    const bool trovata = !q.eof();
    if (trovata) {
        titolo = q.asString(QStringLiteral("TITOLO"));
        descrizione = q.asString(QStringLiteral("DESCRIZIONE"));
    }
    q.close();
    // Nothing was written, so a rollback is enough to end the transaction; the texts have already
    // been copied out.
    tr.rollback();
    return trovata;
}

// Meant for a reason already read, and applied once: a second call would restore the original
// sides. As segnoSpese stays put, the effect of the expenses in ImportoConto1 reverses too: with
// the bank and a commission of 2 both on D, an instalment of 100 moves 98, but once the bank is on
// A it moves 102.
void RimborsoNotaCredito(CausalePagamento &c)
{
    auto opposto = [](const QString &segno) {
        return segno == QLatin1String("D") ? QStringLiteral("A") : QStringLiteral("D");
    };
    c.segno1 = opposto(c.segno1);
    // An empty second side means there is no second account, and opposto would turn it into D.
    if (!c.segno2.isEmpty())
        c.segno2 = opposto(c.segno2);
}

platform::Importo ImportoConto1(const CausalePagamento &c, const platform::Importo &rata)
{
    if (!c.spese)
        return rata;
    // Both cases keep the entry balanced against a party row of 100 with expenses of 2: on the
    // bank's side 98 + 2 = 100, on the other side 102 = 100 + 2.
    return c.segnoSpese == c.segno1 ? rata - c.importoSpese : rata + c.importoSpese;
}

QString RifiutoSpese(const CausalePagamento &c, const platform::Importo &rata)
{
    // A commission of 2.00 on an instalment of 2.00 leaves 0 for the bank row and is refused, as
    // is any larger one.
    if (ImportoConto1(c, rata) > platform::Importo())
        return {};
    return QStringLiteral("Attenzione: la causale pagamento ") + virgolette(c.testo)
           + QStringLiteral(" ha le spese aggiuntive di ") + virgolette(c.importoSpese.format(QStringLiteral("#,##0.00")))
           + QStringLiteral(" non inferiori all'importo della scadenza ")
           + virgolette(rata.format(QStringLiteral("#,##0.00")));
}

QString DescrizioneFattura(const QString &numero, const QDate &data, const QString &note)
{
    // A note takes the place of the date, so the two never appear together.
    if (!note.isEmpty())
        return QStringLiteral("FT N° ") + numero + QLatin1Char(' ') + note;
    return QStringLiteral("FT N° ") + numero + QStringLiteral(" del ") + data.toString(QStringLiteral("dd/MM/yyyy"));
}

void ScriviIncasso(ledger::TDataModuleQuadrel &dm, const ModoScadenze &modo, ledger::TRegistrazione &registrazione, qint64 chiave,
                   bool paga, int attesaSecondi)
{
    ledger::ScritturaRegistrazioni s(dm, attesaSecondi);
    // The entry goes first because the mark below stores its CodiceInterno on the instalment.
    s.Scrivi(registrazione);
    {
        qint64 segnate = 0;
        // Both calls use the entry's own transaction, and a lock conflict raised by either is
        // reworded by eseguiMarca to name the instalment; other database errors pass through
        // unchanged.
        eseguiMarca(
            [&] {
                segnate = TScritturaScadenze(dm.Archivio(), s.transazione())
                              .SegnaIncassata(LatoDi(modo.fornitori()), chiave, registrazione.PNota.CodiceInterno, paga);
                BlocchiSessioni::RispettaChiave(s.transazione(), LatoDi(modo.fornitori()), chiave);
            },
            chiave);
        // Exactly one row must have been marked. Any other count means the instalment was no
        // longer open for posting, and throwing here, ahead of Conferma, keeps the entry from
        // being committed without its mark.
        if (segnate != 1) {
            // Grouped meanwhile: its group's head collects it, and would
            // collect it a second time.
            db::Query g(dm.Archivio(), &s.transazione(),
                        db::Sql::Composta(QStringLiteral("SELECT COALESCE(RAGGRUPPATO,0) FROM ") + modo.tabellaScadenze()
                            + QStringLiteral(" WHERE CODICEINTERNO=:K")));
            g.bind(QStringLiteral("K"), chiave);
            // COALESCE reads an unset group as 0, so an ungrouped instalment falls through to the
            // more general message below.
            if (g.scalar().toInt() != 0)
                throw contabilizza::altroUtente(
                    QStringLiteral("La scadenza cod.Int. %1 risulta raggruppata (da un altro utente): va "
                                   "contabilizzata la sua scadenza capogruppo; nessuna registrazione è stata "
                                   "memorizzata")
                        .arg(chiave));
            throw contabilizza::altroUtente(
                QStringLiteral("La scadenza cod.Int. %1 risulta già contabilizzata o insoluta (da un altro utente): "
                               "nessuna registrazione è stata memorizzata. Analizzare di nuovo le scadenze del "
                               "soggetto.")
                    .arg(chiave));
        }
    }
    // Reached only when the entry and its mark are both in place, so the two become permanent
    // together.
    s.Conferma();
}

} // namespace schedule
