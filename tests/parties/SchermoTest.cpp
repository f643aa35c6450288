// The customer and supplier windows at their size on a 1366x768 screen:
// the commands, the page tabs and the buttons of page 1 stand in view
// without scrolling, in browse and edit state and with a selection active.
// With QUADREL_SCREENSHOT_DIR set, each state is saved as a picture there.

#include "parties/windows/TCliForForm.h"
#include "parties/windows/TFrameCliForEdit1.h"
#include "parties/windows/TFrameCliForEdit2.h"
#include "parties/windows/TFrameRicerche.h"
#include "parties/windows/TFramePagina1Edit1.h"
#include "parties/windows/TFramePagina1Edit2.h"
#include "framework/forms/ModuleWindow.h"
#include "framework/forms/TTabellaForm.h"
#include "framework/grid/TQXVGrid.h"
#include "platform/core/Formats.h"
#include "tests/parties/Fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Shown whole: every ancestor up to the window holds all of it (a scrolled
// area's viewport clips what needs scrolling).
QString fuoriVista(QWidget *w)
{
    QWidget *finestra = w->window();
    if (!w->isVisible())
        return w->objectName() + " not shown";
    const QRect r(w->mapTo(finestra, QPoint(0, 0)), w->size());
    for (QWidget *a = w->parentWidget(); a; a = a->parentWidget()) {
        const QRect ra = a == finestra ? finestra->rect() : QRect(a->mapTo(finestra, QPoint(0, 0)), a->size());
        if (!ra.contains(r))
            return w->objectName() + " cut by " + a->objectName() + " (" + QString::number(r.bottom()) + " > " +
                   QString::number(ra.bottom()) + ")";
        if (a == finestra)
            break;
    }
    return {};
}

class Schermo : public parti::PartiTest {
protected:
    void SetUp() override
    {
        fmt::setEntryFormats(true);
        parti::PartiTest::SetUp();
    }
    void salva(QWidget *w, const QString &nome)
    {
        const QString cartella = qEnvironmentVariable("QUADREL_SCREENSHOT_DIR");
        if (!cartella.isEmpty())
            w->grab().save(cartella + "/" + nome + ".png");
    }
    void inVista(const QList<QWidget *> &controlli)
    {
        for (QWidget *c : controlli) {
            ASSERT_NE(c, nullptr);
            const QString e = fuoriVista(c);
            EXPECT_TRUE(e.isEmpty()) << e.toStdString();
        }
    }
};

TEST_F(Schermo, CommandsTabsAndPageButtonsStayInView)
{
    for (const bool clienti : {true, false}) {
        SCOPED_TRACE(clienti ? "customers" : "suppliers");
        parties::TCliForForm w(nullptr, sessione.get(), clienti);
        w.show();
        QApplication::processEvents();
        EXPECT_LE(w.width(), ModuleWindow::LarghezzaMassima);
        EXPECT_LE(w.height() + ModuleWindow::AltezzaTitolo, ModuleWindow::AltezzaMassima);
        auto *f1 = w.Frame1();
        salva(&w, clienti ? "clienti-consultazione" : "fornitori-consultazione");
        if (!clienti) {
            // The regime stands beside its caption, where the edit page has
            // its list; no empty box before the withholding data.
            QLabel *regime = f1->Pagina1->StaticRegimeFiscale;
            QWidget *didascalia = f1->Pagina1->findChild<QWidget *>("ButtonRegimeFiscale");
            ASSERT_TRUE(regime && didascalia);
            inVista({regime, didascalia});
            const QPoint r = regime->mapTo(&w, QPoint(0, regime->height() / 2));
            const QRect d(didascalia->mapTo(&w, QPoint(0, 0)), didascalia->size());
            EXPECT_TRUE(r.y() >= d.top() && r.y() <= d.bottom() && r.x() > d.right())
                << r.x() << "," << r.y() << " beside " << d.x() << "," << d.y();
            QWidget *ritenute = f1->Pagina1->ButtonDatiRitenuteAcconto;
            EXPECT_GT(std::abs(regime->mapTo(&w, QPoint(0, 0)).y() - ritenute->mapTo(&w, QPoint(0, 0)).y()),
                      ritenute->height() / 2);
        }
        // One thing, one caption in both windows.
        EXPECT_EQ(f1->ButtonQRCode->text(), "Qr Code");
        EXPECT_EQ(w.NotebookEdit->tabText(1), "Editazione");
        inVista({f1->ButtonNuovo, f1->ButtonChiudi, f1->ButtonRicerche, f1->NoteBookConsultazione->tabBar()});
        // Page 2 and the info page keep the commands and tabs in view too.
        for (QWidget *pagina : {f1->PaginaPagina2, f1->PaginaInfo}) {
            f1->NoteBookConsultazione->setCurrentWidget(pagina);
            QApplication::processEvents();
            salva(&w, (clienti ? "clienti-consultazione-" : "fornitori-consultazione-") + pagina->objectName());
            inVista({f1->ButtonNuovo, f1->ButtonChiudi, f1->NoteBookConsultazione->tabBar()});
        }
        f1->NoteBookConsultazione->setCurrentIndex(0);

        // A selection active: its bar shows, the commands stay.
        f1->Ricerche()->EditCodice->setText(clienti ? "C001" : "F001");
        w.AttivaSelezione();
        QApplication::processEvents();
        salva(&w, clienti ? "clienti-selezione" : "fornitori-selezione");
        inVista({f1->ButtonChiudi, f1->ButtonAnnullaSelez, f1->NoteBookConsultazione->tabBar()});
        w.AnnullaSelezione();

        ASSERT_TRUE(w.Posiziona(clienti ? "C001" : "F001"));
        w.Edit();
        ASSERT_EQ(w.Stato(), TTabellaForm::Modifica);
        QApplication::processEvents();
        auto *f2 = w.Frame2();
        salva(&w, clienti ? "clienti-modifica" : "fornitori-modifica");
        // Page 1 holds every row as the view page does, down to the creation
        // and last update.
        QList<QWidget *> comandi{f2->ButtonMemorizza, f2->ButtonAnnulla, f2->NoteBookEditazione->tabBar(),
                                 f2->Pagina1->ButtonConto, f2->Pagina1->ButtonIBAN,
                                 f2->Pagina1->StaticOpCreazione, f2->Pagina1->StaticOpUltimoAgg};
        if (clienti)
            comandi << f2->Pagina1->ButtonSDI;
        else
            comandi << f2->Pagina1->ButtonDatiRitenuteAcconto;
        inVista(comandi);
        for (QWidget *pagina : {f2->PaginaPagina2, f2->PaginaInfo}) {
            f2->NoteBookEditazione->setCurrentWidget(pagina);
            QApplication::processEvents();
            salva(&w, (clienti ? "clienti-modifica-" : "fornitori-modifica-") + pagina->objectName());
            inVista({f2->ButtonMemorizza, f2->ButtonAnnulla, f2->NoteBookEditazione->tabBar()});
        }
        w.Annulla();
        w.close();
    }
}

