/*
 * Sums one numeric column of a query result and shows the total in a message. The constructor
 * lists the numeric columns and remembers their positions; calcola() maps the chosen entry back to
 * a column and runs the sum through EseguiConAnnulla. The dialog stays open afterwards, so another
 * column can be summed.
 */
#include "querytool/windows/TSommaForm.h"
#include "querytool/windows/PulsantiDialoghi.h"
#include "querytool/windows/TAttesaQueryForm.h"
#include "querytool/RisultatoQuery.h"

#include "framework/util/Utils.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace querytool {

using namespace dialoghi;

// risultato is kept by address, not copied, so it has to outlive the dialog.
TSommaForm::TSommaForm(QWidget *owner, RisultatoQuery &risultato) : TDialogoQuery(owner), m_r(&risultato)
{
    setObjectName(QStringLiteral("TSommaForm"));
    setWindowTitle(QStringLiteral("Calcolo somma"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Selezionare il campo da sommare:"), this));
    ComboCampo = new QComboBox(this);
    // Entry i of the combo and item i of m_colonne belong together and must be added as a pair.
    // With numeric columns 1 and 3 the combo has entries 0 and 1, and entry 1 leads to column 3.
    for (int c = 0; c < int(risultato.campi().size()); ++c)
        if (TipoNumericoDialoghi(risultato.campi()[size_t(c)].kind)) {
            ComboCampo->addItem(risultato.campi()[size_t(c)].name);
            m_colonne.push_back(c);
        }
    ComboCampo->setCurrentIndex(-1);
    l->addWidget(ComboCampo);
    l->addLayout(pulsanti(this, ButtonCalcola, ButtonChiudi, QStringLiteral("&Calcola somma"),
                          QStringLiteral("Chiudi")));
    connect(ButtonCalcola, &QPushButton::clicked, this, [this] { ui::guard([this] { calcola(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { annulla(); });
}

void TSommaForm::calcola()
{
    const int i = ComboCampo->currentIndex();
    if (i < 0 || size_t(i) >= m_colonne.size())
        return;
    const int colonna = m_colonne[size_t(i)];
    QVariant totale;
    const EsitoAttesa esito = EseguiConAnnulla(this, m_r->connessione(), QStringLiteral("Calcolo della somma in corso..."),
                                               [&] { totale = m_r->sommaColonna(colonna); }, &m_r->interrompi);
    // The cancel is tested before the error, so a cancelled sum ends without a message even if an
    // error came with it.
    if (esito.annullato)
        return;
    // Thrown again here so that the error reaches the ui::guard around the button's call.
    if (esito.errore)
        std::rethrow_exception(esito.errore);
    QString testo;
    // An Importo is formatted from its own type, without passing through double; other totals take
    // the branch below.
    if (totale.userType() == qMetaTypeId<platform::Importo>()) {
        const platform::Importo t = totale.value<platform::Importo>();
        testo = t == platform::Importo() ? QString() : t.format(QStringLiteral("#,##0.00"));
    } else {
        testo = FormattaNumeroDueDecimali(totale.toDouble());
    }
    ui::information(testo);
}

} // namespace querytool
