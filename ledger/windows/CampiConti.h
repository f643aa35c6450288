#pragma once
// What the view and the edit frame of the chart of accounts window build
// their fields with.

#include "framework/dbutil/Descrizioni.h"
#include "framework/widgets/Campi.h"
#include "platform/db/Database.h"

#include <QLabel>
#include <QLineEdit>

namespace ledger::conti {

// The description of the PCONTI row of that code and level (TIPO).
inline bool descrizioneConto(db::Database &d, const QString &codice, int tipo, QString &testo)
{
    const dbutil::Descrizione r = dbutil::LeggiDescrizione(d, {.tabella = "PCONTI", .altreChiavi = {"TIPO"}}, codice, {tipo});
    if (!r.trovata)
        return false;
    testo = r.testo();
    return true;
}

inline QLineEdit *soloLettura(QWidget *p, const QString &nome, int larghezza = 0)
{
    auto *e = new QLineEdit(p);
    e->setObjectName(nome);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    if (larghezza)
        e->setMaximumWidth(larghezza);
    return e;
}

inline QLabel *statico(QWidget *p, const QString &nome)
{
    return CampoDecodifica(p, nome, 220);
}

// The totals' columns of a row: Dare and Avere of the previous year, of
// the current year and of the opening.
const char *const kImporti[6] = {"TOTALEAPDARE", "TOTALEAPAVERE", "PROGRDARE",
                                 "PROGRAVERE",   "SALDOAPERTURADARE", "SALDOAPERTURAAVERE"};

} // namespace ledger::conti
