/*
 * Writes one ledger card to a CSV file through TFileCSVWrite. EsportaCSV fills the cells by
 * position, so the headings and the cell numbers must be kept in step, as must the column list
 * StPartForm passes to the Excel conversion.
 */
#include "journal/partitario/StampaPartitario.h"

#include "framework/files/FileUtil.h"
#include "platform/core/Formats.h"

#include <stdexcept>

QString TStampaPartitario::ImportoCSV(const platform::Importo &importo)
{
    QString s = importo.toCanonical();
    // 1234.5 is written as 1234,5.
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

bool TStampaPartitario::EsportaCSV(const TPartitario &p, const QString &percorso)
{
    TFileCSVWrite csv;
    csv.NomeFile = percorso;
    try {
        csv.Open(true);
        const QStringList titoli = {"CodiceInternoReg", "DataRegistrazione", "NRegistrazione", "Causale",
                                    "DescrizioneSupplementare", "Dare", "Avere", "SaldoProg", "ControPartita",
                                    "DescrizioneOperazione", "NProtocollo", "DataDocumento", "NumeroDocumento"};
        for (int i = 0; i < titoli.size(); ++i)
            csv.SetCell(i, titoli[i]);
        csv.WriteRow();
        for (const TPartitario_Riga &r : p.Righe) {
            csv.ClearRow();
            csv.SetCell(0, QString::number(r.CodiceInternoReg));
            // The opening row has no date: its cell stays empty.
            csv.SetCell(1, r.DataRegistrazione.isValid() ? fmt::dateToStr(r.DataRegistrazione) : QString());
            // A registration number of 0 is written as 0, whereas a protocol number of 0 leaves
            // its cell empty.
            csv.SetCell(2, QString::number(r.NRegistrazione));
            csv.SetCell(3, r.Causale);
            csv.SetCell(4, r.DescrizioneSupplementare);
            csv.SetCell(5, ImportoCSV(r.Dare));
            csv.SetCell(6, ImportoCSV(r.Avere));
            csv.SetCell(7, ImportoCSV(r.SaldoProg));
            csv.SetCell(8, r.ControPartita);
            csv.SetCell(9, r.DescrizioneOperazione);
            csv.SetCell(10, r.NProtocollo ? QString::number(r.NProtocollo) : QString());
            csv.SetCell(11, r.DataDocumento.isValid() ? fmt::dateToStr(r.DataDocumento) : QString());
            csv.SetCell(12, r.NumeroDocumento);
            csv.WriteRow();
        }
        csv.Close();
    } catch (const std::runtime_error &) {
        // Only runtime errors become false; other exceptions go up. A failure midway may leave a
        // partly written file behind.
        return false;
    }
    return true;
}
