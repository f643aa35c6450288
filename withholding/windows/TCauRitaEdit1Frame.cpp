/*
 * Shows a withholding reason read-only: the shared fields are built as not editable, MostraRiga
 * fills them from the current record, and a decoder adds the description of the accounting reason.
 */
#include "withholding/windows/TCauRitaEdit1Frame.h"

#include "framework/forms/TDecodificatore.h"
#include "ledger/TDataModuleQuadrel.h"
#include "withholding/CausaliRitenute.h"
#include "withholding/Valori.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace withholding {

using namespace caurita;

// ---------------------------------------------------------------------------
TCauRitaEdit1Frame::TCauRitaEdit1Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit1Frame(parent, false)
{
    setObjectName(QStringLiteral("CauRitaEditFrame1"));
    costruisci(*this, Contenuto, false);
}

void TCauRitaEdit1Frame::Inizializza()
{
    new TDecodificatore(this, {EditCausaleGiro}, EditDescCausaleGiro, [this](const QStringList &c, QString &t) {
        // Sessione is read when a code is decoded, not when the decoder is created.
        t = descrizioneCausale(Sessione, c.front());
        return !t.isEmpty();
    });
}

// The qualified name reaches the shared filling code; unqualified, this would call itself.
void TCauRitaEdit1Frame::MostraRiga(const TRigaCorrente &riga) { TCampiCauRita::MostraRiga(riga); }

} // namespace withholding
