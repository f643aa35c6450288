#include "platform/core/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace platform {

IniFile::IniFile(const QString &path) : m_path(path)
{
    QFile f(path);
    if (!path.isEmpty() && f.open(QIODevice::ReadOnly)) {
        QByteArray data = f.readAll();
        QString text = QString::fromUtf8(data);
        if (text.contains(QChar::ReplacementCharacter)) {
            text = QString::fromLatin1(data);
            m_latin1 = true;
        }
        parse(text);
    }
}

bool IniFile::exists() const { return QFile::exists(m_path); }

IniFile IniFile::fromText(const QString &text)
{
    IniFile f{QString()};
    f.parse(text);
    return f;
}

void IniFile::parse(const QString &text)
{
    m_sections.clear();
    Section *cur = nullptr;
    for (QString line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            m_sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            cur = &m_sections.back();
            continue;
        }
        int eq = line.indexOf('=');
        if (eq < 0 || !cur)
            continue;
        cur->entries.push_back({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
}

const IniFile::Section *IniFile::find(const QString &section) const
{
    for (const Section &s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QString IniFile::read(const QString &section, const QString &key, const QString &dflt) const
{
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
    return dflt;
}

int IniFile::readInt(const QString &section, const QString &key, int dflt) const
{
    bool ok = false;
    int v = read(section, key).toInt(&ok);
    return ok ? v : dflt;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            out << e.key;
    return out;
}

bool IniFile::write(const QString &section, const QString &key, const QString &value)
{
    // The first section of the name, the one read() reads.
    Section *target = nullptr;
    for (Section &s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0) {
            target = &s;
            break;
        }
    if (!target) {
        m_sections.push_back({section, {}});
        target = &m_sections.back();
    }
    bool done = false;
    for (Entry &e : target->entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            done = true;
        }
    if (!done)
        target->entries.push_back({key, value});
    return m_path.isEmpty() ? true : save();
}

QString IniFile::toText() const
{
    QString out;
    for (const Section &s : m_sections) {
        out += '[' + s.name + "]\r\n";
        for (const Entry &e : s.entries)
            out += e.key + '=' + e.value + "\r\n";
        out += "\r\n";
    }
    return out;
}

bool IniFile::save() const
{
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The encoding it was read in: the values nobody changed keep their
    // bytes for the other programs that read the file.
    const QString testo = toText();
    bool latin1 = m_latin1;
    for (qsizetype i = 0; latin1 && i < testo.size(); ++i)
        latin1 = testo[i].unicode() <= 0xFF;
    f.write(latin1 ? testo.toLatin1() : testo.toUtf8());
    return f.commit();
}

} // namespace platform
