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
        // A byte-order mark (Windows editors write one) is no part of the
        // first line: kept aside and written back, as the programs that read
        // the file without it take it for their own code page.
        if (data.startsWith("\xEF\xBB\xBF")) {
            data.remove(0, 3);
            m_bom = true;
        }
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
    // The lines are kept as they are (comments, blank lines, settings before
    // the first section, lines that are not settings), with the file's own
    // line end: a write changes only the line of its key.
    m_lines.clear();
    if (text.isEmpty()) {
        index();
        return;
    }
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    if (lf >= 0)
        m_eol = lf > 0 && text[lf - 1] == QLatin1Char('\r') ? QStringLiteral("\r\n") : QStringLiteral("\n");
    m_lines = text.split(QLatin1Char('\n'));
    m_finalEol = m_lines.last().isEmpty();
    if (m_finalEol)
        m_lines.removeLast();
    for (QString &l : m_lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    index();
}

void IniFile::index()
{
    m_sections.clear();
    Section *cur = nullptr;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString line = m_lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        // A header is what stands between "[" and the last "]" of its line:
        // a note after it ("[CONFIG] ; server") leaves the section what it
        // is, as the suite's Windows programs read it.
        const qsizetype close = line.startsWith('[') ? line.lastIndexOf(']') : -1;
        if (close > 0) {
            m_sections.push_back({line.mid(1, close - 1).trimmed(), i, {}});
            cur = &m_sections.back();
            continue;
        }
        int eq = line.indexOf('=');
        if (eq < 0 || !cur)
            continue;
        // A value between a pair of quotes (single or double) is read
        // without them, as the suite's Windows programs read the same file.
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.front() == value.back()
            && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        cur->entries.push_back({line.left(eq).trimmed(), value, i});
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
    const Section *target = find(section);
    if (!target) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + value;
    } else {
        bool done = false;
        for (const Entry &e : target->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                // The key as it is written, and the blanks around the sign.
                QString &line = m_lines[e.line];
                qsizetype from = line.indexOf(QLatin1Char('=')) + 1;
                while (from < line.size() && line[from].isSpace())
                    ++from;
                line = line.left(from) + value;
                done = true;
            }
        if (!done) // after the section's last setting
            m_lines.insert((target->entries.empty() ? target->line : target->entries.back().line) + 1,
                           key + QLatin1Char('=') + value);
    }
    index();
    return m_path.isEmpty() ? true : save();
}

QString IniFile::toText() const
{
    QString out = m_lines.join(m_eol);
    if (!m_lines.isEmpty() && m_finalEol)
        out += m_eol;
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
    if (m_bom && !latin1)
        f.write("\xEF\xBB\xBF");
    f.write(latin1 ? testo.toLatin1() : testo.toUtf8());
    return f.commit();
}

} // namespace platform
