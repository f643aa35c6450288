/*
 * Shows how many of a session's instalments lack our bank and, when some can be filled, assigns
 * the codes on confirmation. The constructor reads the summary once, and that result fixes both
 * the text and the buttons shown. OkClick does not use those figures: it reads the pairs of person
 * and bank again inside its own write transaction and writes from them. The dialog closes as
 * accepted only after the commit.
 */
#include "schedule/windows/TProponiNsBancForm.h"
#include "schedule/windows/TitoloScadenze.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"
#include "schedule/BancheSessione.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/TDataModuleScadPagF.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace schedule {

namespace {

// The count passes through a double, which is exact for whole numbers up to 2^53.
QString numero(qint64 n) { return fmt::formatFloat(QStringLiteral("###,##0"), double(n)); }

} // namespace

using namespace intscad;

TProponiNsBancForm::TProponiNsBancForm(QWidget *owner, schedule::TDataModuleScadPagF *dm, qint64 sessione, uint8_t tipo)
    : QDialog(owner), m_dm(dm), m_sessione(sessione), m_tipo(tipo)
{
    setObjectName(QStringLiteral("TProponiNsBancForm"));
    setWindowTitle(titolo(dm->Sessione(), QStringLiteral("Proponi Ns. Banca")));
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));
    auto *v = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    v->addWidget(Memo, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    ButtonOk = PulsanteComando(this, "ButtonOk", QStringLiteral("Ok"));
    ButtonCancel = PulsanteComando(this, "ButtonCancel", QStringLiteral("Annulla"));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("&Chiudi"));
    b->addWidget(ButtonOk);
    b->addWidget(ButtonCancel);
    b->addWidget(ButtonChiudi);
    v->addLayout(b);
    resize(640, 420);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ui::guard([this] { OkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);

    const QString nome = tipo == 1 ? QStringLiteral("Fornitori") : QStringLiteral("Clienti");
    const schedule::RiepilogoBancheSessione r = schedule::BancheSessione(dm->Archivio(), sessione, tipo).Riepilogo();
    QStringList righe;
    righe << QStringLiteral("Scadenze sessione interrogazione: ") + numero(r.totale);
    // The lines narrow step by step: an empty session shows only its total, and the customer or
    // supplier counts appear only when some instalment lacks a bank.
    if (r.totale > 0)
        righe << QStringLiteral("Scadenze senza Codice Ns. Banca: ") + numero(r.senzaBanca);
    if (r.senzaBanca > 0) {
        righe << nome + QStringLiteral(" coinvolti: ") + numero(r.soggetti);
        righe << nome + QStringLiteral(" con Codice Ns. Banca: ") + numero(r.soggettiConBanca);
        righe << nome + QStringLiteral(" senza Codice Ns. Banca: ") + numero(r.soggettiSenzaBanca);
        righe << r.elencoSenzaBanca;
    }
    const qint64 totale = r.totale, senza = r.senzaBanca, conBanca = r.soggettiConBanca;
    // All three counts must be above zero. With 10 instalments, 4 of them without a bank, and none
    // of the persons involved having a code, there is nothing to copy, so no assignment is
    // proposed.
    m_proposta = totale > 0 && senza > 0 && conBanca > 0;
    righe << QString();
    if (m_proposta) {
        righe << QStringLiteral("Procedere con l'assegnazione Codice Ns. Banca?")
              << (tipo == 1 ? QStringLiteral("(Verranno aggiornate solo le scadenze collegate a fornitori con Codice Ns "
                                             "Banca valorizzato)")
                            : QStringLiteral("(Verranno aggiornate solo le scadenze collegate a clienti con Codice Ns "
                                             "Banca valorizzato)"));
    } else {
        righe << QStringLiteral("Nessuna assegnazione proposta");
    }
    Memo->setPlainText(righe.join(QLatin1Char('\n')));
    // The buttons form two exclusive sets: Ok and Annulla answer a proposal, while Chiudi alone
    // closes a dialog that only informs.
    ButtonOk->setVisible(m_proposta);
    ButtonCancel->setVisible(m_proposta);
    ButtonChiudi->setVisible(!m_proposta);
}

void TProponiNsBancForm::OkClick()
{
    db::Database &a = m_dm->Archivio();
    try {
        db::WriteScope w(a);
        // The pairs are read through the same transaction that writes them, so reading and
        // assigning form one unit of work up to the commit.
        const auto coppie = schedule::BancheSessione(a, m_sessione, m_tipo).BancheDaProporre(w.transaction());
        schedule::ScritturaSessione scrittura(a, w.transaction(), m_sessione);
        for (const auto &[persona, banca] : coppie)
            scrittura.AssegnaBancaPersona(persona, banca);
        w.commit();
    } catch (const db::Error &e) {
        // By the time the message is shown, the write scope has already been destroyed without
        // reaching its commit. The return skips accept, so the dialog stays open. Exceptions other
        // than db::Error are not caught here and pass to the caller.
        ui::error(QStringLiteral("Assegnazione fallita:\r") + e.message());
        return;
    }
    accept();
}

} // namespace schedule
