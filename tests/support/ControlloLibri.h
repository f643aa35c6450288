#pragma once
// The books' check at the end of a test whose roads write an installation's
// archive from outside the test's own connections (a program the test runs).

#include <QString>

namespace qt {

// Set by such a test program: every TestInstallation then checks the books'
// invariants (tests/support/Invarianti.h) of its archive when it goes, and
// the test fails on a break.
extern bool controllaLibriAllaFine;

// A test that makes an odd archive on purpose leaves the archive at
// `archivio` out of that check, saying why.
void nonControllareLibri(const QString &archivio, const char *motivo);

} // namespace qt
