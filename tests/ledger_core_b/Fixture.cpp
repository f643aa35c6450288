/*
 * Gives each test its own archive, seeded with a small chart of accounts, VAT codes, registers and
 * subjects, and helpers to write to it and read it back. SetUp builds installation, session and
 * data module in that order, and TearDown undoes them in reverse. The sql and scalar helpers each
 * open their own transaction on the data module's database, so tests exchange data with the code
 * under test through committed rows. RegistroTenuto works on a second connection to the same
 * archive, which lets a test create a real lock conflict.
 */
#include "tests/ledger_core_b/Fixture.h"

#include "tests/support/Registrazioni.h"

namespace lcb {

void Archivio::SetUp()
{
    inst = std::make_unique<qt::TestInstallation>("archive");
    sessione = std::make_unique<TTabXForm>();
    sessione->SetUserPerNum(1);
    dm = new ledger::TDataModuleQuadrel(nullptr, sessione.get());
    // A fatal assertion: without a connection SetUp returns here and the test body is not run.
    ASSERT_TRUE(dm->Connesso());
    // Each code extends its parent's: 05001000001 lies under 05001, which lies under 05. The third
    // value is the level, stored in TIPO.
    const char *conti[][3] = {
        {"05", "CREDITI", "1"},
        {"05001", "CREDITI VERSO CLIENTI", "2"},
        {"05001000001", "Rossi Arredamenti", "3"},
        {"05002", "CREDITI TRIBUTARI", "2"},
        {"05002000001", "Erario c/IVA acquisti", "3"},
        {"12", "DEBITI", "1"},
        {"12001", "DEBITI VERSO FORNITORI", "2"},
        {"12001000001", "Carta e Co.", "3"},
        {"12002", "DEBITI TRIBUTARI", "2"},
        {"12002000001", "Erario c/IVA vendite", "3"},
        {"30", "RICAVI", "1"},
        {"30001", "VENDITE", "2"},
        {"30001000001", "Ricavi vendite merci", "3"},
        {"40", "COSTI", "1"},
        {"40001", "ACQUISTI", "2"},
        {"40001000001", "Acquisto merci", "3"},
    };
    for (auto &c : conti)
        sql("INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES (?, ?, ?)", {c[0], c[1], c[2]});
    sql("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA, PERCINDETRAIBILITA) VALUES (22, 22, 'IVA 22%', 0)");
    sql("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA, PERCINDETRAIBILITA) VALUES (60, 22, 'IVA 22% ind.60', 60)");
    sql("INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE, NUMEROULTIMOPROTOCOLLO) VALUES ('V', 1, 'Vendite', 0)");
    // NULL here against 0 for the sales register, so both starting states of the counter are
    // present.
    sql("INSERT INTO REGIVA (CODICE, NUMERO, DESCRIZIONE, NUMEROULTIMOPROTOCOLLO) VALUES ('A', 1, 'Acquisti', NULL)");
    sql("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO, CONTROPARTITAABITUALE) VALUES ('C1', 'Rossi', '05001000001', "
        "'30001000001')");
    sql("INSERT INTO CLIENTI (CODICE, RAGSOC, CONTO) VALUES ('C2', 'Senza conto', NULL)");
    sql("INSERT INTO FORNITO (CODICE, RAGSOC, CONTO) VALUES ('F1', 'Carta', '12001000001')");
}

void Archivio::TearDown()
{
    // The module was given a bare pointer to the session, so it goes first.
    delete dm;
    dm = nullptr;
    sessione.reset();
    inst.reset();
}

void Archivio::sql(const QString &testo, const QVariantList &valori)
{
    db::Transaction tr(dm->Archivio());
    tr.start();
    db::Query q(dm->Archivio(), &tr, db::Sql::Composta(testo));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    q.exec();
    tr.commit();
}

QVariant Archivio::scalar(const QString &testo, const QVariantList &valori)
{
    // Its own transaction sees committed rows only: a number still pending in a test's transaction
    // reads as the old value.
    db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(dm->Archivio(), &tr, db::Sql::Composta(testo));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    return q.scalar();
}

void Archivio::registrazione(int codice, const QDate &data, const std::vector<Riga> &righe, const QString &tipoReg,
                             int nReg, int protocollo)
{
    // Through the registration writer, which stores whatever side and account
    // a row names, as the cases of the counts need.
    qt::Registrazione r(data);
    r.chiave(codice).numero(1).registroIva(tipoReg, nReg, protocollo);
    for (const Riga &riga : righe) {
        ledger::TPNotaMov m;
        m.Conto = riga.conto;
        m.DareAvere = riga.lato;
        m.ImportoTotale = platform::Importo::fromDouble(riga.importo);
        // A row without a VAT code passes a null string.
        m.CodiceIva = riga.codiceIva.isNull() ? QString() : riga.codiceIva.toString();
        m.Imposta = platform::Importo::fromDouble(riga.imposta);
        r.riga(m);
    }
    r.scrivi(dm->Archivio());
}

Archivio::RegistroTenuto::RegistroTenuto(const QString &archivio, const QString &tipo, int numero)
{
    db::ConnectParams cp;
    cp.database = archivio;
    altro.connect(cp);
    blocco = std::make_unique<db::Transaction>(altro, db::TransactionParams::concurrencyNoWait());
    blocco->start();
    // Setting the columns to themselves changes no data but keeps the row locked until the
    // transaction ends. If no register matches, nothing is locked.
    db::Query q(altro, blocco.get(), "UPDATE REGIVA SET CODICE=CODICE, NUMERO=NUMERO WHERE CODICE=? AND NUMERO=?");
    q.bind(0, tipo);
    q.bind(1, qint64(numero));
    q.exec();
}

Archivio::RegistroTenuto::~RegistroTenuto()
{
    // A test may already have ended the transaction to free the row.
    if (blocco->active())
        blocco->rollback();
    blocco.reset();
    altro.disconnect();
}

} // namespace lcb
