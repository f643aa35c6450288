#include "posting/AcquisizioneFtElCli.h"
#include "platform/db/InUso.h"

#include "framework/fatturapa/FTElettroniche.h"
#include "ledger/NoLinea.h"
#include "ledger/NumeroDocumento.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/Numerazione.h"
#include "ledger/RifiutiLeggibili.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "posting/FatturaElettronica.h"
#include "posting/LettoreFatturaElettronica.h"
#include "posting/LettureAcqFtElCli.h"
#include "posting/TurnoRegistro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

namespace posting {

namespace {

QString conteggio(qint64 n) { return fmt::formatFloat(QStringLiteral("###,##0"), double(n)); }
QString q(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }
int percento(int k, int n) { return n > 0 ? int(std::lround(double(k) / n * 100)) : 100; }

// A whole number as typed (blanks around allowed).
bool intero(const QString &testo, qint64 &v)
{
    bool ok = false;
    v = testo.trimmed().toLongLong(&ok);
    return ok;
}

// The code of the format whose ordinal the model keeps, for the messages:
// the first of `candidati` that reads as that ordinal.
QString codiceDi(std::uint8_t ordinale, std::uint8_t (*leggi)(const QString &), const QStringList &candidati)
{
    if (ordinale == 0) // what no code reads as: missing or unknown
        return {};
    for (const QString &c : candidati)
        if (leggi(c) == ordinale)
            return c;
    return {};
}

QString codiceTipoDocumento(std::uint8_t tipo)
{
    QStringList c;
    for (int i = 1; i <= 29; ++i)
        c << QStringLiteral("TD%1").arg(i, 2, 10, QLatin1Char('0'));
    return codiceDi(tipo, StrToTipoDocumento, c);
}

QString codiceNatura(std::uint8_t natura)
{
    QStringList c;
    for (int i = 1; i <= 7; ++i)
        c << QStringLiteral("N%1").arg(i);
    for (int i = 1; i <= 2; ++i)
        c << QStringLiteral("N2.%1").arg(i);
    for (int i = 1; i <= 6; ++i)
        c << QStringLiteral("N3.%1").arg(i);
    for (int i = 1; i <= 9; ++i)
        c << QStringLiteral("N6.%1").arg(i);
    return codiceDi(natura, StrToNatura, c);
}

// The documents a firm issues to its customer that this booking fits (the
// total owed by the customer, in Dare): invoices, advance invoices, fee
// notes, debit notes and deferred invoices. A credit note would need the
// opposite sides; self-invoices and reverse-charge integrations (TD16-TD23,
// TD26-TD27) are the firm's own purchases or its own use, not a sale.
bool fatturaEmessa(std::uint8_t tipo)
{
    static const char *const ammessi[] = {"TD01", "TD02", "TD03", "TD05", "TD06", "TD24", "TD25"};
    for (const char *a : ammessi)
        if (tipo != 0 && StrToTipoDocumento(QLatin1String(a)) == tipo)
            return true;
    return false;
}

// Why the booking cannot take this document (its type, its date, its
// number, its currency or a VAT summary line other than nature N1 or N4 with
// no tax), or empty. The booking has rows for the N1 and N4 amounts only:
// anything else would be left out of the entry.
QString NonContabilizzabile(const TFTE_FatturaElettronica &f)
{
    const TFTE_DatiGeneraliDocumento &dg = f.Body.DatiGenerali.DatiGeneraliDocumento;
    if (!fatturaEmessa(dg.TipoDocumento)) {
        const QString tipo = codiceTipoDocumento(dg.TipoDocumento);
        return tipo.isEmpty() ? QStringLiteral("ERRORE: tipo documento mancante o non riconosciuto")
                              : QStringLiteral("ERRORE: tipo documento ") + tipo
                                    + QStringLiteral(" non gestito (solo fatture emesse)");
    }
    // The entry is dated by the document: without a date the writer would
    // refuse it and stop the import there.
    if (!dg.Data.isValid())
        return QStringLiteral("ERRORE: data documento mancante o non valida");
    // The number is the document's key in the journal: an entry without one
    // is stored with none, which no later preview or import can match, so
    // the same file would be booked again at each import.
    if (dg.Numero.trimmed().isEmpty())
        return QStringLiteral("ERRORE: numero documento mancante");
    const QString divisa = dg.Divisa.trimmed();
    if (divisa.isEmpty())
        return QStringLiteral("ERRORE: divisa mancante (solo EUR)");
    if (divisa != QLatin1String("EUR"))
        return QStringLiteral("ERRORE: divisa ") + divisa.left(8) + QStringLiteral(" diversa da EUR");
    const TFTE_DatiRiepilogo_Array &riepilogo = f.Body.DatiBeniServizi.DatiRiepilogo;
    for (int i = 0; i < riepilogo.Conteggio(); ++i) {
        const TFTE_DatiRiepilogo &l = riepilogo.Elemento(i);
        if (!l.AliquotaIVA.isZero() || !l.Imposta.isZero())
            return QStringLiteral("ERRORE: riepilogo IVA con aliquota ")
                   + fmt::formatFloat(QStringLiteral("0.##"), l.AliquotaIVA.toDouble())
                   + QStringLiteral("% (solo N1 e N4)");
        if (l.Natura == 0)
            return QStringLiteral("ERRORE: riepilogo IVA senza natura (solo N1 e N4)");
        if (l.Natura != 1 && l.Natura != 4)
            return QStringLiteral("ERRORE: riepilogo IVA con natura ") + codiceNatura(l.Natura)
                   + QStringLiteral(" (solo N1 e N4)");
    }
    return {};
}

// A protocol of the register in use in the year: the year as a range of
// registration dates, read through the register's protocol index (left
// alone, the engine takes the date index and reads the whole year of every
// register for each document); an archive without that index gets the same
// count without the plan.
const char *const kProtocolloUsato =
    "SELECT COUNT(*) FROM PNOTA WHERE TIPOREGISTROIVA=? AND NREGISTROIVA=? "
    "AND DATAREGISTRAZIONE>=? AND DATAREGISTRAZIONE<=? AND NPROTOCOLLO=? AND CODICEINTERNO<>?";

std::unique_ptr<db::Query> queryProtocollo(db::Database &a, db::Transaction &tr)
{
    const QString sql = QString::fromLatin1(kProtocolloUsato);
    try {
        auto q = std::make_unique<db::Query>(
            a, &tr, db::Sql::Composta(sql + QStringLiteral(" PLAN (PNOTA INDEX (PNOTA_REGISTRO_NPROTOCOLLO))")));
        q->prepare();
        return q;
    } catch (const db::Error &) {
        auto q = std::make_unique<db::Query>(a, &tr, db::Sql::Composta(sql));
        q->prepare();
        return q;
    }
}

bool ProtocolloUsato(db::Query &q, const QString &tipo, qint64 numero, int anno, int protocollo,
                     qint64 escluso = 0)
{
    q.bind(0, tipo);
    q.bind(1, numero);
    q.bind(2, QDate(anno, 1, 1));
    q.bind(3, QDate(anno, 12, 31));
    q.bind(4, qint64(protocollo));
    q.bind(5, escluso);
    return q.scalar().toLongLong() > 0;
}

// The rule of the books' periods (block date, last closing, printed
// journal) that refuses the entry of a row, dated by its document; empty when
// it passes. The rule's own text: the row names the document.
QString RifiutoPeriodo(ledger::RegolePeriodo &regole, const RigaAnteprimaFtEl &r, int causale)
{
    ledger::TPNota p;
    p.DataRegistrazione = r.DataDoc;
    p.DataDocumento = r.DataDoc;
    p.NDocumento = r.NumeroDoc;
    p.Causale = QString::number(causale);
    return regole.RifiutoNuova(p, true).section(QLatin1Char('\r'), 0, 0);
}

} // namespace

platform::Importo SquadraturaFtEl(const RigaAnteprimaFtEl &r)
{
    // The rows the booking writes: the total in Dare, the N4 amount in Avere
    // and the N1 amount in Avere only when above 0.
    platform::Importo d = r.TotaleDocumento - r.ImportoN4;
    if (r.ImportoN1 > 0)
        d = d - r.ImportoN1;
    return d;
}

namespace {

// The plain files of the folder whose name ends so, in either letter case,
// in name order regardless of case.
QStringList fileDellaCartella(const QString &cartella, const QString &estensione)
{
    QDir d(cartella);
    QStringList nomi;
    const QFileInfoList voci = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &f : voci)
        if (f.fileName().endsWith(estensione, Qt::CaseInsensitive) && f.isFile())
            nomi << f.fileName();
    std::sort(nomi.begin(), nomi.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    QStringList percorsi;
    for (const QString &n : nomi)
        percorsi << d.filePath(n);
    return percorsi;
}

} // namespace

QStringList FileFattureElettroniche(const QString &cartella)
{
    return fileDellaCartella(cartella, QStringLiteral(".xml"));
}

QStringList FileFirmatiFtEl(const QString &cartella) { return fileDellaCartella(cartella, QStringLiteral(".p7m")); }

EsitoAnteprimaFtEl CaricaAnteprimaFtEl(db::Database &archivio, int causale, const QStringList &files,
                                       const QStringList &firmati, const std::function<void(int)> &progresso)
{
    EsitoAnteprimaFtEl e;
    e.Memo << QStringLiteral("Inizio caricamento anteprima");
    // The signed envelopes are not opened: each is named, so that the user
    // knows which documents this preview did not see.
    for (const QString &f : firmati)
        e.Memo << QStringLiteral("File firmato digitalmente non letto: ") + q(QFileInfo(f).fileName());
    LettoreFatturaElettronica lettore;
    TFTE_FatturaElettronica fattura;

    db::TransactionParams tp = db::TransactionParams::readCommitted();
    tp.readOnly = true;
    db::Transaction tr(archivio, tp);
    tr.start();
    // The books' period rules, as the writer will ask them of each entry.
    ledger::RegolePeriodo regole(archivio, tr);
    db::Query doppi(archivio, &tr,
                    u"SELECT COUNT(*) AS TOT FROM PNOTA WHERE CAUSALE=:CAUSALE "
                     "AND DATADOCUMENTO=:DATADOCUMENTO AND NDOCUMENTO IN (:NDOCUMENTO, :NDOCUMENTO2)");
    doppi.prepare();
    // The reason's VAT register, whose protocols of the year the documents'
    // numbers must not take again.
    QString tipoRegistro;
    qint64 numeroRegistro = 0;
    {
        db::Query c(archivio, &tr, u"SELECT TIPOREGISTROIVA, NREGISTROIVA FROM CAUSALI WHERE CODICE=?");
        c.bind(0, qint64(causale));
        c.open();
        if (!c.eof()) {
            tipoRegistro = c.asString("TIPOREGISTROIVA").trimmed();
            numeroRegistro = c.isNull("NREGISTROIVA") ? 0 : c.asInt("NREGISTROIVA");
        }
    }
    const std::unique_ptr<db::Query> protocolli = queryProtocollo(archivio, tr);
    // The documents this preview is to import: a file the booking refused
    // does not make a later copy of its document (the corrected file sent
    // again with the same number and date) already present.
    std::set<std::pair<QDate, QString>> visti;
    std::set<std::pair<int, int>> protocolliVisti; // year and protocol of the rows to import

    int nonLetti = 0;
    const int n = int(files.size());
    for (int k = 1; k <= n; ++k) {
        if (progresso)
            progresso(percento(k, n));
        const QString percorso = files[k - 1];
        // Opened once: its size and its bytes from the open file, the
        // folder asked only about a file that would not open.
        QFile file(percorso);
        const bool aperto = file.open(QIODevice::ReadOnly);
        if (!aperto && !QFileInfo::exists(percorso))
            continue;
        const QString nome = QFileInfo(percorso).fileName();
        const qint64 dimensione = aperto ? file.size() : QFileInfo(percorso).size();
        if (dimensione > LettoreFatturaElettronica::DimensioneMassimaFile) {
            e.Memo << QStringLiteral("Il file ") + q(nome)
                          + QStringLiteral(" supera i 5 MB ammessi per un file dal Sistema di Interscambio: non letto");
            ++nonLetti;
            continue;
        }
        int corpi = 0;
        RigaAnteprimaFtEl r;
        TFTE_Importo s, n1, n4, totale;
        bool letto = false;
        try {
            letto = aperto && lettore.Leggi(file, fattura, &corpi);
            if (letto) {
                TFTE_DatiRiepilogo_Array &riepilogo = fattura.Body.DatiBeniServizi.DatiRiepilogo;
                for (riepilogo.Primo(); !riepilogo.Fine(); riepilogo.Successivo()) {
                    const TFTE_DatiRiepilogo &l = *riepilogo.Corrente();
                    s += l.ImponibileImporto + l.Imposta;
                    if (l.Natura == 1)
                        n1 += l.ImponibileImporto;
                    else if (l.Natura == 4)
                        n4 += l.ImponibileImporto;
                }
                const auto &dg = fattura.Body.DatiGenerali.DatiGeneraliDocumento;
                const auto &cli = fattura.Header.CessionarioCommittente.DatiAnagrafici;
                r.DataDoc = dg.Data;
                r.NumeroDoc = dg.Numero.left(20);
                // Whole: a foreign VAT number runs past the Italian eleven
                // digits (up to 28 characters).
                r.PICli = cli.IdFiscaleIVA.IdCodice;
                r.CFCli = cli.CodiceFiscale.left(16);
                r.Cognome = cli.Anagrafica.Cognome.left(64);
                r.Nome = cli.Anagrafica.Nome.left(64);
                r.RagSoc = cli.Anagrafica.Denominazione.left(64);
                // A file without its total gives the summary's with the
                // rounding the document declares on its total: the amount
                // the customer owes, which then differs from the summary
                // by that rounding.
                totale = dg.ImportoTotaleDocumentoPresente ? dg.ImportoTotaleDocumento : s + dg.Arrotondamento;
                r.TotaleDocumento = totale.Arrotonda(2);
                r.ImportoN1 = n1.Arrotonda(2);
                r.ImportoN4 = n4.Arrotonda(2);
            }
        } catch (const std::overflow_error &) {
            letto = false; // amounts past any range: no invoice of ours
        }
        if (!letto) {
            e.Memo << QStringLiteral("Nessun documento riconosciuto nel file ") + q(nome);
            ++e.NonRiconosciuti;
            continue;
        }
        if (corpi > 1)
            e.Memo << QStringLiteral("Il file ") + q(nome) + QStringLiteral(" contiene ") + QString::number(corpi)
                          + QStringLiteral(" documenti: letto il primo, ")
                          + (corpi == 2 ? QStringLiteral("tralasciato l'altro")
                                        : QStringLiteral("tralasciati gli altri ") + QString::number(corpi - 1));
        doppi.bind("CAUSALE", qint64(causale));
        doppi.bind("DATADOCUMENTO", r.DataDoc.isValid() ? QVariant(r.DataDoc) : QVariant());
        // The number as the journal stores it (ledger::NumeroDocumento), or
        // as an earlier version stored it.
        const QStringList numeri = ledger::SpelliNumeroDocumento(r.NumeroDoc);
        doppi.bind("NDOCUMENTO", numeri[0]);
        doppi.bind("NDOCUMENTO2", numeri[1]);
        const bool nelGiornale = doppi.scalar().toLongLong() >= 1;
        const bool giaVisto = visti.count({r.DataDoc, numeri[0]}) > 0;
        const int protocollo = ledger::TDataModuleQuadrel::EstraiNProtocolloDaNDocumento(r.NumeroDoc);
        const bool conProtocollo = protocollo > 0 && !tipoRegistro.isEmpty() && r.DataDoc.isValid();
        const QString nonContabilizzabile = NonContabilizzabile(fattura);
        QString periodo;
        if (nelGiornale || giaVisto) {
            r.Status = QString::fromUtf8(kDocumentoGiaPresente);
            ++e.GiaPresenti;
        } else if (!nonContabilizzabile.isEmpty()) {
            r.Status = nonContabilizzabile;
            ++e.Anomalie;
        } else if (periodo = RifiutoPeriodo(regole, r, causale); !periodo.isEmpty()) {
            // The writer would refuse the entry (dated by the document):
            // shown now, not after the question.
            r.Status = QStringLiteral("ERRORE: ") + periodo;
            ++e.Anomalie;
        } else if (totale != s) {
            r.Status = QString::fromUtf8(kTotaleDifferente);
            ++e.Anomalie;
        } else if (const platform::Importo d = SquadraturaFtEl(r); !d.isZero()) {
            // Amounts rounded one by one that no longer add up.
            r.Status = QStringLiteral("ERRORE: registrazione squadrata di ") + d.abs().format(QStringLiteral(",0.00"));
            ++e.Anomalie;
        } else if (conProtocollo && (protocolliVisti.count({r.DataDoc.year(), protocollo}) > 0
                                     || ProtocolloUsato(*protocolli, tipoRegistro, numeroRegistro,
                                                        r.DataDoc.year(), protocollo))) {
            r.Status = QStringLiteral("ERRORE: N° protocollo %1 già impegnato").arg(protocollo);
            ++e.Anomalie;
        } else {
            visti.insert({r.DataDoc, numeri[0]});
            if (conProtocollo)
                protocolliVisti.insert({r.DataDoc.year(), protocollo});
            ++e.DaAcquisire;
        }
        e.Righe.push_back(std::move(r));
    }
    tr.commit();
    e.Memo << QStringLiteral("Caricamento anteprima terminato")
           << QStringLiteral("- File analizzati: ") + conteggio(n)
           << QStringLiteral("- File in cui non sono stati riconosciuti documenti: ") + conteggio(e.NonRiconosciuti);
    if (!firmati.isEmpty())
        e.Memo << QStringLiteral("- File firmati (.p7m) non letti: ") + conteggio(firmati.size());
    if (nonLetti > 0)
        e.Memo << QStringLiteral("- File oltre i 5 MB non letti: ") + conteggio(nonLetti);
    e.Memo << QStringLiteral("- Documenti già presenti: ") + conteggio(e.GiaPresenti)
           << QStringLiteral("- Documenti con anomalie: ") + conteggio(e.Anomalie)
           << QStringLiteral("- Documenti da acquisire: ") + conteggio(e.DaAcquisire);
    return e;
}

QString ControllaAcquisizione(ledger::TDataModuleQuadrel *dm, const QString &causale, const QString &cliente,
                              const QString &codIvaN4, const QString &codIvaN1, ImpostazioniAcquisizione &imp)
{
    imp = ImpostazioniAcquisizione();
    qint64 v = 0;
    if (causale.trimmed().isEmpty())
        return QStringLiteral("E' necessario impostare una causale");
    if (!intero(causale, v))
        return QStringLiteral("E' necessario impostare una causale valida");
    if (!dm->DecodificaCausale(causale.trimmed(), imp.Causale))
        return QStringLiteral("Causale ") + q(causale) + QStringLiteral(" non trovata");
    const char *segni[3] = {"D", "A", "A"};
    for (int i = 0; i < 3; ++i)
        if (imp.Causale.Conto[size_t(i)].trimmed().isEmpty() || imp.Causale.Da[size_t(i)] != QLatin1String(segni[i]))
            return QStringLiteral("Causale ") + q(causale) + QStringLiteral(" con sezione contropartita ")
                   + QString::number(i + 1) + QStringLiteral(" ")
                   + QStringLiteral("non correttamente configurata (manca il conto o il segno non è ")
                   + q(QLatin1String(segni[i])) + QStringLiteral(")");
    if (cliente.isEmpty())
        return QStringLiteral("E' necessario impostare un cliente");
    qint64 n4 = 0, n1 = 0;
    if (codIvaN4.trimmed().isEmpty())
        return QStringLiteral("E' necessario impostare il codice IVA esenzione N4");
    if (!intero(codIvaN4, n4))
        return QStringLiteral("E' necessario impostare un codice IVA esenzione N4 valido");
    if (codIvaN1.trimmed().isEmpty())
        return QStringLiteral("E' necessario impostare il codice IVA bollo N1");
    if (!intero(codIvaN1, n1))
        return QStringLiteral("E' necessario impostare un codice IVA bollo N1 valido");

    db::Database &a = dm->Archivio();
    db::Transaction &tr = dm->TransazionePrincipale();
    if (!tr.active())
        tr.start();
    {
        db::Query c(a, &tr, u"SELECT COUNT(*) AS TOT FROM CLIENTI WHERE CODICE=?");
        c.bind(0, cliente);
        if (c.scalar().toLongLong() == 0)
            return QStringLiteral("Cliente ") + q(cliente) + QStringLiteral(" non trovato");
    }
    const struct {
        qint64 codice;
        QString testo;
        const char *natura;
        const char *uso;
    } codici[] = {{n4, codIvaN4, "N4", "l'esenzione N4"}, {n1, codIvaN1, "N1", "il bollo N1"}};
    for (const auto &c : codici) {
        db::Query qi(a, &tr, u"SELECT CLASSSP2017 FROM CODIVA WHERE CODICE=?");
        qi.bind(0, c.codice);
        qi.open();
        if (qi.eof())
            return QStringLiteral("Codice IVA ") + q(c.testo) + QStringLiteral(" non trovato");
        if (qi.asString("CLASSSP2017").trimmed() != QLatin1String(c.natura))
            return QStringLiteral("Codice IVA ") + q(c.testo) + QStringLiteral(" impostato per ")
                   + QString::fromUtf8(c.uso) + QStringLiteral(" non ha la natura ") + QLatin1String(c.natura);
    }
    {
        db::Query p(a, &tr, u"SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE=? AND NUMERO=?");
        p.bind(0, imp.Causale.TipoRegistroIva);
        p.bind(1, qint64(imp.Causale.NRegistroIva));
        const QVariant ultimo = p.scalar();
        imp.UltimoProtocollo = ultimo.isNull() ? 0 : std::max<int>(0, ultimo.toInt());
    }
    imp.Cliente = cliente;
    imp.CodIvaN4 = QString::number(n4);
    imp.CodIvaN1 = QString::number(n1);
    return {};
}

EsitoAcquisizione AcquisisciFtEl(ledger::TDataModuleQuadrel &dm, const ImpostazioniAcquisizione &imp,
                                 const std::vector<RigaAnteprimaFtEl> &righe,
                                 const std::function<void(int)> &progresso)
{
    EsitoAcquisizione e;
    e.Memo << QStringLiteral("Inizio acquisizione documenti");
    const ledger::TCausale &R = imp.Causale;
    int scritto = 0; // the highest protocol written
    // One document refused: named in the memo, counted, and kept red with
    // its reason for the window; the import goes on with the next.
    auto rifiuta = [&e](const RigaAnteprimaFtEl &r, const QStringList &memo, const QString &motivo) {
        e.Memo << memo;
        ++e.Rifiutati;
        RigaAnteprimaFtEl rifiutata = r;
        rifiutata.Status = QStringLiteral("ERRORE: ") + QString(motivo).replace(QLatin1Char('\r'), QLatin1Char(' '));
        e.NonAcquisite.push_back(std::move(rifiutata));
    };
    const int n = int(righe.size());
    for (int k = 1; k <= n; ++k) {
        if (progresso)
            progresso(percento(k, n));
        const RigaAnteprimaFtEl &r = righe[size_t(k - 1)];
        if (r.Errore())
            continue;
        ledger::TRegistrazione reg;
        dm.ResetPNota(reg.PNota);
        reg.Movimenti.clear();
        ledger::TPNota &p = reg.PNota;
        p.DataRegistrazione = r.DataDoc;
        p.NRegistrazione = 0;
        p.Esercizio = QStringLiteral("C");
        p.Causale = R.Codice;
        p.DescrizioneSupplementare = !r.RagSoc.isEmpty() ? r.RagSoc : r.Cognome + QLatin1Char(' ') + r.Nome;
        p.NDocumento = r.NumeroDoc;
        p.DataDocumento = r.DataDoc;
        p.LineaDocumento = ledger::NoLinea();
        p.TipoRegistroIva = R.TipoRegistroIva;
        p.NRegistroIva = R.NRegistroIva;
        p.NProtocollo = ledger::TDataModuleQuadrel::EstraiNProtocolloDaNDocumento(r.NumeroDoc);
        p.CodiceCliente = imp.Cliente;
        p.Importo = r.TotaleDocumento;
        p.Imponibile = r.TotaleDocumento - r.ImportoN1;
        p.FlagCliFor = 0;
        auto riga = [&](const QString &conto, const QString &da, const QString &codiceIva,
                        const platform::Importo &imponibile, const platform::Importo &totale) {
            dm.AggiungiMovimento(reg.Movimenti);
            ledger::TPNotaMov &m = reg.Movimenti.back();
            m.Conto = conto;
            m.DareAvere = da;
            m.CodiceIva = codiceIva;
            m.Imponibile = imponibile;
            m.ImportoTotale = totale;
        };
        const bool bollo = r.ImportoN1 > 0;
        riga(R.Conto[0], R.Da[0], {}, {}, r.TotaleDocumento);
        riga(R.Conto[1], R.Da[1], {}, {}, r.ImportoN4);
        if (bollo)
            riga(R.Conto[2], R.Da[2], {}, {}, r.ImportoN1);
        riga({}, QStringLiteral("A"), imp.CodIvaN4, r.ImportoN4, {});
        if (bollo)
            riga({}, QStringLiteral("A"), imp.CodIvaN1, r.ImportoN1, {});

        const QString documento = QStringLiteral("doc. n° ") + q(r.NumeroDoc) + QStringLiteral(" del ")
                                  + fmt::formatDate(r.DataDoc, QStringLiteral("dd/MM/yyyy"));
        // An entry that does not balance is never written.
        const ledger::TQuadratura quadratura = ledger::CalcolaQuadratura(reg.Movimenti);
        if (!quadratura.Differenza.isZero()) {
            const QString differenza = quadratura.Differenza.abs().format(QStringLiteral(",0.00"));
            rifiuta(r,
                    {QStringLiteral("La registrazione del ") + documento + QStringLiteral(" non quadra (differenza ")
                     + differenza + QStringLiteral("): non acquisita")},
                    QStringLiteral("registrazione squadrata di ") + differenza);
            continue;
        }
        try {
            // The turn outlives the write: let go only once it has ended.
            TurnoRegistro turno(dm.Archivio(), 30);
            ledger::ScritturaRegistrazioni s(dm);
            s.Scrivi(reg);
            // Checked again inside the write: the writer holds the date's
            // turn, so another user booking the same document meanwhile has
            // either committed (and is seen here) or waits for this one.
            db::Query c(dm.Archivio(), &s.transazione(),
                        u"SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=? AND DATADOCUMENTO=? "
                         "AND NDOCUMENTO IN (?, ?) AND CODICEINTERNO<>?");
            const QStringList numeri = ledger::SpelliNumeroDocumento(r.NumeroDoc);
            c.bind(0, R.Codice.toLongLong());
            c.bind(1, r.DataDoc);
            c.bind(2, numeri[0]);
            c.bind(3, numeri[1]);
            c.bind(4, qint64(p.CodiceInterno));
            if (c.scalar().toLongLong() > 0) {
                s.Annulla();
                rifiuta(r, {QStringLiteral("Il ") + documento + QStringLiteral(" è già presente: non acquisito")},
                        QStringLiteral("documento già presente"));
                continue;
            }
            // The protocol likewise, holding the register's turn as the
            // invoice posting and the protocol assignment do: an entry of
            // another road with the same number has committed or waits.
            if (p.NProtocollo > 0 && !p.TipoRegistroIva.isEmpty()) {
                turno.prendi(p.TipoRegistroIva, p.NRegistroIva);
                const std::unique_ptr<db::Query> u = queryProtocollo(dm.Archivio(), s.transazione());
                if (ProtocolloUsato(*u, p.TipoRegistroIva, p.NRegistroIva, p.DataRegistrazione.year(), p.NProtocollo,
                                    qint64(p.CodiceInterno))) {
                    s.Annulla();
                    const QString impegnato = QStringLiteral("N° protocollo %1 già impegnato").arg(p.NProtocollo);
                    rifiuta(r, {QStringLiteral("Il ") + documento + QStringLiteral(" non è stato acquisito: ") + impegnato},
                            impegnato);
                    continue;
                }
            }
            s.Conferma();
        } catch (const ledger::ErroreRegola &err) {
            // A closed or printed period, or the block date: the books' rule
            // refuses this document, not the import; the next may be dated
            // after it.
            // The row names the document: its status takes the rule alone.
            rifiuta(r, {QStringLiteral("Il ") + documento + QStringLiteral(" non è stato acquisito:"), err.message()},
                    err.message().section(QLatin1Char('\r'), 0, 0));
            continue;
        } catch (const db::Error &err) {
            // A number or text longer than its field is this document's
            // fault: it is refused, saying which field and its limit, and the
            // others go on.
            if (const QString lungo = ledger::TestoTroppoLungo(err); !lungo.isEmpty()) {
                ledger::RegistraTestoMotore(documento, err);
                rifiuta(r,
                        {QStringLiteral("Il ") + documento + QStringLiteral(" non è stato acquisito: ") + lungo
                         + QStringLiteral(". Correggere il file e acquisirlo di nuovo")},
                        lungo);
                continue;
            }
            // A refusal of the archive (one of its exceptions) is its sentence
            // alone; the step's words are for faults of the program.
            if (!db::perUtente(err))
                e.Memo << QStringLiteral("Errore interno durante il salvataggio della registrazione del ") + documento
                              + QStringLiteral(":");
            e.Memo << err.message();
            e.Interrotta = true;
            e.Errore = err.message();
            break;
        }
        ++e.Acquisiti;
        scritto = std::max(scritto, p.NProtocollo);
    }

    // The register's last protocol: raised to the highest protocol written,
    // only where it is lower, so that neither a lower number nor an older
    // reading of another user's number is ever stored.
    if (scritto > 0) {
        try {
            ledger::Numerazione::AlzaUltimoProtocollo(dm.Archivio(), R.TipoRegistroIva, R.NRegistroIva, scritto);
        } catch (const db::Error &err) {
            if (!db::perUtente(err))
                e.Memo << QStringLiteral("Errore interno durante l'aggiornamento del registro IVA:");
            e.Memo << err.message();
            e.RegistroNonAggiornato = err.message();
        }
    }
    e.Memo << QStringLiteral("Acquisizione documenti terminata")
           << QStringLiteral("- Totale documenti acquisiti: ") + conteggio(e.Acquisiti);
    if (e.Rifiutati > 0)
        e.Memo << QStringLiteral("- Totale documenti non acquisiti: ") + conteggio(e.Rifiutati);
    return e;
}

std::optional<EsitoAnteprimaFtEl> AcquisizioneFtElCli::Anteprima(const QString &percorso, const QString &causale,
                                                                 const platform::Interlocutore &io) const
{
    const auto q = [](const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); };
    const auto conteggio = [](qint64 n) { return fmt::formatFloat(QStringLiteral("###,##0"), double(n)); };
    if (percorso.isEmpty()) {
        io.Avvisa(QStringLiteral("E' necessario impostare il percorso"));
        return std::nullopt;
    }
    if (!QDir(percorso).exists()) {
        io.Avvisa(QStringLiteral("Il percorso ") + q(percorso) + QStringLiteral(" non è stato trovato"));
        return std::nullopt;
    }
    if (causale.isEmpty()) {
        io.Avvisa(QStringLiteral("E' necessario impostare una causale"));
        return std::nullopt;
    }
    bool ok = false;
    const int codice = causale.toInt(&ok);
    if (!ok) {
        io.Avvisa(QStringLiteral("E' necessario impostare una causale valida"));
        return std::nullopt;
    }
    if (!EsisteCausale(m_dm.Archivio(), m_dm.TransazionePrincipale(), codice)) {
        io.Avvisa(QStringLiteral("Causale ") + q(causale) + QStringLiteral(" non trovata"));
        return std::nullopt;
    }
    const QStringList files = FileFattureElettroniche(percorso);
    const QStringList firmati = FileFirmatiFtEl(percorso);
    if (files.isEmpty()) {
        // Signed files alone are not read either: say so, or the user
        // would look for a fault in the folder.
        io.Avvisa(QStringLiteral("Nessun file trovato nel percorso ") + q(percorso) +
                  (firmati.isEmpty() ? QString()
                                     : QStringLiteral("\nI file firmati (.p7m) non vengono letti: ") +
                                           conteggio(firmati.size())));
        return std::nullopt;
    }
    if (!io.Chiedi(QStringLiteral("Trovati ") + conteggio(files.size()) + QStringLiteral(" files nel percorso ") +
                   q(percorso) + QStringLiteral(":\nAvviare il calcolo dell'anteprima?")))
        return std::nullopt;
    io.Avanza(0);
    try {
        return CaricaAnteprimaFtEl(m_dm.Archivio(), codice, files, firmati, [&io](int p) { io.Avanza(p); });
    } catch (const db::Error &e) {
        EsitoAnteprimaFtEl esito;
        esito.Errore = db::messaggioPasso(QStringLiteral("Errore interno durante il caricamento dell'anteprima:\r"), e);
        return esito;
    }
}

std::optional<EsitoAcquisizione> AcquisizioneFtElCli::Acquisisci(const QString &causale, const QString &cliente,
                                                                 const QString &codIvaN4, const QString &codIvaN1,
                                                                 const std::vector<RigaAnteprimaFtEl> &righe,
                                                                 const platform::Interlocutore &io) const
{
    if (righe.empty()) {
        io.Avvisa(QStringLiteral("Nessun file caricato in anteprima"));
        return std::nullopt;
    }
    ImpostazioniAcquisizione imp;
    const QString rifiuto = ControllaAcquisizione(&m_dm, causale, cliente, codIvaN4, codIvaN1, imp);
    if (!rifiuto.isEmpty()) {
        io.Avvisa(rifiuto);
        return std::nullopt;
    }
    if (!io.Chiedi(QStringLiteral("Avviare l'acquisizione dei documenti?")))
        return std::nullopt;
    io.Avanza(0);
    return AcquisisciFtEl(m_dm, imp, righe, [&io](int p) { io.Avanza(p); });
}

} // namespace posting
