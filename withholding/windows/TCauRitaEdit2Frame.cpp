/*
 * Edits a withholding reason: it prepares the fields for a new or an existing record, checks what
 * was typed and turns it into column assignments. The fields and their filling come from
 * TCampiCauRita, built here as editable. Valida has to accept the input before Valori is used,
 * since Valori converts the texts without reporting a faulty decimal itself. The ENASARCO check
 * box governs whether the rate and the ceiling can be edited, but both are checked and saved
 * whatever its state.
 */
#include "withholding/windows/TCauRitaEdit2Frame.h"
#include "framework/forms/InteroDigitato.h"

#include "framework/forms/TDecodificatore.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"
#include "withholding/CausaliRitenute.h"
#include "withholding/Valori.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace withholding {

using namespace caurita;

// ---------------------------------------------------------------------------
TCauRitaEdit2Frame::TCauRitaEdit2Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit2Frame(parent)
{
    setObjectName(QStringLiteral("CauRitaEditFrame2"));
    costruisci(*this, Contenuto, true);
    // Follows the user's clicks. The methods that load a record also call AbilitaEnasarco
    // themselves, since setting the box to the state it already has emits nothing.
    connect(CheckEnasarco, &QCheckBox::toggled, this, [this](bool on) { AbilitaEnasarco(on); });
    // Each call links one pair, so the pairs must be made in sequence, starting from the
    // description. RadioAgente stands for the whole radio group.
    QWidget *prec = EditDescrizione;
    for (QWidget *a : std::initializer_list<QWidget *>{EditCodiceTributo, EditPercImpDaAssaRit, EditPercRitAcc,
                                                       RadioAgente, CheckEnasarco, EditPercEnasarco,
                                                       EditMaxImpEnasarco, EditCausaleGiro, ButtonCausaleGiro}) {
        setTabOrder(prec, a);
        prec = a;
    }
}

void TCauRitaEdit2Frame::Inizializza()
{
    DecodCausaleGiro =
        new TDecodificatore(this, {EditCausaleGiro}, EditDescCausaleGiro, [this](const QStringList &c, QString &t) {
            // An empty description makes the decoder's answer false, which covers both a code that
            // is not a number and one without a description.
            t = descrizioneCausale(Sessione, c.front());
            return !t.isEmpty();
        });
    connect(ButtonCausaleGiro, &QPushButton::clicked, this, [this] {
        ui::guard([this] { ledger::CercaNelCampo(*DataModule, &ledger::TDataModuleQuadrel::RicercaCausale, EditCausaleGiro); });
    });
}

void TCauRitaEdit2Frame::AbilitaControlli(bool a)
{
    TTabellaEdit2Frame::AbilitaControlli(a);
    ButtonCausaleGiro->setEnabled(a);
}

void TCauRitaEdit2Frame::SettaPerInserimento(const QString &chiave)
{
    for (QLineEdit *e : {EditCodice, EditDescrizione, EditCodiceTributo, EditPercImpDaAssaRit, EditPercRitAcc,
                         EditPercEnasarco, EditMaxImpEnasarco, EditCausaleGiro})
        e->clear();
    // MostraRiga may have raised the limit for a longer stored description; a new record starts
    // again from 20.
    EditDescrizione->setMaxLength(20);
    RadioAgente->setChecked(true);
    CheckEnasarco->setChecked(false);
    AbilitaEnasarco(false);
    // Comes after the loop above, which clears the code field too.
    EditCodice->setText(chiave);
}

void TCauRitaEdit2Frame::SettaPerEditazione(const TRigaCorrente &riga) { TCampiCauRita::MostraRiga(riga); }

