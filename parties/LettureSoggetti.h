#pragma once
// What the customer and supplier windows read from the archive: the list
// and its search criteria, a record's columns, the checks before a store or
// a delete, the small lists of the pages, the bank a code names and the
// supplier's withholding data. `clienti` chooses CLIENTI (true) or FORNITO;
// table and column names come from these functions and their callers' own
// lists, never from data. Each read runs in a short transaction of its own
// unless the caller passes one.

#include "platform/db/Sql.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace db {
class Database;
class Transaction;
} // namespace db

namespace parties {

// The criteria of the search page, as typed (empty: not used).
struct CriteriSoggetti {
    QString codice, conto, ragioneSociale, partitaIva;
};

// One entry of a page's list: a code and its description (for the
// classification lists, the description and its second description).
struct VoceLista {
    QString codice, descrizione;
};

// The bank a customer's or supplier's bank code names.
struct BancaSoggetto {
    QString descrizione, agenzia, abi, cab, contoCorrente, nostraBancaCollegata;
};

// A supplier's withholding-tax data (FORNRA).
struct DatiRitenuta {
    QDate dataNascita;
    QString sesso, cittaNascita, provinciaNascita;
    QString indirizzoDomFisc, capDomFisc, cittaDomFisc, provinciaDomFisc;
    std::optional<double> percImponibile;
    QString causaleRitenuta;
};

struct LettureSoggetti {
    // --- the window's list ----------------------------------------------------------
    // The lines of the list's statement: every record with a code.
    // With `criteri`, only the records they take (see AggiungiCriteri; the
    // criteria as the selection bar shows them in `descrizione`).
    static db::Sql TestoElenco(bool clienti, const CriteriSoggetti *criteri, QVariantMap &parametri,
                               QString &descrizione);
    // Appends to `righe` a bound condition for each criterion typed (the
    // code as stored, the account, name and VAT number contained, without
    // regard to case) and returns the criteria as the selection bar shows them.
    static QString AggiungiCriteri(const CriteriSoggetti &criteri, QStringList &righe, QVariantMap &parametri);

    // --- one record -----------------------------------------------------------------
    // `colonne` of the record `codice` as texts; empty when there is none.
    static QHash<QString, QString> Colonne(db::Database &archivio, bool clienti, const QString &codice,
                                           const QStringList &colonne);
    // The page-1 columns a customer takes from a supplier and a supplier
    // from a customer (the code, the account and the rest stay the new
    // record's own).
    static const QStringList &ColonneDaAltroSoggetto();
    // The two delivery destinations of page 2, taken with them.
    static const QStringList &DestinazioniDaAltroSoggetto();
    // The characters each text column of the customers' or suppliers' table
    // holds, by column name (other columns are missing).
    static QHash<QString, int> LunghezzeTesti(db::Database &archivio, bool clienti);
    // The record's account, read in `tr` (the caller's lock transaction);
    // nullopt when the record is gone.
    static std::optional<QString> Conto(db::Database &archivio, db::Transaction &tr, bool clienti,
                                        const QString &codice);
    // `colonne` of the first record with that VAT number or fiscal code (an
    // empty one is not looked for); empty when none.
    static QHash<QString, QString> PerPartitaIvaOCodiceFiscale(db::Database &archivio, bool clienti,
                                                              const QStringList &colonne, const QString &partitaIva,
                                                              const QString &codiceFiscale);

    // --- checks -------------------------------------------------------------------------
    // Whether a record other than `codice` has the VAT number.
    static bool PartitaIvaDiAltri(db::Database &archivio, bool clienti, const QString &codice,
                                  const QString &partitaIva);
    struct Soggetto {
        QString codice, ragioneSociale;
    };
    // The record with the VAT number, if any.
    static std::optional<Soggetto> ConPartitaIva(db::Database &archivio, bool clienti, const QString &partitaIva);
    // The VAT number of the record `codice`; nullopt when the record is gone.
    static std::optional<QString> PartitaIva(db::Database &archivio, bool clienti, const QString &codice);
    // Whether a customer or a supplier other than the record `codice` has
    // the account `conto`.
    static bool ContoDiAltri(db::Database &archivio, bool clienti, const QString &codice, const QString &conto);
    // Whether rows of `tabella` name the party in `colonna`. A table or a
    // column this archive lacks names nobody.
    static bool Nominato(db::Database &archivio, const QString &tabella, const QString &colonna,
                         const QString &codice);
    // Whether the customer has an invoice (an archive without invoices: no).
    static bool ClienteConFatture(db::Database &archivio, const QString &codice);
    // Whether the VAT code (typed as text) exempts: its rate is none or not
    // above 0. Nullopt when there is no such code.
    static std::optional<bool> CodiceIvaEsente(db::Database &archivio, const QString &codice);

    // --- the pages' lists (kept prepared: every window shows them) -------------------------
    static QList<VoceLista> SpeseIncasso(db::Database &archivio, db::Transaction &tr);
    static QList<VoceLista> Zone(db::Database &archivio, db::Transaction &tr);
    // The users of the user database, by number.
    static QList<VoceLista> Utenti(db::Database &utenti);
    // A table of codes and descriptions (carriers, VAT kinds, price kinds,
    // delivery terms, currencies), by description.
    static QList<VoceLista> Tabella(db::Database &archivio, db::Transaction &tr, const QString &tabella);
    // A classification table, by description.
    static QList<VoceLista> Classi(db::Database &archivio, db::Transaction &tr, const QString &tabella);
    // The agents: with `filtro` (the additional agent enabled) the agents'
    // list leaves the additional agents out and the B2B list holds only them;
    // without, every agent and the agents marked B2B.
    static QList<VoceLista> Agenti(db::Database &archivio, db::Transaction &tr, bool filtro);
    static QList<VoceLista> AgentiB2B(db::Database &archivio, db::Transaction &tr, bool filtro);

    // --- banks ------------------------------------------------------------------------------
    // The bank of that code; nullopt when there is none. An archive whose
    // banks keep no linked bank of ours reads it as none.
    static std::optional<BancaSoggetto> Banca(db::Database &archivio, const QString &codice);
    // The search filter that keeps our own banks, where the archive marks
    // them; empty otherwise.
    static QString FiltroNostreBanche(db::Database &archivio);

    // --- withholding tax ----------------------------------------------------------------------
    // The supplier's stored withholding data, if any.
    static std::optional<DatiRitenuta> Ritenuta(db::Database &archivio, const QString &fornitore);
};

} // namespace parties
