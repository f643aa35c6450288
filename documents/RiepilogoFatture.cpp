/*
 * Rebuilds one month's invoice totals per customer and per supplier in CONSCONTCLI and
 * CONSCONTFOR, from the registrations in PNOTA and their VAT lines in PNOTAMOV. CalcolaProgressivi
 * checks month and year, deletes the month's rows on both sides, adds each accepted registration
 * to its party's row, then recomputes the totals since the start of the year. Exclusions have to
 * be set with SettaEsclusioni before that call. The writes share one transaction, committed only
 * at the end. Two separate functions return the XML descriptions of the forms that show these
 * tables.
 */
#include "documents/RiepilogoFatture.h"

#include "platform/core/Importo.h"
#include "platform/db/WriteScope.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <optional>

namespace documents {

namespace {

// The names that differ between the two sides, so that the same code serves both. They are pasted
// into SQL text, where a table or column cannot be a bound parameter, and so must stay plain
// identifiers. The fields are filled by position.
struct Lato {
    const char *tabella;    // CONSCONTCLI / CONSCONTFOR
    const char *colonna;    // CODICECLI / CODICEFOR
    const char *generatore; // IDCONSCONTCLICOUNTER / IDCONSCONTFORCOUNTER
    const char *anagrafica; // CLIENTI / FORNITO
    const char *nome;       // clienti / fornitori
};
const Lato kClienti{"CONSCONTCLI", "CODICECLI", "IDCONSCONTCLICOUNTER", "CLIENTI", "clienti"};
const Lato kFornitori{"CONSCONTFOR", "CODICEFOR", "IDCONSCONTFORCOUNTER", "FORNITO", "fornitori"};

// Fills one XML template for both sides. The table name serves the form and the print query, and
// the registry name serves both the decoding of the code into RAGSOC and the second-level search.
// The arguments go in without escaping, so a title or label with "&" or "<" would break the
// markup.
QString descrizione(const QString &tabella, const QString &titolo, const QString &campo, const QString &etichetta,
                    const QString &anagrafica, const QString &sitForm, const QString &sitGrid,
                    const QString &sitRicForm, const QString &sitRicGrid)
{
    // The form and its print are titled with what they show: the table's
    // name says nothing to the user.
    return "<QXVForm><NomeTabella>" + tabella + "</NomeTabella><Titolo>" + titolo + "</Titolo>"
           "<CodiceProgettoForm>2552</CodiceProgettoForm>"
           "<SituazioneForm>" + sitForm + "</SituazioneForm><CodiceProgetto>2552</CodiceProgetto>"
           "<SituazioneQXVGrid>" + sitGrid + "</SituazioneQXVGrid>"
           "<CampiVis><CampoVis><Nome>ANNO</Nome><Etichetta>Anno</Etichetta></CampoVis>"
           "<CampoVis><Nome>MESE</Nome><Etichetta>Mese</Etichetta></CampoVis>"
           "<CampoVis><Nome>" + campo + "</Nome><Etichetta>" + etichetta + "</Etichetta>"
           "<Decodifica><TabellaCol>" + anagrafica + "</TabellaCol><IBDatabase>1</IBDatabase><CampoCol>CODICE</CampoCol>"
           "<CampoDec>RAGSOC</CampoDec><Etichetta>Rag. soc.</Etichetta></Decodifica>"
           "<RicercaSecLiv><NomeTabella>" + anagrafica + "</NomeTabella><CodiceProgettoForm>2552</CodiceProgettoForm>"
           "<SituazioneForm>" + sitRicForm + "</SituazioneForm><CodiceProgetto>2552</CodiceProgetto>"
           "<SituazioneQXVGrid>" + sitRicGrid + "</SituazioneQXVGrid>"
           "<CampiRic><CampoRic><Nome>CODICE</Nome><Etichetta>ID</Etichetta></CampoRic>"
           "<CampoRic><Nome>RAGSOC</Nome><Etichetta>Ragione soc.</Etichetta></CampoRic></CampiRic>"
           "<CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno></RicercaSecLiv>"
           "</CampoVis>"
           "<CampoVis><Nome>NRFATT</Nome><Etichetta>Nr. fatture</Etichetta></CampoVis></CampiVis>"
           "<Stampa><SQLStampa>SELECT * FROM " + tabella + "</SQLStampa><TitoloStampa>" + titolo + "</TitoloStampa>"
           "<OggettoMail></OggettoMail><CorpoMail></CorpoMail><CampoVariazioniSaltoPagina></CampoVariazioniSaltoPagina>"
           "<UsaApplicativoMailDiDefault></UsaApplicativoMailDiDefault><PercorsoTemporaneo></PercorsoTemporaneo>"
           "<EditaReport></EditaReport><NascondiOpzioniPrint></NascondiOpzioniPrint><NascondiForm></NascondiForm>"
           "</Stampa></QXVForm>";
}

// Accepts digits only, after trimming, so a sign or a decimal separator gives no value. With
// limits 1 and 2, " 07 " gives 7 and "007" is refused for its length. The callers allow at most
// four digits, so the conversion cannot overflow.
std::optional<int> numero(const QString &testo, int cifreMin, int cifreMax)
{
    const QString t = testo.trimmed();
    static const QRegularExpression cifre(QStringLiteral("^[0-9]+$"));
    if (t.size() < cifreMin || t.size() > cifreMax || !cifre.match(t).hasMatch())
        return std::nullopt;
    return t.toInt();
}

} // namespace

QString DescrizioneConsolidamentiClienti()
{
    return descrizione("CONSCONTCLI", "Consolidamenti mensili fatture clienti", "CODICECLI", "Codice cliente", "CLIENTI", "208", "209", "210", "211");
}

QString DescrizioneConsolidamentiFornitori()
{
    return descrizione("CONSCONTFOR", "Consolidamenti mensili fatture fornitori", "CODICEFOR", "Codice fornitore", "FORNITO", "216", "217", "218", "219");
}

RiepilogoFatture::RiepilogoFatture(db::Database &archivio) : m_db(archivio) {}

void RiepilogoFatture::SettaEsclusioni(const QString &causali, const QString &registri)
{
    // The outer semicolons let a search for ";code;" match whole items only: "12;30" becomes
    // ";12;30;", where ";12;" is found and ";1;" is not. Spaces typed around an item become part
    // of it.
    m_causali = ";" + causali + ";";
    m_registri = ";" + registri + ";";
}

bool RiepilogoFatture::CalcolaProgressivi(const QString &meseTesto, const QString &annoTesto,
                                          const platform::Interlocutore &io)
{
    // The digit check alone would let 0 and 13 through, hence the range test after it. Both texts
    // are checked before the transaction starts, so a refusal leaves the tables untouched.
    const std::optional<int> mese = numero(meseTesto, 1, 2);
    if (!mese || *mese < 1 || *mese > 12) {
        io.Avvisa(QStringLiteral("Il mese deve essere un numero da 1 a 12"));
        return false;
    }
    const std::optional<int> anno = numero(annoTesto, 4, 4);
    if (!anno) {
        io.Avvisa(QStringLiteral("L'anno deve essere di quattro cifre"));
        return false;
    }
    // After SettaEsclusioni this text holds at least its two semicolons, so empty means that it
    // has not been called yet.
    if (m_causali.isEmpty())
        SettaEsclusioni(QString(), QString());
    auto avanza = [&](const QString &stato, int totale, int elaborati) {
        if (Avanzamento)
            Avanzamento(stato, totale, elaborati);
    };

    // Deletion, monthly rows and yearly totals belong to this one transaction. The rollbacks below
    // therefore also bring back the rows deleted at the start, and the month keeps its earlier
    // figures.
    db::WriteScope scope(m_db, db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();

    // The month's rows go first: running it again gives the same rows.
    for (const Lato *lato : {&kClienti, &kFornitori}) {
        // The sides are told apart by address, so the loop has to run over the two constants
        // themselves, not over copies.
        const bool clienti = lato == &kClienti;
        avanza(clienti ? QStringLiteral("Azzeramento Prog. Clienti .....") : QStringLiteral("Azzeramento Prog. Fornitori .."),
               0, 0);
        // This count of the registry only gives the progress a total. The deletion is a single
        // statement, so the progress goes from 0 straight to that total.
        db::Query conta(m_db, &tr, db::Sql::Composta(QStringLiteral("SELECT COUNT(*) AS TOT FROM %1").arg(lato->anagrafica)));
        const int totale = conta.scalar().toInt();
        avanza(QString(), totale, 0);
        try {
            db::Query del(m_db, &tr, db::Sql::Composta(QStringLiteral("DELETE FROM %1 WHERE ANNO=? AND MESE=?").arg(lato->tabella)));
            del.bind(0, *anno);
            del.bind(1, *mese);
            del.exec();
        } catch (const db::Error &e) {
            scope.rollback();
            io.Errore(db::messaggioPasso(QStringLiteral("Errore interno durante l'azzeramento dei progressivi %1\r").arg(lato->nome), e));
            return false;
        }
        avanza(QString(), totale, totale);
    }

    db::Query tipoReg(m_db, &tr, u"SELECT TIPOIVA FROM TIPOREG WHERE CODICE=?");
    db::Query codIva(m_db, &tr, u"SELECT TIPOIVA FROM CODIVA WHERE CODICE=?");
    db::Query righe(m_db, &tr,
                    u"SELECT CODICEIVA, DAREAVERE, IMPONIBILE, IMPOSTA FROM PNOTAMOV "
                     "WHERE CODICEREGISTRAZIONE=? ORDER BY NRIGA");
    // The statements of one side, built once before the loop and bound again for each
    // registration.
    struct Istruzioni {
        std::unique_ptr<db::Query> esiste, trova, inserisci, aggiorna;
    };
    auto istruzioni = [&](const Lato &l) {
        Istruzioni s;
        s.esiste = std::make_unique<db::Query>(m_db, &tr, db::Sql::Composta(QStringLiteral("SELECT CODICE FROM %1 WHERE CODICE=?").arg(l.anagrafica)));
        // Finds the party's row of the month. If there were several, the lowest ID would be used
        // each time, so the amounts would not spread over them.
        s.trova = std::make_unique<db::Query>(
            m_db, &tr, db::Sql::Composta(QStringLiteral("SELECT FIRST 1 ID FROM %1 WHERE ANNO=? AND MESE=? AND %2=? ORDER BY ID").arg(l.tabella, l.colonna)));
        s.inserisci = std::make_unique<db::Query>(
            m_db, &tr, db::Sql::Composta(QStringLiteral("INSERT INTO %1 (ID, ANNO, MESE, %2) VALUES (?, ?, ?, ?)").arg(l.tabella, l.colonna)));
        // A new row is inserted with its keys only. COALESCE turns amounts still null into 0,
        // because in SQL null plus a number stays null.
        s.aggiorna = std::make_unique<db::Query>(
            m_db, &tr,
            db::Sql::Composta(QStringLiteral("UPDATE %1 SET NRFATT=COALESCE(NRFATT,0)+?, IMPONIBILE=COALESCE(IMPONIBILE,0)+?, "
                                             "IMPONIBILESOGGIVA=COALESCE(IMPONIBILESOGGIVA,0)+?, IVA=COALESCE(IVA,0)+? WHERE ID=?")
                                  .arg(l.tabella)));
        return s;
    };
    Istruzioni cli = istruzioni(kClienti), forn = istruzioni(kFornitori);

    avanza(QStringLiteral("Elaborazione in corso ....."), 0, 0);
    const QDate primo(*anno, *mese, 1);
    // The range is half open: month 12 of 2023 runs from 1 December 2023 up to, but not including,
    // 1 January 2024. This needs no last day of the month and takes in any time on that day.
    db::Query pnota(m_db, &tr,
                    u"SELECT CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE, TIPOREGISTROIVA, "
                     "NREGISTROIVA, CODICECLIENTE, CODICEFORNITORE FROM PNOTA "
                     "WHERE DATAREGISTRAZIONE>=? AND DATAREGISTRAZIONE<? ORDER BY CODICEINTERNO");
    pnota.bind(0, primo);
    pnota.bind(1, primo.addMonths(1));
    // The null flags are kept beside the texts because the later skip depends on a null code, not
    // on an empty one.
    struct Registrazione {
        qint64 codice;
        QDate data;
        QString nReg, causale, tipoReg, nRegIva, cliente, fornitore;
        bool clienteNullo, fornitoreNullo;
    };
    // The registrations are read in full first, which gives the total for the progress before the
    // first one is worked on.
    std::vector<Registrazione> elenco;
    for (pnota.open(); !pnota.eof(); pnota.next())
        elenco.push_back({pnota.asInt("CODICEINTERNO"), pnota.asDate("DATAREGISTRAZIONE"), pnota.asString("NREGISTRAZIONE"),
                          pnota.asString("CAUSALE"), pnota.asString("TIPOREGISTROIVA"), pnota.asString("NREGISTROIVA"),
                          pnota.asString("CODICECLIENTE"), pnota.asString("CODICEFORNITORE"),
                          pnota.isNull("CODICECLIENTE"), pnota.isNull("CODICEFORNITORE")});
    const int totale = int(elenco.size());
    avanza(QString(), totale, 0);

    // Kind of each register type already looked up, so that the query runs once per type and not
    // once per registration. A type with an unusable kind is kept too, and still adds a Memo line
    // for each of its registrations.
    QHash<QString, QString> tipiRegistro;
    int elaborati = 0;
    for (const Registrazione &r : elenco) {
        // The destructor reports progress however the pass ends, so each "continue" below still
        // counts its registration as worked.
        struct Avanti {
            std::function<void()> f;
            ~Avanti() { f(); }
        } avanti{[&] { avanza(QString(), totale, ++elaborati); }};
        if (r.tipoReg.isEmpty())
            continue;
        if (m_causali.contains(";" + r.causale + ";"))
            continue;
        // Type and number are joined with nothing between them, so an excluded register is written
        // as one item: type "V" with number "2" is looked for as ";V2;".
        if (m_registri.contains(";" + r.tipoReg + r.nRegIva + ";"))
            continue;
        if (!tipiRegistro.contains(r.tipoReg)) {
            tipoReg.bind(0, r.tipoReg);
            tipiRegistro.insert(r.tipoReg, tipoReg.scalar().toString().trimmed());
        }
        const QString tipoIva = tipiRegistro.value(r.tipoReg);
        if (tipoIva != QLatin1String("D") && tipoIva != QLatin1String("C")) {
            Memo << QStringLiteral("Errore grave di identificazione registro IVA nella registraz. con codice int. ") +
                        QString::number(r.codice);
            continue;
        }
        // Kind D takes the customer side and C the supplier side. This choice settles the table,
        // the statements, the party code and the sign rule for the rest of the pass.
        const bool clienti = tipoIva == QLatin1String("D");
        const Lato &lato = clienti ? kClienti : kFornitori;
        Istruzioni &ist = clienti ? cli : forn;
        const QString parte = clienti ? r.cliente : r.fornitore;
        // A registration with no party is passed over silently, while a code that the registry
        // lacks leaves a line in Memo.
        if (clienti ? r.clienteNullo : r.fornitoreNullo)
            continue;
        ist.esiste->bind(0, parte);
        if (ist.esiste->scalar().isNull()) {
            Memo << (clienti ? QStringLiteral("CLIENTE NON TROVATO  ! Codice: ") : QStringLiteral("FORNITORE NON TROVATO  ! Codice: ")) +
                        parte + QStringLiteral("REG. DEL ") + r.data.toString(QStringLiteral("dd/MM/yyyy")) +
                        QStringLiteral(" N. ") + r.nReg;
            continue;
        }

        // Sums of this registration alone. They reach the party's row in one update after its
        // lines have been read.
        platform::Importo imponibile, soggetto, iva;
        righe.bind(0, r.codice);
        struct Riga {
            QVariant codiceIva;
            QString segno;
            platform::Importo imponibile, imposta;
        };
        std::vector<Riga> righeIva;
        // Lines without a positive VAT code are left out of the sums.
        for (righe.open(); !righe.eof(); righe.next())
            if (!righe.isNull("CODICEIVA") && righe.asInt("CODICEIVA") > 0)
                righeIva.push_back({righe.value("CODICEIVA"), righe.asString("DAREAVERE").trimmed(),
                                    righe.asImporto("IMPONIBILE"), righe.asImporto("IMPOSTA")});
        for (const Riga &riga : righeIva) {
            // Only this line is dropped. The registration goes on to the update and still adds 1
            // to NRFATT.
            if (riga.segno.isEmpty()) {
                io.Avvisa(QStringLiteral("Manca un segno dare/avere nella registrazione con CodiceInterno ") +
                            QString::number(r.codice));
                continue;
            }
            // The side that lowers the total is D for customers and A for suppliers; any other
            // sign adds. Customer lines of 100 in A and 30 in D give 70.
            const QString negativo = clienti ? QStringLiteral("D") : QStringLiteral("A");
            const int segno = riga.segno.toUpper() == negativo ? -1 : 1;
            // Added before the VAT code is read, so this sum does not depend on the code's kind,
            // unlike the two below.
            imponibile += riga.imponibile * segno;
            codIva.bind(0, riga.codiceIva);
            codIva.open();
            if (codIva.eof()) {
                codIva.close();
                io.Errore(QStringLiteral("Errore grave di identificazione codice IVA nella registraz con CodiceInterno ") +
                          QString::number(r.codice));
                continue;
            }
            const QVariant tipo = codIva.value(0);
            codIva.close();
            // An empty kind reads as 0, as a VAT code kept before the kind existed.
            const int tipoCodice = tipo.isNull() ? 0 : tipo.toInt();
            // Kinds 0 and 1 alone feed the amount subject to VAT and the tax. A line of 100 with
            // another kind raises IMPONIBILE by 100 and leaves IMPONIBILESOGGIVA and IVA as they
            // were.
            if (tipoCodice == 0 || tipoCodice == 1) {
                soggetto += riga.imponibile * segno;
                iva += riga.imposta * segno;
            }
        }

        try {
            ist.trova->bind(0, *anno);
            ist.trova->bind(1, *mese);
            ist.trova->bind(2, parte);
            QVariant id = ist.trova->scalar();
            // The month's rows were deleted above, so a party's first registration creates the row
            // and the following ones find it. Two invoices of 100 and 50 leave one row with NRFATT
            // 2 and IMPONIBILE 150.
            if (id.isNull()) {
                id = m_db.nextGeneratorValue(QString::fromLatin1(lato.generatore), 1, &tr);
                ist.inserisci->bind(0, id);
                ist.inserisci->bind(1, *anno);
                ist.inserisci->bind(2, *mese);
                ist.inserisci->bind(3, parte);
                ist.inserisci->exec();
            }
            ist.aggiorna->bind(0, 1);
            ist.aggiorna->bind(1, imponibile);
            ist.aggiorna->bind(2, soggetto);
            ist.aggiorna->bind(3, iva);
            ist.aggiorna->bind(4, id);
            ist.aggiorna->exec();
            // Thrown inside the try so that an update that misses its row ends in the same
            // rollback and message as a database error.
            if (ist.aggiorna->rowsAffected() != 1)
                throw db::Error(QStringLiteral("Nessuna riga aggiornata per il codice %1").arg(parte));
        } catch (const db::Error &e) {
            scope.rollback();
            io.Errore(db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento dei progressivi %1\r").arg(lato.nome), e));
            return false;
        }
    }

    // Running totals of months 1 to each row's month of the year, for this
    // month's rows and every later month's of the year, which count this
    // month's figures in theirs.
    for (const Lato *lato : {&kClienti, &kFornitori}) {
        const QString t = QString::fromLatin1(lato->tabella), c = QString::fromLatin1(lato->colonna);
        // Builds a subquery tied to the outer row C: it sums one monthly column over the same
        // party and year, up to that row's month.
        auto somma = [&](const char *col) {
            return QStringLiteral("(SELECT COALESCE(SUM(X.%1),0) FROM %2 X WHERE X.ANNO=C.ANNO AND X.MESE<=C.MESE AND "
                                  "X.%3=C.%3)")
                .arg(QString::fromLatin1(col), t, c);
        };
        // With monthly amounts of 10, 5 and 7 for January to March, a run for February sets 15 on
        // February and 22 on March, and leaves January alone. The columns summed are not the ones
        // written, so the order in which rows are updated does not matter.
        db::Query q(m_db, &tr,
                    db::Sql::Composta(QStringLiteral("UPDATE %1 C SET NRFATTDAINIZIOANNO=%2, IMPONIBILEDAINIZIOANNO=%3, "
                                   "IMPONIBILESOGGIVADAINIZIOANNO=%4, IVADAINIZIOANNO=%5 WHERE C.ANNO=? AND C.MESE>=?")
                        .arg(t, somma("NRFATT"), somma("IMPONIBILE"), somma("IMPONIBILESOGGIVA"), somma("IVA"))));
        q.bind(0, *anno);
        q.bind(1, *mese);
        try {
            q.exec();
        } catch (const db::Error &e) {
            scope.rollback();
            io.Errore(db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento dei progressivi %1\r").arg(lato->nome), e));
            return false;
        }
    }
    // Reached only when both sides have their yearly totals. The true result means that the
    // figures were stored, not that every registration was counted: those passed over may have
    // left lines in Memo.
    scope.commit();
    return true;
}

} // namespace documents
