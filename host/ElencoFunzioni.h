#pragma once
// The host's list of functions under their area headings. Typing looks for a
// function whose caption begins with what was typed (an area heading only
// when no function does), and Enter on a heading opens the first function
// under it: a heading alone opens nothing.

#include <QElapsedTimer>
#include <QTreeWidget>

namespace host {

class ElencoFunzioni : public QTreeWidget {
public:
    explicit ElencoFunzioni(QWidget *parent = nullptr);
    void keyboardSearch(const QString &testo) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_cercato;
    QElapsedTimer m_tempo;
};

} // namespace host
