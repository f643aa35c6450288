/*
 * Turns the customers' instalments still owed into reminders, stored as contacts gathered in one
 * contact list. SqlDaSegnalare narrows the view's rows to those to claim, and the preview, the
 * count and the generation all build on it, so they apply the same rule. Profilo reads the
 * wording; Genera fills it for each row through CompilaSegnalazione and writes the contact and its
 * place in the list. Its writes share one transaction, committed after the last row.
 */
#include "schedule/SegnalazioniScadenze.h"

#include "platform/core/Importo.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"

#include <QDateTime>

namespace schedule {

namespace {

// Zeros are cut only after a decimal point: "12.500" becomes "12,5" and "100.000" becomes "100",
// while "100" has no point and keeps its zeros.
QString numeroInTesto(QString s)
{
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

// A null gives an empty text, so its placeholder simply disappears from the reminder.
QString valoreInTesto(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    // The program's own types get their ids when they are registered, so they cannot be case
    // labels and are tested before the switch.
    if (v.userType() == qMetaTypeId<db::Decimal>())
        return numeroInTesto(v.value<db::Decimal>().toString());
    // An amount reads as the program shows money: "3.806,40".
    if (v.userType() == qMetaTypeId<platform::Importo>())
        return v.value<platform::Importo>().format(QStringLiteral("#,##0.00"));
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Fixed notation avoids exponents, and the padding zeros are then cut: 0.1 is written
        // "0.1000000000" and ends as "0,1".
        return numeroInTesto(QString::number(v.toDouble(), 'f', 10));
    default:
        return v.toString();
    }
}

} // namespace

// Placeholders are column names between angle brackets, matched with their case. With NUMERORATA 2
// and NOTE null, "Rata <NUMERORATA><NOTE>" becomes "Rata 2". A name that matches no column stays
// in the text as it was typed.
QString CompilaSegnalazione(const QString &testo, const QStringList &colonne, const std::vector<QVariant> &valori)
{
    QString r = testo;
    for (int i = 0; i < colonne.size() && size_t(i) < valori.size(); ++i)
        r.replace(QLatin1Char('<') + colonne.at(i) + QLatin1Char('>'), valoreInTesto(valori[size_t(i)]),
                  Qt::CaseSensitive);
    return r;
}

QStringList SegnalazioniScadenze::SqlDaSegnalare(const SqlVista &sql)
{
    // The state is the live instalment's: a snapshot's row may be older
    // than a collection or a grouping made since. A reminder claims what
    // the customer owes: a credit note's instalment, or one whose amount is
    // not above zero (a group netted to nothing or less), is the firm's
    // debt and stays out.
    QStringList r{QStringLiteral("SELECT"), QStringLiteral("  V.*"), QStringLiteral("FROM"), QStringLiteral("  (")};
    // The view must give CODICEINTERNO, the link to the live row; an instalment deleted since the
    // view's copy finds none and drops out. Members of a group are excluded, while its head, whose
    // link is negative, passes. PAGATO 1 and 3 are settled, but 2, a bill still unpaid, is
    // claimed. A null amount fails the test >0.
    r << sql.righe << QStringLiteral("  ) V") << QStringLiteral("WHERE")
      << QStringLiteral("  EXISTS (SELECT 1 FROM SCADCLI S WHERE S.CODICEINTERNO=V.CODICEINTERNO")
      << QStringLiteral("    AND COALESCE(S.RAGGRUPPATO,0)=0 AND COALESCE(S.CODICEINTRAGGRUPP,0)<=0")
      << QStringLiteral("    AND COALESCE(S.TIPODOC,0)<>1 AND S.IMPORTORATA>0")
      << QStringLiteral("    AND COALESCE(S.PAGATO,0) NOT IN (1,3))");
    return r;
}

// The outer alias lets the filtered rows be named as SCADCLI, like the table. Only the text is
// returned: whoever runs it must bind the view's parameters.
db::Sql SegnalazioniScadenze::SqlAnteprima(const SqlVista &sql)
{
    QStringList r{QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"), QStringLiteral("  (")};
    r << SqlDaSegnalare(sql) << QStringLiteral("  ) SCADCLI");
    return db::Sql::Composta(r.join(QLatin1Char('\n')));
}

// Returns no value when the id does not exist. The texts are copied before the query closes, and
// the read has a short transaction of its own.
std::optional<ProfiloSegnalazione> SegnalazioniScadenze::Profilo(int id)
{
    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(m_db, &tr, u"SELECT TITOLO, DESCRIZIONE, TESTO FROM FRASISEGNALAZSCAD WHERE ID=?");
    q.bind(0, id);
    q.open();
    std::optional<ProfiloSegnalazione> r;
    if (!q.eof())
        r = ProfiloSegnalazione{q.asString(QStringLiteral("TITOLO")), q.asString(QStringLiteral("DESCRIZIONE")),
                                q.asString(QStringLiteral("TESTO"))};
    q.close();
    tr.commit();
    return r;
}

// Counts in its own transaction, so the figure can be out of date when Genera runs.
int SegnalazioniScadenze::Conteggio()
{
    db::Transaction tr(m_db, db::TransactionParams::readCommitted());
    tr.start();
    db::Query c(m_db, &tr,
                db::Sql::Composta(QStringLiteral("SELECT COUNT(*) AS TOT FROM (\n") + SqlDaSegnalare(m_sql).join(QLatin1Char('\n')) +
                    QStringLiteral("\n)")));
    legaParametri(c, m_sql.parametri);
    const int n = c.scalar().toInt();
    tr.commit();
    return n;
}

// Writes the list first, then a contact and a list member for each instalment, and returns the
// list's id. `conteggio` serves the progress percentage alone; the rows written are those the
// query finds. A database error in one of the writes leaves as ErroreSegnalazioni, before the
// commit is reached.
int32_t SegnalazioniScadenze::Genera(int utente, const QString &titolo, const ProfiloSegnalazione &profilo,
                                     int conteggio, const std::function<void(int)> &progresso)
{
    db::Database &a = m_db;
    const QString &descrizione = profilo.descrizione;
    const QString &testo = profilo.testo;
    int32_t idLista = 0;
    db::WriteScope w(a);
    db::Transaction &t = w.transaction();
    try {
        // The id is drawn beforehand because the members need it too. Firebird does not take
        // generator values back on a rollback, so a failed run leaves gaps in the numbers.
        idLista = int32_t(a.nextGeneratorValue(QStringLiteral("IDCONTATT_LISTECOUNTER"), 1, &t));
        db::Query l(a, &t,
                    u"INSERT INTO CONTATT_LISTE(ID, DATAORA, OPERATORE, TITOLO) VALUES "
                     "(?, CURRENT_TIMESTAMP, ?, ?)");
        l.bind(0, idLista);
        l.bind(1, utente);
        // Apostrophes become acute accents in the stored title ("L'elenco" is saved as
        // "L´elenco"); the copy is there because replace changes its string in place.
        l.bind(2, QString(titolo).replace(QLatin1Char('\''), QChar(0x00B4)));
        l.exec();
    } catch (const db::Error &e) {
        throw ErroreSegnalazioni(db::messaggioPasso(QStringLiteral("Errore interno durante la creazione della lista contatti segnalazioni:\r"), e));
    }
    // Prepared once and bound again for each row. Line and colour are looked up by the description
    // SEGNALAZIONI and stay null if LINCON has no such row. The time is padded to two digits, as
    // in "09:05", and the contact ends one minute after it starts.
    db::Query contatto(
        a, &t,
        
            u"INSERT INTO CONTATT(CODICE, LINEA, DATACONTATTO, ORACONTATTO, OPERATORE, DESTINATARIO, CLIFOR, "
            "CODICECLIFOR, RAGSOC, TITOLO, NOTE, PRATICA, OP1, OP2, CODICEDESTPERRAGG, COLORE, INIZIOCONTATTO, "
            "FINECONTATTO) VALUES (:CODICE, (SELECT FIRST 1 CODICE FROM LINCON WHERE DESCRIZIONE='SEGNALAZIONI'), "
            "CURRENT_DATE, LPAD(EXTRACT(HOUR FROM CURRENT_TIME),2,'0')||':'||"
            "LPAD(EXTRACT(MINUTE FROM CURRENT_TIME),2,'0'), (SELECT DESCRIZIONE FROM OPERATOR WHERE CODICE=:OPA), "
            "(SELECT DESCRIZIONE FROM OPERATOR WHERE CODICE=:OPB), 'C', :CODICECLIFOR, "
            "(SELECT RAGSOC FROM CLIENTI WHERE CODICE=:CLIENTE), :TITOLO, :NOTE, :PRATICA, :OP1, :OP2, :DEST, "
            "(SELECT FIRST 1 COLORE FROM LINCON WHERE DESCRIZIONE='SEGNALAZIONI'), CURRENT_TIMESTAMP(0), "
            "DATEADD(1 MINUTE TO CURRENT_TIMESTAMP(0)))");
    db::Query membro(a, &t,
                     u"INSERT INTO CONTATT_LISTE_DETT(ID, IDLISTA, CODICECONTATTO) VALUES "
                      "(GEN_ID(IDCONTATT_LISTE_DETTCOUNTER,1), ?, ?)");
    // The filter runs again here, so an instalment whose payment was committed between the count
    // and this transaction gets no reminder.
    db::Query righe(a, &t, db::Sql::Composta(SqlDaSegnalare(m_sql).join(QLatin1Char('\n'))));
    legaParametri(righe, m_sql.parametri);
    righe.open();
    QStringList colonne;
    // These names are what the placeholders in the text are matched against, in the same order as
    // the values of each row.
    for (const db::FieldInfo &f : righe.fields())
        colonne << f.name;
    const int iPersona = righe.fieldIndex(QStringLiteral("CODICEPERSONA"));
    const int iChiave = righe.fieldIndex(QStringLiteral("CODICEINTERNO"));
    int fatte = 0;
    for (; !righe.eof(); righe.next()) {
        // Reported before the row is written: with a count of 4 the steps are 0, 25, 50 and 75. A
        // count of 0 gives 0 and avoids the division.
        if (progresso)
            progresso(conteggio > 0 ? int(qRound(100.0 * fatte / conteggio)) : 0);
        const std::vector<QVariant> riga = righe.row();
        // The key is used only in the error messages, so a view without that column would leave it
        // empty.
        const QString chiave = iChiave >= 0 ? riga[size_t(iChiave)].toString() : QString();
        const QVariant persona = iPersona >= 0 ? riga[size_t(iPersona)] : QVariant();
        QString codice;
        try {
            // Drawn here and not in the INSERT, since the list member below refers to the same
            // contact.
            codice = QString::number(a.nextGeneratorValue(QStringLiteral("CODICECONTATTCOUNTER"), 1, &t));
            // The number is padded to eight digits, 57 giving PRAUTO00000057; a longer one is kept
            // whole.
            const QString pratica =
                QStringLiteral("PRAUTO") +
                QString::number(a.nextGeneratorValue(QStringLiteral("PRAUTOCOUNTER"), 1, &t))
                    .rightJustified(8, QLatin1Char('0'));
            contatto.bind(QStringLiteral("CODICE"), codice);
            contatto.bind(QStringLiteral("OPA"), QString::number(utente));
            contatto.bind(QStringLiteral("OPB"), QString::number(utente));
            contatto.bind(QStringLiteral("CODICECLIFOR"), persona);
            contatto.bind(QStringLiteral("CLIENTE"), persona);
            contatto.bind(QStringLiteral("TITOLO"), descrizione.isEmpty() ? QVariant() : QVariant(descrizione));
            // An empty text is stored as null; otherwise the placeholders are filled from this
            // row's values.
            contatto.bind(QStringLiteral("NOTE"), testo.isEmpty()
                                                      ? QVariant()
                                                      : QVariant(CompilaSegnalazione(testo, colonne, riga)));
            contatto.bind(QStringLiteral("PRATICA"), pratica);
            contatto.bind(QStringLiteral("OP1"), utente);
            contatto.bind(QStringLiteral("OP2"), utente);
            contatto.bind(QStringLiteral("DEST"), QString::number(utente));
            contatto.exec();
        } catch (const db::Error &e) {
            throw ErroreSegnalazioni(db::messaggioPasso(QStringLiteral("Errore interno durante la creazione della "
                                                                       "segnalazione per la scadenza cod. int. ") +
                                                            chiave + QStringLiteral(":\r"),
                                                        e));
        }
        // A separate try, so that the message tells a failure in the list from one in the contact.
        try {
            membro.bind(0, idLista);
            membro.bind(1, codice);
            membro.exec();
        } catch (const db::Error &e) {
            throw ErroreSegnalazioni(db::messaggioPasso(QStringLiteral("Errore interno durante la compilazione della "
                                                                       "lista contatti per la scadenza cod. int. ") +
                                                            chiave + QStringLiteral(":\r"),
                                                        e));
        }
        ++fatte;
    }
    // The cursor is closed before its transaction ends. With no instalment to claim the loop does
    // not run, and the list is committed empty.
    righe.close();
    w.commit();
    return idLista;
}

} // namespace schedule
