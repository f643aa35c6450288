#pragma once
// Several writers at once on one VAT register, each on its own attachment
// and thread, as several users posting invoices: each writes registrations
// (header and two rows, committed) and, when asked, assigns each one its
// protocol number. Shared by the tests of several users and the benchmark.

#include <QDate>
#include <QString>
#include <QStringList>

namespace qt {

struct EsitoScrittori {
    int scritte = 0;            // registrations written
    int numerate = 0;           // protocol numbers assigned
    QStringList errori;         // messages of the failures
    double attesaMassimaMs = 0; // longest single assignment
    double secondi = 0;         // whole run
};

struct ParametriScrittori {
    QString database; // connection string
    QString user, password;
    int scrittori = 2;
    int perScrittore = 10;
    bool numera = true;
    QString tipoRegistro = QStringLiteral("V");
    int numeroRegistro = 1;
    QDate data = QDate(2024, 5, 10);
};

EsitoScrittori scriviInParallelo(const ParametriScrittori &p);

} // namespace qt
