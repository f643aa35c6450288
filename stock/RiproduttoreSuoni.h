#pragma once
// The stock side's sound player: plays a wave file and lets the caller wait
// for the end. A file that cannot be opened is an error.

#include <QString>

namespace stock {

class RiproduttoreSuoni {
public:
    virtual ~RiproduttoreSuoni() = default;
    // Plays `file` and returns when it has ended, dispatching window
    // messages meanwhile. Throws std::runtime_error when the file cannot be
    // opened.
    virtual void Riproduci(const QString &file) = 0;
};

} // namespace stock
