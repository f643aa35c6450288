#pragma once
// Windows-style ini files ([SECTION], key=value; keys may hold blanks),
// read and written as text; section and key names match without regard to
// case; a value enclosed in quotes (single or double) reads without them. A missing file reads as empty. A file that is not UTF-8 (a Windows
// program's) is read as Latin-1 and written back so while its text allows.
// Writing a value changes only the line of its key (or adds one): comments,
// blank lines, settings before the first section and the line ends stay as
// they were, in their place, for the other programs that share the file.

#include <QString>
#include <QStringList>

#include <vector>

namespace platform {

class IniFile {
public:
    explicit IniFile(const QString &path);
    QString path() const { return m_path; }
    bool exists() const;

    QString read(const QString &section, const QString &key, const QString &dflt = QString()) const;
    int readInt(const QString &section, const QString &key, int dflt = 0) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Writes the value (creating section and file as needed) and saves.
    bool write(const QString &section, const QString &key, const QString &value);
    bool save() const;

    static IniFile fromText(const QString &text);
    QString toText() const;

private:
    struct Entry {
        QString key, value;
        qsizetype line; // its place in m_lines
    };
    struct Section {
        QString name;
        qsizetype line; // the line of its header
        std::vector<Entry> entries;
    };
    void parse(const QString &text);
    void index(); // m_sections from m_lines
    const Section *find(const QString &section) const;
    QString m_path;
    QStringList m_lines; // the file's lines, as they are, without their ends
    QString m_eol = QStringLiteral("\r\n"); // the file's line end
    bool m_finalEol = true;                 // whether its last line has one
    std::vector<Section> m_sections;
    bool m_latin1 = false; // read as Latin-1: written back the same way
    bool m_bom = false;    // the file began with a UTF-8 byte-order mark
};

} // namespace platform
