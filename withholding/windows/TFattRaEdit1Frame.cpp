/*
 * Shows a withholding invoice read-only and adds the commands that work on the list: the searches,
 * the single and the mass transfer, and a filter by payment due date. The constructor creates the
 * fields through costruisciCampi, which fills the Campi map by column name; the other methods find
 * the widgets there. MostraRiga walks that map to show a record, so a column added to it is
 * displayed without further code. The buttons and the filter are only created and enabled here,
 * with no action connected to them.
 */
#include "withholding/windows/TFattRaEdit1Frame.h"

#include "framework/forms/TDecodificatore.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/TDataModuleQuadrel.h"
#include "withholding/FattureRitenute.h"
#include "withholding/Valori.h"
#include "withholding/windows/CampiFattRa.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace withholding {

using namespace fattra;

// ---------------------------------------------------------------------------
TFattRaEdit1Frame::TFattRaEdit1Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit1Frame(parent, false)
{
    setObjectName(QStringLiteral("FattRaEditFrame1"));
    auto *v = new QVBoxLayout(Contenuto);
    v->setContentsMargins(0, 0, 0, 0);
    auto *g = new QGridLayout;
    v->addLayout(g);
    costruisciCampi(Contenuto, g, false, Campi, EditRagSoc);
    auto *h = new QHBoxLayout;
    FiltroDataScadVers = new TEditData(Contenuto);
    FiltroDataScadVers->setObjectName(QStringLiteral("FiltroDataScadVers"));
    LarghezzaInCaratteri(FiltroDataScadVers, 12);
    h->addWidget(didascalia(Contenuto, QStringLiteral("Filtro per data scad. vers."), FiltroDataScadVers, true));
    h->addWidget(FiltroDataScadVers);
    h->addStretch();
    v->addLayout(h);

    auto bottone = [this](const QString &testo, const char *nome) {
        QPushButton *b = PulsanteComando(PanelPulsanti, QString::fromLatin1(nome), testo);
        // Inserting at count - 2 keeps the panel's last two items at the end and the new buttons
        // in the order of creation. With 5 items the first goes to index 3; the panel then has 6,
        // so the next goes to 4.
        if (auto *l = qobject_cast<QBoxLayout *>(PanelPulsanti->layout()))
            l->insertWidget(l->count() - 2, b);
        return b;
    };
    ButtonRicerche = bottone(QStringLiteral("&Ricerche"), "ButtonRicerche");
    ButtonGiroRitenuta = bottone(QStringLiteral("Giro ritenuta"), "ButtonGiroRitenuta");
    ButtonGiroRitenutaMassivo = bottone(QStringLiteral("Giro ritenuta massivo"), "ButtonGiroRitenutaMassivo");
}

void TFattRaEdit1Frame::Inizializza()
{
    // Looks up FORNITORE in Campi, so the fields must have been built by the constructor. The
    // decoder writes the supplier's name into EditRagSoc, and an empty name counts as not found.
    new TDecodificatore(this, {Campi.value(QStringLiteral("FORNITORE"))}, EditRagSoc,
                        [this](const QStringList &c, QString &t) {
                            t = ragioneSociale(Sessione, c.front());
                            return !t.isEmpty();
                        });
}

void TFattRaEdit1Frame::AbilitaControlli(bool a)
{
    TTabellaEdit1Frame::AbilitaControlli(a);
    // These four belong to this frame and are switched along with the base's own controls.
    for (QWidget *w : std::initializer_list<QWidget *>{ButtonRicerche, ButtonGiroRitenuta, ButtonGiroRitenutaMassivo,
                                                       FiltroDataScadVers})
        w->setEnabled(a);
}

void TFattRaEdit1Frame::MostraRiga(const TRigaCorrente &riga)
{
    // The amounts and percentages read as the list shows them (",0.00");
    // the other columns as stored.
    static const QStringList numeriche = {
        QStringLiteral("COMPENSI"),        QStringLiteral("IVA"),           QStringLiteral("RIMBORSI"),
        QStringLiteral("TOTALEFATTURA"),   QStringLiteral("ALTRESOMMENONSOGG"),
        QStringLiteral("PERCDAASSARITENUTA"), QStringLiteral("IMPONIBILEIRPEF"), QStringLiteral("PERCRITENUTA"),
        QStringLiteral("IMPORTORITENUTA"), QStringLiteral("COMPENSONETTO"), QStringLiteral("IMPORTODAPAGARE"),
        QStringLiteral("PERCENSARCO"),     QStringLiteral("IMPORTOENASARCO")};
    for (auto it = Campi.begin(); it != Campi.end(); ++it) {
        const QVariant v = riga.valore(it.key());
        // A null amount takes the second branch and shows as the record's own text, so it is not
        // turned into a zero. A column in Campi that is missing from the list above is shown as
        // stored, so a new amount must be added there to get two decimals.
        it.value()->setText(numeriche.contains(it.key()) && !v.isNull()
                                ? db::toImporto(v).format(QStringLiteral(",0.00"))
                                : riga.testo(it.key()));
    }
}

} // namespace withholding
