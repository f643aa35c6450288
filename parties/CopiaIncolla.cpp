/*
 * Writes a record as tagged text and turns such a text back into the values of a new record.
 * ComponiIncolla first looks for a value under the window's columns, then walks ColonneIncolla and
 * adds one entry per column, NULL where nothing may or can be taken over. The result is matched to
 * the INSERT by position, so the column lists and the values must keep the same order. Nothing is
 * written to the archive here; the caller looks at vuoto and errore before it uses valori.
 */
#include "parties/CopiaIncolla.h"

#include "framework/session/DatabaseOpen.h"
#include "parties/TDataModuleCliForF.h"
#include "platform/core/Formats.h"

#include <QDate>

namespace parties {

// The pair CITTA and Roma gives <CITTA>Roma</CITTA> and CR LF. Nothing is escaped, so a value that
// itself contains its closing tag is cut there when it is read back.
QString TestoRitaglio(const std::vector<std::pair<QString, QString>> &valori)
{
    QString t;
    for (const auto &[colonna, valore] : valori)
        t += QLatin1Char('<') + colonna + QLatin1Char('>') + valore + QStringLiteral("</") + colonna +
             QStringLiteral(">\r\n");
    return t;
}

// The two lists differ in content and order, for example MODELLO101 for customers and MODELLO102
// for suppliers. A column added here needs the same place in the INSERT, and an entry in
// ComponiIncolla's lists if it is a decimal or a date.
const QStringList &ColonneIncolla(bool clienti)
{
    static const QStringList c{
        "CONTO", "RAGSOC", "DESCRIZIONESINTETICA", "NATURAGIURIDICA", "INDIRIZZO", "CAP", "CITTA", "PROVINCIA",
        "NAZIONE", "CODICEPAESE", "TIPOPAESE", "TELEFONO1", "TELEFONO2", "FAX", "PI", "CF", "PIESTERA",
        "CODICEPAGAMENTO", "CODICEBANCA", "AGENTE", "TIPOPREZZO", "PERCSCONTO", "ALLEGATOIVA", "MODELLO101",
        "NUMPROTLETTESIVA", "DATALETTESIVA", "NUMPROTINTLETTESIVA", "DATAREGLETTESIVA", "TIPOIVA", "CODIVAABITUALE",
        "SPESEINCASSO", "NOTE", "NUMEROFATTURE", "SALDO", "CONTROPARTITAABITUALE", "DATAULTIMOAGGIORNAMENTO",
        "DESCRIZIONEBANCA", "CODICEBANCAABI", "CODICESPORTELLOCAB", "NCONTOCORRENTE", "CLASSIFICAZIONE1",
        "CLASSIFICAZIONE2", "DRAGSOC1", "DINDIRIZZO1", "DCAP1", "DCITTA1", "DPROVINCIA1", "DNAZIONE1",
        "DCODICEPAESE1", "DTIPOPAESE1", "DRAGSOC2", "DINDIRIZZO2", "DCAP2", "DCITTA2", "DPROVINCIA2", "DNAZIONE2",
        "DCODICEPAESE2", "DTIPOPAESE2", "VETTOREABITUALE", "INFO1", "INFO2", "INFO3", "INFO4", "INFO5", "INFO6",
        "INFO7", "INFO8", "INFO9", "INFO10", "INFO11", "INFO12", "INFO13", "CIN", "EMAIL", "CODICEIBAN",
        "MAILFATTURAZIONE", "MAILORDINI", "NSBANCA", "CLIENTEDISABILITATO", "FIDOCONCESSO", "ZONA"};
    static const QStringList f{
        "CONTO", "RAGSOC", "DESCRIZIONESINTETICA", "NATURAGIURIDICA", "INDIRIZZO", "CAP", "CITTA", "PROVINCIA",
        "NAZIONE", "CODICEPAESE", "TIPOPAESE", "TELEFONO1", "TELEFONO2", "FAX", "PI", "CF", "PIESTERA",
        "CODICEPAGAMENTO", "CODICEBANCA", "ALLEGATOIVA", "MODELLO102", "CODIVAABITUALE", "NUMEROFATTURE", "SALDO",
        "CONTROPARTITAABITUALE", "DATAULTIMOAGGIORNAMENTO", "DESCRIZIONEBANCA", "CODICEBANCAABI",
        "CODICESPORTELLOCAB", "NCONTOCORRENTE", "ESISTERITENUTAACC", "CLASSIFICAZIONE1", "CLASSIFICAZIONE2",
        "DRAGSOC1", "DINDIRIZZO1", "DCAP1", "DCITTA1", "DPROVINCIA1", "DNAZIONE1", "DCODICEPAESE1", "DTIPOPAESE1",
        "DRAGSOC2", "DINDIRIZZO2", "DCAP2", "DCITTA2", "DPROVINCIA2", "DNAZIONE2", "DCODICEPAESE2", "DTIPOPAESE2",
        "NOTE", "INFO1", "INFO2", "INFO3", "INFO4", "INFO5", "INFO6", "INFO7", "INFO8", "INFO9", "INFO10", "INFO11",
        "CIN", "EMAIL", "CODICEIBAN", "MAILFATTURAZIONE", "MAILORDINI"};
    return clienti ? c : f;
}

const QStringList &ColonneDeiConti()
{
    static const QStringList c{"CONTO", "SALDO", "NUMEROFATTURE"};
    return c;
}

Incolla ComponiIncolla(bool clienti, const QString &testo, const QStringList &colonneDataset)
{
    Incolla r;
    r.vuoto = true;
    // Looks at the window's columns, not at those of the paste: a text that holds just a CONTO is
    // not empty, though its CONTO is then left out.
    for (const QString &c : colonneDataset)
        if (!TDataModuleCliForF::EstraiValore(testo, c).isEmpty())
            r.vuoto = false;
    if (r.vuoto)
        return r;
    const QStringList decimali = clienti ? QStringList{"PERCSCONTO", "SALDO", "INFO2", "INFO6", "INFO7", "INFO8",
                                                       "FIDOCONCESSO"}
                                         : QStringList{"SALDO", "INFO6", "INFO8"}; // the suppliers' INFO7 is text
    const QStringList date = clienti ? QStringList{"DATALETTESIVA", "DATAREGLETTESIVA", "DATAULTIMOAGGIORNAMENTO"}
                                     : QStringList{"DATAULTIMOAGGIORNAMENTO"};
    const QStringList &colonne = ColonneIncolla(clienti);
    for (const QString &c : colonne) {
        // Three cases end as NULL: the window's table lacks the column, the column belongs to the
        // books, or the text has no value for it.
        QString v = colonneDataset.contains(c) && !ColonneDeiConti().contains(c) ? TDataModuleCliForF::EstraiValore(testo, c)
                                                                                  : QString();
        if (v.isEmpty()) {
            // The NULL holds the column's place; skipping it would shift every later value into
            // the wrong column.
            r.valori << QVariant();
            continue;
        }
        v = session::ApiceAcuto(v);
        if (date.contains(c)) {
            const QDate d = fmt::strToDate(v.trimmed());
            if (!d.isValid()) {
                // Stops at the first bad date, so valori is shorter than the column list and must
                // not be written.
                r.errore = QStringLiteral("'") + v + QStringLiteral("' non è una data valida");
                return r;
            }
            r.valori << d;
        } else if (decimali.contains(c)) {
            // The decimal stays a text with a point: "12,5" is passed on as "12.5".
            r.valori << v.replace(QLatin1Char(','), QLatin1Char('.'));
        } else {
            r.valori << v;
        }
    }
    return r;
}

} // namespace parties
