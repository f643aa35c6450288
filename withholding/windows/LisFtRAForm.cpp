/*
 * Shows a dialog with one supplier's withholding invoices that await payment and hands back single
 * columns of the chosen one. The constructor builds the grid and the buttons, then runs the query
 * with the supplier as its parameter, so the rows are read before the dialog appears. The getters
 * go through valore, which takes the grid's current row and reads that row from the dataset. On an
 * empty list they give back empty values, and EsistonoFatture tells a caller that case apart.
 */
#include "withholding/windows/LisFtRAForm.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "framework/dialogs/Dialogs.h"
#include "ledger/TDataModuleQuadrel.h"
#include "withholding/FattureRitenute.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace withholding {

namespace {
constexpr int kSituazioneGriglia = 62;
} // namespace

db::Sql TLisFtRAForm::TestoQuery() { return withholding::FattureRitenute::TestoNonPagate(); }

TLisFtRAForm::TLisFtRAForm(QWidget *owner, ledger::TDataModuleQuadrel *dm, const QString &fornitore) : QDialog(owner)
{
    setObjectName(QStringLiteral("LisFtRAForm"));
    TTabXForm *s = dm->Sessione();
    setWindowTitle(QStringLiteral("Lista fatture cont ritenute d'acconto - Utente: ") + s->GetNomeUser() +
                   QStringLiteral(" - Ditta: ") + s->DittaCorrente);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\DRUBOVA.ICO"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Selezionare la fattura da riportare nella registrazione:"), this));
    v->addWidget(new QLabel(QStringLiteral("Lista delle fatture presenti nello scadenzario Fatture con Ritenuta "
                                           "D'Acconto che non hanno\r\nun movimento di pagamento registrato in "
                                           "contabilità."),
                            this));
    QueryAntep = new grid::QXVDataset(s->IBDatabase1, &s->IBTransaction1, this);
    Griglia = new grid::TQXVGrid(this);
    Griglia->setObjectName(QStringLiteral("GridLisFtRA"));
    Griglia->CodiceProgetto = 519;
    Griglia->setSituazione(dm->Situazione(kSituazioneGriglia));
    // The list keeps the statement's order (date, number): the grid adds none.
    Griglia->OrderBy = false;
    Griglia->Utente = s->GetNumUser();
    Griglia->NomeTabella = QStringLiteral("FATTRA");
    Griglia->TabellaPiccola = true;
    Griglia->DirectoryBin = s->GetV(QStringLiteral("BinDir"));
    Griglia->Ditta = s->DittaCorrente;
    Griglia->setSorgenteDati(QueryAntep);
    v->addWidget(Griglia, 1);
    auto *h = new QHBoxLayout;
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Annulla"), this);
    h->addStretch();
    h->addWidget(ButtonOk);
    h->addWidget(ButtonCancel);
    v->addLayout(h);
    // Ok accepts the dialog without looking at the selection, so it also closes an empty list; the
    // getters then return empty values.
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before open() below, so the first opening already triggers it. It makes row 0
    // current unless a row is current already, which gives Ok a row without a click.
    connect(QueryAntep, &grid::QXVDataset::opened, this, [this] {
        if (!Griglia->currentIndex().isValid() && Griglia->modello()->rowCount() > 0)
            Griglia->setCurrentIndex(Griglia->modello()->index(0, 0));
    });
    resize(1000, 420);
    // The order counts: the statement first, then its FORNITORE parameter, then open(), which
    // needs both.
    QueryAntep->setSql(TestoQuery());
    QueryAntep->params.insert(QStringLiteral("FORNITORE"), fornitore);
    QueryAntep->open();
}

TLisFtRAForm::~TLisFtRAForm() = default;

bool TLisFtRAForm::EsistonoFatture() const { return QueryAntep->isOpen() && QueryAntep->fetchedCount() > 0; }

QVariant TLisFtRAForm::valore(const char *colonna) const
{
    // A closed or empty dataset ends here with an invalid QVariant, so the row(i) below has at
    // least row 0 to read.
    if (!EsistonoFatture())
        return {};
    // The grid's row number is used directly as the dataset's row number. With no current row,
    // row() is -1 and the first invoice is taken instead; so is an index past the fetched rows.
    int i = Griglia->currentIndex().row();
    if (i < 0 || i >= QueryAntep->fetchedCount())
        i = 0;
    const int c = QueryAntep->fieldIndex(QString::fromLatin1(colonna));
    // A column the query does not return gives an invalid QVariant, the same answer as an empty
    // list.
    return c < 0 ? QVariant() : QueryAntep->row(i)[size_t(c)];
}

QString TLisFtRAForm::GetIDFattura() const
{
    // An empty string means no invoice, while an ID of 0 would read "0".
    const QVariant v = valore("ID");
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

QDate TLisFtRAForm::GetDataFattura() const { return valore("DATAFATTURA").toDate(); }

QString TLisFtRAForm::GetNumeroFattura() const { return valore("NUMEROFATTURA").toString(); }

platform::Importo TLisFtRAForm::GetImportoDaPagare() const
{
    const QVariant v = valore("IMPORTODAPAGARE");
    return v.isNull() ? platform::Importo() : db::toImporto(v);
}

QDate TLisFtRAForm::GetDataPagamento() const { return valore("DATAPAGAMENTO").toDate(); }

} // namespace withholding
