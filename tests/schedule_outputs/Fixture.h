/*
 * Gives the tests of the schedule outputs short calls that write a setting, a customer or an
 * editing-session instalment as plain SQL rows, so that each test names just the values it is
 * about and takes the rest from fixed texts and default arguments.
 */
#pragma once
// The schedule outputs' fixture: the schedule's own, with customers and
// editing-session rows written straight into the archive.

#include "tests/schedule/Fixture.h"

class OutputsTest : public ScheduleTest {
protected:
    // A company setting, seen by the session's next reads.
    void imposta(const QString &nome, const QString &valore)
    {
        impostazione(nome, valore);
        // Closes the transaction the setting was written in, so that the session's next read
        // starts a new one instead of going on with what it saw before.
        sessione->IBTransaction1.commit();
    }
    void cliente(const QString &codice, const QString &ragSoc, const QString &pi, const QString &piEstera,
                 const QString &cf, const QString &banca, const QString &abi, const QString &cab)
    {
        // An empty text is bound as NULL, so a test leaves a column unset by passing an empty
        // string. The code and the name skip this and are bound as given.
        auto n = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        sql("INSERT INTO CLIENTI (CODICE, RAGSOC, PI, PIESTERA, CF, DESCRIZIONEBANCA, CODICEBANCAABI, "
            "CODICESPORTELLOCAB, INDIRIZZO, CAP, CITTA, PROVINCIA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Via Roma 1', "
            "'20121', 'Milano', 'MI')",
            {codice, ragSoc, n(pi), n(piEstera), n(cf), n(banca), n(abi), n(cab)});
    }
    // One instalment of session `sessione`: document "D<key>" of
    // 01/12/2026, instalment 1, 100.
    void editasca(int sessione, int chiave, const QVariant &persona, const QString &abi, const QString &cab,
                  const QVariant &alternativo = QVariant(), const QString &descrizioneBanca = QString(),
                  int nriga = 0, int tipodoc = 0, const QVariant &importo = 100.0)
    {
        auto n = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        // With nriga left at 0 the row number is the key: key 7 gives NRIGA 7 and document "D7".
        sql("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NRIGA, DATADOCUMENTO, NUMERODOCUMENTO, "
            "NUMERORATA, CODICEPERSONA, CODICEPERSONAALTERNATIVO, DATASCADENZA, IMPORTORATA, DESCRIZIONEBANCA, "
            "CODICEBANCAABI, CODICESPORTELLOCAB, TIPODOC) VALUES (?, ?, ?, '2026-12-01', ?, 1, ?, ?, '2027-01-31', ?, "
            "?, ?, ?, ?)",
            {sessione, chiave, nriga ? nriga : chiave, QStringLiteral("D%1").arg(chiave), persona, alternativo,
             importo, n(descrizioneBanca), n(abi), n(cab), tipodoc});
    }
};