bool TCauRitaEdit2Frame::Valida()
{
    using platform::Importo;
    // A rate is a share of 0 to 100 (NUMERIC(9,4) holds it); the ceiling is
    // an amount of NUMERIC(18,4), never negative.
    const Importo cento = 100;
    // Importo keeps four decimals, so these 18 nines stand for 99999999999999.9999, the largest
    // value the column can hold.
    const Importo massimoImporto = Importo::fromScaled(999'999'999'999'999'999);
    const struct {
        QLineEdit *campo;
        const char *nome;
        Importo massimo;
    } decimali[] = {{EditPercImpDaAssaRit, "% Imp.da Ass.a Rit.", cento},
                    {EditPercRitAcc, "% Ritenuta Acconto", cento},
                    {EditPercEnasarco, "% ENASARCO", cento},
                    {EditMaxImpEnasarco, "Max.Imp.ENASARCO", massimoImporto}};
    for (const auto &d : decimali) {
        const QString t = d.campo->text().trimmed();
        // An empty field is allowed and skips both checks.
        if (t.isEmpty())
            continue;
        const QVariant v = withholding::valoreDecimale(t);
        // Both ends are included: 0 and 100 pass as a rate, 100,5 does not. The isValid test comes
        // first so that an unreadable text is not compared as an amount.
        const bool nelCampo = v.isValid() && v.value<Importo>() >= Importo() && v.value<Importo>() <= d.massimo;
        // The typed form and the range are tested apart, and failing either one stops at this
        // field with the focus on it.
        if (!withholding::decimaleVirgola(t) || !nelCampo) {
            ui::warning(QStringLiteral("Specificare un valore valido per ") + QString::fromUtf8(d.nome));
            d.campo->setFocus();
            return false;
        }
    }
    const QString causale = EditCausaleGiro->text().trimmed();
    if (!causale.isEmpty()) {
        qint32 n = 0;
        if (!withholding::intero(causale, &n)) {
            ui::warning(QStringLiteral("Specificare un codice valido per la causale giro ritenuta"));
            EditCausaleGiro->setFocus();
            return false;
        }
        // The database is asked only once the code has proved to be an integer. An empty code
        // never gets here and is accepted.
        if (!withholding::CausaliRitenute(Sessione->IBDatabase1).EsisteCausaleContabile(n)) {
            ui::warning(QStringLiteral("La causale giro ritenuta inserita non è codificata"));
            EditCausaleGiro->setFocus();
            return false;
        }
    }
    return true;
}

std::vector<TAssegnazione> TCauRitaEdit2Frame::Valori()
{
    // The reverse of the choice in MostraRiga, so the letters must stay the same in both. Since
    // MostraRiga shows an unknown letter as Agente, saving such a record writes "A".
    const QString tipo = RadioProfessionista->isChecked()   ? QStringLiteral("P")
                         : RadioRappresentante->isChecked() ? QStringLiteral("R")
                                                            : QStringLiteral("A");
    auto decimale = [](const QString &col, QLineEdit *e) {
        return Assegna(col, withholding::valoreDecimale(e->text()));
    };
    // CODICE is not among the assignments. The texts of the two free fields and the decimals are
    // passed untrimmed, the accounting reason trimmed.
    return {AssegnaTestoLibero(QStringLiteral("DESCRIZIONE"), EditDescrizione->text()),
            AssegnaTestoLibero(QStringLiteral("CODICETRIBUTO"), EditCodiceTributo->text()),
            decimale(QStringLiteral("PERCIMPDAASSARIT"), EditPercImpDaAssaRit),
            decimale(QStringLiteral("PERCENTUALERITACC"), EditPercRitAcc),
            Assegna(QStringLiteral("RIGUARDAAGENTIRAPPRES"), tipo),
            AssegnaFlag(QStringLiteral("ENASARCO"), CheckEnasarco->isChecked()),
            decimale(QStringLiteral("PERCENASARCO"), EditPercEnasarco),
            decimale(QStringLiteral("MAXIMPENASARCO"), EditMaxImpEnasarco),
            AssegnaIntero(QStringLiteral("CAUSALEGIRORITENUTA"), EditCausaleGiro->text().trimmed(), QStringLiteral("Cau. giro ritenuta"))};
}

QWidget *TCauRitaEdit2Frame::PrimoControllo() { return EditDescrizione; }

} // namespace withholding
