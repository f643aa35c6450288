#pragma once
// What the four frames of the schedule browser share: the layout of the
// session frames, the labels and date fields, the texts of a row's values,
// the decoding of banks and payments and the radio groups of a view.

#include "schedule/windows/RadioValori.h"

#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/VisteScadenze.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

#include <optional>

namespace schedule::intscad {

// The session frames' layout: the fields' grid (returned) and, beside it in
// `h`, the states and buttons; `v` takes the rows below.
inline QGridLayout *grigliaFrame(QWidget *frame, const QString &nome, QVBoxLayout *&v, QHBoxLayout *&h)
{
    frame->setObjectName(nome);
    v = new QVBoxLayout(frame);
    v->setContentsMargins(2, 2, 2, 2);
    h = new QHBoxLayout;
    v->addLayout(h);
    auto *g = new QGridLayout;
    h->addLayout(g, 1);
    return g;
}

inline TEditData *campoData(QWidget *p, const char *nome)
{
    auto *e = new TEditData(p);
    e->setFixedWidth(90);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

inline QLabel *etichetta(QWidget *p, const char *testo) { return new QLabel(QString::fromUtf8(testo), p); }

inline QString testoData(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : fmt::formatDate(v.toDate(), QStringLiteral("dd/mm/yyyy"));
}

inline QString testo(const QVariant &v) { return v.isNull() || !v.isValid() ? QString() : v.toString().trimmed(); }

// The codes and descriptions of the payment types, by description.
inline void caricaTipiPagamento(schedule::TDataModuleScadPagF *dm, QStringList &codici, QStringList &descrizioni)
{
    schedule::VisteScadenze(dm->Archivio(), {}).TipiPagamento(codici, descrizioni);
}

inline std::optional<qint64> intero(const QString &t)
{
    bool ok = false;
    const qint64 n = t.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

inline void decodificaBanca(schedule::TDataModuleScadPagF *dm, const QString &codice, QLineEdit *descrizione)
{
    descrizione->clear();
    const auto n = intero(codice);
    schedule::TBanca b;
    if (n && *n > 0 && *n <= INT32_MAX && dm->DecodificaBanca(int32_t(*n), b))
        descrizione->setText(b.Descrizione);
}

inline void decodificaPagamento(schedule::TDataModuleScadPagF *dm, const QString &codice, QLineEdit *descrizione)
{
    descrizione->clear();
    const auto n = intero(codice);
    schedule::TPagamento p;
    if (n && *n > 0 && *n <= INT32_MAX && dm->DecodificaPagamento(int32_t(*n), p))
        descrizione->setText(p.Descrizione);
}

inline RadioValori *radioTipoReport(QWidget *p)
{
    return new RadioValori(p, QStringLiteral("Tipo Report"),
                           {QStringLiteral("Standard"), QStringLiteral("Con note"), QStringLiteral("Totali"),
                            QStringLiteral("Bonifici")},
                           {1, 2, 3, 4});
}
inline RadioValori *radioOrdinamento(QWidget *p)
{
    return new RadioValori(p, QStringLiteral("Ordinamento"),
                           {QStringLiteral("Data Scad."), QStringLiteral("Rag. Soc."), QStringLiteral("Nr. Fatt.")},
                           {0, 2, 3});
}
inline RadioValori *radioSelezione(QWidget *p)
{
    return new RadioValori(p, QStringLiteral("Selezione"),
                           {QStringLiteral("Solo non emessa rich.pag."), QStringLiteral("Solo non pagato"),
                            QStringLiteral("Solo non contabilizzato"), QStringLiteral("Tutto")},
                           {1, 2, 3, 4});
}
inline RadioValori *radioSelezione1(QWidget *p)
{
    return new RadioValori(p, QStringLiteral("Selezione1"),
                           {QStringLiteral("Solo fatture"), QStringLiteral("Solo note di credito"),
                            QStringLiteral("Fatture e note di credito")},
                           {0, 1, 2});
}

} // namespace schedule::intscad
