/*
 * Edits the row list in place. Adding freezes the first part's shown fields and appends a copy
 * behind a separator; removing cuts from the end back to the previous marker. Both find the parts
 * by their marker rows alone, so row order matters.
 */
#include "querytool/Affiancate.h"

namespace querytool {

QString MessaggioNessunCampo() { return QStringLiteral("Selezionare almeno un campo da visualizzare!"); }

bool AggiungiParteAffiancata(Righe &righe, const QString &tabella)
{
    bool mostrato = false;
    for (const RigaQuery &r : righe)
        mostrato = mostrato || r.Mostra == mostra::Mostrato;
    if (!mostrato)
        return false;
    // Copied before the freeze below, so the first added part still has its fields shown.
    const Righe copia = righe;
    for (RigaQuery &r : righe) {
        if (r.Mostra == mostra::Mostrato)
            r.Mostra = mostra::Congelato;
        if (r.Mostra == mostra::Blocco)
            break;
    }
    // Numbering goes on from the highest in use: after 5, the separator takes 6 and the copies
    // start at 7.
    int numero = NuovoNumero(righe);
    righe.push_back({numero++, tabella, mostra::LeftJoin, QStringLiteral("UNION")});
    for (const RigaQuery &r : copia) {
        // Joined tables stay joined in the new part (a table row made a
        // bare "UNION" row would leave its links pointing nowhere).
        RigaQuery n = r;
        n.Numero = numero++;
        if (r.Mostra == mostra::Blocco) {
            n.Condizione = QStringLiteral("UNION");
        }
        righe.push_back(n);
        if (r.Mostra == mostra::Blocco)
            break;
    }
    return true;
}

bool TogliParteAffiancata(Righe &righe)
{
    for (size_t i = righe.size(); i-- > 0;)
        if (righe[i].Mostra == mostra::Blocco) {
            // The last part's own marker goes first, or the loop below would stop on it at once.
            righe.erase(righe.begin() + std::ptrdiff_t(i));
            break;
        }
    while (!righe.empty() && righe.back().Mostra != mostra::Blocco)
        righe.pop_back();
    if (!righe.empty() && righe.back().Condizione == QLatin1String("UNION"))
        return true;
    for (RigaQuery &r : righe)
        if (r.Mostra == mostra::Congelato)
            r.Mostra = mostra::Mostrato;
    return false;
}

} // namespace querytool
