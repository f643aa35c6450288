#pragma once
// A group of radio buttons whose items carry the stored values.

#include <QList>
#include <QStringList>
#include <QWidget>

class QGroupBox;
class QRadioButton;

namespace schedule {

class RadioValori : public QWidget {
    Q_OBJECT
public:
    RadioValori(QWidget *parent, const QString &titolo, const QStringList &voci, const QList<int> &valori);
    int valore() const;            // the value of the checked item (the first's when none)
    void setValore(int v);         // an unknown value checks the first item
    int indice() const;
    void setIndice(int i);
    QList<QRadioButton *> voci;
    QList<int> valori;
    QGroupBox *gruppo;
signals:
    void cambiato();
};

} // namespace schedule
