#pragma once
// The XML print request: a whole print (parameters, action, constants, the
// definitions of the header variables and row fields, the headers with their
// rows) written as an XML file and handed to the suite's print service
// (Zuld.dll, ShowZuld11XMLFormD), which prints, previews, designs, mails or
// exports as the request says.

#include "framework/print/StampaQXVDati.h"

#include <QObject>

namespace stampa {

// Makes a text safe for XML character data (the module's shared
// CodificaTestoXML).
QString codificaTestoXML(const QString &testo);

// A definition's name as an element tag: unchanged when it is a plain XML
// name, else every character that cannot stand in a tag as "_xHHHH_".
QString nomeComeTag(const QString &nome);
// A name as element content: "<", ">" and "&" as references, else unchanged.
QString nomeComeTesto(const QString &nome);

class TStQXVStampa {
public:
    explicit TStQXVStampa(QObject *owner = nullptr);

    TStQXVParametri Parametri;
    uint8_t Azione = 0;
    TStQXVCostanti Costanti;
    TStQXVListaTipiDati Variabili;
    TStQXVListaTipiDati Campi;
    TStQXVTestate Testate{&Variabili, &Campi};

    void AggiungiTestata() { Testate.Aggiungi(); }
    void AggiungiRiga();
    TStQXVTestata *TestataCorrente() const { return Testate.TestataCorrente(); }
    TStQXVRiga *RigaCorrente() const;
    int NumeroRigaCorrente() const { return Testate.NumeroRigaCorrente(); }

    bool ComponiXML(QStringList &righe) const;
    // Throws on a file that cannot be written.
    bool SalvaXML(const QString &file) const;
    // Loads the print service by name and calls it with the file's path.
    void ChiamaServizioStampa(const QString &file) const;
    // Writes the request, calls the service, removes the file (also when
    // the call fails: it holds the firm's data). Returns the path used.
    QString Esegui();
};

} // namespace stampa
