#pragma once
// The list of one supplier's withholding rows that have no payment entry in
// the journal yet: the journal-entry window picks from it the invoice a
// payment settles.

#include "platform/core/Importo.h"
#include "platform/db/Sql.h"

#include <QDate>
#include <QDialog>

class QPushButton;
namespace ledger { class TDataModuleQuadrel; }
class TTabXForm;
namespace grid {
class QXVDataset;
class TQXVGrid;
} // namespace grid

namespace withholding {

class TLisFtRAForm : public QDialog {
    Q_OBJECT
public:
    // `fornitore` as stored (apostrophes already "´").
    TLisFtRAForm(QWidget *owner, ledger::TDataModuleQuadrel *dm, const QString &fornitore);
    ~TLisFtRAForm() override;

    bool EsistonoFatture() const;
    QString GetIDFattura() const;
    QDate GetDataFattura() const;
    QString GetNumeroFattura() const;
    // Total less withholding less ENASARCO, as the query computes it.
    platform::Importo GetImportoDaPagare() const;
    QDate GetDataPagamento() const;

    // The list's statement (tests read it).
    static db::Sql TestoQuery();

    grid::QXVDataset *QueryAntep;
    grid::TQXVGrid *Griglia;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    QVariant valore(const char *colonna) const;
};

} // namespace withholding
