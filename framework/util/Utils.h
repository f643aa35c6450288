#pragma once
// Free routines without state shared by every subsystem: the rounding of
// amounts, the checks of an Italian VAT number, fiscal code and IBAN, and the
// small helpers that pad, align, wrap and clean texts and lay out numbers.

#include <QChar>
#include <QDate>
#include <QString>

#include "platform/core/Importo.h"

// Rounds `valore` to `decimali` decimals (0 to 9), halves away from zero.
// The tiny excess over one half absorbs the representation error of binary
// reals (2.675 is held as 2.67499..., and still gives 2.68).
double Arrotonda(int decimali, long double valore);
// The same rounding on an exact amount: no representation error to absorb.
// More decimals than an amount holds (5 to 9) leave it as it is.
platform::Importo Arrotonda(int decimali, const platform::Importo &valore);

// Italian VAT number: true when valid; `messaggio` is "OK" or the first error.
bool ControllaPartitaIVA(const QString &testo, QString &messaggio);
// Italian fiscal code. `persona` false: a company's code, checked as a VAT
// number. `messaggio` is "OK" or the error.
bool ControllaCodiceFiscale(const QString &testo, bool persona, QString &messaggio);
// IBAN (ISO 13616 check digits). `messaggio` stays empty when valid.
void ControllaIBAN(const QString &testo, QString &messaggio);

// Padding and alignment.
QString RiempiSinistra(const QString &testo, int larghezza, QChar carattere);
QString RiempiDestra(const QString &testo, int larghezza, QChar carattere);
QString AllineaDestra(const QString &testo, int larghezza);
QString AllineaSinistra(const QString &testo, int larghezza);

// Character and text tests.
bool SoloCifre(const QString &testo);
bool IsLettera(QChar c);
bool IsCifra(QChar c);
// A date value is missing when it is 0 or -1 (30 and 29 December 1899).
bool DataValida(double data);
bool DataValida(const QDate &data);

// Text cleaning.
QString EliminaSpaziFinali(const QString &testo);
QString SostituisciACapo(const QString &testo);
// The item number `elemento` (from 1) of a list separated by `separatore`,
// with all its blanks removed; empty for 0 or past the last item.
QString EstraiElemento(const QString &testo, int elemento, QChar separatore);

// Numbers with the library's format settings (thousands separator); the
// empty text for zero.
QString FormattaNumeroIntero(double valore);
QString FormattaNumeroDueDecimali(double valore);

// Line wrapping for prints: puts into `riga` the line of at most `larghezza`
// characters that starts at `inizio` (from 0) and returns how many
// characters of `testo` the line consumed (blank or CR LF at its end
// included). EstraiRigaTestoConFine returns 1025 when the text ended.
int EstraiRigaTesto(const QString &testo, QString &riga, int inizio, int larghezza);
int EstraiRigaTestoConFine(const QString &testo, QString &riga, int inizio, int larghezza);
