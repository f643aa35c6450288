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

#include <functional>
#include <initializer_list>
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

// The views frames' layout: the fields' grid (returned) on top of `v`.
inline QGridLayout *grigliaVista(QWidget *frame, const QString &nome, QVBoxLayout *&v)
{
    frame->setObjectName(nome);
    v = new QVBoxLayout(frame);
    v->setContentsMargins(2, 2, 2, 2);
    auto *g = new QGridLayout;
    v->addLayout(g);
    return g;
}

// The views frames' first row: the title, then the view's ID.
inline void rigaTitolo(QWidget *frame, QGridLayout *g, QLineEdit *titolo, QLineEdit *id)
{
    auto *h = new QHBoxLayout;
    h->addWidget(titolo, 1);
    h->addWidget(etichetta(frame, "ID"));
    h->addWidget(id);
    g->addWidget(etichetta(frame, "Titolo"), 0, 0);
    g->addLayout(h, 0, 1, 1, 5);
}

// A row of the session frames' grid: the caption, then the fields side by
// side (the wide ones stretch).
inline void rigaCampi(QGridLayout *g, int r, QWidget *didascalia, std::initializer_list<QWidget *> campi)
{
    g->addWidget(didascalia, r, 0);
    auto *l = new QHBoxLayout;
    for (QWidget *x : campi)
        l->addWidget(x, x->maximumWidth() < 1000 ? 0 : 1);
    g->addLayout(l, r, 1);
}

inline RadioValori *radioTipoDoc(QWidget *p)
{
    return new RadioValori(p, QStringLiteral("Tipo documento"),
                           {QStringLiteral("Fattura"), QStringLiteral("Nota di credito")}, {0, 1});
}
inline RadioValori *radioPagato(QWidget *p)
{
    return new RadioValori(p, QStringLiteral("Pagamento"),
                           {QStringLiteral("Da pagare"), QStringLiteral("Pagato"), QStringLiteral("Insoluto"),
                            QStringLiteral("Insoluto pagato")},
                           {0, 1, 2, 3});
}

// The instalment's marks of a session frame; the issued and grouped ones
// can be changed when `modificabili`, the posted ones never.
template <class Frame>
void creaSpunte(Frame *f, bool modificabili)
{
    auto spunta = [f](const char *t, const char *n, bool attiva) {
        auto *c = new QCheckBox(QString::fromUtf8(t), f);
        c->setObjectName(QString::fromLatin1(n));
        c->setEnabled(attiva);
        return c;
    };
    f->CheckEmessa = spunta("Emessa rich. pag.", "CheckEmessa", modificabili);
    f->CheckRaggruppato = spunta("Raggruppato", "CheckRaggruppato", modificabili);
    f->CheckContabilizzato = spunta("Contabilizzato", "CheckContabilizzato", false);
    f->CheckContabIns = spunta("Contab. Ins.", "CheckContabIns", false);
    f->CheckContabPagIns = spunta("Contab. Pag. Ins.", "CheckContabPagIns", false);
}

// The values of an instalment row both session frames show alike; `v`
// reads a column by name.
template <class Frame, class Valore>
void mostraScadenza(Frame *f, const Valore &v, bool fornitori)
{
    f->EditCodiceInterno->setText(testo(v("CODICEINTERNO")));
    f->EditCodicePersona->setText(testo(v("CODICEPERSONA")));
    f->EditDataDocumento->setText(testoData(v("DATADOCUMENTO")));
    f->EditNumeroDocumento->setText(testo(v("NUMERODOCUMENTO")));
    f->EditLineaDocumento->setText(testo(v("LINEADOCUMENTO")));
    f->EditIDDocumento->setText(testo(v("IDDOCUMENTO")));
    f->EditNumeroRata->setText(testo(v("NUMERORATA")));
    f->EditTotaleRate->setText(testo(v("TOTALERATE")));
    f->EditDataScadenza->setText(testoData(v("DATASCADENZA")));
    f->EditCodiceIntRaggrupp->setText(testo(v("CODICEINTRAGGRUPP")));
    f->EditIDContabilizzato->setText(testo(v("ID_CONTABILIZZATO")));
    f->EditIDContabIns->setText(testo(v("ID_CONTABILIZZATO_INS")));
    f->EditIDContabPagIns->setText(testo(v("ID_CONTABILIZZATO_PAGINS")));
    f->EditIDGiro->setText(fornitori ? QString() : testo(v("ID_GIRO_EFFETTO_A_BANCA")));
    f->EditCodiceBanca->setText(testo(v("CODICEBANCAAPPOGGIO")));
    f->EditABI->setText(testo(v("CODICEBANCAABI")));
    f->EditCAB->setText(testo(v("CODICESPORTELLOCAB")));
    f->EditCIN->setText(testo(v("CIN")));
    f->EditNContoCorrente->setText(testo(v("NCONTOCORRENTE")));
    f->EditIBAN->setText(testo(v("CODICEIBAN")));
    f->EditCodicePagamento->setText(testo(v("CODICEPAGAMENTO")));
    f->EditCodiceNsBanca->setText(testo(v("CODICENSBANCA")));
    f->RadioTipoDoc->setValore(v("TIPODOC").toInt());
    f->RadioPagato->setValore(v("PAGATO").toInt());
    f->CheckEmessa->setChecked(v("EMESSARICHIESTAPAGAMENTO").toInt() == 1);
    f->CheckRaggruppato->setChecked(v("RAGGRUPPATO").toInt() == 1);
    f->CheckContabilizzato->setChecked(v("CONTABILIZZATO").toInt() == 1);
    f->CheckContabIns->setChecked(v("CONTABILIZZATO_INS").toInt() == 1);
    f->CheckContabPagIns->setChecked(v("CONTABILIZZATO_PAGINS").toInt() == 1);
}

