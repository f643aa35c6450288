#pragma once
#include "platform/core/Importo.h"
// The one place for the rules by which the customer and supplier windows
// write CLIENTI, FORNITO and FORNRA. Every value is bound as a parameter;
// these rules decide only WHAT value is bound:
//
//   Testo     free text: every apostrophe becomes "´" (stored data rely on
//             it); empty is NULL
//   ComeDigitato  a value stored as typed (protocol numbers, postal codes,
//             provinces, country codes, technical notes): unchanged, empty
//             is NULL
//   Codice    a code column (bank codes, IBAN, discount, ...): every comma
//             becomes a point and nothing else changes; empty is NULL
//   Decimale  a number typed with the decimal comma, stored as a number;
//             empty is NULL
//   Data      a date typed in the library's short date format, stored as a
//             date; empty is NULL
//   Flag      '1' or '0' (text); FlagNumero 1 or 0; FlagUnoONull '1' or NULL
//   Lista     a value chosen from a fixed list, as it is; empty is NULL
//
// Decimale and Data refuse text they cannot read (false, with the column in
// the message): the caller warns and writes nothing.

#include "framework/forms/TTabellaForm.h"

#include <QDate>
#include <QString>

#include <vector>

namespace parties {

using Frammento = std::vector<TAssegnazione>;

TAssegnazione Testo(const QString &colonna, const QString &testo);
TAssegnazione Codice(const QString &colonna, const QString &testo);
TAssegnazione ComeDigitato(const QString &colonna, const QString &testo);
TAssegnazione Lista(const QString &colonna, const QString &valore);
TAssegnazione Flag(const QString &colonna, bool valore);
TAssegnazione FlagNumero(const QString &colonna, bool valore);
TAssegnazione FlagUnoONull(const QString &colonna, bool valore);
bool Decimale(const QString &colonna, const QString &testo, TAssegnazione &out, QString *errore = nullptr);
bool Data(const QString &colonna, const QString &testo, TAssegnazione &out, QString *errore = nullptr);

// The text typed with a decimal comma read as a number (a point is accepted
// too, no grouping); false when it is not a number.
bool LeggiDecimale(const QString &testo, platform::Importo &valore);

// The stamps every store of a window adds: the date of the change (today)
// and the user who made it.
Frammento TimbroAggiornamento(int utente, const QDate &oggi = QDate::currentDate());

// Table names the windows work on (never taken from data).
inline const QString TabellaClienti = QStringLiteral("CLIENTI");
inline const QString TabellaFornitori = QStringLiteral("FORNITO");

} // namespace parties
