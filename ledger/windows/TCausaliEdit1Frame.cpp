/*
 * Fills the read-only view of one accounting reason from the grid's current row. Inizializza has
 * costruisci build the controls in view mode, and MostraRiga then copies each column into them,
 * turning stored numbers into words where the edit frame would offer a list. Nothing is written
 * back from here.
 */
#include "ledger/windows/TCausaliEdit1Frame.h"

#include "framework/dbutil/Descrizioni.h"
#include "ledger/CausaliContabili.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TRSottoContoForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace ledger {

using namespace causali;

// --- view frame -------------------------------------------------------------------

TCausaliEdit1Frame::TCausaliEdit1Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit1Frame(parent, true)
{
    setObjectName("CausaliEditFrame1");
}

void TCausaliEdit1Frame::Inizializza() { c.costruisci(Contenuto, DataModule, false); }

void TCausaliEdit1Frame::DecodificaTipoImporto(int tipo, QString &testo)
{
    testo = (tipo >= 1 && tipo <= 11) ? QString::fromUtf8(kTipiImporto[tipo]) : QString();
}

void TCausaliEdit1Frame::MostraRiga(const TRigaCorrente &r)
{
    // The control pointers stay null until costruisci has run, so a row arriving before that is
    // ignored.
    if (!c.EditCodice)
        return;
    c.EditCodice->setText(r.testo("CODICE"));
    c.EditDescrizione->setText(r.testo("DESCRIZIONE"));
    c.EditDescrizioneSintetica->setText(r.testo("DESCRIZIONESINTETICA"));
    c.EditPulsanteScadenzario->setText(r.testo("PULSANTESCADENZARIO"));
    c.EditTipoRegistrIva->setText(r.testo("TIPOREGISTROIVA"));
    c.EditNRegistroIva->setText(r.testo("NREGISTROIVA"));
    const QString nf = r.testo("NUMEROFATTURA");
    // A value other than 1 or 2, an empty one included, shows as choice 0.
    c.StaticNumeroFattura->setText(nf == "1" ? kNumeroFattura[1] : nf == "2" ? kNumeroFattura[2] : kNumeroFattura[0]);
    const QString tm = r.testo("TIPOMOVIMENTO");
    c.StaticTipoMovimento->setText(tm == "1" ? "PAGAMENTO" : tm == "2" ? "INCASSO" : QString());
    c.mostraFlag(r);
    c.EditDaCliFor->setText(r.testo("DACLIFOR"));
    const QString mc = r.testo("MOVIMENTACPARTITA");
    // An exclusive group refuses to untick its checked button, so a value outside 0..2 would leave
    // the previous row's choice showing. With exclusivity off, all three can go blank.
    c.GruppoMovimentaCPartita->setExclusive(false);
    for (int i = 0; i < 3; ++i)
        c.RadioCPartita[size_t(i)]->setChecked(mc == QString::number(i));
    c.GruppoMovimentaCPartita->setExclusive(true);
    c.EditAutoCompSepNumData->setText(r.testo("AUTOCOMPSEPNUMDATA"));
    for (int i = 0; i < 7; ++i) {
        const QString n = QString::number(i + 1);
        c.EditConto[size_t(i)]->setText(r.testo("CONTO" + n));
        c.EditDA[size_t(i)]->setText(r.testo("DA" + n));
        QString t;
        bool ok = false;
        // An empty or non-numeric type becomes 0, which decodes to an empty text.
        const int tipo = r.testo("TIPOIMPORTO" + n).toInt(&ok);
        DecodificaTipoImporto(ok ? tipo : 0, t);
        c.StaticTipoImporto[size_t(i)]->setText(t);
    }
    c.EditIvaAutomazioni->setText(r.testo("IVAAUTOMAZIONI"));
}

} // namespace ledger
