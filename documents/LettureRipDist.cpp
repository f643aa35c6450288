/*
 * Gathers what is needed to explode a kit, using only reads made in the caller's transaction. The
 * components come from DISTINT in row order, and each is completed from ANAMAG with its supplier's
 * code and from FORNITO with the supplier's name. A missing article or supplier does not drop the
 * component: its supplier fields just stay unset.
 */
#include "documents/LettureRipDist.h"

#include "platform/db/Database.h"

namespace documents {

// The kit's extension is compared with null read as '0', so a kit without extension must be asked
// for with "0", not with an empty string. The component's article uses the other convention, null
// read as empty.
std::vector<ComponenteDistinta> LettureRipDist::Componenti(db::Database &arch, db::Transaction &tr,
                                                           const QString &codice, const QString &estensione)
{
    db::Query distinta(arch, &tr,
                       u"SELECT CODICECOMPONENTE, ESTENSIONECODICECOMP, QUANTITACOMPONENTE, "
                        "DESCRIZIONECOMPONENTE, PREZZO, NOSTAMPAFT FROM DISTINT "
                        "WHERE CODICEARTICOLO=? AND COALESCE(ESTENSIONECODICE,'0')=? ORDER BY NRIGA");
    db::Query articolo(arch, &tr,
                       u"SELECT FORNITORE FROM ANAMAG WHERE CODICE=? AND COALESCE(ESTENSIONE,'')=?");
    db::Query fornitore(arch, &tr, u"SELECT RAGSOC FROM FORNITO WHERE CODICE=?");
    distinta.bind(0, codice);
    distinta.bind(1, estensione);
    std::vector<ComponenteDistinta> out;
    for (distinta.open(); !distinta.eof(); distinta.next()) {
        ComponenteDistinta c;
        c.codice = distinta.asString(QStringLiteral("CODICECOMPONENTE"));
        c.estensione = distinta.asString(QStringLiteral("ESTENSIONECODICECOMP"));
        c.quantita = distinta.asImporto(QStringLiteral("QUANTITACOMPONENTE"));
        c.descrizione = distinta.asString(QStringLiteral("DESCRIZIONECOMPONENTE"));
        c.prezzo = distinta.asImporto(QStringLiteral("PREZZO"));
        c.noStampaFt = int(distinta.asInt(QStringLiteral("NOSTAMPAFT")));
        // The two lookups are built once and bound again for each component, so each is closed
        // before the next round opens it.
        articolo.bind(0, c.codice);
        articolo.bind(1, c.estensione);
        articolo.open();
        if (!articolo.eof())
            c.codiceFornitore = articolo.asString(QStringLiteral("FORNITORE"));
        articolo.close();
        // fornitoreTrovato separates a code with no supplier behind it from a supplier whose name
        // is empty.
        if (!c.codiceFornitore.isEmpty()) {
            fornitore.bind(0, c.codiceFornitore);
            fornitore.open();
            if (!fornitore.eof()) {
                c.fornitoreTrovato = true;
                c.ragioneSociale = fornitore.asString(QStringLiteral("RAGSOC"));
            }
            fornitore.close();
        }
        out.push_back(std::move(c));
    }
    return out;
}

QString LettureRipDist::NoteTecnicheCliente(db::Database &arch, db::Transaction &tr, const QString &cliente)
{
    db::Query q(arch, &tr, u"SELECT NOTETECNICHE FROM CLIENTI WHERE CODICE=?");
    q.bind(0, cliente);
    return q.scalar().toString();
}

} // namespace documents