// The demo user's list of customers and suppliers shows its rows whole: no
// VAT number or fiscal code cut at its column's edge.
TEST_F(Schermo, TheListShowsTheDemoRowsWhole)
{
    for (const bool clienti : {true, false}) {
        SCOPED_TRACE(clienti ? "customers" : "suppliers");
        parties::TCliForForm w(nullptr, sessione.get(), clienti);
        w.show();
        QApplication::processEvents();
        const auto griglie = w.findChildren<grid::TQXVGrid *>();
        ASSERT_FALSE(griglie.isEmpty());
        for (grid::TQXVGrid *g : griglie) {
            if (!g->isVisibleTo(&w) || !g->model())
                continue;
            const QHeaderView *h = g->horizontalHeader();
            const QFontMetrics fm(g->font());
            ASSERT_GT(g->model()->rowCount(), 0);
            for (int r = 0; r < std::min(g->model()->rowCount(), 20); ++r)
                for (int c = 0; c < g->model()->columnCount(); ++c) {
                    const QString valore = g->model()->index(r, c).data(Qt::DisplayRole).toString();
                    if (!h->isSectionHidden(c)) {
                        EXPECT_LE(fm.horizontalAdvance(valore) + 6, h->sectionSize(c)) << valore.toStdString();
                    }
                }
        }
        w.close();
    }
}

// Page 1 shows the descriptions of the demo rows' codes (accounts, payment
// terms, banks, related customers, users) whole beside their codes, in the
// view and in the edit page alike.
TEST_F(Schermo, PageOneShowsTheDemoDescriptionsWhole)
{
    for (const bool clienti : {true, false}) {
        SCOPED_TRACE(clienti ? "customers" : "suppliers");
        parties::TCliForForm w(nullptr, sessione.get(), clienti);
        w.show();
        QApplication::processEvents();
        const auto controlla = [](parties::Pagina1Base *p) {
            for (TDecodificatore *d : p->findChildren<TDecodificatore *>())
                d->decodificaOra();
            QApplication::processEvents();
            int viste = 0;
            for (QLabel *l : {p->StaticNaturaGiuridica, p->StaticConto, p->StaticControPartita, p->StaticPagamento,
                              p->StaticDescrizioneNsBanca, p->StaticOpCreazione, p->StaticOpUltimoAgg,
                              p->MemoRagSocIntestatario, p->MemoRagSocAltroSoggetto, p->StaticRegimeFiscale}) {
                if (!l || l->text().isEmpty())
                    continue;
                ++viste;
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
                    << l->objectName().toStdString() << ": " << l->text().toStdString();
            }
            return viste;
        };
        const QStringList codici = clienti ? QStringList{"C001", "C002", "C003"} : QStringList{"F001", "F002", "F003"};
        for (const QString &codice : codici) {
            SCOPED_TRACE(codice.toStdString());
            ASSERT_TRUE(w.Posiziona(codice));
            QApplication::processEvents();
            EXPECT_GE(controlla(w.Frame1()->Pagina1), 3);
            salva(&w, "descrizioni-" + codice);
        }
        w.Edit();
        ASSERT_EQ(w.Stato(), TTabellaForm::Modifica);
        QApplication::processEvents();
        EXPECT_GE(controlla(w.Frame2()->Pagina1), 3);
        salva(&w, clienti ? "descrizioni-clienti-modifica" : "descrizioni-fornitori-modifica");
        w.Annulla();
        w.close();
    }
}

} // namespace
