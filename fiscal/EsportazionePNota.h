#pragma once
// The journal-entry export for the outside accounting program: the
// registrations of a date range as two fixed-width files (CP1252, CR LF,
// one byte per character so positions are bytes): the journal file ("T"
// header records of 2048 characters, "M" row records of 179) and the
// customer and supplier file (179). A definitive export marks each
// registration with the export number (PNOTA.INFO1) and logs itself
// (LOGEXPORTPNOTA); marks and log row commit, in a transaction of their own,
// only once both files are complete and kept.

#include "platform/core/Importo.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace ledger { class TDataModuleQuadrel; }

namespace fiscal::exportpnota {

using platform::Importo;

enum Modo { Prova = 0, Definitivo = 1, ProvaConEsportati = 2 };
enum Selezione { Tutto = 0, SoloCausaliIncluse = 1 };

struct Parametri {
    QString DataInizio, DataFine; // day/month/year texts
    int Modo = Prova;
    int Selezione = Tutto;
    QString CausaliIncasso;       // reason codes separated by ","
    QString ClienteIncasso;       // the receipts customer's code
    QString CodiceDitta;          // the outside program's company code, 4 characters
    QString FileMovimenti, FileCliFor;
};

struct Esito {
    QString Avviso;            // a check that stopped the export before anything was done
    bool FileScritti = false;  // both files complete and kept: delivery may follow
    int Esportate = 0, Escluse = 0;
    int NumeroExport = 0;      // definitive exports only
    QStringList Log;           // the lines for the window's log memo
};

// The field conversions of the records.
QString Testo(const QString &testo, int n);
QString Cifre(const QString &testo, int n, QChar riempimento = QLatin1Char('0'));
QString Data(const QDate &data);
QString ImportoFisso(const Importo &importo);

class EsportazionePNota {
public:
    explicit EsportazionePNota(ledger::TDataModuleQuadrel &dataModule);
    // Throws db::Error or std::runtime_error on a database or file error;
    // then no file is left and nothing is marked.
    Esito Esegui(const Parametri &p);

    // The longest wait, in seconds, for a registration another user holds
    // (a definitive export marks each one).
    int AttesaSecondi = 30;

private:
    ledger::TDataModuleQuadrel &m_dm;
};

} // namespace fiscal::exportpnota
