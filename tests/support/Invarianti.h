#pragma once
// The books' invariants, read from what is committed in a firm's archive:
// what must hold after any road of the module has run, whatever it did.
//
//  - every journal entry balances (its rows, VAT rows by their tax when they
//    name an account, add up to zero; a VAT code of 0 marks a plain row),
//    also with each row taken to the cent, as the account totals take it;
//    every row that moves an account has its side, "D" or "A"; a VAT row's
//    tax is its rate times its taxable;
//  - no VAT protocol is used twice in a register and year;
//  - nothing points at what does not exist: journal rows at their entry,
//    entries and instalments at their customer or supplier, instalments'
//    posting marks at their entry, instalments of an invoice entered in the
//    journal at that entry, invoices at their entry, stock movements at
//    their document, supplier instalments at their document, a note marked
//    billed at its invoice, every document row at its document;
//  - nothing marked done once was done twice: a delivery note billed by one
//    invoice and each of its rows once, a document row posted into stock
//    once, an instalment posted by one entry;
//  - derived totals agree with what they derive from: the stock totals and
//    the open orders of the opening in force with their movements, the stock
//    and the committed quantity of each location with its movements, an
//    invoice's totals with its rows and VAT slots.
//
// Written apart from the program's code, from the rules' own words.

#include "platform/db/Database.h"

#include <QStringList>

namespace qt {

// One line for each thing that does not hold; empty when the books hold.
QStringList VerificaInvarianti(db::Database &archivio);

// The same on a fresh attachment to the archive file at `percorso` (what is
// committed, whatever the caller's connections hold open).
QStringList VerificaInvarianti(const QString &percorso);

} // namespace qt

// Expects that the books of an archive hold.
#define EXPECT_BOOKS_HOLD(archivio)                                                                                   \
    do {                                                                                                              \
        const QStringList violazioni_ = ::qt::VerificaInvarianti(archivio);                                           \
        EXPECT_TRUE(violazioni_.isEmpty()) << violazioni_.join("\n").toStdString();                                   \
    } while (0)
