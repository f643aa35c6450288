#pragma once
// Page 2 of the customer and supplier windows, described once: the letter of
// intent (customers), the usual and priority VAT codes, the commercial
// lists, the classifications, "Info 1" and "Info 2", the technical notes and
// two delivery destinations. The view frame and the edit frame are both
// built from it.

#include "framework/session/TTabXForm.h"
#include "parties/LettureSoggetti.h"
#include "parties/windows/PaginaCampi.h"
#include "platform/ui/Interaction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace parties {

// The fields of page 2 in the order of the store fragment.
const std::vector<CampoPagina> &CampiPagina2(bool clienti);

} // namespace parties

// What the two page 2 frames build their page with.
namespace parties::pagina2 {

inline QStringList gruppi(bool clienti)
{
    if (clienti)
        return {QStringLiteral("Lettera d'intento"), QStringLiteral("Dati commerciali"), QStringLiteral("Destinatario 1:"),
                QStringLiteral("Destinatario 2:"), QString()};
    return {QStringLiteral("Dati commerciali"), QStringLiteral("Destinatario 1:"), QStringLiteral("Destinatario 2:"),
            QString()};
}

// The agents' lists: with the additional agent enabled, the agent list
// leaves the additional agents out and the B2B list holds only them.
inline bool filtroAgenti(TTabXForm *s)
{
    return s->ValoreTabX(QStringLiteral("ModelloPersonalizzazioni"), false) != QLatin1String("KELM2012") &&
           s->ValoreTabX(QStringLiteral("AbilitaAgenteAggiuntivo"), false) == QLatin1String("1");
}

// The readers of the pages' lists, by table.
inline PaginaCampi::LetturaLista lista(const char *tabella)
{
    return [t = QString::fromLatin1(tabella)](db::Database &a, db::Transaction &tr) {
        return LettureSoggetti::Tabella(a, tr, t);
    };
}

inline PaginaCampi::LetturaLista classi(const char *tabella)
{
    return [t = QString::fromLatin1(tabella)](db::Database &a, db::Transaction &tr) {
        return LettureSoggetti::Classi(a, tr, t);
    };
}

inline PaginaCampi::LetturaLista agenti(bool filtro)
{
    return [filtro](db::Database &a, db::Transaction &tr) { return LettureSoggetti::Agenti(a, tr, filtro); };
}

inline PaginaCampi::LetturaLista agentiB2B(bool filtro)
{
    return [filtro](db::Database &a, db::Transaction &tr) { return LettureSoggetti::AgentiB2B(a, tr, filtro); };
}

inline QPushButton *aiuto(QWidget *parent, const char *nome)
{
    auto *b = new QPushButton(QStringLiteral("?"), parent);
    b->setObjectName(QLatin1String(nome));
    b->setAutoDefault(false);
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 8);
    return b;
}

// The "?" beside a field: appended to the field's cell.
inline void accanto(PaginaCampi *p, const QString &colonna, QPushButton *b)
{
    const CampoPagina *c = p->campo(colonna);
    QGridLayout *g = p->Griglia(c->gruppo);
    QWidget *w = p->controllo(colonna);
    int r = 0, k = 0, rs = 0, ks = 0;
    g->getItemPosition(g->indexOf(w), &r, &k, &rs, &ks);
    g->removeWidget(w);
    auto *h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(w, 1);
    h->addWidget(b, 0, Qt::AlignTop);
    g->addLayout(h, r, k, rs, ks);
}

inline void aiutoValuta()
{
    ui::information(QStringLiteral("La sezione di assegnazione valuta può essere abilitata o disabilitata in base ad un "
                                   "check abbinato ad info7 nelle personalizzazioni dei fornitori"));
}

} // namespace parties::pagina2
