#include "schedule/TScritturaScadenze.h"

#include "ledger/NoLinea.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/TDataModuleScadPagF.h"

namespace schedule {

namespace {
QVariant oNull(int32_t v) { return v > 0 ? QVariant(v) : QVariant(); }
QVariant oNull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }
} // namespace

TScritturaScadenze::TScritturaScadenze(db::Database &database, db::Transaction &transazione)
    : m_db(database), m_tr(transazione), m_preparate(database, transazione)
{
}

TScritturaScadenze::~TScritturaScadenze() = default;

db::Query &TScritturaScadenze::preparata(const QString &chiave, const std::function<QString()> &sql)
{
    return m_preparate(chiave, sql);
}

bool TScritturaScadenze::RateRaggruppate(db::Database &database, const QString &tabella,
                                         const TDocumentoScadenze &documento)
{
    // The table is one of the schedule's own, never a caller's text.
    static const QStringList tabelle{QStringLiteral("SCADCLI"), QStringLiteral("SCADFOR"), QStringLiteral("SCADCLIO"),
                                     QStringLiteral("SCADFORO")};
    if (!tabelle.contains(tabella))
        throw db::Error(QStringLiteral("tabella delle scadenze non prevista: %1").arg(tabella));
    QVariantList valori;
    const QString sql = QStringLiteral("SELECT\n  COALESCE(COUNT(*),0) AS TOT\nFROM\n  %1\nWHERE\n").arg(tabella)
                        + CondizioneDocumento(documento, valori)
                        + QStringLiteral("  AND\n  (\n     COALESCE(RAGGRUPPATO,0)>0\n     OR\n"
                                         "     COALESCE(CODICEINTRAGGRUPP,0)>0\n  )");
    db::Transaction tr(database, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(database, &tr, sql);
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    return q.scalar().toLongLong() >= 1;
}

QString TScritturaScadenze::CondizioneDocumento(const TDocumentoScadenze &d, QVariantList &valori)
{
    valori << ValoriDocumento(d);
    QString s = QStringLiteral("  DATADOCUMENTO=?\n  AND\n  NUMERODOCUMENTO=?\n  AND\n");
    if (d.LineaDocumento.isEmpty())
        s += QStringLiteral("  LINEADOCUMENTO=?\n");
    else
        s += QStringLiteral("  (\n    LINEADOCUMENTO=?\n    OR\n    LINEADOCUMENTO=?\n  )\n");
    if (d.PerPersona)
        s += QStringLiteral("  AND\n  CODICEPERSONA=?\n");
    return s;
}

QVariantList TScritturaScadenze::ValoriDocumento(const TDocumentoScadenze &d)
{
    QVariantList valori{d.DataDocumento, d.NumeroDocumento};
    if (d.LineaDocumento.isEmpty())
        valori << ledger::NoLinea();
    else
        valori << d.LineaDocumento << ledger::NoLinea();
    if (d.PerPersona)
        valori << d.CodicePersona;
    return valori;
}

namespace {

// An instalment with a life of its own: what the schedule did with it.
QString condizioneAvviata(bool giro)
{
    QString s = QStringLiteral("(COALESCE(EMESSARICHIESTAPAGAMENTO,0)<>0 OR COALESCE(PAGATO,0)<>0 OR "
                               "COALESCE(CONTABILIZZATO,0)<>0 OR COALESCE(CONTABILIZZATO_INS,0)<>0 OR "
                               "COALESCE(CONTABILIZZATO_PAGINS,0)<>0 OR COALESCE(RAGGRUPPATO,0)<>0 OR "
                               "COALESCE(CODICEINTRAGGRUPP,0)<>0");
    if (giro)
        s += QStringLiteral(" OR ID_GIRO_EFFETTO_A_BANCA IS NOT NULL");
    return s + QLatin1Char(')');
}

} // namespace

QStringList TScritturaScadenze::ScadenzeAvviate(const TDocumentoScadenze &d)
{
    const bool giro = d.Tipo == ScadenzeClienti;
    QVariantList valori;
    const QString condizione = CondizioneDocumento(d, valori);
    db::Query q(m_db, &m_tr,
                QStringLiteral("SELECT NUMERORATA, DATASCADENZA, IMPORTORATA, COALESCE(EMESSARICHIESTAPAGAMENTO,0) AS "
                               "EMESSA, COALESCE(PAGATO,0) AS PAGATO, COALESCE(CONTABILIZZATO,0) + "
                               "COALESCE(CONTABILIZZATO_INS,0) + COALESCE(CONTABILIZZATO_PAGINS,0) AS CONTABILIZZATO, "
                               "COALESCE(RAGGRUPPATO,0) + ABS(COALESCE(CODICEINTRAGGRUPP,0)) AS RAGGRUPPATO, ")
                    + (giro ? QStringLiteral("ID_GIRO_EFFETTO_A_BANCA") : QStringLiteral("CAST(NULL AS INTEGER)"))
                    + QStringLiteral(" AS GIRO FROM %1\nWHERE\n").arg(TabellaScadenze(d.Tipo)) + condizione
                    + QStringLiteral("  AND\n  ") + condizioneAvviata(giro)
                    + QStringLiteral("\nORDER BY NUMERORATA, CODICEINTERNO"));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    QStringList r;
    for (q.open(); !q.eof(); q.next()) {
        QStringList stati;
        if (q.asInt(QStringLiteral("EMESSA")) != 0)
            stati << QStringLiteral("emessa richiesta pagamento");
        const qint64 pagato = q.asInt(QStringLiteral("PAGATO"));
        if (pagato == 1 || pagato == 3)
            stati << QStringLiteral("pagata");
        else if (pagato != 0)
            stati << QStringLiteral("insoluta");
        if (q.asInt(QStringLiteral("CONTABILIZZATO")) != 0)
            stati << QStringLiteral("contabilizzata");
        if (!q.isNull(QStringLiteral("GIRO")))
            stati << QStringLiteral("girata a banca");
        if (q.asInt(QStringLiteral("RAGGRUPPATO")) != 0)
            stati << QStringLiteral("raggruppata");
        r << QStringLiteral("Rata %1 del %2 di %3: ")
                 .arg(q.asInt(QStringLiteral("NUMERORATA")))
                 .arg(q.value(QStringLiteral("DATASCADENZA")).toDate().toString(QStringLiteral("dd/MM/yyyy")))
                 .arg(q.asImporto(QStringLiteral("IMPORTORATA")).format(QStringLiteral("#,##0.00")))
                 + stati.join(QStringLiteral(", "));
    }
    q.close();
    return r;
}

QStringList TScritturaScadenze::EliminaDocumento(const TDocumentoScadenze &d)
{
    const bool giro = d.Tipo == ScadenzeClienti;
    QVariantList valori;
    const QString condizione = CondizioneDocumento(d, valori);
    // Only the rows with no life of their own: one marked meanwhile by
    // another user stays, and is named below.
    db::Query del(m_db, &m_tr,
                  QStringLiteral("DELETE FROM %1\nWHERE\n").arg(TabellaScadenze(d.Tipo)) + condizione
                      + QStringLiteral("  AND\n  NOT ") + condizioneAvviata(giro));
    for (int i = 0; i < valori.size(); ++i)
        del.bind(i, valori[i]);
    del.exec();
    if (del.rowsAffected() > 0)
        schedule::BlocchiSessioni::RispettaCondizione(m_tr, TabellaScadenze(d.Tipo), condizione, valori);
    return ScadenzeAvviate(d);
}

void TScritturaScadenze::SganciaIncasso(qint64 registrazione, bool azzera)
{
    qint64 scritte = 0;
    if (azzera) {
        db::Query q(m_db, &m_tr,
                    QStringLiteral("UPDATE SCADCLI SET\nPAGATO=0,\nCONTABILIZZATO=0,\nID_CONTABILIZZATO=NULL\n"
                                   "WHERE\n  ID_CONTABILIZZATO=:CODICE\n  AND\n  PAGATO=1\n  AND\n"
                                   "  CONTABILIZZATO=1"));
        q.bind("CODICE", registrazione);
        q.exec();
        scritte += q.rowsAffected();
    }
    db::Query q(m_db, &m_tr,
                QStringLiteral("UPDATE SCADCLI SET\nID_CONTABILIZZATO=NULL\nWHERE\n  ID_CONTABILIZZATO=:CODICE"));
    q.bind("CODICE", registrazione);
    q.exec();
    scritte += q.rowsAffected();
    // Their committed rows still name the entry.
    if (scritte > 0)
        schedule::BlocchiSessioni::RispettaCondizione(m_tr, QStringLiteral("SCADCLI"),
                                                      QStringLiteral("ID_CONTABILIZZATO=?"), {registrazione});
}

void TScritturaScadenze::Scrivi(const TDocumentoScadenze &d, const ArrayOfScadenze &scadenze)
{
    // The statements are found by the document's kind and shape without
    // composing their text: it is composed once, when they are prepared.
    const QString tabella = TabellaScadenze(d.Tipo);
    {
        const QVariantList valori = ValoriDocumento(d);
        const int forma = int(d.Tipo) * 4 + (d.LineaDocumento.isEmpty() ? 2 : 0) + (d.PerPersona ? 1 : 0);
        db::Query *&del = m_cancella[forma];
        if (!del) {
            QVariantList ignorati;
            const QString sql = QStringLiteral("DELETE FROM %1\nWHERE\n").arg(tabella) + CondizioneDocumento(d, ignorati);
            del = &preparata(QStringLiteral("D%1").arg(forma), [&] { return sql; });
        }
        for (int i = 0; i < valori.size(); ++i)
            del->bind(i, valori[i]);
        del->exec();
        if (del->rowsAffected() > 0) {
            QVariantList ignorati;
            schedule::BlocchiSessioni::RispettaCondizione(m_tr, tabella, CondizioneDocumento(d, ignorati), valori);
        }
    }
    if (scadenze.empty())
        return;

    const bool cliente = !ScadenzeDiFornitore(d.Tipo);
    const bool giro = d.Tipo == ScadenzeClienti;
    db::Query *&insert = m_inserisci[int(d.Tipo)];
    if (!insert)
        insert = &preparata(QStringLiteral("I%1").arg(d.Tipo), [&] {
            QString sql = QStringLiteral("INSERT INTO %1\n(\nDATADOCUMENTO,\nNUMERODOCUMENTO,\nLINEADOCUMENTO,\n"
                                         "NUMERORATA,\nIDDOCUMENTO,\nCODICEPERSONA,\nTOTALERATE,\nDATASCADENZA,\n"
                                         "CODICEINTERNO,\nCODICEPAGAMENTO,\nTIPOPAGAMENTO,\nIMPORTORATA,\n"
                                         "IMPORTODOCUMENTO,\nCODICEBANCAAPPOGGIO,\nDESCRIZIONEBANCA,\n"
                                         "CODICEBANCAABI,\nCODICESPORTELLOCAB,\nNCONTOCORRENTE,\nNOTE,\n"
                                         "EMESSARICHIESTAPAGAMENTO,\nPAGATO,\nCODICENSBANCA,\nCONTABILIZZATO,\n"
                                         "TIPODOC,\nCIN,\nCODICEIBAN")
                              .arg(tabella);
            if (cliente)
                sql += QStringLiteral(",CODICEPERSONAALTERNATIVO");
            sql += QStringLiteral("\n  ,ID_CONTABILIZZATO,\n  CONTABILIZZATO_INS,\n  ID_CONTABILIZZATO_INS,\n"
                                  "  CONTABILIZZATO_PAGINS,\n  ID_CONTABILIZZATO_PAGINS");
            if (giro)
                sql += QStringLiteral(",ID_GIRO_EFFETTO_A_BANCA");
            const int colonne = 26 + (cliente ? 1 : 0) + 5 + (giro ? 1 : 0);
            QStringList segni;
            for (int i = 0; i < colonne - 1; ++i)
                segni << QStringLiteral("?");
            // CODICEINTERNO, the ninth column, from the table's generator.
            segni.insert(8, QStringLiteral("GEN_ID(%1,1)").arg(GeneratoreScadenze(d.Tipo)));
            return sql + QStringLiteral(")\nVALUES(") + segni.join(QStringLiteral(",")) + QStringLiteral(")");
        });
    db::Query &ins = *insert;

    // The document's values are bound once for all its instalments (a bound
    // value stays until it is bound again), each instalment's at each row.
    // Parameter positions, in the order of the columns above (CODICEINTERNO
    // is no parameter).
    enum : int {
        pData, pNumero, pLinea, pRata, pIdDocumento, pPersona, pTotaleRate, pScadenza, pPagamento, pTipoPagamento,
        pImportoRata, pImportoDocumento, pBanca, pDescrizioneBanca, pABI, pCAB, pNConto, pNote, pEmessa, pPagato,
        pNsBanca, pContabilizzato, pTipoDoc, pCIN, pIBAN, pAlternativo
    };
    const int dopo = cliente ? pAlternativo + 1 : pAlternativo; // ID_CONTABILIZZATO and the following
    ins.bind(pData, d.DataDocumento);
    ins.bind(pNumero, d.NumeroDocumento);
    ins.bind(pLinea, d.LineaDocumento.isEmpty() ? ledger::NoLinea() : d.LineaDocumento);
    ins.bind(pIdDocumento, oNull(d.IDDocumento));
    ins.bind(pPersona, d.CodicePersona);
    ins.bind(pTotaleRate, int(scadenze.size()));
    ins.bind(pPagamento, oNull(d.CodicePagamento));
    ins.bind(pTipoPagamento, oNull(d.CodiceTipoPagamento));
    ins.bind(pImportoDocumento,
             d.TotaleDocumento > Importo::fromDecimal(9, 3) ? ValoreImporto(d.TotaleDocumento) : QVariant());
    ins.bind(pBanca, oNull(d.CodiceBanca));
    ins.bind(pDescrizioneBanca, oNull(QString(d.DescrizioneBanca).replace(QLatin1Char('\''), QStringLiteral("´"))));
    ins.bind(pABI, oNull(d.ABI));
    ins.bind(pCAB, oNull(d.CAB));
    ins.bind(pNConto, oNull(d.NContoCorrente));
    ins.bind(pTipoDoc, d.TipoDoc);
    ins.bind(pCIN, oNull(d.CIN));
    ins.bind(pIBAN, oNull(d.CodiceIBAN));
    if (cliente)
        ins.bind(pAlternativo, oNull(d.CodicePersonaAlternativo));
    for (const TScadenza &s : scadenze) {
        ins.bind(pRata, int(s.NumeroRata));
        ins.bind(pScadenza, s.DataScadenza.isValid() ? QVariant(s.DataScadenza) : QVariant());
        ins.bind(pImportoRata, ValoreImporto(s.Importo));
        ins.bind(pNote, oNull(s.Note));
        ins.bind(pEmessa, s.EmessaRichiestaPagamento ? 1 : 0);
        ins.bind(pPagato, int(s.Pagato));
        ins.bind(pNsBanca, oNull(s.CodiceNsBanca));
        ins.bind(pContabilizzato, s.Contabilizzato ? 1 : 0);
        int i = dopo;
        ins.bind(i++, oNull(s.ID_Contabilizzato));
        ins.bind(i++, s.Contabilizzato_Ins ? 1 : 0);
        ins.bind(i++, oNull(s.ID_Contabilizzato_Ins));
        ins.bind(i++, s.Contabilizzato_PagIns ? 1 : 0);
        ins.bind(i++, oNull(s.ID_Contabilizzato_PagIns));
        if (giro)
            ins.bind(i++, oNull(s.ID_Giro_Effetto_A_Banca));
        ins.exec();
    }
}

} // namespace schedule
