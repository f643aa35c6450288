/*
 * Keeps a row as an ordered list of name and text pairs, searched from the start without regard to
 * case, so reading, testing and replacing a field share one lookup. A query row becomes texts
 * once, when it is read; the two free functions turn such texts back into a number or a date.
 */
#include "documents/RigaDati.h"

#include "platform/core/Formats.h"
#include "platform/core/ImportoDigitato.h"
#include "platform/db/Database.h"

#include <QTime>

#include <stdexcept>

namespace documents {

RigaDati::RigaDati(std::initializer_list<std::pair<QString, QString>> campi)
{
    // A name repeated in the list, even in another case, keeps its first place and takes the last
    // value.
    for (const auto &[n, v] : campi)
        imposta(n, v);
}

int RigaDati::indice(const QString &nome) const
{
    for (size_t i = 0; i < m_campi.size(); ++i)
        if (m_campi[i].first.compare(nome, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

RigaDati &RigaDati::imposta(const QString &nome, const QString &valore)
{
    const int i = indice(nome);
    if (i < 0)
        m_campi.emplace_back(nome, valore);
    else
        m_campi[size_t(i)].second = valore;
    return *this;
}

bool RigaDati::ha(const QString &nome) const { return indice(nome) >= 0; }

QString RigaDati::operator[](const QString &nome) const
{
    const int i = indice(nome);
    // An absent field must not pass for an empty one, which is how a NULL column reads.
    if (i < 0)
        throw std::runtime_error(QStringLiteral("Campo %1 non trovato nella riga d'ordine").arg(nome).toStdString());
    return m_campi[size_t(i)].second;
}

QStringList RigaDati::nomi() const
{
    QStringList r;
    for (const auto &c : m_campi)
        r << c.first;
    return r;
}

RigaDati RigaDati::daQuery(const db::Query &q)
{
    RigaDati r;
    const auto &campi = q.fields();
    for (int i = 0; i < int(campi.size()); ++i) {
        const QString nome = campi[size_t(i)].name;
        // Skipping, where imposta would replace, lets the first of two like-named columns win.
        if (r.ha(nome))
            continue;
        const QVariant v = q.value(i);
        QString testo;
        // Tested before the type, so a NULL number stays empty text.
        if (v.isNull())
            testo.clear();
        else if (campi[size_t(i)].isNumber())
            testo = db::toImporto(v).toString();
        else if (v.typeId() == QMetaType::QDate)
            testo = v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        else if (v.typeId() == QMetaType::QTime)
            testo = v.toTime().toString(QStringLiteral("hh:mm"));
        else if (v.typeId() == QMetaType::QDateTime)
            testo = v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
        else
            testo = v.toString();
        r.m_campi.emplace_back(nome, testo);
    }
    return r;
}

std::optional<platform::Importo> numero(const QString &testo)
{
    const QString t = testo.trimmed();
    // Empty gives zero, not nullopt: a caller that must tell them apart has to test the text
    // first.
    if (t.isEmpty())
        return platform::Importo();
    // As every typed quantity of the program is read: a lone "." is a
    // thousands separator only where a group can stand ("1.234"), the
    // decimal point elsewhere ("9.6", "1.5"), never dropped.
    return platform::parseTyped(t, platform::LonePoint::GroupWhereInPlace);
}

QDate data(const QString &testo)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return QDate();
    // Ten characters drop the time daQuery writes: "05/03/2024 14:30" gives 5 March 2024.
    QDate d = QDate::fromString(t.left(10), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = fmt::strToDate(t);
    return d;
}

} // namespace documents
