#pragma once
#include <QMainWindow>

class QTreeWidget;
class QTreeWidgetItem;

namespace host {

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    HostWindow(const QString &libraryPath, int user, const QString &home, QWidget *parent = nullptr);
    ~HostWindow() override;
    // Calls the entry point of that name; false when it cannot be found.
    bool callByName(const QString &exportName);

private:
    void open(QTreeWidgetItem *item);
    bool loadLibrary();
    QString m_libraryPath;
    int m_user;
    QString m_home;
    void *m_handle = nullptr;
    QTreeWidget *m_tree = nullptr;
};

} // namespace host
