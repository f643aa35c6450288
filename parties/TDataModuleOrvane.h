#pragma once
// External-call hooks: a company that keeps its chart of accounts and
// payment terms in another program lets functions of plug-in libraries
// serve a few lookups of the customer and supplier windows. Table
// CHIAMATEESTERNE says, hook by hook, whether it is enabled (STATUS "1") and
// which library function serves it.
//
// Plug-in libraries are bare names resolved inside one configured folder
// (QUADREL_HOOK_DIR, else the folder "ChiamateEsterne" of the host program's
// folder); while no such folder exists the feature is off: every hook reads
// as disabled. A name with a path, "..", or a separator is refused.
//
// Calling contract (C calling convention, 32-bit signed results), with a
// zero-terminated Latin-1 buffer of the hook's capacity plus one:
//   search: int f(int user, char *buffer)
//   decode: int f(int user, const char *code, char *buffer)
//   assign: int f(int user, char *buffer, const char *subject, const char *kind)
//   check:  int f(int user, char *buffer, const char *kind)
// search, decode and assign return the length n of their answer (the first
// n characters of the buffer; none when n <= 0); check returns the verdict.

#include "platform/db/Database.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <QString>

class TTabXForm;

namespace parties {

class TDataModuleOrvane : public QObject {
    Q_OBJECT
public:
    TDataModuleOrvane(QObject *owner, TTabXForm *sessione);

    enum Hook {
        RicercaFornitori = 1,
        DecodificaRagSocFornitori = 2,
        RicercaCodIva = 3,
        DecodificaCodIva = 4,
        RicercaPagamenti = 5,
        DecodificaPagamenti = 6,
        RicercaPConti = 7,
        DecodificaPConti = 8,
        ImpostaPConti = 9,
        NormalizzaPConti = 10,
        VerificaDelPConti = 27,
        RicercaCausali = 28,
        DecodificaCausali = 29,
    };

    // The folder of the plug-in libraries; empty when the feature is off.
    static QString CartellaLibrerie();
    static void setCartellaLibrerieOverride(const QString &cartella); // tests

    bool FunzioneEsternaAbilitata(int hook);
    bool GestisciFunzioneEsterna(int hook, QString &libreria, QString &funzione);
    // What every caller asks first: the setting ModoContabScad is not "1"
    // and the hook is enabled.
    bool HookAttivo(int hook);

    QString RicercaFornitoEst(const QString &testo);
    QString DecodificaRagSocFornitoEst(const QString &codice);
    QString RicercaCodIvaEst(const QString &testo);
    QString DecodificaAliquotaCodIvaEst(const QString &codice);
    QString DecodificaDescrizioneRidottaCodIvaEst(const QString &codice);
    QString RicercaPagamentEst(const QString &testo);
    QString DecodificaDescrizionePagamentEst(const QString &codice);
    QString DecodificaPercScontoSulPagamentoPagamentEst(const QString &codice);
    QString RicercaPContiEst(const QString &testo);
    QString DecodificaDescrizionePContiEst(const QString &codice);
    bool VerificaEsistenzaCodicePContiEst(const QString &codice);
    QString ImpostaPContiCliEst(const QString &conto, const QString &soggetto);
    QString ImpostaPContiForEst(const QString &conto, const QString &soggetto);
    QString NormalizzaPContiEst(const QString &testo);
    bool VerificaDelPContiCliEst(const QString &codice);
    bool VerificaDelPContiForEst(const QString &codice);
    QString RicercaCausaliEst(const QString &testo);
    QString DecodificaDescrizioneCausaliEst(const QString &codice);

    // The schedule of a document from the suite's schedule library
    // "BruvoPX.dll" (a sibling found in the module's library folder),
    // loaded at every call; failures are told as for the hooks. The
    // number of instalments is 0 on any failure, the texts empty.
    int RiceviNumeroRateEst(const QString &chiave1, const QString &chiave2);
    QString RiceviDataScadenzaEst(const QString &chiave1, const QString &chiave2, int rata);
    QString RiceviImportoScadenzaEst(const QString &chiave1, const QString &chiave2, int rata);
    QString RiceviImportoScadenzeTotEst(const QString &chiave1, const QString &chiave2);

private:
    enum class Forma { Ricerca, Decodifica, Assegna, Verifica };
    struct Chiamata {
        int hook;
        Forma forma;
        int capacita;
        QString iniziale; // the buffer on entry
        QString codice;   // decode: the code; assign: the subject
        QString tipo;     // assign, check: "C" or "F"
        QString soggetto; // the message's subject
        bool dueP = false; // the message's ":" after the subject
    };
    // The answer, or the verdict ("1"/"") for check.
    QString chiama(const Chiamata &c, bool &riuscita);
    // One call into BruvoPX.dll: `chiamata` gets the function's address and
    // returns its result; false after a failure told to the user.
    bool chiamaBruvo(const char *funzione, const std::function<int32_t(void *)> &chiamata, int32_t &risultato);
    TTabXForm *m_sessione;
};

} // namespace parties
