#pragma once
// Conversion of CSV files into spreadsheets, by one of two roads: the suite's
// converter library ("Gambrelio.dll", loaded from the library folder at each
// conversion) or LibreOffice run headless as a separate program.

#include <QString>

// Through the converter library; the CSV separator is ";". True, with an
// empty message, when converted; false with the message otherwise. Never
// raises. A conversion that reports success without leaving the
// spreadsheet file is a failure.
bool ConvertiCSVInXLS(const QString &fileCSV, const QString &fileXLS, QString &messaggio);
// The same, also naming the columns (from 0) that hold numbers, each
// followed by ";" (for instance "0;2;5;").
bool ConvertiCSVInXLSNum(const QString &fileCSV, const QString &fileXLS, const QString &colonneNumeriche,
                         QString &messaggio);

// The spreadsheet's column letters of a column number from 1: 1 A, 26 Z,
// 27 AA, 702 ZZ, 703 AAA; empty for 0.
QString LetteraColonna(int colonna);

// The settings of one conversion through LibreOffice.
class TSofficeConvertTo {
public:
    // The program folder is `directoryConfigurata` when given (a setting),
    // else the folder of "soffice" found on PATH or in the usual install
    // folders; empty when none is found.
    explicit TSofficeConvertTo(const QString &directoryConfigurata = QString());

    QString DirectoryBinLibreOffice;
    quint8 Formato = 0;          // 0 "xls", 1 "xlsx"
    int SeparatoreCampi = 59;    // ";"
    int DelimitatoreTesto = 34;  // '"'
    int SetCaratteri = 76;       // UTF-8, as LibreOffice numbers character sets
    int PrimaRiga = 1;
    bool CampiTraVirgoletteComeTesto = true;
    QString FileInput;
    QString FileOutput;
    int DimensioneBlocco = 4096; // kept for callers; the program's output is read as it comes
    int TempoMassimoSecondi = 180; // the program is stopped after this time

    // Checks the settings, runs the conversion and leaves the spreadsheet in
    // FileOutput (its extension replaced by the format's). Throws
    // std::runtime_error with the message on failure.
    void Converti();

    // Exposed for tests and logs: the program and its arguments.
    QString programma() const;
    // LibreOffice writes into `cartellaUscita` (the output's own folder when
    // empty).
    QStringList argomenti(const QString &cartellaProfilo, const QString &cartellaUscita = QString()) const;
    // The file name Converti leaves: FileOutput with the format's extension.
    QString fileRisultato() const;
    // The import filter option, "Text - txt - csv (StarCalc):59,34,76,1,0,0,true".
    QString opzioneFiltro() const;
};
