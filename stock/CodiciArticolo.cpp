// Article codes: the EAN-13 check digit, random codes handed out once each
// (RANDOMCODE), the customer-specific third code, and the useful quantity
// of an article (the stock that can be promised by the stock switches).

#include "framework/session/TTabXForm.h"
#include "stock/TDataModuleMagF.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace {
// 36 symbols, so a code of n characters has 36^n possible values: 1,296 for two characters,
// 60,466,176 for five.
const QString kAlfabeto = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// Only the first 12 characters are checked and summed; whatever follows them is ignored. For
// 400638133393 the single-weight digits give 20 and the triple-weight ones 23 x 3 = 69, total 89,
// so the digit is 1. Both failures throw before digit is assigned, so the caller's value survives.
void stock::TDataModuleMagF::CalcolaDigitEAN(const QString &codice, QString &digit)
{
    if (codice.size() < 12)
        throw std::runtime_error(
            QStringLiteral("Il codice EAN '%1' ha meno di 12 cifre").arg(codice).toStdString());
    int somma = 0;
    for (int i = 0; i < 12; ++i) {
        const QChar c = codice[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw std::runtime_error(
                QStringLiteral("'%1' non è un valore intero valido").arg(QString(c)).toStdString());
        // The 2nd, 4th, ... 12th digits count three times.
        somma += (c.unicode() - '0') * (i % 2 == 1 ? 3 : 1);
    }
    // The outer remainder matters when the sum is a multiple of ten: 10 - 0 would otherwise give
    // the two-character "10" instead of "0".
    digit = QString::number((10 - somma % 10) % 10);
}

// The digit is appended to the whole of codice, so the result is a 13-character EAN only when
// exactly 12 characters come in.
void stock::TDataModuleMagF::ApplicaDigitEAN(const QString &codice, QString &risultato)
{
    QString digit;
    CalcolaDigitEAN(codice, digit);
    risultato = codice + digit;
}

// Draws a code without looking at RANDOMCODE; uniqueness is the concern of GeneraCodiceRandom,
// which calls this once per attempt.
void stock::TDataModuleMagF::CreaCodiceRandom(int lunghezza, QString &codice)
{
    if (lunghezza < 1)
        throw std::runtime_error(
            QStringLiteral("La lunghezza di un codice casuale deve essere almeno 1 (%1)").arg(lunghezza).toStdString());
    // The process's generator, seeded once: a generator seeded from the
    // clock at each draw gives the same code to every draw of one tick.
    codice.clear();
    codice.reserve(lunghezza);
    for (int i = 0; i < lunghezza; ++i)
        codice += kAlfabeto[int(QRandomGenerator::global()->bounded(quint32(kAlfabeto.size())))];
}

// Draws codes until one is absent from RANDOMCODE, then records it there so that later draws find
// it taken. An empty codice on return means that every attempt hit an assigned code.
void stock::TDataModuleMagF::GeneraCodiceRandom(int lunghezza, QString &codice)
{
    db::Database &db = Sessione->IBDatabase1;
    bool libero = false;
    {
        Transazione2().restart();
        db::Query q(db, &Transazione2(), u"SELECT FIRST 1 1 FROM RANDOMCODE WHERE CODICE=?");
        for (int tentativo = 0; tentativo < TentativiCodiceRandom && !libero; ++tentativo) {
            CreaCodiceRandom(lunghezza, codice);
            q.bind(0, codice);
            // The query selects the constant 1, so a null scalar can only mean that no row holds
            // this code.
            libero = q.scalar().isNull();
        }
    }
    if (!libero) {
        // Every draw found its code taken: the codes of this length are
        // (nearly) used up.
        codice.clear();
        Interlocutore().Errore(QStringLiteral("Impossibile trovare un codice casuale libero di %1 caratteri: %2 tentativi "
                                 "hanno trovato codici già assegnati")
                      .arg(lunghezza)
                      .arg(TentativiCodiceRandom));
        return;
    }
    try {
        db::Query i(db, &Transazione2(),
                    u"INSERT INTO RANDOMCODE (ID, CODICE) VALUES (GEN_ID(IDRANDOMCODE, 1), ?)");
        i.bind(0, codice);
        i.exec();
        Transazione2().commitRetaining();
    } catch (const db::Error &e) {
        Interlocutore().Errore(db::messaggioPasso(QStringLiteral("Errore interno durante l'inserimento del RANDOMCODE\r"), e));
        // The insert error has already been shown, so a failure of the rollback is swallowed
        // rather than thrown at the caller.
        try {
            Transazione2().rollbackRetaining();
        } catch (const db::Error &) {
        }
    }
}

// An article that already has a third code keeps it; otherwise a new five-character one is
// reserved in RANDOMCODE. ANAMAG is only read here, so storing codice3 on the article is left to
// the caller. Under another customisation model codice3 stays as it was passed.
void stock::TDataModuleMagF::GeneraCodice3RandomDaCodice1(const QString &codice, QString &codice3)
{
    if (ModelloPersonalizzazioni != QLatin1String("KELM2012")) {
        Interlocutore().Avvisa(QStringLiteral("Attenzione: personalizzazione GeneraCodice3Random non trovata"));
        return;
    }
    Transazione2().restart();
    db::Query q(Sessione->IBDatabase1, &Transazione2(),
                u"SELECT CODICE3 FROM ANAMAG WHERE CODICE=? AND CODICE3 IS NOT NULL AND CODICE3<>''");
    q.bind(0, codice);
    if (const QVariant v = q.scalar(); !v.isNull()) {
        codice3 = v.toString();
        return;
    }
    GeneraCodiceRandom(5, codice3);
}

void stock::TDataModuleMagF::DecodificaQUtile(const QString &codice, const QString &estensione, QString &quantita)
{
    DecodificaQUtileMag(codice, estensione, MagazzinoCorrente, AperturaCorrente, quantita);
}

// Starts from the quantity present and applies each switch independently: with 10 present, 4
// preloaded and 3 pre-unloaded, SommaPrecarichi and SottraiPrescarichi together give 11. Without a
// matching row the result is the text of a default amount, not an error.
void stock::TDataModuleMagF::DecodificaQUtileMag(const QString &codice, const QString &estensione, const QString &magazzino,
                                          const QString &apertura, QString &quantita)
{
    db::Database &db = Sessione->IBDatabase1;
    // A local transaction keeps this read apart from Transazione2, whose pending state is not
    // touched.
    db::Transaction t(db, db::TransactionParams::concurrencyNoWait());
    t.start();
    // COALESCE lets a row whose extension is stored as NULL match an empty one.
    db::Query q(db, &t,
                u"SELECT QUANTITAPRESENTE, QPRECARICATA, QPRESCARICATA, ORDINIFOR, ORDINICLI, QUANTITADIFETT "
                 "FROM PROGMAG WHERE CODICE=? AND COALESCE(ESTENSIONE,'')=? AND MAGAZZINO=? AND IDAPERTURA=?");
    q.bind(0, codice);
    q.bind(1, estensione);
    q.bind(2, magazzino.trimmed());
    q.bind(3, apertura.trimmed());
    q.open();
    platform::Importo utile;
    if (!q.eof()) {
        utile = q.asImporto(0);
        if (SommaPrecarichi)
            utile += q.asImporto(1);
        if (SottraiPrescarichi)
            utile -= q.asImporto(2);
        if (SommaOrdF)
            utile += q.asImporto(3);
        if (SottraiOrdC)
            utile -= q.asImporto(4);
        if (SottraiDifettosi)
            utile -= q.asImporto(5);
    }
    t.commit();
    quantita = utile.toString();
}
