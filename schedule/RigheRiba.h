#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <utility>

namespace schedule {

// The file's lines as its bytes: each of 120 characters followed by CR LF,
// composed straight into the buffer that is written (a file of thousands of
// instalments is tens of thousands of lines).
class RigheRiba {
public:
    static constexpr qsizetype kLunghezza = 120;
    static constexpr qsizetype kPasso = kLunghezza + 2;

    RigheRiba() = default;
    // `dati`: whole lines, each with its CR LF.
    explicit RigheRiba(QByteArray dati) : m_dati(std::move(dati)) {}

    qsizetype size() const { return m_dati.size() / kPasso; }
    bool isEmpty() const { return m_dati.isEmpty(); }
    // Line `i` without its CR LF.
    QString at(qsizetype i) const { return QString::fromLatin1(m_dati.constData() + i * kPasso, kLunghezza); }
    QString join(QChar separatore) const;
    const QByteArray &dati() const { return m_dati; }
    bool operator==(const RigheRiba &o) const { return m_dati == o.m_dati; }

    class const_iterator {
    public:
        const_iterator(const RigheRiba *r, qsizetype i) : m_r(r), m_i(i) {}
        QString operator*() const { return m_r->at(m_i); }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_i == o.m_i; }

    private:
        const RigheRiba *m_r;
        qsizetype m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    QByteArray m_dati;
};

} // namespace schedule
