#pragma once
// A statement's text and where it was written. The text is a string literal
// (the constructor takes nothing else, at compile time) or a text composed
// at run time, made only by Sql::Composta in the files the owners' list
// names for it (schema/owners.txt, its "runtime" lines; the build's writers
// check refuses the call anywhere else). Either way the place kept is the
// one that wrote the text, not the one that runs it: the write observer
// (setWriteObserver) blames the file that spelled a statement even when
// another file runs it.
//
// A u"..." literal becomes a QString without a copy, as QStringLiteral
// does; a plain "..." one is read as UTF-8 when the statement is made.

#include <QString>

#include <cstddef>
#include <source_location>

namespace db {

class Sql {
public:
    template <std::size_t N>
    consteval Sql(const char16_t (&text)[N], std::source_location where = std::source_location::current())
        : m_u16(text), m_size(qsizetype(N - 1)), m_where(where)
    {
    }
    template <std::size_t N>
    consteval Sql(const char (&text)[N], std::source_location where = std::source_location::current())
        : m_u8(text), m_size(qsizetype(N - 1)), m_where(where)
    {
    }

    // A text put together at run time, told as written where this is called
    // (or at `where`, for a function of the database layer that forwards its
    // caller's place).
    static Sql Composta(const QString &text, std::source_location where = std::source_location::current())
    {
        Sql s;
        s.m_composta = text;
        s.m_where = where;
        return s;
    }

    QString testo() const
    {
        if (m_u16)
            return QString::fromRawData(reinterpret_cast<const QChar *>(m_u16), m_size);
        if (m_u8)
            return QString::fromUtf8(m_u8, m_size);
        return m_composta;
    }
    const std::source_location &where() const { return m_where; }

private:
    Sql() = default;
    const char16_t *m_u16 = nullptr;
    const char *m_u8 = nullptr;
    qsizetype m_size = 0;
    QString m_composta;
    std::source_location m_where;
};

} // namespace db
