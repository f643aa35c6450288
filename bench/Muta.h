#pragma once
// An interaction that answers everything at once (Cancel, no, nothing
// chosen) and prints what was asked, so that a benchmark never waits on a
// window's question.

#include "platform/ui/Interaction.h"

#include <QDialog>

#include <cstdio>

namespace bench {

// Answers every interaction at once and says what was asked.
class Muta : public ui::Interaction {
public:
    int message(ui::Kind, const QString &text, int, int, const QString &) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return ui::Cancel;
    }
    bool input(const QString &caption, const QStringList &, QStringList &) override
    {
        std::fprintf(stderr, "input: %s\n", qPrintable(caption));
        return false;
    }
    int choose(const QString &caption, const QString &, const QStringList &, int) override
    {
        std::fprintf(stderr, "choice: %s\n", qPrintable(caption));
        return -1;
    }
    int execModal(QDialog *d) override
    {
        std::fprintf(stderr, "modal: %s\n", qPrintable(d->objectName()));
        return QDialog::Rejected;
    }
    QString pickFile(const QString &, const QString &, const QString &, bool) override { return {}; }
    QString pickFolder(const QString &, const QString &) override { return {}; }
    void progressBegin(const QString &, const QString &, int) override {}
    bool progressStep(int, const QString &) override { return true; }
    void progressEnd() override {}
};

} // namespace bench
