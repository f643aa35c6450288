/*
 * Edits one row of INTRA parameters. The constructor builds the fields and their tab order, and
 * Inizializza adds the decoders and the search buttons, which need the data module. A Setta method
 * then loads the fields, Valida checks the three reason codes against the archive, and Valori
 * turns the input into column assignments.
 */
#include "ledger/windows/TIniFtIntEdit2Frame.h"
#include "framework/forms/InteroDigitato.h"
#include "ledger/windows/CampiIniFtInt.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/widgets/Campi.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace ledger {

using namespace iniftint;

TIniFtIntEdit2Frame::TIniFtIntEdit2Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit2Frame(parent)
{
    setObjectName(QStringLiteral("FrameIniFtIntEdit2"));
    const Campi f = costruisci(Contenuto, true);
    assegna(*this, f);
    ButtonCausaleFtForn = f.bForn;
    ButtonCausaleFtCli = f.bCli;
    ButtonCausaleGiro = f.bGiro;
    // setTabOrder links two widgets at a time, so prec carries the last one forward: RadioFattura
    // to EditCausaleFtForn, that edit to its button, and so on to ButtonCausaleGiro.
    QWidget *prec = RadioFattura;
    for (QWidget *w : std::initializer_list<QWidget *>{EditCausaleFtForn, ButtonCausaleFtForn, EditCausaleFtCli,
                                                       ButtonCausaleFtCli, EditCausaleGiro, ButtonCausaleGiro}) {
        setTabOrder(prec, w);
        prec = w;
    }
}

void TIniFtIntEdit2Frame::Inizializza()
{
    // The decoders are kept, because the search handlers below have to call them.
    DecodFtForn = decodificatore(this, &DataModule, EditCausaleFtForn, StaticCausaleFtForn);
    DecodFtCli = decodificatore(this, &DataModule, EditCausaleFtCli, StaticCausaleFtCli);
    DecodGiro = decodificatore(this, &DataModule, EditCausaleGiro, StaticCausaleGiro);
    const std::tuple<QPushButton *, QLineEdit *, TDecodificatore *> ricerche[] = {
        {ButtonCausaleFtForn, EditCausaleFtForn, DecodFtForn},
        {ButtonCausaleFtCli, EditCausaleFtCli, DecodFtCli},
        {ButtonCausaleGiro, EditCausaleGiro, DecodGiro}};
    // The edit and the decoder are captured by value because the array is gone when a click
    // arrives. The form e = e is used because C++17 does not let a lambda capture a structured
    // binding by its plain name.
    for (const auto &[b, e, d] : ricerche)
        connect(b, &QPushButton::clicked, this, [this, e = e, d = d] {
            ui::guard([&] {
                // A search that returns false leaves the decoded text alone; otherwise it is
                // refreshed at once.
                if (ledger::CercaNelCampo(*DataModule, &TDataModuleQuadrel::RicercaCausale, e))
                    d->decodificaOra();
            });
        });
}

void TIniFtIntEdit2Frame::AbilitaControlli(bool a)
{
    // The search buttons follow the same state as the rest of the frame, so a disabled frame
    // cannot have its codes changed through a search.
    TTabellaEdit2Frame::AbilitaControlli(a);
    for (QPushButton *b : {ButtonCausaleFtForn, ButtonCausaleFtCli, ButtonCausaleGiro})
        b->setEnabled(a);
}

void TIniFtIntEdit2Frame::SettaPerInserimento(const QString &chiave)
{
    for (QLineEdit *e : {EditTipo, EditCausaleFtForn, EditCausaleFtCli, EditCausaleGiro})
        e->clear();
    // A new row starts as an invoice, with the three reasons empty.
    RadioFattura->setChecked(true);
    EditTipo->setText(chiave);
}

void TIniFtIntEdit2Frame::SettaPerEditazione(const TRigaCorrente &riga)
{
    // For FT_NC, anything other than "N" selects RadioFattura, an empty value included, so Valori
    // gives "F" for such a row unless the user changes it.
    EditTipo->setText(riga.testo("TIPO"));
    (riga.testo("FT_NC") == QLatin1String("N") ? RadioNotaCred : RadioFattura)->setChecked(true);
    EditCausaleFtForn->setText(riga.testo("CAUSALEFTFORN"));
    EditCausaleFtCli->setText(riga.testo("CAUSALEFTCLI"));
    EditCausaleGiro->setText(riga.testo("CAUSALEGIRO"));
}

bool TIniFtIntEdit2Frame::Valida()
{
    // A code that is not a known reason (a text that is not a number
    // included) is refused.
    const std::pair<QLineEdit *, const char *> controlli[] = {
        {EditCausaleFtForn, "Attenzione: la causale Ft. Forn. non è codificata"},
        {EditCausaleFtCli, "Attenzione: la causale Ft. Cli. non è codificata"},
        {EditCausaleGiro, "Attenzione: la causale Giro non è codificata"}};
    for (const auto &[e, avviso] : controlli) {
        TCausale c;
        // An empty or blank field passes, so a reason may be left out. The code is looked up
        // without its outer spaces, and c only receives the result of the lookup.
        if (!e->text().trimmed().isEmpty() && !DataModule->DecodificaCausale(e->text().trimmed(), c)) {
            ui::warning(QString::fromUtf8(avviso));
            // The first refused field gets the focus and ends the check, so one warning is shown
            // at a time.
            e->setFocus();
            return false;
        }
    }
    return true;
}

std::vector<TAssegnazione> TIniFtIntEdit2Frame::Valori()
{
    // TIPO, the key, is not among the assignments. The last argument of AssegnaIntero names the
    // field in Italian, as a user would know it.
    return {Assegna(QStringLiteral("FT_NC"), RadioNotaCred->isChecked() ? QStringLiteral("N") : QStringLiteral("F")),
            AssegnaIntero(QStringLiteral("CAUSALEFTFORN"), EditCausaleFtForn->text(), QStringLiteral("Cau. Ft. For.")),
            AssegnaIntero(QStringLiteral("CAUSALEFTCLI"), EditCausaleFtCli->text(), QStringLiteral("Cau. Ft. Cli.")),
            AssegnaIntero(QStringLiteral("CAUSALEGIRO"), EditCausaleGiro->text(), QStringLiteral("Cau. Giro"))};
}

QWidget *TIniFtIntEdit2Frame::PrimoControllo() { return RadioFattura; }

} // namespace ledger
