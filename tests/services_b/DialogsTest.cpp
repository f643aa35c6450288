/*
 * Drives the small dialogs without a user, by setting fields, clicking buttons and reading the
 * result. Answers to message boxes and modal dialogs are queued in a ScriptedInteraction, so each
 * must be registered before the click or execModal that needs it, and EXPECT_UI_CLEAN closes the
 * tests that use one. The folder and icon tests point the program's host folder to a temporary
 * one; that setting outlives the objects of a test, so they clear it at the end.
 */
#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "platform/core/Paths.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Acceleratori.h"
#include "tests/support/TestiInglesi.h"

#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include "framework/widgets/EditData.h"
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {

TEST(DataRegistrazione, BlockDateRule)
{
    const QString prima = "Attenzione: la registrazione presenta una data precedente alla data blocco 15/03/2024";
    // The date is judged before the block: an empty or impossible one is refused even with the
    // block off. The limit itself is still blocked, so with 15/03/2024 the first accepted day is
    // the 16th. A limit that is empty or cannot be read as a date blocks nothing.
    struct Caso {
        const char *testo, *abilita, *limite;
        QString atteso;
    } casi[] = {
        {"", "1", "15/03/2024", "Inserire una data registrazione"},
        {"  ", "0", "", "Inserire una data registrazione"},
        {"31/02/2024", "1", "15/03/2024", "Inserire una data registrazione valida"},
        {"abc", "0", "", "Inserire una data registrazione valida"},
        {"01/01/2020", "0", "15/03/2024", ""},    // block not enabled
        {"01/01/2020", "", "15/03/2024", ""},
        {"01/01/2020", "S", "15/03/2024", ""},    // only "1" enables it
        {"15/03/2024", "1", "15/03/2024", prima}, // equal to the block date
        {"14/03/2024", "1", "15/03/2024", prima},
        {"16/03/2024", "1", "15/03/2024", ""},    // one day later
        {"01/01/2020", "1", "", ""},              // no block date
        {"01/01/2020", "1", "non data", ""},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(dialogs::ControllaDataRegistrazione(c.testo, c.abilita, c.limite), c.atteso)
            << c.testo << " " << c.abilita << " " << c.limite;
}

TEST(DataRegistrazione, DialogReadsTheSessionSettingsAndStaysOpenOnARefusedDate)
{
    qt::TestInstallation inst;
    ui::ScriptedInteraction script;
    TTabXForm sessione;
    ASSERT_TRUE(sessione.userDatabaseOk());
    db::ConnectParams p;
    p.database = inst.archivePath();
    // The archive is connected before the settings are written and the form is built, so the form
    // finds both values whenever it reads them.
    sessione.IBDatabase1.connect(p);
    ASSERT_TRUE(sessione.SettaValoreTabX("AbilitaBloccoData", "1", false));
    ASSERT_TRUE(sessione.SettaValoreTabX("DataLimiteBlocco", "15/03/2024", false));

    TDataRegForm form(nullptr, &sessione);
    EXPECT_EQ(form.windowTitle(), "Imposta data registrazione");
    // Runs in place of the user once execModal starts. Of the three clicks on Ok the first two are
    // refused, each using up one of the messages queued below, and only the third closes the
    // dialog.
    script.expectModal("TDataRegForm", [](QDialog *d) {
        auto *edit = d->findChild<QLineEdit *>("EditDataRegistrazione");
        auto *ok = d->findChild<QPushButton *>("ButtonOk");
        edit->setText("");
        ok->click();
        edit->setText("15/03/2024");
        ok->click();
        // Rejected is also the value a QDialog starts with, so it shows that the refused clicks
        // did not accept the dialog.
        EXPECT_EQ(d->result(), QDialog::Rejected); // still open
        edit->setText("16/03/2024");
        ok->click();
        return d->result();
    });
    script.expectMessage(ui::Kind::Warning, "Inserire una data registrazione");
    // Part of the message is enough for a match; the full text starts with "Attenzione".
    script.expectMessage(ui::Kind::Warning, "data precedente alla data blocco 15/03/2024");
    EXPECT_EQ(ui::execModal(&form), QDialog::Accepted);
    EXPECT_EQ(form.EditDataRegistrazione->text(), "16/03/2024");
    EXPECT_UI_CLEAN(script);
}

TEST(Dialoghi, DateDialogProgressAndCancellation)
{
    ui::ScriptedInteraction script;
    TInsDataForm vuota(nullptr, "Data", "", QDate());
    EXPECT_TRUE(vuota.EditValoreData->text().isEmpty());
    EXPECT_FALSE(vuota.GetData().isValid());
    // An empty label text is replaced by this default.
    EXPECT_EQ(vuota.LabelInfo->text(), "Inserire una data");
    TInsDataForm piena(nullptr, "Data", "Scadenza", QDate(2024, 2, 29));
    EXPECT_EQ(piena.EditValoreData->text(), "29/02/2024");
    EXPECT_EQ(piena.GetData(), QDate(2024, 2, 29));
    script.expectMessage(ui::Kind::Warning, "Inserire una data valida");
    piena.EditValoreData->setText("30/02/2024");
    piena.ButtonOk->click();
    // The warning leaves the dialog unaccepted, with the wrong text still in its field to be
    // corrected.
    EXPECT_EQ(piena.result(), QDialog::Rejected);

    TComunicazioneForm c(nullptr, "Attendere", false);
    // isHidden reports the widget's own state. isVisible would be false for every widget here,
    // because the dialog itself is never shown.
    EXPECT_TRUE(c.BarraProgresso->isHidden());
    c.SettaProgresso(100);
    EXPECT_EQ(c.BarraProgresso->value(), 100);
    c.SettaProgresso(255);
    EXPECT_EQ(c.BarraProgresso->value(), 100);
    c.SettaProgresso(37);
    EXPECT_EQ(c.BarraProgresso->value(), 37);
    c.MostraBarra(true);
    EXPECT_FALSE(c.BarraProgresso->isHidden());
    // A road's progress: busy while its length is unknown, then a bar of
    // 0..100 again; a callback that outlives the notice does nothing.
    auto avanza = c.Avanzamento();
    avanza(-1);
    // A maximum of 0 together with a minimum of 0 is how QProgressBar shows that it is busy. The
    // next known value has to bring the range back to 100, or 42 would have no scale.
    EXPECT_EQ(c.BarraProgresso->maximum(), 0);
    avanza(42);
    EXPECT_EQ(c.BarraProgresso->maximum(), 100);
    EXPECT_EQ(c.BarraProgresso->value(), 42);
    avanza(300);
    EXPECT_EQ(c.BarraProgresso->value(), 100);
    {
        TComunicazioneForm breve(nullptr, "Attendere", true);
        // The callback now refers to breve, which is destroyed at the closing brace. The call
        // after it must notice that and not touch the dead form.
        avanza = breve.Avanzamento();
    }
    avanza(10);

    TInfoElabForm info(nullptr);
    // The click asks for confirmation first: the flag stays false on No and changes only on Yes.
    script.expectMessage(ui::Kind::Warning, "Annullare l'elaborazione?", ui::No);
    info.SpeedButtonAnnulla->click();
    EXPECT_FALSE(info.ElaborazioneAnnullata);
    script.expectMessage(ui::Kind::Warning, "Annullare l'elaborazione?", ui::Yes);
    info.SpeedButtonAnnulla->click();
    EXPECT_TRUE(info.ElaborazioneAnnullata);

    TYzoIn2Form in2(nullptr);
    in2.CancelBtn->click();
    // The two buttons are told apart by Risultato, 2 for cancel and 1 for Ok.
    EXPECT_EQ(in2.Risultato, 2);
    in2.OKBtn->click();
    EXPECT_EQ(in2.Risultato, 1);

    TNoteQuadrelForm sola(nullptr, "Note", "Titolo", "testo", true);
    // The last argument makes the note read-only: the memo cannot be edited and ButtonOk gives way
    // to ButtonOk2.
    EXPECT_TRUE(sola.MemoNote->isReadOnly());
    EXPECT_TRUE(sola.ButtonOk->isHidden());
    EXPECT_FALSE(sola.ButtonOk2->isHidden());

    QWidget pannello;
    // The panel gets its size before the frame is made, as the position is worked out from it: 501
    // / 2 is 250 and 301 / 2 is 150, less half the frame's own size.
    pannello.resize(501, 301);
    TFrameDialog *f = CreaFrameDialog(&pannello, "x", false);
    EXPECT_EQ(f->pos(), QPoint(501 / 2 - f->width() / 2, 301 / 2 - f->height() / 2));
    EXPECT_UI_CLEAN(script);
}

TEST(Dialoghi, SmallDialogsSpeakItalianDownToTheirButtons)
{
    TInsDataForm data(nullptr, "Data", "", QDate());
    // No session is passed, which is enough here because the dialog is only shown and its Ok is
    // never clicked.
    TDataRegForm dataReg(nullptr, nullptr);
    TYzoIn1Form in1(nullptr);
    TYzoIn2Form in2(nullptr);
    TYzoDataForm inData(nullptr);
    TNoteQuadrelForm note(nullptr, "Note", "Titolo", "testo", false);
    TSelDirForm cartella(nullptr, "");
    const std::pair<QDialog *, QPushButton *> casi[] = {
        {&data, data.ButtonCancel},   {&dataReg, dataReg.ButtonCancel}, {&in1, in1.CancelBtn},
        {&in2, in2.CancelBtn},        {&inData, inData.CancelBtn},      {&note, note.ButtonCancel},
        {&cartella, cartella.ButtonCancel},
    };
    for (const auto &[d, annulla] : casi) {
        // Qt settles the layout when a dialog is shown, so this comes before the checks on its
        // buttons.
        d->show();
        EXPECT_EQ(annulla->text(), "Annulla") << d->objectName().toStdString();
        // Each helper returns the offending texts, so an empty list passes and a failure prints
        // what is wrong.
        EXPECT_EQ(qt::testiInglesi(d), QStringList()) << d->objectName().toStdString();
        EXPECT_EQ(qt::acceleratoriDoppi(d), QStringList()) << d->objectName().toStdString();
        EXPECT_EQ(qt::pulsantiStretti(d), QStringList()) << d->objectName().toStdString();
        d->hide();
    }
}

TEST(Dialoghi, FolderPickerFallsBackToTheProgramFolder)
{
    QTemporaryDir host;
    // The override must be set before the forms are built, because they look for the fallback
    // folder in their constructors: Percorso is checked without a click.
    platform::setHostFolderOverride(host.path());
    QDir(host.path()).mkdir("sotto");
    TSelDirForm manca(nullptr, host.filePath("non/esiste"));
    EXPECT_EQ(manca.Percorso, QDir::cleanPath(host.path()));
    TSelDirForm vuota(nullptr, "");
    EXPECT_EQ(vuota.Percorso, QDir::cleanPath(host.path()));
    TSelDirForm sotto(nullptr, host.filePath("sotto"));
    // The list shows where the user is: the path's folders down to the
    // current one, chosen, and its subfolders below it.
    QListWidget *lista = sotto.DirectoryListBoxSelDir;
    ASSERT_NE(lista->currentItem(), nullptr);
    EXPECT_EQ(lista->currentItem()->text().trimmed(), "sotto");
    // The visible text is only the folder's name, possibly indented, hence the trimmed(); the full
    // path is kept in the item's UserRole data.
    EXPECT_EQ(lista->currentItem()->data(Qt::UserRole).toString(), QDir::cleanPath(host.filePath("sotto")));
    EXPECT_EQ(lista->item(0)->text(), "/");
    QDir(host.path()).mkdir("sotto/figlia");
    // The subfolder was made after the list had been filled, so the folder is opened again to read
    // it.
    sotto.ApriCartella(host.filePath("sotto"));
    EXPECT_EQ(lista->item(lista->count() - 1)->text().trimmed(), "figlia");
    // A double click on the parent opens it.
    QListWidgetItem *padre = lista->item(lista->currentRow() - 1);
    // The row above the current one is the parent folder. Emitting the signal takes the same path
    // as a real double click, without needing a position on the screen.
    emit lista->itemDoubleClicked(padre);
    EXPECT_EQ(sotto.CartellaCorrente(), QDir::cleanPath(host.path()));
    sotto.ApriCartella(host.path());
    sotto.ButtonOk->click();
    // Ok is what copies the folder being browsed into Percorso, which until then still held
    // "sotto".
    EXPECT_EQ(sotto.Percorso, QDir::cleanPath(host.path()));
    EXPECT_EQ(sotto.result(), QDialog::Accepted);
    // Without this a later test would look for its files in a folder that has been deleted.
    platform::setHostFolderOverride(QString());
}

// The folder clicked in the list is the one the list shows chosen, and the
// one Ok gives back (not the folder the list was opened on).
TEST(Dialoghi, FolderPickerGivesBackTheFolderClicked)
{
    QTemporaryDir radice;
    QDir(radice.path()).mkdir("export");
    TSelDirForm f(nullptr, radice.path());
    f.show();
    QListWidget *lista = f.DirectoryListBoxSelDir;
    // The temporary folder has a single subfolder, and subfolders come after the path's own
    // levels, so it is the last row.
    QListWidgetItem *sotto = lista->item(lista->count() - 1);
    ASSERT_EQ(sotto->text().trimmed(), "export");
    const QPoint punto = lista->visualItemRect(sotto).center();
    for (const QEvent::Type tipo : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // A real press and release are sent to the viewport, the widget that receives the mouse in
        // a Qt list. Setting the current row from code would skip the handling of the click, which
        // is what this test is about.
        QMouseEvent e(tipo, punto, lista->viewport()->mapToGlobal(punto), Qt::LeftButton,
                      tipo == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(lista->viewport(), &e);
    }
    EXPECT_EQ(lista->currentItem(), sotto);
    f.ButtonOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.Percorso, QDir::cleanPath(radice.filePath("export")));
}

// A window's icon comes from the host program's folder whatever the case of
// its name on disk; one host folder's lookup says nothing of another's.
TEST(Dialoghi, WindowIconFromTheHostFolder)
{
    QTemporaryDir conIcona, senza;
    ASSERT_TRUE(QDir(conIcona.path()).mkpath("grafica"));
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::red);
    // On disk the name is in lower case, while the code asks for "Grafica\\TURVAMEX.ICO", so both
    // the case and the Windows separator have to be resolved.
    ASSERT_TRUE(img.save(conIcona.filePath("grafica/turvamex.ico"), "PNG"));
    // Two rounds, because the first cannot show everything: in the second, a remembered miss from
    // the empty folder must not hide the icon, nor a remembered hit supply one where there is
    // none.
    for (int volta = 0; volta < 2; ++volta) {
        platform::setHostFolderOverride(conIcona.path());
        QWidget w;
        dialogs::CaricaIcona(&w, "Grafica\\TURVAMEX.ICO");
        EXPECT_FALSE(w.windowIcon().isNull()) << volta;
        platform::setHostFolderOverride(senza.path());
        QWidget v;
        dialogs::CaricaIcona(&v, "Grafica\\TURVAMEX.ICO");
        EXPECT_TRUE(v.windowIcon().isNull()) << volta;
    }
    platform::setHostFolderOverride(QString());
}

} // namespace
