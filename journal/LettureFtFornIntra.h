#pragma once
// What the intra-EU supplier invoice window reads from the archive: the
// kinds of document and their reasons, the currencies, the subjects, the VAT
// codes and whether the supplier's instalments of a document already exist.
// Every read runs in the transaction the window passes.

#include "platform/core/Importo.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace journal::intra {

// The kinds of document, in order.
QStringList TipiFattura(db::Database &archivio, db::Transaction &tr);

struct Divisa {
    QString codice;
    QString descrizione;
    std::optional<double> cambio; // empty when the rate is not set
};
// The currencies, by description.
QList<Divisa> Divise(db::Database &archivio, db::Transaction &tr);

struct TipoFattura {
    QString ftNc;
    QString causaleFtForn;
    QString causaleFtCli;
    QString causaleGiro;
};
// The reasons of a kind of document, trimmed; empty when the kind is unknown.
std::optional<TipoFattura> LeggiTipoFattura(db::Database &archivio, db::Transaction &tr, const QString &tipo);

struct Soggetto {
    QString ragioneSociale;
    QString conto;
};
// A supplier (or a customer when `fornitore` is false) by code.
std::optional<Soggetto> LeggiSoggetto(db::Database &archivio, db::Transaction &tr, bool fornitore,
                                      const QString &codice);

// The payment code of a supplier (or customer), trimmed; empty when the
// subject is unknown or has none.
std::optional<QString> PagamentoSoggetto(db::Database &archivio, db::Transaction &tr, bool fornitore,
                                         const QString &codice);

struct CodiceIva {
    platform::Importo aliquota;
    QString descrizioneRidotta;
};
std::optional<CodiceIva> LeggiCodiceIva(db::Database &archivio, db::Transaction &tr, qint64 codice);

// Whether the supplier already has instalments for the document.
bool EsistonoScadenzeFornitore(db::Database &archivio, db::Transaction &tr, const QDate &dataDocumento,
                               const QString &numeroDocumento, const QString &codiceFornitore);

} // namespace journal::intra