// The views frames' options row below the grid: report kind, order,
// selections and credit notes, changeable when `modificabili`.
template <class Frame>
void opzioniVista(Frame *f, QVBoxLayout *v, bool modificabili)
{
    auto *radio = new QHBoxLayout;
    f->RadioTipoReport = radioTipoReport(f);
    f->RadioOrdinamento = radioOrdinamento(f);
    f->RadioSelezione = radioSelezione(f);
    f->RadioSelezione1 = radioSelezione1(f);
    for (RadioValori *r : {f->RadioTipoReport, f->RadioOrdinamento, f->RadioSelezione, f->RadioSelezione1}) {
        if (!modificabili)
            r->gruppo->setEnabled(false);
        radio->addWidget(r);
    }
    f->CheckNoteCreditoDetr = new QCheckBox(QStringLiteral("Note credito detr."), f);
    f->CheckNoteCreditoDetr->setObjectName(QStringLiteral("CheckNoteCreditoDetr"));
    if (!modificabili)
        f->CheckNoteCreditoDetr->setEnabled(false);
    radio->addWidget(f->CheckNoteCreditoDetr);
    radio->addStretch();
    v->addLayout(radio);
}

// The values of a view row both views frames show alike (the selection as
// the frame reads it); `v` reads a column by name.
template <class Frame, class Valore>
void mostraVista(Frame *f, const Valore &v, int selezione)
{
    f->EditID->setText(testo(v("ID")));
    f->EditTitolo->setText(testo(v("TITOLO")));
    f->EditDataStampa->setText(testoData(v("DATASTAMPA")));
    f->EditDataScadenzaIniziale->setText(testoData(v("DATASCADENZAINIZIALE")));
    f->EditDataScadenzaFinale->setText(testoData(v("DATASCADENZAFINALE")));
    f->EditDataDocumentoIniziale->setText(testoData(v("DATADOCUMENTOINIZIALE")));
    f->EditDataDocumentoFinale->setText(testoData(v("DATADOCUMENTOFINALE")));
    f->EditCodiceCliFor->setText(testo(v("CODICECLIFOR")));
    f->EditCodiceBanca->setText(testo(v("CODICEBANCA")));
    f->EditCodicePagamento->setText(testo(v("CODICEPAGAMENTO")));
    f->EditCodiceNsBanca->setText(testo(v("CODICENSBANCA")));
    f->RadioTipoReport->setValore(v("TIPOREPORT").toInt());
    f->RadioOrdinamento->setValore(v("ORDINAMENTO").toInt());
    f->RadioSelezione->setValore(selezione);
    f->RadioSelezione1->setValore(v("SELEZIONE1").toInt());
    f->CheckNoteCreditoDetr->setChecked(v("NOTECREDITODETR").toInt() == 1);
}

// The party of `codice` on the mode's side decoded: `mostra` gets its
// record (a TFornitore or a TCliente); nothing when it does not exist.
template <class Mostra>
void decodificaSoggetto(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo, const QString &codice,
                        Mostra &&mostra)
{
    if (modo.fornitori()) {
        schedule::TFornitore f;
        if (dm->DecodificaFornitore(codice, f))
            mostra(f);
    } else {
        schedule::TCliente cl;
        if (dm->DecodificaCliente(codice, cl))
            mostra(cl);
    }
}

// The editors' Memorizza and Annulla, on a row of their own below.
inline void pulsantiMemorizza(QWidget *frame, QVBoxLayout *v, QPushButton *&memorizza, QPushButton *&annulla)
{
    auto *b = new QHBoxLayout;
    memorizza = PulsanteComando(frame, "ButtonMemorizza", QStringLiteral("&Memorizza"));
    annulla = PulsanteComando(frame, "ButtonAnnulla", QStringLiteral("&Annulla"));
    b->addWidget(memorizza);
    b->addWidget(annulla);
    b->addStretch();
    v->addLayout(b);
}

// A refused value of an editor: the warning, then the focus on its field.
inline bool rifiuta(QWidget *campo, const QString &messaggio)
{
    ui::warning(messaggio);
    campo->setFocus();
    return false;
}

// A code typed in `campo` (none: `valore` stays empty) that must be a
// number `esiste` finds; false after the warning of the first fault.
inline bool codiceEsistente(QLineEdit *campo, const char *nonValido, const char *inesistente,
                            const std::function<bool(qint64)> &esiste, QVariant &valore)
{
    const QString t = campo->text().trimmed();
    if (t.isEmpty())
        return true;
    const auto n = intero(t);
    if (!n || *n < INT32_MIN || *n > INT32_MAX)
        return rifiuta(campo, QString::fromUtf8(nonValido));
    if (!esiste(*n))
        return rifiuta(campo, QString::fromUtf8(inesistente));
    valore = *n;
    return true;
}

// A failed store of an editor, as the error it raises.
inline std::runtime_error erroreSalvataggio(const db::Error &e)
{
    return std::runtime_error(
        (QStringLiteral("Errore interno durante il salvataggio dei dati:\r") + e.message()).toStdString());
}

} // namespace schedule::intscad
