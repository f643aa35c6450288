#pragma once
// What the frames and the window of the payment reasons share: the table of
// a kind, the descriptions and checks of the codes typed, the common fields.

#include "framework/dbutil/Descrizioni.h"

#include "framework/session/DatabaseOpen.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "ledger/CausaliPagamento.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TRSottoContoForm.h"
#include "ledger/windows/ImpoForm.h"
#include "platform/core/Formats.h"
#include "platform/core/Importo.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ledger::caupag {

inline QString tabella(int tipo) { return ledger::CausaliPagamento::Tabella(tipo); }

inline QString descrizioneDi(TTabXForm *s, const char *tabella, const QVariant &valore)
{
    return dbutil::LeggiDescrizione(s->IBDatabase1, {tabella}, valore).testo();
}

inline bool intero(const QString &t, qlonglong *n = nullptr)
{
    bool ok = false;
    const qlonglong v = t.trimmed().toLongLong(&ok);
    if (n)
        *n = v;
    return ok && v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// The fields the view and the edit frame show alike.
template <typename Frame> void mostraCampiComuni(Frame &f, const TRigaCorrente &riga)
{
    f.EditId->setText(riga.testo("ID"));
    f.EditTitolo->setText(riga.testo("TITOLO"));
    f.EditDescrizione->setText(riga.testo("DESCRIZIONE"));
    f.EditCausale->setText(riga.testo("CAUSALECONTABILE"));
    f.EditDA->setText(riga.testo("SPESEAGGIUNTIVEDA"));
    f.EditConto->setText(riga.testo("CONTOSPESEAGGIUNTIVE"));
    f.EditImporto->setText(riga.testo("IMPORTOSPESEAGGIUNTIVE"));
    f.CheckRipDataNum->setChecked(riga.testo("RIPDATANUM") == QLatin1String("1"));
    f.CheckRipDataNumDesc->setChecked(riga.testo("RIPDATANUMDESC") == QLatin1String("1"));
}

} // namespace ledger::caupag
