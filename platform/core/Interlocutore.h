#pragma once
// What a long road asks of whoever started it, so that the road itself shows
// nothing: a yes/no question, an information, a warning or an error to read
// while it goes on, its progress. A window binds these to the screen (ui::interlocutore() in
// platform/ui, its own bar for the progress); a test binds them to its answers
// or takes the screen binding over its scripted interaction. Unbound, a
// question takes the answer the road names as its default and a notice is
// dropped. A failure that ends the road is not a notice: the road throws or
// returns it.

#include <QString>

#include <functional>

namespace platform {

struct Domanda {
    QString testo;
    bool predefinitaSi = true; // the answer preselected (and taken when nobody is asked)
    bool avvertimento = false; // shown as a warning rather than as a plain question
};

struct Interlocutore {
    std::function<bool(const Domanda &)> chiedi;
    std::function<void(const QString &)> informa;
    std::function<void(const QString &)> avvisa;
    std::function<void(const QString &)> errore;
    std::function<void(int percento)> avanzamento;

    bool Chiedi(const Domanda &d) const { return chiedi ? chiedi(d) : d.predefinitaSi; }
    bool Chiedi(const QString &testo, bool predefinitaSi = true) const { return Chiedi(Domanda{testo, predefinitaSi}); }
    void Informa(const QString &testo) const
    {
        if (informa)
            informa(testo);
    }
    void Avvisa(const QString &testo) const
    {
        if (avvisa)
            avvisa(testo);
    }
    void Errore(const QString &testo) const
    {
        if (errore)
            errore(testo);
    }
    void Avanza(int percento) const
    {
        if (avanzamento)
            avanzamento(percento);
    }
};

} // namespace platform
