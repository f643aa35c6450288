#pragma once
// The road to the suite's importer that makes a customer's record from its
// VAT number: the program "vostrac" in the folder "Vostrac" of the host
// program's folder. It is started from an argument list with the user, the
// firm, the kind of party, the VAT number and the code; the access key of
// the web service travels on its standard input, never on its command line.
// The module relies only on the record existing afterwards.

#include <QObject>
#include <QString>

namespace parties {

class TVostracFacade : public QObject {
    Q_OBJECT
public:
    explicit TVostracFacade(QObject *owner = nullptr);

    int Utente = 0;
    QString Ditta;
    QChar TipoSoggetto; // 'C' or 'F'
    QString PIva;
    QString CodiceSoggetto;
    QString ApiToken;
    QString DirectoryProgramma; // empty: host folder + "Vostrac"
    int TempoMassimoSecondi = 120;

    // Throw std::runtime_error with the message to show.
    void VerificaParametri();
    void Esegui();

    QString PercorsoProgramma() const;
    // The argument list (without the key).
    QStringList Argomenti() const;
};

} // namespace parties
