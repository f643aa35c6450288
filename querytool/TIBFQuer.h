#pragma once

#include "platform/db/Database.h"
#include "querytool/CatalogoQuery.h"
#include "querytool/Composizione.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace querytool {

// The helper that composes the SQL of the rows and keeps the display codes
// of the result columns.
class TIBFQuer {
public:
    TIBFQuer(CatalogoQuery &catalogo, const QString &tabellaPrincipale);

    QString tabellaPrincipale() const { return m_tabella; }

    // The SELECT of the rows whose Numero lies from `primo` to `ultimo`.
    // Throws ErroreComposizione.
    Composta Interroga(const Righe &righe, int primo, int ultimo);
    // The statement of the whole list: one SELECT, or with `unione` the
    // side-by-side parts joined by UNION.
    Composta EseguiInterrogazione(const Righe &righe, bool unione);

    // The kind of a row's column: "L.COLONNA" in the table joined with the
    // letter L above it, else the main table's column; nothing when unknown.
    std::optional<db::FieldKind> DeterminaTipoCampo(const Righe &righe, const QString &nome);

    // Display codes, one per result column (0-based), abcde: a descending,
    // bc the place in the sort key, d a total, e the grouping style.
    std::vector<int> Codici;
    int codice(int colonna) const;
    void setCodice(int colonna, int valore);
    static int EstraiPosizioneOrdinamento(int codice);
    bool ControlloSuTotali(int colonna) const;
    int TipoRaggruppamento(int colonna) const;
    void AggTipoRaggruppamento(int colonna, QChar cifra);
    // The ORDER BY lines the codes ask for over a result of `colonne`
    // columns (column numbers from 1; every key DESC when descending);
    // empty when no column is in the key.
    QStringList RigheOrderBy(int colonne) const;

private:
    std::optional<db::FieldKind> tipoColonna(const Righe &righe, const QString &nome, const QString &rigaNome);
    QString colonnaCondizione(const Righe &righe, const QString &nome, const QString &rigaNome);
    // A condition in parentheses on the column `nome`, its typed dates made
    // the engine's.
    QString dateDigitate(const Righe &righe, const QString &nome, const QString &condizione);
    QString testSottostringa(const Righe &righe, const QString &nome, const QString &testo, QVariantList &valori);
    CatalogoQuery *m_cat;
    QString m_tabella;
};

} // namespace querytool
